// The k-d tree against brute-force search.

#include "dsp/common/Exception.h"
#include "dsp/geometry/KdTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using olv::Point3;
using olv::Vector;
using olv::KdTreeHelper::KdTree;

namespace
{
// The coordinates are floats and are subtracted as such; only the squares, the sum and the root
// are taken in double. That keeps the reference close to the true distance, but not bit-equal to a
// float result, so comparisons against it need a tolerance.
double distance (const Point3& a, const Point3& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt (dx * dx + dy * dy + dz * dz);
}

// The brute-force reference: entry i is the distance of the point ranked i from q, and entry 0 the
// smallest. It keeps distances and drops indices, because equally distant points have no defined
// order among themselves.
std::vector<double> sortedDistances (const Vector<Point3>& pts, const Point3& q)
{
    std::vector<double> d;
    for (const auto& p : pts)
        d.push_back (distance (p, q));
    std::sort (d.begin(), d.end());
    return d;
}

// The numeric value appears in failure messages as "shape 0" (uniform) to "shape 4" (coplanar), so
// reordering the names changes how those messages read.
enum class Shape { uniform, clustered, duplicates, collinear, coplanar };

// Draws from the caller's generator and advances it, so the points depend on everything drawn
// before. Adding a shape, a size or a query earlier in the test changes all sets after it.
Vector<Point3> makeSet (Shape shape, unsigned n, std::mt19937& rng)
{
    std::uniform_real_distribution<float> u (-10.0f, 10.0f);
    std::normal_distribution<float> g (0.0f, 0.05f);
    Vector<Point3> pts;
    std::vector<Point3> centres { { 3, 3, 3 }, { -5, 1, 0 }, { 0, -7, 2 } };
    for (unsigned i = 0; i < n; ++i)
    {
        switch (shape)
        {
            case Shape::uniform: pts.push_back ({ u (rng), u (rng), u (rng) }); break;
            case Shape::clustered:
            {
                // Points are dealt to the three centres in turn: 7 points make clusters of 3, 2
                // and 2.
                const Point3& c = centres[i % 3];
                pts.push_back ({ c.x + g (rng), c.y + g (rng), c.z + g (rng) });
                break;
            }
            case Shape::duplicates: // few distinct positions, many copies
                // There are at most 4 * 3 = 12 different positions, so a set of 13 or more must
                // contain copies.
                pts.push_back ({ static_cast<float> (rng() % 4), static_cast<float> (rng() % 3), 1.0f });
                break;
            case Shape::collinear:
            {
                const float t = u (rng);
                // All points lie on the line through (0, 1, 0) with direction (1, 2, -1); t = 1
                // gives (1, 3, -1).
                pts.push_back ({ t, 2 * t + 1, -t });
                break;
            }
            // With z fixed the set has no extent along that axis, so only x and y can tell the
            // points apart.
            case Shape::coplanar: pts.push_back ({ u (rng), u (rng), 0.5f }); break;
        }
    }
    return pts;
}
} // namespace

TEST (KdTree, SearchesAgreeWithBruteForce)
{
    std::mt19937 rng (12345);
    // Wider than the +-10 cube of the uniform points, so some random queries fall outside it.
    std::uniform_real_distribution<float> uq (-12.0f, 12.0f);
    const unsigned sizes[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 31, 64, 100, 257, 710, 2000 };
    for (const Shape shape : { Shape::uniform, Shape::clustered, Shape::duplicates, Shape::collinear, Shape::coplanar })
        for (const unsigned n : sizes)
        {
            const Vector<Point3> pts = makeSet (shape, n, rng);
            KdTree tree;
            tree.build (pts);
            ASSERT_EQ (tree.getNumPoints(), n);
            // The reference sorts n distances for each query, so the sets of 710 and 2000 points
            // get half the queries.
            const int numQueries = n > 500 ? 40 : 80;
            for (int qi = 0; qi < numQueries; ++qi)
            {
                // Queries at random, on a stored point, and near one.
                Point3 q (uq (rng), uq (rng), uq (rng));
                if (qi % 3 == 1)
                    q = pts[rng() % n];
                else if (qi % 3 == 2)
                    q = pts[rng() % n] + Point3 (0.01f, -0.02f, 0.015f);
                const std::vector<double> all = sortedDistances (pts, q);
                const std::string where = "shape " + std::to_string (static_cast<int> (shape)) + " n " + std::to_string (n);

                const int nearest = tree.findNearest (q);
                // These two checks are fatal because the result is used as an index into pts just
                // below.
                ASSERT_GE (nearest, 0) << where;
                ASSERT_LT (nearest, static_cast<int> (n)) << where;
                // Compares distances rather than indices: in a set with copies several indices are
                // equally right.
                EXPECT_NEAR (distance (pts[static_cast<size_t> (nearest)], q), all[0], 1e-5) << where;

                // The last three values sit just below, at and above the number of points. For n =
                // 2 the list is 1, 3, 1, 2, 7.
                for (const unsigned k : { 1u, 3u, n - 1, n, n + 5 })
                {
                    // Happens for n = 1, where n - 1 is 0. SmallTreesAndFarQueries covers a
                    // request for no points.
                    if (k == 0)
                        continue;
                    Vector<unsigned> idx;
                    Vector<float> dist;
                    tree.findKNearest (q, k, idx, dist);
                    // Asking for more points than are stored returns each stored point: k = 9 with
                    // n = 4 gives 4 results.
                    const size_t expectedCount = std::min<size_t> (k, n);
                    ASSERT_EQ (idx.size(), expectedCount) << where << " k " << k;
                    ASSERT_EQ (dist.size(), expectedCount) << where << " k " << k;
                    std::vector<unsigned> unique (idx.begin(), idx.end());
                    std::sort (unique.begin(), unique.end());
                    // On sorted input std::unique returns the end of the distinct part. If that is
                    // the end of the vector, no index was returned twice.
                    EXPECT_EQ (std::unique (unique.begin(), unique.end()), unique.end()) << where << " k " << k;
                    for (size_t i = 0; i < expectedCount; ++i)
                    {
                        ASSERT_LT (idx[i], n);
                        // The tolerance grows with the distance, as float rounding does: 1e-5 at
                        // distance 0, 2.1e-4 at distance 20.
                        EXPECT_NEAR (dist[i], all[i], 1e-5 * (1 + all[i])) << where << " k " << k << " rank " << i;
                        // Ties each distance to its own index. Correct distances paired with the
                        // wrong points would pass the check above.
                        EXPECT_NEAR (dist[i], distance (pts[idx[i]], q), 1e-5 * (1 + all[i])) << where;
                        if (i > 0)
                            EXPECT_LE (dist[i - 1], dist[i]) << where;
                    }
                }
            }
        }
}

TEST (KdTree, SmallTreesAndFarQueries)
{
    KdTree one;
    one.build (Vector<Point3> { { 1, 2, 3 } });
    EXPECT_EQ (one.findNearest (Point3 (-100, 5, 0)), 0);
    Vector<unsigned> idx;
    Vector<float> dist;
    one.findKNearest (Point3 (1, 2, 4), 1, idx, dist);
    ASSERT_EQ (idx.size(), 1u);
    EXPECT_EQ (idx[0], 0u);
    EXPECT_FLOAT_EQ (dist[0], 1.0f);
    one.findKNearest (Point3 (1, 2, 4), 3, idx, dist);
    ASSERT_EQ (idx.size(), 1u);

    KdTree two;
    two.build (Vector<Point3> { { 0, 0, 0 }, { 10, 0, 0 } });
    // The points are 10 apart, so the queries at x = 4 and x = 6 lie on either side of the
    // midpoint and must give different answers.
    EXPECT_EQ (two.findNearest (4, 0, 0), 0);
    EXPECT_EQ (two.findNearest (6, 0, 0), 1);
    // Both vectors still hold one entry from the previous call, so this also shows that a request
    // for 0 points clears them.
    two.findKNearest (Point3 (1, 0, 0), 0, idx, dist);
    EXPECT_TRUE (idx.empty());
    EXPECT_TRUE (dist.empty());

    // Far outside the bounding box: still the point with the largest x.
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    Vector<Point3> pts;
    // 37 and 500 share no factor, so (i * 37) % 500 takes each value from 0 to 499 once, in
    // scrambled order: i = 1 gives x = -213.
    for (int i = 0; i < 500; ++i) // x apart by at least 1, so float squared distances from 1e6 still differ
        pts.push_back ({ static_cast<float> ((i * 37) % 500) - 250.0f, u (rng), u (rng) });
    KdTree tree;
    tree.build (pts);
    // The largest x is 249, at i = 27 (27 * 37 = 999, remainder 499). Seen from 1e6, points 1
    // apart in x differ by about 2e6 in squared distance, well above the float spacing of 65536 at
    // that size.
    const auto largestX = std::max_element (pts.begin(), pts.end(), [] (const Point3& a, const Point3& b) { return a.x < b.x; });
    EXPECT_EQ (tree.findNearest (1e6f, 0, 0), static_cast<int> (largestX - pts.begin()));
    // Beyond float range the squared distances overflow: nothing is found.
    EXPECT_EQ (tree.findNearest (1e20f, 0, 0), -1);
    // 1e20 squared is 1e40, above the float maximum of about 3.4e38. Such points are left out of
    // the result, so fewer than k entries, here none, come back although the tree holds 500
    // points.
    tree.findKNearest (Point3 (1e20f, 0, 0), 3, idx, dist);
    EXPECT_TRUE (idx.empty());
}

TEST (KdTree, EmptyBuildKeepsTheTreeAndClearEmptiesIt)
{
    KdTree tree;
    EXPECT_EQ (tree.findNearest (0, 0, 0), -1);
    // Filled beforehand, so that the search must clear old results even when there is no tree to
    // search.
    Vector<unsigned> idx { 7 };
    Vector<float> dist { 1.0f };
    tree.findKNearest (Point3(), 2, idx, dist);
    EXPECT_TRUE (idx.empty());

    tree.build (Vector<Point3> { { 0, 0, 0 }, { 5, 0, 0 }, { 0, 5, 0 }, { 0, 0, 5 } });
    // An empty array does not replace the tree: the four points stay searchable. Emptying it takes
    // clear().
    tree.build (Vector<Point3>());
    EXPECT_EQ (tree.getNumPoints(), 4u);
    EXPECT_EQ (tree.findNearest (0, 4, 0), 2);

    tree.clear();
    EXPECT_EQ (tree.getNumPoints(), 0u);
    EXPECT_EQ (tree.findNearest (0, 4, 0), -1);
    tree.findKNearest (Point3(), 2, idx, dist);
    EXPECT_TRUE (idx.empty());
    EXPECT_TRUE (dist.empty());

    // A cleared tree can be built again, and its indices count from 0 in the new array.
    tree.build (Vector<Point3> { { 1, 1, 1 }, { 2, 2, 2 } });
    EXPECT_EQ (tree.findNearest (2, 2, 1.9f), 1);
}

TEST (KdTree, NonFinitePointIsRefusedAndTheTreeKept)
{
    KdTree tree;
    tree.build (Vector<Point3> { { 0, 0, 0 }, { 5, 0, 0 }, { 0, 5, 0 } });
    // Three bad values in each of three coordinates make nine refused builds, all against the same
    // tree. A build that damaged it would show in the checks after the catch.
    for (const float bad : { std::nanf (""), INFINITY, -INFINITY })
        for (int slot = 0; slot < 3; ++slot)
        {
            Vector<Point3> pts { { 1, 1, 1 }, { 2, 2, 2 }, { 3, 3, 3 } };
            // The bad value goes into the last point, so the test passes only if the check reaches
            // the end of the array. The index in the message counts from 0.
            float* c[3] = { &pts[2].x, &pts[2].y, &pts[2].z };
            *c[slot] = bad;
            try
            {
                tree.build (pts);
                ADD_FAILURE() << "no exception";
            }
            catch (const olv::Exception& e)
            {
                EXPECT_STREQ (e.what(), "k-d tree: point 2 is not finite");
            }
            EXPECT_EQ (tree.getNumPoints(), 3u);
            // Index 1 is the kept point (5, 0, 0). Of the two intact points in the refused array,
            // index 0 would be nearer (squared distance 11 against 12), so the answer shows which
            // set is searched.
            EXPECT_EQ (tree.findNearest (4, 0, 0), 1);
        }
}
