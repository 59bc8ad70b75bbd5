/* hostsig~ NIN NOUT [NOINPLACE]: a signal object that checks what the host
   hands it. out j = (j + 1) * in (j % NIN) (all inputs read before any output
   is written, so aliased buffers are safe); with NIN 0, out j = j + 1.
   "report" posts the last dsp64 counts and what perform saw. */
#include "platform/maxhost/MaxApi.h"

#include <pthread.h>
#include <stdio.h>
#include <string.h>

#define MAXCH 16

/* The tallies differ in scope: dspcalls, performs and frames add up over the object's life, while
   inplace, overlap and nulls describe the latest perform call only. */
typedef struct hostsig {
    t_pxobject ob;
    long nin, nout;
    short counts[2 * MAXCH];
    double sr;
    long maxvs, dspcalls, performs, frames;
    long inplace, overlap, nulls;
    pthread_t mainThread;
    int performOnMain;
} t_hostsig;

static t_class* hostsig_class;

static void* hostsig_new(t_symbol* s, long ac, t_atom* av)
{
    t_hostsig* x = (t_hostsig*) object_alloc(hostsig_class);
    long j;
    if (!x) return NULL;
    x->nin = ac > 0 ? (long) atom_getlong(av) : 1;
    x->nout = ac > 1 ? (long) atom_getlong(av + 1) : 1;
    /* These limits keep the fixed arrays in range: counts and all have 2 * MAXCH = 32 entries, and
       in has 16. */
    if (x->nin < 0 || x->nin > MAXCH || x->nout < 0 || x->nout > MAXCH) {
        object_error(&x->ob.z_ob, "bad counts");
        object_free(x);
        return NULL;
    }
    z_dsp_setup(&x->ob, x->nin);
    /* A nonzero third argument asks the host not to share buffers between inputs and outputs. */
    if (ac > 2 && atom_getlong(av + 2)) x->ob.z_misc |= Z_NO_INPLACE;
    for (j = 0; j < x->nout; ++j) outlet_new(x, "signal");
    /* The creating thread is taken as the main thread; perform compares its own thread with it. */
    x->mainThread = pthread_self();
    return x;
}

static void hostsig_free(t_hostsig* x) { z_dsp_free(&x->ob); }

static void hostsig_perform(t_object* o, t_object* dsp, double** ins, long nin, double** outs, long nout,
                            long frames, long flags, void* user)
{
    t_hostsig* x = (t_hostsig*) o;
    double* all[2 * MAXCH];
    long i, j, k, n = 0;
    x->performs++;
    x->frames += frames;
    if (pthread_equal(pthread_self(), x->mainThread)) x->performOnMain = 1;
    x->inplace = x->overlap = x->nulls = 0;
    for (i = 0; i < nin; ++i) all[n++] = ins[i];
    for (j = 0; j < nout; ++j) all[n++] = outs[j];
    /* Each pair of buffers is compared once, inputs listed before outputs. With nin 2 the list is
       in 0, in 1, out 0, out 1, so in 0 equal to out 0 is the pair (0, 2) and counts as in place;
       another equal pair, such as (0, 3), counts as overlap. */
    for (i = 0; i < n; ++i) {
        if (!all[i]) x->nulls++;
        for (j = i + 1; j < n; ++j)
            if (all[i] == all[j]) {
                if (i < nin && j == nin + i) x->inplace++;
                else x->overlap++;
            }
    }
    for (k = 0; k < frames; ++k) {
        double in[MAXCH];
        for (i = 0; i < nin; ++i) in[i] = ins[i][k];
        /* With 2 inputs, output 2 is 3 * in[0], since 2 % 2 is 0. */
        for (j = 0; j < nout; ++j) outs[j][k] = (double) (j + 1) * (nin > 0 ? in[j % nin] : 1.0);
    }
}

static void hostsig_dsp64(t_hostsig* x, t_object* dsp64, short* count, double sr, long maxvs, long flags)
{
    long i;
    x->dspcalls++;
    x->sr = sr;
    x->maxvs = maxvs;
    /* The counts are copied so that report can print them after this call has returned. */
    for (i = 0; i < x->nin + x->nout; ++i) x->counts[i] = count[i];
    object_method(dsp64, gensym("dsp_add64"), x, hostsig_perform, 0, NULL);
}

static void hostsig_report(t_hostsig* x)
{
    char counts[128] = "";
    long i;
    for (i = 0; i < x->nin + x->nout; ++i) {
        /* Eight bytes hold the longest short: a comma, a sign, five digits and the terminator. */
        char one[8];
        snprintf(one, sizeof one, "%s%d", i ? "," : "", x->counts[i]);
        strncat(counts, one, sizeof counts - strlen(counts) - 1);
    }
    object_post(&x->ob.z_ob, "dsp64 %ld sr %g vs %ld counts %s performs %ld frames %ld inplace %ld overlap %ld nulls %ld thread %s",
                x->dspcalls, x->sr, x->maxvs, counts, x->performs, x->frames, x->inplace, x->overlap,
                x->nulls, x->performOnMain ? "main" : "audio");
}

MAXHOST_EXT_MAIN
{
    t_class* c = class_new("hostsig~", (method) hostsig_new, (method) hostsig_free, sizeof(t_hostsig), NULL, A_GIMME, 0);
    class_addmethod(c, (method) hostsig_dsp64, "dsp64", A_CANT, 0);
    class_addmethod(c, (method) hostsig_report, "report", 0);
    class_dspinit(c);
    class_register(CLASS_BOX, c);
    hostsig_class = c;
    return 0;
}
