// Zeros and poles grouped into second-order sections.
#include "dsp/filterdesign/ZpToSos.h"
#include "FilterDesignTestSupport.h"

#include <random>

using namespace olv;
using fdtest::C;
using fdtest::Cd;

namespace
{
ComplexArray<double> arr (const std::vector<Cd>& v) { return fdtest::toArray (v); }

// What one conversion returned and wrote, so that a test can check status, rows and gain together.
struct Result { bool ok; MatrixD rows; double gain; };

Result convert (const std::vector<Cd>& z, const std::vector<Cd>& p, double k)
{
    Result r;
    // A preset no test expects, so a conversion that reports success without writing the gain is
    // noticed.
    r.gain = -99;
    ZpToSos builder;
    r.ok = builder.convert (r.rows, r.gain, arr (z), arr (p), k);
    return r;
}
}

TEST (SecondOrderSections, PartExamples)
{
    struct Case { const char* name; std::vector<Cd> z, p; double k; std::vector<std::vector<double>> rows; };
    // A row is b0, b1, b2, a0, a1, a2 in falling powers of z. Poles 0.6 +- 0.3i give a1 = -2 * 0.6
    // = -1.2 and a2 = 0.36 + 0.09 = 0.45. A pole pair without zeros has the numerator 0, 0, 1, a
    // constant under a quadratic. With three zeros, the odd one joins the real pole at 0.2.
    const Case cases[] = {
        { "nothing", {}, {}, 0.5, { { 1, 0, 0, 1, 0, 0 } } },
        { "first order", { { 1, 0 } }, { { 0.5, 0 } }, 1, { { 1, -1, 0, 1, -0.5, 0 } } },
        { "pole pair", {}, { { 0.5, 0.5 }, { 0.5, -0.5 } }, 1, { { 0, 0, 1, 1, -1, 0.5 } } },
        { "high-pass", { { 1, 0 }, { 1, 0 } }, { { 0.6, 0.3 }, { 0.6, -0.3 } }, 1, { { 1, -2, 1, 1, -1.2, 0.45 } } },
        { "three zeros", { { 1, 0 }, { 1, 0 }, { 1, 0 } }, { { 0.6, 0.3 }, { 0.6, -0.3 }, { 0.2, 0 } }, 1,
          { { 1, -1, 0, 1, -0.2, 0 }, { 1, -2, 1, 1, -1.2, 0.45 } } },
    };
    for (auto& c : cases)
    {
        const auto r = convert (c.z, c.p, c.k);
        ASSERT_TRUE (r.ok) << c.name;
        // The gain is handed back beside the rows and not multiplied into them.
        EXPECT_EQ (r.gain, c.k) << c.name;
        ASSERT_EQ (r.rows.rows, c.rows.size()) << c.name;
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            for (std::size_t j = 0; j < 6; ++j)
                EXPECT_NEAR (r.rows (i, j), c.rows[i][j], 1e-12) << c.name << " row " << i << " col " << j;
    }

    // three real zeros and six poles: no empty row; after the reversal the pole pair comes first
    const auto six = convert ({ { 0.1, 0 }, { 0.2, 0 }, { 0.3, 0 } },
                              { { 0.5, 0.5 }, { 0.5, -0.5 }, { 0.4, 0.2 }, { 0.4, -0.2 }, { 0.1, 0.8 }, { 0.1, -0.8 } }, 1);
    ASSERT_TRUE (six.ok);
    ASSERT_EQ (six.rows.rows, 3u);
    for (uint64_t r = 0; r < 3; ++r)
        EXPECT_EQ (six.rows (r, 3), 1.0);
    // The first row has no zeros, and b0 = 0 in the second leaves it at most one. Three zeros with
    // at most two to a row therefore put one in the second and two in the last.
    EXPECT_EQ (six.rows (0, 0), 0.0);
    EXPECT_EQ (six.rows (0, 1), 0.0);
    EXPECT_EQ (six.rows (0, 2), 1.0);
    EXPECT_EQ (six.rows (1, 0), 0.0);

    // failures write nothing
    MatrixD untouched (1, 6, 7.0);
    // The 42 here and the 7.0 in the matrix are marks that must survive both failing calls.
    double g = 42;
    ZpToSos builder;
    // Four zeros over two poles are refused.
    EXPECT_FALSE (builder.convert (untouched, g, arr ({ { 1, 0 }, { 1, 0 }, { 1, 0 }, { 1, 0 } }), arr ({ { 0.5, 0 }, { 0.4, 0 } }), 1));
    // 1 + i and 1 - 0.5i are not conjugates, so no real section can hold them.
    EXPECT_FALSE (builder.convert (untouched, g, arr ({ { 1, 1 }, { 1, -0.5 } }), arr ({ { 0.5, 0 }, { 0.4, 0 } }), 1));
    EXPECT_EQ (g, 42);
    EXPECT_EQ (untouched (0, 0), 7.0);
}

TEST (SecondOrderSections, OrderingByDistanceFromTheUnitCircle)
{
    // 0.9i is 0.1 away from the circle and 0.5 - 0.5i about 0.29, so the first sorts earlier.
    // Conjugates have the same modulus and compare as equal.
    EXPECT_LT (compareByUnitCircleDistance (Cd (0, -0.9), Cd (0.5, -0.5)), 0);
    EXPECT_EQ (compareByUnitCircleDistance (Cd (0, 0.9), Cd (0, -0.9)), 0);
    EXPECT_LT (compareRealByUnitCircleDistance (0.0, 0.99), 0);
    EXPECT_GT (compareRealByUnitCircleDistance (0.5, -0.9), 0);

    // poles 0.5+0.5i, 0.9i, 0.5-0.5i, -0.9i: the nearer pair first, negative
    // imaginary part first; after the reversal it is the last row
    const auto r = convert ({}, { { 0.5, 0.5 }, { 0, 0.9 }, { 0.5, -0.5 }, { 0, -0.9 } }, 1);
    ASSERT_TRUE (r.ok);
    ASSERT_EQ (r.rows.rows, 2u);
    EXPECT_NEAR (r.rows (1, 4), 0.0, 1e-15);     // (z - 0.9i)(z + 0.9i) = z^2 + 0.81
    EXPECT_NEAR (r.rows (1, 5), 0.81, 1e-15);
    // The other pair, 0.5 +- 0.5i, gives z^2 - z + 0.5.
    EXPECT_NEAR (r.rows (0, 4), -1.0, 1e-15);
}

TEST (SecondOrderSections, SectionsMultiplyBackToTheFilter)
{
    std::mt19937 rng (41);
    std::uniform_real_distribution<double> rad (0.1, 0.95), ang (0.05, 3.0), re (-0.9, 0.9);
    for (int trial = 0; trial < 100; ++trial)
    {
        // The pole count runs from 1 to 9 and the zero count stays at or below it, as the
        // conversion requires. Trial 17 has nine poles and 17 % 10 = 7 zeros.
        const int np = 1 + trial % 9, nz = trial % (np + 1);
        std::vector<Cd> p, z;
        // Conjugate pairs are added while two places are free; an odd count is completed by one
        // real pole.
        while ((int) p.size() + 1 < np) { const double r = rad (rng), a = ang (rng); p.push_back ({ r * std::cos (a), r * std::sin (a) }); p.push_back (p.back().conj()); }
        while ((int) p.size() < np) p.push_back ({ re (rng), 0 });
        // Paired zeros lie on the unit circle itself, as in typical stop bands.
        while ((int) z.size() + 1 < nz) { const double a = ang (rng); z.push_back ({ std::cos (a), std::sin (a) }); z.push_back (z.back().conj()); }
        while ((int) z.size() < nz) z.push_back ({ re (rng), 0 });
        // Shuffling separates the conjugates, so the conversion has to find the partners itself.
        std::shuffle (p.begin(), p.end(), rng);
        std::shuffle (z.begin(), z.end(), rng);
        const auto r = convert (z, p, 0.3);
        ASSERT_TRUE (r.ok) << trial;
        for (double w : { 0.0, 0.4, 1.3, 2.9 })
        {
            const C zz = std::exp (C (0, w));
            // the sections' delays align the numerator: H(z) = k prod (z - z_i) / prod (z - p_i)
            C expected = 0.3;
            for (auto& v : z) expected *= (zz - C (v.re, v.im));
            for (auto& v : p) expected /= (zz - C (v.re, v.im));
            const C got = r.gain * fdtest::sosValue (r.rows, w);
            // The tolerance is absolute for values below 1 and relative above.
            EXPECT_LT (std::abs (got - expected), 1e-9 * std::max (1.0, std::abs (expected))) << trial;
        }
    }
}

TEST (SecondOrderSections, EqualDistancePairsStayTogether)
{
    // two conjugate pairs at the same distance from the circle
    const double r = 0.8;
    std::vector<Cd> p;
    for (double a : { 0.5, 1.5 })
    {
        p.push_back ({ r * std::cos (a), r * std::sin (a) });
        p.push_back ({ r * std::cos (a), -r * std::sin (a) });
    }
    // The order becomes upper, upper, lower, lower, so neighbours in the list are not partners.
    std::swap (p[1], p[2]);
    const auto out = convert ({}, p, 1);
    ASSERT_TRUE (out.ok);
    // A conjugate pair has the product r * r = 0.64. Mixing the two angles would give 0.64 * cos
    // (1), about 0.35, as the real part.
    for (uint64_t row = 0; row < out.rows.rows; ++row)
        EXPECT_NEAR (out.rows (row, 5), r * r, 1e-12);   // each row holds one conjugate pair
}

TEST (SecondOrderSections, CascadeTakesTheGainInItsFirstSection)
{
    ZeroPoleGain zpk;
    zpk.zeros = arr ({ { 1, 0 }, { 1, 0 }, { 1, 0 } });
    zpk.poles = arr ({ { 0.6, 0.3 }, { 0.6, -0.3 }, { 0.2, 0 } });
    zpk.gain = 2;
    const auto cascade = zpkToCascade (zpk);
    ASSERT_EQ (cascade.size(), 2u);
    // after the reversal the first-order section comes first and holds the gain
    EXPECT_EQ (cascade[0]->b0, 2.0);
    EXPECT_EQ (cascade[0]->b1, -2.0);
    // The exact comparison needs the float literal: the coefficient has passed through float, and
    // the double -0.2 differs from it.
    EXPECT_EQ (cascade[0]->a1, double (-0.2f));
    EXPECT_EQ (cascade[1]->b0, 1.0);
    EXPECT_EQ (cascade[1]->a2, double (0.45f));

    zpk.zeros = arr ({ { 1, 1 }, { 1, -0.5 } });
    // Zeros that are not conjugates make the conversion fail, which shows up as an empty cascade.
    EXPECT_EQ (zpkToCascade (zpk).size(), 0u);
}
