/* hostprobe: a message object that reports, on the console, every call the
   host makes into it. Two outlets: created "right" first, then "left", so the
   left one (index 0) is the newer. */
#include "platform/maxhost/MaxApi.h"

#include <stdio.h>
#include <string.h>

/* Turns each incoming call into a console line holding the selector and the arguments as they
   arrived, so a test can compare text. The entry function binds the handlers to selectors with
   different argument signatures, and creation stores the two outlets that the sending methods use.
   Other methods act on the host instead: they send messages, store and look up an outlet, notify,
   or post in each console style. */
typedef struct probe {
    t_object ob;
    void* right; /* outlet 1 */
    void* left;  /* outlet 0 */
    /* Zero selects the normal assist text; a positive value is the number of bytes assist writes,
       terminator included. */
    long assistBytes;
} t_probe;

static t_class* probe_class;

static void* probe_new(t_symbol* s, long ac, t_atom* av)
{
    t_probe* x = (t_probe*) object_alloc(probe_class);
    long i;
    if (!x) return NULL;
    x->right = outlet_new(x, NULL);
    x->left = outlet_new(x, NULL);
    x->assistBytes = 0;
    /* The last integer atom wins, so arguments 3 foo 200 give 200; floats and symbols are skipped. */
    for (i = 0; i < ac; ++i)
        if (atom_gettype(av + i) == A_LONG) x->assistBytes = (long) atom_getlong(av + i);
    object_post(&x->ob, "new %s with %ld atoms", s->s_name, ac);
    return x;
}

/* Posts with no object, since this one is being freed; the pointer is only printed, as an
   identity. */
static void probe_free(t_probe* x) { object_post(NULL, "free %p", (void*) x); }
static void probe_bang(t_probe* x) { object_post(&x->ob, "bang"); }
static void probe_int(t_probe* x, t_atom_long n) { object_post(&x->ob, "int %lld", (long long) n); }
/* Seventeen significant digits are enough to tell any two doubles apart, so a value rounded to
   float on the way shows up: 0.1 prints as 0.10000000000000001. */
static void probe_float(t_probe* x, double f) { object_post(&x->ob, "float %.17g", f); }
static void probe_sym(t_probe* x, t_symbol* s) { object_post(&x->ob, "sym [%s]", s->s_name); }
static void probe_lf(t_probe* x, t_atom_long a, double b) { object_post(&x->ob, "lf %lld %.17g", (long long) a, b); }
/* Mixes a double, a pointer and an integer, so arguments passed in the wrong order or with the
   wrong type show in the post. */
static void probe_fsl(t_probe* x, double a, t_symbol* b, t_atom_long c)
{
    object_post(&x->ob, "fsl %.17g [%s] %lld", a, b->s_name, (long long) c);
}
/* The optional argument types let the host fill in what is missing: "deflt 4" arrives with b as 0. */
static void probe_deflt(t_probe* x, t_atom_long a, double b, t_symbol* c)
{
    object_post(&x->ob, "deflt %lld %.17g [%s]", (long long) a, b, c->s_name);
}
/* Serves both "gimme" and "list", and the posted selector tells them apart. Each atom is tagged
   with its type, so gimme 1 2.5 foo adds L1 F2.5 S[foo]. */
static void probe_gimme(t_probe* x, t_symbol* s, long ac, t_atom* av)
{
    char text[256] = "";
    long i;
    for (i = 0; i < ac; ++i) {
        char one[64];
        switch (atom_gettype(av + i)) {
            case A_LONG: snprintf(one, sizeof one, " L%lld", (long long) atom_getlong(av + i)); break;
            case A_FLOAT: snprintf(one, sizeof one, " F%.17g", atom_getfloat(av + i)); break;
            case A_SYM: snprintf(one, sizeof one, " S[%s]", atom_getsym(av + i)->s_name); break;
            default: snprintf(one, sizeof one, " ?"); break;
        }
        /* The size left, less one for the terminator, bounds each append, so a long list is cut
           off at 255 characters instead of overrunning the buffer. */
        strncat(text, one, sizeof text - strlen(text) - 1);
    }
    /* The atoms are the receiver's own: changing them must not reach others. */
    if (ac > 0) atom_setsym(av, gensym("clobbered"));
    /* The text was built before the first atom was overwritten, so the post still shows the atoms
       as received. */
    object_post(&x->ob, "gimme %s %ld%s", s->s_name, ac, text);
}
/* Registered as A_CANT, so it takes a raw long from a direct call and is not open to patch
   messages. */
static void probe_secret(t_probe* x, long n) { object_post(&x->ob, "secret %ld", n); }
/* Registered under "reset" just before probe_reset_two, so the post shows which of two methods
   with one name the host calls. */
static void probe_reset_one(t_probe* x) { object_post(&x->ob, "reset one"); }
static void probe_reset_two(t_probe* x) { object_post(&x->ob, "reset two"); }
/* out N SELECTOR ATOMS: sends the message through outlet N. */
static void probe_out(t_probe* x, t_symbol* s, long ac, t_atom* av)
{
    /* Only 1 selects the right outlet; any other number goes left. */
    void* o = atom_getlong(av) == 1 ? x->right : x->left;
    if (ac < 2) { outlet_bang(o); return; }
    /* One number goes out as an int or float, a leading symbol becomes the selector for the rest,
       and several atoms starting with a number go out as a list: "out 1 5" sends int 5 right, "out
       0 5 6" sends the list 5 6 left. */
    if (atom_gettype(av + 1) == A_LONG && ac == 2) outlet_int(o, atom_getlong(av + 1));
    else if (atom_gettype(av + 1) == A_FLOAT && ac == 2) outlet_float(o, atom_getfloat(av + 1));
    else if (atom_gettype(av + 1) == A_SYM) outlet_anything(o, atom_getsym(av + 1), ac - 2, av + 2);
    else outlet_list(o, NULL, ac - 1, av + 1);
}
/* relay ATOMS: sends "relay ATOMS" out of the left outlet (feedback tests). */
static void probe_relay(t_probe* x, t_symbol* s, long ac, t_atom* av) { outlet_anything(x->left, s, ac, av); }
/* Files the right outlet under the key that lookup reads, so lookup can answer "right" after this
   has run. */
static void probe_store(t_probe* x) { object_obex_store(x, gensym("dumpout"), (t_object*) x->right); }
static void probe_lookup(t_probe* x)
{
    /* Starts as null so that a lookup that finds nothing and leaves it untouched is reported as
       "null". */
    t_object* o = NULL;
    t_max_err e = object_obex_lookup(x, gensym("dumpout"), &o);
    object_post(&x->ob, "lookup %lld %s", (long long) e, o == (t_object*) x->right ? "right" : (o ? "other" : "null"));
}
static void probe_notify(t_probe* x) { object_notify(x, gensym("modified"), x); }
/* With assistBytes at 200 it writes 199 letters and a terminator, so the caller's buffer must hold
   that many bytes. The normal text is limited to 512 bytes. */
static void probe_assist(t_probe* x, void* box, long io, long index, char* text)
{
    if (x->assistBytes > 0) { memset(text, 'a', (size_t) x->assistBytes); text[x->assistBytes - 1] = 0; return; }
    snprintf(text, 512, "%s %ld", io == 1 ? "inlet" : "outlet", index);
}
static void probe_dblclick(t_probe* x) { object_post(&x->ob, "dblclick"); }
static void probe_formats(t_probe* x)
{
    /* Needs more than 32 bits, so a host that narrowed the argument would not print 1099511627776. */
    t_atom_long big = (t_atom_long) 1 << 40;
    object_warn(&x->ob, "long %lld float %g", (long long) big, 0.5);
    object_error(&x->ob, "bytes \xc3\xa9\x01 kept");
    object_bug(NULL, "no object");
    post("plain post %d", 3);
    error("plain error");
    ouchstring("alert %s", "text");
}

/* The class pointer must be set before the first instance is created, because probe_new allocates
   from it. The signature given with each selector has to match its handler's C parameters, as the
   casts hide any mismatch from the compiler. */
MAXHOST_EXT_MAIN
{
    t_class* c = class_new("hostprobe", (method) probe_new, (method) probe_free, sizeof(t_probe), NULL, A_GIMME, 0);
    class_addmethod(c, (method) probe_bang, "bang", 0);
    class_addmethod(c, (method) probe_int, "int", A_LONG, 0);
    class_addmethod(c, (method) probe_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method) probe_sym, "sym", A_SYM, 0);
    class_addmethod(c, (method) probe_lf, "lf", A_LONG, A_FLOAT, 0);
    class_addmethod(c, (method) probe_fsl, "fsl", A_FLOAT, A_SYM, A_LONG, 0);
    class_addmethod(c, (method) probe_deflt, "deflt", A_DEFLONG, A_DEFFLOAT, A_DEFSYM, 0);
    class_addmethod(c, (method) probe_gimme, "gimme", A_GIMME, 0);
    class_addmethod(c, (method) probe_gimme, "list", A_GIMME, 0);
    class_addmethod(c, (method) probe_secret, "secret", A_CANT, 0);
    class_addmethod(c, (method) probe_reset_one, "reset", 0);
    class_addmethod(c, (method) probe_reset_two, "reset", 0);
    class_addmethod(c, (method) probe_out, "out", A_GIMME, 0);
    class_addmethod(c, (method) probe_relay, "relay", A_GIMME, 0);
    class_addmethod(c, (method) probe_store, "store", 0);
    class_addmethod(c, (method) probe_lookup, "lookup", 0);
    class_addmethod(c, (method) probe_notify, "notify", 0);
    class_addmethod(c, (method) probe_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method) probe_dblclick, "dblclick", A_CANT, 0);
    class_addmethod(c, (method) probe_formats, "formats", 0);
    class_register(CLASS_BOX, c);
    probe_class = c;
    post("hostprobe main");
    return 0;
}
