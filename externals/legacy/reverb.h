#ifndef REVERB8_H
#define REVERB8_H
/* reverb~: an eight-line feedback delay network with shelving absorption. */

#include "externals/legacy/lib/VortExtern.h"

#ifdef __cplusplus
extern "C" {
#endif

#define REVERB8_LINES 8
#define REVERB8_MAX_MS 10000.0f /* the longest maximum delay */

typedef struct _reverb8 {
    t_pxobject x_obj;
    float maxdelay;                 /* ms */
    long long maxsamples;           /* trunc(sr x maxdelay x 0.001) */
    long long linelength;           /* vs x (maxsamples / vs + 2) */
    int sr;
    int vs;
    long long circvectors;          /* maxsamples / vs + 1 */
    float* line[REVERB8_LINES];
    long long wcount;               /* write-vector counter */
    long long rcount[REVERB8_LINES];
    long long wpos[REVERB8_LINES];  /* buffer indices */
    long long rpos[REVERB8_LINES];
    char allocated;
    float fl, fh;
    float tr;
    float low, mid, high;
    float delay[REVERB8_LINES];     /* ms */
    float coef[REVERB8_LINES][5];   /* b0 b1 b2 a1 a2 */
    float x1[REVERB8_LINES], x2[REVERB8_LINES], y1[REVERB8_LINES], y2[REVERB8_LINES];
    float gain[REVERB8_LINES], step[REVERB8_LINES], target[REVERB8_LINES];
    int left[REVERB8_LINES];
    char running;
    /* A list's new delay in samples for perform (-1: none), read and written
       with atomic operations only. */
    long long pending[REVERB8_LINES];
} t_reverb8;

/* The three-band shelving design; fl and fh are clamped in place.
   out: b0 b1 b2 a1 a2. */
void coef_hlshelf2(float gl, float gm, float gh, float* fl, float* fh, float* out);

#ifdef __cplusplus
}
#endif
#endif
