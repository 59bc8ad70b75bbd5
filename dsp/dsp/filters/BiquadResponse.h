#pragma once

#include "dsp/dsp/filters/BiquadCoefficients.h"

namespace olv
{
/** The magnitude of one second-order section, for drawing responses.
    With phi = 4 sin^2 (pi f / rate), |H(f)|^2 is
    ((b0+b1+b2)^2 - phi (b1 (b0+b2) + 4 b0 b2) + phi^2 b0 b2) over the same
    in a0, a1, a2; the six terms are computed once per section, so each
    frequency costs one sine and two logarithms. Double precision. */
class BiquadResponse
{
public:
    /** The identity section at the sample rate (Hz). */
    explicit BiquadResponse (double sampleRateHz = 44100.0) noexcept;

    /** Copies the six coefficients and recomputes the six terms. */
    void setCoefficients (const BiquadCoefficients& section) noexcept;

    /** The section as last set. */
    const BiquadCoefficients& getCoefficients() const noexcept { return coefficients; }

    /** The gain in dB at the frequency (Hz); numerator and denominator are
        each held to at least 2.220446049250313e-16 before the logarithms. */
    double getMagnitudeDb (double frequencyHz) const noexcept;

    /** The same in single precision (computed in double). */
    float getMagnitudeDb (float frequencyHz) const noexcept;

    double getSampleRate() const noexcept { return sampleRate; }

private:
    void computeTerms() noexcept;

    double sampleRate;
    BiquadCoefficients coefficients;
    double piOverSampleRate;
    // b0 b2, a0 a2, (b0+b1+b2)^2, b1 (b0+b2) + 4 b0 b2, (a0+a1+a2)^2, a1 (a0+a2) + 4 a0 a2
    double b0b2 = 0.0, a0a2 = 0.0, sumB2 = 1.0, midB = 0.0, sumA2 = 1.0, midA = 0.0;
};

} // namespace olv
