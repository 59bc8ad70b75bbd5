/*
 * Runs one section over blocks of samples in single precision. Loading normalises in double
 * precision, narrows the result to the float taps and decides whether later blocks take the plain
 * multiply or the recursive kernel. The kernel carries the two states from block to block.
 */
#include "dsp/dsp/filters/BiquadIPP.h"

#include "dsp/math/VectorOps.h"

namespace olv
{
BiquadIPP::BiquadIPP()
{
    setCoefficients (BiquadCoefficients());
}

void BiquadIPP::process (float* output, const float* input, unsigned n) noexcept
{
    if (gainOnly)
    {
        // A unit gain (an identity section) is a copy, and nothing in place.
        if (taps[0] == 1.0f)
            VectorOps::copy (output, input, n);
        else
            VectorOps::multiplyConstant (output, input, taps[0], n);
        state[0] = state[1] = 0.0f;
        return;
    }
    filterkernels::runCascade (output, input, n, taps, state, 1);
}

void BiquadIPP::setCoefficients (const float* c) noexcept
{
    setCoefficients (BiquadCoefficients (c[0], c[1], c[2], c[3], c[4], c[5]));
}

void BiquadIPP::setCoefficients (const BiquadCoefficients& section) noexcept
{
    coefficients = section.normalized();
    const double v[6] = { coefficients.b0, coefficients.b1, coefficients.b2,
                          coefficients.a0, coefficients.a1, coefficients.a2 };
    for (int i = 0; i < 6; ++i)
        taps[i] = static_cast<float> (v[i]);
    // The states were formed with the previous coefficients, so they are dropped rather than fed
    // into the new section.
    state[0] = state[1] = 0.0f;
    gainOnly = coefficients.isGain();
}

void BiquadIPP::copyStateFrom (const Filter&) noexcept
{
    clearState();
}

void BiquadIPP::clearState()
{
    state[0] = state[1] = 0.0f;
}

} // namespace olv
