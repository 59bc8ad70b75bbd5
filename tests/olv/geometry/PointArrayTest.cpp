// Point arrays: centroid, nearest point, planarity, plane, axes, polygon test.

#include "FixtureCsv.h"
#include "dsp/geometry/Point3Array.h"

#include "PointArrays.h"

#include <gtest/gtest.h>

#include <cmath>

using olv::Plane3;
using olv::Point3;
using olv::Point3Array;

namespace
{
using geomtest::makeArray;

// The tolerance applies to each coordinate separately, not to the distance between the points.
void expectPoint (const Point3& p, float x, float y, float z, float tol = 1e-6f)
{
    EXPECT_NEAR (p.x, x, tol);
    EXPECT_NEAR (p.y, y, tol);
    EXPECT_NEAR (p.z, z, tol);
}

// Centred on the origin with sides of 2, so opposite corners are sqrt (8) apart. Tests share it
// and it is const; one that needs a variant copies it, as PlanarityCases does.
const Point3Array square = makeArray ({ { 1, 1, 0 }, { -1, 1, 0 }, { -1, -1, 0 }, { 1, -1, 0 } });
} // namespace

TEST (PointArray, Constructors)
{
    EXPECT_TRUE (Point3Array().empty());
    const Point3Array zeros (4);
    ASSERT_EQ (zeros.size(), 4u);
    EXPECT_EQ (zeros[3], Point3());
    const float xyz[] = { 1, 2, 3, 4, 5, 6 };
    // The count is in points, not floats: six floats make two points.
    const Point3Array fromFloats (xyz, 2);
    ASSERT_EQ (fromFloats.size(), 2u);
    EXPECT_EQ (fromFloats[1], Point3 (4, 5, 6));
    const Point3 pts[] = { { 7, 8, 9 } };
    const Point3Array fromPoints (pts, 1);
    EXPECT_EQ (fromPoints[0], Point3 (7, 8, 9));
    Point3Array copy (fromFloats);
    copy[0].x = 100;
    EXPECT_EQ (fromFloats[0].x, 1.0f); // an element-wise copy
    EXPECT_TRUE (Point3Array::emptyArray().empty());
    // Equal addresses show that each call refers to one shared array.
    EXPECT_EQ (&Point3Array::emptyArray(), &Point3Array::emptyArray());
}

TEST (PointArray, CentroidNearestAndLargestDistance)
{
    EXPECT_EQ (Point3Array().getCentroid(), Point3());
    EXPECT_EQ (Point3Array().getMaxDistance (Point3 (1, 2, 3)), 0.0f);
    // An empty array also answers 0, which is no valid index there, so callers must check for
    // emptiness before using it.
    EXPECT_EQ (Point3Array().findNearest (Point3 (1, 2, 3)), 0u);
    expectPoint (square.getCentroid(), 0, 0, 0);
    expectPoint (makeArray ({ { 1, 2, 3 }, { 3, 2, 1 } }).getCentroid(), 2, 2, 2);

    EXPECT_EQ (makeArray ({ { 5, 5, 5 } }).findNearest (Point3()), 0u);
    // The lowest index wins a tie.
    EXPECT_EQ (makeArray ({ { 0, 0, 0 }, { 1, 0, 0 }, { 1, 0, 0 } }).findNearest (Point3 (2, 0, 0)), 1u);
    // Corner 2 at (-1, -1, 0) is about 1.0 away; corner 3 at (1, -1, 0) is about 2.1 away.
    EXPECT_EQ (square.findNearest (Point3 (-0.9f, -2, 0)), 2u);
    EXPECT_FLOAT_EQ (square.getMaxDistance (Point3 (1, 1, 0)), std::sqrt (8.0f));
}

TEST (PointArray, HorizontalTest)
{
    EXPECT_TRUE (Point3Array().isHorizontal (0.5f));
    Point3 up (0, 1, 0);
    // An elevation of 0.6 lies between the two limits tried below, so the same array fails one and
    // passes the other.
    up.setElevation (0.6f);
    EXPECT_FALSE (makeArray ({ { 1, 0, 0 }, up }).isHorizontal (0.5f));
    EXPECT_TRUE (makeArray ({ { 1, 0, 0 }, up }).isHorizontal (0.7f));
    EXPECT_TRUE (makeArray ({ { 0, 0, 0 }, { 1, 0, 0 } }).isHorizontal (0.0f)); // the origin has elevation 0
}

TEST (PointArray, PlanarityCases)
{
    // An empty array is not planar, although it is horizontal according to the test above.
    EXPECT_FALSE (Point3Array().isPlanar (0.0001f));
    // Three points always share a plane, so even a tolerance of 0 accepts them.
    EXPECT_TRUE (makeArray ({ { 0, 0, 0 }, { 1, 5, 2 }, { -3, 1, 7 } }).isPlanar (0.0f));
    // First three collinear: always planar.
    EXPECT_TRUE (makeArray ({ { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 }, { 0, 0, 9 } }).isPlanar (0.0f));
    Point3Array lifted = square;
    // The tolerance is compared with the squared distance: 0.000025 lies between the two limits
    // below. Compared directly, 0.005 would fail both.
    lifted.push_back (Point3 (0, 0, 0.005f)); // squared distance 0.000025
    EXPECT_TRUE (lifted.isPlanar (0.0001f));
    EXPECT_FALSE (lifted.isPlanar (0.00001f));
}

TEST (PointArray, PlanarityMatchesTheReference)
{
    const auto rows = geometrytest::readCsv ("point_array_planar.csv", true);
    // If the fixture cannot be opened, readCsv returns no rows and the loop would pass without a
    // single check.
    ASSERT_GT (rows.size(), 100u);
    for (const auto& r : rows)
    {
        const float tol = static_cast<float> (r.values[0]);
        const bool planar = r.values[1] != 0;
        // After the name, a row holds the tolerance, the expected answer, the number of points n
        // and then n coordinate triples. Point 1 therefore starts at values[6].
        const size_t n = static_cast<size_t> (r.values[2]);
        Point3Array a (n);
        for (size_t i = 0; i < n; ++i)
            a[i] = Point3 (static_cast<float> (r.values[3 + 3 * i]), static_cast<float> (r.values[4 + 3 * i]),
                           static_cast<float> (r.values[5 + 3 * i]));
        EXPECT_EQ (a.isPlanar (tol), planar) << "n " << n << " tolerance " << tol;
    }
}

TEST (PointArray, PlaneByPointCount)
{
    // A plane is the set of points p with dot (normal, p) = d. Each component is compared, so the
    // opposite normal with negated d fails although it describes the same plane.
    struct Case { const char* name; Point3Array points; Plane3 expected; };
    // The length-one form of (0, -1, 1) has components of 0.7071, used by the case whose points
    // include (0, 1, 1).
    const float r = 1.0f / std::sqrt (2.0f);
    const Case cases[] = {
        { "none", Point3Array(), { 0, 0, 0, 0 } },
        { "one point", makeArray ({ { 2, 3, 4 } }), { 0, 1, 0, 3 } },
        { "two on a horizontal line", makeArray ({ { -1, 1, 0 }, { 1, 1, 0 } }), { 0, 0, 1, 0 } },
        { "two along the front axis", makeArray ({ { 0, 1, 0 }, { 0, 2, 0 } }), { 0, 0, 1, 0 } },
        { "two raised", makeArray ({ { 0, 0, 2 }, { 1, 0, 2 } }), { 0, 0, 1, 2 } },
        { "vertical line", makeArray ({ { 1, 0, 0 }, { 1, 0, 1 } }), { -1, 0, 0, -1 } },
        { "three", makeArray ({ { 0, 0, 1 }, { 1, 0, 1 }, { 0, 1, 1 } }), { 0, 0, 1, 1 } },
        { "three collinear use two points", makeArray ({ { -1, 1, 0 }, { 0, 1, 0 }, { 1, 1, 0 } }), { 0, 0, 1, 0 } },
        { "four, first triple degenerate", makeArray ({ { 0, 0, 0 }, { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 1 } }), { 0, -r, r, 0 } },
        { "four collinear", makeArray ({ { 0, 0, 3 }, { 1, 0, 3 }, { 2, 0, 3 }, { 3, 0, 3 } }), { 0, 0, 1, 3 } },
        { "square listed clockwise", square, { 0, 0, 1, 0 } },
    };
    for (const auto& c : cases)
    {
        const Plane3 p = c.points.getPlane();
        EXPECT_NEAR (p.nx, c.expected.nx, 1e-6f) << c.name;
        EXPECT_NEAR (p.ny, c.expected.ny, 1e-6f) << c.name;
        EXPECT_NEAR (p.nz, c.expected.nz, 1e-6f) << c.name;
        EXPECT_NEAR (p.d, c.expected.d, 1e-6f) << c.name;
        // For the single point (2, 3, 4) the normal (0, 1, 0) gives 3, which is d. The empty array
        // runs no round, so its all-zero plane is not tested here.
        for (const auto& q : c.points) // every point lies in its plane
            EXPECT_NEAR (dot (p.getNormal(), q), p.d, 1e-5f) << c.name;
    }
}

TEST (PointArray, AxesFollowTheOrderOfThePoints)
{
    EXPECT_EQ (Point3Array().getFirstAxis(), Point3 (1, 0, 0));
    EXPECT_EQ (Point3Array().getSecondAxis(), Point3 (0, 1, 0));
    // Coinciding points give no direction, so the result falls back to the x axis, as for an empty
    // array.
    EXPECT_EQ (makeArray ({ { 1, 1, 1 }, { 1, 1, 1 } }).getFirstAxis(), Point3 (1, 0, 0));
    // The axis has length one: a step of (0, 3, 0) becomes (0, 1, 0).
    expectPoint (makeArray ({ { 0, 0, 0 }, { 0, 3, 0 } }).getFirstAxis(), 0, 1, 0);

    // Counterclockwise ring seen from above: second axis = first turned +90 degrees.
    const Point3Array ccw = makeArray ({ { 1, 0, 0 }, { 0, 1, 0 }, { -1, 0, 0 }, { 0, -1, 0 } });
    const Point3 u = ccw.getFirstAxis();
    const Point3 v = ccw.getSecondAxis();
    // Turning (x, y) by +90 degrees gives (-y, x). Building the expectation from u keeps the check
    // independent of which points define the first axis.
    expectPoint (v, -u.y, u.x, 0);
    // Clockwise: the other way.
    const Point3Array cw = makeArray ({ { 1, 0, 0 }, { 0, -1, 0 }, { -1, 0, 0 }, { 0, 1, 0 } });
    const Point3 u2 = cw.getFirstAxis();
    // The same four positions in reverse order turn the second axis round: (x, y) becomes (y, -x).
    expectPoint (cw.getSecondAxis(), u2.y, -u2.x, 0);
    EXPECT_NEAR (dot (u, v), 0.0f, 1e-6f);
}

TEST (PointArray, LastPoint)
{
    // With no points the answer is (1, 0, 0), not the origin.
    EXPECT_EQ (Point3Array().getLastPoint(), Point3 (1, 0, 0));
    EXPECT_EQ (square.getLastPoint(), Point3 (1, -1, 0));
}

TEST (PointArray, ContainsInPlaneCases)
{
    // The second argument limits the squared distance from the plane, not the distance: a height
    // of 0.1 counts as 0.01 in the checks below.
    EXPECT_TRUE (square.containsInPlane (Point3 (0, 0, 0), 0.001f));
    EXPECT_FALSE (square.containsInPlane (Point3 (2, 0, 0), 0.001f));
    EXPECT_FALSE (square.containsInPlane (Point3 (0, 0, 0.1f), 0.001f)); // 0.01 is above 0.001
    EXPECT_TRUE (square.containsInPlane (Point3 (0, 0, 0.1f), 0.02f));
    // Two points enclose nothing, so the answer is false even with a generous tolerance.
    EXPECT_FALSE (makeArray ({ { 1, 1, 0 }, { -1, 1, 0 } }).containsInPlane (Point3(), 1.0f));
    // A vertex level with the position (on the ray) is counted once.
    const Point3Array diamond = makeArray ({ { 1, 0, 0 }, { 0, 1, 0 }, { -1, 0, 0 }, { 0, -1, 0 } });
    // Corners 0 and 2 have the same y as each query here. Counting one of them twice would flip
    // inside and outside; the queries at 1.5 and -1.5 check this beyond both ends.
    EXPECT_TRUE (diamond.containsInPlane (Point3 (0.2f, 0, 0), 0.001f));
    EXPECT_TRUE (diamond.containsInPlane (Point3 (-0.5f, 0, 0), 0.001f));
    EXPECT_FALSE (diamond.containsInPlane (Point3 (1.5f, 0, 0), 0.001f));
    EXPECT_FALSE (diamond.containsInPlane (Point3 (-1.5f, 0, 0), 0.001f));
}

TEST (PointArray, ContainsInPlaneMatchesTheReference)
{
    const auto rows = geometrytest::readCsv ("point_array_polygons.csv", true);
    ASSERT_GT (rows.size(), 1000u);
    // Lives outside the loop because a "P" row sets the polygon and the query rows after it use
    // it. The order of rows in the file therefore matters.
    Point3Array polygon;
    int checked = 0;
    for (const auto& r : rows)
    {
        if (r.name == "P")
        {
            // A polygon row holds the number of points, then one coordinate triple for each.
            const size_t n = static_cast<size_t> (r.values[0]);
            polygon = Point3Array (n);
            for (size_t i = 0; i < n; ++i)
                polygon[i] = Point3 (static_cast<float> (r.values[1 + 3 * i]), static_cast<float> (r.values[2 + 3 * i]),
                                     static_cast<float> (r.values[3 + 3 * i]));
            continue;
        }
        // In a query row, values 0 to 2 are the position, 3 is the tolerance and 4 the expected
        // answer, where non-zero means inside.
        const Point3 q (static_cast<float> (r.values[0]), static_cast<float> (r.values[1]), static_cast<float> (r.values[2]));
        const bool expected = r.values[4] != 0;
        EXPECT_EQ (polygon.containsInPlane (q, static_cast<float> (r.values[3])), expected)
            << "query " << q.x << " " << q.y << " " << q.z << " polygon of " << polygon.size();
        ++checked;
    }
    // The row count tested above includes the polygon rows; this makes sure that enough real
    // queries ran.
    EXPECT_GT (checked, 1000);
}
