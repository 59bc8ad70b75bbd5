#pragma once
/** tessel~: additive synthesis of up to 100 sine partials over one to eight
    signal outlets.

    Inlets: 1 volume signal (and every message), 2 transposition signal
    (semitones), 3 frequency-shift signal (Hz); both read once per vector.
    Outlets: M signal outlets; the k-th sounding partial, counted from the
    highest-numbered one down, goes to outlet k mod M.

    Phases are in table points, 0 (inclusive) to kTesselTablePoints
    (exclusive). Messages (main or scheduler thread) store plain 32- or 64-bit
    fields that the perform routine (audio thread) reads at its next vector;
    no lock is taken and the perform routine never allocates. */

#include "platform/maxhost/MaxApi.h"

#include <cmath>

/** Points of the sine table: sin(2 pi i / 5000), i = 0..4999. */
constexpr int kTesselTablePoints = 5000;
/** Largest vector the accumulators hold (the host's largest vector size). */
constexpr long kTesselMaxVector = 4096;
constexpr long kTesselMinPartials = 1, kTesselMaxPartials = 100, kTesselDefaultPartials = 50;
constexpr long kTesselMinOutputs = 1, kTesselMaxOutputs = 8, kTesselDefaultOutputs = 1;
/** Frequency of both LFOs after creation and reset_transpo_shift, in Hz. */
constexpr float kTesselDefaultLfoHz = 5.0f;

/** One partial: frequency in Hz, linear amplitude (0 = silent), phase in table points. */
struct t_tessel_partial
{
    float frequencyHz;
    float amplitude;
    double phase;
};

/** A sine LFO stepped once per vector. */
struct t_tessel_lfo
{
    float frequencyHz; ///< 0..10000 (transposition) or 0..1000 (shift)
    float depth;       ///< semitones (transposition) or Hz (shift)
    double phase;      ///< table points
};

/** The object record. */
struct t_tessel
{
    t_pxobject ob;
    long numPartials; ///< P, 1..100
    long numOutputs;  ///< M, 1..8
    /** One owned buffer (sysmem_newptr): the sine table of 5000 points, then
        M accumulators of kTesselMaxVector floats each. */
    float* buffer;
    t_tessel_partial partials[kTesselMaxPartials];
    double sampleRateHz;      ///< taken at creation, refreshed at every DSP start
    double frequencyLimitHz;  ///< sampleRateHz / 2 - 1
    float transpositionSemitones; ///< -120..120
    float shiftHz;                ///< -10000..10000
    t_tessel_lfo transpositionLfo;
    t_tessel_lfo shiftLfo;
    int transpositionConnected; ///< inlet 2 has a signal (set at DSP start)
    int shiftConnected;         ///< inlet 3 has a signal (set at DSP start)
};

/** Registers the class "tessel~" and posts its version. Thread: main. */
int tessel_main();

// ---- creation, signal chain, assistance (TesselObject.cpp) --------------------

/** Creation: [partials 1..100] [outputs 1..8], longs or floats read as longs,
    absent or 0 for the defaults 50 and 1. NULL on a bad count or a failed
    allocation (allocates). */
void* tessel_new (t_symbol* s, long ac, t_atom* av);
void tessel_free (t_tessel* x);
/** Stores the rate and the frequency limit, notes the connected inlets and
    adds the perform routine when the volume inlet has a signal; refuses a
    maximum vector size above kTesselMaxVector. */
void tessel_dsp64 (t_tessel* x, t_object* dsp64, short* count, double samplerate, long maxvectorsize,
                   long flags);
/** One vector; works when inlet 1 and outlet 1 share a buffer. Thread: audio. */
void tessel_perform64 (t_tessel* x, t_object* dsp64, double** ins, long numins, double** outs, long numouts,
                       long sampleframes, long flags, void* userparam);
void tessel_assist (t_tessel* x, void* b, long io, long index, char* text);

// ---- messages (TesselMessages.cpp) -------------------------------------------------

/** list n f [a]: frequency (and amplitude) of partial n (1..P). */
void tessel_list (t_tessel* x, t_symbol* s, long ac, t_atom* av);
/** Every amplitude 0; frequencies and phases stay. */
void tessel_reset (t_tessel* x);
void tessel_set_transpo (t_tessel* x, double semitones);
void tessel_set_transpo_lfo_f (t_tessel* x, double hz);
void tessel_set_transpo_lfo_depth (t_tessel* x, double semitones);
void tessel_set_shift (t_tessel* x, double hz);
void tessel_set_shift_lfo_f (t_tessel* x, double hz);
void tessel_set_shift_lfo_depth (t_tessel* x, double hz);
/** Transposition and shift 0, both LFOs at 5 Hz with depth 0. */
void tessel_reset_transpo_shift (t_tessel* x);

/** Reduces a phase to 0 <= phase < 5000 by a true modulo; a phase that is not
    finite (or rounds onto 5000) restarts at 0. */
inline double tessel_wrapphase (double phase) noexcept
{
    constexpr double points = kTesselTablePoints;
    if (phase >= 0.0 && phase < points)
        return phase;
    double p = std::fmod (phase, points);
    if (p < 0.0)
        p += points;
    return p >= 0.0 && p < points ? p : 0.0;
}
