/* The three-band shelving design of reverb~. */

#include "externals/legacy/reverb.h"

#include <math.h>

/* Computes one second-order filter from three band gains in dB and two crossover frequencies. Two
   first-order shelves are multiplied: the lower one has gain A at 0 Hz and 1 at the top, the upper
   one B and 1, and G scales both. The bands thus reach A*B*G = gl, B*G = gm and G = gh. out
   receives three numerator terms, then the two denominator terms after the leading 1. */
#define HLSHELF_PI 3.14159265358979323846

void coef_hlshelf2(float gl, float gm, float gh, float* fl, float* fh, float* out)
{
    double sr = sys_getsr(), lo, hi, limit;
    float A, B, G, tL, tH, zL, pL, kL, zH, pH, kH, b0;
    /* These bounds are written back to the caller's variables; the limits below act on local
       copies. */
    if (*fl < 0.0f)
        *fl = 0.0f;
    if (*fh > 22050.0f)
        *fh = 22050.0f;
    if (*fl > *fh)
        *fl = *fh;
    /* The design keeps both crossovers below the Nyquist frequency whatever
       the rate (22050 Hz is only the stored bound). */
    if (!(sr > 0.0))
        sr = 44100.0;
    /* At 44100 Hz this is 19845 Hz, so a stored 22050 is designed as 19845. */
    limit = 0.45 * sr;
    lo = *fl < limit ? *fl : limit;
    hi = *fh < limit ? *fh : limit;
    /* At 0 Hz tan gives 0, and zero and pole would both land on the unit circle. */
    if (lo < 1.0)
        lo = 1.0;
    if (hi < 1.0)
        hi = 1.0;
    A = (float)pow(10.0, (gl - gm) / 20.0);
    B = (float)pow(10.0, (gm - gh) / 20.0);
    G = (float)pow(10.0, gh / 20.0);
    /* Dividing by the root places pole tL and zero A*tL evenly, by ratio, around the crossover. */
    tL = (float)(tan(HLSHELF_PI * lo / sr) / sqrt((double)A));
    tH = (float)(tan(HLSHELF_PI * hi / sr) / sqrt((double)B));
    zL = (A * tL - 1.0f) / (A * tL + 1.0f);
    pL = (tL - 1.0f) / (tL + 1.0f);
    kL = (A * tL + 1.0f) / (tL + 1.0f);
    zH = (B * tH - 1.0f) / (B * tH + 1.0f);
    pH = (tH - 1.0f) / (tH + 1.0f);
    kH = (B * tH + 1.0f) / (tH + 1.0f);
    b0 = kH * kL * G;
    out[0] = b0;
    out[1] = (zH + zL) * b0;
    out[2] = zH * zL * b0;
    out[3] = pH + pL;
    out[4] = pH * pL;
}
