/*
 * Gain queries read six terms derived from the current coefficients, so each path that sets
 * coefficients, the constructor and setCoefficients, ends in computeTerms.
 */
#include "dsp/dsp/filters/BiquadResponse.h"

#include <cmath>

namespace olv
{
namespace
{
constexpr double magnitudeFloor = 2.220446049250313e-16;
constexpr double pi = 3.14159265358979323846;
} // namespace

BiquadResponse::BiquadResponse (double sampleRateHz) noexcept
    : sampleRate (sampleRateHz), piOverSampleRate (pi / sampleRateHz)
{
    computeTerms();
}

void BiquadResponse::setCoefficients (const BiquadCoefficients& section) noexcept
{
    coefficients = section;
    computeTerms();
}

void BiquadResponse::computeTerms() noexcept
{
    const BiquadCoefficients& c = coefficients;
    b0b2 = c.b0 * c.b2;
    a0a2 = c.a0 * c.a2;
    const double sb = c.b0 + c.b1 + c.b2;
    const double sa = c.a0 + c.a1 + c.a2;
    sumB2 = sb * sb;
    // For b = 1, 2, 1 this gives 2 * 2 + 4 = 8, beside sumB2 = 16 and b0b2 = 1.
    midB = c.b1 * (c.b0 + c.b2) + 4.0 * c.b0 * c.b2;
    sumA2 = sa * sa;
    midA = c.a1 * (c.a0 + c.a2) + 4.0 * c.a0 * c.a2;
}

double BiquadResponse::getMagnitudeDb (double frequencyHz) const noexcept
{
    const double s = std::sin (frequencyHz * piOverSampleRate);
    const double phi = 4.0 * s * s;
    double num = sumB2 - phi * midB + phi * phi * b0b2;
    double den = sumA2 - phi * midA + phi * phi * a0a2;
    // At half the rate phi is 4, so b = 1, 2, 1 gives 16 - 32 + 16 = 0, whose logarithm would be
    // minus infinity; rounding could even leave a negative value and a NaN.
    if (num < magnitudeFloor)
        num = magnitudeFloor;
    if (den < magnitudeFloor)
        den = magnitudeFloor;
    return 10.0 * std::log10 (num) - 10.0 * std::log10 (den);
}

float BiquadResponse::getMagnitudeDb (float frequencyHz) const noexcept
{
    return static_cast<float> (getMagnitudeDb (static_cast<double> (frequencyHz)));
}

} // namespace olv
