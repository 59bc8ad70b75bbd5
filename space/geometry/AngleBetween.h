#pragma once
// Vort::angleBetween: the angle between two vectors.

#include "dsp/geometry/Point3.h"

namespace Vort
{
/** The angle between a and b in radians, never negative: acos of the
    normalised dot product (clamped to [-1, 1]); when one vector is at the
    origin, the magnitude of the other's mathematical azimuth atan2(y, x);
    0 when both are. Single precision.  Thread: any; pure. */
float angleBetween (const olv::Point3& a, const olv::Point3& b) noexcept;
} // namespace Vort
