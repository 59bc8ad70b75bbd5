#pragma once

// The four-corner square law shared by the surround and recursive panners:
// a source direction warped onto a square whose corners are four corner
// azimuths, bilinear corner weights, and the split of two neighbouring
// weights into three.

#include "dsp/geometry/Point3.h"

namespace Vort
{
namespace SquareLaw
{
/** Corner weights of a square position: front left, front right, back
    right, back left; they sum to 1. */
struct Corners
{
    float frontLeft = 0.0f;
    float frontRight = 0.0f;
    float backRight = 0.0f;
    float backLeft = 0.0f;
};

/** The square position (x right, y front, each in -1..1) of p for the four
    corner azimuths (navigation degrees: front left, front right, back
    right, back left). The elevation and the distance below 1 m fold the
    source towards the middle (the origin and the zenith give (0, 0)); the
    azimuth is warped piecewise linearly so that each corner azimuth lands on
    its corner and the point halfway between two on the middle of a side. */
void squarePosition (const olv::Point3& p, const float cornerAzimuths[4], float& x, float& y) noexcept;

/** Bilinear weights of (x, y), each clamped to -1..1 first. */
Corners cornerWeights (float x, float y) noexcept;

/** S (p, q): p' = clamp (p - q), q' = clamp (q - p) (to 0..1) and the
    middle (p + q) - (p' + q'); the three sum to p + q. */
void split (float p, float q, float& first, float& middle, float& last) noexcept;

/** The weights of the recursive panner for 4 to 8 or 12 outputs, clockwise
    from front left, before the square root; false (gains untouched) for
    another count. */
bool recursiveWeights (const Corners& c, unsigned count, float* gains) noexcept;

/** The circular mean of two mathematical angles (radians): the angle of
    the sum of their unit vectors, as a navigation azimuth in degrees. */
float meanNavigationAzimuth (float radiansA, float radiansB) noexcept;
} // namespace SquareLaw
} // namespace Vort
