// Legendre polynomials, normalised associated Legendre functions, complex and
// real spherical harmonics and the factorial ratio of olv::Ambisonics.
// References: libstdc++'s C++17 special functions, scipy fixtures
// (fixtures/make-harmonic-fixtures.py), closed forms and quadrature.

#include "dsp/ambisonics/FactorialRatio.h"
#include "dsp/ambisonics/Legendre.h"
#include "dsp/ambisonics/SphericalHarmonics.h"

#include "CsvFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace olv::Ambisonics;
using N = Normalization;
using olv::factorialRatio;

namespace
{
// Ends in a slash because the tests append a bare file name to it. The directory macro has to
// expand to a string, since it is wrapped in std::string before the suffix is added.
const std::string kFixtures = std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/";
const double kPi = 3.14159265358979323846;

/** Pbar(n, a, x) scaled from std::assoc_legendre (no Condon-Shortley sign). */
double pbarFromAssocLegendre (unsigned n, unsigned a, double x)
{
    // The squared factor is (2n+1) (n-a)!/(n+a)!, doubled for a > 0. For n = 1, a = 1 the ratio is
    // 2!/0! = 2, so the factor is sqrt (2 * 3 / 2) = sqrt (3), which the closed-form test below
    // uses as well.
    const double norm = std::sqrt ((a == 0 ? 1.0 : 2.0) * (2.0 * n + 1.0) / factorialRatio (n, static_cast<int> (a)));
    return norm * std::assoc_legendre (n, a, x);
}

/** Pbar(n, a, cos theta) scaled from std::sph_legendre (Condon-Shortley sign, orthonormal). */
double pbarFromSphLegendre (unsigned n, unsigned a, double theta)
{
    // std::sph_legendre contains (-1)^a, so multiplying by the same sign again cancels it. The
    // factor sqrt (4 pi) turns orthonormal on the sphere into a mean square of 1, and the 2 for a
    // > 0 makes up for real harmonics being sines and cosines.
    const double sign = (a % 2 == 1) ? -1.0 : 1.0;
    return sign * std::sqrt (4.0 * kPi * (a == 0 ? 1.0 : 2.0)) * std::sph_legendre (n, a, theta);
}

/** Largest |Pbar| of order n: bounds the rounding of values near that size. */
double scaleOfOrder (unsigned n) { return std::sqrt (2.0 * n + 1.0); }

// Tolerances relative to sqrt(2n+1) (n+1), the size of a harmonic of order n
// times the growth of recurrence and angle errors with the order:
const double kExactAnglesTol = 1e-13;   // double recurrences from exact angles
// The error of a harmonic grows with the angle error times its order, which is why these two are
// far larger than the tolerance for exact angles although one of them applies to double results.
const double kFloatAnglesTol = 5e-7;    // double evaluation, angles computed in float (~6e-8 rad)
const double kFloatTol = 1e-6;          // float evaluation and float angles

//==============================================================================
TEST (SphericalHarmonics, LegendrePolynomialsMatchLibstdcxx)
{
    // The fixed seed repeats the same points in each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    // Both ends, the centre and two points very close to the ends are listed by hand, because
    // uniform draws would hardly reach them.
    std::vector<double> xs = { -1.0, 1.0, 0.0, 0.5, -0.999, 0.999999 };
    for (int i = 0; i < 20; ++i)
        xs.push_back (uniform (rng));

    for (unsigned n = 0; n <= 40; ++n)
        for (double x : xs)
        {
            const double expected = std::legendre (n, x);
            EXPECT_NEAR (legendre (n, x), expected, 1e-13 * (n + 1)) << "n " << n << " x " << x;
            // The float overload is compared with the reference at the rounded argument. The
            // rounding of x itself is thus not counted as an error of the recurrence.
            const auto xf = static_cast<float> (x);
            EXPECT_NEAR (legendre (n, xf), std::legendre (n, static_cast<double> (xf)), 2e-6 * (n + 1))
                << "n " << n << " x " << xf;
        }
}

TEST (SphericalHarmonics, LegendreIsExactAtTheEnds)
{
    // P(n, 1) = 1 and P(n, -1) = (-1)^n are representable without rounding, so equality is
    // required up to order 200 in both precisions. A recurrence that lets rounding in at the ends
    // would fail here.
    for (unsigned n = 0; n <= 200; ++n)
    {
        const double sign = (n % 2 == 1) ? -1.0 : 1.0;
        EXPECT_EQ (legendre (n, 1.0), 1.0);
        EXPECT_EQ (legendre (n, -1.0), sign);
        EXPECT_EQ (legendre (n, 1.0f), 1.0f);
        EXPECT_EQ (legendre (n, -1.0f), static_cast<float> (sign));
    }
    // P(6, 0) = -6! / (2^6 * 3!^2) = -720 / 2304 = -0.3125. Doubles near this value are about
    // 5.6e-17 apart, so the tolerance admits an error of one step; the float check below admits
    // three.
    EXPECT_NEAR (legendre (6u, 0.0), -5.0 / 16.0, 1e-16);
    EXPECT_NEAR (legendre (6u, 0.0f), -5.0f / 16.0f, 1e-7f);
}

TEST (SphericalHarmonics, NormalizedLegendreMatchesLibstdcxxToOrder25)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    // At x = -1 and x = 1 the functions with a > 0 vanish, and at x = 0 those with odd n - a do.
    // These zeros are checked along with the random points.
    std::vector<double> xs = { -1.0, 1.0, 0.0 };
    for (int i = 0; i < 8; ++i)
        xs.push_back (uniform (rng));

    olv::Vector<double> vd;
    olv::Vector<float> vf;
    for (double x : xs)
    {
        const auto xf = static_cast<float> (x);
        computeNormalizedLegendre (vd, 25, x);
        computeNormalizedLegendre (vf, 25, xf);
        // Orders 0 to 25 hold (25 + 1)^2 = 676 entries, with (n, m) at n (n + 1) + m. The last
        // one, (25, 25), is at 650 + 25 = 675. The sizes are asserted first because the loops
        // index without a check of their own.
        ASSERT_EQ (vd.size(), 676u);
        ASSERT_EQ (vf.size(), 676u);
        for (unsigned n = 0; n <= 25; ++n)
            for (unsigned a = 0; a <= n; ++a)
            {
                const double expected = pbarFromAssocLegendre (n, a, x);
                const double expectedF = pbarFromAssocLegendre (n, a, static_cast<double> (xf));
                // Both tolerances grow with the order twice: by n + 1 for accumulated recurrence
                // errors and by sqrt (2n + 1) for the size of the values. At n = 25 the double
                // tolerance is about 1.9e-10.
                const double tolD = 1e-12 * (n + 1) * scaleOfOrder (n);
                const double tolF = 2e-6 * (n + 1) * scaleOfOrder (n);
                // Negative degrees follow from positive ones as Pbar(n, -a) = (-1)^a Pbar(n, a),
                // so odd degrees change sign. For a = 0 both vector checks read the same entry,
                // and the sign is 1.
                const double sign = (a % 2 == 1) ? -1.0 : 1.0;
                const int m = static_cast<int> (a);
                EXPECT_NEAR (normalizedLegendre (n, m, x), expected, tolD) << n << "," << m << " x " << x;
                EXPECT_NEAR (normalizedLegendre (n, -m, x), sign * expected, tolD) << n << "," << -m;
                EXPECT_NEAR (normalizedLegendre (n, m, xf), expectedF, tolF) << n << "," << m << " x " << xf;
                EXPECT_NEAR (vd[n * (n + 1) + a], expected, tolD) << "vector " << n << "," << m;
                EXPECT_NEAR (vd[n * (n + 1) - a], sign * expected, tolD) << "vector " << n << "," << -m;
                EXPECT_NEAR (vf[n * (n + 1) + a], expectedF, tolF) << "vector " << n << "," << m;
                EXPECT_NEAR (vf[n * (n + 1) - a], sign * expectedF, tolF) << "vector " << n << "," << -m;
            }
    }
}

TEST (SphericalHarmonics, NormalizedLegendreMatchesSphLegendreWithItsSign)
{
    // The angles include both poles and the equator. Only the cosine reaches the tested function,
    // while the reference takes the angle, so the rounding of std::cos is part of the compared
    // error.
    for (double theta : { 0.0, 0.3, 1.0, kPi / 2, 2.0, 3.0, kPi })
        for (unsigned n = 0; n <= 25; ++n)
            for (unsigned a = 0; a <= n; ++a)
                EXPECT_NEAR (normalizedLegendre (n, static_cast<int> (a), std::cos (theta)),
                             pbarFromSphLegendre (n, a, theta), 1e-12 * (n + 1) * scaleOfOrder (n))
                    << n << "," << a << " theta " << theta;
}

TEST (SphericalHarmonics, NormalizedLegendreMatchesScipyLpmv)
{
    const auto table = olvtest::readCsvFixture (kFixtures + "legendre_lpmv.csv");
    // Guards against a truncated fixture: with no rows the loop below would compare nothing and
    // the test would pass.
    ASSERT_GT (table.rows.size(), 1000u);
    for (const auto& row : table.rows)
    {
        const auto n = static_cast<unsigned> (row[0]);
        const auto a = static_cast<unsigned> (row[1]);
        const double x = row[2];
        // Applies the same factor as pbarFromAssocLegendre to the value in the last column. No
        // sign is applied, so the fixture has to hold functions without the Condon-Shortley sign.
        const double expected = std::sqrt ((a == 0 ? 1.0 : 2.0) * (2.0 * n + 1.0) / factorialRatio (n, static_cast<int> (a)))
                                * row[3];
        EXPECT_NEAR (normalizedLegendre (n, static_cast<int> (a), x), expected, 1e-12 * (n + 1) * scaleOfOrder (n))
            << n << "," << a << " x " << x;
    }
}

TEST (SphericalHarmonics, NormalizedLegendreClosedForms)
{
    for (double x : { -0.8, -0.2, 0.0, 0.4, 0.9 })
    {
        // With x = cos theta this is sin theta, and Pbar(1, 1) is sqrt (3) sin theta. For x = 0.4,
        // s is about 0.917 and the expected value about 1.587.
        const double s = std::sqrt (1.0 - x * x);
        EXPECT_NEAR (normalizedLegendre (1u, 1, x), std::sqrt (3.0) * s, 1e-15);
        EXPECT_NEAR (normalizedLegendre (1u, -1, x), -std::sqrt (3.0) * s, 1e-15);
        // The reference keeps the double x here, so the tolerance also covers rounding x to float.
        EXPECT_NEAR (normalizedLegendre (1u, 1, static_cast<float> (x)), std::sqrt (3.0) * s, 3e-7);
    }
    // P(2, 0) = -1/2 times the factor sqrt (2 * 2 + 1) gives -sqrt (5) / 2, about -1.118.
    EXPECT_NEAR (normalizedLegendre (2u, 0, 0.0), -std::sqrt (5.0) / 2.0, 1e-15);
    // Degrees beyond the order are accepted and give exactly zero, on both the positive and the
    // negative side.
    EXPECT_EQ (normalizedLegendre (2u, 3, 0.5), 0.0);
    EXPECT_EQ (normalizedLegendre (2u, -3, 0.5f), 0.0f);
}

//==============================================================================
TEST (SphericalHarmonics, LegendreNormalizationFactorsGiveTheNamedFunctions)
{
    // Unnormalized: P(n, m, x) with the Condon-Shortley sign for m >= 0 (std::assoc_legendre
    // times (-1)^m) and (n-|m|)!/(n+|m|)! P(n, |m|, x) for m < 0; SN3D: Pbar / sqrt(2n+1).
    for (double x : { -0.7, 0.1, 0.55 })
    {
        // The vectors start empty and computeLegendre has to size them, since the loops below
        // index up to 12 * 13 + 12 = 168.
        olv::Vector<double> unnormalized, sn3d, other;
        olv::Vector<float> unnormalizedF;
        computeLegendre (unnormalized, 12, x, N::Unnormalized);
        computeLegendre (unnormalizedF, 12, static_cast<float> (x), N::Unnormalized);
        computeLegendre (sn3d, 12, x, N::SN3D);
        computeLegendre (other, 12, x, N::FuMa);
        for (unsigned n = 0; n <= 12; ++n)
            for (unsigned a = 0; a <= n; ++a)
            {
                const double p = std::assoc_legendre (n, a, x);
                const double pf = std::assoc_legendre (n, a, static_cast<double> (static_cast<float> (x)));
                const double cs = (a % 2 == 1) ? -1.0 : 1.0;
                // Unnormalized values grow steeply with the degree: P(12, 12, 0.1) is about 3e11.
                // The tolerance is therefore relative for large values and becomes absolute below
                // 1.
                const double big = std::max (1.0, std::abs (p));
                EXPECT_NEAR (unnormalized[n * (n + 1) + a], cs * p, 1e-12 * big) << n << "," << a;
                EXPECT_NEAR (unnormalizedF[n * (n + 1) + a], cs * pf, 3e-5 * std::max (1.0, std::abs (pf)))
                    << n << "," << a;
                if (a > 0)
                {
                    // The Condon-Shortley sign and the sign of a negative degree cancel, so no cs
                    // appears here. For n = 2, a = 1 the divisor is 3!/1! = 6.
                    const double expected = p / factorialRatio (n, static_cast<int> (a));
                    // Purely relative, because these values become tiny: at (12, 12) the divisor
                    // is 24!, about 6.2e23. An absolute 1e-12 would accept a zero there. The added
                    // 1e-300 keeps the tolerance above zero if the reference is exactly zero.
                    EXPECT_NEAR (unnormalized[n * (n + 1) - a], expected, 1e-12 * std::abs (expected) + 1e-300)
                        << n << "," << -static_cast<int> (a);
                }
                const double pbar = pbarFromAssocLegendre (n, a, x);
                // N3D and SN3D differ only by sqrt (2n + 1), which also removes the growth of the
                // values with the order. That is why this tolerance has no scaleOfOrder factor.
                EXPECT_NEAR (sn3d[n * (n + 1) + a], pbar / std::sqrt (2.0 * n + 1.0), 1e-12 * (n + 1)) << n;
                if (a > 0)
                {
                    EXPECT_NEAR (sn3d[n * (n + 1) - a], cs * pbar / std::sqrt (2.0 * n + 1.0), 1e-12 * (n + 1))
                        << n << "," << -static_cast<int> (a);
                }
                // FuMa has no factor in computeLegendre, and such normalizations produce zeros
                // rather than an error.
                EXPECT_EQ (other[n * (n + 1) + a], 0.0);
            }
    }
    // N3D is the normalization the functions are computed in, so its factor is exactly 1. SN2D,
    // like FuMa above, yields 0.
    EXPECT_EQ (getLegendreNormalizationFactor<float> (3, 2, N::N3D), 1.0f);
    EXPECT_EQ (getLegendreNormalizationFactor<double> (3, 2, N::SN2D), 0.0);
}

//==============================================================================
TEST (SphericalHarmonics, FactorialRatioIsExact)
{
    const auto table = olvtest::readCsvFixture (kFixtures + "factorial_ratios.csv");
    // 676 = 26^2 is the number of (n, m) pairs with |m| <= n up to order 25, so the table reaches
    // past order 20, where the comparison changes.
    ASSERT_EQ (table.rows.size(), 676u);
    for (const auto& row : table.rows)
    {
        const auto n = static_cast<unsigned> (row[0]);
        const auto m = static_cast<int> (row[1]);
        // Up to order 20 the result has to equal the fixture bit for bit. Above that it is a
        // product of 2 |m| factors, each of which may add a rounding error, so the tolerance grows
        // with |m| and is relative to the value.
        if (n <= 20)
        {
            EXPECT_EQ (factorialRatio (n, m), row[2]) << n << "," << m;
        }
        else // products in double above the table
        {
            EXPECT_NEAR (factorialRatio (n, m), row[2], 1e-14 * (2 * std::abs (m) + 1) * row[2]) << n << "," << m;
        }
    }
    EXPECT_EQ (factorialRatio (0, 0), 1.0);
    // The ratio is (n + m)! / (n - m)!, so a negative m inverts it: 20! / 22! = 1 / (22 * 21).
    // Order 21 is the first one past the exact comparison above.
    EXPECT_EQ (factorialRatio (21, -1), 1.0 / (22.0 * 21.0));
    EXPECT_EQ (factorialRatio (21, 0), 1.0);
    // m > n gives 0 instead of the factorial of a negative number. Callers that divide by the
    // ratio have to keep |m| <= n.
    EXPECT_EQ (factorialRatio (3, 4), 0.0);
}

//==============================================================================
/** Rows of the scipy harmonic fixture. */
struct HarmonicRow
{
    // The direction is held in float while the angles below stay in double. Tests choose one or
    // the other, and with it the tolerance they can ask for.
    olv::Point3 direction;
    double theta, phi;
    unsigned n;
    int m;
    // The normalization's enum value is the index, so each value in use has to stay below 7.
    double byNormalization[7]; // indexed by Normalization value; Unnormalized unused
    double complexRe, complexIm;
};

std::vector<HarmonicRow> readHarmonicRows()
{
    // Columns are taken by position, not by name: direction, theta, phi, n, m, six normalizations,
    // then the complex value. A change of the column order in the fixture has to be repeated here.
    const auto table = olvtest::readCsvFixture (kFixtures + "harmonics_random.csv");
    std::vector<HarmonicRow> rows;
    for (const auto& r : table.rows)
    {
        // Value initialisation sets the unused Unnormalized slot to zero instead of leaving it
        // indeterminate.
        HarmonicRow h {};
        h.direction = olv::Point3 (static_cast<float> (r[0]), static_cast<float> (r[1]), static_cast<float> (r[2]));
        h.theta = r[3];
        h.phi = r[4];
        h.n = static_cast<unsigned> (r[5]);
        h.m = static_cast<int> (r[6]);
        h.byNormalization[static_cast<int> (N::N3D)] = r[7];
        h.byNormalization[static_cast<int> (N::SN3D)] = r[8];
        h.byNormalization[static_cast<int> (N::SN2D)] = r[9];
        h.byNormalization[static_cast<int> (N::N2D)] = r[10];
        h.byNormalization[static_cast<int> (N::FuMa)] = r[11];
        h.byNormalization[static_cast<int> (N::MaxN)] = r[12];
        h.complexRe = r[13];
        h.complexIm = r[14];
        rows.push_back (h);
    }
    return rows;
}

/** Index of (n, m) in the 2-D vector layout, or -1 for a non-sectoral harmonic. */
long circularIndex (unsigned n, int m)
{
    // Order 0 has one entry and each higher order two, first m = -n and then m = n. So (3, -3) is
    // at 5 and (3, 3) at 6.
    if (n == 0)
        return 0;
    if (static_cast<unsigned> (std::abs (m)) != n)
        return -1;
    return m < 0 ? 2 * n - 1 : 2 * n;
}

TEST (SphericalHarmonics, RealHarmonicsMatchScipyInEveryNormalization)
{
    const auto rows = readHarmonicRows();
    ASSERT_EQ (rows.size(), 400u);
    const N normalizations[] = { N::N3D, N::SN3D, N::SN2D, N::N2D, N::FuMa, N::MaxN };
    // The outputs and work arrays are shared by all rows, so they shrink and grow as order and
    // dimension change. Values left from an earlier call would show up as wrong results.
    olv::Vector<double> outD;
    olv::Vector<float> outF;
    olv::ComplexArray<double> workD;
    olv::ComplexArray<float> workF;

    for (const auto& row : rows)
        for (N normalization : normalizations)
            for (int dimension : { 2, 3 })
            {
                // The order part is cast to signed long before m is added, so a negative m
                // subtracts as expected: (2, -1) is at 6 - 1 = 5.
                const long index = dimension == 3 ? static_cast<long> (row.n * (row.n + 1)) + row.m
                                                  : circularIndex (row.n, row.m);
                // The 2-D layout has no place for harmonics with |m| < n, so these rows are
                // checked in 3-D only.
                if (index < 0)
                    continue;
                // One reference serves both dimensions: the 2-D vector holds the same values as
                // the 3-D one, only fewer of them.
                const double expected = row.byNormalization[static_cast<int> (normalization)];
                const double scale = scaleOfOrder (row.n) * (row.n + 1);
                const auto i = static_cast<std::size_t> (index);
                const std::string where = normalizationToString (normalization) + " (" + std::to_string (row.n)
                                          + "," + std::to_string (row.m) + ") in " + std::to_string (dimension)
                                          + "-D";

                // Angles given exactly: double precision throughout.
                computeSphericalHarmonics (outD, workD, row.n, row.theta, row.phi, normalization, dimension);
                // The row's own order is the highest one computed, so its harmonics are the last
                // entries. A wrong size stops the test before outD[i] could read past the end.
                ASSERT_EQ (outD.size(), getNumChannels (row.n, dimension));
                ASSERT_EQ (workD.size(), outD.size());
                EXPECT_NEAR (outD[i], expected, kExactAnglesTol * scale) << where;

                // Directions: angles computed in float, so float-sized angle errors in both precisions.
                computeSphericalHarmonics (outD, workD, row.n, row.direction, normalization, dimension);
                computeSphericalHarmonics (outF, workF, row.n, row.direction, normalization, dimension);
                EXPECT_NEAR (outD[i], expected, kFloatAnglesTol * scale) << where;
                EXPECT_NEAR (outF[i], expected, kFloatTol * scale) << where;
            }
}

TEST (SphericalHarmonics, ComplexHarmonicsInUnnormalizedAreScipysSphHarm)
{
    const auto rows = readHarmonicRows();
    olv::ComplexArray<double> vectorD;
    olv::ComplexArray<float> vectorF;
    for (const auto& row : rows)
    {
        // Unnormalized complex harmonics are orthonormal on the sphere, so they are smaller than
        // N3D values by sqrt (4 pi), about 3.54, and the tolerance shrinks with them.
        const double scale = scaleOfOrder (row.n) * (row.n + 1) / std::sqrt (4.0 * kPi);
        // The single-value function and the vector function are held to the same reference, so
        // they also have to agree with each other.
        const auto single = complexSphericalHarmonic (row.n, row.m, row.theta, row.phi, N::Unnormalized);
        EXPECT_NEAR (single.re, row.complexRe, 1e-12 * scale) << row.n << "," << row.m;
        EXPECT_NEAR (single.im, row.complexIm, 1e-12 * scale) << row.n << "," << row.m;

        computeComplexSphericalHarmonics (vectorD, row.n, row.theta, row.phi, N::Unnormalized);
        ASSERT_EQ (vectorD.size(), static_cast<std::size_t> ((row.n + 1) * (row.n + 1)));
        // The sum is unsigned, and a negative m wraps round and back: for (2, -2), 6 plus the
        // converted -2 gives 4. The cast has to enclose the whole sum, because widening the order
        // part first would break the wrap.
        const auto& entry = vectorD[static_cast<std::size_t> (row.n * (row.n + 1) + row.m)];
        EXPECT_NEAR (entry.re, row.complexRe, 1e-12 * scale) << row.n << "," << row.m;
        EXPECT_NEAR (entry.im, row.complexIm, 1e-12 * scale) << row.n << "," << row.m;

        // The angles are rounded to float but the reference belongs to the double angles, so the
        // tolerance covers both the angle rounding and the float evaluation.
        computeComplexSphericalHarmonics (vectorF, row.n, static_cast<float> (row.theta),
                                          static_cast<float> (row.phi), N::Unnormalized);
        const auto& entryF = vectorF[static_cast<std::size_t> (row.n * (row.n + 1) + row.m)];
        EXPECT_NEAR (entryF.re, row.complexRe, 4e-6 * scale) << row.n << "," << row.m;
        EXPECT_NEAR (entryF.im, row.complexIm, 4e-6 * scale) << row.n << "," << row.m;
    }
    // A degree beyond the order gives exactly zero in both parts, as for the Legendre functions.
    const auto outside = complexSphericalHarmonic (2u, 3, 0.5f, 0.25f, N::N3D);
    EXPECT_EQ (outside.re, 0.0f);
    EXPECT_EQ (outside.im, 0.0f);
    EXPECT_EQ (complexSphericalHarmonic (2u, -3, 0.5, 0.25, N::SN3D).im, 0.0);
}

//==============================================================================
struct DirectionCase
{
    const char* name;
    olv::Point3 direction;
    // The order is (0, 0), (1, -1), (1, 0), (1, 1), which for first order means 1, y, z, x.
    float expected[4]; // N3D, ACN order
};

TEST (SphericalHarmonics, FirstOrderHarmonicsFollowTheAxes)
{
    const float r3 = std::sqrt (3.0f);
    // Two directions have lengths 2 and 3 and still expect the values of a unit vector, so the
    // length must not matter. The zero vector has no direction and is treated as +x.
    const DirectionCase cases[] = {
        { "front +y", { 0.0f, 1.0f, 0.0f }, { 1.0f, r3, 0.0f, 0.0f } },
        { "right +x", { 1.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f, r3 } },
        { "up +z", { 0.0f, 0.0f, 1.0f }, { 1.0f, 0.0f, r3, 0.0f } },
        { "down -z", { 0.0f, 0.0f, -2.0f }, { 1.0f, 0.0f, -r3, 0.0f } },
        { "left -x", { -3.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f, -r3 } },
        { "zero vector is +x", { 0.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f, r3 } },
    };
    olv::Vector<float> outF;
    olv::Vector<double> outD;
    olv::ComplexArray<float> workF;
    olv::ComplexArray<double> workD;
    for (const auto& c : cases)
    {
        computeSphericalHarmonics (outF, workF, 1, c.direction, N::N3D, 3);
        computeSphericalHarmonics (outD, workD, 1, c.direction, N::N3D, 3);
        ASSERT_EQ (outF.size(), 4u);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR (outF[i], c.expected[i], 1e-6f) << c.name << " entry " << i;
            EXPECT_NEAR (outD[i], c.expected[i], 1e-6) << c.name << " entry " << i;
        }
    }
}

TEST (SphericalHarmonics, FirstOrderSN3DHarmonicsAreTheCoordinates)
{
    std::mt19937 rng (3);
    std::normal_distribution<float> normal;
    olv::Vector<float> out;
    olv::ComplexArray<float> work;
    for (int k = 0; k < 200; ++k)
    {
        // C++ leaves open the order in which the three arguments are drawn. This does no harm, as
        // the expected values come from p itself.
        olv::Point3 p (normal (rng), normal (rng), normal (rng));
        // Three independent normal values divided by their length give directions spread evenly
        // over the sphere.
        const float d = p.getDistance();
        p = olv::Point3 (p.x / d, p.y / d, p.z / d);
        // SN3D divides the first-order N3D values by sqrt (3), which leaves the bare coordinates
        // in the order y, z, x.
        computeSphericalHarmonics (out, work, 1, p, N::SN3D, 3);
        EXPECT_NEAR (out[0], 1.0f, 1e-6f);
        EXPECT_NEAR (out[1], p.y, 1e-6f);
        EXPECT_NEAR (out[2], p.z, 1e-6f);
        EXPECT_NEAR (out[3], p.x, 1e-6f);
    }
}

TEST (SphericalHarmonics, CircularSN2DHarmonicsAreCosinePowersTimesSectoralTerms)
{
    olv::Vector<float> out;
    olv::ComplexArray<float> work;
    olv::Vector<double> outD;
    olv::ComplexArray<double> workD;
    const unsigned order = 8;
    for (double elevation : { 0.0, 0.3, -0.7, 1.2 })
        for (double azimuth : { 0.0, 0.4, 2.0, -2.9 })
        {
            // Builds the unit vector from azimuth, counted from +x towards +y, and elevation above
            // the x-y plane.
            const olv::Point3 p (static_cast<float> (std::cos (azimuth) * std::cos (elevation)),
                                 static_cast<float> (std::sin (azimuth) * std::cos (elevation)),
                                 static_cast<float> (std::sin (elevation)));
            computeSphericalHarmonics (out, work, order, p, N::SN2D, 2);
            computeSphericalHarmonics (outD, workD, order, p, N::SN2D, 2);
            ASSERT_EQ (out.size(), 2 * order + 1);
            EXPECT_NEAR (out[0], 1.0f, 1e-6f);
            for (unsigned n = 1; n <= order; ++n)
            {
                // A sectoral harmonic of order n contains sin^n of the colatitude, which is cos^n
                // of the elevation. At elevation 1.2 and n = 2 this is about 0.362^2 = 0.131, so
                // the 2-D set fades for directions away from the horizon.
                const double c = std::pow (std::cos (elevation), n);
                EXPECT_NEAR (out[2 * n - 1], c * std::sin (n * azimuth), 2e-6 * n) << n;
                EXPECT_NEAR (out[2 * n], c * std::cos (n * azimuth), 2e-6 * n) << n;
                // The double results get the float tolerance because p is already rounded to
                // float.
                EXPECT_NEAR (outD[2 * n - 1], c * std::sin (n * azimuth), 2e-6 * n) << n;
                EXPECT_NEAR (outD[2 * n], c * std::cos (n * azimuth), 2e-6 * n) << n;
            }
        }
}

TEST (SphericalHarmonics, OtherDimensionsGiveEmptyVectors)
{
    // Both start with five entries, so a size of 0 afterwards shows that the call emptied them and
    // did not merely leave them alone.
    olv::Vector<float> out (5, 1.0f);
    olv::ComplexArray<float> work (5);
    computeSphericalHarmonics (out, work, 2, olv::Point3 (0.0f, 1.0f, 0.0f), N::SN3D, 1);
    EXPECT_EQ (out.size(), 0u);
    EXPECT_EQ (work.size(), 0u);
}

//==============================================================================
/** Gauss-Legendre nodes and weights on [-1, 1] (Newton on std::legendre). */
void gaussLegendre (unsigned count, std::vector<double>& nodes, std::vector<double>& weights)
{
    nodes.clear();
    weights.clear();
    for (unsigned i = 1; i <= count; ++i)
    {
        // A close first guess for the i-th root, counted down from x = 1. For count = 12 and i = 1
        // it is cos (0.1885), about 0.982, near enough for Newton's method to settle on that root.
        double x = std::cos (kPi * (i - 0.25) / (count + 0.5));
        // The step limit ends the loop if rounding keeps dx from falling below 1e-16.
        for (int k = 0; k < 100; ++k)
        {
            const double p = std::legendre (count, x);
            // Derivative from two neighbouring polynomials. The division is valid because all
            // roots lie strictly between -1 and 1.
            const double dp = count * (x * p - std::legendre (count - 1, x)) / (x * x - 1.0);
            const double dx = p / dp;
            x -= dx;
            if (std::abs (dx) < 1e-16)
                break;
        }
        // Computed again at the final x, since the derivative in the loop belongs to the point
        // before the last step.
        const double dp = count * (x * std::legendre (count, x) - std::legendre (count - 1, x)) / (x * x - 1.0);
        nodes.push_back (x);
        // The weights add up to 2, the length of the interval. With a single node at x = 0 the
        // derivative is 1 and the weight is 2.
        weights.push_back (2.0 / ((1.0 - x * x) * dp * dp));
    }
}

TEST (SphericalHarmonics, HarmonicsAreOrthogonalOnTheSphereAndTheCircle)
{
    // Exact quadrature for products of two harmonics up to order 10:
    // 12 Gauss-Legendre colatitudes (degree 23) x 24 equiangular azimuths.
    const unsigned order = 10;
    const unsigned channels = (order + 1) * (order + 1);
    std::vector<double> nodes, weights;
    gaussLegendre (12, nodes, weights);
    const unsigned azimuths = 24;

    for (N normalization : { N::N3D, N::SN3D })
    {
        // Gram matrix of all pairs of channels, row by row. Entry (a, b) approximates the integral
        // of y[a] * y[b] over the sphere.
        std::vector<double> gram (channels * channels, 0.0);
        olv::Vector<double> y;
        olv::ComplexArray<double> work;
        for (std::size_t k = 0; k < nodes.size(); ++k)
            for (unsigned j = 0; j < azimuths; ++j)
            {
                const double phi = 2.0 * kPi * j / azimuths;
                // The nodes are values of cos theta, so the sin theta of the surface element is
                // already contained in their weights and must not be applied again.
                computeSphericalHarmonics (y, work, order, std::acos (nodes[k]), phi, normalization, 3);
                // Summed over all points the weights give 2 * 2 pi = 4 pi, the area of the unit
                // sphere.
                const double w = weights[k] * 2.0 * kPi / azimuths;
                for (unsigned a = 0; a < channels; ++a)
                    for (unsigned b = 0; b < channels; ++b)
                        gram[a * channels + b] += w * y[a] * y[b];
            }
        for (unsigned a = 0; a < channels; ++a)
        {
            // Order n fills the channels n^2 to n^2 + 2n, so the whole part of the root is the
            // order: channel 8 gives 2 and channel 9 gives 3.
            const auto n = static_cast<unsigned> (std::sqrt (static_cast<double> (a)));
            const double diagonal = normalization == N::N3D ? 4.0 * kPi : 4.0 * kPi / (2.0 * n + 1.0);
            for (unsigned b = 0; b < channels; ++b)
                EXPECT_NEAR (gram[a * channels + b], a == b ? diagonal : 0.0, 1e-11)
                    << normalizationToString (normalization) << " " << a << "," << b;
        }
    }

    // The circle: N2D is orthonormal with 2 pi, SN2D gives 2 pi for order 0 and pi above.
    for (N normalization : { N::N2D, N::SN2D })
    {
        const unsigned count = 2 * order + 1;
        std::vector<double> gram (count * count, 0.0);
        olv::Vector<double> y;
        olv::ComplexArray<double> work;
        for (unsigned j = 0; j < azimuths; ++j)
        {
            const double phi = 2.0 * kPi * j / azimuths;
            // theta = pi / 2 keeps the points on the horizon, where the cosine powers of the 2-D
            // harmonics are 1. Products reach frequency 20, which 24 equal steps still integrate
            // exactly.
            computeSphericalHarmonics (y, work, order, kPi / 2, phi, normalization, 2);
            for (unsigned a = 0; a < count; ++a)
                for (unsigned b = 0; b < count; ++b)
                    gram[a * count + b] += 2.0 * kPi / azimuths * y[a] * y[b];
        }
        for (unsigned a = 0; a < count; ++a)
        {
            // In SN2D the entries above order 0 are plain sines and cosines, whose squares
            // integrate to pi. N2D scales them by sqrt (2), which doubles that to 2 pi.
            const double diagonal = (normalization == N::N2D || a == 0) ? 2.0 * kPi : kPi;
            for (unsigned b = 0; b < count; ++b)
                EXPECT_NEAR (gram[a * count + b], a == b ? diagonal : 0.0, 1e-11)
                    << normalizationToString (normalization) << " " << a << "," << b;
        }
    }
}

} // namespace
