// Tests of DBAP and VDBAP (space/pan/DbapPanning.h, DbapPanning2D.h, DbapPanning3D.h, VDbapPanning.h).

#include "PanLawSupport.h"

#include "dsp/common/Exception.h"
#include "space/pan/DbapPanning2D.h"
#include "space/pan/DbapPanning3D.h"
#include "space/pan/NullPanning.h"
#include "space/pan/VDbapPanning.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace
{
using namespace Vort;
using namespace pantest;

// Single-precision sums over at most 16 loudspeakers.
constexpr double kTol = 2e-6;

/** Inverse-distance gains of unit power, in double, with the plain spread
    b and over x and y only when planar. */
std::vector<double> referenceDbap (const olv::Point3& p, const olv::Point3Array& layout, double b, bool planar)
{
    // The centroid is the plain mean of the loudspeaker positions. Spread works by moving each
    // squared distance towards the squared distance to this one point.
    double cx = 0, cy = 0, cz = 0;
    for (const auto& s : layout)
    {
        cx += s.x / (double) layout.size();
        cy += s.y / (double) layout.size();
        cz += s.z / (double) layout.size();
    }
    // The planar form drops z for the loudspeakers and the centroid alike, so a source's height
    // has no influence on the 2-D reference.
    auto d2 = [&] (double x, double y, double z) {
        return (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y) + (planar ? 0.0 : (p.z - z) * (p.z - z));
    };
    std::vector<double> g;
    double power = 0;
    for (const auto& s : layout)
    {
        // With b = 0 this is the squared distance to the loudspeaker; with b = 1 it is the same
        // for all of them, which gives equal gains. The small constant keeps the division finite
        // when the source is on a loudspeaker.
        const double d = (1 - b) * d2 (s.x, s.y, s.z) + b * d2 (cx, cy, cz) + 1e-10;
        g.push_back (1 / std::sqrt (d));
        // Each gain is 1 / sqrt (d), so its square is 1 / d. Squared distances 1 and 4 give gains
        // 1 and 0.5 and power 1.25; dividing by sqrt (1.25) leaves 0.894 and 0.447.
        power += 1 / d;
    }
    for (double& v : g)
        v /= std::sqrt (power);
    return g;
}

// Corners at distance sqrt (2) from the origin, which is also the centroid. The attenuation test
// depends on that radius.
olv::Point3Array square()
{
    olv::Point3Array a (4);
    a[0] = { -1, 1, 0 };
    a[1] = { 1, 1, 0 };
    a[2] = { 1, -1, 0 };
    a[3] = { -1, -1, 0 };
    return a;
}

/** Eight loudspeakers not all in one plane and not around the origin. */
olv::Point3Array irregular()
{
    olv::Point3Array a (8);
    const float xyz[8][3] = { { 0.5f, 2, 0 },   { 3, 1, 0.2f },  { 2.5f, -1, 1 }, { -1, -2, 0.5f },
                              { -2, 0, -0.3f }, { -1.5f, 2, 1.5f }, { 1, 0, 2 },    { 0, 1, -1 } };
    for (unsigned k = 0; k < 8; ++k)
        a[k] = { xyz[k][0], xyz[k][1], xyz[k][2] };
    return a;
}

//==============================================================================
struct DbapCase
{
    const char* name;
    // Selects the class under test, and also whether the reference ignores z.
    bool threeD;
    olv::Point3 source;
    // In percent, and deliberately allowed above 100 to reach the upper limit.
    float spreadPercent;
};

const DbapCase dbapCases[] = {
    { "2d_inside", false, { 0.3f, 0.2f, 0.7f }, 0 },  { "2d_inside_spread", false, { -0.5f, 0.4f, 0 }, 35 },
    { "3d_inside", true, { 0.3f, 0.2f, 0.7f }, 0 },   { "3d_far", true, { 40, -25, 10 }, 0 },
    { "3d_spread", true, { 1.2f, -0.4f, 0.1f }, 70 }, { "3d_spread_over_100", true, { 1.2f, -0.4f, 0.1f }, 250 },
};

class DbapCases : public ::testing::TestWithParam<DbapCase> {};

TEST_P (DbapCases, GainsAreInverseDistanceOfUnitPower)
{
    const auto& c = GetParam();
    const olv::Point3Array layout = irregular();
    std::unique_ptr<DbapPanning> pan;
    if (c.threeD)
        pan.reset (new DbapPanning3D (1, 8));
    else
        pan.reset (new DbapPanning2D (1, 8));
    pan->setSpeakersPositions (layout);
    pan->setSourceSpread (0, c.spreadPercent);
    const auto g = gainsAt (*pan, c.source);
    // The reference takes a fraction, so 70 becomes 0.7 and 250 is limited to 1. It has unit power
    // everywhere, so the 2-D sources must stay inside the hull, beyond which DbapPanning2D
    // attenuates; the 3-D class is expected to keep unit power even for 3d_far.
    const auto expected = referenceDbap (c.source, layout, std::min (c.spreadPercent, 100.0f) * 0.01, ! c.threeD);
    for (unsigned k = 0; k < 8; ++k)
        EXPECT_NEAR (g[k], expected[k], kTol) << "output " << k;
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P (DbapPanning, DbapCases, ::testing::ValuesIn (dbapCases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (DbapPanning, FullSpreadFeedsEveryLoudspeakerEqually)
{
    // Eight equal gains of unit power: 1 / sqrt (8) = 0.3536.
    const float even = 1.0f / std::sqrt (8.0f);
    for (bool threeD : { false, true })
    {
        std::unique_ptr<DbapPanning> pan;
        if (threeD)
            pan.reset (new DbapPanning3D (2, 8));
        else
            pan.reset (new DbapPanning2D (2, 8));
        pan->setSpeakersPositions (irregular());
        pan->setSpread (100);
        for (float g : gainsAt (*pan, { 2, 1, 0.5f }, 1))
            EXPECT_NEAR (g, even, kTol);

        // Per-axis (100, 100, 100) % in mode 1: the same; (0, 0, 0): plain
        // DBAP over x, y and z whatever the class.
        pan->setSpread (0);
        // The plain spread is back at 0 before the mode changes, so the equal gains that follow
        // can only come from the per-axis values.
        pan->setDbapMode (1);
        pan->setSpreadByDirection ({ 100, 100, 100 });
        for (float g : gainsAt (*pan, { 2, 1, 0.5f }))
            EXPECT_NEAR (g, even, kTol);
        // This overload changes source 0 alone. The check at the end of the loop finds source 1
        // still at 1.0, which is the earlier 100 % held as a fraction.
        pan->setSpreadByDirection (0, { 0, 0, 0 });
        const auto g = gainsAt (*pan, { 2, 1, 0.5f });
        // The reference is not planar here even for DbapPanning2D, since mode 1 measures z as
        // well.
        const auto expected = referenceDbap ({ 2, 1, 0.5f }, irregular(), 0, false);
        for (unsigned k = 0; k < 8; ++k)
            EXPECT_NEAR (g[k], expected[k], kTol) << (threeD ? "3d " : "2d ") << k;
        EXPECT_EQ (pan->getSpreadByDirection (1).x, 1.0f);
    }
}

TEST (DbapPanning, PerAxisSpreadScalesEachAxis)
{
    DbapPanning3D pan (1, 8);
    pan.setSpeakersPositions (irregular());
    pan.setDbapMode (1);
    // Each percentage s leaves a factor 1 - s / 100 on its axis: 0.5 for x, 1 for y and 0 for z.
    pan.setSpreadByDirection (0, { 50, 0, 100 });
    const olv::Point3 p { 0.7f, -0.2f, 1.4f };
    // The spread scales the source-to-loudspeaker distances axis by axis:
    // the same as plain DBAP over (0.5 x, y, 0) against (0.5 s_x, s_y, 0).
    olv::Point3Array scaled = irregular();
    for (auto& s : scaled)
        s = { 0.5f * s.x, s.y, 0 };
    const auto expected = referenceDbap ({ 0.5f * p.x, p.y, 0 }, scaled, 0, false);
    const auto g = gainsAt (pan, p);
    for (unsigned k = 0; k < 8; ++k)
        EXPECT_NEAR (g[k], expected[k], kTol) << k;
}

TEST (DbapPanning, SourceOnALoudspeakerStaysFinite)
{
    DbapPanning3D pan (1, 8);
    pan.setSpeakersPositions (irregular());
    // The distance to output 3 is zero here, so an unprotected inverse would be infinite. The
    // result must be nearly all of the signal on that output.
    const auto g = gainsAt (pan, irregular()[3]);
    EXPECT_NEAR (g[3], 1.0f, 1e-4f);
    // Output 3 is replaced by 0 so that it passes; the limit applies to the other seven.
    for (unsigned k = 0; k < 8; ++k)
        EXPECT_LT (k == 3 ? 0.0f : g[k], 1e-4f) << k;
}

TEST (DbapPanning, OutsideTheHullIsAttenuated)
{
    DbapPanning2D pan (1, 4);
    pan.setSpeakersPositions (square());
    const auto g = gainsAt (pan, { 0, 3, 0 });
    const auto unit = referenceDbap ({ 0, 3, 0 }, square(), 0, true);
    // The factor is (rh + 1) / (rs + 1) = 2.414 / 4 = 0.604, which lowers the power of the row to
    // about 0.364. At rs = rh it would be 1.
    const double factor = (std::sqrt (2.0) + 1) / 4; // rh = sqrt 2, rs = 3
    for (unsigned k = 0; k < 4; ++k)
        EXPECT_NEAR (g[k], unit[k] * factor, kTol) << k;
    // Inside the hull the row keeps unit power.
    EXPECT_NEAR (sumOfSquares (gainsAt (pan, { 0.9f, -0.9f, 0 })), 1.0, kTol);
}

TEST (DbapPanning, SourceSpreadChangesThatSourceOnly)
{
    DbapPanning3D pan (2, 8);
    pan.setSpeakersPositions (irregular());
    pan.setSourcePosition (0, { 1, 1, 0 }, true, false);
    pan.setSourcePosition (1, { -1, 0.5f, 0.5f }, true, false);
    // A copy is needed, as the spread change below rewrites the panner's own gains.
    const std::vector<float> before (pan.getTargetGains().begin(), pan.getTargetGains().end());
    pan.setSourceSpread (1, 60);
    const auto& after = pan.getTargetGains();
    for (unsigned k = 0; k < 8; ++k)
        EXPECT_EQ (after[k], before[k]);
    const auto expected = referenceDbap ({ -1, 0.5f, 0.5f }, irregular(), 0.6, false);
    // Row 1 starts at element 8, after the eight gains of source 0. The 60 % spread is 0.6 in the
    // reference, and the position set earlier is still in use.
    for (unsigned k = 0; k < 8; ++k)
        EXPECT_NEAR (after[8 + k], expected[k], kTol);
}

TEST (DbapPanning, NonFiniteSpreadsAreRefused)
{
    DbapPanning2D pan (1, 4);
    pan.setSourceSpread (0, 40);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    EXPECT_THROW (pan.setSourceSpread (0, nan), olv::Exception);
    EXPECT_THROW (pan.setSpread (inf), olv::Exception);
    // Only y is invalid here. The final check that x is still 0 therefore requires all three
    // components to be tested before any of them is stored.
    EXPECT_THROW (pan.setSpreadByDirection ({ 10, nan, 10 }), olv::Exception);
    EXPECT_THROW (pan.setSpreadByDirection (0, { 10, 10, -inf }), olv::Exception);
    // The 40 % set at the start survives as 0.4, so a refused value leaves the previous one in
    // place.
    EXPECT_FLOAT_EQ (pan.getSourceBlur (0), 0.4f);
    EXPECT_EQ (pan.getSpreadByDirection (0).x, 0.0f);
}

TEST (DbapPanning, EnergyIsOneOverASweep)
{
    DbapPanning3D pan (1, 16);
    pan.setSpeakersPositions (olv::Point3Array::makeEqualAreaSphere (16));
    for (const auto& d : randomDirections (500, 3))
        for (float r : { 0.1f, 1.0f, 7.0f })
            ASSERT_NEAR (sumOfSquares (gainsAt (pan, d * r)), 1.0, kTol);
    // and it moves continuously on a circle of 2 m
    std::vector<float> previous = gainsAt (pan, aed (0, 10, 2));
    // 36000 steps of 0.01 degrees make one full circle. At 2 m a step is about 0.35 mm, so a gain
    // change above 0.1 would be a jump and not movement.
    for (int step = 1; step <= 36000; ++step)
    {
        const auto g = gainsAt (pan, aed (step * 0.01, 10, 2));
        for (size_t k = 0; k < g.size(); ++k)
            ASSERT_LE (std::fabs (g[k] - previous[k]), 0.1f);
        previous = g;
    }
}

//==============================================================================
// VDBAP on an octahedron of radius R around the origin: DBAP below 0.7 R,
// VBAP above 1.3 R, a linear blend between. VBAP on the octahedron gives
// |p_i| / |p| on the axis loudspeakers of p's octant.
std::vector<double> referenceVbap (const olv::Point3& p)
{
    const double len = std::sqrt ((double) p.x * p.x + (double) p.y * p.y + (double) p.z * p.z);
    std::vector<double> g (6, 0.0);
    // Outputs are ordered +x, -x, +y, -y, +z, -z. For p = (0, 3, -4) the length is 5, so output 2
    // gets 0.6 and output 5 gets 0.8, with squares adding to 1. p must not be the origin, where
    // the length is zero.
    g[p.x >= 0 ? 0 : 1] += std::fabs (p.x) / len;
    g[p.y >= 0 ? 2 : 3] += std::fabs (p.y) / len;
    g[p.z >= 0 ? 4 : 5] += std::fabs (p.z) / len;
    return g;
}

TEST (DbapPanning, VdbapBlendsByDistanceToTheCentroid)
{
    // Two radii show that the blend limits scale with the layout and are not fixed distances.
    for (float radius : { 1.0f, 3.0f })
        for (double fraction : { 0.5, 1.0, 1.5 })
        {
            std::unique_ptr<Pan> made (Pan::createPanner (1, 6, Pan::vdbap, Pan::direct));
            // The factory returns the base type, while getMaxDistance is called on VDbapPanning.
            // The cast also verifies which class was made.
            auto* pan = dynamic_cast<VDbapPanning*> (made.get());
            ASSERT_NE (pan, nullptr);
            pan->setSpeakersPositions (octahedron (radius));
            EXPECT_FLOAT_EQ (pan->getMaxDistance(), radius);
            const olv::Point3 dir = aed (30, 20);
            const olv::Point3 p = dir * (float) (fraction * radius);
            // The fractions 0.5, 1.0 and 1.5 give t = 0, 0.5 and 1: pure DBAP, an even mix and
            // pure VBAP. The gains themselves are mixed, and the mix is not brought back to unit
            // power.
            const double t = fraction < 0.7 ? 0.0 : fraction > 1.3 ? 1.0 : (fraction - 0.7) / 0.6;
            const auto vbap = referenceVbap (p);
            const auto dbap = referenceDbap (p, octahedron (radius), 0, false);
            const auto g = gainsAt (*pan, p);
            for (unsigned k = 0; k < 6; ++k)
                EXPECT_NEAR (g[k], t * vbap[k] + (1 - t) * dbap[k], 1e-5)
                    << "radius " << radius << " at " << fraction << " output " << k;
        }
}

TEST (DbapPanning, VdbapWithoutALayoutTakesVbapEverywhere)
{
    VDbapPanning pan (1, 6);
    EXPECT_EQ (pan.getMaxDistance(), 0.0f);
    // No layout: VBAP over the default (flat) layout is silent, never NaN,
    // the centroid included.
    for (const olv::Point3& p : { olv::Point3 (0, 0, 0), olv::Point3 (0, 1, 0), olv::Point3 (2, -1, 3) })
        for (float g : gainsAt (pan, p))
            EXPECT_EQ (g, 0.0f);
    // A planar layout is the VBAP part's rejection.
    olv::Point3Array ring (6);
    for (unsigned k = 0; k < 6; ++k)
        ring[k] = aed (60.0 * k, 0);
    EXPECT_THROW (pan.setSpeakersPositions (ring), olv::Exception);
    pan.setSpeakersPositions (octahedron (2));
    // The source is at 2.5 times the layout radius, in the pure VBAP range, so unit power shows
    // that a valid layout works again after the rejected one.
    EXPECT_NEAR (sumOfSquares (gainsAt (pan, { 0, 0, 5 })), 1.0, kTol);
}
} // namespace
