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
    // This loop has to run first: a tiny negative such as -1e-8 plus 360 rounds to 360 itself,
    // which the second loop then brings to 0.
    while (v < 0.0f)
        v += turn;
    // Finite values of moderate size only: once a turn is too small to change v, or v is infinite,
    // this would never end.
    while (v >= turn)
        v -= turn;
    return v;
}

// Compares the bytes, because == would take -0 and +0 as equal and would never match a NaN with
// itself.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }

constexpr float kTol = 2e-5f; // single-precision trigonometry on unit-sized values

// Pass a wider tolerance for points further out, where single-precision errors grow with the
// distance.
void expectNear (const Point3& p, float x, float y, float z, float tol = kTol)
{
    EXPECT_NEAR (p.x, x, tol);
    EXPECT_NEAR (p.y, y, tol);
    EXPECT_NEAR (p.z, z, tol);
}
} // namespace

TEST (Coordinates, WrapMatchesTheLoopOfWholeTurnsBitForBit)
{
    // Both turns in use are covered: degrees and radians.
    for (const float turn : { 360.0f, olv::angles::twoPi })
        for (int i = -40000; i <= 40000; ++i)
        {
            // 0.0137 turn steps: covers +-11 turns, exact multiples and values
            // just below zero and just below a whole turn.
            const float v = static_cast<float> (i) * turn * 0.00027f;
            // The two adjacent floats put a value directly on either side of a multiple of the
            // turn, where rounding decides between 0 and almost a full turn.
            for (const float w : { v, std::nextafter (v, -1e30f), std::nextafter (v, 1e30f) })
                ASSERT_TRUE (sameBits (olv::angles::wrapIntoTurn (w, turn), literalWrap (w, turn))) << w << " turn " << turn;
        }
    // Far outside the few turns the loop is run for, the remainder still
    // gives the loop's result (each step of the loop is exact there).
    for (int i = -3000; i <= 3000; ++i)
    {
        // Reaches about 1,000,110 on either side, close to 2,800 turns.
        const float v = static_cast<float> (i) * 333.37f + 0.001f * static_cast<float> (i % 7);
        ASSERT_TRUE (sameBits (olv::angles::wrap360 (v), literalWrap (v, 360.0f))) << v;
    }
    // Edge values: -0.0f enters neither loop and must keep its sign bit, while -720 is raised by
    // two turns and ends at +0.
    for (const float v : { -0.0f, 0.0f, -1e-8f, -720.0f, 720.0f, 359.99997f, -359.99997f, -5760.0f, 5760.0f, -1e-3f - 7200.0f })
        EXPECT_TRUE (sameBits (olv::angles::wrap360 (v), literalWrap (v, 360.0f))) << v;
}

// literalWrap cannot serve as the reference here, as its loops would not end for these inputs, so
// range and remainder are checked instead.
TEST (Coordinates, WrapEndsForHugeAndNonFiniteAngles)
{
    const float inf = std::numeric_limits<float>::infinity();
    // An infinite angle has no remainder, so the result is NaN, and the call must return at all.
    EXPECT_TRUE (std::isnan (olv::angles::wrap360 (inf)));
    EXPECT_TRUE (std::isnan (olv::angles::wrap360 (-inf)));
    EXPECT_TRUE (std::isnan (olv::angles::wrapTwoPi (std::nanf (""))));
    // Far beyond where adding a turn changes the value: the exact remainder.
    for (const float v : { 1e20f, -1e20f, 3.4e38f, -3.4e38f, 1e9f })
    {
        const float w = olv::angles::wrap360 (v);
        EXPECT_GE (w, 0.0f) << v;
        EXPECT_LT (w, 360.0f) << v;
        // The inner fmod keeps the sign of v, so a turn is added and the remainder taken again:
        // -280 becomes 80. Doubles hold each of these floats exactly.
        EXPECT_NEAR (w, static_cast<float> (std::fmod (std::fmod (static_cast<double> (v), 360.0) + 360.0, 360.0)), 1e-3f) << v;
    }
}

TEST (Coordinates, AzimuthAndElevationFollowTheNavigationConvention)
{
    struct Case { const char* name; Point3 p; float azimuth; float elevation; };
    // The expected azimuth is 90 minus atan2(y, x) in degrees, brought into [-180, 180). For the
    // back, atan2 gives -90, so 180 turns into -180; for the origin it gives 0, so the azimuth is
    // 90.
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
    // Navigation angles start at the front and run clockwise, mathematical ones start at +x and
    // run counterclockwise, so 0 degrees is a quarter turn.
    EXPECT_FLOAT_EQ (C::navigationAzimuthToRadians (0.0f), olv::angles::halfPi);
    // 540 and 180 are one whole turn apart, and the wrap is exact, so the radians must be
    // identical.
    EXPECT_EQ (C::navigationAzimuthToRadians (540.0f), C::navigationAzimuthToRadians (180.0f));
    // 180 does not come back as 180, since the navigation range is half open and holds -180
    // instead.
    EXPECT_EQ (C::radiansToNavigationAzimuth (C::navigationAzimuthToRadians (180.0f)), -180.0f);
    EXPECT_NEAR (C::navigationAzimuthToRadians (90.0f), 0.0f, 1e-6f);
    EXPECT_NEAR (C::radiansToNavigationAzimuth (-olv::angles::halfPi), 180.0f - 360.0f, 1e-4f);
}

TEST (Coordinates, SphericalPointConventionsAndNormalisation)
{
    const float pi = olv::angles::pi;
    // The constructor takes its values in the order azimuth, distance, elevation; the fields after
    // them are the normalised result, in radians.
    struct Case { const char* name; int convention; float a, d, e; float azimuth, distance, elevation; };
    // An elevation of 2.0 is past the pole at pi / 2, so it folds to pi - 2.0 and the azimuth
    // turns by pi. A distance of -2 becomes 2 in the opposite direction: azimuth 0.5 - pi,
    // elevation -0.25.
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
        // Strictly below pi, so that each direction has one azimuth and not two.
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
                // The reference uses the raw angles in double precision. Sine and cosine need no
                // folding, so elevations past the pole and negative distances test that
                // normalising leaves the position unchanged.
                const double ar = a * M_PI / 180.0, er = e * M_PI / 180.0;
                // The allowed error grows with the distance, and the 1 keeps it above zero when d
                // is 0.
                const float tol = 2e-5f * (1.0f + std::fabs (d));
                ASSERT_NEAR (p.x, d * std::cos (er) * std::sin (ar), tol) << a << " " << e << " " << d;
                ASSERT_NEAR (p.y, d * std::cos (er) * std::cos (ar), tol) << a << " " << e << " " << d;
                ASSERT_NEAR (p.z, d * std::sin (er), tol) << a << " " << e << " " << d;
            }
}

TEST (Coordinates, PointSetters)
{
    // The steps build on each other: each setter works on the point the one before it left, so
    // their order matters.
    Point3 p (0, 1, 0);
    p.setAzimuth (90.0f);
    expectNear (p, 1, 0, 0);
    // 90 - 180 = -90, which is the left.
    p.incrementAzimuth (-180.0f);
    expectNear (p, -1, 0, 0);
    p.setDistance (3.0f);
    expectNear (p, -3, 0, 0, 1e-5f * 3);
    // Azimuth and distance 3 are kept: x = -3 cos 30 and z = 3 sin 30 = 1.5.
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
    // 180 and -180 are the same direction, and rounding may give a value near either, so the sign
    // is dropped.
    EXPECT_NEAR (std::fabs (q.getAzimuth()), 180.0f, 1e-3f);
    EXPECT_NEAR (q.getElevation(), 80.0f, 1e-3f);
    EXPECT_NEAR (q.getDistance(), 1.0f, 1e-6f);

    // Below the bottom, and a full extra turn.
    Point3 r (1, 0, 0);
    // -460 is -100 after the extra turn. That folds to elevation -80, and the azimuth of 90 turns
    // by 180 to 270, read as -90.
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
    // All of these share one signature, so a new setter that takes a float can be added to the
    // table.
    const Setter setters[] = { &Point3::setAzimuth, &Point3::setAzimuthInRadians, &Point3::incrementAzimuth,
                               &Point3::setElevation, &Point3::setElevationInRadians, &Point3::incrementElevation,
                               &Point3::setDistance };
    for (const Setter s : setters)
        for (const float v : bad)
        {
            Point3 p (0.25f, -0.5f, 2.0f);
            (p.*s) (v);
            // Exact equality: the setter has to return before it recomputes the point, as a trip
            // through the angles could change the last bits.
            EXPECT_EQ (p, Point3 (0.25f, -0.5f, 2.0f));
        }
}

//==============================================================================
// Coordinate formats

#include "FixtureCsv.h"
#include "dsp/geometry/Coordinates.h"

using C::Format;

namespace
{
// Distance between two angles in degrees, from 0 to 180, whatever turns they were written with.
// For 179.5 and -179.5 the difference of 359 becomes -1, and the result is 1.
float circularDifference (double a, double b)
{
    double d = std::fmod (a - b, 360.0);
    if (d > 180.0)
        d -= 360.0;
    if (d < -180.0)
        d += 360.0;
    return static_cast<float> (std::fabs (d));
}
} // namespace

TEST (Coordinates, AbsoluteFormatsReadAsTheClosedForm)
{
    const auto rows = geometrytest::readCsv ("coordinates_read.csv", true);
    ASSERT_GT (rows.size(), 1000u);
    // Each row has a format name, three input values and the expected x, y, z at 3 to 5.
    for (const auto& r : rows)
    {
        const Format f = C::formatFromString (r.name);
        // An unknown name reads as aed, so a misspelt fixture row would be tested as the wrong
        // format if the name were not compared.
        ASSERT_EQ (C::formatToString (f), r.name);
        const float v[3] = { static_cast<float> (r.values[0]), static_cast<float> (r.values[1]), static_cast<float> (r.values[2]) };
        for (const bool asDouble : { false, true })
        {
            Point3 p (7.0f, 8.0f, 9.0f); // absolute formats ignore the current point
            const double dv[3] = { r.values[0], r.values[1], r.values[2] };
            // The double call passes 3 values even for two-value formats, which must ignore the
            // surplus; the float call passes the exact count.
            ASSERT_TRUE (asDouble ? C::fromFormat (p, f, dv, 3) : C::fromFormat (p, f, v, static_cast<unsigned> (C::getNumValues (f))));
            // The distance is in slot 1 or slot 2 depending on the format, so both widen the
            // tolerance.
            const float tol = 3e-5f * (1.0f + std::fabs (v[1]) + std::fabs (v[2]));
            ASSERT_NEAR (p.x, r.values[3], tol) << r.name << " " << v[0] << " " << v[1] << " " << v[2];
            ASSERT_NEAR (p.y, r.values[4], tol) << r.name << " " << v[0] << " " << v[1] << " " << v[2];
            ASSERT_NEAR (p.z, r.values[5], tol) << r.name << " " << v[0] << " " << v[1] << " " << v[2];
        }
    }
}

TEST (Coordinates, RelativeFormatsChangeTheCurrentPoint)
{
    const auto rows = geometrytest::readCsv ("coordinates_relative.csv", true);
    ASSERT_GT (rows.size(), 100u);
    // Columns 0 to 2 are the point before the change, 3 and 4 the values, 5 to 7 the point after
    // it.
    for (const auto& r : rows)
    {
        const Format f = C::formatFromString (r.name);
        ASSERT_EQ (C::formatToString (f), r.name);
        Point3 p (static_cast<float> (r.values[0]), static_cast<float> (r.values[1]), static_cast<float> (r.values[2]));
        const float v[2] = { static_cast<float> (r.values[3]), static_cast<float> (r.values[4]) };
        // Two values are passed throughout; formats that need one ignore the second.
        ASSERT_TRUE (C::fromFormat (p, f, v, 2));
        const float scale = 1.0f + std::fabs (static_cast<float> (r.values[5])) + std::fabs (static_cast<float> (r.values[6]))
                            + std::fabs (static_cast<float> (r.values[7]));
        const float tol = 4e-5f * scale;
        EXPECT_NEAR (p.x, r.values[5], tol) << r.name << " v " << v[0];
        EXPECT_NEAR (p.y, r.values[6], tol) << r.name << " v " << v[0];
        EXPECT_NEAR (p.z, r.values[7], tol) << r.name << " v " << v[0];
    }
}

TEST (Coordinates, WrittenFormatsMatchTheReference)
{
    const auto rows = geometrytest::readCsv ("coordinates_write.csv", false);
    ASSERT_GT (rows.size(), 100u);
    for (const auto& r : rows)
    {
        const Point3 p (static_cast<float> (r.values[0]), static_cast<float> (r.values[1]), static_cast<float> (r.values[2]));
        // After the point come its navigation azimuth, elevation, distance and the mathematical
        // angle in degrees.
        const double az = r.values[3], el = r.values[4], d = r.values[5], mathDeg = r.values[6];
        const float angleTol = 2e-3f, distTol = 2e-6f * static_cast<float> (d);
        // Reused for each format below: a successful toFormat replaces the contents, so sizes go
        // from 3 to 2 and back.
        olv::Vector<float> out;
        ASSERT_TRUE (C::toFormat (out, p, Format::aed));
        ASSERT_EQ (out.size(), 3u);
        // A plain difference would fail near the back, where -180 and 179.999 are almost the same
        // direction.
        EXPECT_LT (circularDifference (out[0], az), angleTol) << p.x << " " << p.y << " " << p.z;
        EXPECT_GE (out[0], -180.0f);
        EXPECT_LT (out[0], 180.0f);
        EXPECT_NEAR (out[1], el, angleTol);
        EXPECT_NEAR (out[2], d, distTol);

        ASSERT_TRUE (C::toFormat (out, p, Format::ade));
        EXPECT_LT (circularDifference (out[0], az), angleTol);
        EXPECT_NEAR (out[1], d, distTol);
        EXPECT_NEAR (out[2], el, angleTol);

        ASSERT_TRUE (C::toFormat (out, p, Format::vort3));
        // vort3 counts its azimuth counterclockwise, so the sign is reversed.
        EXPECT_LT (circularDifference (out[0], -az), angleTol);
        EXPECT_NEAR (out[1], d, distTol);
        EXPECT_NEAR (out[2], el, angleTol);

        ASSERT_TRUE (C::toFormat (out, p, Format::wfs));
        ASSERT_EQ (out.size(), 2u);
        EXPECT_GE (out[0], 0.0f);
        EXPECT_LT (out[0], 360.0f);
        // The navigation azimuth is 90 - mathDeg, so its negative is mathDeg - 90, the same
        // direction as mathDeg + 270.
        EXPECT_LT (circularDifference (out[0], mathDeg + 270.0), angleTol);
        EXPECT_LT (circularDifference (out[0], -az), angleTol); // counterclockwise from the front
        EXPECT_NEAR (out[1], d, distTol);

        ASSERT_TRUE (C::toFormat (out, p, Format::sofaspherical));
        EXPECT_GE (out[0], 0.0f);
        EXPECT_LT (out[0], 360.0f);
        EXPECT_LT (circularDifference (out[0], -az), angleTol);
        EXPECT_NEAR (out[1], el, angleTol);
        EXPECT_NEAR (out[2], d, distTol);

        // Whatever follows it, the azimuth is the first value in these three.
        for (const Format f : { Format::ae, Format::ad, Format::az })
        {
            ASSERT_TRUE (C::toFormat (out, p, f));
            ASSERT_EQ (out.size(), static_cast<size_t> (C::getNumValues (f)));
            EXPECT_LT (circularDifference (out[0], az), angleTol);
        }
        ASSERT_TRUE (C::toFormat (out, p, Format::xy));
        EXPECT_EQ (out.size(), 2u);
        EXPECT_EQ (out[1], p.y);
    }
}

TEST (Coordinates, WrittenFormatsReadBackToThePoint)
{
    const Format written[] = { Format::xyz, Format::ade, Format::aed, Format::vort3, Format::wfs,
                               Format::sofacartesian, Format::sofaspherical, Format::xy, Format::ad };
    // All heights are 0, since xy, ad and wfs carry no z and could not bring one back.
    const Point3 points[] = { { 0.3f, -2.0f, 0.0f }, { -1.0f, 0.5f, 0.0f }, { 0.0f, 1.0f, 0.0f }, { 2.0f, 0.0f, 0.0f } };
    for (const Format f : written)
        for (const Point3& p : points)
        {
            olv::Vector<float> v;
            ASSERT_TRUE (C::toFormat (v, p, f));
            Point3 q;
            ASSERT_TRUE (C::fromFormat (q, f, v.data(), static_cast<unsigned> (v.size()))) << C::formatToString (f);
            EXPECT_NEAR (q.x, p.x, 1e-5f) << C::formatToString (f);
            EXPECT_NEAR (q.y, p.y, 1e-5f) << C::formatToString (f);
            EXPECT_NEAR (q.z, p.z, 1e-5f) << C::formatToString (f);
        }
    // Three-dimensional points through the 3-value formats.
    for (const Format f : { Format::xyz, Format::ade, Format::aed, Format::vort3, Format::sofaspherical })
    {
        const Point3 p (0.4f, -0.7f, 1.3f);
        olv::Vector<float> v;
        ASSERT_TRUE (C::toFormat (v, p, f));
        Point3 q;
        ASSERT_TRUE (C::fromFormat (q, f, v.data(), 3));
        EXPECT_NEAR ((q - p).getDistance(), 0.0f, 2e-5f) << C::formatToString (f);
    }
}

TEST (Coordinates, SpecialValuesOfTheFormats)
{
    struct Case { const char* name; Format format; Point3 start; std::vector<float> values; Point3 expected; };
    // Traced by hand: ae 30, 0 gives x = sin 30 and y = cos 30, and aed 0, 120, 1 gives y = cos
    // 120 = -0.5 and z = sin 120. The floor for dist keeps the direction, which a point at exactly
    // 0 would lose.
    const Case cases[] = {
        { "ae keeps distance 1", Format::ae, {}, { 30, 0 }, { 0.5f, 0.8660254f, 0 } },
        { "aed elevation folds over the top", Format::aed, {}, { 0, 120, 1 }, { 0, -0.5f, 0.8660254f } },
        { "ade negative distance folds", Format::ade, {}, { 0, -1, 0 }, { 0, -1, 0 } },
        { "dist 0 is floored", Format::dist, { 0, 2, 0 }, { 0 }, { 0, 0.00001f, 0 } },
        { "dist takes the magnitude", Format::dist, { 0, 2, 0 }, { -3 }, { 0, 3, 0 } },
        { "dist on the origin goes along +x", Format::dist, {}, { 2 }, { 2, 0, 0 } },
        { "extra values are ignored", Format::xy, { 1, 1, 1 }, { 4, 5, 6, 7 }, { 4, 5, 0 } },
        { "x++ adds", Format::xIncrement, { 1, 1, 1 }, { 2 }, { 3, 1, 1 } },
        { "azimelev keeps the distance", Format::azimelev, { 0, 2, 0 }, { 90, 0 }, { 2, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        Point3 p = c.start;
        ASSERT_TRUE (C::fromFormat (p, c.format, c.values.data(), static_cast<unsigned> (c.values.size()))) << c.name;
        // The tolerance is finer than the 0.00001 floor, so a result of 0 would be noticed.
        EXPECT_NEAR (p.x, c.expected.x, 2e-6f) << c.name;
        EXPECT_NEAR (p.y, c.expected.y, 2e-6f) << c.name;
        EXPECT_NEAR (p.z, c.expected.z, 2e-6f) << c.name;
    }
    Point3 p (1, 2, 3);
    const float two[2] = { 1, 2 };
    // Four refusals on one point: too few values, no format, and format numbers beyond either end.
    // The last check shows that none of them changed it.
    EXPECT_FALSE (C::fromFormat (p, Format::xyz, two, 2));
    EXPECT_FALSE (C::fromFormat (p, Format::none, two, 2));
    EXPECT_FALSE (C::fromFormat (p, static_cast<Format> (40), two, 2));
    EXPECT_FALSE (C::fromFormat (p, static_cast<Format> (-1), two, 2));
    EXPECT_EQ (p, Point3 (1, 2, 3));
}

TEST (Coordinates, NonFiniteValuesAreRefusedInEverySlot)
{
    const float bad[] = { std::nanf (""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    // The 25 formats that take values have the numbers 0 to 24.
    for (int f = 0; f < 25; ++f)
    {
        const Format format = static_cast<Format> (f);
        const int n = C::getNumValues (format);
        // Only the slots the format reads are spoilt, as surplus values are ignored.
        for (int slot = 0; slot < n; ++slot)
            for (const float b : bad)
            {
                float v[3] = { 10.0f, 20.0f, 1.0f };
                v[slot] = b;
                const double dv[3] = { v[0], v[1], v[2] };
                Point3 p (0.5f, 1.5f, -0.25f);
                EXPECT_FALSE (C::fromFormat (p, format, v, 3)) << C::formatToString (format) << " slot " << slot;
                EXPECT_FALSE (C::fromFormat (p, format, dv, 3)) << C::formatToString (format) << " slot " << slot;
                EXPECT_EQ (p, Point3 (0.5f, 1.5f, -0.25f));
                // Exactly one point's worth of values, so the empty result comes from the bad
                // value and not from a wrong length.
                olv::Vector<float> list (v, v + n);
                EXPECT_TRUE (C::toPoint3Array (format, list).empty()) << C::formatToString (format);
            }
    }
    // A finite double beyond float range becomes inf: refused.
    Point3 p (1, 1, 1);
    const double huge[3] = { 1e300, 0, 0 };
    EXPECT_FALSE (C::fromFormat (p, Format::xyz, huge, 3));
    // A product that overflows.
    Point3 far (0, 1e30f, 0);
    const float big = 1e20f;
    // Both factors are finite, but 1e30 times 1e20 is beyond the float range, so the result has to
    // be checked as well as the input.
    EXPECT_FALSE (C::fromFormat (far, Format::distMultiply, &big, 1));
    EXPECT_EQ (far, Point3 (0, 1e30f, 0));
}

TEST (Coordinates, NamesAndValueCounts)
{
    EXPECT_EQ (C::formatFromString ("XYZ"), Format::xyz);
    EXPECT_EQ (C::formatFromString ("Dist*="), Format::distMultiply);
    EXPECT_EQ (C::formatFromString ("SofaSpherical"), Format::sofaspherical);
    // "none" and unknown names fall back to aed; use isFormatName to tell a real name from the
    // fallback.
    EXPECT_EQ (C::formatFromString ("none"), Format::aed);
    EXPECT_EQ (C::formatFromString ("polar"), Format::aed);
    EXPECT_EQ (C::formatFromString (""), Format::aed);
    EXPECT_TRUE (C::isFormatName ("AZIM++"));
    EXPECT_FALSE (C::isFormatName ("none"));
    // Case is ignored, but blanks are not trimmed.
    EXPECT_FALSE (C::isFormatName ("xyz "));
    EXPECT_EQ (C::formatToString (Format::none), "none");
    EXPECT_EQ (C::formatToString (static_cast<Format> (26)), "");
    EXPECT_EQ (C::getDefaultFormatName(), "aed");
    EXPECT_EQ (C::getNumValues (Format::none), 0);
    EXPECT_EQ (C::getNumValues (static_cast<Format> (99)), 0);
    // The position in this list is the format's number, so inserting or reordering a format means
    // changing both tables.
    const char* names[] = { "xyz", "xy", "x++", "y++", "z++", "ade", "aed", "ae", "ad", "az", "azim", "azim++", "elev",
                            "elev++", "azimelev", "dist", "dist++", "dist*=", "vort3", "wfs", "x", "y", "z",
                            "sofacartesian", "sofaspherical" };
    const int counts[] = { 3, 2, 1, 1, 1, 3, 3, 2, 2, 1, 1, 1, 1, 1, 2, 1, 1, 1, 3, 2, 1, 1, 1, 3, 3 };
    for (int i = 0; i < 25; ++i)
    {
        EXPECT_EQ (C::formatFromString (names[i]), static_cast<Format> (i)) << names[i];
        EXPECT_EQ (C::getNumValues (static_cast<Format> (i)), counts[i]) << names[i];
    }
}

TEST (Coordinates, ToFormatOfFormatsThatAreNotWritten)
{
    olv::Vector<float> out { 1.0f, 2.0f };
    // Known formats that cannot be written return false and leave the output alone.
    for (const Format f : { Format::xIncrement, Format::azim, Format::azimelev, Format::dist, Format::distMultiply, Format::z })
    {
        EXPECT_FALSE (C::toFormat (out, Point3 (1, 2, 3), f));
        EXPECT_EQ (out.size(), 2u); // untouched
    }
    EXPECT_FALSE (C::toFormat (out, Point3 (1, 2, 3), Format::none));
    // Here the output is cleared, unlike above, so a caller should go by the return value and not
    // by the size.
    EXPECT_TRUE (out.empty());
    // Filled again, as the call before emptied it and the next check would otherwise prove
    // nothing.
    out.resize (3);
    EXPECT_FALSE (C::toFormat (out, Point3 (1, 2, 3), static_cast<Format> (30)));
    EXPECT_TRUE (out.empty());
}

TEST (Coordinates, ListsOfPoints)
{
    EXPECT_TRUE (C::toPoint3Array (Format::xyz, olv::Vector<float> {}).empty());
    // 7 is no multiple of 3: the whole list is refused, not cut down to two points.
    EXPECT_TRUE (C::toPoint3Array (Format::xyz, olv::Vector<float> (7, 1.0f)).empty());
    // A format with 0 values per point gives no way to divide the list into points.
    EXPECT_TRUE (C::toPoint3Array (Format::none, olv::Vector<float> (3, 1.0f)).empty());

    // Read in pairs: azimuth 90 at distance 2, then azimuth -90 at distance 3.
    const auto ad = C::toPoint3Array (Format::ad, olv::Vector<float> { 90, 2, -90, 3 });
    ASSERT_EQ (ad.size(), 2u);
    EXPECT_NEAR (ad[0].x, 2.0f, 1e-5f);
    EXPECT_NEAR (ad[1].x, -3.0f, 1e-5f);
    EXPECT_EQ (ad[0].z, 0.0f);

    // Relative formats act on the origin.
    const auto inc = C::toPoint3Array (Format::xIncrement, olv::Vector<float> { 2, -1 });
    ASSERT_EQ (inc.size(), 2u);
    EXPECT_EQ (inc[0], Point3 (2, 0, 0));
    // -1 and not 1: each point starts from the origin again, so the steps do not add up.
    EXPECT_EQ (inc[1], Point3 (-1, 0, 0));
    const auto dist = C::toPoint3Array (Format::dist, olv::Vector<float> { 2 });
    ASSERT_EQ (dist.size(), 1u);
    EXPECT_EQ (dist[0], Point3 (2, 0, 0));
}
