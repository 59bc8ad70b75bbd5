// Predefined and circular loudspeaker layouts, equal-area sphere sets.

#include "FixtureCsv.h"
#include "space/geometry/Layouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <thread>
#include <vector>

using olv::Point3;
using olv::Point3Array;

namespace
{
// x = sin a, y = cos a for a navigation azimuth a (degrees).
void expectAtAzimuth (const Point3& p, double degrees, const std::string& what)
{
    // 90 degrees gives (1, 0) and -30 gives (-0.5, 0.866), so positive angles lie to the right.
    // Comparing sine and cosine instead of angles makes 270 and -90 the same direction.
    const double a = degrees * M_PI / 180.0;
    EXPECT_NEAR (p.x, std::sin (a), 2e-6) << what;
    EXPECT_NEAR (p.y, std::cos (a), 2e-6) << what;
    EXPECT_EQ (p.z, 0.0f) << what;
}
} // namespace

TEST (Layouts, PredefinedLayoutsInLoudspeakerOrder)
{
    // Row n - 1 holds the azimuths of the layout with n loudspeakers, and the order within a row
    // is the loudspeaker order being tested.
    const std::vector<std::vector<double>> azimuths = {
        { 0 }, { -30, 30 }, { -30, 30, 180 }, { -45, 45, 135, -135 }, { -30, 0, 30, 110, -110 },
        { -45, 45, 90, 135, -135, -90 }, { -30, 0, 30, 90, 150, -150, -90 }, { -45, 0, 45, 90, 135, 180, -135, -90 },
    };
    for (unsigned n = 1; n <= 8; ++n)
    {
        const Point3* raw = Vort::predefinedLayout (static_cast<int> (n));
        ASSERT_NE (raw, nullptr);
        const Point3Array layout = Vort::defaultLayout (n);
        // Fatal, because the loop below indexes the layout up to n - 1.
        ASSERT_EQ (layout.size(), n);
        for (unsigned i = 0; i < n; ++i)
        {
            const std::string what = "layout " + std::to_string (n) + " speaker " + std::to_string (i);
            expectAtAzimuth (layout[i], azimuths[n - 1][i], what);
            // Exact equality: both functions must deliver the same numbers, not just the same
            // directions within tolerance.
            EXPECT_EQ (raw[i], layout[i]) << what;
        }
    }
    EXPECT_EQ (Vort::predefinedLayout (0), nullptr);
    EXPECT_EQ (Vort::predefinedLayout (9), nullptr);
    EXPECT_EQ (Vort::predefinedLayout (-1), nullptr);
    EXPECT_TRUE (Vort::defaultLayout (0).empty());
    EXPECT_LT (Vort::defaultLayout (2)[0].x, 0.0f); // loudspeaker 0 on the left
}

TEST (Layouts, PredefinedLayoutsAreMadeOnceForAllThreads)
{
    // Sized before the threads start, so each thread writes only its own element and no lock is
    // needed. The elements are read after all joins.
    std::vector<const Point3*> seen (8, nullptr);
    std::vector<std::thread> threads;
    // t is captured by value because the loop variable changes while the threads run.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back ([&seen, t] { seen[static_cast<size_t> (t)] = Vort::predefinedLayout (8); });
    for (auto& t : threads)
        t.join();
    // Equal addresses mean that each thread got the same table, not a copy of its own.
    for (const auto* p : seen)
        EXPECT_EQ (p, seen[0]);
    expectAtAzimuth (seen[0][5], 180.0, "eight-channel ring, speaker 5");
}

TEST (Layouts, CircleClockwiseFromTheFront)
{
    EXPECT_TRUE (Vort::circularLayout (0).empty());
    // Small counts belong here too: circularLayout gives an even ring for 3 (0, 120, 240 degrees),
    // unlike the predefined layout of three.
    for (const unsigned n : { 1u, 3u, 9u, 12u, 17u, 64u })
    {
        const Point3Array c = Vort::circularLayout (n);
        ASSERT_EQ (c.size(), n);
        for (unsigned i = 0; i < n; ++i)
            expectAtAzimuth (c[i], static_cast<float> (i) * 360.0f / static_cast<float> (n), "circle " + std::to_string (n));
    }
    // Above eight loudspeakers the default is the circle.
    const Point3Array nine = Vort::defaultLayout (9);
    ASSERT_EQ (nine.size(), 9u);
    for (unsigned i = 0; i < 9; ++i)
        expectAtAzimuth (nine[i], 40.0 * i, "default 9");
    // The predefined ring of eight starts at -45 degrees, while a circle would start at 0.
    expectAtAzimuth (Vort::defaultLayout (8)[0], -45.0, "default 8 is not a circle");
}

TEST (Layouts, EqualAreaSphereMatchesTheReference)
{
    EXPECT_TRUE (Point3Array::makeEqualAreaSphere (0).empty());
    // Five points are not supported, and the answer is an empty array, as for 0.
    EXPECT_TRUE (Point3Array::makeEqualAreaSphere (5).empty());

    std::map<unsigned, std::vector<geometrytest::CsvRow>> byCount;
    // Column 0 is the number of points in the set, column 1 the index of the point, columns 2 to 4
    // its coordinates. Rows are grouped by set and keep their file order.
    for (const auto& r : geometrytest::readCsv ("equal_area_points.csv", false))
        byCount[static_cast<unsigned> (r.values[0])].push_back (r);
    // Also catches a fixture that cannot be opened: readCsv then returns no rows, and the loop
    // below would check nothing.
    ASSERT_EQ (byCount.size(), 95u);
    for (const auto& [count, rows] : byCount)
    {
        const Point3Array s = Point3Array::makeEqualAreaSphere (count);
        ASSERT_EQ (s.size(), count);
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto& r = rows[i];
            // The rows of a set must be listed in index order without gaps, since i selects both
            // the row and the computed point.
            ASSERT_EQ (static_cast<size_t> (r.values[1]), i);
            EXPECT_NEAR (s[i].x, r.values[2], 1e-6) << count << " point " << i;
            EXPECT_NEAR (s[i].y, r.values[3], 1e-6) << count << " point " << i;
            EXPECT_NEAR (s[i].z, r.values[4], 1e-6) << count << " point " << i;
            EXPECT_NEAR (s[i].getDistance(), 1.0f, 1e-6f);
        }
        EXPECT_EQ (s[0], Point3 (0, 0, 1));
        // A tolerance of 0 asks for exactly -1, so the last point is the pole opposite the first.
        EXPECT_NEAR (s[count - 1].z, -1.0f, 0.0f);
    }
}

TEST (Layouts, EqualAreaSphereOfSixAndTen)
{
    const Point3Array six = Point3Array::makeEqualAreaSphere (6);
    ASSERT_EQ (six.size(), 6u);
    for (int j = 0; j < 4; ++j)
    {
        // Six points are two poles and a ring of four on the equator, at 45, 135, 225 and 315
        // degrees from x towards y.
        const double phi = (45.0 + 90.0 * j) * M_PI / 180.0;
        EXPECT_NEAR (six[1 + j].x, std::cos (phi), 1e-6);
        EXPECT_NEAR (six[1 + j].y, std::sin (phi), 1e-6);
        EXPECT_NEAR (six[1 + j].z, 0.0f, 1e-6f);
    }
    const Point3Array ten = Point3Array::makeEqualAreaSphere (10);
    ASSERT_EQ (ten.size(), 10u);
    const double colatitudes[] = { 63.43, 116.57 };
    // The second ring is turned by 45 degrees against the first, so its last point comes round to
    // 0.
    const double longitudes[2][4] = { { 45, 135, 225, 315 }, { 90, 180, 270, 0 } };
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 4; ++j)
        {
            // Index 0 is the pole, then come two rings of four: k = 1, j = 2 is point 7.
            const Point3& p = ten[static_cast<size_t> (1 + 4 * k + j)];
            // On the unit sphere z is the cosine of the colatitude. The two rings mirror each
            // other about the equator, as 63.43 + 116.57 = 180.
            EXPECT_NEAR (std::acos (p.z) * 180.0 / M_PI, colatitudes[k], 0.01);
            const double phi = longitudes[k][j] * M_PI / 180.0;
            // Passing the expected angle through atan2 too brings it into the same range as the
            // result: 225 degrees becomes -135.
            EXPECT_NEAR (std::atan2 (p.y, p.x), std::atan2 (std::sin (phi), std::cos (phi)), 1e-5);
        }
}
