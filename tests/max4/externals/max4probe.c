/* A Max 4 test external: reports what reaches it, runs a float perform
   routine and can misbehave on request. */

#include "platform/max4/Max4Api.h"

#include <string.h>

/* The t_pxobject has to stay the first member, because the object pointer is cast to that type and
   back. */
typedef struct _probe {
    t_pxobject x_obj;
    void* x_out;       /* general outlet: what arrived */
    void* x_int;       /* int outlet */
    long x_wrong;      /* perform returns a wrong pointer */
    long x_distinct;   /* the last dsp saw distinct vectors */
    long x_vs;
    t_symbol* x_name;  /* the creation argument (A_DEFSYM variant) */
} t_probe;

/* Filled by setup in main and needed by newobject, so no instance can be made before main has run. */
static t_messlist* probe_class;

/* Passes the selector on unchanged, so the outlet shows which name a message had after the inlet
   renamed it. */
static void probe_report(t_probe* x, t_symbol* s, short ac, t_atom* av)
{
    outlet_anything(x->x_out, s, ac, av);
}

static void probe_list(t_probe* x, t_symbol* s, short ac, t_atom* av)
{
    probe_report(x, s, ac, av);
}

static void probe_freq(t_probe* x, t_symbol* s, short ac, t_atom* av)
{
    probe_report(x, s, ac, av);
}

/* The parameters follow the order of the types registered in main: float, long, symbol. The float
   arrives as a double and is rounded before it goes out. */
static void probe_typed(t_probe* x, double f, long n, t_symbol* s)
{
    t_atom a[3];
    a[0].a_type = A_FLOAT;
    a[0].a_w.w_float = (float)f;
    a[1].a_type = A_LONG;
    a[1].a_w.w_long = n;
    a[2].a_type = A_SYM;
    a[2].a_w.w_sym = s;
    outlet_list(x->x_out, 0L, 3, a);
}

static void probe_float(t_probe* x, double f)
{
    t_atom a;
    a.a_type = A_FLOAT;
    a.a_w.w_float = (float)f;
    outlet_anything(x->x_out, gensym("float"), 1, &a);
}

static void probe_bang(t_probe* x)
{
    /* Uses the int outlet instead of the general one, so a bang shows up on outlet 2. */
    outlet_int(x->x_int, 7);
}

static void probe_wrong(t_probe* x, long n)
{
    x->x_wrong = n;
}

static void probe_bytes(t_probe* x)
{
    (void)x;
    post("\xA5probe: caf\x8E %d", 1);
    error("\xA5probe: caf\x8E %d", 2);
}

static void probe_info(t_probe* x)
{
    t_atom a[4];
    char* p = getbytes(16);
    char* z = sysmem_newptrclear(32);
    /* Starts as 0 when the allocation failed and the loop then does not run; otherwise it stays 1
       only while every byte read is zero. */
    long zeroed = z != 0;
    int i;
    for (i = 0; z != 0 && i < 32; ++i)
        zeroed = zeroed && z[i] == 0;
    a[0].a_type = A_FLOAT;
    a[0].a_w.w_float = sys_getsr();
    a[1].a_type = A_LONG;
    a[1].a_w.w_long = sys_getblksize();
    a[2].a_type = A_LONG;
    /* Packs three checks into one number: 1 if 16 bytes were granted, 2 if size 0 gave null, 4 if
       a negative size gave null. All three together make 7. */
    a[2].a_w.w_long = (p != 0) + 2 * (getbytes(0) == 0) + 4 * (getbytes(-3) == 0);
    a[3].a_type = A_LONG;
    a[3].a_w.w_long = zeroed;
    /* freebytes needs the size that was asked for above, while sysmem_freeptr takes the pointer
       alone. */
    freebytes(p, 16);
    sysmem_freeptr(z);
    outlet_anything(x->x_out, gensym("info"), 4, a);
}

static void probe_deferred(t_probe* x, t_symbol* s, short ac, t_atom* av)
{
    probe_report(x, s, ac, av);
}

static void probe_later(t_probe* x, t_symbol* s, short ac, t_atom* av)
{
    (void)s;
    /* Queues the atoms for probe_deferred under the selector "later", so the report comes out only
       when the host runs its queue. */
    defer_low(x, (method)probe_deferred, gensym("later"), ac, av);
}

static void probe_thing(t_probe* x, t_symbol* s)
{
    t_atom a;
    a.a_type = A_LONG;
    /* Sends the pointer in the symbol's slot as a number and never follows it. */
    a.a_w.w_long = (long)(intptr_t)s->s_thing;
    outlet_anything(x->x_out, gensym("thing"), 1, &a);
}

static t_int* probe_perform(t_int* w)
{
    /* w[0] is the routine's own slot in the chain, so arguments start at w[1], in the order
       dsp_add received them. */
    t_probe* x = (t_probe*)w[1];
    float* in1 = (float*)w[2];
    float* in2 = (float*)w[3];
    float* out1 = (float*)w[4];
    float* out2 = (float*)w[5];
    int n = (int)w[6];
    int i;
    if (x->x_obj.z_disabled) {
        for (i = 0; i < n; ++i)
            out1[i] = out2[i] = 0.0f;
        goto out;
    }
    for (i = 0; i < n; ++i) {
        /* Both inputs are read before either output is written, so the sum would hold even if a
           vector were shared. */
        float a = in1[i], b = in2[i];
        out1[i] = 2.0f * a + b;
        out2[i] = b - a;
    }
out:
    /* The next entry lies past the routine slot and its six arguments, at w + 7. w + 6 points at
       the last argument instead. */
    return x->x_wrong ? w + 6 : w + 7;
}

static void probe_dsp(t_probe* x, t_signal** sp, short* count)
{
    int i, j;
    (void)count;
    x->x_distinct = 1;
    /* Compares each pair of the two input and two output vectors once, six pairs in all; one match
       clears the flag. */
    for (i = 0; i < 4; ++i)
        for (j = 0; j < i; ++j)
            if (sp[i]->s_vec == sp[j]->s_vec)
                x->x_distinct = 0;
    x->x_vs = sp[0]->s_n;
    /* The 6 must equal the number of arguments that follow, and with it the offset that
       probe_perform returns. */
    dsp_add(probe_perform, 6, x, sp[0]->s_vec, sp[1]->s_vec, sp[2]->s_vec, sp[3]->s_vec, sp[0]->s_n);
}

static void probe_state(t_probe* x)
{
    t_atom a[2];
    a[0].a_type = A_LONG;
    a[0].a_w.w_long = x->x_distinct;
    a[1].a_type = A_LONG;
    a[1].a_w.w_long = x->x_vs;
    outlet_anything(x->x_out, gensym("state"), 2, a);
}

static void probe_assist(t_probe* x, void* b, long m, long a, char* s)
{
    (void)x;
    (void)b;
    strcpy(s, m == 1 ? "in" : "out");
    s[strlen(s)] = 0;
    (void)a;
}

static void probe_name(t_probe* x)
{
    t_atom a;
    a.a_type = A_SYM;
    /* Goes through x_int because both variants set that outlet, while the symbol variant has no
       x_out. A null name becomes the empty symbol. */
    a.a_w.w_sym = x->x_name != 0 ? x->x_name : gensym("");
    outlet_list(x->x_int, 0L, 1, &a);
}

#ifdef PROBE_DEFSYM
/* The variant with a symbol argument and no signals. */
static void* probe_new(t_symbol* s)
{
    t_probe* x = (t_probe*)newobject(probe_class);
    x->x_name = s;
    x->x_int = listout(x);
    return x;
}
#else
static void* probe_new(t_symbol* s, short ac, t_atom* av)
{
    t_probe* x = (t_probe*)newobject(probe_class);
    (void)s;
    (void)ac;
    (void)av;
    /* New inlets go to the left of older ones, so this first one ends up rightmost, at index 4,
       with list at 3 and the untyped one at 2. */
    inlet_new(x, "freq");
    inlet_new(x, "list");
    inlet_new(x, 0L);
    /* Comes after the other inlets so that the two signal inlets take the leftmost places, 0 and
       1. */
    z_dsp_setup((t_pxobject*)x, 2);
    /* Outlets also grow leftwards: general ends at 3, int at 2, and the two signal outlets made
       last at 1 and 0. */
    x->x_out = outlet_new(x, 0L);
    x->x_int = intout(x);
    outlet_new(x, "signal");
    outlet_new(x, "signal");
    /* Asks for output vectors separate from the inputs; probe_dsp records whether that was
       granted. */
    x->x_obj.z_misc = Z_NO_INPLACE;
    return x;
}
#endif

MAXAPI_EXPORT int main(void)
{
#ifdef PROBE_DEFSYM
    /* The zero ends the type list. A_DEFSYM makes the argument optional, with the empty symbol as
       its default. */
    setup(&probe_class, (method)probe_new, 0L, (short)sizeof(t_probe), 0L, A_DEFSYM, 0);
    addmess((method)probe_name, "name", 0);
    return 0;
#endif
    /* A signal class passes z_dsp_free as its free routine, the counterpart of z_dsp_setup in
       probe_new. */
    setup(&probe_class, (method)probe_new, (method)z_dsp_free, (short)sizeof(t_probe), 0L, A_GIMME, 0);
    addmess((method)probe_dsp, "dsp", A_CANT, 0);
    addmess((method)probe_assist, "assist", A_CANT, 0);
    addmess((method)probe_list, "list", A_GIMME, 0);
    addmess((method)probe_freq, "freq", A_GIMME, 0);
    /* This list drives the conversion and must match the parameters of probe_typed; only the last
       one may be left out. */
    addmess((method)probe_typed, "typed", A_FLOAT, A_LONG, A_DEFSYM, 0);
    addmess((method)probe_wrong, "wrong", A_LONG, 0);
    addmess((method)probe_bytes, "bytes", 0);
    addmess((method)probe_info, "info", 0);
    addmess((method)probe_state, "state", 0);
    addmess((method)probe_later, "later", A_GIMME, 0);
    addmess((method)probe_thing, "thing", A_DEFSYM, 0);
    addmess((method)probe_name, "name", 0);
    addbang((method)probe_bang);
    /* With no int method registered, integers arrive here as floats. */
    addfloat((method)probe_float);
    z_add_signalmethod();
    return 0;
}
