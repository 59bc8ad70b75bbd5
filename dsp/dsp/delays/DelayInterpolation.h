#pragma once

// Fractional-delay kernels of the delay line: each reads one output sample
// from four ring samples around a read position j + f (0 <= f < 1).
//
//     xm1 = x(j - 1), x0 = x(j), x1 = x(j + 1), x2 = x(j + 2)
//
// x(j) is the older and x(j + 1) the newer of the two samples around the
// position. All arithmetic is single precision. Named special cases of one
// shape: readSample (mode, f, pointer to x(j), allpass state).

#include <cstdint>

namespace olv
{
namespace delayinterpolation
{
/** Two-point linear interpolation. */
inline float linear (float f, float x0, float x1) noexcept
{
    return x0 + f * (x1 - x0);
}

/** Third-order Lagrange through the four points (exact for cubics). */
inline float lagrange3 (float f, float xm1, float x0, float x1, float x2) noexcept
{
    const float fm1 = f - 1.0f, fm2 = f - 2.0f, fp1 = f + 1.0f;
    return -f * fm1 * fm2 * 0.16666667f * xm1 + fp1 * fm1 * fm2 * 0.5f * x0
         - fp1 * f * fm2 * 0.5f * x1 + fp1 * f * fm1 * 0.16666667f * x2;
}

/** Third-order Hermite (Catmull-Rom) spline (exact for quadratics). */
inline float hermite3 (float f, float xm1, float x0, float x1, float x2) noexcept
{
    const float f2 = f * f, f3 = f2 * f;
    return (-0.5f * f3 + f2 - 0.5f * f) * xm1 + (1.5f * f3 - 2.5f * f2 + 1.0f) * x0
         + (-1.5f * f3 + 2.0f * f2 + 0.5f * f) * x1 + (0.5f * f3 - 0.5f * f2) * x2;
}

/** Second-order Watte tri-linear interpolation (exact for lines). */
inline float watte3 (float f, float xm1, float x0, float x1, float x2) noexcept
{
    const float f2 = f * f;
    const float outer = 0.5f * f2 - 0.5f * f;
    return outer * xm1 + (1.0f - 0.5f * f - 0.5f * f2) * x0 + (1.5f * f - 0.5f * f2) * x1 + outer * x2;
}

/** Third-order uniform B-spline (smooths even at f = 0). */
inline float bspline3 (float f, float xm1, float x0, float x1, float x2) noexcept
{
    const float c0 = (xm1 + x1) * 0.16666667f + 0.6666667f * x0;
    const float c1 = (x1 - xm1) * 0.5f;
    const float c2 = (x1 + xm1) * 0.5f - x0;
    const float c3 = (x2 - xm1) * 0.16666667f + (x0 - x1) * 0.5f;
    return ((c3 * f + c2) * f + c1) * f + c0;
}

/** Second-order parabolic interpolation (smooths even at f = 0). */
inline float parabolic (float f, float xm1, float x0, float x1, float x2) noexcept
{
    const float f2 = f * f;
    return (0.25f * f2 - 0.5f * f + 0.25f) * xm1 + (0.5f - 0.25f * f2) * x0
         + (0.25f + 0.5f * f - 0.25f * f2) * x1 + 0.25f * f2 * x2;
}

/** First-order allpass interpolation with coefficient c = f / (2 - f); the
    state s is the previous output and becomes this one. The 1e-20 added and
    removed keeps the recursion away from denormal values. */
inline float allpass (float c, float x0, float x1, float& s) noexcept
{
    const float y = c * ((x1 + 1e-20f) - s) + x0 - 1e-20f;
    s = y;
    return y;
}

/** The allpass coefficient for fraction f. */
inline float allpassCoefficient (float f) noexcept
{
    return f / (2.0f - f);
}

} // namespace delayinterpolation
} // namespace olv
