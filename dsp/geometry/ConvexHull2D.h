#pragma once
// olv::ConvexHull2D: the convex hull of a set of points seen from above.

#include "dsp/containers/Vector.h"
#include "dsp/geometry/Point3Array.h"

#include <cstdint>

namespace olv
{
/** Convex hull of the x and y of a point set (a Graham scan), and whether a
    position lies inside it.

    The hull vertices are (x, y, 0) and run clockwise seen from above (x to
    the right, y to the front); the last vertex is the pivot (the lowest y,
    of those the largest x). Of points on one ray from the pivot only the
    farthest is kept; of equal points the one with the higher index.
    Thread: a plain object; compute allocates. */
class ConvexHull2D
{
public:
    /** One entry of the work list. */
    struct Point2D
    {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;          // always 0
        std::uint32_t index = 0; // input index + 1
        bool deleted = false;
        float pivotX = 0.0f;
        float pivotY = 0.0f;
        float pivotZ = 0.0f;
    };

    /** No input, no hull. */
    ConvexHull2D() = default;

    /** Stores a copy of the points and computes their hull. With fewer than
        two points the hull is a copy of them (z kept). */
    void compute (const Point3Array& points);

    /** The hull of the points (a new array). */
    static Point3Array computeHull (const Point3Array& points);

    /** The hull vertices. */
    const Point3Array& getHull() const noexcept { return hull; }

    /** True when the position's x and y lie inside the hull or on an edge;
        true for every position when the hull is empty. */
    bool contains (const Point3& position) const noexcept;

private:
    Point3Array input;
    Point3Array hull;
    Vector<Point2D> work;
};
} // namespace olv
