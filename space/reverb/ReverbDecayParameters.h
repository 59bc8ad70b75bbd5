#pragma once

#include "dsp/osc/OscBundle.h"

namespace Vort
{

/** The six decay parameters of the late reverberation (also named
    Vort::Reverb::DecayParameters): tr0, the global decay time in s; trl, trm,
    trh, the decay times of the low, mid and high bands relative to tr0; fl
    and fh, the low/mid and mid/high crossovers in Hz. A plain record of six
    floats in that order. */
struct ReverbDecayParameters
{
    float tr0 = 1.995f;
    float trl = 1.0f;
    float trm = 1.0f;
    float trh = 0.5f;
    float fl = 250.0f;
    float fh = 8000.0f;

    /** The defaults 1.995 s, 1, 1, 0.5, 250 Hz, 8000 Hz. */
    ReverbDecayParameters() noexcept = default;
    /** Stores the values, then clamp(). */
    ReverbDecayParameters (float tr0, float trl, float trm, float trh, float fl, float fh) noexcept;

    /** Decay times raised to at least 0.1, frequencies held within 10..20000 Hz. */
    void clamp() noexcept;

    /** "/tr0", "/trl", "/trm", "/trh", "/fl", "/fh" (floats, in that order). */
    olv::OSCBundle getState() const;
};

} // namespace Vort
