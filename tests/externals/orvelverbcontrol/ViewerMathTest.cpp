// The viewer's number rules: the source yaw wrap (against exact remainders
// computed in Python for values the step-by-step wrap never finishes), the
// clamps, the format names and the default layouts (against sin/cos).

#include "externals/orvelverbcontrol/OrvelVerbControlViewerMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Adds or subtracts 360 one step at a time in single precision: the plain
// rule, usable where it ends (|v| well below 1e7).
float wrapByLoop (float v)
{
    float t = v + 180.0f;
    while (t < 0.0f)
        t += 360.0f;
    while (t >= 360.0f)
        t -= 360.0f;
    return t - 180.0f;
}
} // namespace

TEST (ViewerMath, YawWrapsIntoHalfOpenRange)
{
    struct Case { float in; float expected; };
    // Large values: (float (v) + 180f) mod 360 with exact rationals, minus 180
    // (Python fractions, numpy float32 for the sum).
    const Case cases[] = {
        { 540.0f, -180.0f }, { -190.0f, 170.0f }, { 180.0f, -180.0f }, { -180.0f, -180.0f },
        { 359.5f, -0.5f }, { 1e12f, -36.0f }, { -1e12f, 36.0f }, { 8.6e9f, -68.0f }, { 1e30f, -60.0f },
        // The sum is a tiny negative number; plus 360 it rounds to 360.
        { -180.00002f, -180.0f },
        { 179.99998f, -180.0f },
    };
    for (const Case& c : cases)
    {
        float out = 99.0f;
        ASSERT_TRUE (viewer_wrapyaw (c.in, out)) << c.in;
        EXPECT_EQ (out, c.expected) << c.in;
        EXPECT_GE (out, -180.0f);
        EXPECT_LT (out, 180.0f);
    }
    // Where the step-by-step rule ends, both agree exactly.
    for (float v = -5000.0f; v <= 5000.0f; v += 7.3f)
    {
        float out = 0.0f;
        ASSERT_TRUE (viewer_wrapyaw (v, out));
        EXPECT_EQ (out, wrapByLoop (v)) << v;
    }
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : { inf, -inf, std::numeric_limits<float>::quiet_NaN() })
    {
        float out = 7.0f;
        EXPECT_FALSE (viewer_wrapyaw (bad, out));
        EXPECT_EQ (out, 7.0f);
    }
}

TEST (ViewerMath, ClampsTakeLowerBoundFirst)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (viewer_clampaperture (5.0f), 10.0f);
    EXPECT_EQ (viewer_clampaperture (200.0f), 180.0f);
    EXPECT_EQ (viewer_clampaperture (nan), 10.0f);
    EXPECT_EQ (viewer_clampradius (100.0f), 30.0f);
    EXPECT_EQ (viewer_clampradius (nan), 0.2f);
    EXPECT_EQ (viewer_clampcolour (1.5f), 1.0f);
    EXPECT_EQ (viewer_clampcolour (-0.2f), 0.0f);
    EXPECT_EQ (viewer_clampcolour (0.5f), 0.5f);
    EXPECT_EQ (viewer_clampcolour (-std::numeric_limits<float>::infinity()), 0.0f);
}

TEST (ViewerMath, FormatNames)
{
    const char* names[] = { "xyz", "xy", "x++", "y++", "z++", "ade", "aed", "ae", "ad", "az", "azim", "azim++",
                            "elev", "elev++", "azimelev", "dist", "dist++", "dist*=", "vort3", "wfs", "x", "y", "z" };
    for (int i = 0; i < 23; ++i)
    {
        olv::String name;
        EXPECT_TRUE (viewer_formatname (static_cast<olv::Coordinates::Format> (i), name));
        EXPECT_EQ (std::string (name), names[i]);
    }
    for (int i : { 23, 24, 25, -1, 99 })
    {
        olv::String name;
        EXPECT_FALSE (viewer_formatname (static_cast<olv::Coordinates::Format> (i), name));
        EXPECT_EQ (std::string (name), "none");
    }
}

TEST (ViewerMath, DefaultLayoutsAgainstSinCos)
{
    constexpr double kTol = 1e-6; // single-precision sin/cos of degrees
    const double d2r = M_PI / 180.0;
    auto check = [&] (const std::vector<float>& xyz, const std::vector<double>& az) {
        ASSERT_EQ (xyz.size(), 3 * az.size() + 3);
        for (size_t i = 0; i < az.size(); ++i)
        {
            EXPECT_NEAR (xyz[3 * i], std::sin (az[i] * d2r), kTol) << i;
            EXPECT_NEAR (xyz[3 * i + 1], std::cos (az[i] * d2r), kTol) << i;
            EXPECT_EQ (xyz[3 * i + 2], 0.0f) << i;
        }
        // Nothing past the n points is written.
        EXPECT_EQ (xyz[3 * az.size()], 42.0f);
    };
    std::vector<float> a (3 * 4 + 3, 42.0f);
    viewer_defaultsourcespositions (a.data(), 4);
    check (a, { 0, 90, 180, 270 });
    std::vector<float> b (3 * 5 + 3, 42.0f);
    viewer_defaultspeakerspositions (b.data(), 5);
    check (b, { -30, 0, 30, 110, -110 });
    std::vector<float> c (3 * 9 + 3, 42.0f);
    viewer_defaultspeakerspositions (c.data(), 9);
    check (c, { 0, 40, 80, 120, 160, 200, 240, 280, 320 });
    std::vector<float> d (3, 42.0f);
    viewer_defaultspeakerspositions (d.data(), 0);
    viewer_defaultsourcespositions (d.data(), 0);
    check (d, {});
    float src[6] = { 1, 2, 3, 4, 5, 6 }, dst[6] = {};
    viewer_copypoints (dst, src, 2);
    EXPECT_EQ (std::vector<float> (dst, dst + 6), std::vector<float> (src, src + 6));
}
