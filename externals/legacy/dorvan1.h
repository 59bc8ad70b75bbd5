#ifndef HLSHELFV_H
#define HLSHELFV_H
/* dorvan1~: a three-band shelving equaliser with an overall gain; every
   change of the filter is crossfaded over 30 ms. */

#include "externals/legacy/lib/VortExtern.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HLSHELFV_MAXVS 4096 /* the work buffer, the largest vector accepted */

typedef struct _hlshelfv_state {
    float x1, x2, y1, y2;
} t_hlshelfv_state;

typedef struct _hlshelfv {
    t_pxobject x_obj;
    t_hlshelfv_state sa, sb;
    double gain0;             /* creation gain, power ratio */
    double g0;                /* power ratio */
    double gl, gm, gh;        /* dB */
    double fl, fh;            /* Hz */
    float sr;                 /* read once at creation */
    int rampleft;
    float rampstep, amp, amptarget, ramptime;
    double ca[5], cb[5], cq[5]; /* b0 b1 b2 a1 a2 */
    float stepa, stepb, wa, wb;
    int fadeleft;
    float fadetime;
    char acurrent;
    char queued;
    char running;
    float* work;
    void* forward;
    /* Hand-offs from the message methods to perform, with atomic
       operations only: the latest design (a triple buffer) and a gain. */
    double designs[3][5];
    int designwrite;          /* slot the messages fill (main thread) */
    int designread;           /* slot perform last took (audio thread) */
    int designlatest;         /* slot of the latest design, | 4 when new */
    uint32_t ampbits;         /* target amplitude as float bits */
    int ampnew;
} t_hlshelfv;

/* The design for the object's bands and crossovers (clamps stored). */
void hlshelfv_design(t_hlshelfv* x, double* out);

#ifdef __cplusplus
}
#endif
#endif
