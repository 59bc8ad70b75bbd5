// Points, spherical triples, the angle wrap and the coordinate formats.

#include "dsp/geometry/Angles.h"
#include "dsp/geometry/Point3.h"
#include "dsp/geometry/SphericalPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using olv::Point3;
using olv::SphericalPoint;
namespace C = olv::Coordinates;

namespace
{
// The wrap exactly as the loop of whole turns (add while below 0, then
// subtract while at or above the turn), for comparison.
float literalWrap (float v, float turn)
{
    while (v < 0.0f)
        v += turn;
    while (v >= turn)
        v -= turn;
    return v;
}

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }

constexpr float kTol = 2e-5f; // single-precision trigonometry on unit-sized values

void expectNear (const Point3& p, float x, float y, float z, float tol = kTol)
{
    EXPECT_NEAR (p.x, x, tol);
    EXPECT_NEAR (p.y, y, tol);
    EXPECT_NEAR (p.z, z, tol);
}
} // namespace

TEST (Coordinates, WrapMatchesTheLoopOfWholeTurnsBitForBit)
{
    for (const float turn : { 360.0f, olv::angles::twoPi })
        for (int i = -40000; i <= 40000; ++i)
        {
            // 0.0137 turn steps: covers +-11 turns, exact multiples and values
            // just below zero and just below a whole turn.
            const float v = static_cast<float> (i) * turn * 0.00027f;
            for (const float w : { v, std::nextafter (v, -1e30f), std::nextafter (v, 1e30f) })
                ASSERT_TRUE (sameBits (olv::angles::wrapIntoTurn (w, turn), literalWrap (w, turn))) << w << " turn " << turn;
        }
    // Far outside the few turns the loop is run for, the remainder still
    // gives the loop's result (each step of the loop is exact there).
    for (int i = -3000; i <= 3000; ++i)
    {
        const float v = static_cast<float> (i) * 333.37f + 0.001f * static_cast<float> (i % 7);
        ASSERT_TRUE (sameBits (olv::angles::wrap360 (v), literalWrap (v, 360.0f))) << v;
    }
    for (const float v : { -0.0f, 0.0f, -1e-8f, -720.0f, 720.0f, 359.99997f, -359.99997f, -5760.0f, 5760.0f, -1e-3f - 7200.0f })
        EXPECT_TRUE (sameBits (olv::angles::wrap360 (v), literalWrap (v, 360.0f))) << v;
}

TEST (Coordinates, WrapEndsForHugeAndNonFiniteAngles)
{
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE (std::isnan (olv::angles::wrap360 (inf)));
    EXPECT_TRUE (std::isnan (olv::angles::wrap360 (-inf)));
    EXPECT_TRUE (std::isnan (olv::angles::wrapTwoPi (std::nanf (""))));
    // Far beyond where adding a turn changes the value: the exact remainder.
    for (const float v : { 1e20f, -1e20f, 3.4e38f, -3.4e38f, 1e9f })
    {
        const float w = olv::angles::wrap360 (v);
        EXPECT_GE (w, 0.0f) << v;
        EXPECT_LT (w, 360.0f) << v;
        EXPECT_NEAR (w, static_cast<float> (std::fmod (std::fmod (static_cast<double> (v), 360.0) + 360.0, 360.0)), 1e-3f) << v;
    }
}

TEST (Coordinates, AzimuthAndElevationFollowTheNavigationConvention)
{
    struct Case { const char* name; Point3 p; float azimuth; float elevation; };
    const Case cases[] = {
        { "right", { 1, 0, 0 }, 90.0f, 0.0f },
        { "left", { -1, 0, 0 }, -90.0f, 0.0f },
        { "back is -180", { 0, -1, 0 }, -180.0f, 0.0f },
        { "front", { 0, 1, 0 }, 0.0f, 0.0f },
        { "origin reads atan2(0, 0)", { 0, 0, 0 }, 90.0f, 0.0f },
        { "up", { 0, 0, 2 }, 90.0f, 90.0f },
        { "front-right low", { 1, 1, -std::sqrt (2.0f) }, 45.0f, -45.0f },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (c.p.getAzimuth(), c.azimuth, 1e-4f) << c.name;
        EXPECT_NEAR (c.p.getElevation(), c.elevation, 1e-4f) << c.name;
    }
}

TEST (Coordinates, NavigationAzimuthAndRadians)
{
    EXPECT_FLOAT_EQ (C::navigationAzimuthToRadians (0.0f), olv::angles::halfPi);
    EXPECT_EQ (C::navigationAzimuthToRadians (540.0f), C::navigationAzimuthToRadians (180.0f));
    EXPECT_EQ (C::radiansToNavigationAzimuth (C::navigationAzimuthToRadians (180.0f)), -180.0f);
    EXPECT_NEAR (C::navigationAzimuthToRadians (90.0f), 0.0f, 1e-6f);
    EXPECT_NEAR (C::radiansToNavigationAzimuth (-olv::angles::halfPi), 180.0f - 360.0f, 1e-4f);
}

TEST (Coordinates, SphericalPointConventionsAndNormalisation)
{
    const float pi = olv::angles::pi;
    struct Case { const char* name; int convention; float a, d, e; float azimuth, distance, elevation; };
    const Case cases[] = {
        { "radians as given", 0, 1.0f, 2.0f, 0.5f, 1.0f, 2.0f, 0.5f },
        { "navigation degrees", 1, 90.0f, 1.0f, 30.0f, 0.0f, 1.0f, pi / 6 },
        { "other convention keeps the distance only", 7, 1.0f, 3.0f, 1.0f, 0.0f, 3.0f, 0.0f },
        { "elevation over the pole", 0, 0.0f, 1.0f, 2.0f, -pi, 1.0f, pi - 2.0f },
        { "negative distance folds", 0, 0.5f, -2.0f, 0.25f, 0.5f - pi, 2.0f, -0.25f },
        { "azimuth into [-pi, pi)", 0, 3.0f * pi, 1.0f, 0.0f, -pi, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        const SphericalPoint s (c.convention, c.a, c.d, c.e);
        EXPECT_NEAR (s.azimuth, c.azimuth, 1e-5f) << c.name;
        EXPECT_NEAR (s.distance, c.distance, 1e-6f) << c.name;
        EXPECT_NEAR (s.elevation, c.elevation, 1e-5f) << c.name;
        EXPECT_GE (s.azimuth, -pi) << c.name;
        EXPECT_LT (s.azimuth, pi) << c.name;
    }
}

TEST (Coordinates, SphericalPointOfNavigationDegreesMatchesTheClosedForm)
{
    // x = d cos e sin a, y = d cos e cos a, z = d sin e (a navigation azimuth).
    for (float a = -540.0f; a <= 540.0f; a += 15.0f)
        for (float e = -180.0f; e <= 180.0f; e += 15.0f)
            for (const float d : { 0.0f, 1.0f, 2.5f, -1.5f })
            {
                const Point3 p = C::sphericalToCartesian (SphericalPoint (1, a, d, e));
                const double ar = a * M_PI / 180.0, er = e * M_PI / 180.0;
                const float tol = 2e-5f * (1.0f + std::fabs (d));
                ASSERT_NEAR (p.x, d * std::cos (er) * std::sin (ar), tol) << a << " " << e << " " << d;
                ASSERT_NEAR (p.y, d * std::cos (er) * std::cos (ar), tol) << a << " " << e << " " << d;
                ASSERT_NEAR (p.z, d * std::sin (er), tol) << a << " " << e << " " << d;
            }
}

TEST (Coordinates, PointSetters)
{
    Point3 p (0, 1, 0);
    p.setAzimuth (90.0f);
    expectNear (p, 1, 0, 0);
    p.incrementAzimuth (-180.0f);
    expectNear (p, -1, 0, 0);
    p.setDistance (3.0f);
    expectNear (p, -3, 0, 0, 1e-5f * 3);
    p.setElevation (30.0f);
    expectNear (p, -3 * std::cos (M_PI / 6), 0, 1.5f, 1e-4f);
    p.incrementElevation (15.0f);
    EXPECT_NEAR (p.getElevation(), 45.0f, 1e-3f);

    Point3 origin;
    origin.setDistance (2.0f);
    expectNear (origin, 2, 0, 0); // the origin reads azimuth atan2(0, 0) = 0

    // Over the top: azimuth 180, elevation 80.
    Point3 q (0, 1, 0);
    q.setElevation (100.0f);
    EXPECT_NEAR (std::fabs (q.getAzimuth()), 180.0f, 1e-3f);
    EXPECT_NEAR (q.getElevation(), 80.0f, 1e-3f);
    EXPECT_NEAR (q.getDistance(), 1.0f, 1e-6f);

    // Below the bottom, and a full extra turn.
    Point3 r (1, 0, 0);
    r.setElevation (-100.0f - 360.0f);
    EXPECT_NEAR (r.getAzimuth(), -90.0f, 1e-3f);
    EXPECT_NEAR (r.getElevation(), -80.0f, 1e-3f);

    Point3 s (0, 0, 0);
    s.incrementElevation (10.0f); // origin: elevation 0 + 10, distance 0
    expectNear (s, 0, 0, 0);
}

TEST (Coordinates, PointSettersIgnoreNonFiniteArguments)
{
    const float bad[] = { std::nanf (""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    using Setter = void (Point3::*) (float);
    const Setter setters[] = { &Point3::setAzimuth, &Point3::setAzimuthInRadians, &Point3::incrementAzimuth,
                               &Point3::setElevation, &Point3::setElevationInRadians, &Point3::incrementElevation,
                               &Point3::setDistance };
    for (const Setter s : setters)
        for (const float v : bad)
        {
            Point3 p (0.25f, -0.5f, 2.0f);
            (p.*s) (v);
            EXPECT_EQ (p, Point3 (0.25f, -0.5f, 2.0f));
        }
}
