// Tests of space/pan/AngularLaw.h: the angular (cosine/sine) law.

#include "space/pan/AngularLaw.h"

#include "space/geometry/Layouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using namespace Vort;

// Navigation azimuth in degrees (0 front, clockwise) to a point on the unit circle.
olv::Point3 atAzimuth (double degrees, double distance = 1.0, double z = 0.0)
{
    const double a = degrees * M_PI / 180.0;
    return olv::Point3 ((float) (distance * std::sin (a)), (float) (distance * std::cos (a)), (float) z);
}

std::vector<float> gainsFor (const std::vector<olv::Point3>& speakers, const olv::Point3& source)
{
    std::vector<AngularLaw::Entry> table (speakers.size());
    const unsigned count = AngularLaw::buildTable (speakers.data(), (unsigned) speakers.size(), table.data());
    std::vector<float> gains (speakers.size(), -1.0f);
    AngularLaw::computeGains (table.data(), count, (unsigned) speakers.size(), source, gains.data());
    return gains;
}

constexpr float kTol = 1e-5f; // single-precision trigonometry

TEST (AngularPanning, StereoPairClosedForms)
{
    const std::vector<olv::Point3> stereo { atAzimuth (-30), atAzimuth (30) };
    struct Case { const char* name; olv::Point3 source; float g0, g1; };
    const float h = (float) std::sqrt (0.5);
    const Case cases[] = {
        { "front", atAzimuth (0), h, h },
        { "behind", atAzimuth (180), h, h },   // halfway along the 300-degree arc through the back
        { "onLeft", atAzimuth (-30), 1, 0 },
        { "onRight", atAzimuth (30, 3.0), 0, 1 },
        { "elevatedFront", atAzimuth (0, 2.0, 5.0), h, h },
        // origin: angle 0, i.e. +x (navigation 90): 60 degrees along the 300-degree arc from 30 to -30
        { "origin", { 0, 0, 0 }, (float) std::sin (M_PI / 2 * 60 / 300), (float) std::cos (M_PI / 2 * 60 / 300) },
        // 15 degrees: a quarter of the 60-degree front arc from +30 (lower in math angle) to -30
        { "quarter", atAzimuth (15), (float) std::sin (M_PI / 2 * 0.25), (float) std::cos (M_PI / 2 * 0.25) },
    };
    for (const auto& c : cases)
    {
        const auto g = gainsFor (stereo, c.source);
        EXPECT_NEAR (g[0], c.g0, kTol) << c.name;
        EXPECT_NEAR (g[1], c.g1, kTol) << c.name;
    }
}

TEST (AngularPanning, FewAndSharedLoudspeakers)
{
    // No output: nothing written.
    std::vector<float> none { 7.0f };
    AngularLaw::computeGains (nullptr, 0, 0, atAzimuth (10), none.data());
    EXPECT_EQ (none[0], 7.0f);

    EXPECT_EQ (gainsFor ({ atAzimuth (90) }, atAzimuth (-90)), std::vector<float> { 1.0f });

    // Two of three at one angle: the later one is kept, the earlier stays silent.
    const auto g = gainsFor ({ atAzimuth (-30), atAzimuth (-30, 2.0), atAzimuth (30) }, atAzimuth (-30));
    EXPECT_EQ (g[0], 0.0f);
    EXPECT_NEAR (g[1], 1.0f, kTol);
    EXPECT_NEAR (g[2], 0.0f, kTol);

    // Every loudspeaker at one angle: the kept one plays at 1.
    EXPECT_EQ (gainsFor ({ atAzimuth (45), atAzimuth (45, 3.0) }, atAzimuth (100)), (std::vector<float> { 0, 1 }));
}

TEST (AngularPanning, GainsHaveUnitPowerOnRandomRings)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<double> azimuth (-180.0, 180.0);
    for (unsigned n = 2; n <= 12; ++n)
    {
        std::vector<olv::Point3> ring;
        for (unsigned k = 0; k < n; ++k)
            ring.push_back (atAzimuth (azimuth (random), 1.0 + k));
        for (int a = 0; a < 360; ++a)
        {
            const auto g = gainsFor (ring, atAzimuth (a));
            double power = 0.0;
            int nonZero = 0;
            for (float v : g)
            {
                EXPECT_GE (v, -kTol);
                power += (double) v * v;
                nonZero += std::fabs (v) > 1e-6f;
            }
            EXPECT_NEAR (power, 1.0, 1e-5) << n << " " << a;
            EXPECT_LE (nonZero, 2) << n << " " << a;
        }
    }
}

TEST (AngularPanning, SourceMovesLinearlyInAngleAcrossItsArc)
{
    // Default square: -45, 45, 135, -135. Between 45 and 135 the source at
    // navigation azimuth 45 + 90 u gets cos and sin of u pi/2.
    const olv::Point3Array layout = defaultLayout (4);
    const std::vector<olv::Point3> square (layout.begin(), layout.end());
    for (double u = 0.0; u <= 1.0; u += 0.125)
    {
        const auto g = gainsFor (square, atAzimuth (45.0 + 90.0 * u));
        // math angle decreases clockwise: the lower entry is the loudspeaker at 135
        EXPECT_NEAR (g[2], std::cos (M_PI / 2 * (1.0 - u)), 2e-5) << u;
        EXPECT_NEAR (g[1], std::sin (M_PI / 2 * (1.0 - u)), 2e-5) << u;
    }
}
} // namespace
