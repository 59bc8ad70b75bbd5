// Tests of dsp/geometry/PlaneGeometry.h and Point3Array::getMaxRadius.

#include "dsp/geometry/Coordinates.h"
#include "dsp/geometry/PlaneGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace olv;

namespace
{
constexpr float kTol = 1e-5f;   // single-precision sums of a few unit-sized terms

void expectPoint (const Point3& p, float x, float y, float z, const char* what)
{
    EXPECT_NEAR (p.x, x, kTol) << what;
    EXPECT_NEAR (p.y, y, kTol) << what;
    EXPECT_NEAR (p.z, z, kTol) << what;
}

/** Rz(a3) Ry(a2) Rx(a1) p, each rotation written out, in double. */
Point3 rotateByProduct (const Point3& p, double a1, double a2, double a3)
{
    double v[3] = { p.x, p.y, p.z };
    // Rx: y towards z.
    double x = v[0], y = std::cos (a1) * v[1] - std::sin (a1) * v[2], z = std::sin (a1) * v[1] + std::cos (a1) * v[2];
    // Ry: z towards x.
    double x2 = std::cos (a2) * x + std::sin (a2) * z, z2 = -std::sin (a2) * x + std::cos (a2) * z;
    // Rz: x towards y.
    double x3 = std::cos (a3) * x2 - std::sin (a3) * y, y3 = std::sin (a3) * x2 + std::cos (a3) * y;
    // The turn about z leaves z alone, hence z2. Narrowing to float happens once, at the end, so
    // the reference carries no rounding from the steps between.
    return Point3 ((float) x3, (float) y3, (float) z2);
}
} // namespace

TEST (PlaneGeometry, MaxRadius)
{
    EXPECT_EQ (Point3Array().getMaxRadius(), 0.0f);
    // Six floats read as two points, with lengths 5 and 1; the count passed below is in points.
    const float xyz[] = { 3, 4, 0, 0, 0, 1 };
    EXPECT_EQ (Point3Array (xyz, 2).getMaxRadius(), 5.0f);
}

TEST (PlaneGeometry, LineMeetsSphere)
{
    Point3 q1, q2;
    // The last two inputs are points on the line, which extends beyond both: q2 at (-1, 0, 0) lies
    // behind the first. q1 is the hit farther along the direction from the first point to the
    // second.
    ASSERT_TRUE (intersectLineWithSphere (Point3(), 1.0f, Point3(), Point3 (1, 0, 0), q1, q2));
    expectPoint (q1, 1, 0, 0, "q1 through the middle");
    expectPoint (q2, -1, 0, 0, "q2 through the middle");

    // Tangent: the line y = 1 in the plane z = 0 touches the unit sphere at (0, 1, 0).
    ASSERT_TRUE (intersectLineWithSphere (Point3(), 1.0f, Point3 (-2, 1, 0), Point3 (2, 1, 0), q1, q2));
    // Touching counts as meeting, and both outputs receive the same point.
    expectPoint (q1, 0, 1, 0, "tangent q1");
    expectPoint (q2, 0, 1, 0, "tangent q2");

    // Off-centre sphere of radius 2 about (5, 0, 0), line along x.
    ASSERT_TRUE (intersectLineWithSphere (Point3 (5, 0, 0), 2.0f, Point3(), Point3 (1, 0, 0), q1, q2));
    expectPoint (q1, 7, 0, 0, "off-centre q1");
    expectPoint (q2, 3, 0, 0, "off-centre q2");

    const Point3 marker (9, 9, 9);
    // On a miss the outputs must keep what they held, so they start with a value no intersection
    // here could give.
    q1 = q2 = marker;
    EXPECT_FALSE (intersectLineWithSphere (Point3(), 1.0f, Point3 (0, 2, 0), Point3 (1, 2, 0), q1, q2));
    EXPECT_EQ (q1, marker);
    EXPECT_EQ (q2, marker);
}

TEST (PlaneGeometry, ProjectsSpeakersOntoTheFarthestSphere)
{
    // Distances from the origin are 2, 1, 1.5 and 0, so the sphere gets radius 2 from the first
    // loudspeaker.
    const float xyz[] = { 0, 2, 0, 0, 1, 0, -1.5f, 0, 0, 0, 0, 0 };
    Point3Array projected;
    Vector<float> delays;
    // Starts at an impossible value, so that the check on 2 proves it was written.
    float radius = -1.0f;
    projectOntoSphere (Point3Array (xyz, 4), radius, projected, delays);

    EXPECT_EQ (radius, 2.0f);
    ASSERT_EQ (projected.size(), 4u);
    ASSERT_EQ (delays.size(), 4u);
    expectPoint (projected[0], 0, 2, 0, "farthest");
    EXPECT_NEAR (delays[0], 0.0f, kTol);
    expectPoint (projected[1], 0, 2, 0, "half-way");
    EXPECT_NEAR (delays[1], 1000.0f / 343.2f, 1e-4f);   // (2 - 1) m at 343.2 m/s
    expectPoint (projected[2], -2, 0, 0, "left");
    // The gap is 2 - 1.5 = 0.5 m, about 1.46 ms.
    EXPECT_NEAR (delays[2], 500.0f / 343.2f, 1e-4f);
    // A point at the origin has no direction to be pushed along, so it stays put and gets delay 0,
    // not the delay for 2 m.
    expectPoint (projected[3], 0, 0, 0, "at the origin stays");
    EXPECT_EQ (delays[3], 0.0f);

    // The outputs are still filled from the first call; empty input has to reset all three.
    projectOntoSphere (Point3Array(), radius, projected, delays);
    EXPECT_EQ (radius, 0.0f);
    EXPECT_TRUE (projected.empty());
    EXPECT_TRUE (delays.empty());
}

TEST (PlaneGeometry, RotationExamples)
{
    const float halfPi = 1.5707963f;
    Point3 p (1, 0, 0);
    // rotatePoint changes its argument in place, so p is set anew before each example. One angle
    // at a time is non-zero, which pins down the axis and the sense of each turn.
    rotatePoint (p, 0, 0, halfPi);
    expectPoint (p, 0, 1, 0, "a3 turns x towards y");

    p = Point3 (0, 1, 0);
    rotatePoint (p, halfPi, 0, 0);
    expectPoint (p, 0, 0, 1, "a1 turns y towards z");

    p = Point3 (0, 0, 1);
    rotatePoint (p, 0, halfPi, 0);
    expectPoint (p, 1, 0, 0, "a2 turns z towards x");
}

TEST (PlaneGeometry, RandomRotationsMatchTheProductOfThreeTurns)
{
    std::mt19937 rng (42);
    // 3.2 is slightly more than pi, so the angles cover the full circle.
    std::uniform_real_distribution<float> angle (-3.2f, 3.2f), coord (-2.0f, 2.0f);

    for (int i = 0; i < 200; ++i)
    {
        const Point3 start (coord (rng), coord (rng), coord (rng));
        const float a1 = angle (rng), a2 = angle (rng), a3 = angle (rng);
        Point3 p = start;
        // With all three angles non-zero the order of the turns matters: a1 acts first and a3
        // last. The single-angle examples cannot show this.
        rotatePoint (p, a1, a2, a3);
        const Point3 expected = rotateByProduct (start, a1, a2, a3);
        EXPECT_NEAR (p.x, expected.x, 2e-5f);
        EXPECT_NEAR (p.y, expected.y, 2e-5f);
        EXPECT_NEAR (p.z, expected.z, 2e-5f);
        // A rotation keeps the distance from the origin, which checks the result independently of
        // rotateByProduct.
        EXPECT_NEAR (p.getDistance(), start.getDistance(), 2e-5f);
    }
}

TEST (PlaneGeometry, ShoeboxCorners)
{
    // Expected corners 0 and 2 are the two given points with z set to 0. Corner 1 takes x from
    // corner 2 and y from corner 0, and corner 3 the reverse. In the first case corner 1 is
    // therefore (3, 2, 0).
    struct Case { const char* name; Point3 p, q; Point3 expected[4]; };
    const float nan = std::nanf ("");
    const Case cases[] = {
        { "p upper left", { -1, 2, 5 }, { 3, -4, 7 }, { { -1, 2, 0 }, { 3, 2, 0 }, { 3, -4, 0 }, { -1, -4, 0 } } },
        { "q upper left", { 3, -4, 0 }, { -1, 2, 0 }, { { -1, 2, 0 }, { 3, 2, 0 }, { 3, -4, 0 }, { -1, -4, 0 } } },
        { "p lower left", { -1, -4, 0 }, { 3, 2, 0 }, { { 3, 2, 0 }, { -1, 2, 0 }, { -1, -4, 0 }, { 3, -4, 0 } } },
        { "equal x swaps", { 1, 2, 0 }, { 1, -4, 0 }, { { 1, -4, 0 }, { 1, -4, 0 }, { 1, 2, 0 }, { 1, 2, 0 } } },
    };

    for (const auto& c : cases)
    {
        // The array is given its four elements before the call.
        Point3Array corners (4);
        makeShoeboxCorners (corners, c.p, c.q);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (corners[(size_t) i], c.expected[i]) << c.name << " corner " << i;
        // Compares addresses: the function returns a pointer to element 2 of the caller's array,
        // valid only as long as that array is.
        EXPECT_EQ (getShoeboxOppositeCorner (corners), &corners[2]);
    }

    Point3Array corners (4);
    // Comparisons with NaN are false, so the NaN in p.x does not trigger the swap that equal x
    // causes, and q stays the opposite corner.
    makeShoeboxCorners (corners, Point3 (nan, 2, 0), Point3 (3, -4, 0));
    EXPECT_TRUE (std::isnan (corners[0].x));   // NaN keeps A = p
    EXPECT_EQ (corners[0].y, 2.0f);
    EXPECT_EQ (corners[2], Point3 (3, -4, 0));
}

TEST (PlaneGeometry, DefaultFormatName)
{
    EXPECT_EQ (Coordinates::getDefaultFormatName(), "aed");
    // Ties the name to the enumerator's value, so renumbering the formats fails here.
    EXPECT_EQ (Coordinates::formatFromString (Coordinates::getDefaultFormatName()), Coordinates::Format (6));
}
