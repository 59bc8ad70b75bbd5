// Roots of real polynomials: the companion and Laguerre paths.
#include "dsp/filterdesign/PolynomialRoots.h"
#include "dsp/filterdesign/PolynomialHelpers.h"
#include "FilterDesignTestSupport.h"

#include <random>

using namespace olv;
using fdtest::Cd;

TEST (PolynomialRoots, PartCases)
{
    // Coefficients run from the highest power down. The ordered flag says whether the roots must
    // come in the listed order or may be matched as a set.
    struct Case { const char* name; Vector<double> c; std::vector<Cd> roots; bool ordered; };
    const Case cases[] = {
        { "x^2", { 1, 0, 0 }, { { 0, 0 }, { 0, 0 } }, true },
        { "constant", { 5 }, {}, true },
        { "empty", {}, {}, true },
        { "1 -3 2", { 1, -3, 2 }, { { 2, 0 }, { 1, 0 } }, true },
        { "x^2 + 1", { 1, 0, 1 }, { { 0, -1 }, { 0, 1 } }, true },
        { "trailing zeros", { 1, 2, 0, 0 }, { { -2, 0 }, { 0, 0 }, { 0, 0 } }, true },
        // a leading zero is a root at infinity: no spurious root
        { "leading zero", { 0, 1, -3, 2 }, { { 2, 0 }, { 1, 0 } }, false },
        { "leading zeros", { 0, 0, 2, 4 }, { { -2, 0 } }, false },
        { "all zero", { 0, 0, 0 }, { { 0, 0 }, { 0, 0 } }, true },
    };
    for (auto& c : cases)
    {
        const auto r = roots (c.c);
        // Fatal, because the loop below indexes both lists with the same counter. A constant and
        // an empty list must give no roots, while three zeros give two roots at 0.
        ASSERT_EQ (r.size(), c.roots.size()) << c.name;
        if (c.ordered)
            for (std::size_t i = 0; i < r.size(); ++i)
                EXPECT_LT (fdtest::distance (r[i], c.roots[i]), 1e-14) << c.name << " " << i;
        else
            EXPECT_TRUE (fdtest::sameSet (c.roots, fdtest::toList (r), 1e-14)) << c.name;
    }
}

TEST (PolynomialRoots, AgainstNumpy)
{
    fdtest::Reader in ("roots.txt");
    for (auto h = in.header(); ! h.empty(); h = in.header())
    {
        const auto c = in.lineOfNumbers();
        const auto expected = in.complexList();
        const auto r = roots (Vector<double> (c.begin(), c.end()));
        // The tolerance grows with the largest root's magnitude and does not drop below 1e-9.
        double scale = 1;
        for (auto& z : expected)
            scale = std::max (scale, fdtest::distance (z, Cd (0, 0)));
        EXPECT_TRUE (fdtest::sameSet (expected, fdtest::toList (r), 1e-9 * scale)) << c.size() - 1;
    }
}

TEST (PolynomialRoots, LaguerreRefinesToTheRootAndFindRootsFindsThemAll)
{
    // from known roots, through the Laguerre path directly (ascending powers)
    std::mt19937 rng (17);
    std::uniform_real_distribution<double> u (-1.5, 1.5);
    for (int degree = 1; degree <= 10; ++degree)
    {
        std::vector<Cd> known;
        // Adds conjugate pairs while two more roots fit, then one real root if the degree is odd:
        // degree 5 gets two pairs and one real. The pairs keep the coefficients real, and
        // imaginary parts of at least 0.2 keep the two members apart.
        while ((int) known.size() + 1 < degree)
        {
            const Cd z (u (rng), 0.2 + std::abs (u (rng)));
            known.push_back (z);
            known.push_back (z.conj());
        }
        while ((int) known.size() < degree)
            known.push_back (Cd (u (rng), 0));
        ComplexArray<double> coeffs;
        polynomialFromRoots (coeffs, known.data(), known.size());
        std::vector<double> ascending (coeffs.size());
        // The coefficients come highest power first, whereas the finder expects the constant term
        // first; their imaginary parts are dropped as the roots are real or paired.
        for (std::size_t i = 0; i < coeffs.size(); ++i)
            ascending[i] = coeffs[coeffs.size() - 1 - i].re;

        PolynomialRootFinder finder (ascending.data(), ascending.size());
        for (std::size_t k = 0; k < known.size(); ++k)
        {
            ComplexArray<double> a;
            for (double v : ascending) a.push_back (Cd (v, 0));
            // from a nudged start Laguerre's method converges back to the root
            Cd x (known[k].re + 1e-3, known[k].im - 1e-3);
            // Takes the degree, one less than the number of coefficients, and replaces the start
            // value in x with the refined root.
            PolynomialRootFinder::laguerre (ascending.size() - 1, a.data(), x);
            EXPECT_LT (fdtest::distance (x, known[k]), 1e-9) << degree;
        }
        finder.findRoots (true);
        // Compared as a set, since the finder's order need not match the order in which the roots
        // were drawn.
        EXPECT_TRUE (fdtest::sameSet (known, fdtest::toList (finder.getRoots()), 1e-8)) << degree;
    }
}

TEST (PolynomialRoots, CompanionMatrix)
{
    MatrixD m;
    const double c[] = { 2, -6, 4, 8 };
    companionMatrix (m, c, 4);
    ASSERT_EQ (m.rows, 3u);
    // The first row is -c[i] / c[0]: 6 / 2 = 3, -4 / 2 = -2 and -8 / 2 = -4. With ones below the
    // diagonal, the eigenvalues of this matrix are the polynomial's roots.
    EXPECT_EQ (m (0, 0), 3);
    EXPECT_EQ (m (0, 1), -2);
    EXPECT_EQ (m (0, 2), -4);
    EXPECT_EQ (m (1, 0), 1);
    EXPECT_EQ (m (2, 1), 1);
    EXPECT_EQ (m (1, 1), 0);
}
