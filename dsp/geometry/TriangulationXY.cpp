/*
 * Projects points onto the x-y plane and triangulates them, storing corner positions and a
 * circumcircle for each triangle. The triangulate method replaces the vertices and hands over to
 * update, which rebuilds everything derived from them. Vertices and triangles then refer to each
 * other by triangle index, so both sides must be rebuilt together.
 */
#include "dsp/geometry/TriangulationXY.h"

#include "dsp/geometry/Delaunay2D.h"

#include <vector>

namespace olv
{

void TriangleXY::computeCircumcircle() noexcept
{
    const float x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y, x3 = c.x, y3 = c.y;
    // D is twice the signed area, so zero means no finite circumcentre exists. Corners (0, 0), (2,
    // 0), (0, 2) give D = 4, Nx = 8, Ny = -8, hence centre (1, 1).
    const float D = (y2 - y3) * x1 - (y1 - y3) * x2 + (y1 - y2) * x3;

    if (D == 0.0f)
    {
        circumcenter = Point3 (a.x, a.y, 0.0f);
        radius = 0.0f;
        return;
    }

    const float s1 = x1 * x1 + y1 * y1, s2 = x2 * x2 + y2 * y2, s3 = x3 * x3 + y3 * y3;
    const float Nx = (y2 - y3) * s1 - (y1 - y3) * s2 + (y1 - y2) * s3;
    const float Ny = (x2 - x3) * s1 - (x1 - x3) * s2 + (x1 - x2) * s3;
    circumcenter = Point3 (Nx / (2.0f * D), -Ny / (2.0f * D), 0.0f);
    radius = (circumcenter - a).getDistance();
}

void TriangulationXY::triangulate (const Point3Array& points)
{
    vertices.assign (points.size(), Vertex());

    for (size_t i = 0; i < points.size(); ++i)
        vertices[i].position = Point3 (points[i].x, points[i].y, 0.0f);

    update();
}

void TriangulationXY::update()
{
    // Old results are cleared before any early return, so a failure leaves neither stale triangles
    // nor stale indices in the vertices.
    triangles.clear();

    for (auto& v : vertices)
        v.triangles.clear();

    const int n = (int) vertices.size();

    if (n < 3)
        return;

    std::vector<double> xy ((size_t) 2 * n);

    for (int i = 0; i < n; ++i)
    {
        xy[(size_t) 2 * i] = (double) vertices[(size_t) i].position.x;
        xy[(size_t) 2 * i + 1] = (double) vertices[(size_t) i].position.y;
    }

    const size_t maxTriangles = (size_t) (2 * n - 2);
    std::vector<int> nodes (3 * maxTriangles), neighbours (3 * maxTriangles);
    int count = 0;

    if (! delaunayTriangulate (n, xy.data(), count, nodes.data(), neighbours.data()))
        return;

    triangles.resize ((size_t) count);

    for (int k = 0; k < count; ++k)
    {
        auto& t = triangles[(size_t) k];
        // Node numbers start at 1, hence the - 1 for each corner.
        t.a = vertices[(size_t) nodes[(size_t) 3 * k] - 1].position;
        t.b = vertices[(size_t) nodes[(size_t) 3 * k + 1] - 1].position;
        t.c = vertices[(size_t) nodes[(size_t) 3 * k + 2] - 1].position;
        t.computeCircumcircle();
    }

    for (auto& v : vertices)
        for (int k = 0; k < count; ++k)
        {
            const auto& t = triangles[(size_t) k];
            // Corners are exact copies of vertex positions, so comparing floats for equality finds
            // them reliably. Counting k upwards keeps each list ascending.
            if (v.position == t.a || v.position == t.b || v.position == t.c)
                v.triangles.push_back ((uint32_t) k);
        }
}

void TriangulationXY::getTriangle (int i, Point3& a, Point3& b, Point3& c) const noexcept
{
    // The index is not checked; i must lie in [0, getNumTriangles()).
    const auto& t = triangles[(size_t) i];
    a = t.a;
    b = t.b;
    c = t.c;
}

} // namespace olv
