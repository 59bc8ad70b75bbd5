/*
 * Builds a state-space model by splitting a transfer function into first- and second-order pieces
 * and chaining them, each fed by the output of those before it. The roots are first arranged in
 * conjugate pairs; an odd root at the end of either list goes into the first piece, which leaves
 * even counts for the pair loops. Later pieces are balanced and appended to A, B, C and D, whose
 * filled part grows with s. The gain is applied last.
 */
#include "dsp/filterdesign/ZpkToStateSpace.h"
#include "dsp/filterdesign/LinearSolver.h"
#include "dsp/filterdesign/PolynomialHelpers.h"

#include <cmath>

namespace olv
{
namespace
{
constexpr double eps = filterDesignEpsilon;

void pairForRealisation (ComplexArray<double>& v)
{
    // The first try allows little more than rounding noise. The second widens the tolerance with
    // the number and size of the roots; the added eps keeps it above 0 when all roots are 0.
    if (pairComplexConjugatesInPlace (v, 100.0 * eps))
        return;
    const double n = double (v.size());
    const double tol = 1e6 * n * VectorOps::normL2Complex (v.data(), v.size()) * eps + eps;
    pairComplexConjugatesInPlace (v, tol);
}

/** Real coefficients of the monic polynomial with these roots. */
Vector<double> realPoly (std::initializer_list<Complex<double>> roots)
{
    Vector<Complex<double>> r (roots.begin(), roots.end());
    ComplexArray<double> c;
    polynomialFromRoots (c, r.data(), r.size());
    Vector<double> out (c.size());
    // The imaginary parts of a conjugate pair cancel in the product, so the real parts carry the
    // whole polynomial: -3+4i and -3-4i give 1, 6, 25, highest power first.
    VectorOps::realParts (out.data(), c.data(), c.size());
    return out;
}

struct Block
{
    MatrixD a, b, c;
    double d = 0.0;
    bool ok = true;
};

/** The balanced companion block of the quadratic den = [1 den1 den2] with
    poles p1, p2: a = (t \ M) t, b = t \ [1; 0]. */
Block quadraticBlock (const Vector<double>& den, const Complex<double>& p1, const Complex<double>& p2)
{
    Block blk;
    // Poles -3+4i and -3-4i give wn = 5 and t = diag(1, 0.2), which turns the companion matrix [-6
    // -25; 1 0] into [-6 -5; 5 0]. A pole at 0 makes wn 0; it is replaced by 1 to keep 1 / wn
    // finite.
    double wn = std::sqrt (p1.abs() * p2.abs());
    if (wn == 0.0)
        wn = 1.0;
    MatrixD t (2, 2, 0.0);
    t (0, 0) = 1.0;
    t (1, 1) = 1.0 / wn;
    MatrixD m (2, 2, 0.0);
    m (0, 0) = -den[1];
    m (0, 1) = -den[2];
    m (1, 0) = 1.0;
    MatrixD tm, e (2, 1, 0.0);
    e (0, 0) = 1.0;
    LinearSolver s1, s2;
    blk.ok = s1.solve (tm, t, m) && blk.ok;
    multiply (blk.a, tm, t);
    blk.ok = s2.solve (blk.b, t, e) && blk.ok;
    blk.c = t;   // callers multiply their row by t
    return blk;
}

MatrixD rowTimes (double c0, double c1, const MatrixD& t)
{
    MatrixD row (1, 2, 0.0);
    row (0, 0) = c0;
    row (0, 1) = c1;
    MatrixD out;
    multiply (out, row, t);
    return out;
}

/** Appends a two-state block after the running model of s states. */
void connectInSeries (MatrixD& A, MatrixD& B, MatrixD& C, double& D, uint64_t s,
                      const MatrixD& a1, const MatrixD& b1, const MatrixD& c1, double d1)
{
    // The block's input is the running output C x + D u, hence b1 C in the coupling rows and b1 D
    // in B. Both need the old C and D, so this loop must run before they are replaced below.
    for (uint64_t r = 0; r < 2; ++r)
    {
        for (uint64_t j = 0; j < s; ++j)
            A (s + r, j) = b1 (r, 0) * C (0, j);
        A (s + r, s) = a1 (r, 0);
        A (s + r, s + 1) = a1 (r, 1);
        B (s + r, 0) = b1 (r, 0) * D;
    }
    for (uint64_t j = 0; j < s; ++j)
        C (0, j) = d1 * C (0, j);
    C (0, s) = c1 (0, 0);
    C (0, s + 1) = c1 (0, 1);
    D = d1 * D;
}
}

bool zeroPoleGainToStateSpace (MatrixD& A, MatrixD& B, MatrixD& C, double& D,
                               const ComplexArray<double>& zerosIn, const ComplexArray<double>& polesIn, double k)
{
    ComplexArray<double> z = zerosIn, p = polesIn;
    pairForRealisation (z);
    pairForRealisation (p);

    std::size_t nz = z.size(), np = p.size();
    const uint64_t total = np;
    A = MatrixD (total, total, 0.0);
    B = MatrixD (total, 1, 0.0);
    C = MatrixD (1, total, 1.0);
    D = 1.0;
    bool ok = true;

    // the running model's first block
    uint64_t s = 0;
    if (np % 2 == 1 && nz % 2 == 1)
    {
        // (s - z) / (s - p) equals 1 + (p - z) / (s - p): z = -1 and p = -3 give C = -2 and D = 1.
        A (0, 0) = p[np - 1].re;
        B (0, 0) = 1.0;
        C (0, 0) = p[np - 1].re - z[nz - 1].re;
        D = 1.0;
        --np;
        --nz;
        s = 1;
    }
    else if (np % 2 == 1)
    {
        A (0, 0) = p[np - 1].re;
        B (0, 0) = 1.0;
        C (0, 0) = 1.0;
        D = 0.0;
        --np;
        s = 1;
    }
    else if (nz % 2 == 1)
    {
        // An odd nz below an even np leaves at least two poles, so the last pair exists. D is 0
        // because the denominator has the higher degree.
        const auto num = realPoly ({ z[nz - 1] });
        const auto den = realPoly ({ p[np - 2], p[np - 1] });
        auto blk = quadraticBlock (den, p[np - 2], p[np - 1]);
        ok = blk.ok && ok;
        const auto c = rowTimes (1.0, num[1], blk.c);
        for (uint64_t r = 0; r < 2; ++r)
        {
            A (r, 0) = blk.a (r, 0);
            A (r, 1) = blk.a (r, 1);
            B (r, 0) = blk.b (r, 0);
        }
        C (0, 0) = c (0, 0);
        C (0, 1) = c (0, 1);
        D = 0.0;
        --nz;
        np -= 2;
        s = 2;
    }

    // zero pairs over pole pairs
    std::size_t i = 0;
    for (; i < nz; i += 2)
    {
        const auto num = realPoly ({ z[i], z[i + 1] });
        const auto den = realPoly ({ p[i], p[i + 1] });
        auto blk = quadraticBlock (den, p[i], p[i + 1]);
        ok = blk.ok && ok;
        // Dividing out the direct 1 leaves the coefficient differences: numerator 1 0 4 over 1 6
        // 25 gives the row [-6 -21].
        const auto c1 = rowTimes (num[1] - den[1], num[2] - den[2], blk.c);
        connectInSeries (A, B, C, D, s, blk.a, blk.b, c1, 1.0);
        s += 2;
    }

    // the remaining pole pairs
    for (; i + 1 < np; i += 2)
    {
        const auto den = realPoly ({ p[i], p[i + 1] });
        auto blk = quadraticBlock (den, p[i], p[i + 1]);
        ok = blk.ok && ok;
        const auto c1 = rowTimes (0.0, 1.0, blk.c);
        // With no zeros left d1 is 0, so earlier states reach the output only through this block.
        connectInSeries (A, B, C, D, s, blk.a, blk.b, c1, 0.0);
        s += 2;
    }

    if (C.count > 0)
        scale (C, C, k);
    D *= k;
    return ok;
}

bool zeroPoleGainToStateSpace (StateSpace& ss, const ZeroPoleGain& zpk)
{
    return zeroPoleGainToStateSpace (ss.A, ss.B, ss.C, ss.D, zpk.zeros, zpk.poles, zpk.gain);
}
}
