// Rotation matrices against scipy's Rotation (fixtures/rotations.txt) and
// hand-built gimbal-lock matrices.
#include "dsp/math/Matrix3x3.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace {

// Checks rotation matrices built from angles or quaternions, reading the angles back, and
// inverting and multiplying. The reference rows come from a fixture file, while the special cases
// are built by hand with set and setColumn. Elements are numbered row by row, so m6 is row 2,
// column 0. Results of sines and cosines are compared within a tolerance, while values that float
// holds exactly, and matrices that must stay untouched, are compared for equality.
constexpr double kMatrixTol = 1e-6;  // float sines, cosines and products
constexpr double kAngleTol = 2e-5;   // asin near |pitch| = 1.5 amplifies float rounding ~14 times
constexpr float kPi = 3.14159265358979f;

// The expected values are row-major: row 1, column 2 is expected[5].
void expectMatrixNear (const olv::Matrix3x3& m, const double* expected, const std::string& what)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR (m.get (r, c), expected[3 * r + c], kMatrixTol) << what << " (" << r << "," << c << ")";
}

} // namespace

TEST (Matrix3x3, MatchesScipyRotations)
{
    // The folder macro must be a string literal, since it is joined to the file name at compile
    // time.
    std::ifstream in (ORVEL_TEST_SOURCE_DIR "/fixtures/rotations.txt");
    ASSERT_TRUE (in.good());
    std::string line;
    int rows = 0;
    while (std::getline (in, line))
    {
        std::istringstream s (line);
        std::string kind;
        s >> kind;
        ++rows;
        if (kind == "ypr")
        {
            // A "ypr" row holds three input angles, nine matrix elements and three angles to read
            // back. The last three are stored separately because different angle triples can
            // describe the same rotation, so the input need not come back.
            double ypr[3], m[9], back[3];
            for (double& v : ypr) s >> v;
            for (double& v : m) s >> v;
            for (double& v : back) s >> v;
            const olv::Matrix3x3 built (static_cast<float> (ypr[0]), static_cast<float> (ypr[1]), static_cast<float> (ypr[2]));
            expectMatrixNear (built, m, line);
            // The static function fills an existing matrix and has to agree with the constructor
            // on the same angles.
            olv::Matrix3x3 viaStatic;
            olv::Matrix3x3::fromYawPitchRoll (viaStatic, static_cast<float> (ypr[0]), static_cast<float> (ypr[1]), static_cast<float> (ypr[2]));
            expectMatrixNear (viaStatic, m, line);
            const auto angles = built.toYawPitchRoll();
            EXPECT_NEAR (angles.yaw, back[0], kAngleTol) << line;
            EXPECT_NEAR (angles.pitch, back[1], kAngleTol) << line;
            EXPECT_NEAR (angles.roll, back[2], kAngleTol) << line;
        }
        else if (kind == "quat")
        {
            double q[4], m[9];
            for (double& v : q) s >> v;
            for (double& v : m) s >> v;
            const olv::Matrix3x3 built (static_cast<float> (q[0]), static_cast<float> (q[1]), static_cast<float> (q[2]), static_cast<float> (q[3]));
            expectMatrixNear (built, m, line);
        }
        else
        {
            // Ends the test at the first row of another kind; a blank line counts as one, because
            // its kind is empty.
            FAIL() << "unknown row " << line;
        }
    }
    // Without this an empty fixture would pass with nothing compared.
    EXPECT_GT (rows, 0);
}

TEST (Matrix3x3, YawTurnsXIntoY)
{
    // A quarter turn sends x to (cos, sin, 0) = (0, 1, 0). The cosine of the float pi/2 is about
    // -4e-8, not 0, so the tolerance of 1e-7 is needed.
    const olv::Matrix3x3 m (kPi / 2, 0.f, 0.f);
    const auto out = m.multiply ({ 1.f, 0.f, 0.f });
    EXPECT_NEAR (out[0], 0.f, 1e-7);
    EXPECT_NEAR (out[1], 1.f, 1e-7);
    EXPECT_NEAR (out[2], 0.f, 1e-7);
    // Four arguments are a quaternion with the scalar part last, so this is the identity, and it
    // must be exact.
    const olv::Matrix3x3 identity (0.f, 0.f, 0.f, 1.f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ (identity.get (r, c), r == c ? 1.f : 0.f);
}

TEST (Matrix3x3, GimbalLockFoldsRollIntoYaw)
{
    // Hand-built: at pitch +pi/2 (m6 = -1) m4 = cos(y - r), m5 = sin(y - r),
    // so only y - r survives; at pitch -pi/2 (m6 = +1) m4 = cos(y + r) and
    // m5 = -sin(y + r).
    struct Case { const char* name; float m6; float yawMinusOrPlusRoll; float pitch; };
    // Values just outside -1 and +1 arise from rounding, and asin would return NaN for them; the
    // pitch must still be exactly a quarter turn. The yaw values lie between -pi and pi, so each
    // can come back unchanged.
    const Case cases[] = {
        { "m6 = -1", -1.f, 0.4f, 1.5707964f },
        { "m6 below -1", -1.0000001f, -2.0f, 1.5707964f },
        { "m6 = +1", 1.f, 0.9f, -1.5707964f },
        { "m6 above +1", 1.0000001f, 2.5f, -1.5707964f },
    };
    for (const auto& c : cases)
    {
        const float a = c.yawMinusOrPlusRoll;
        olv::Matrix3x3 m;
        if (c.m6 < 0) // pitch +pi/2: m4 = cos(y - r), m5 = sin(y - r)
        {
            const float col1[] = { std::sin (a), std::cos (a), 0.f };
            const float col2[] = { std::cos (a), std::sin (a), 0.f };
            m.setColumn (1, col1);
            m.setColumn (2, col2);
        }
        else // pitch -pi/2: m4 = cos(y + r), m5 = -sin(y + r)
        {
            const float col1[] = { -std::sin (a), std::cos (a), 0.f };
            const float col2[] = { -std::cos (a), -std::sin (a), 0.f };
            m.setColumn (1, col1);
            m.setColumn (2, col2);
        }
        // Selects the gimbal-lock case. With m6 = -1, m4 = cos 0.4 and m5 = sin 0.4 the result is
        // yaw 0.4 and roll 0.
        m.set (2, 0, c.m6);
        const auto ypr = m.toYawPitchRoll();
        EXPECT_EQ (ypr.pitch, c.pitch) << c.name;
        EXPECT_EQ (ypr.roll, 0.f) << c.name;
        EXPECT_NEAR (ypr.yaw, a, 1e-6) << c.name;
    }
    // Built from angles: pitch pi/2 with roll 0.3 and yaw 1.0 reads back as
    // yaw 0.7, roll 0.
    const olv::Matrix3x3 locked (1.0f, 1.5707964f, 0.3f);
    olv::Matrix3x3 exact = locked;
    exact.set (2, 0, -1.f); // sin of the float pi/2 is 1 only within rounding
    const auto back = exact.toYawPitchRoll();
    EXPECT_NEAR (back.yaw, 0.7f, 1e-6);
    EXPECT_EQ (back.roll, 0.f);
}

// The call fails when the determinant's size is below the tolerance and then leaves the matrix as
// it was. Equality counts as success: 2 * 4 * 0.5 = 4 fails at 4.5 and passes at 4.0.
TEST (Matrix3x3, InvertChecksTheDeterminant)
{
    const olv::Matrix3x3 rotation (0.3f, -0.4f, 1.1f);
    olv::Matrix3x3 inv = rotation;
    ASSERT_TRUE (inv.invert (1e-6f));
    // The inverse of a rotation is its transpose.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR (inv.get (r, c), rotation.get (c, r), 1e-6);

    // diag (2, 4, 0.5): det 4.
    olv::Matrix3x3 diag;
    diag.set (0, 0, 2.f);
    diag.set (1, 1, 4.f);
    diag.set (2, 2, 0.5f);
    olv::Matrix3x3 same = diag;
    EXPECT_FALSE (same.invert (4.5f)); // tolerance above |det|: unchanged
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (same.data()[i], diag.data()[i]);
    // The same matrix can be used again because the failed call changed nothing. Its entries are
    // powers of two, so the reciprocals are exact.
    EXPECT_TRUE (same.invert (4.0f)); // tolerance equal to |det| succeeds
    EXPECT_EQ (same.get (0, 0), 0.5f);
    EXPECT_EQ (same.get (1, 1), 0.25f);
    EXPECT_EQ (same.get (2, 2), 2.f);
}

// A tolerance of 0 rejects no determinant by size, so zero and unusable ones need their own check.
// In float, 1e-15 cubed is about 1e-45, whose reciprocal exceeds the float range, and 1e30 cubed
// is already infinite. Each failure must leave all nine elements unchanged.
TEST (Matrix3x3, SingularMatrixNeverInvertsIntoInfinities)
{
    struct Case { const char* name; std::array<float, 9> m; };
    const float big = 1e30f;
    const Case cases[] = {
        { "zero", { 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "rank 2", { 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "repeated rows", { 1, 1, 0, 1, 1, 0, 0, 0, 1 } },
        { "det underflows 1/det", { 1e-15f, 0, 0, 0, 1e-15f, 0, 0, 0, 1e-15f } },
        { "det overflows", { big, 0, 0, 0, big, 0, 0, 0, big } },
    };
    for (const auto& c : cases)
    {
        olv::Matrix3x3 m;
        // Turns the flat index into row and column: i = 5 is row 1, column 2. The comparison below
        // relies on data() using the same order.
        for (int i = 0; i < 9; ++i)
            m.set (i / 3, i % 3, c.m[i]);
        EXPECT_FALSE (m.invert (0.f)) << c.name;
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ (m.data()[i], c.m[i]) << c.name << " element " << i;
    }
}

// Columns go in and rows come out, which exposes swapped indices. The first product is 1 - 2 + 6 =
// 5; the transposed matrix would give 1 - 4 + 14 = 11.
TEST (Matrix3x3, MultiplyAndRows)
{
    olv::Matrix3x3 m;
    const float c0[] = { 1, 4, 7 }, c1[] = { 2, 5, 8 }, c2[] = { 3, 6, 9 };
    m.setColumn (0, c0);
    m.setColumn (1, c1);
    m.setColumn (2, c2);
    EXPECT_EQ (m.getRow (1)[0], 4.f);
    EXPECT_EQ (m.getRow (2)[2], 9.f);
    const float v[] = { 1, -1, 2 };
    float out[3];
    m.multiply (out, v);
    EXPECT_EQ (out[0], 5.f);
    EXPECT_EQ (out[1], 11.f);
    EXPECT_EQ (out[2], 17.f);
}
