/*
 * Turns a single-input single-output state-space model into poles, zeros and gain. The poles are
 * the eigenvalues of A; for the rest, transmissionZeros packs the model into one matrix S with B
 * and D in column 0 and A and C to the right. reduceSystemMatrix then shrinks S with Householder
 * reflections until the finite zeros are the generalized eigenvalues of a small square pencil. The
 * gain is read from entries the reduction leaves in S, so the later steps may overwrite only the
 * rows above them.
 */
#include "dsp/filterdesign/StateSpaceToZpk.h"
#include "dsp/filterdesign/EigenSolver.h"
#include "dsp/filterdesign/LinearSolver.h"

#include <cmath>
#include <tuple>

namespace olv
{
namespace
{
/** A Householder reflection P = I - beta u u' that maps x onto its pivot
    element; negligible when |x| <= tol. */
struct Reflection
{
    Vector<double> u;
    double beta = 0.0;
    bool negligible = true;

    // For x = (3, 4) and pivot 0, alpha is 5, u becomes (8, 4) and beta 1/40. As u'x is 40, P x =
    // x - u = (-5, 0). When x is negligible beta stays 0.
    Reflection (const Vector<double>& x, std::size_t pivot, double tol) : u (x)
    {
        double s = 0.0;
        for (double v : x)
            s += v * v;
        const double alpha = std::sqrt (s);
        if (! (alpha > tol))
            return;
        // Giving a the sign of x[pivot] makes both sums below add magnitudes, so nothing cancels
        // and beta's denominator is at least s.
        const double sign = x[pivot] < 0.0 ? -1.0 : 1.0;
        const double a = sign * alpha;
        beta = 1.0 / (a * x[pivot] + s);
        u[pivot] = x[pivot] + a;
        negligible = false;
    }

    /** M <- P M on rows r0 .. r0 + len - 1, columns c0 .. c1. */
    void applyLeft (MatrixD& M, int r0, int c0, int c1) const
    {
        for (int c = c0; c <= c1; ++c)
        {
            double dot = 0.0;
            for (std::size_t i = 0; i < u.size(); ++i)
                dot += u[i] * M (uint64_t (r0) + i, uint64_t (c));
            dot *= beta;
            for (std::size_t i = 0; i < u.size(); ++i)
                M (uint64_t (r0) + i, uint64_t (c)) -= dot * u[i];
        }
    }

    /** M <- M P on rows r0 .. r1, columns c0 .. c0 + len - 1. */
    void applyRight (MatrixD& M, int r0, int r1, int c0) const
    {
        for (int r = r0; r <= r1; ++r)
        {
            double dot = 0.0;
            for (std::size_t j = 0; j < u.size(); ++j)
                dot += M (uint64_t (r), uint64_t (c0) + j) * u[j];
            dot *= beta;
            for (std::size_t j = 0; j < u.size(); ++j)
                M (uint64_t (r), uint64_t (c0) + j) -= dot * u[j];
        }
    }
};

Vector<double> columnSegment (const MatrixD& M, int column, int r0, int count)
{
    Vector<double> x (static_cast<std::size_t> (count));
    for (int i = 0; i < count; ++i)
        x[std::size_t (i)] = M (uint64_t (r0 + i), uint64_t (column));
    return x;
}

Vector<double> rowSegment (const MatrixD& M, int row, int c0, int count)
{
    Vector<double> x (static_cast<std::size_t> (count));
    for (int j = 0; j < count; ++j)
        x[std::size_t (j)] = M (uint64_t (row), uint64_t (c0 + j));
    return x;
}
}

std::pair<int, int> reduceSystemMatrix (MatrixD& S, int m, int n, int p, double tol, int ro, int sigma)
{
    int mu = p, nu = n;
    while (mu != 0)
    {
        // ro1 counts the output rows whose D part still has to be compressed, starting at row
        // irow. The rows that keep a D pivot are counted by sigma and are skipped on the next
        // pass.
        int ro1 = ro + (m != 0 ? 1 : 0);
        int irow = nu;
        if (m != 0)
        {
            if (sigma == 0)
            {
                sigma = 1;
                ro1 -= 1;
            }
            for (int icol = sigma; icol <= m; ++icol)
            {
                if (ro1 <= 0)
                    break;
                Reflection h (columnSegment (S, icol - 1, irow, ro1), 0, tol);
                if (h.negligible)
                    break;
                // The last remaining row has a D pivot too, so D has full row rank and there is
                // nothing more to deflate.
                if (ro1 == 1)
                    return { mu, nu };
                h.applyLeft (S, irow, icol - 1, m + nu - 1);
                ro1 -= 1;
                irow += 1;
            }
        }
        const int tau = ro1;
        sigma = mu - tau;
        if (nu <= 0)
        {
            mu = sigma;
            nu = 0;
            return { mu, nu };
        }

        // compress the columns of C
        int c = nu;
        ro = tau;
        // Works upwards from the bottom row, pushing each C row with no D part onto its last free
        // state column. Each success removes one state; a negligible row ends the compression with
        // rank k - 1.
        for (int k = 1; k <= tau; ++k)
        {
            const int r = nu + sigma + tau - k;
            Reflection h (rowSegment (S, r, m, c), std::size_t (c - 1), tol);
            if (h.negligible)
            {
                ro = k - 1;
                break;
            }
            if (c != 1)
            {
                // The same reflection must act on the state columns and the state rows: together
                // they are a similarity transformation, which leaves the transfer function
                // unchanged. Rows below r are already compressed past these columns.
                h.applyRight (S, 0, r, m);
                h.applyLeft (S, 0, 0, m + c - 1);
            }
            c -= 1;
        }
        nu -= ro;
        mu = sigma + ro;
        if (ro == 0)
            break;
    }
    return { mu, nu };
}

void transmissionZeros (ZeroPoleGain& out, const MatrixD& A, const MatrixD& B, const MatrixD& C, double D)
{
    out.zeros.clear();
    if (B.rows == 0 || B.columns == 0 || C.rows == 0 || C.columns == 0)
    {
        out.gain = D;
        return;
    }
    const int n = int (A.rows), m = 1, p = 1;
    MatrixD S (uint64_t (n + p), uint64_t (m + n), 0.0);
    for (int i = 0; i < n; ++i)
    {
        S (uint64_t (i), 0) = B (uint64_t (i), 0);
        for (int j = 0; j < n; ++j)
            S (uint64_t (i), uint64_t (1 + j)) = A (uint64_t (i), uint64_t (j));
    }
    S (uint64_t (n), 0) = D;
    for (int j = 0; j < n; ++j)
        S (uint64_t (n), uint64_t (1 + j)) = C (0, uint64_t (j));

    double frob = 0.0;
    for (double v : A.data)
        frob += v * v;
    // Only the norm of A enters the tolerance. If A is zero, tol is 0 and a segment is negligible
    // only when its computed length is 0.
    const double tol = 10.0 * filterDesignEpsilon * std::sqrt (frob);

    auto [mu, nu] = reduceSystemMatrix (S, m, n, p, tol, 1, 0);
    const int mu1 = mu;
    int N = n;
    auto gain = [&] (int finalNu)
    {
        // The product of the reduced D entry and the pivots left on the diagonal. For A = -1, B =
        // 1, C = 2, D = 0 the reduction ends with nu = 0, so g = S(0, 0) * S(1, 1) = 1 * 2 = 2 and
        // there are no zeros.
        double g = S (uint64_t (finalNu), 0);
        for (int k = finalNu + 1; k <= N; ++k)
            g *= S (uint64_t (k), uint64_t (k));
        out.gain = g;
    };
    if (nu == 0)
    {
        gain (nu);
        return;
    }

    // pertranspose of the leading (nu + mu) x (nu + m) block
    MatrixD T (uint64_t (m + nu), uint64_t (mu + nu), 0.0);
    // Reflecting about the antidiagonal swaps the roles of inputs and outputs, so the same routine
    // can reduce the other side. With nu = mu = m = 1, S(0, 0) and S(1, 1) change places.
    for (int i = 0; i < m + nu; ++i)
        for (int j = 0; j < mu + nu; ++j)
            T (uint64_t (i), uint64_t (j)) = S (uint64_t (nu + mu - 1 - j), uint64_t (nu + m - 1 - i));

    if (mu != m)
    {
        N = nu;
        std::tie (mu, nu) = reduceSystemMatrix (T, mu, nu, m, tol, m - mu, mu);
        if (nu == 0)
        {
            gain (nu);
            return;
        }
    }

    // Bf in the rows of S that the gain does not read
    for (int i = 0; i < nu; ++i)
    {
        // Builds [0 I], the matrix that multiplies the unknown in the pencil, with mu1 zero
        // columns ahead of the identity.
        for (int j = 0; j < mu1 + nu && j < n + m; ++j)
            S (uint64_t (i), uint64_t (j)) = 0.0;
        if (mu1 + i < n + m)
            S (uint64_t (i), uint64_t (mu1 + i)) = 1.0;
    }

    // column compression
    for (int i = mu1; i >= 1; --i)
    {
        const int q = nu + i - 1;
        if (q >= int (T.rows) || nu + i - 1 >= int (T.columns))
            continue;
        // Folds row q of T into its last column. Using the same reflection on T and S keeps the
        // generalized eigenvalues, and the leading nu x nu blocks then form the square pencil.
        Reflection h (rowSegment (T, q, i - 1, nu + 1), std::size_t (nu), tol);
        if (h.negligible)
            continue;
        h.applyRight (T, 0, q, i - 1);
        h.applyRight (S, 0, nu - 1, i - 1);
    }

    MatrixD af, bf;
    copyBlock (af, T, 0, 0, uint64_t (nu), uint64_t (nu));
    copyBlock (bf, S, 0, 0, uint64_t (nu), uint64_t (nu));
    ComplexArray<double> z;
    // If the solver fails, the zeros stay empty but the gain is still set.
    if (generalizedEigenvalues (z, af, bf))
        out.zeros = z;
    gain (nu);
}

ZeroPoleGain stateSpaceToZeroPoleGain (const StateSpace& ss)
{
    ZeroPoleGain zpk;
    ComplexArray<double> p;
    if (eigenvalues (p, ss.A))
        zpk.poles = p;
    transmissionZeros (zpk, ss.A, ss.B, ss.C, ss.D);
    return zpk;
}
}
