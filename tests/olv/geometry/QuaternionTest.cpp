// Quaternions, yaw-pitch-roll conversions and point rotations.

#include "FixtureCsv.h"
#include "dsp/geometry/Angles.h"
#include "dsp/geometry/Point3.h"
#include "dsp/geometry/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using olv::Point3;
using olv::Quaternion;

namespace
{
// Comes to 8e-6, an absolute bound for quaternion components, which stay within -1 to 1. The
// rotated points below are allowed four times as much, 3.2e-5.
constexpr float kTol = 2e-6f * 4; // single-precision trigonometry and products, unit-sized values

// Compares bytes, not values, so -0 and +0 count as different although == would call them equal.
bool sameBits (const Point3& a, const Point3& b) { return std::memcmp (&a, &b, sizeof a) == 0; }
} // namespace

TEST (Quaternion, Normalisation)
{
    // Below some small length normalize() reports 0 and leaves the components as they were, so
    // nothing is divided by a near-zero length.
    Quaternion tiny (0, 0, 0, 0.00005f);
    EXPECT_EQ (tiny.normalize(), 0.0f);
    EXPECT_EQ (tiny.w, 0.00005f);
    Quaternion two (0, 0, 0, 2);
    EXPECT_EQ (two.normalize(), 2.0f);
    EXPECT_EQ (two.w, 1.0f);
    // The length is sqrt (1 + 4 + 4 + 16) = 5, so w becomes 4 / 5 = 0.8.
    const Quaternion q (1, 2, 2, 4);
    const Quaternion n = q.normalized();
    EXPECT_EQ (q.x, 1.0f); // the original is unchanged
    EXPECT_NEAR (n.x * n.x + n.y * n.y + n.z * n.z + n.w * n.w, 1.0f, 1e-6f);
    EXPECT_NEAR (n.w, 0.8f, 1e-6f);
    const Quaternion& id = Quaternion::identity();
    EXPECT_EQ (id.x, 0.0f);
    EXPECT_EQ (id.w, 1.0f);
}

TEST (Quaternion, MatchesScipyRotations)
{
    const auto rows = geometrytest::readCsv ("quaternion_cases.csv", false);
    // Without this guard an empty or cut-off fixture would pass, as the loop would check little or
    // nothing.
    ASSERT_GT (rows.size(), 200u);
    for (const auto& r : rows)
    {
        // Columns of a row: 0 to 2 yaw, pitch and roll, 3 to 6 the expected x, y, z, w, 7 to 9 a
        // point, 10 to 12 that point after the rotation.
        const auto f = [&r] (size_t i) { return static_cast<float> (r.values[i]); };
        const Quaternion q = Quaternion::fromYawPitchRoll (f (0), f (1), f (2));
        // Up to sign.
        const float sign = (q.x * f (3) + q.y * f (4) + q.z * f (5) + q.w * f (6)) < 0 ? -1.0f : 1.0f;
        // q and -q are the same rotation. A negative dot product means that the fixture holds the
        // other one of the pair, so q is flipped before comparing.
        EXPECT_NEAR (q.x * sign, f (3), kTol) << f (0) << " " << f (1) << " " << f (2);
        EXPECT_NEAR (q.y * sign, f (4), kTol) << f (0) << " " << f (1) << " " << f (2);
        EXPECT_NEAR (q.z * sign, f (5), kTol) << f (0) << " " << f (1) << " " << f (2);
        EXPECT_NEAR (q.w * sign, f (6), kTol) << f (0) << " " << f (1) << " " << f (2);

        Point3 p (f (7), f (8), f (9));
        p.rotate (q);
        EXPECT_NEAR (p.x, f (10), 4 * kTol);
        EXPECT_NEAR (p.y, f (11), 4 * kTol);
        EXPECT_NEAR (p.z, f (12), 4 * kTol);

        // Back to the angles, away from the gimbal lock.
        if (std::fabs (f (1)) < 1.5f)
        {
            // The limit of 1.5 is just short of pi / 2 = 1.5708, where yaw and roll can no longer
            // be told apart. Errors in the angles grow by about 1 / cos (pitch), some 14 times at
            // 1.5, hence the wider bound.
            const auto ypr = q.toYawPitchRoll();
            // Angles a full turn apart are equal: 3.1415 and -3.1415 differ by 6.283, which
            // remainder() brings down to about 0.0002.
            const auto circular = [] (float a, float b) {
                return std::fabs (std::remainder (a - b, 2.0f * olv::angles::pi));
            };
            EXPECT_LT (circular (ypr.yaw, f (0)), 2e-4f) << f (0) << " " << f (1) << " " << f (2);
            EXPECT_NEAR (ypr.pitch, f (1), 2e-4f);
            EXPECT_LT (circular (ypr.roll, f (2)), 2e-4f);
        }
    }
}

TEST (Quaternion, SpecialAngles)
{
    const float pi = olv::angles::pi;
    const Quaternion q0 = Quaternion::fromYawPitchRoll (0, 0, 0);
    EXPECT_EQ (q0.x, 0.0f);
    EXPECT_EQ (q0.y, 0.0f);
    EXPECT_EQ (q0.z, 0.0f);
    EXPECT_EQ (q0.w, 1.0f);
    const auto ypr = Quaternion::identity().toYawPitchRoll();
    EXPECT_EQ (ypr.yaw, 0.0f);
    EXPECT_EQ (ypr.pitch, 0.0f);
    EXPECT_EQ (ypr.roll, 0.0f);

    // A quaternion holds the half angle: z = sin (pi / 4) and w = cos (pi / 4), both 0.7071.
    const Quaternion q90 = Quaternion::fromYawPitchRoll (pi / 2, 0, 0);
    EXPECT_NEAR (q90.z, 0.70710678f, 1e-6f);
    EXPECT_NEAR (q90.w, 0.70710678f, 1e-6f);
    Point3 p (1, 0, 0);
    p.rotate (q90);
    EXPECT_NEAR (p.x, 0.0f, 1e-6f);
    EXPECT_NEAR (p.y, 1.0f, 1e-6f);

    // Trace -1: the branch of the largest diagonal entry.
    const Quaternion q180 = Quaternion::fromYawPitchRoll (pi, 0, 0);
    // Here w = cos (pi / 2) = 0, so the other components cannot be found by dividing by w. With w
    // at 0 either sign of z is valid, hence the fabs.
    EXPECT_NEAR (std::fabs (q180.z), 1.0f, 1e-6f);
    EXPECT_NEAR (q180.w, 0.0f, 1e-6f);
    const Quaternion pitch180 = Quaternion::fromYawPitchRoll (0, pi, 0);
    EXPECT_NEAR (std::fabs (pitch180.y), 1.0f, 1e-6f);
    const Quaternion roll180 = Quaternion::fromYawPitchRoll (0, 0, pi);
    EXPECT_NEAR (std::fabs (roll180.x), 1.0f, 1e-6f);

    // At the gimbal lock the quaternion still turns points as the matrix does.
    const Quaternion q = Quaternion::fromYawPitchRoll (0.3f, pi / 2, 0.2f);
    const olv::Matrix3x3 m (0.3f, pi / 2, 0.2f);
    // Rotations are linear, so agreement on the three unit vectors means agreement on every point.
    for (const Point3& v : { Point3 (1, 0, 0), Point3 (0, 1, 0), Point3 (0, 0, 1) })
    {
        Point3 a = v;
        a.rotate (q);
        const float in[3] = { v.x, v.y, v.z };
        float out[3];
        m.multiply (out, in);
        EXPECT_NEAR ((a - Point3 (out[0], out[1], out[2])).getDistance(), 0.0f, 1e-5f);
    }
}

TEST (Quaternion, RotationsAboutTheAxes)
{
    const float h = olv::angles::halfPi;
    // Pointers to const members let one loop run all three axes; each call returns a new point and
    // leaves the table entry alone.
    struct Case { const char* name; Point3 (Point3::*rotated) (float) const; Point3 from; Point3 to; };
    const Case cases[] = {
        { "z turns x towards y", &Point3::rotatedZ, { 1, 0, 0 }, { 0, 1, 0 } },
        { "y turns x towards z", &Point3::rotatedY, { 1, 0, 0 }, { 0, 0, 1 } },
        { "x turns y towards z", &Point3::rotatedX, { 0, 1, 0 }, { 0, 0, 1 } },
        { "z keeps z", &Point3::rotatedZ, { 0, 0, 2 }, { 0, 0, 2 } },
    };
    for (const auto& c : cases)
    {
        const Point3 p = (c.from.*c.rotated) (h);
        EXPECT_NEAR (p.x, c.to.x, 1e-6f) << c.name;
        EXPECT_NEAR (p.y, c.to.y, 1e-6f) << c.name;
        EXPECT_NEAR (p.z, c.to.z, 1e-6f) << c.name;
    }
    // An angle of 0 leaves the point bit for bit (also -0 and NaN-free values).
    const Point3 odd (0.1f, -3.3f, 7.7e-8f);
    // Both zeros compare equal to 0, but only a bitwise check shows that neither one disturbs a
    // coordinate.
    for (const float zero : { 0.0f, -0.0f })
    {
        Point3 a = odd, b = odd, c = odd;
        a.rotateX (zero);
        b.rotateY (zero);
        c.rotateZ (zero);
        EXPECT_TRUE (sameBits (a, odd));
        EXPECT_TRUE (sameBits (b, odd));
        EXPECT_TRUE (sameBits (c, odd));
    }
    // rotateZ agrees with the yaw quaternion.
    Point3 viaQuaternion (0.3f, 0.4f, 0.5f);
    viaQuaternion.rotate (Quaternion::fromYawPitchRoll (0.7f, 0, 0));
    const Point3 viaAxis = Point3 (0.3f, 0.4f, 0.5f).rotatedZ (0.7f);
    EXPECT_NEAR ((viaQuaternion - viaAxis).getDistance(), 0.0f, 1e-6f);
}
