#pragma once
// olv::Point3: a position or direction seen from a listener at the origin.

#include <cmath>

namespace olv
{
class Quaternion;

/** A 3-D point of three 32-bit floats, in metres.

    Axes: x to the listener's right, y to the front, z up. Angles at this
    interface follow the system's navigation convention: the azimuth is in
    degrees, 0 straight ahead (+y), positive clockwise seen from above (90 is
    the right, -90 the left), reported in [-180, 180); the elevation is in
    degrees, positive upwards, in [-90, 90]. The "InRadians" setters take the
    mathematical azimuth (radians, counterclockwise from +x) and the
    elevation in radians.

    Every setter ignores a non-finite argument (NaN, +-inf): the point stays
    as it was. All arithmetic is single precision.  Thread: a plain value. */
class Point3
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    /** The origin (0, 0, 0). */
    constexpr Point3() noexcept = default;
    /** The point (x, y, z). */
    constexpr Point3 (float xValue, float yValue, float zValue) noexcept : x (xValue), y (yValue), z (zValue) {}

    /** The shared zero point (0, 0, 0). */
    static const Point3& zero() noexcept;
    /** The shared unit front point (0, 1, 0). */
    static const Point3& unitY() noexcept;

    //==========================================================================
    /** The Euclidean norm sqrt(x^2 + y^2 + z^2), in metres. */
    float getDistance() const noexcept { return std::sqrt (x * x + y * y + z * z); }
    /** Navigation azimuth in degrees, [-180, 180); 90 for the origin. */
    float getAzimuth() const noexcept;
    /** Elevation in degrees, asin(z / |p|); 0 when |p| is not above 0. */
    float getElevation() const noexcept;

    /** Sets the navigation azimuth (degrees), keeping distance and elevation. */
    void setAzimuth (float degrees) noexcept;
    /** Sets the mathematical azimuth (radians, counterclockwise from +x). */
    void setAzimuthInRadians (float radians) noexcept;
    /** Adds to the navigation azimuth (degrees). */
    void incrementAzimuth (float degrees) noexcept;

    /** Sets the elevation in degrees, keeping the distance. The value is
        brought into [-180, 180); beyond +-90 the point folds over the pole
        (elevation 180 - e or -180 - e, azimuth turned by 180 degrees). */
    void setElevation (float degrees) noexcept;
    /** Sets the elevation in radians, keeping azimuth and distance (no fold). */
    void setElevationInRadians (float radians) noexcept;
    /** Adds to the elevation (degrees) through setElevation. */
    void incrementElevation (float degrees) noexcept;

    /** Sets the distance from the origin, keeping azimuth and elevation.
        At the origin the direction read is +x, so the point becomes (d, 0, 0). */
    void setDistance (float metres) noexcept;

    /** Divides the point by its norm when the norm is above 0.000001. */
    void normalize() noexcept;

    //==========================================================================
    /** Rotates in place by a quaternion: p = R(q) p (q is not normalised first). */
    void rotate (const Quaternion& q) noexcept;
    /** Rotates in place about x (y turns towards z); radians. 0 leaves the point as it is. */
    void rotateX (float radians) noexcept;
    /** Rotates in place about y (x turns towards z); radians. */
    void rotateY (float radians) noexcept;
    /** Rotates in place about z (x turns towards y, counterclockwise from above); radians. */
    void rotateZ (float radians) noexcept;
    /** Rotated copies. */
    Point3 rotatedX (float radians) const noexcept { Point3 p (*this); p.rotateX (radians); return p; }
    Point3 rotatedY (float radians) const noexcept { Point3 p (*this); p.rotateY (radians); return p; }
    Point3 rotatedZ (float radians) const noexcept { Point3 p (*this); p.rotateZ (radians); return p; }

    //==========================================================================
    constexpr Point3 operator+ (const Point3& o) const noexcept { return { x + o.x, y + o.y, z + o.z }; }
    constexpr Point3 operator- (const Point3& o) const noexcept { return { x - o.x, y - o.y, z - o.z }; }
    constexpr Point3 operator-() const noexcept { return { -x, -y, -z }; }
    constexpr Point3 operator* (float s) const noexcept { return { x * s, y * s, z * s }; }
    constexpr Point3 operator/ (float s) const noexcept { return { x / s, y / s, z / s }; }
    Point3& operator+= (const Point3& o) noexcept { x += o.x; y += o.y; z += o.z; return *this; }
    Point3& operator-= (const Point3& o) noexcept { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Point3& operator*= (float s) noexcept { x *= s; y *= s; z *= s; return *this; }
    Point3& operator/= (float s) noexcept { x /= s; y /= s; z /= s; return *this; }
    /** Exact comparison of the three coordinates. */
    constexpr bool operator== (const Point3& o) const noexcept { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!= (const Point3& o) const noexcept { return ! (*this == o); }

    /** True when all three coordinates are finite. */
    bool isFinite() const noexcept { return std::isfinite (x) && std::isfinite (y) && std::isfinite (z); }
    /** True when x^2 + y^2 + z^2, in single precision, is finite: a point whose
        distance and direction can be computed (finite coordinates alone are
        not enough above about 1.8e19 m). */
    bool hasFiniteLength() const noexcept { return std::isfinite (x * x + y * y + z * z); }
};

/** Dot product a.x b.x + a.y b.y + a.z b.z (single precision, in that order). */
constexpr float dot (const Point3& a, const Point3& b) noexcept { return a.x * b.x + a.y * b.y + a.z * b.z; }

/** Cross product a x b. */
constexpr Point3 cross (const Point3& a, const Point3& b) noexcept
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}
} // namespace olv
