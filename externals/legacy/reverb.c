/* reverb~: class set-up, creation, messages and the signal method. */

#include "externals/legacy/reverb.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

/* Keeps the delay lines, filter settings and gains of the reverb and hands them to
   reverb8_perform. reverb8_new sizes and allocates the lines; reverb8_dsp repeats this when the
   rate or vector size has changed, empties the lines and joins the signal chain. List and freq
   messages change settings in between, and a changed delay goes through pending because perform
   moves the read positions. Sizes have to be stored before reverb8_resetlines, which derives the
   positions from them. */
static t_messlist* reverb8_class;

t_int* reverb8_perform(t_int* w);

/* Delay of line i in samples, within one sample and the maximum. */
static long long reverb8_samples(const t_reverb8* x, int i)
{
    double d = floor((double)x->sr * x->delay[i] * 0.001);
    /* The negated test also turns a NaN into 1. One sample is the least that works, because
       perform reads each line before it writes the same sample. */
    if (!(d >= 1.0))
        d = 1.0;
    if (d > (double)x->maxsamples)
        d = (double)x->maxsamples;
    return (long long)d;
}

static void reverb8_filter(t_reverb8* x, int i)
{
    /* Loss in dB for one pass through the line, so that the sound falls by 60 dB in tr seconds: 50
       ms at tr = 1 gives -3 dB. Dividing by low, mid or high stretches the decay of that band, so
       2 halves its loss. */
    const float g = x->delay[i] * -0.06f / x->tr;
    coef_hlshelf2(g / x->low, g / x->mid, g / x->high, &x->fl, &x->fh, x->coef[i]);
}

static void reverb8_filters(t_reverb8* x)
{
    int i;
    for (i = 0; i < REVERB8_LINES; ++i)
        reverb8_filter(x, i);
}

/* Sizes of the lines for the stored rate, vector size and maximum delay. */
static void reverb8_sizes(t_reverb8* x, long long* maxsamples, long long* circ, long long* length)
{
    /* 100 ms at 44100 Hz with vectors of 64 gives m = 4410, a ring of 4410 / 64 + 1 = 69 vectors
       (4416 samples) and a length of 4480. The ring is longer than the longest delay, and the
       extra vector lets a read run past its end within a block. */
    long long m = (long long)floor((double)x->sr * x->maxdelay * 0.001);
    if (m < x->vs)
        m = x->vs;
    *maxsamples = m;
    *circ = m / x->vs + 1;
    *length = (long long)x->vs * (m / x->vs + 2);
}

void reverb8_resetlines(t_reverb8* x)
{
    const long long L = x->circvectors * x->vs;
    int i;
    x->wcount = x->circvectors;
    for (i = 0; i < REVERB8_LINES; ++i) {
        memset(x->line[i], 0, (size_t)x->linelength * sizeof(float));
        /* The read position below already uses the current delay, so a waiting change is dropped. */
        __atomic_store_n(&x->pending[i], -1LL, __ATOMIC_RELAXED);
        x->wpos[i] = L;
        x->rpos[i] = L - reverb8_samples(x, i);
        x->rcount[i] = x->rpos[i] / x->vs;
        x->x1[i] = x->x2[i] = x->y1[i] = x->y2[i] = 0.0f;
    }
}

/* Allocates eight zeroed lines for the current sizes; on failure nothing changes. */
static int reverb8_alloc(t_reverb8* x, long long length)
{
    float* fresh[REVERB8_LINES];
    int i;
    for (i = 0; i < REVERB8_LINES; ++i) {
        fresh[i] = (float*)sysmem_newptrclear((long)(length * (long long)sizeof(float)));
        if (fresh[i] == 0) {
            while (i-- > 0)
                sysmem_freeptr(fresh[i]);
            return 0;
        }
    }
    for (i = 0; i < REVERB8_LINES; ++i) {
        if (x->allocated)
            sysmem_freeptr(x->line[i]);
        x->line[i] = fresh[i];
    }
    x->allocated = 1;
    return 1;
}

static void reverb8_delays(t_reverb8* x, t_symbol* s, short ac, t_atom* av)
{
    int i, k, line;
    float old;
    (void)s;
    if (ac != 7) {
        post("\xA5reverb: delay message --> wrong number (7) ");
        return;
    }
    if (av[0].a_type != A_LONG) {
        post("\xA5reverb: delay message --> wrong  type of argument (1 int 6 float)");
        return;
    }
    for (k = 1; k < 7; ++k)
        if (av[k].a_type != A_FLOAT || !isfinite(av[k].a_w.w_float)) {
            post("\xA5reverb: delay message --> wrong  type of argument (1 int 6 float)");
            return;
        }
    line = (int)av[0].a_w.w_long;
    /* These four are divisors in reverb8_filter, so zero or less is refused by making the line
       number invalid. */
    for (k = 2; k < 6; ++k)
        if (!(av[k].a_w.w_float > 0.0f))
            line = 0;
    if (line < 1 || line > REVERB8_LINES) {
        post("\xA5reverb: delay message --> wrong  type of argument (1 int 6 float)");
        return;
    }
    i = line - 1;
    /* The gain glides over about 30 ms, 1441 samples at 48000 Hz. The added 1 keeps the divisor of
       the step above zero, and starting from the current gain avoids a jump when a glide is still
       under way. */
    x->left[i] = (int)floor(x->sr * 0.03) + 1;
    x->target[i] = av[1].a_w.w_float;
    x->step[i] = (x->target[i] - x->gain[i]) / (float)x->left[i];
    x->tr = av[2].a_w.w_float;
    x->low = av[3].a_w.w_float;
    x->mid = av[4].a_w.w_float;
    x->high = av[5].a_w.w_float;
    old = x->delay[i];
    x->delay[i] = av[6].a_w.w_float;
    /* Redesigns this line alone, although tr, low, mid and high are shared; the others keep their
       coefficients until their own list, a freq message or a rate change. */
    reverb8_filter(x, i);
    /* The release pairs with the acquire in perform. A second list for this line before the next
       block replaces the waiting value. */
    if (x->allocated && x->delay[i] != old)
        __atomic_store_n(&x->pending[i], reverb8_samples(x, i), __ATOMIC_RELEASE);
}

static void reverb8_freq(t_reverb8* x, t_symbol* s, short ac, t_atom* av)
{
    (void)s;
    if (ac != 2) {
        post("\xA5reverb: freq message --> wrong number (2) ");
        return;
    }
    if (av[0].a_type != A_FLOAT || av[1].a_type != A_FLOAT || !isfinite(av[0].a_w.w_float)
        || !isfinite(av[1].a_w.w_float)) {
        post("\xA5reverb: delay message --> wrong  type of argument (2 float)");
        return;
    }
    x->fl = av[0].a_w.w_float;
    x->fh = av[1].a_w.w_float;
    reverb8_filters(x);
}

static void reverb8_dsp(t_reverb8* x, t_signal** sp, short* count)
{
    const int sr = (int)sys_getsr();
    const int vs = (int)sp[0]->s_n;
    (void)count;
    if (sr != x->sr || vs != x->vs || !x->allocated) {
        const int oldsr = x->sr, oldvs = x->vs;
        long long m, circ, length;
        if (sr != x->sr || vs != x->vs)
            post("realloc");
        x->sr = sr;
        x->vs = vs;
        reverb8_sizes(x, &m, &circ, &length);
        if (!reverb8_alloc(x, length)) {
            /* With the old rate and size back, the kept lines still match their stored sizes, and
               the next dsp call sees the difference and tries again. Nothing is added to the
               signal chain on this path. */
            x->sr = oldsr;
            x->vs = oldvs;
            return;
        }
        x->maxsamples = m;
        x->circvectors = circ;
        x->linelength = length;
        if (sr != oldsr)
            reverb8_filters(x);
    }
    reverb8_resetlines(x);
    dsp_add(reverb8_perform, 15, sp[0]->s_vec, sp[1]->s_vec, sp[2]->s_vec, sp[3]->s_vec,
            sp[4]->s_vec, sp[5]->s_vec, sp[6]->s_vec, sp[7]->s_vec, sp[8]->s_vec, sp[9]->s_vec,
            sp[10]->s_vec, sp[11]->s_vec, x, sp[0]->s_n, &x->x_obj.z_disabled);
}

static void reverb8_assist(t_reverb8* x, void* b, long m, long a, char* s)
{
    (void)x;
    (void)b;
    if (m == 1) {
        if (a >= 0 && a < 8)
            sprintf(s, "in%ld", a + 1);
        else if (a == 8)
            sprintf(s, "list delays");
        else if (a == 9)
            sprintf(s, "list freq");
    } else if (a >= 0 && a < 4)
        sprintf(s, "out%ld", a + 1);
}

static void reverb8_free(t_reverb8* x)
{
    int i;
    if (x->allocated)
        for (i = 0; i < REVERB8_LINES; ++i)
            sysmem_freeptr(x->line[i]);
    x->allocated = 0;
    z_dsp_free((t_pxobject*)x);
}

static void* reverb8_new(t_symbol* s, short ac, t_atom* av)
{
    t_reverb8* x = (t_reverb8*)newobject(reverb8_class);
    long long m, circ, length;
    int i;
    (void)s;
    if (x == 0)
        return 0;
    inlet_new(x, "freq");
    inlet_new(x, "list");
    z_dsp_setup((t_pxobject*)x, 8);
    for (i = 0; i < 4; ++i)
        outlet_new(x, "signal");
    x->sr = (int)sys_getsr();
    x->vs = sys_getblksize();
    x->running = 1;
    x->maxdelay = x->vs * 1000.0f / (float)x->sr;
    if (ac > 0) {
        if (av[0].a_type == A_FLOAT && isfinite(av[0].a_w.w_float)) {
            x->maxdelay = av[0].a_w.w_float;
            if (x->maxdelay > REVERB8_MAX_MS)
                x->maxdelay = REVERB8_MAX_MS;
            if (x->sr * x->maxdelay * 0.001 < x->vs)
                x->maxdelay = x->vs * 1000.0f / (float)x->sr;
        } else
            error("b4_reverb~: argument non valide");
    }
    x->allocated = 0;
    reverb8_sizes(x, &m, &circ, &length);
    x->maxsamples = m;
    x->circvectors = circ;
    x->linelength = length;
    if (!reverb8_alloc(x, length)) {
        /* allocated is still 0, so reverb8_free leaves the unset line pointers alone. */
        freeobject((t_object*)x);
        return 0;
    }
    x->fl = 250.0f;
    x->fh = 8000.0f;
    x->tr = 1.0f;
    x->low = x->mid = x->high = 1.0f;
    for (i = 0; i < REVERB8_LINES; ++i) {
        /* A maximum of 100 ms gives 50, 25, 16.7 ms and so on down to 6.25. The gain targets start
           at 0, so no input enters the lines until a list sets one. */
        x->delay[i] = x->maxdelay / (2.0f * (float)(i + 1));
        x->gain[i] = x->step[i] = x->target[i] = 0.0f;
        x->left[i] = 1;
    }
    reverb8_filters(x);
    reverb8_resetlines(x);
    x->x_obj.z_misc = Z_NO_INPLACE;
    return x;
}

MAXAPI_EXPORT int main(void)
{
    setup(&reverb8_class, (method)reverb8_new, (method)reverb8_free, (short)sizeof(t_reverb8), 0L,
          A_GIMME, 0);
    addmess((method)reverb8_dsp, "dsp", A_CANT, 0);
    addmess((method)reverb8_assist, "assist", A_CANT, 0);
    addmess((method)reverb8_delays, "list", A_GIMME, 0);
    addmess((method)reverb8_freq, "freq", A_GIMME, 0);
    print_vort();
    post("- Vort~ extern lib : reverb~ -");
    z_add_signalmethod();
    return 0;
}
