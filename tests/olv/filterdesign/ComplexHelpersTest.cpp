// Polynomials from roots, convolution, zero counts and conjugate pairing.
#include "dsp/filterdesign/PolynomialHelpers.h"
#include "FilterDesignTestSupport.h"

#include <random>

using namespace olv;
using fdtest::Cd;

namespace
{
// Lets a test write its values as a braced list. The list becomes a std::vector first, since
// fdtest::toArray is given one.
ComplexArray<double> array (std::initializer_list<Cd> values) { return fdtest::toArray (std::vector<Cd> (values)); }

std::vector<Cd> list (const ComplexArray<double>& a) { return fdtest::toList (a); }
}

TEST (ComplexHelpers, PolynomialFromRoots)
{
    // Coefficients run from the highest power down, with a leading 1. Roots 1 and 2 give (x - 1)(x
    // - 2), stored as 1, -3, 2. The cubic is (x + 1)(x^2 - 4x + 5), stored as 1, -3, 1, 5. An
    // empty root list gives the constant 1.
    struct Case { const char* name; std::vector<Cd> roots, coefficients; };
    const Case cases[] = {
        { "real", { { 1, 0 }, { 2, 0 } }, { { 1, 0 }, { -3, 0 }, { 2, 0 } } },
        { "conjugates", { { 0, 1 }, { 0, -1 } }, { { 1, 0 }, { 0, 0 }, { 1, 0 } } },
        { "none", {}, { { 1, 0 } } },
        { "cubic", { { -1, 0 }, { 2, 1 }, { 2, -1 } }, { { 1, 0 }, { -3, 0 }, { 1, 0 }, { 5, 0 } } },
    };
    for (auto& c : cases)
    {
        ComplexArray<double> out;
        polynomialFromRoots (out, c.roots.data(), c.roots.size());
        // The sizes must agree before the loop, which indexes the expected list by the size of the
        // result.
        ASSERT_EQ (out.size(), c.coefficients.size()) << c.name;
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_LT (fdtest::distance (out[i], c.coefficients[i]), 1e-14) << c.name << " " << i;
    }
}

TEST (ComplexHelpers, ConvolutionAndZeroCounts)
{
    // The -1 fill shows whether convolve overwrites its output. (1 + 2x)(1 + 3x) gives 1, 1*3 +
    // 2*1 = 5, and 6; adding onto the old values would give 0, 4, 5.
    double a[] = { 1, 2 }, b[] = { 1, 3 }, out[3] = { -1, -1, -1 };
    convolve (out, a, 2, b, 2);
    EXPECT_EQ (out[0], 1);
    EXPECT_EQ (out[1], 5);
    EXPECT_EQ (out[2], 6);

    // With both lengths zero there is no output element, and the length na + nb - 1 would wrap
    // around in unsigned arithmetic, so the destination must stay unwritten.
    double untouched = 42;
    convolve (&untouched, a, 0, b, 0);
    EXPECT_EQ (untouched, 42);

    // against a direct sum over random lengths
    std::mt19937 rng (3);
    std::uniform_real_distribution<double> u (-1, 1);
    for (std::size_t na = 1; na < 9; ++na)
        for (std::size_t nb = 1; nb < 9; ++nb)
        {
            // A full convolution has na + nb - 1 terms, from 1 for two single values up to 15 for
            // two runs of eight.
            std::vector<double> x (na), y (nb), z (na + nb - 1);
            for (auto& v : x) v = u (rng);
            for (auto& v : y) v = u (rng);
            convolve (z.data(), x.data(), na, y.data(), nb);
            for (std::size_t k = 0; k < z.size(); ++k)
            {
                double s = 0;
                // The test k >= i has to come first: both are unsigned, so k - i would wrap to a
                // huge index otherwise. The second half keeps the index inside y.
                for (std::size_t i = 0; i < na; ++i)
                    if (k >= i && k - i < nb)
                        s += x[i] * y[k - i];
                EXPECT_NEAR (z[k], s, 1e-15);
            }
        }

    // An array of zeros counts in full from either end. NaN compares unequal to zero and so stops
    // the count: { NAN, 0 } has no leading zero and one trailing zero.
    const double v[] = { 0, 0, 1, 0 }, zeros[] = { 0, 0 }, nanFirst[] = { NAN, 0 };
    EXPECT_EQ (countLeadingZeros (v, 4), 2u);
    EXPECT_EQ (countTrailingZeros (v, 4), 1u);
    EXPECT_EQ (countLeadingZeros (zeros, 2), 2u);
    EXPECT_EQ (countTrailingZeros (zeros, 2), 2u);
    EXPECT_EQ (countLeadingZeros (nanFirst, 2), 0u);
    EXPECT_EQ (countTrailingZeros (nanFirst, 2), 1u);
    EXPECT_EQ (countTrailingZeros (v, 0), 0u);

    // The moduli are 5 and 1, so the maximum is 5 and the L2 norm is sqrt(9 + 16 + 1) = sqrt(26).
    // The product is (3 + 4i)(-1) = -3 - 4i. With no values the maximum is 0.
    const Cd z[] = { { 3, 4 }, { -1, 0 } };
    EXPECT_EQ (maxModulus (z, 2), 5.0);
    EXPECT_EQ (maxModulus (z, 0), 0.0);
    EXPECT_EQ (VectorOps::normL2Complex (z, 2), std::sqrt (26.0));
    const Cd p = complexProduct (z, 2);
    EXPECT_EQ (p.re, -3);
    EXPECT_EQ (p.im, -4);
}

TEST (ComplexHelpers, PairingTable)
{
    struct Case { const char* name; std::vector<Cd> in; bool ok; std::vector<Cd> out; };
    // The expected order is pairs first, by rising real part and with the negative imaginary part
    // leading, then the reals, rising. Pairs that share a real part go by falling imaginary size,
    // so -1 ± 2i precedes -1 ± 0.5i. A value taken as real keeps its small imaginary part.
    const Case cases[] = {
        { "pairs then reals", { { 1, 2 }, { 3, 0 }, { 1, -2 }, { -1, 0 } }, true,
          { { 1, -2 }, { 1, 2 }, { -1, 0 }, { 3, 0 } } },
        { "groups by real part", { { 2, 1 }, { 1, 1 }, { 1, -1 }, { 2, -1 } }, true,
          { { 1, -1 }, { 1, 1 }, { 2, -1 }, { 2, 1 } } },
        { "imaginary parts do not cancel", { { 1, 1 }, { 1, -0.5 } }, false, {} },
        { "odd count", { { 1, 1 } }, false, {} },
        { "reals only", { { 3, 0 }, { -2, 0 }, { 1, 0 } }, true, { { -2, 0 }, { 1, 0 }, { 3, 0 } } },
        { "tiny imaginary part is real", { { 2, 1e-9 } }, true, { { 2, 1e-9 } } },
        { "one group of two pairs, larger magnitude first", { { -1, 0.5 }, { -1, -2 }, { -1, 2 }, { -1, -0.5 } }, true,
          { { -1, -2 }, { -1, 2 }, { -1, -0.5 }, { -1, 0.5 } } },
        { "empty", {}, true, {} },
    };
    for (auto& c : cases)
    {
        ComplexArray<double> in;
        for (auto& z : c.in)
            in.push_back (z);
        ComplexArray<double> out;
        EXPECT_EQ (pairComplexConjugates (out, in, 1e-6), c.ok) << c.name;
        // After a refusal only the return value counts; the contents of out are not compared.
        if (! c.ok)
            continue;
        ASSERT_EQ (out.size(), c.out.size()) << c.name;
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_TRUE (out[i] == c.out[i]) << c.name << " " << i << ": " << out[i].re << " " << out[i].im;
    }

    // the in-place form leaves its array alone on failure
    auto bad = array ({ { 1, 1 }, { 1, -0.5 }, { 7, 0 } });
    // Copied before the call, because the function works on the array itself.
    const auto before = list (bad);
    EXPECT_FALSE (pairComplexConjugatesInPlace (bad, 1e-6));
    EXPECT_EQ (list (bad).size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE (bad[i] == before[i]);
}

TEST (ComplexHelpers, ShuffledPerturbedConjugatesPairBack)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<double> u (-2, 2);
    for (int trial = 0; trial < 200; ++trial)
    {
        std::vector<Cd> values;
        // The trials cycle through one to six pairs and zero to two reals; trial 5, for example,
        // has six pairs and two reals.
        const int pairs = 1 + trial % 6, reals = trial % 3;
        for (int k = 0; k < pairs; ++k)
        {
            // band-pass poles share real parts: repeat one now and then
            const double re = (k > 0 && trial % 4 == 0) ? values[0].re : u (rng);
            // At least 0.1, far above the 1e-6 tolerance, so that no member of a pair can be
            // mistaken for a real value.
            const double im = 0.1 + std::abs (u (rng));
            values.push_back ({ re, im });
            // The partner is off by one part in 1e12 in both parts. With parts of about 2 that is
            // some 2e-12, well within the pairing tolerance but no longer an exact conjugate.
            values.push_back ({ re * (1 + 1e-12), -im * (1 - 1e-12) });
        }
        for (int k = 0; k < reals; ++k)
            values.push_back ({ u (rng), 0 });
        std::shuffle (values.begin(), values.end(), rng);

        ComplexArray<double> in, out;
        for (auto& z : values)
            in.push_back (z);
        ASSERT_TRUE (pairComplexConjugates (out, in, 1e-6)) << trial;
        ASSERT_EQ (out.size(), values.size());
        for (int k = 0; k < pairs; ++k)
        {
            const auto& a = out[std::size_t (2 * k)];
            const auto& b = out[std::size_t (2 * k + 1)];
            EXPECT_LT (a.im, 0) << trial;
            EXPECT_NEAR (a.im, -b.im, 1e-9);
            EXPECT_NEAR (a.re, b.re, 1e-9);
        }
        // Reals start right after the 2 * pairs paired entries. Writing i + 1 < size avoids an
        // unsigned size - 1 and skips the loop when there are fewer than two reals.
        for (std::size_t i = std::size_t (2 * pairs); i + 1 < out.size(); ++i)
            EXPECT_LE (out[i].re, out[i + 1].re);
    }
}

TEST (ComplexHelpers, SplitComplexAndReal)
{
    // An imaginary part of -0.0 still counts as real. The input order is kept on both sides,
    // unlike in the pairing functions: 1 + 2i stays ahead of 1 - 2i, and 3 ahead of -1.
    auto in = array ({ { 1, 2 }, { 3, 0 }, { 1, -2 }, { -1, -0.0 } });
    // Both outputs start with an old entry, so the size checks fail if the split appends instead
    // of replacing.
    ComplexArray<double> c = array ({ { 9, 9 } });
    Vector<double> r { 5.0 };
    splitComplexAndReal (c, r, in);
    ASSERT_EQ (c.size(), 2u);
    EXPECT_TRUE (c[0] == Cd (1, 2));
    EXPECT_TRUE (c[1] == Cd (1, -2));
    ASSERT_EQ (r.size(), 2u);
    EXPECT_EQ (r[0], 3);
    EXPECT_EQ (r[1], -1);
}
