/*
 * Converts between navigation degrees, mathematical radians, spherical triples and Cartesian
 * points. Construction first brings the angles to radians, then passes all three values through
 * normalizeSpherical, which folds them into one standard range. The Cartesian conversions work
 * directly on the values and do not call that step.
 */
#include "dsp/geometry/SphericalPoint.h"

#include "dsp/geometry/Angles.h"

#include <algorithm>

namespace olv
{
using namespace angles;

SphericalPoint::SphericalPoint (int convention, float azimuthValue, float distanceValue, float elevationValue) noexcept
    : distance (distanceValue)
{
    if (convention == 0)
    {
        azimuth = azimuthValue;
        elevation = elevationValue;
    }
    else if (convention == 1)
    {
        azimuth = Coordinates::navigationAzimuthToRadians (azimuthValue);
        elevation = elevationValue * degToRad;
    }
    // The argument order here is azimuth, elevation, distance, unlike the constructor's; all are
    // floats, so a swap would still compile.
    Coordinates::normalizeSpherical (azimuth, elevation, distance);
}

namespace Coordinates
{
float navigationAzimuthToRadians (float degrees) noexcept
{
    // Amounts to 90 - degrees, wrapped: front, 0, gives 270 - 180 = 90 degrees, the +y axis, and
    // 90 gives 0, the +x axis.
    return (wrap360 (270.0f - degrees) - 180.0f) * degToRad;
}

float radiansToNavigationAzimuth (float radians) noexcept
{
    return wrap360 (270.0f - radians * radToDeg) - 180.0f;
}

void cartesianToSpherical (float x, float y, float z, float& azimuth, float& distance, float& elevation) noexcept
{
    azimuth = std::atan2 (y, x);
    distance = std::sqrt (x * x + y * y + z * z);
    // The ratio is clamped so that a subnormal rounding never gives NaN.
    elevation = distance == 0.0f ? 0.0f : std::asin (std::clamp (z / distance, -1.0f, 1.0f));
}

void cartesianToSpherical (const Point3& p, SphericalPoint& out) noexcept
{
    cartesianToSpherical (p.x, p.y, p.z, out.azimuth, out.distance, out.elevation);
}

Point3 sphericalToCartesian (const SphericalPoint& s) noexcept
{
    const float ce = std::cos (s.elevation);
    return { s.distance * std::cos (s.azimuth) * ce,
             s.distance * std::sin (s.azimuth) * ce,
             s.distance * std::sin (s.elevation) };
}

void normalizeSpherical (float& azimuth, float& elevation, float& distance) noexcept
{
    // Wrapping first means a single fold over the pole is enough. Elevation 3pi/4 at azimuth 0
    // becomes pi/4 with azimuth pi, which the final wrap turns into -pi. The azimuth is wrapped
    // last because the fold and a negative distance can each add pi.
    elevation = wrapTwoPi (elevation + pi) - pi;
    if (elevation > halfPi)
    {
        elevation = pi - elevation;
        azimuth += pi;
    }
    else if (elevation < -halfPi)
    {
        elevation = -pi - elevation;
        azimuth += pi;
    }
    if (distance < 0.0f)
    {
        distance = -distance;
        elevation = -elevation;
        azimuth += pi;
    }
    azimuth = wrapTwoPi (azimuth + pi) - pi;
}
} // namespace Coordinates
} // namespace olv
