// The 2-D convex hull against scipy and the hull's own rules.

#include "FixtureCsv.h"
#include "dsp/geometry/ConvexHull2D.h"

#include "PointArrays.h"

#include <gtest/gtest.h>

#include <cmath>

using olv::ConvexHull2D;
using olv::Point3;
using olv::Point3Array;

namespace
{
using geomtest::makeArray;
} // namespace

// Feeds small hand-made shapes and recorded scipy cases to the hull and checks the vertices and
// the inside test. Points go through compute when the object is then asked for getHull or
// contains, and through the static computeHull when just the vertices matter. The order of
// vertices is part of the contract: clockwise with the pivot at the end, which the scipy
// comparison depends on. Each test builds its own hulls, so no state passes between them.
TEST (ConvexHull, UnitSquare)
{
    ConvexHull2D h;
    h.compute (makeArray ({ { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } }));
    const Point3Array& v = h.getHull();
    ASSERT_EQ (v.size(), 4u);
    // Clockwise seen from above, the pivot (1, 0) last.
    EXPECT_EQ (v[0], Point3 (0, 0, 0));
    EXPECT_EQ (v[1], Point3 (0, 1, 0));
    EXPECT_EQ (v[2], Point3 (1, 1, 0));
    EXPECT_EQ (v[3], Point3 (1, 0, 0));
    // The height of 5 plays no part, as contains looks at x and y.
    EXPECT_TRUE (h.contains (Point3 (0.5f, 0.5f, 5)));
    EXPECT_FALSE (h.contains (Point3 (1.5f, 0.5f, 0)));
    EXPECT_TRUE (h.contains (Point3 (1, 0.5f, 0))); // on an edge
}

TEST (ConvexHull, DegenerateInputs)
{
    EXPECT_TRUE (ConvexHull2D::computeHull (Point3Array()).empty());
    ConvexHull2D none;
    none.compute (Point3Array());
    // A hull made from no points sets no limit, so even this far-off point counts as inside.
    EXPECT_TRUE (none.contains (Point3 (100, -5, 0)));

    const Point3Array single = ConvexHull2D::computeHull (makeArray ({ { 1, 2, 2 } }));
    ASSERT_EQ (single.size(), 1u);
    EXPECT_EQ (single[0], Point3 (1, 2, 2)); // z kept

    const Point3Array line = ConvexHull2D::computeHull (makeArray ({ { 1, 0, 0 }, { 3, 0, 0 }, { -2, 0, 0 }, { 0, 0, 0 } }));
    // Of collinear points just the two extremes stay. All have y = 0, so the pivot is the one with
    // the largest x, 3, and it comes last.
    ASSERT_EQ (line.size(), 2u);
    EXPECT_EQ (line[0], Point3 (-2, 0, 0));
    EXPECT_EQ (line[1], Point3 (3, 0, 0));

    // Everything at one position.
    const Point3Array same = ConvexHull2D::computeHull (makeArray ({ { 1, 1, 0 }, { 1, 1, 0 }, { 1, 1, 0 } }));
    // The number of vertices is left open here; what counts is that the result is not empty and
    // holds no other position.
    ASSERT_FALSE (same.empty());
    for (const auto& p : same)
        EXPECT_EQ (p, Point3 (1, 1, 0));
}

TEST (ConvexHull, OfEqualPointsOnlyOneIsAVertex)
{
    // Two equal corners (indices 1 and 3) and a duplicate of the pivot.
    const Point3Array pts = makeArray ({ { 2, 0, 0 }, { 0, 2, 0 }, { -2, 0, 0 }, { 0, 2, 0 }, { 2, 0, 0 }, { 0, -2, 0 } });
    const Point3Array hull = ConvexHull2D::computeHull (pts);
    // Six inputs give four corners, since (2, 0) and (0, 2) are each listed twice.
    ASSERT_EQ (hull.size(), 4u);
    int top = 0;
    for (const auto& p : hull)
        top += p == Point3 (0, 2, 0);
    EXPECT_EQ (top, 1);
    EXPECT_EQ (hull.back(), Point3 (0, -2, 0));
}

TEST (ConvexHull, MatchesScipy)
{
    // Rows come in pairs: "H" holds the case id, the point count n and n x, y, z triples; "V"
    // holds the vertex count m and m x, y pairs.
    const auto rows = geometrytest::readCsv ("hull_cases.csv", true);
    // Without this, a short or empty fixture would let the loop pass with little or nothing
    // checked.
    ASSERT_GT (rows.size(), 200u);
    for (size_t r = 0; r + 1 < rows.size(); r += 2)
    {
        ASSERT_EQ (rows[r].name, "H");
        ASSERT_EQ (rows[r + 1].name, "V");
        const int id = static_cast<int> (rows[r].values[0]);
        const size_t n = static_cast<size_t> (rows[r].values[1]);
        Point3Array pts (n);
        // Triples start at index 2, so point 1 is read from values 5, 6 and 7.
        for (size_t i = 0; i < n; ++i)
            pts[i] = Point3 (static_cast<float> (rows[r].values[2 + 3 * i]), static_cast<float> (rows[r].values[3 + 3 * i]),
                             static_cast<float> (rows[r].values[4 + 3 * i]));
        const size_t m = static_cast<size_t> (rows[r + 1].values[0]);
        std::vector<Point3> expected;
        for (size_t i = 0; i < m; ++i)
            expected.emplace_back (static_cast<float> (rows[r + 1].values[1 + 2 * i]), static_cast<float> (rows[r + 1].values[2 + 2 * i]), 0.0f);

        ConvexHull2D h;
        h.compute (pts);
        const Point3Array& hull = h.getHull();
        ASSERT_EQ (hull.size(), m) << "case " << id;
        // A lone point keeps its own z, so the check for z = 0 further down need not hold for it.
        if (n == 1)
            continue;

        // Ours run clockwise: reversed, they are scipy's counterclockwise
        // cycle from some start.
        size_t start = m;
        // Looks for our last vertex in scipy's list; start stays at m, which is no valid index, if
        // none matches.
        for (size_t s = 0; s < m; ++s)
            if ((hull[m - 1] - expected[s]).getDistance() < 1e-6f)
                start = s;
        ASSERT_LT (start, m) << "case " << id;
        // With m = 4 and start = 2, our vertices 3, 2, 1, 0 are compared with scipy's 2, 3, 0, 1.
        for (size_t i = 0; i < m; ++i)
        {
            const Point3& ours = hull[m - 1 - i];
            const Point3& ref = expected[(start + i) % m];
            EXPECT_NEAR (ours.x, ref.x, 1e-6f) << "case " << id << " vertex " << i;
            EXPECT_NEAR (ours.y, ref.y, 1e-6f) << "case " << id << " vertex " << i;
            EXPECT_EQ (ours.z, 0.0f);
        }
        // The pivot, lowest y and of those the largest x, comes last.
        for (const auto& p : pts)
        {
            EXPECT_GE (p.y, hull.back().y) << "case " << id;
            if (p.y == hull.back().y)
                EXPECT_LE (p.x, hull.back().x) << "case " << id;
        }
        // Every input point is inside or on the hull.
        for (const auto& p : pts)
            EXPECT_TRUE (h.contains (p)) << "case " << id;
        // The mean of three vertices lies inside a convex hull; with fewer than three, hull[2]
        // would not exist.
        if (m >= 3)
        {
            const Point3 c = (hull[0] + hull[1] + hull[2]) / 3.0f;
            EXPECT_TRUE (h.contains (c)) << "case " << id;
            EXPECT_FALSE (h.contains (Point3 (c.x + 100.0f, c.y, 0))) << "case " << id;
        }
    }
}
