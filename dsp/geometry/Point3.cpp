/*
 * Reads and changes the direction and distance of a point, going back and forth between x, y, z
 * and angles. The setters read the point as azimuth, distance and elevation, replace one of them
 * and rebuild the coordinates. The degree versions convert and hand on to the radian ones, except
 * when an elevation passes a pole. Only x, y and z are stored, so a point moved to the origin
 * loses its earlier direction.
 */
#include "dsp/geometry/Point3.h"

#include "dsp/geometry/Angles.h"
#include "dsp/geometry/SphericalPoint.h"

#include <algorithm>

namespace olv
{
using namespace angles;

namespace
{
constexpr Point3 zeroPoint { 0.0f, 0.0f, 0.0f };
constexpr Point3 unitYPoint { 0.0f, 1.0f, 0.0f };

// Rebuilds x, y, z from a mathematical azimuth, a distance and an elevation
// (the formulas of sphericalToCartesian, without normalisation).
void setFromSpherical (Point3& p, float azimuth, float distance, float elevation) noexcept
{
    const float ce = std::cos (elevation);
    p.x = distance * std::cos (azimuth) * ce;
    p.y = distance * std::sin (azimuth) * ce;
    p.z = distance * std::sin (elevation);
}
} // namespace

const Point3& Point3::zero() noexcept { return zeroPoint; }
const Point3& Point3::unitY() noexcept { return unitYPoint; }

float Point3::getAzimuth() const noexcept
{
    // (0, 1, 0) has the mathematical angle 90, so 270 - 90 = 180 and the result is 0; (1, 0, 0)
    // gives 270 and so 90. Subtracting 180 after the wrap puts the jump from 180 to -180 directly
    // behind the listener.
    return wrap360 (270.0f - std::atan2 (y, x) * radToDeg) - 180.0f;
}

float Point3::getElevation() const noexcept
{
    const float d = getDistance();
    // The negated test also sends a NaN length to 0.
    if (! (d > 0.0f))
        return 0.0f;
    // Rounding can push z / d slightly past 1, where asin would return NaN.
    return std::asin (std::clamp (z / d, -1.0f, 1.0f)) * radToDeg;
}

void Point3::setAzimuthInRadians (float radians) noexcept
{
    if (! std::isfinite (radians))
        return;
    float az, d, el;
    Coordinates::cartesianToSpherical (x, y, z, az, d, el);
    setFromSpherical (*this, radians, d, el);
}

void Point3::setElevationInRadians (float radians) noexcept
{
    if (! std::isfinite (radians))
        return;
    float az, d, el;
    Coordinates::cartesianToSpherical (x, y, z, az, d, el);
    setFromSpherical (*this, az, d, radians);
}

void Point3::setDistance (float metres) noexcept
{
    if (! std::isfinite (metres))
        return;
    float az, d, el;
    Coordinates::cartesianToSpherical (x, y, z, az, d, el);
    setFromSpherical (*this, az, metres, el);
}

void Point3::setAzimuth (float degrees) noexcept
{
    if (! std::isfinite (degrees))
        return;
    setAzimuthInRadians (Coordinates::navigationAzimuthToRadians (degrees));
}

void Point3::incrementAzimuth (float degrees) noexcept
{
    if (! std::isfinite (degrees))
        return;
    setAzimuth (getAzimuth() + degrees);
}

void Point3::setElevation (float degrees) noexcept
{
    if (! std::isfinite (degrees))
        return;
    // 350 becomes wrap360 (530) - 180 = -10 and needs no fold; 100 stays 100 and ends as 80 on the
    // opposite side.
    const float e = wrap360 (degrees + 180.0f) - 180.0f;
    if (e >= -90.0f && e <= 90.0f)
    {
        setElevationInRadians (e * degToRad);
        return;
    }
    // Over the pole: the opposite direction, elevation mirrored.
    const float folded = e > 90.0f ? 180.0f - e : -180.0f - e;
    const float opposite = Coordinates::radiansToNavigationAzimuth (std::atan2 (y, x)) + 180.0f;
    *this = Coordinates::sphericalToCartesian (SphericalPoint (1, opposite, getDistance(), folded));
}

void Point3::incrementElevation (float degrees) noexcept
{
    if (! std::isfinite (degrees))
        return;
    // The elevation read back is already folded: 80 plus 20 lands at 80 on the other side, and a
    // further 20 returns to the first side.
    setElevation (getElevation() + degrees);
}

void Point3::normalize() noexcept
{
    const float n = getDistance();
    if (n > 0.000001f)
    {
        x /= n;
        y /= n;
        z /= n;
    }
}

void Point3::rotateX (float radians) noexcept
{
    if (radians == 0.0f)
        return;
    const float c = std::cos (radians), s = std::sin (radians);
    // Both results are formed from the old y and z before either is stored.
    const float ny = c * y - s * z;
    const float nz = c * z + s * y;
    y = ny;
    z = nz;
}

void Point3::rotateY (float radians) noexcept
{
    if (radians == 0.0f)
        return;
    const float c = std::cos (radians), s = std::sin (radians);
    // A quarter turn takes +x to +z, the opposite sense to the right-hand rule that rotatePoint
    // follows.
    const float nx = c * x - s * z;
    const float nz = c * z + s * x;
    x = nx;
    z = nz;
}

void Point3::rotateZ (float radians) noexcept
{
    if (radians == 0.0f)
        return;
    const float c = std::cos (radians), s = std::sin (radians);
    const float nx = c * x - s * y;
    const float ny = c * y + s * x;
    x = nx;
    y = ny;
}
} // namespace olv
