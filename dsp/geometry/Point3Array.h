#pragma once
// olv::Point3Array: an owning list of points with the plane and polygon
// queries the panners ask of a loudspeaker setup.

#include "dsp/containers/Vector.h"
#include "dsp/geometry/Point3.h"

namespace olv
{
/** A plane: the points p with normal . p = d. The normal has unit length
    except where Point3Array::getPlane says otherwise. */
struct Plane3
{
    float nx = 0.0f;
    float ny = 0.0f;
    float nz = 0.0f;
    float d = 0.0f;

    /** The normal as a point. */
    Point3 getNormal() const noexcept { return { nx, ny, nz }; }
};

/** An owning array of olv::Point3, in the order given.

    Sums and tests run in single precision, in the order of the points.
    Tolerances named "squared" are squared distances (m^2).
    Thread: a plain value; the shared empty array is made once and only read. */
class Point3Array : public Vector<Point3>
{
public:
    /** No points. */
    Point3Array() noexcept = default;
    /** n points at the origin. */
    explicit Point3Array (size_type n);
    /** n points copied from consecutive points. */
    Point3Array (const Point3* points, size_type n);
    /** n points from n consecutive (x, y, z) float triples. */
    Point3Array (const float* xyz, size_type n);
    /** Selects the four-point constructor. */
    struct FourPoints {};
    /** The four points (-1, 1, 0), (2, 1, 0), (2, -1, 0), (-1, -1, 0), in
        this order: the plane view's default layout. */
    explicit Point3Array (FourPoints);
    /** Element-wise copy. */
    Point3Array (const Point3Array& other) = default;
    Point3Array (Point3Array&& other) noexcept = default;
    Point3Array& operator= (const Point3Array& other) = default;
    Point3Array& operator= (Point3Array&& other) noexcept = default;
    ~Point3Array() override = default;

    /** The shared empty array (made once, thread-safely). */
    static const Point3Array& emptyArray();

    /** The mean of the points; the origin for an empty array. */
    Point3 getCentroid() const noexcept;
    /** Index of the point nearest to the position (squared distance; the
        lowest index wins a tie); 0 with fewer than two points. */
    unsigned findNearest (const Point3& position) const noexcept;
    /** Largest length sqrt(x^2 + y^2 + z^2) of the points, in metres; 0 when empty. */
    float getMaxRadius() const noexcept;
    /** Largest Euclidean distance from the position to a point; 0 when empty. */
    float getMaxDistance (const Point3& position) const noexcept;
    /** True when every point's |elevation| (degrees) is at most the tolerance;
        true when empty. */
    bool isHorizontal (float toleranceDegrees) const noexcept;
    /** True when every point from index 3 on lies within the squared
        tolerance of the plane of the first three. Empty: false; 1 to 3
        points: true; first three collinear: true. */
    bool isPlanar (float squaredTolerance) const noexcept;
    /** The plane of the points (see the class notes in the source for the
        rules per point count). */
    Plane3 getPlane() const noexcept;
    /** First axis of the plane: the direction from point 0 to point 1
        ((1, 0, 0) with fewer than two points or when they coincide). */
    Point3 getFirstAxis() const noexcept;
    /** Second axis: normal x first axis, normalised ((0, 1, 0) with fewer
        than two points). */
    Point3 getSecondAxis() const noexcept;
    /** The last point; (1, 0, 0) for an empty array. */
    Point3 getLastPoint() const noexcept;
    /** True when the position lies in the plane of the polygon formed by the
        points (within the squared tolerance) and inside it (odd crossing
        count of a ray along the first axis). False with fewer than 3 points. */
    bool containsInPlane (const Point3& position, float squaredTolerance) const noexcept;

    /** count points of the recursive zonal equal-area partition of the unit
        sphere (north pole first, south pole last); a copy of the empty array
        when count is below 6. Computed in double, stored as floats. Allocates. */
    static Point3Array makeEqualAreaSphere (unsigned count);
};
} // namespace olv
