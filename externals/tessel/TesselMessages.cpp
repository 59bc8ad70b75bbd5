// The messages of tessel~: partials, transposition, shift and their LFOs.

#include "externals/tessel/TesselObject.h"

#include <cmath>

namespace
{
/** Refuses a value that is not finite with an error naming the selector. */
bool finiteOrError (t_tessel* x, const char* selector, double value)
{
    // On false the callers return without touching the old setting.
    if (std::isfinite (value))
        return true;
    object_error (&x->ob.z_ob, "tessel~: %s: value must be finite", selector);
    return false;
}

float clamped (double value, double low, double high)
{
    // A NaN fails both comparisons and would pass through, so callers test for finite values
    // first.
    return static_cast<float> (value < low ? low : (value > high ? high : value));
}
} // namespace

void tessel_list (t_tessel* x, t_symbol* s, long ac, t_atom* av)
{
    (void) s;
    // The types are strict: a frequency sent as an integer is ignored without an error.
    if (ac < 2 || av[0].a_type != A_LONG || av[1].a_type != A_FLOAT)
        return;
    const t_atom_long number = av[0].a_w.w_long;
    const double frequencyHz = av[1].a_w.w_float;
    // Partials count from 1, so number 1 is partials[0].
    if (number < 1 || number > x->numPartials || ! std::isfinite (frequencyHz))
        return;
    t_tessel_partial& p = x->partials[number - 1];
    // A frequency outside the range silences the partial but keeps its stored frequency. At 44100
    // Hz the limit is 22049 Hz.
    if (frequencyHz < 0.0 || frequencyHz >= x->frequencyLimitHz)
    {
        p.amplitude = 0.0f;
        return;
    }
    // Stored before the amplitude is looked at, so a message of two values retunes the partial at
    // its present level.
    p.frequencyHz = static_cast<float> (frequencyHz);
    if (ac < 3 || av[2].a_type != A_FLOAT || ! std::isfinite (av[2].a_w.w_float))
        return;
    const double amplitude = av[2].a_w.w_float;
    // Only a silent partial restarts its phase; a sounding one keeps it, so its wave does not
    // jump.
    if (p.amplitude == 0.0f)
        p.phase = 0.0;
    p.amplitude = clamped (amplitude, -1e30, 1e30);
}

void tessel_reset (t_tessel* x)
{
    // Frequencies stay; tessel_perform64 skips partials of amplitude 0.
    for (t_tessel_partial& p : x->partials)
        p.amplitude = 0.0f;
}

void tessel_set_transpo (t_tessel* x, double semitones)
{
    if (finiteOrError (x, "set_transpo", semitones))
        x->transpositionSemitones = clamped (semitones, -120.0, 120.0);
}

void tessel_set_transpo_lfo_f (t_tessel* x, double hz)
{
    if (finiteOrError (x, "set_transpo_lfo_f", hz))
        x->transpositionLfo.frequencyHz = clamped (hz, 0.0, 10000.0);
}

void tessel_set_transpo_lfo_depth (t_tessel* x, double semitones)
{
    if (finiteOrError (x, "set_transpo_lfo_depth", semitones))
        x->transpositionLfo.depth = clamped (semitones, -120.0, 120.0);
}

void tessel_set_shift (t_tessel* x, double hz)
{
    if (finiteOrError (x, "set_shift", hz))
        x->shiftHz = clamped (hz, -10000.0, 10000.0);
}

void tessel_set_shift_lfo_f (t_tessel* x, double hz)
{
    if (finiteOrError (x, "set_shift_lfo_f", hz))
        x->shiftLfo.frequencyHz = clamped (hz, 0.0, 1000.0);
}

void tessel_set_shift_lfo_depth (t_tessel* x, double hz)
{
    if (finiteOrError (x, "set_shift_lfo_depth", hz))
        x->shiftLfo.depth = clamped (hz, -10000.0, 10000.0);
}

void tessel_reset_transpo_shift (t_tessel* x)
{
    // The LFO phases are left alone; with depth 0 they have no effect.
    x->transpositionSemitones = 0.0f;
    x->shiftHz = 0.0f;
    x->transpositionLfo.frequencyHz = kTesselDefaultLfoHz;
    x->transpositionLfo.depth = 0.0f;
    x->shiftLfo.frequencyHz = kTesselDefaultLfoHz;
    x->shiftLfo.depth = 0.0f;
}
