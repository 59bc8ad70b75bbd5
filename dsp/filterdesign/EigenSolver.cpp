/*
 * Finds the eigenvalues of a real square matrix. The constructor does the whole job on its own
 * copy: balance evens out row and column sizes, reduceToHessenberg eliminates what lies below the
 * first subdiagonal unless it is already negligible, and iterate splits roots off the bottom
 * corner. All three rewrite the same member matrix by similarity steps, and iterate relies on the
 * Hessenberg shape, so their order matters. The free functions write their output only after
 * convergence.
 */
#include "dsp/filterdesign/EigenSolver.h"
#include "dsp/filterdesign/LinearSolver.h"
#include "dsp/filterdesign/Svd.h"
#include "dsp/common/Exception.h"

#include <algorithm>
#include <cmath>

namespace olv
{
// An early return leaves success false, so a non-square matrix, or a call that asks for no values,
// reads as failed. An empty matrix succeeds with no values.
EigenSolver::EigenSolver (const MatrixD& matrix, bool computeEigenvalues, bool computeEigenvectors)
    : a (matrix), n (matrix.rows), scales (static_cast<std::size_t> (matrix.rows), 1.0),
      permutation (static_cast<std::size_t> (matrix.rows), 0)
{
    if (computeEigenvectors)
        throw Exception ("eigenvectors are not computed", SourceLocation (__FILE__, __LINE__));
    if (! computeEigenvalues)
        return;
    if (matrix.rows != matrix.columns)
        return;
    balance();
    if (! isUpperHessenberg (a, structureTolerance))
        reduceToHessenberg();
    success = iterate();
}

// Scales row i by 1/f and column i by f, until no index gains enough. This is a similarity
// transform, so the eigenvalues stay, and with f a power of two it adds no rounding error short of
// overflow or underflow.
void EigenSolver::balance()
{
    const double radix = 2.0, sqrdx = radix * radix;
    bool done = false;
    while (! done)
    {
        done = true;
        for (uint64_t i = 0; i < n; ++i)
        {
            double r = 0.0, c = 0.0;
            for (uint64_t j = 0; j < n; ++j)
                if (j != i)
                {
                    c += std::abs (a (j, i));
                    r += std::abs (a (i, j));
                }
            // A column sum of 0 could never grow to g, and the first loop below would not end.
            if (c == 0.0 || r == 0.0)
                continue;
            double g = r / radix, f = 1.0;
            const double s = c + r;
            // c is multiplied by f squared, so (c + r) / f is the new column plus row sum. With c
            // = 1 and r = 16, g is 8, f becomes 4 and c 16; 32 / 4 = 8 is below 0.95 x 17, so the
            // scaling is applied and both sums become 4.
            while (c < g) { f *= radix; c *= sqrdx; }
            g = r * radix;
            while (c > g) { f /= radix; c /= sqrdx; }
            // Demanding a gain of more than 5 percent keeps the outer loop from repeating over
            // tiny changes.
            if ((c + r) / f < 0.95 * s)
            {
                done = false;
                g = 1.0 / f;
                scales[i] *= f;
                for (uint64_t j = 0; j < n; ++j) a (i, j) *= g;
                for (uint64_t j = 0; j < n; ++j) a (j, i) *= f;
            }
        }
    }
}

void EigenSolver::reduceToHessenberg()
{
    // The return also keeps the unsigned n - 1 from wrapping at n = 0.
    if (n < 3)
        return;
    for (uint64_t m = 1; m < n - 1; ++m)
    {
        double x = 0.0;
        uint64_t i = m;
        // Taking the largest entry as pivot keeps every multiplier y at magnitude 1 or less.
        for (uint64_t j = m; j < n; ++j)
            if (std::abs (a (j, m - 1)) > std::abs (x))
            {
                x = a (j, m - 1);
                i = j;
            }
        permutation[m] = i;
        if (i != m)
        {
            for (uint64_t j = m - 1; j < n; ++j) std::swap (a (i, j), a (m, j));
            for (uint64_t j = 0; j < n; ++j) std::swap (a (j, i), a (j, m));
        }
        if (x != 0.0)
            for (uint64_t r = m + 1; r < n; ++r)
            {
                double y = a (r, m - 1);
                if (y != 0.0)
                {
                    y /= x;
                    // The multiplier is parked in the slot just eliminated; iterate zeroes such
                    // slots before a sweep uses them.
                    a (r, m - 1) = y;
                    for (uint64_t j = m; j < n; ++j) a (r, j) -= y * a (m, j);
                    // Row r lost y times row m, so column m gains y times column r: the inverse
                    // operation on the other side, which preserves the eigenvalues.
                    for (uint64_t j = 0; j < n; ++j) a (j, m) += y * a (j, r);
                }
            }
    }
}

// Runs shifted QR sweeps on the active block l..nn. nn falls by one for a real root and by two for
// a pair, and values is filled only once every root is found.
bool EigenSolver::iterate()
{
    const int N = int (n);
    const double eps = filterDesignEpsilon;
    re.assign (static_cast<std::size_t> (n), 0.0);
    im.assign (static_cast<std::size_t> (n), 0.0);

    double anorm = 0.0;
    for (int i = 0; i < N; ++i)
        for (int j = std::max (i - 1, 0); j < N; ++j)
            anorm += std::abs (a (i, j));

    int nn = N - 1;
    // t sums the exceptional shifts taken off the diagonal; each root gets it added back when
    // stored.
    double t = 0.0;
    double p = 0, q = 0, r = 0, s = 0, w = 0, x = 0, y = 0, z = 0;
    while (nn >= 0)
    {
        int its = 0, l = 0;
        do
        {
            // Looks upwards for a negligible subdiagonal entry, which splits the matrix; l becomes
            // the first row of the trailing block, or 0 when nothing splits.
            for (l = nn; l >= 1; --l)
            {
                s = std::abs (a (l - 1, l - 1)) + std::abs (a (l, l));
                if (s == 0.0)
                    s = anorm;
                if (eps * s >= std::abs (a (l, l - 1)))
                {
                    a (l, l - 1) = 0.0;
                    break;
                }
            }
            if (l < 1)
                l = 0;
            x = a (nn, nn);
            if (l == nn)
            {
                re[nn] = x + t;
                im[nn] = 0.0;
                --nn;
            }
            else
            {
                y = a (nn - 1, nn - 1);
                w = a (nn, nn - 1) * a (nn - 1, nn);
                if (l == nn - 1)
                {
                    // Solves the trailing 2 x 2 block. The larger offset z is formed first, as its
                    // terms add without cancelling; the other follows from the product of the two,
                    // -w. With y = 4, x = 1, w = 4 and t = 0: p = 1.5, q = 6.25, z = 4, giving 5
                    // and 1 - 4 / 4 = 0.
                    p = 0.5 * (y - x);
                    q = p * p + w;
                    z = std::sqrt (std::abs (q));
                    x += t;
                    if (q >= 0.0)
                    {
                        z = p + (p >= 0.0 ? std::abs (z) : -std::abs (z));
                        re[nn - 1] = re[nn] = x + z;
                        if (z != 0.0)
                            re[nn] = x - w / z;
                        im[nn - 1] = im[nn] = 0.0;
                    }
                    else
                    {
                        re[nn - 1] = re[nn] = x + p;
                        im[nn - 1] = -z;
                        im[nn] = z;
                    }
                    nn -= 2;
                }
                else
                {
                    if (its == 30)
                        return false;
                    // A block still unsplit after 10 or 20 sweeps gets an exceptional shift to
                    // break a cycle; x goes into t before it is replaced.
                    if (its == 10 || its == 20)
                    {
                        t += x;
                        for (int i = 0; i <= nn; ++i)
                            a (i, i) -= x;
                        s = std::abs (a (nn, nn - 1)) + std::abs (a (nn - 1, nn - 2));
                        y = x = 0.75 * s;
                        w = -0.4375 * s * s;
                    }
                    ++its;
                    int m = nn - 2;
                    // Searches upwards for a row m where the sweep may start: p, q and r are the
                    // scaled first column of the double-shift product, and u + v == v means the
                    // entry left of m is too small to matter.
                    for (; m >= l; --m)
                    {
                        z = a (m, m);
                        r = x - z;
                        s = y - z;
                        p = (r * s - w) / a (m + 1, m) + a (m, m + 1);
                        q = a (m + 1, m + 1) - z - r - s;
                        r = a (m + 2, m + 1);
                        s = std::abs (p) + std::abs (q) + std::abs (r);
                        p /= s;
                        q /= s;
                        r /= s;
                        if (m == l)
                            break;
                        const double u = std::abs (a (m, m - 1)) * (std::abs (q) + std::abs (r));
                        const double v = std::abs (p) * (std::abs (a (m - 1, m - 1)) + std::abs (z) + std::abs (a (m + 1, m + 1)));
                        if (u + v == v)
                            break;
                    }
                    for (int i = m; i < nn - 1; ++i)
                    {
                        a (i + 2, i) = 0.0;
                        if (i != m)
                            a (i + 2, i - 1) = 0.0;
                    }
                    // Each k applies a Householder reflection to three rows and columns, two at k
                    // = nn - 1, pushing the bulge down until the block is Hessenberg again.
                    for (int k = m; k < nn; ++k)
                    {
                        if (k != m)
                        {
                            p = a (k, k - 1);
                            q = a (k + 1, k - 1);
                            r = 0.0;
                            if (k + 1 != nn)
                                r = a (k + 2, k - 1);
                            if ((x = std::abs (p) + std::abs (q) + std::abs (r)) != 0.0)
                            {
                                p /= x;
                                q /= x;
                                r /= x;
                            }
                        }
                        s = std::sqrt (p * p + q * q + r * r);
                        if (p < 0.0)
                            s = -s;
                        if (s != 0.0)
                        {
                            if (k == m)
                            {
                                if (l != m)
                                    a (k, k - 1) = -a (k, k - 1);
                            }
                            else
                                a (k, k - 1) = -s * x;
                            p += s;
                            x = p / s;
                            y = q / s;
                            z = r / s;
                            q /= p;
                            r /= p;
                            for (int j = k; j <= nn; ++j)
                            {
                                p = a (k, j) + q * a (k + 1, j);
                                if (k + 1 != nn)
                                {
                                    p += r * a (k + 2, j);
                                    a (k + 2, j) -= p * z;
                                }
                                a (k + 1, j) -= p * y;
                                a (k, j) -= p * x;
                            }
                            const int mmin = nn < k + 3 ? nn : k + 3;
                            for (int i = l; i <= mmin; ++i)
                            {
                                p = x * a (i, k) + y * a (i, k + 1);
                                if (k + 1 != nn)
                                {
                                    p += z * a (i, k + 2);
                                    a (i, k + 2) -= p * r;
                                }
                                a (i, k + 1) -= p * q;
                                a (i, k) -= p;
                            }
                        }
                    }
                }
            }
        }
        while (l < nn - 1);
    }

    values.resize (static_cast<std::size_t> (n));
    for (uint64_t i = 0; i < n; ++i)
        values[i] = Complex<double> (re[i], im[i]);
    return true;
}

bool isUpperHessenberg (const MatrixD& m, double tolerance)
{
    if (m.rows != m.columns)
        return false;
    // The negated comparison makes a NaN entry count as not Hessenberg, and j + 1 < i avoids
    // unsigned wrap at i = 0.
    for (uint64_t i = 0; i < m.rows; ++i)
        for (uint64_t j = 0; j + 1 < i; ++j)
            if (! (std::abs (m (i, j)) <= tolerance))
                return false;
    return true;
}

bool eigenvalues (ComplexArray<double>& out, const MatrixD& a)
{
    EigenSolver solver (a, true, false);
    if (! solver.succeeded())
        return false;
    out = solver.getEigenvalues();
    return true;
}

bool generalizedEigenvalues (ComplexArray<double>& out, const MatrixD& a, const MatrixD& b)
{
    MatrixD pinv, c;
    pseudoInverse (pinv, b, -1.0);
    multiply (c, pinv, a);
    EigenSolver solver (c, true, false);
    if (! solver.succeeded())
        return false;
    out = solver.getEigenvalues();
    return true;
}
}
