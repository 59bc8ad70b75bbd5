// Eigenvalues of general real matrices against numpy, and their invariants.
#include "dsp/filterdesign/EigenSolver.h"
#include "dsp/filterdesign/Svd.h"
#include "dsp/common/Exception.h"
#include "FilterDesignTestSupport.h"

#include <complex>
#include <random>

using namespace olv;
using fdtest::Cd;
using fdtest::make;

namespace
{
/** The smallest singular value of A - lambda I (complex), by the real
    2n x 2n embedding [[A - aI, bI], [-bI, A - aI]]. */
double smallestSingularValue (const MatrixD& a, Cd lambda)
{
    const uint64_t n = a.rows;
    // The embedding keeps the arithmetic real, because Svd takes a real matrix. Each singular
    // value of the complex matrix appears twice in it.
    MatrixD e (2 * n, 2 * n, 0.0);
    for (uint64_t i = 0; i < n; ++i)
        for (uint64_t j = 0; j < n; ++j)
        {
            const double v = a (i, j) - (i == j ? lambda.re : 0.0);
            e (i, j) = v;
            e (n + i, n + j) = v;
        }
    for (uint64_t i = 0; i < n; ++i)
    {
        e (i, n + i) = lambda.im;
        e (n + i, i) = -lambda.im;
    }
    Svd svd (e);
    // Relies on the singular values being sorted in falling order, which puts the smallest at
    // index 2n - 1. It is near zero exactly when lambda is close to an eigenvalue of a slightly
    // changed A.
    return svd.getSingularValues()[2 * n - 1];
}
}

TEST (Eigen, PartExamples)
{
    ComplexArray<double> out;
    ASSERT_TRUE (eigenvalues (out, make (1, 1, { 3.5 })));
    ASSERT_EQ (out.size(), 1u);
    EXPECT_TRUE (out[0] == Cd (3.5, 0));

    // A quarter-turn rotation has the eigenvalues -i and i, and the negative imaginary part is
    // expected first.
    ASSERT_TRUE (eigenvalues (out, make (2, 2, { 0, -1, 1, 0 })));
    ASSERT_EQ (out.size(), 2u);
    EXPECT_NEAR (out[0].im, -1, 1e-15);
    EXPECT_NEAR (out[1].im, 1, 1e-15);

    // An empty matrix passes and one that is not square fails. In the 3 x 3 cases only the bottom
    // left element matters: 0 passes, while 1e-3 exceeds the tolerance of 1e-4.
    EXPECT_TRUE (isUpperHessenberg (MatrixD(), 0));
    EXPECT_FALSE (isUpperHessenberg (MatrixD (2, 3), 0));
    EXPECT_TRUE (isUpperHessenberg (make (3, 3, { 1, 2, 3, 4, 5, 6, 0, 7, 8 }), 0));
    EXPECT_FALSE (isUpperHessenberg (make (3, 3, { 1, 2, 3, 4, 5, 6, 1e-3, 7, 8 }), 1e-4));

    EXPECT_THROW (EigenSolver (make (1, 1, { 1 }), true, true), olv::Exception);
}

TEST (Eigen, AgainstNumpyAndInvariants)
{
    fdtest::Reader in ("linalg.txt");
    for (auto h = in.header(); ! h.empty(); h = in.header())
    {
        const auto& kind = h[0];
        // The reference file mixes several kinds of record. A skipped record must still be read to
        // its end, or the next header call would land in its numbers.
        if (kind == "solve" || kind == "lstsq") { in.matrix(); in.matrix(); in.matrix(); continue; }
        if (kind == "pinv") { in.matrix(); in.matrix(); continue; }
        if (kind == "svd") { in.matrix(); in.lineOfNumbers(); continue; }
        ASSERT_EQ (kind, "eig");
        const auto a = in.matrix();
        const auto expected = in.complexList();
        ComplexArray<double> out;
        ASSERT_TRUE (eigenvalues (out, a));
        // Tolerances grow with the norm of the matrix but never drop below those for norm 1; a
        // norm of 50 allows 5e-9. The lists are compared as sets because numpy may order them
        // differently.
        const double scale = fdtest::frobenius (a);
        EXPECT_TRUE (fdtest::sameSet (expected, fdtest::toList (out), 1e-10 * std::max (1.0, scale))) << a.rows;

        // sum = trace, product = determinant (by the eigenvalues numpy gives)
        std::complex<double> sum = 0, prodOurs = 1, prodRef = 1;
        double trace = 0;
        for (uint64_t i = 0; i < a.rows; ++i)
            trace += a (i, i);
        for (auto& z : out) { sum += std::complex<double> (z.re, z.im); prodOurs *= std::complex<double> (z.re, z.im); }
        for (auto& z : expected) prodRef *= std::complex<double> (z.re, z.im);
        EXPECT_NEAR (sum.real(), trace, 1e-10 * std::max (1.0, scale));
        EXPECT_NEAR (sum.imag(), 0, 1e-10 * std::max (1.0, scale));
        // The product is compared with the product of numpy's eigenvalues, so no determinant has
        // to be computed here.
        EXPECT_NEAR (std::abs (prodOurs - prodRef), 0, 1e-9 * std::max (1.0, std::abs (prodRef)));

        // complex pairs stand together, negative imaginary part first
        for (std::size_t i = 0; i < out.size(); ++i)
            if (out[i].im < 0)
            {
                ASSERT_LT (i + 1, out.size());
                EXPECT_EQ (out[i].im, -out[i + 1].im);
                // Steps over the partner just checked. Otherwise its positive imaginary part would
                // reach the else branch, which accepts only exact zeros and so also catches a pair
                // in the wrong order.
                ++i;
            }
            else
            {
                EXPECT_EQ (out[i].im, 0.0);
            }

        // A check that does not lean on numpy: subtracting a true eigenvalue leaves a singular
        // matrix.
        for (auto& z : out)
            EXPECT_LT (smallestSingularValue (a, z), 1e-9 * std::max (1.0, scale));
    }
}

TEST (Eigen, GeneralizedEigenvaluesOfAPencil)
{
    std::mt19937 rng (21);
    std::normal_distribution<double> g;
    for (uint64_t n : { 2u, 3u, 5u })
    {
        MatrixD a (n, n), b (n, n);
        for (auto& v : a.data) v = g (rng);
        for (auto& v : b.data) v = g (rng);
        ComplexArray<double> out;
        ASSERT_TRUE (generalizedEigenvalues (out, a, b));
        ASSERT_EQ (out.size(), n);
        // det(A - lambda B) = 0: B^-1 A - lambda I is singular
        MatrixD binv, c;
        // A random Gaussian b is invertible with probability one, so its pseudo-inverse is the
        // ordinary inverse.
        pseudoInverse (binv, b, -1);
        multiply (c, binv, a);
        for (auto& z : out)
            EXPECT_LT (smallestSingularValue (c, z), 1e-9 * fdtest::frobenius (c));
    }

    // failure leaves the output alone: a NaN never converges
    ComplexArray<double> out;
    // The entry 7 + 7i makes any clearing or partial writing of the output visible after the
    // failed call.
    out.push_back (Cd (7, 7));
    EXPECT_FALSE (eigenvalues (out, make (3, 3, { NAN, 1, 2, 3, 4, 5, 6, 7, 8 })));
    ASSERT_EQ (out.size(), 1u);
    EXPECT_TRUE (out[0] == Cd (7, 7));
}
