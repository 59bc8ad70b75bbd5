#pragma once
// olv::TriangulationXY: the Delaunay triangulation of the x and y of a set of
// points, as the plane view draws it over the loudspeakers.

#include "dsp/containers/Vector.h"
#include "dsp/geometry/Point3.h"
#include "dsp/geometry/Point3Array.h"

#include <cstdint>
#include <vector>

namespace olv
{
/** One triangle of a TriangulationXY: corners counter-clockwise in the x-y
    plane (z = 0) and its circumcircle. */
struct TriangleXY
{
    Point3 a, b, c;
    Point3 circumcenter;
    float radius = 0.0f;

    /** Sets circumcenter and radius from the corners (single precision). A
        triangle whose corners lie on one line gets corner a, radius 0. */
    void computeCircumcircle() noexcept;
};

/** The Delaunay triangulation of the x and y of a set of points (z is
    ignored), computed in double precision (Delaunay2D.h). A failure (fewer
    than three points, two points at the same x and y, all points on one
    line) leaves no triangles; nothing is reported.
    Thread: message thread; one object must not be used by two threads. */
class TriangulationXY
{
public:
    /** One input point and the triangles that use it. */
    struct Vertex
    {
        Point3 position;                 ///< x and y of the input point, z = 0
        Vector<uint32_t> triangles;      ///< indices of the triangles using it, ascending
    };

    TriangulationXY() = default;

    /** Takes the x and y of the points as the vertices, then runs update. Allocates. */
    void triangulate (const Point3Array& points);

    /** Rebuilds the triangles and the vertices' triangle lists from the
        vertex positions. Allocates. */
    void update();

    /** Number of triangles (0 after a failure). */
    int getNumTriangles() const noexcept { return (int) triangles.size(); }

    /** Corners of triangle i (below getNumTriangles), counter-clockwise. */
    void getTriangle (int i, Point3& a, Point3& b, Point3& c) const noexcept;

    /** The triangles, in the order of the triangulation. */
    const Vector<TriangleXY>& getTriangles() const noexcept { return triangles; }

    /** The vertices, in input order. */
    const std::vector<Vertex>& getVertices() const noexcept { return vertices; }

private:
    std::vector<Vertex> vertices;
    Vector<TriangleXY> triangles;
};
} // namespace olv
