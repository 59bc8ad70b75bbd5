// The built-in "kemar" tables: directions against the ring rule and the
// measured file, filter stability and shape, the ITD model and the level gap
// between the two sides.
#include "space/hrtf/BuiltinHrtf.h"
#include "space/hrtf/BuiltinHrtfTables.h"
#include "sofa/SOFAFile.h"
#include <gtest/gtest.h>
#include <cmath>
#include <complex>
#include <vector>

namespace {
using namespace Vort::BuiltinHrtf;

const double pi = 3.14159265358979323846;

// Elevation in degrees and the number of evenly spaced directions on that ring. The counts add up
// to 710, and the order of the rings fixes the table index: the 0 degree ring starts at 56 + 60 +
// 72 + 72 = 260, the 50 degree ring at 592.
struct Ring { double elevation; int count; };
const Ring rings[] = { {-40, 56}, {-30, 60}, {-20, 72}, {-10, 72}, {0, 72}, {10, 72}, {20, 72},
                       {30, 60}, {40, 56}, {50, 45}, {60, 36}, {70, 24}, {80, 12}, {90, 1} };

// ring and k are kept beside the angles so that the ITD test can find the mirror partner of a
// direction without searching.
struct Direction { double azimuth, elevation; int ring, k; };

std::vector<Direction> ringRule()
{
    std::vector<Direction> out;
    int r = 0;
    for (const Ring& ring : rings)
    {
        for (int k = 0; k < ring.count; ++k)
        {
            const double step = 360.0 / ring.count;
            // Steps run to the left (negative) up to and including -180, then carry on from the
            // right. On a ring of 72, k = 36 gives -180 and k = 37 gives 360 - 185 = 175.
            const double a = k * step <= 180.0 ? -k * step : 360.0 - k * step;
            out.push_back ({ a, ring.elevation, r, k });
        }
        ++r;
    }
    return out;
}

// |H(f)| of six sections b0 b1 b2 a1 a2 at f Hz.
double magnitude (const double* row, double f)
{
    const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * f / samplingRate);
    std::complex<double> h = 1.0;
    for (int s = 0; s < numSections; ++s)
    {
        // The table stores five values per section because a0 is 1 and left out; the denominator
        // below adds it back.
        const double* c = row + 5 * s;
        h *= (c[0] + c[1] * z1 + c[2] * z1 * z1) / (1.0 + c[3] * z1 + c[4] * z1 * z1);
    }
    return std::abs (h);
}

TEST (BuiltinHrtf, DirectionsFollowTheRingRule)
{
    const auto expected = ringRule();
    ASSERT_EQ (expected.size(), static_cast<size_t> (numDirections));
    for (int i = 0; i < numDirections; ++i)
    {
        // Six significant digits: the rounding error stays below 5e-4 degrees.
        EXPECT_NEAR (directions[i][0], expected[i].azimuth, 5e-4) << i;
        EXPECT_EQ (directions[i][1], expected[i].elevation) << i;
    }
    EXPECT_EQ (directions[1][0], -6.42857);
    EXPECT_EQ (directions[28][0], -180.0);
    EXPECT_EQ (directions[55][0], 6.42857);
    // The 50 degree ring has 45 directions in steps of 8 degrees, so none falls on 180: k = 22
    // gives -176 and k = 23 gives 360 - 184 = 176.
    EXPECT_EQ (directions[592 + 22][0], -176.0);
    EXPECT_EQ (directions[592 + 23][0], 176.0);
}

TEST (BuiltinHrtf, PointsOfTheDirections)
{
    const olv::Point3Array points = Vort::getBuiltInDirections();
    ASSERT_EQ (points.size(), static_cast<size_t> (numDirections));
    struct Case { int index; float x, y, z; };
    const Case cases[] = { {278, -1, 0, 0}, {314, 1, 0, 0}, {709, 0, 0, 1}, {260, 0, 1, 0},
                           {296, 0, -1, 0}, {0, 0, 0.766044f, -0.642788f} };
    for (const Case& c : cases)
    {
        EXPECT_NEAR (points[c.index].x, c.x, 1e-5f) << c.index;
        EXPECT_NEAR (points[c.index].y, c.y, 1e-5f) << c.index;
        EXPECT_NEAR (points[c.index].z, c.z, 1e-5f) << c.index;
    }
    for (int i = 0; i < numDirections; ++i)
    {
        const double a = directions[i][0] * pi / 180.0, e = directions[i][1] * pi / 180.0;
        // Navigation azimuth: x = sin a cos e (right), y = cos a cos e (front).
        EXPECT_NEAR (points[i].x, std::sin (a) * std::cos (e), 2e-6) << i;
        EXPECT_NEAR (points[i].y, std::cos (a) * std::cos (e), 2e-6) << i;
        EXPECT_NEAR (points[i].z, std::sin (e), 2e-6) << i;
    }
}

TEST (BuiltinHrtf, DirectionsMatchTheMeasuredFile)
{
    const std::string path = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";
    sofa::File file (path);
    ASSERT_EQ (file.GetNumMeasurements(), static_cast<size_t> (numDirections));
    std::vector<double> pos (3 * numDirections);
    ASSERT_TRUE (file.ReadSourcePosition (pos.data(), numDirections, 3));
    for (int i = 0; i < numDirections; ++i)
    {
        // The file's azimuth turns counter-clockwise.
        const double sofaAzimuth = std::fmod (360.0 - directions[i][0], 360.0);
        // Wraps the difference into -180 to 180. A stored 359.9999 against 0 gives 899.9999 mod
        // 360 - 180 = -0.0001 instead of nearly a full turn.
        double diff = std::fmod (pos[3 * i] - sofaAzimuth + 540.0, 360.0) - 180.0;
        EXPECT_LT (std::fabs (diff), 5e-4) << i;
        EXPECT_NEAR (pos[3 * i + 1], directions[i][1], 1e-9) << i;
    }
}

TEST (BuiltinHrtf, FiltersAreStableWithTheGainInTheFirstSection)
{
    double largestA2 = 0.0;
    for (int i = 0; i < numDirections; ++i)
    {
        for (int s = 0; s < numSections; ++s)
        {
            const double* c = filters[i] + 5 * s;
            for (int v = 0; v < 5; ++v)
                ASSERT_TRUE (std::isfinite (c[v])) << i;
            if (s > 0)
                EXPECT_EQ (c[0], 1.0) << i << " section " << s;
            // Roots of z^2 + a1 z + a2.
            const std::complex<double> d = std::sqrt (std::complex<double> (c[3] * c[3] - 4.0 * c[4]));
            const double r1 = std::abs ((-c[3] + d) / 2.0), r2 = std::abs ((-c[3] - d) / 2.0);
            // The poles must stay within radius 0.99, inside the unit circle, with 1e-6 left for
            // rounding. The complex square root covers real and conjugate pairs alike.
            EXPECT_LE (std::max (r1, r2), 0.99 + 1e-6) << i << " section " << s;
            largestA2 = std::max (largestA2, std::fabs (c[4]));
        }
    }
    EXPECT_LT (largestA2, 1.0);
}

TEST (BuiltinHrtf, ItdsFollowTheHeadModel)
{
    for (int i = 0; i < numDirections; ++i)
    {
        const double a = directions[i][0] * pi / 180.0, e = directions[i][1] * pi / 180.0;
        const double beta = std::asin (std::sin (a) * std::cos (e));
        // The divisor is the value of beta + sin (beta) at beta = pi / 2, so a source fully to the
        // right gives 0.341544 and one fully to the left its negative.
        double model = 0.341544 * (beta + std::sin (beta)) / (pi / 2.0 + 1.0);
        // With a rounded pi, sin and cos leave tiny remainders at 180 and 90 degrees, so the model
        // is not exactly 0 there, while the table must be.
        if (directions[i][0] == 0.0 || directions[i][0] == -180.0 || directions[i][1] == 90.0)
        {
            EXPECT_EQ (itds[i], 0.0) << i;
            continue;
        }
        EXPECT_NEAR (itds[i], model, 1e-6) << i;
    }
    EXPECT_EQ (itds[314], 0.341544);
    EXPECT_EQ (itds[278], -0.341544);
    // Odd under the mirror: direction k of a ring against direction n - k.
    const auto rule = ringRule();
    for (int i = 0; i < numDirections; ++i)
    {
        const Ring& ring = rings[rule[i].ring];
        // i - k is the first index of the ring, and the modulo maps k = 0 onto itself. For i =
        // 278, k = 18, n = 72 this is 260 + 54 = 314.
        const int j = i - rule[i].k + (ring.count - rule[i].k) % ring.count;
        EXPECT_NEAR (itds[i], -itds[j], 1.5e-6) << i;
    }
}

TEST (BuiltinHrtf, LeftEarIsLouderForSourcesOnTheLeft)
{
    for (double f : { 6000.0, 10000.0 })
    {
        // Both rows belong to the same ear, for -90 and 90 degrees, so a positive gap means that
        // this ear is louder for the left source. 14 to 22 dB is a ratio of about 5 to 12.6.
        const double gap = 20.0 * std::log10 (magnitude (filters[278], f) / magnitude (filters[314], f));
        EXPECT_GE (gap, 14.0) << f;
        EXPECT_LE (gap, 22.0) << f;
    }
}
} // namespace
