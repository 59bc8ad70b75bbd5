#pragma once
/** The signal chain: signal objects, dsp64 and perform64.

    A signal object's record starts with t_pxobject. Its class calls
    class_dspinit; its new routine calls z_dsp_setup and creates its signal
    outlets with outlet_new(x, "signal"); its free routine calls z_dsp_free.
    When the chain starts, the host calls the A_CANT method
      dsp64(x, t_object* dsp64, short* count, double sr, long maxvs, long flags)
    where count holds the number of signal cords into each signal inlet, then
    out of each signal outlet. The object answers with dsp_add64 (or
    object_method(dsp64, gensym("dsp_add64"), x, perform, flags, userparam)).
    Thread: dsp64 on the main thread; perform on the host's audio thread. */

#include "platform/maxhost/MaxTypes.h"

MAXAPI_BEGIN

/** Header of a signal object. */
typedef struct pxobject {
    t_object z_ob;     /**< the object header */
    long z_in;         /**< number of signal inlets */
    void* z_proxy;     /**< reserved */
    long z_disabled;   /**< 1 while the host mutes the object */
    short z_count;     /**< reserved */
    short z_misc;      /**< flags: Z_NO_INPLACE */
} t_pxobject;

/** z_misc flag: every input and output vector is a distinct buffer. */
#define Z_NO_INPLACE 1

/** The perform routine: ins[numins] and outs[numouts] hold sampleframes
    doubles each. Unconnected inlets read zeros; several cords are summed. */
typedef void (*t_perfroutine64)(t_object* x, t_object* dsp64, double** ins, long numins,
                                double** outs, long numouts, long sampleframes, long flags,
                                void* userparam);

/** Marks a class as a signal class. */
MAXAPI_EXPORT void class_dspinit(t_class* c);
/** Gives the object nsignals signal inlets (messages reach it on each). */
MAXAPI_EXPORT void z_dsp_setup(t_pxobject* x, long nsignals);
/** Takes the object out of the signal chain (call from the free routine). */
MAXAPI_EXPORT void z_dsp_free(t_pxobject* x);
/** Adds a perform routine to the chain being built (inside dsp64 only). */
MAXAPI_EXPORT void dsp_add64(t_object* dsp64, t_object* x, t_perfroutine64 f, long flags,
                             void* userparam);
/** 1 while the signal chain runs, else 0. */
MAXAPI_EXPORT long sys_getdspstate(void);
/** The sample rate in Hz. */
MAXAPI_EXPORT double sys_getsr(void);
/** The vector size in samples. */
MAXAPI_EXPORT long sys_getblksize(void);

MAXAPI_END
