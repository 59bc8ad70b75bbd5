#pragma once
// olv::SphericalPoint and the conversions between the navigation azimuth,
// the mathematical azimuth, spherical triples and olv::Point3.

#include "dsp/geometry/Point3.h"

namespace olv
{
/** A spherical triple, always kept normalised: azimuth in mathematical
    radians (counterclockwise from +x) in [-pi, pi), distance in metres, not
    negative, elevation in radians within [-pi/2, pi/2]. Single precision.

    Built from a convention and three numbers (azimuth, distance, elevation):
    - 0: mathematical radians, taken as they are;
    - 1: degrees with the navigation azimuth (0 front, positive clockwise);
    - any other: only the distance is taken, both angles are 0.
    The constructor ends with Coordinates::normalizeSpherical. */
class SphericalPoint
{
public:
    float azimuth = 0.0f;
    float distance = 0.0f;
    float elevation = 0.0f;

    /** Azimuth 0, distance 0, elevation 0. */
    constexpr SphericalPoint() noexcept = default;
    /** From a convention (see the class comment) and three numbers. */
    SphericalPoint (int convention, float azimuthValue, float distanceValue, float elevationValue) noexcept;
};

namespace Coordinates
{
/** Navigation azimuth (degrees) to mathematical radians:
    (wrap360(270 - degrees) - 180) * 0.017453292. */
float navigationAzimuthToRadians (float degrees) noexcept;

/** Mathematical radians to navigation azimuth in degrees, [-180, 180):
    wrap360(270 - radians * 57.29578) - 180. */
float radiansToNavigationAzimuth (float radians) noexcept;

/** azimuth = atan2(y, x), distance = |p|, elevation = asin(z / distance)
    (0 when the distance is exactly 0); radians and metres. */
void cartesianToSpherical (float x, float y, float z, float& azimuth, float& distance, float& elevation) noexcept;

/** The same, from a point into a spherical triple (not normalised further). */
void cartesianToSpherical (const Point3& p, SphericalPoint& out) noexcept;

/** x = d cos(az) cos(el), y = d sin(az) cos(el), z = d sin(el). */
Point3 sphericalToCartesian (const SphericalPoint& s) noexcept;

/** Normalises a spherical triple in place (radians, metres), in this order:
    1. elevation into [-pi, pi);
    2. an elevation beyond +-pi/2 folds over the pole (pi - e or -pi - e) and
       the azimuth turns by pi;
    3. a negative distance becomes positive, the elevation is negated and the
       azimuth turns by pi;
    4. azimuth into [-pi, pi). */
void normalizeSpherical (float& azimuth, float& elevation, float& distance) noexcept;
} // namespace Coordinates
} // namespace olv
