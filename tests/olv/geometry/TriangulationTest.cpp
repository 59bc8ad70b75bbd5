// Tests of dsp/geometry/TriangulationXY.h and Delaunay2D.h: against
// scipy.spatial.Delaunay fixtures (fixtures/make-delaunay-fixtures.py), the
// empty-circumcircle property, the triangle count 2n - 2 - h, order
// invariance and the failure cases.

#include "dsp/geometry/ConvexHull2D.h"
#include "dsp/geometry/Delaunay2D.h"
#include "dsp/geometry/TriangulationXY.h"
#include "tests/olv/geometry/FixtureCsv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <random>
#include <set>

using namespace olv;

namespace
{
using Tri = std::array<int, 3>;

/** The triangles as sorted triples of input indices (corners found by exact position). */
std::set<Tri> triangleSet (const TriangulationXY& t, const Point3Array& points)
{
    // A set drops repeats, so a triangle listed twice does not show here; the count against 2n - 2
    // - h covers that.
    std::set<Tri> out;
    // Compares x and y exactly and ignores z. A corner whose coordinates were altered on the way
    // finds no match and puts -1 into its triple, which then differs from any expected one. Of
    // several equal points the first index wins.
    auto indexOf = [&] (const Point3& p)
    {
        for (size_t i = 0; i < points.size(); ++i)
            if (points[i].x == p.x && points[i].y == p.y)
                return (int) i;
        return -1;
    };

    for (int k = 0; k < t.getNumTriangles(); ++k)
    {
        Point3 a, b, c;
        t.getTriangle (k, a, b, c);
        Tri tri { indexOf (a), indexOf (b), indexOf (c) };
        // Sorting removes the starting corner and the direction of turning, so (2, 0, 1) and (1,
        // 0, 2) both become (0, 1, 2).
        std::sort (tri.begin(), tri.end());
        out.insert (tri);
    }
    return out;
}

/** Twice the signed area of a b c (positive for counter-clockwise), in double. */
double orientation (const Point3& a, const Point3& b, const Point3& c)
{
    // The cast comes before the subtraction, so the differences are formed in double. Example: (0,
    // 0), (1, 0), (0, 1) gives 1 * 1 - 0 * 0 = 1; swapping two corners gives -1.
    return ((double) b.x - a.x) * ((double) c.y - a.y) - ((double) b.y - a.y) * ((double) c.x - a.x);
}

/** Positive when d lies inside the circle through the counter-clockwise a b c. */
double inCircle (const Point3& a, const Point3& b, const Point3& c, const Point3& d)
{
    // Moving d to the origin leaves a 3x3 determinant. For a = (1, 0), b = (0, 1), c = (-1, 0) and
    // d = (0, 0) the terms are 1 - 0 + 1 = 2, so d is inside. Clockwise corners would flip the
    // sign, so orientation has to be checked first.
    const double ax = a.x - d.x, ay = a.y - d.y, bx = b.x - d.x, by = b.y - d.y, cx = c.x - d.x, cy = c.y - d.y;
    return (ax * ax + ay * ay) * (bx * cy - cx * by) - (bx * bx + by * by) * (ax * cy - cx * ay)
         + (cx * cx + cy * cy) * (ax * by - bx * ay);
}

std::map<std::string, Point3Array> readFixturePoints()
{
    // The rows of a set are appended in file order, and that place is the index the triangle
    // fixture refers to. Reordering the rows of one file alone would break the match.
    std::map<std::string, Point3Array> sets;
    for (const auto& row : geometrytest::readCsv ("delaunay_points.csv", true))
        sets[row.name].push_back (Point3 ((float) row.values[0], (float) row.values[1], 0.0f));
    return sets;
}

std::map<std::string, std::set<Tri>> readFixtureTriangles()
{
    // The triples go in as written, so the file must hold each one in ascending order to equal the
    // sorted ones from triangleSet.
    std::map<std::string, std::set<Tri>> sets;
    for (const auto& row : geometrytest::readCsv ("delaunay_triangles.csv", true))
        sets[row.name].insert ({ (int) row.values[0], (int) row.values[1], (int) row.values[2] });
    return sets;
}

Point3Array makePoints (std::initializer_list<std::array<float, 3>> xyz)
{
    // Unlike the fixture reader this keeps z, which the cases with equal x and y but different z
    // need.
    Point3Array p;
    for (const auto& v : xyz)
        p.push_back (Point3 (v[0], v[1], v[2]));
    return p;
}
} // namespace

TEST (Triangulation, MatchesScipyDelaunayOnRandomSets)
{
    const auto points = readFixturePoints();
    const auto expected = readFixtureTriangles();
    // Fixes the number of sets, so that a missing one cannot go unnoticed. A set without expected
    // triangles makes at() throw and fails the test too.
    ASSERT_EQ (points.size(), 8u);

    for (const auto& [name, pts] : points)
    {
        TriangulationXY t;
        t.triangulate (pts);
        // Equality with another implementation needs a unique triangulation, that is, no empty
        // circle through four or more points.
        EXPECT_EQ (triangleSet (t, pts), expected.at (name)) << name;
    }
}

TEST (Triangulation, TrianglesAreCounterClockwiseWithEmptyCircumcircles)
{
    for (const auto& [name, pts] : readFixturePoints())
    {
        TriangulationXY t;
        t.triangulate (pts);
        const auto hull = ConvexHull2D::computeHull (pts);
        // A triangulation of n points with h of them on the hull has 2n - 2 - h triangles: 1 for a
        // single triangle (6 - 2 - 3), 2 for a square (8 - 2 - 4).
        EXPECT_EQ (t.getNumTriangles(), 2 * (int) pts.size() - 2 - (int) hull.size()) << name;

        for (const auto& tri : t.getTriangles())
        {
            EXPECT_GT (orientation (tri.a, tri.b, tri.c), 0.0) << name;
            // The corners lie on their own circle, where rounding could give a tiny positive
            // value, so they are skipped. Other points may lie on the circle but not inside.
            for (const auto& p : pts)
                if (p != tri.a && p != tri.b && p != tri.c)
                    EXPECT_LE (inCircle (tri.a, tri.b, tri.c, p), 0.0) << name;
        }
    }
}

TEST (Triangulation, IsTheSameForEveryInputOrder)
{
    const auto sets = readFixturePoints();
    const auto& pts = sets.at ("random10");
    TriangulationXY reference;
    reference.triangulate (pts);
    const auto expected = triangleSet (reference, pts);

    // After each shuffle order[i] is the original index of the point at place i. The shuffles
    // build on each other, and the fixed seed repeats them from run to run.
    std::vector<int> order ((size_t) pts.size());
    std::iota (order.begin(), order.end(), 0);
    std::mt19937 rng (7);

    for (int trial = 0; trial < 20; ++trial)
    {
        std::shuffle (order.begin(), order.end(), rng);
        Point3Array shuffled;
        for (int i : order)
            shuffled.push_back (pts[(size_t) i]);

        TriangulationXY t;
        t.triangulate (shuffled);
        std::set<Tri> back;
        for (auto tri : triangleSet (t, shuffled))
        {
            // Turns shuffled indices back into original ones, which can undo the ascending order,
            // so the triple is sorted again. With order { 2, 0, 1 } the triple (0, 1, 2) becomes
            // (2, 0, 1), then (0, 1, 2).
            for (auto& v : tri)
                v = order[(size_t) v];
            std::sort (tri.begin(), tri.end());
            back.insert (tri);
        }
        EXPECT_EQ (back, expected) << "trial " << trial;
    }
}

TEST (Triangulation, CoCircularSquareSharesTheSameDiagonalInAnyOrder)
{
    // Four points on one circle: no swap happens, and the sorted insertion
    // always gives the diagonal from (-1, 1) to (1, -1).
    std::array<Point3, 4> square { Point3 (-1, -1, 0), Point3 (-1, 1, 0), Point3 (1, -1, 0), Point3 (1, 1, 0) };
    std::array<int, 4> order { 0, 1, 2, 3 };

    // Starting from ascending order, next_permutation visits all 24 orders and returns false once
    // it wraps around.
    do
    {
        Point3Array pts;
        for (int i : order)
            pts.push_back (square[(size_t) i]);

        TriangulationXY t;
        t.triangulate (pts);
        ASSERT_EQ (t.getNumTriangles(), 2);

        for (const auto& tri : t.getTriangles())
        {
            // Each bracket adds 1 when the triangle has that end of the diagonal. Split the other
            // way, from (-1, -1) to (1, 1), each triangle would have just one of the two ends and
            // hits would be 1.
            const int hits = (tri.a == square[1] || tri.b == square[1] || tri.c == square[1])
                           + (tri.a == square[2] || tri.b == square[2] || tri.c == square[2]);
            EXPECT_EQ (hits, 2);
            EXPECT_GT (orientation (tri.a, tri.b, tri.c), 0.0);
        }
    } while (std::next_permutation (order.begin(), order.end()));
}

TEST (Triangulation, SmallAndDegenerateSetsGiveNoTriangles)
{
    // The expected counts follow 2n - 2 - h, where a point in the middle of a hull edge counts in
    // h: three on a line and one off give 8 - 2 - 4 = 2, and the five points, all on the hull,
    // give 10 - 2 - 5 = 3.
    struct Case { const char* name; Point3Array points; int expected; };
    const Case cases[] = {
        { "empty", Point3Array(), 0 },
        { "one point", makePoints ({ { 1, 2, 0 } }), 0 },
        { "two points", makePoints ({ { 0, 0, 0 }, { 1, 0, 0 } }), 0 },
        { "three on a line", makePoints ({ { 0, 0, 0 }, { 1, 1, 0 }, { 2, 2, 0 } }), 0 },
        { "same x and y, other z", makePoints ({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 0, 2 } }), 0 },
        { "five on a line", makePoints ({ { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 }, { 3, 0, 0 }, { 4, 0, 0 } }), 0 },
        { "triangle", makePoints ({ { 0, 0, 0 }, { 0, 1, 0 }, { 1, 0, 0 } }), 1 },
        { "three on a line and one off", makePoints ({ { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 }, { 1, 3, 0 } }), 2 },
        { "three on a line and one below", makePoints ({ { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 }, { 1, -3, 0 } }), 2 },
        { "five points", makePoints ({ { 0, 2, 0 }, { 1, 1, 0 }, { -1, 1, 0 }, { 2, -1, 0 }, { -2, -1, 0 } }), 3 },
    };

    for (const auto& c : cases)
    {
        TriangulationXY t;
        EXPECT_EQ (t.getNumTriangles(), 0) << c.name;
        t.triangulate (c.points);
        EXPECT_EQ (t.getNumTriangles(), c.expected) << c.name;

        for (const auto& tri : t.getTriangles())
            EXPECT_GT (orientation (tri.a, tri.b, tri.c), 0.0) << c.name;

        for (const auto& v : t.getVertices())
        {
            // The triangulation is flat: z is dropped even where the input had 2.
            EXPECT_EQ (v.position.z, 0.0f) << c.name;
            if (c.expected == 0)
                EXPECT_TRUE (v.triangles.empty()) << c.name;
        }
    }
}

TEST (Triangulation, FailureAfterSuccessLeavesNothing)
{
    TriangulationXY t;
    t.triangulate (makePoints ({ { 0, 0, 0 }, { 0, 1, 0 }, { 1, 0, 0 } }));
    ASSERT_EQ (t.getNumTriangles(), 1);
    // The last two points coincide in x and y, which makes the whole call fail. The triangle of
    // the first call must go, and so must the vertex entries that would index it.
    t.triangulate (makePoints ({ { 0, 0, 0 }, { 0, 1, 0 }, { 0, 1, 5 } }));
    EXPECT_EQ (t.getNumTriangles(), 0);
    for (const auto& v : t.getVertices())
        EXPECT_TRUE (v.triangles.empty());
}

TEST (Triangulation, VertexListsHoldExactlyTheTrianglesUsingThem)
{
    const auto sets = readFixturePoints();
    TriangulationXY t;
    t.triangulate (sets.at ("random25"));

    for (const auto& v : t.getVertices())
    {
        // Filled with k ascending, so the comparison also asks each vertex list to be ascending
        // and free of repeats.
        std::vector<uint32_t> expected;
        for (int k = 0; k < t.getNumTriangles(); ++k)
        {
            const auto& tri = t.getTriangles()[(size_t) k];
            if (tri.a == v.position || tri.b == v.position || tri.c == v.position)
                expected.push_back ((uint32_t) k);
        }
        EXPECT_FALSE (expected.empty());
        EXPECT_EQ (std::vector<uint32_t> (v.triangles.begin(), v.triangles.end()), expected);
    }
}

TEST (Triangulation, CircumcircleOfARightTriangle)
{
    // Hypotenuse from (0, 0) to (4, 2): its middle is the centre (Thales).
    TriangleXY tri;
    tri.a = Point3 (0, 0, 0);
    tri.b = Point3 (4, 0, 0);
    tri.c = Point3 (4, 2, 0);
    // Fills circumcenter and radius from the corners, so it has to run again after a corner
    // changes. Here the radius is the distance from (2, 1) to (0, 0), sqrt (4 + 1).
    tri.computeCircumcircle();
    EXPECT_FLOAT_EQ (tri.circumcenter.x, 2.0f);
    EXPECT_FLOAT_EQ (tri.circumcenter.y, 1.0f);
    EXPECT_FLOAT_EQ (tri.radius, std::sqrt (5.0f));

    tri.c = Point3 (8, 0, 0);   // on one line: corner a, radius 0
    tri.computeCircumcircle();
    // Points on one line have no circle through them, so a defined fallback takes the place of a
    // division by zero.
    EXPECT_EQ (tri.circumcenter, tri.a);
    EXPECT_EQ (tri.radius, 0.0f);
}

TEST (Triangulation, GeometricTests)
{
    // Left of the line from (0, 0) to (1, 0) is -1, right +1, on it 0.
    EXPECT_EQ (sideOfLine (0.5, 1.0, 0, 0, 1, 0, 0.0), -1);
    EXPECT_EQ (sideOfLine (0.5, -1.0, 0, 0, 1, 0, 0.0), 1);
    // x = 3 lies beyond both given points: the test is against the endless line, not the segment.
    EXPECT_EQ (sideOfLine (3.0, 0.0, 0, 0, 1, 0, 0.0), 0);
    EXPECT_EQ (sideOfLine (0.5, 1e-16, 0, 0, 1, 0, 0.0), 0);   // within the tolerance
    // Quadrilateral (0,0) (2,0) (2,1) (0,1) on one circle; squashed ones not.
    EXPECT_EQ (chooseDiagonal (0, 0, 2, 0, 2, 1, 0, 1), 0);
    // The diagonal p0-p2 is right when the angles at p1 and p3 sum to less than 180 degrees. Here
    // they are 90 and about 23, giving 1; in the next case both are about 157, giving -1; the
    // rectangle has exactly 180, giving 0.
    EXPECT_EQ (chooseDiagonal (0, 0, 1, -1, 2, 0, 1, 5), 1);    // p1 p3 far apart: p0-p2
    EXPECT_EQ (chooseDiagonal (0, 0, 1, -0.2, 2, 0, 1, 0.2), -1);

    // The sort permutation orders by x, then y.
    const double xy[] = { 1, 0, 0, 5, 1, -1, 0, 2 };
    int permutation[4];
    // The permutation counts from 1: entry k names the point that belongs at place k. The smallest
    // point is (0, 2), the fourth, so the result starts with 4.
    sortIndexXY (4, xy, permutation);
    EXPECT_EQ (std::vector<int> (permutation, permutation + 4), (std::vector<int> { 4, 2, 3, 1 }));
    double moved[8];
    std::copy (xy, xy + 8, moved);
    permutePoints (4, permutation, moved);
    EXPECT_EQ (std::vector<double> (moved, moved + 8), (std::vector<double> { 0, 2, 0, 5, 1, -1, 1, 0 }));
    // Inverts in place. permutePoints has to leave the permutation intact, as the same array is
    // inverted here and then used to restore the points.
    invertPermutation (4, permutation);
    permutePoints (4, permutation, moved);
    EXPECT_EQ (std::vector<double> (moved, moved + 8), std::vector<double> (xy, xy + 8));
}
