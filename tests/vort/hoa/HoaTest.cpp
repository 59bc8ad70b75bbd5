// Vort::Hoa: the single real harmonic of a direction and the angle between
// two directions.

#include "dsp/ambisonics/SphericalHarmonics.h"
#include "space/hoa/Hoa.h"

#include "tests/olv/ambisonics/CsvFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

using olv::Ambisonics::Normalization;
using N = Normalization;

namespace
{
const double kPi = 3.14159265358979323846;

TEST (SphericalHarmonics, SingleHarmonicOfADirectionMatchesScipy)
{
    // Rows of the scipy fixture: direction, (n, m) and the real harmonic per normalisation.
    const auto table = olvtest::readCsvFixture (std::string (ORVEL_SOURCE_DIR)
                                                + "/tests/olv/ambisonics/fixtures/harmonics_random.csv");
    // Pairs each normalisation with the fixture column that holds its reference values, so one row
    // checks six conventions.
    const struct
    {
        const char* column;
        N normalization;
    } columns[] = { { "n3d", N::N3D }, { "sn3d", N::SN3D }, { "sn2d", N::SN2D },
                    { "n2d", N::N2D }, { "fuma", N::FuMa }, { "maxn", N::MaxN } };
    for (const auto& row : table.rows)
    {
        const olv::Point3 direction (static_cast<float> (row[0]), static_cast<float> (row[1]),
                                     static_cast<float> (row[2]));
        const auto n = static_cast<unsigned> (row[5]);
        // For order 3 this is 1e-6 * sqrt(7) * 4, about 1.1e-5. The double variant gets the same
        // allowance, since the angles limit its accuracy too.
        const auto m = static_cast<int> (row[6]);
        // Angles computed in float: about 6e-8 rad times the slope of the harmonic.
        const double tolerance = 1e-6 * std::sqrt (2.0 * n + 1.0) * (n + 1);
        for (const auto& c : columns)
        {
            const double expected = row[table.column (c.column)];
            EXPECT_NEAR (Vort::Hoa::sphericalHarmonic<double> (n, m, direction, c.normalization), expected, tolerance)
                << c.column << " (" << n << "," << m << ")";
            EXPECT_NEAR (Vort::Hoa::sphericalHarmonic<float> (n, m, direction, c.normalization), expected, tolerance)
                << c.column << " (" << n << "," << m << ")";
        }
    }
}

// The single-harmonic function and the routine that fills a whole vector must agree, so this runs
// through each order and degree up to 12 for random directions.
TEST (SphericalHarmonics, SingleHarmonicEqualsTheVectorEntry)
{
    std::mt19937 rng (5);
    // Three independent normal components favour no direction. Their length varies as well, so the
    // inputs are deliberately not unit vectors.
    std::normal_distribution<float> normal;
    olv::Vector<float> out;
    olv::ComplexArray<float> work;
    for (int k = 0; k < 50; ++k)
    {
        const olv::Point3 p (normal (rng), normal (rng), normal (rng));
        olv::Ambisonics::computeSphericalHarmonics (out, work, 12, p, N::SN3D, 3);
        for (unsigned n = 0; n <= 12; ++n)
            for (int m = -static_cast<int> (n); m <= static_cast<int> (n); ++m)
                EXPECT_NEAR (Vort::Hoa::sphericalHarmonic<float> (n, m, p, N::SN3D), out[n * (n + 1) + m], 1e-6f)
                    << n << "," << m;
    }
    // A degree beyond the order names no harmonic, and the result must be exactly zero for either
    // sign.
    EXPECT_EQ (Vort::Hoa::sphericalHarmonic<float> (2, 3, olv::Point3 (0.0f, 1.0f, 0.0f), N::N3D), 0.0f);
    EXPECT_EQ (Vort::Hoa::sphericalHarmonic<double> (2, -3, olv::Point3 (0.0f, 1.0f, 0.0f), N::N3D), 0.0);
    // The zero vector is +x.
    EXPECT_NEAR (Vort::Hoa::sphericalHarmonic<float> (1, 1, olv::Point3(), N::SN3D), 1.0f, 1e-7f);
    // Degree 1 of order 1 follows x and degree -1 follows y, so a zero vector treated as +x gives
    // 1 and 0.
    EXPECT_NEAR (Vort::Hoa::sphericalHarmonic<float> (1, -1, olv::Point3(), N::SN3D), 0.0f, 1e-7f);
}

// Two directions and the angle expected between them in radians. A tolerance of 0 demands the
// exact value.
struct AngleCase
{
    const char* name;
    olv::Point3 a, b;
    double expected;
    double tolerance;
};

TEST (SphericalHarmonics, AngleBetweenDirections)
{
    const float tiny = 1e-30f, huge = 1e30f;
    // Opposite vectors must give the float nearest to pi exactly, so that case compares with
    // 3.1415927f and not with kPi. In the last two cases the squared lengths would be 1e-60 and
    // 1e60, outside the range of float, yet the right angle must still come out. A zero vector
    // behaves as +x on either side, so two of them enclose an angle of 0.
    const AngleCase cases[] = {
        { "equal", { 0.3f, -0.4f, 0.5f }, { 0.3f, -0.4f, 0.5f }, 0.0, 0.0 },
        { "opposite", { 1.0f, 2.0f, 3.0f }, { -1.0f, -2.0f, -3.0f }, 3.1415927f, 0.0 },
        { "x and y", { 1.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f }, kPi / 2, 1e-7 },
        { "lengths do not matter", { 2.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 5.0f }, kPi / 2, 1e-7 },
        { "sixty degrees", { 1.0f, 0.0f, 0.0f }, { 0.5f, 0.8660254f, 0.0f }, kPi / 3, 1e-6 },
        { "zero vector is +x", { 0.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f }, 0.0, 0.0 },
        { "zero vector against -x", { -1.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f }, 3.1415927f, 0.0 },
        { "two zero vectors", { 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f }, 0.0, 0.0 },
        { "squares underflow", { tiny, 0.0f, 0.0f }, { 0.0f, tiny, 0.0f }, kPi / 2, 1e-7 },
        { "squares overflow", { huge, 0.0f, 0.0f }, { 0.0f, 0.0f, -huge }, kPi / 2, 1e-7 },
    };
    for (const auto& c : cases)
    {
        const float angle = Vort::Hoa::angleBetween (c.a, c.b);
        // Reports infinity or NaN separately from a finite angle that is merely inaccurate.
        EXPECT_TRUE (std::isfinite (angle)) << c.name;
        EXPECT_NEAR (angle, c.expected, c.tolerance) << c.name;
    }
}
} // namespace
