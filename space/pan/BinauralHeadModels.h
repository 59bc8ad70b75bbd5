#pragma once

// The shared formulas of the spherical-head and snowman panners (a rigid
// sphere's head shadow as a first-order filter, the path around a sphere).

namespace Vort
{
namespace BinauralHeadModels
{
/** 1.05 + 0.95 cos (theta pi / (5 pi / 6)): 2 at 0, 0.1 at 150 degrees. */
float alpha (float theta) noexcept;

/** The head shadow of a sphere for the angle theta (radians) between its
    ear axis and the source, K = c / (r fs): the bilinear transform (not
    prewarped) of (alpha s + beta) / (s + beta), beta = 2 c / r. Writes b0,
    b1, a1 (a0 = 1). */
void shadowCoefficients (float theta, float K, float* coefficients) noexcept;

/** The extra path (ms) around a sphere of radius r for the angle theta from
    the ear: (1 - cos theta) r / c below pi/2, r / c (|theta| - pi/2 + 1)
    from pi/2 to pi, 0 beyond. */
float pathDelayAroundSphere (float theta, float r) noexcept;
} // namespace BinauralHeadModels
} // namespace Vort
