#pragma once

#include "dsp/dsp/filters/BiquadCoefficients.h"
#include "dsp/dsp/filters/HLShelfParameters.h"

#include <cstdint>

namespace olv
{
/** One second-order section designed with the Audio EQ Cookbook formulas
    (R. Bristow-Johnson) from a frequency, a Q, a gain and the sample rate,
    plus six response terms from which the magnitude at any frequency follows.

    A plain record: the owner writes `type`, `frequency`, `q`, `gainDb` or
    `shelf` and calls `update`. After a change of rate the owner sets
    `sampleRate`, `twoPiOverRate` = 6.2831854820251465 / rate and
    `piOverRate` = half of that, then calls `update`. The coefficients are
    stored unnormalised (a0 is generally not 1). */
class BiquadCookbook
{
public:
    /** The shapes; any other value designs the identity section. */
    enum Type : int32_t
    {
        hlshelf = 0,               ///< the three-band shelf of `shelf`
        lowpass = 1,
        highpass = 2,
        bandpassConstantPeak = 3,  ///< peak gain = the gain parameter
        bandpassConstantSkirt = 4, ///< peak gain = Q x the gain parameter
        notch = 5,
        allpass = 6,
        peak = 7,
        lowshelf = 8,              ///< q is the shelf slope S
        highshelf = 9,             ///< q is the shelf slope S
        gain = 10
    };

    /** 44100 Hz, 1000 Hz, Q 1, 0 dB, the default shelf, the given type (null:
        lowpass), then `update`. */
    explicit BiquadCookbook (const Type* type);

    /** Designs `coefficients` for the current fields and recomputes
        `responseTerms`, in double precision. The frequency is designed within
        1 Hz .. 0.45 x `sampleRate` (the field keeps its value). Returns false
        and keeps the previous section when a field is not finite, or q <= 0. */
    bool update();

    double sampleRate = 44100.0;
    BiquadCoefficients coefficients;
    HLShelfParameters shelf;
    double frequency = 1000.0;
    double q = 1.0;
    double gainDb = 0.0;
    Type type = lowpass;
    double piOverRate = 7.123792865282977e-05;
    double twoPiOverRate = 2.0 * 7.123792865282977e-05;
    /** T0b = b0 b2, T0a = a0 a2, T1b = (b0 + b1 + b2)^2, T2b = b1 (b0 + b2) + 4 b0 b2,
        T1a = (a0 + a1 + a2)^2, T2a = a1 (a0 + a2) + 4 a0 a2: with
        x = 4 sin^2 (piOverRate f), |H(f)|^2 = (T1b - x T2b + x^2 T0b) / (T1a - x T2a + x^2 T0a). */
    double responseTerms[6] = { 0, 0, 0, 0, 0, 0 };
};

} // namespace olv
