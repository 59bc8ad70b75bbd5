/* dorvan1~: the design, the crossfade and the perform routine. */

#include "externals/legacy/dorvan1.h"

#include <math.h>
#include <string.h>

/* Designs the filter and runs it on the audio thread. For each vector, perform takes the pending
   gain and design, writes the gain-scaled input to work, then filters work into the output.
   Coefficient sets a and b take turns: a new design goes into the idle set and the input weights
   move over to it. A design that arrives during a fade waits in cq, where a newer one replaces it. */
#define HLSHELFV_PI 3.14159265358979323846

void hlshelfv_design(t_hlshelfv* x, double* out)
{
    const double k = (double)0.05f;
    /* At 44100 Hz this is 19845 Hz. The tangents below grow without bound towards half the rate. */
    const double limit = 0.45 * x->sr;
    double A, B, G, tL, tH, zL, pL, kL, zH, pH, kH, lo, hi;
    if (x->fl < 0.0)
        x->fl = 0.0;
    if (x->fh > 22050.0)
        x->fh = 22050.0;
    if (x->fl > x->fh) {
        const double t = x->fl;
        x->fl = x->fh;
        x->fh = t;
    }
    /* Both crossovers stay below the Nyquist frequency of the creation rate
       (22050 Hz is only the stored bound). */
    lo = x->fl < limit ? x->fl : limit;
    hi = x->fh < limit ? x->fh : limit;
    /* At 0 Hz the tangent would be 0 and the pole would sit on the unit circle; 1 Hz keeps it
       inside. */
    if (lo < 1.0)
        lo = 1.0;
    if (hi < 1.0)
        hi = 1.0;
    /* A and B are the steps between neighbouring bands and G is the high band, all as amplitudes.
       The low end gets G*B*A, the middle G*B and the top G: with gl 6, gm 0 and gh -6 dB, the
       steps are 6 and 6 and the bands come out at 6, 0 and -6. */
    A = pow(10.0, (x->gl - x->gm) * k);
    B = pow(10.0, (x->gm - x->gh) * k);
    G = pow(10.0, k * x->gh);
    /* Dividing by the root centres each step on its crossover: a 6 dB step is at 3 dB there. */
    tL = tan(lo * HLSHELFV_PI / x->sr) / sqrt(A);
    tH = tan(hi * HLSHELFV_PI / x->sr) / sqrt(B);
    zL = (A * tL - 1.0) / (A * tL + 1.0);
    pL = (tL - 1.0) / (tL + 1.0);
    kL = (A * tL + 1.0) / (tL + 1.0);
    zH = (B * tH - 1.0) / (B * tH + 1.0);
    pH = (tH - 1.0) / (tH + 1.0);
    kH = (B * tH + 1.0) / (tH + 1.0);
    /* The product of two first-order sections, written as one biquad. */
    out[0] = G * kH * kL;
    out[1] = (zL + zH) * out[0];
    out[2] = zH * zL * out[0];
    out[3] = pL + pH;
    out[4] = pH * pL;
}

static int fadesamples(const t_hlshelfv* x)
{
    /* The added 1 keeps the count above zero, as it is a divisor: 48000 Hz gives 1441. */
    return (int)(x->sr * 0.03f + 1.0f);
}

/* Starts a crossfade toward c from the current set. */
static void startfade(t_hlshelfv* x, const double* c)
{
    const int n = fadesamples(x);
    /* acurrent flips at the start, so during a fade it names the set being faded in. */
    if (x->acurrent) {
        memcpy(x->cb, c, sizeof x->cb);
        x->acurrent = 0;
        x->stepb = 1.0f / (float)n;
        x->stepa = -1.0f / (float)n;
    } else {
        memcpy(x->ca, c, sizeof x->ca);
        x->acurrent = 1;
        x->stepa = 1.0f / (float)n;
        x->stepb = -1.0f / (float)n;
    }
    x->fadeleft = n;
}

static float biquad(const double* c, t_hlshelfv_state* s, float in)
{
    /* The tiny constant keeps the feedback from decaying into slow denormal numbers during
       silence. */
    const float y = (float)(c[0] * in + c[1] * s->x1 + c[2] * s->x2 - c[3] * s->y1 - c[4] * s->y2 + 1e-37);
    s->x2 = s->x1;
    s->x1 = in;
    s->y2 = s->y1;
    s->y1 = y;
    return y;
}

/* What the messages handed over since the last vector. */
static void takerequests(t_hlshelfv* x)
{
    /* The flag is cleared before the bits are read, so a gain stored in between raises it again
       for the next vector. */
    if (__atomic_exchange_n(&x->ampnew, 0, __ATOMIC_ACQUIRE)) {
        const uint32_t bits = __atomic_load_n(&x->ampbits, __ATOMIC_RELAXED);
        float target;
        memcpy(&target, &bits, sizeof target);
        /* The ramp starts from the present amp, so a new target in mid-ramp causes no jump. */
        x->rampleft = (int)(0.03f * x->sr + 1.0f);
        x->amptarget = target;
        x->rampstep = (target - x->amp) / (float)x->rampleft;
    }
    /* Exchanged only when bit 4 is set; otherwise perform would swap its slot for an older design.
       Its own slot goes back without the bit. */
    if (__atomic_load_n(&x->designlatest, __ATOMIC_RELAXED) & 4) {
        const int old = __atomic_exchange_n(&x->designlatest, x->designread, __ATOMIC_ACQ_REL);
        x->designread = old & 3;
        if (x->fadeleft != 0) {
            memcpy(x->cq, x->designs[x->designread], sizeof x->cq);
            x->queued = 1;
        } else
            startfade(x, x->designs[x->designread]);
    }
}

t_int* hlshelfv_perform(t_int* w)
{
    const float* in = (const float*)w[1];
    float* out = (float*)w[2];
    t_hlshelfv* x = (t_hlshelfv*)w[3];
    const int n = (int)w[4];
    const long* disabled = (const long*)w[5];
    float* work = x->work;
    int i, c;
    /* Only the first disabled vector is zeroed, and the histories with it. Requests stay pending
       until the object is enabled again. */
    if (*disabled) {
        if (x->running) {
            memset(out, 0, (size_t)n * sizeof(float));
            memset(&x->sa, 0, sizeof x->sa);
            memset(&x->sb, 0, sizeof x->sb);
            x->running = 0;
        }
        return w + 6;
    }
    x->running = 1;
    takerequests(x);
    for (i = 0; i < n; ++i) {
        if (x->rampleft > 0) {
            x->amp += x->rampstep;
            work[i] = in[i] * x->amp;
            /* Landing on the target drops the rounding error of the added steps. */
            if (--x->rampleft == 0)
                x->amp = x->amptarget;
        } else
            work[i] = in[i] * x->amptarget;
    }
    c = x->fadeleft;
    if (c == 0) {
        const double* cur = x->acurrent ? x->ca : x->cb;
        t_hlshelfv_state* s = x->acurrent ? &x->sa : &x->sb;
        for (i = 0; i < n; ++i)
            out[i] = biquad(cur, s, work[i]);
        return w + 6;
    }
    /* The weights scale the inputs, so each filter keeps a history of its own share. */
    for (i = 0; i < n && i < c; ++i) {
        x->wa += x->stepa;
        x->wb += x->stepb;
        out[i] = biquad(x->ca, &x->sa, work[i] * x->wa) + biquad(x->cb, &x->sb, work[i] * x->wb);
    }
    if (n < c) {
        x->fadeleft = c - n;
        return w + 6;
    }
    /* Exact weights again, so rounding does not build up from fade to fade. */
    x->wa = x->acurrent ? 1.0f : 0.0f;
    x->wb = x->acurrent ? 0.0f : 1.0f;
    {
        const double* cur = x->acurrent ? x->ca : x->cb;
        t_hlshelfv_state* s = x->acurrent ? &x->sa : &x->sb;
        /* The rest of the vector needs one filter: with 20 fade samples left in a vector of 64, 44
           run here. */
        for (; i < n; ++i)
            out[i] = biquad(cur, s, work[i]);
    }
    /* Cleared before the queued design starts, because startfade sets a new count. */
    x->fadeleft = 0;
    if (x->queued) {
        x->queued = 0;
        startfade(x, x->cq);
    }
    return w + 6;
}
