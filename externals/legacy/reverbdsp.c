/* reverb~: the perform routine. */

#include "externals/legacy/reverb.h"

#include <math.h>
#include <string.h>

/* Runs the feedback network for one block: it reads each line, filters the value, adds the input
   with its gain, mixes the eight results and writes them back to the lines in another order, while
   sums of the filtered values form the outputs. Positions and filter state live in t_reverb8 and
   carry on from block to block. Waiting delays are taken up before the sample loop, and positions
   wrap only after it. */
extern void reverb8_resetlines(t_reverb8* x);

t_int* reverb8_perform(t_int* w)
{
    float* in[REVERB8_LINES];
    float* out[4];
    t_reverb8* x = (t_reverb8*)w[13];
    const int n = (int)w[14];
    const long* disabled = (const long*)w[15];
    float* buf[REVERB8_LINES];
    long long r[REVERB8_LINES], wp[REVERB8_LINES];
    float c[REVERB8_LINES][5];
    float s[REVERB8_LINES], y[REVERB8_LINES];
    int i, k, t;
    for (i = 0; i < REVERB8_LINES; ++i)
        in[i] = (float*)w[1 + i];
    for (i = 0; i < 4; ++i)
        out[i] = (float*)w[9 + i];
    if (*disabled) {
        /* running limits the clearing of the lines to the first disabled block; when processing
           resumes, they start empty. */
        if (x->running) {
            for (i = 0; i < 4; ++i)
                memset(out[i], 0, (size_t)n * sizeof(float));
            reverb8_resetlines(x);
            x->running = 0;
        }
        return w + 16;
    }
    x->running = 1;
    if (!x->allocated || n != x->vs) {
        for (i = 0; i < 4; ++i)
            memset(out[i], 0, (size_t)n * sizeof(float));
        return w + 16;
    }
    /* New delays of list messages take effect at the start of the block. */
    for (i = 0; i < REVERB8_LINES; ++i) {
        long long d = __atomic_exchange_n(&x->pending[i], -1LL, __ATOMIC_ACQUIRE);
        if (d >= 0) {
            long long p = x->wpos[i] - d;
            /* With a ring of 4416 samples, wpos 64 and a delay of 441, p is -377 and becomes 4039,
               which lies in vector 63. */
            if (p < 0)
                p += x->circvectors * x->vs;
            x->rpos[i] = p;
            x->rcount[i] = p / x->vs;
        }
    }
    for (i = 0; i < REVERB8_LINES; ++i) {
        buf[i] = x->line[i];
        r[i] = x->rpos[i];
        wp[i] = x->wpos[i];
        memcpy(c[i], x->coef[i], sizeof c[i]);
    }
    for (t = 0; t < n; ++t) {
        float h[REVERB8_LINES];
        for (i = 0; i < REVERB8_LINES; ++i) {
            float g;
            const float v = buf[i][r[i]++];
            const float yi = c[i][0] * v + c[i][1] * x->x1[i] + c[i][2] * x->x2[i]
                             - c[i][3] * x->y1[i] - c[i][4] * x->y2[i];
            x->x2[i] = x->x1[i];
            x->x1[i] = v;
            x->y2[i] = x->y1[i];
            x->y1[i] = yi;
            y[i] = yi;
            if (x->left[i] > 0) {
                x->gain[i] += x->step[i];
                g = x->gain[i];
                /* Ends exactly on the target, dropping the rounding error of the summed steps. */
                if (--x->left[i] == 0)
                    x->gain[i] = x->target[i];
            } else
                g = x->target[i];
            /* 0.353553 is about 1 / sqrt(8), which lets the mixing below keep the power of the
               eight values. */
            s[i] = (yi + in[i][t] * g) * 0.353553f;
        }
        /* Three passes of sums and differences, at distances 1, 2 and 4, do the work of an 8 x 8
           Hadamard matrix. */
        for (k = 1; k < REVERB8_LINES; k <<= 1)
            for (i = 0; i < REVERB8_LINES; ++i)
                if ((i & k) == 0) {
                    const float a = s[i], b = s[i + k];
                    s[i] = a + b;
                    s[i + k] = a - b;
                }
        memcpy(h, s, sizeof h);
        buf[0][wp[0]++] = h[7];
        buf[1][wp[1]++] = h[4];
        buf[2][wp[2]++] = h[1];
        buf[3][wp[3]++] = h[5];
        buf[4][wp[4]++] = h[6];
        buf[5][wp[5]++] = h[2];
        buf[6][wp[6]++] = h[0];
        buf[7][wp[7]++] = h[3];
        out[0][t] = y[0] + y[4];
        out[1][t] = y[1] + y[5];
        out[2][t] = y[2] + y[6];
        out[3][t] = y[3] + y[7];
    }
    if (++x->wcount > x->circvectors) {
        for (i = 0; i < REVERB8_LINES; ++i) {
            /* The block just written lies in the extra vector past the ring, so it is copied to
               the front, where reads go on after their own wrap. */
            memcpy(buf[i], buf[i] + x->linelength - n, (size_t)n * sizeof(float));
            wp[i] = n;
        }
        x->wcount = 1;
    }
    for (i = 0; i < REVERB8_LINES; ++i) {
        /* A read position may lie inside a vector; the vector count still tells when the block has
           carried it to the ring's end or beyond. */
        if (++x->rcount[i] == x->circvectors) {
            x->rcount[i] = 0;
            r[i] -= x->circvectors * x->vs;
        }
        x->rpos[i] = r[i];
        x->wpos[i] = wp[i];
    }
    return w + 16;
}
