/* dorvan1~: class set-up, creation and messages. */

#include "externals/legacy/dorvan1.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

/* Turns messages into filter and gain settings and hands them to the audio side. Band messages
   pass through hlshelfv_setband, which tries a design before publishing it; gain messages pass
   through hlshelfv_setgain, which publishes an amplitude. Both hand-offs are atomic and perform
   picks them up at the start of a vector, so after creation the messages leave the ramp and fade
   progress alone. hlshelfv_new publishes a first gain and design the same way. */
static t_messlist* hlshelfv_class;

t_int* hlshelfv_perform(t_int* w);

/* Restarts the gain ramp toward g0 (perform takes it at its next vector). */
static void hlshelfv_gain2(t_hlshelfv* x)
{
    /* g0 is a power ratio, so its root is the amplitude: 4.0 gives 2.0. Zero and negative ratios
       give silence. */
    const float target = x->g0 > 0.0 ? (float)sqrt(x->g0) : 0.0f;
    uint32_t bits;
    memcpy(&bits, &target, sizeof bits);
    /* The bits go first and the flag second, with release order, so that perform sees this target
       once it has seen the flag. */
    __atomic_store_n(&x->ampbits, bits, __ATOMIC_RELAXED);
    __atomic_store_n(&x->ampnew, 1, __ATOMIC_RELEASE);
}

/* Designs the filter for the current bands and hands the set to perform. */
static void hlshelfv_coef_hlshelf2(t_hlshelfv* x)
{
    /* The slot at designwrite belongs to the messages until the exchange publishes it and returns
       the previous latest slot for the next design. At creation slot 0 is filled, designlatest
       goes from 1 to 4 (slot 0, new) and designwrite becomes 1. The three indices must stay
       distinct, or perform could read a slot while it is being written. */
    double* slot = x->designs[x->designwrite];
    hlshelfv_design(x, slot);
    x->designwrite = __atomic_exchange_n(&x->designlatest, x->designwrite | 4, __ATOMIC_ACQ_REL) & 3;
}

/* Whether v (and what it gives) can be taken; posts the error if not. */
static int hlshelfv_check(double v, const char* name)
{
    if (isfinite(v))
        return 1;
    error("dorvan1~: bad value for %s", name);
    return 0;
}

/* Sets a band (dB) and redesigns; a value whose design is not finite is refused. */
static void hlshelfv_setband(t_hlshelfv* x, double* band, double db, const char* name)
{
    /* Kept so that a refused value can be undone. */
    const double old = *band;
    double c[5];
    int k, ok = 1;
    if (!hlshelfv_check(db, name))
        return;
    *band = db;
    /* Tried in a local array first, because a finite dB value can still overflow: a gl of 100000
       makes 10^5000 infinite. Such coefficients would stick in the filter's feedback. The call
       also stores its clamps and may swap fl and fh: an fl of 9000 with fh at 8000 ends as 8000
       and 9000. */
    hlshelfv_design(x, c);
    for (k = 0; k < 5; ++k)
        ok = ok && isfinite(c[k]);
    if (!ok) {
        *band = old;
        /* NAN always fails the check, which posts the error for this name. */
        hlshelfv_check(NAN, name);
        return;
    }
    hlshelfv_coef_hlshelf2(x);
}

static double hlshelfv_ratio2db(double v)
{
    /* Power ratio to dB: 0.01 gives -20. Zero and below have no finite logarithm and become -120
       dB. */
    return v > 0.0 ? 10.0 * log10(v) : -120.0;
}

static void hlshelfv_setgain(t_hlshelfv* x, double g, const char* name)
{
    if (!hlshelfv_check(g, name) || (g > 0.0 && !isfinite(sqrt(g))))
        return;
    x->g0 = g;
    hlshelfv_gain2(x);
}

static void hlshelfv_gain(t_hlshelfv* x, double f) { hlshelfv_setgain(x, f, "float"); }

static void hlshelfv_g0(t_hlshelfv* x, double f)
{
    /* Checked here as well as in hlshelfv_setgain, so that a refused value does not reach the post
       below. */
    if (!hlshelfv_check(f, "g0"))
        return;
    hlshelfv_setgain(x, f, "g0");
    post(" m\x8Ethode gO:%f", x->g0);
}

static void hlshelfv_G0(t_hlshelfv* x, double f)
{
    if (!hlshelfv_check(f, "G0"))
        return;
    /* dB to power ratio: 20 gives 100. A finite but huge f, such as 4000, overflows to infinity
       here and is refused by hlshelfv_setgain. */
    hlshelfv_setgain(x, pow(10.0, f / 10.0), "G0");
}

static void hlshelfv_gl(t_hlshelfv* x, double f)
{
    /* The check has to come before the conversion, which would turn a NaN into -120 dB. */
    if (hlshelfv_check(f, "gl"))
        hlshelfv_setband(x, &x->gl, hlshelfv_ratio2db(f), "gl");
}

static void hlshelfv_gm(t_hlshelfv* x, double f)
{
    if (hlshelfv_check(f, "gm"))
        hlshelfv_setband(x, &x->gm, hlshelfv_ratio2db(f), "gm");
}

static void hlshelfv_gh(t_hlshelfv* x, double f)
{
    if (hlshelfv_check(f, "gh"))
        hlshelfv_setband(x, &x->gh, hlshelfv_ratio2db(f), "gh");
}

/* The capitalised messages take dB as it is, while gl, gm and gh take power ratios and convert
   them. */
static void hlshelfv_Gl(t_hlshelfv* x, double f) { hlshelfv_setband(x, &x->gl, f, "Gl"); }
static void hlshelfv_Gm(t_hlshelfv* x, double f) { hlshelfv_setband(x, &x->gm, f, "Gm"); }
static void hlshelfv_Gh(t_hlshelfv* x, double f) { hlshelfv_setband(x, &x->gh, f, "Gh"); }
static void hlshelfv_fl(t_hlshelfv* x, double f) { hlshelfv_setband(x, &x->fl, f, "fl"); }
static void hlshelfv_fh(t_hlshelfv* x, double f) { hlshelfv_setband(x, &x->fh, f, "fh"); }

static void hlshelfv_bang(t_hlshelfv* x)
{
    /* Back to the creation settings, including the creation gain. The fields are set directly so
       that one design covers all five bands and crossovers. */
    x->gl = x->gm = x->gh = 0.0;
    x->fl = 250.0;
    x->fh = 8000.0;
    x->g0 = x->gain0;
    hlshelfv_gain2(x);
    hlshelfv_coef_hlshelf2(x);
}

static void hlshelfv_forward(t_hlshelfv* x, t_symbol* s, short ac, t_atom* av)
{
    outlet_anything(x->forward, s, ac, av);
}

static void hlshelfv_offset(t_hlshelfv* x, t_symbol* s, short ac, t_atom* av) { hlshelfv_forward(x, s, ac, av); }
static void hlshelfv_omni(t_hlshelfv* x, t_symbol* s, short ac, t_atom* av) { hlshelfv_forward(x, s, ac, av); }
static void hlshelfv_face(t_hlshelfv* x, t_symbol* s, short ac, t_atom* av) { hlshelfv_forward(x, s, ac, av); }
static void hlshelfv_display(t_hlshelfv* x, t_symbol* s, short ac, t_atom* av) { hlshelfv_forward(x, s, ac, av); }

static void hlshelfv_dsp(t_hlshelfv* x, t_signal** sp, short* count)
{
    (void)count;
    /* perform writes a whole vector into work without a check of its own, so a larger vector must
       not get onto the chain. */
    if (sp[0]->s_n > HLSHELFV_MAXVS) {
        error("dorvan1~: vector size %ld above %d", sp[0]->s_n, HLSHELFV_MAXVS);
        return;
    }
    /* Clears the filter histories, so nothing from an earlier run rings into the new one. */
    memset(&x->sa, 0, sizeof x->sa);
    memset(&x->sb, 0, sizeof x->sb);
    /* The five values arrive in perform as w[1] to w[5], in this order. z_disabled goes by address
       because it can change while the chain runs. */
    dsp_add(hlshelfv_perform, 5, sp[0]->s_vec, sp[1]->s_vec, x, sp[0]->s_n, &x->x_obj.z_disabled);
}

static void hlshelfv_assist(t_hlshelfv* x, void* b, long m, long a, char* s)
{
    (void)x;
    (void)b;
    /* m is 1 for an inlet and otherwise means an outlet; a is the index from the left. */
    if (m == 1) {
        if (a == 0)
            sprintf(s, "Input signal");
        else if (a == 1)
            sprintf(s, "control (g0,gl,gm,gh,fl,fh,bang)");
    } else if (a == 0)
        sprintf(s, "Output signal");
    else if (a == 1)
        sprintf(s, "forward");
}

static void hlshelfv_free(t_hlshelfv* x)
{
    sysmem_freeptr(x->work);
    x->work = 0;
    z_dsp_free((t_pxobject*)x);
}

static void* hlshelfv_new(t_symbol* s, short ac, t_atom* av)
{
    t_hlshelfv* x = (t_hlshelfv*)newobject(hlshelfv_class);
    double gain = 1.0;
    (void)s;
    if (x == 0)
        return 0;
    inlet_new(x, 0L);
    z_dsp_setup((t_pxobject*)x, 1);
    /* Outlets are created from right to left, so the signal outlet, made last, is the leftmost
       one. */
    x->forward = outlet_new(x, 0L);
    outlet_new(x, "signal");
    x->work = (float*)sysmem_newptrclear(HLSHELFV_MAXVS * (long)sizeof(float));
    if (x->work == 0) {
        freeobject((t_object*)x);
        return 0;
    }
    if (ac > 0) {
        /* Only a float atom is taken: an int argument also posts the error and leaves the gain at
           1.0. Creation goes on either way. */
        if (av[0].a_type == A_FLOAT && isfinite(av[0].a_w.w_float))
            gain = av[0].a_w.w_float;
        else
            error(" argument non valide (float)");
    }
    x->gain0 = x->g0 = gain;
    x->gl = x->gm = x->gh = 0.0;
    x->fl = 250.0;
    x->fh = 8000.0;
    /* Set a starts as the current one at full weight, so the first design fades in through set b. */
    x->ca[0] = 1.0;
    x->wa = 1.0f;
    x->wb = 0.0f;
    x->acurrent = 1;
    x->queued = 0;
    x->running = 1;
    x->ramptime = 0.03f;
    x->fadetime = 0.03f;
    /* Three different slots, as the exchanges on both sides only pass indices around. */
    x->designwrite = 0;
    x->designlatest = 1;
    x->designread = 2;
    /* Needed before the design below, which divides by the rate. */
    x->sr = sys_getsr();
    hlshelfv_gain2(x);
    hlshelfv_coef_hlshelf2(x);
    x->x_obj.z_misc = Z_NO_INPLACE;
    return x;
}

MAXAPI_EXPORT int main(void)
{
    /* A_GIMME passes the creation arguments as a list, so the object can also be created without
       any. */
    setup(&hlshelfv_class, (method)hlshelfv_new, (method)hlshelfv_free, (short)sizeof(t_hlshelfv), 0L,
          A_GIMME, 0);
    addmess((method)hlshelfv_dsp, "dsp", A_CANT, 0);
    addmess((method)hlshelfv_assist, "assist", A_CANT, 0);
    addbang((method)hlshelfv_bang);
    addmess((method)hlshelfv_g0, "g0", A_FLOAT, 0);
    addmess((method)hlshelfv_G0, "G0", A_FLOAT, 0);
    addmess((method)hlshelfv_gl, "gl", A_FLOAT, 0);
    addmess((method)hlshelfv_Gl, "Gl", A_FLOAT, 0);
    addmess((method)hlshelfv_gm, "gm", A_FLOAT, 0);
    addmess((method)hlshelfv_Gm, "Gm", A_FLOAT, 0);
    addmess((method)hlshelfv_gh, "gh", A_FLOAT, 0);
    addmess((method)hlshelfv_Gh, "Gh", A_FLOAT, 0);
    addmess((method)hlshelfv_fl, "fl", A_FLOAT, 0);
    addmess((method)hlshelfv_fh, "fh", A_FLOAT, 0);
    addfloat((method)hlshelfv_gain);
    addmess((method)hlshelfv_offset, "offset", A_GIMME, 0);
    addmess((method)hlshelfv_omni, "omni", A_GIMME, 0);
    addmess((method)hlshelfv_face, "face", A_GIMME, 0);
    addmess((method)hlshelfv_display, "DISPLAY", A_GIMME, 0);
    post("- Vort~ extern lib : dorvan1~ -");
    z_add_signalmethod();
    return 0;
}
