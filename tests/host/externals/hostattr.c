/* hostattr: an object with attributes of every kind, the box dictionary,
   pattr and preset methods, a dictionary sent by name, a save dialog, and
   queued work (a clock and a queue element its free routine leaves to the
   host). Outlets: 0 "out", 1 the dump outlet. */
#include "platform/maxhost/MaxApi.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

/* Keeps its state in plain struct fields and exposes them as attributes, reporting on the console
   what reaches it. Creation, a received dictionary, pattr and preset recall set state through the
   attribute system by name, while the getters and senddict read the fields directly. The entry
   function must run first, since it fills the class pointer and symbol table that instance
   creation uses. Queued work comes back through three callbacks, each posting its own line. */
typedef struct hostattr {
    t_object ob;
    void* dumpout;
    void* out;
    /* Clipped to 1..64 when set as an attribute; together with gain it forms the value that pattr
       and preset save. */
    t_atom_long count;
    /* Four bytes wide, so its attribute is registered with an explicit field size of 4. */
    int32_t small;
    float gain;
    double precise;
    t_symbol* mode;
    t_atom any;
    /* Live length of delays, clipped to 0..8 so that it stays within the array. */
    int32_t numdelays;
    float delays[8];
    float block[6];
    float custom;
    t_atom_long secret;
    t_atom_long lazy;
    /* Null until the first senddict, then owned by the object and reused by later sends until the
       free routine releases it. */
    t_dictionary* sent;
    void* clock;
    void* qelem;
} t_hostattr;

static t_class* hostattr_class;

/* Fetched in the entry function before the first attribute is built, because the attribute types
   are taken from it. */
static t_common_symbols_table* cs;

/* Outlets are created right to left, so the dump outlet, made first, ends up as index 1. The
   starting values are written before the dictionary is processed; in the other order they would
   overwrite count and gain restored from it. */
static void* hostattr_new(t_symbol* s, long ac, t_atom* av)
{
    t_hostattr* x = (t_hostattr*) object_alloc(hostattr_class);
    t_dictionary* d;
    if (!x) return NULL;
    x->dumpout = outlet_new(x, NULL);
    object_obex_store(x, cs->s_dumpout, (t_object*) x->dumpout);
    x->out = outlet_new(x, NULL);
    x->count = 6;
    x->gain = 1.995f;
    d = object_dictionaryarg(ac, av);
    /* The dictionary takes up one atom of its own, so it is subtracted: four atoms including a
       dictionary are reported as 3. */
    object_post(&x->ob, "new with %ld plain atoms%s", d ? ac - 1 : ac, d ? " and a dictionary" : "");
    if (d) {
        attr_dictionary_check(x, d);
        attr_dictionary_process(x, d);
    }
    return x;
}

/* Leaves its clock and queue element to the host on purpose. */
static void hostattr_free(t_hostattr* x)
{
    if (x->sent) object_free(x->sent);
}

/* Asks the attribute for its name, so the post shows which attribute the call came through. With
   no atoms it posts -1 as the first value and leaves the field alone. */
static t_max_err custom_set(t_hostattr* x, t_object* attr, long ac, t_atom* av)
{
    t_symbol* name = (t_symbol*) object_method(attr, gensym("getname"));
    object_post(&x->ob, "setter %s %ld atoms first %.17g", name->s_name, ac, ac ? atom_getfloat(av) : -1.0);
    if (ac) x->custom = (float) atom_getfloat(av);
    return MAX_ERR_NONE;
}

/* Returns two atoms although the field holds one float: the value, then the symbol "extra". The
   array is set up through the caller's pointers and is not freed here. */
static t_max_err custom_get(t_hostattr* x, t_object* attr, long* ac, t_atom** av)
{
    char alloc;
    atom_alloc_array(2, ac, av, &alloc);
    atom_setfloat(*av, x->custom);
    atom_setsym(*av + 1, gensym("extra"));
    return MAX_ERR_NONE;
}

/* Registered with the defer-low flag, so the post includes the main-thread result to show where
   the setter ran. The field is stored first, so the value posted is the new one. */
static t_max_err lazy_set(t_hostattr* x, t_object* attr, long ac, t_atom* av)
{
    if (ac) x->lazy = atom_getlong(av);
    object_post(&x->ob, "lazy %lld main %ld", (long long) x->lazy, systhread_ismainthread());
    return MAX_ERR_NONE;
}

/* Shares its name with the attribute "precise" and leaves the field untouched, so this post shows
   that a message reached the method and not the attribute. */
static void hostattr_precise(t_hostattr* x, t_symbol* s, long ac, t_atom* av) { object_post(&x->ob, "method precise"); }

/* Gives count, then gain, the order that setvalueof expects back. */
static t_max_err hostattr_getvalueof(t_hostattr* x, long* ac, t_atom** av)
{
    long n = 2, i;
    t_atom v[2];
    atom_setlong(v, x->count);
    atom_setfloat(v + 1, x->gain);
    /* Without a usable array from the caller, one for two atoms is allocated and handed over.
       Otherwise the caller's array is filled only up to its stated length, so room for one atom
       receives just count. */
    if (*ac < 1 || !*av) {
        *av = (t_atom*) sysmem_newptr(n * (long) sizeof(t_atom));
        *ac = n;
    }
    for (i = 0; i < n && i < *ac; ++i) (*av)[i] = v[i];
    return MAX_ERR_NONE;
}

/* Sets both values by attribute name instead of writing the fields, so the clip filters apply:
   atoms 100 and 0.01 end up as 64 and 0.1. Any other number of atoms posts an error and changes
   nothing, yet still returns no error code. */
static t_max_err hostattr_setvalueof(t_hostattr* x, long ac, t_atom* av)
{
    if (ac != 2) { object_error(&x->ob, "setvalueof wants 2 atoms"); return MAX_ERR_NONE; }
    object_attr_setvalueof(x, gensym("count"), 1, av);
    object_attr_setvalueof(x, gensym("gain"), 1, av + 1);
    return MAX_ERR_NONE;
}

/* The "_preset" symbol points to a buffer only while a preset is being stored; otherwise there is
   nothing to do. The record reads object, class name, message, arguments, so recall sends
   "recallpreset" with exactly the two atoms that setvalueof wants. */
static void hostattr_preset(t_hostattr* x)
{
    t_atom rec[5];
    void* b = gensym("_preset")->s_thing;
    if (!b) return;
    atom_setobj(rec, x);
    atom_setsym(rec + 1, object_classname(x));
    atom_setsym(rec + 2, gensym("recallpreset"));
    atom_setlong(rec + 3, x->count);
    atom_setfloat(rec + 4, x->gain);
    binbuf_insert(b, NULL, 5, rec);
}

static void hostattr_recallpreset(t_hostattr* x, t_symbol* s, long ac, t_atom* av) { hostattr_setvalueof(x, ac, av); }

/* Sends its state as a registered dictionary: "dictionary NAME", then clears it. */
static void hostattr_senddict(t_hostattr* x)
{
    t_symbol* name = symbol_unique();
    t_atom a;
    if (!x->sent) x->sent = dictionary_new();
    dictionary_appendlong(x->sent, gensym("count"), x->count);
    dictionary_appendfloat(x->sent, gensym("gain"), x->gain);
    {
        /* Eight atoms are enough because the numdelays attribute is clipped to 8. */
        t_atom d[8];
        long i;
        for (i = 0; i < x->numdelays; ++i) atom_setfloat(d + i, x->delays[i]);
        dictionary_appendatoms(x->sent, gensym("delays"), x->numdelays, d);
    }
    /* The name goes in by address, so the atom to send is built from it only after registration. */
    dictobj_register(x->sent, &name);
    atom_setsym(&a, name);
    outlet_anything(x->out, cs->s_dictionary, 1, &a);
    /* Clearing must wait until the outlet call returns, since receivers look the dictionary up by
       name and read it during that call. */
    dictionary_clear(x->sent);
}

static void hostattr_dictionary(t_hostattr* x, t_symbol* name)
{
    /* The lookup retains the dictionary, so the successful path must release it once the
       attributes are applied. A failed lookup holds nothing and returns early. */
    t_dictionary* d = dictobj_findregistered_retain(name);
    if (!d) { object_error(&x->ob, "unable to reference dictionary named %s", name->s_name); return; }
    attr_dictionary_process(x, d);
    dictobj_release(d);
    object_post(&x->ob, "applied %s", name->s_name);
}

/* The name buffer carries the suggested file name in and the chosen one out. A nonzero dialog
   result counts as cancelled, and only the resulting path is posted; no file is written. */
static void hostattr_saveas(t_hostattr* x)
{
    char name[MAX_FILENAME_CHARS] = "file.json";
    char full[MAX_PATH_CHARS];
    short vol = 0;
    t_fourcc type = 0, types[1] = { 0x4a534f4e /* 'JSON' */ };
    if (saveasdialog_extended(name, &vol, &type, types, 1) != 0) { object_post(&x->ob, "save cancelled"); return; }
    if (path_topotentialname(vol, name, full, 0) != 0) { object_post(&x->ob, "save: no path"); return; }
    object_post(&x->ob, "save %s type %s", full, type == types[0] ? "JSON" : "other");
}

static void hostattr_ticked(t_hostattr* x) { object_post(&x->ob, "tick main %ld", systhread_ismainthread()); }
static void hostattr_poked(t_hostattr* x) { object_post(&x->ob, "qelem"); }
static void hostattr_deferred(t_hostattr* x, t_symbol* s, long ac, t_atom* av)
{
    object_post(&x->ob, "deferred %s %ld", s ? s->s_name : "(null)", ac);
}
/* queue MS: arms the clock, sets the queue element and defers low. */
static void hostattr_queue(t_hostattr* x, t_atom_long ms)
{
    /* Clock and queue element are made on first use and kept, so a second queue message rearms the
       same pair instead of adding more. */
    if (!x->clock) x->clock = clock_new(x, (method) hostattr_ticked);
    if (!x->qelem) x->qelem = qelem_new(x, (method) hostattr_poked);
    clock_delay(x->clock, (long) ms);
    qelem_set(x->qelem);
    defer_low(x, (method) hostattr_deferred, gensym("low"), 0, NULL);
}

/* Being a function, it evaluates its argument once, so callers can assign the new attribute to a
   variable inside the call and then attach filters to it. */
static void addattr(t_class* c, t_object* a) { class_addattr(c, a); }

/* Attribute types must match the struct fields: small and numdelays are 32-bit, hence the field
   size of 4, without which a wider write could reach the neighbouring field. The delays attribute
   is given the offset of numdelays as its live count, while block passes 0 and keeps a fixed
   length of six. Filters apply to the attribute assigned just before them. */
MAXHOST_EXT_MAIN
{
    t_class* c = class_new("hostattr", (method) hostattr_new, (method) hostattr_free, sizeof(t_hostattr), NULL, A_GIMME, 0);
    t_object* a;
    cs = common_symbols_gettable();
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    class_addmethod(c, (method) hostattr_precise, "precise", A_GIMME, 0);
    class_addmethod(c, (method) hostattr_getvalueof, "getvalueof", A_CANT, 0);
    class_addmethod(c, (method) hostattr_setvalueof, "setvalueof", A_CANT, 0);
    class_addmethod(c, (method) hostattr_preset, "preset", 0);
    class_addmethod(c, (method) hostattr_recallpreset, "recallpreset", A_GIMME, 0);
    class_addmethod(c, (method) hostattr_senddict, "senddict", 0);
    class_addmethod(c, (method) hostattr_dictionary, "dictionary", A_SYM, 0);
    class_addmethod(c, (method) hostattr_saveas, "saveas", 0);
    class_addmethod(c, (method) hostattr_queue, "queue", A_LONG, 0);

    addattr(c, a = attr_offset_new("count", cs->s_long, 0, NULL, NULL, offsetof(t_hostattr, count)));
    attr_addfilter_clip(a, 1, 64, 1, 1);
    class_attr_addattr_parse(c, "count", "default", cs->s_long, 0, "6");
    class_attr_addattr_format(c, "count", "label", cs->s_symbol, 0, "s", gensym_tr("number of things"));
    class_attr_addattr_parse(c, "count", "order", cs->s_long, 0, "1");

    addattr(c, a = attr_offset_new("small", cs->s_long, 0, NULL, NULL, offsetof(t_hostattr, small)));
    attr_setfieldsize(a, 4);

    addattr(c, a = attr_offset_new("gain", cs->s_float32, 0, NULL, NULL, offsetof(t_hostattr, gain)));
    attr_addfilter_clip(a, 0.1, 100, 1, 1);
    class_attr_addattr_parse(c, "gain", "default", cs->s_float32, 0, "1.995");
    class_attr_addattr_parse(c, "gain", "dontreset", cs->s_long, 0, "1");

    addattr(c, attr_offset_new("precise", cs->s_float64, 0, NULL, NULL, offsetof(t_hostattr, precise)));

    addattr(c, attr_offset_new("mode", cs->s_symbol, 0, NULL, NULL, offsetof(t_hostattr, mode)));
    class_attr_addattr_parse(c, "mode", "enumvals", cs->s_symbol, 0, "low mid high");
    class_attr_addattr_format(c, "mode", "label", cs->s_symbol, 0, "s", gensym("mode with spaces"));
    class_attr_addattr_parse(c, "mode", "invisible", cs->s_long, 0, "1");

    addattr(c, attr_offset_new("any", cs->s_atom, 0, NULL, NULL, offsetof(t_hostattr, any)));

    addattr(c, a = attr_offset_new("numdelays", cs->s_long, 0, NULL, NULL, offsetof(t_hostattr, numdelays)));
    attr_setfieldsize(a, 4);
    attr_addfilter_clip(a, 0, 8, 1, 1);
    addattr(c, attr_offset_array_new("delays", cs->s_float32, 8, 0, NULL, NULL, offsetof(t_hostattr, numdelays),
                                     offsetof(t_hostattr, delays)));
    addattr(c, attr_offset_array_new("block", cs->s_float32, 6, 0, NULL, NULL, 0, offsetof(t_hostattr, block)));
    class_attr_addattr_parse(c, "block", "default", cs->s_float32, 0, "0. 0. 0. 0. 177. 5657.");

    addattr(c, a = attr_offset_new("custom", cs->s_float32, 0, (method) custom_get, (method) custom_set,
                                   offsetof(t_hostattr, custom)));
    attr_addfilter_clip(a, 0, 10, 1, 1);
    addattr(c, attr_offset_new("secret", cs->s_long, ATTR_GET_OPAQUE_USER | ATTR_SET_OPAQUE_USER, NULL, NULL,
                               offsetof(t_hostattr, secret)));
    addattr(c, a = attr_offset_new("lazy", cs->s_long, ATTR_SET_DEFER_LOW, NULL, (method) lazy_set,
                                   offsetof(t_hostattr, lazy)));
    attr_addfilter_clip(a, 0, 10, 1, 1);

    class_register(CLASS_BOX, c);
    hostattr_class = c;
    return 0;
}
