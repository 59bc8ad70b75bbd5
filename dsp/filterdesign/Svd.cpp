/*
 * Computes a singular value decomposition in place and builds a pseudo-inverse from it. decompose
 * reduces the copy of A held in u to a bidiagonal form, with the diagonal in w and the
 * superdiagonal in rv1, then turns the stored reflections into explicit u and v and rotates the
 * superdiagonal away. reorder sorts the values and fixes the column signs, and has to run before
 * the default threshold is taken from w[0]. pseudoInverse uses a temporary Svd and sums over the
 * values above its threshold.
 */
#include "dsp/filterdesign/Svd.h"
#include "dsp/filterdesign/LinearSolver.h"

#include <algorithm>
#include <cmath>

namespace olv
{
namespace
{
// The magnitude of a with the sign of b; a zero b counts as positive.
double withSign (double a, double b) { return b >= 0.0 ? std::abs (a) : -std::abs (a); }
}

Svd::Svd (const MatrixD& a)
    : m (a.rows), n (a.columns), u (a), v (a.columns, a.columns), w (static_cast<std::size_t> (a.columns)),
      eps (filterDesignEpsilon)
{
    decompose();
    reorder();
    // w[0] is the largest singular value only after reorder. With no columns there is no w[0] to
    // read, and the threshold is 0.
    tsh = 0.5 * std::sqrt (double (m + n + 1)) * (n > 0 ? w[0] : 0.0) * eps;
}

void Svd::decompose()
{
    const int M = int (m), N = int (n);
    Vector<double> rv1 (static_cast<std::size_t> (n));
    double g = 0.0, scaleValue = 0.0, anorm = 0.0, s, f, h, c, x, y, z;
    int l = 0, nm = 0;

    // Householder reduction to bidiagonal form
    for (int i = 0; i < N; ++i)
    {
        // l is one more than the index of the next column, so the loops below start at l - 1 = i +
        // 1. rv1[i] takes the result of the previous row step, which makes rv1[0] zero.
        l = i + 2;
        rv1[i] = scaleValue * g;
        g = s = scaleValue = 0.0;
        if (i < M)
        {
            // Dividing by the sum of magnitudes keeps the squares from overflowing or
            // underflowing. For a column (3, 4) the scale is 7, g is -5/7 and w[i] becomes -5;
            // negative values are turned positive during the diagonalisation.
            for (int k = i; k < M; ++k) scaleValue += std::abs (u (k, i));
            if (scaleValue != 0.0)
            {
                for (int k = i; k < M; ++k) { u (k, i) /= scaleValue; s += u (k, i) * u (k, i); }
                f = u (i, i);
                g = -withSign (std::sqrt (s), f);
                // h is minus half the squared length of the reflection vector, so adding s / h
                // times that vector to another column applies the reflection.
                h = f * g - s;
                u (i, i) = f - g;
                for (int j = l - 1; j < N; ++j)
                {
                    s = 0.0;
                    for (int k = i; k < M; ++k) s += u (k, i) * u (k, j);
                    f = s / h;
                    for (int k = i; k < M; ++k) u (k, j) += f * u (k, i);
                }
                for (int k = i; k < M; ++k) u (k, i) *= scaleValue;
            }
        }
        w[i] = scaleValue * g;
        g = s = scaleValue = 0.0;
        // The last column has nothing to its right, and a row beyond M does not exist, so neither
        // gets a row step.
        if (i + 1 <= M && i + 1 != N)
        {
            for (int k = l - 1; k < N; ++k) scaleValue += std::abs (u (i, k));
            if (scaleValue != 0.0)
            {
                for (int k = l - 1; k < N; ++k) { u (i, k) /= scaleValue; s += u (i, k) * u (i, k); }
                f = u (i, l - 1);
                g = -withSign (std::sqrt (s), f);
                h = f * g - s;
                u (i, l - 1) = f - g;
                for (int k = l - 1; k < N; ++k) rv1[k] = u (i, k) / h;
                for (int j = l - 1; j < M; ++j)
                {
                    s = 0.0;
                    for (int k = l - 1; k < N; ++k) s += u (j, k) * u (i, k);
                    for (int k = l - 1; k < N; ++k) u (j, k) += s * rv1[k];
                }
                for (int k = l - 1; k < N; ++k) u (i, k) *= scaleValue;
            }
        }
        // The largest diagonal plus superdiagonal magnitude is the yardstick for every
        // negligibility test in the diagonalisation.
        anorm = std::max (anorm, std::abs (w[i]) + std::abs (rv1[i]));
    }

    // right-hand transformations
    for (int i = N - 1; i >= 0; --i)
    {
        // g and l still hold rv1[i + 1] and i + 1 from the previous turn, so the loop has to run
        // downwards and set them at its end.
        if (i < N - 1)
        {
            if (g != 0.0)
            {
                // Two divisions in a row avoid forming the product u (i, l) * g, which could
                // underflow.
                for (int j = l; j < N; ++j) v (j, i) = (u (i, j) / u (i, l)) / g;
                for (int j = l; j < N; ++j)
                {
                    s = 0.0;
                    for (int k = l; k < N; ++k) s += u (i, k) * v (k, j);
                    for (int k = l; k < N; ++k) v (k, j) += s * v (k, i);
                }
            }
            for (int j = l; j < N; ++j) v (i, j) = v (j, i) = 0.0;
        }
        v (i, i) = 1.0;
        g = rv1[i];
        l = i;
    }

    // left-hand transformations
    for (int i = std::min (M, N) - 1; i >= 0; --i)
    {
        l = i + 1;
        g = w[i];
        for (int j = l; j < N; ++j) u (i, j) = 0.0;
        if (g != 0.0)
        {
            g = 1.0 / g;
            for (int j = l; j < N; ++j)
            {
                s = 0.0;
                for (int k = l; k < M; ++k) s += u (k, i) * u (k, j);
                f = (s / u (i, i)) * g;
                for (int k = i; k < M; ++k) u (k, j) += f * u (k, i);
            }
            for (int j = i; j < M; ++j) u (j, i) *= g;
        }
        else
            for (int j = i; j < M; ++j) u (j, i) = 0.0;
        u (i, i) += 1.0;
    }

    // diagonalisation of the bidiagonal form
    for (int k = N - 1; k >= 0; --k)
    {
        for (int its = 0; its < 30; ++its)
        {
            bool flag = true;
            // Looks upwards for a place to split the matrix. A negligible rv1[l] splits it
            // directly; a negligible w[l - 1] first needs the rotations below. Since rv1[0] is
            // zero the search ends at l = 0 at the latest, before w[-1] could be read.
            for (l = k; l >= 0; --l)
            {
                nm = l - 1;
                if (l == 0 || std::abs (rv1[l]) <= eps * anorm) { flag = false; break; }
                if (std::abs (w[nm]) <= eps * anorm) break;
            }
            if (flag)
            {
                c = 0.0;
                s = 1.0;
                // With w[nm] negligible, rotations of column nm against columns l .. k of u push
                // rv1[l] out of the matrix, stopping early once the remainder is negligible.
                for (int i = l; i < k + 1; ++i)
                {
                    f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if (std::abs (f) <= eps * anorm) break;
                    g = w[i];
                    h = std::hypot (f, g);
                    w[i] = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    for (int j = 0; j < M; ++j)
                    {
                        y = u (j, nm);
                        z = u (j, i);
                        u (j, nm) = y * c + z * s;
                        u (j, i) = z * c - y * s;
                    }
                }
            }
            z = w[k];
            // The block has shrunk to one value, so w[k] is final. Negating it together with its
            // column of v keeps the product unchanged.
            if (l == k)
            {
                if (z < 0.0)
                {
                    w[k] = -z;
                    for (int j = 0; j < N; ++j) v (j, k) = -v (j, k);
                }
                break;
            }
            if (its == 29)
                converged = false;
            x = w[l];
            nm = k - 1;
            y = w[nm];
            g = rv1[nm];
            h = rv1[k];
            // Derives the shift from the lowest 2 x 2 block. The differences of squares are
            // written as products to lose less accuracy when the values are close.
            f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = std::hypot (f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + withSign (g, f))) - h)) / x;
            c = s = 1.0;
            // One sweep of paired rotations from l to k - 1. The first of each pair acts on
            // columns and is collected in v, the second acts on rows and is collected in u; each
            // removes the stray element made by the one before.
            for (int j = l; j <= nm; ++j)
            {
                const int i = j + 1;
                g = rv1[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = std::hypot (f, h);
                rv1[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (int jj = 0; jj < N; ++jj)
                {
                    x = v (jj, j);
                    z = v (jj, i);
                    v (jj, j) = x * c + z * s;
                    v (jj, i) = z * c - x * s;
                }
                z = std::hypot (f, h);
                w[j] = z;
                // When z is zero any rotation will do, so c and s keep their values and the
                // division is avoided.
                if (z != 0.0)
                {
                    z = 1.0 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int jj = 0; jj < M; ++jj)
                {
                    y = u (jj, j);
                    z = u (jj, i);
                    u (jj, j) = y * c + z * s;
                    u (jj, i) = z * c - y * s;
                }
            }
            rv1[l] = 0.0;
            rv1[k] = f;
            w[k] = x;
        }
    }
}

void Svd::reorder()
{
    const int M = int (m), N = int (n);
    if (N == 0)
        return;
    int inc = 1;
    // The Shell sort gaps run 1, 4, 13 and so on. For N = 5 this stops at 13, and the passes below
    // use 4 and then 1.
    do { inc *= 3; ++inc; } while (inc <= N);
    Vector<double> su (static_cast<std::size_t> (m)), sv (static_cast<std::size_t> (n));
    do
    {
        inc /= 3;
        for (int i = inc; i < N; ++i)
        {
            const double sw = w[i];
            for (int k = 0; k < M; ++k) su[k] = u (k, i);
            for (int k = 0; k < N; ++k) sv[k] = v (k, i);
            int j = i;
            // Smaller values move down by inc to give decreasing order. The columns of u and v
            // travel with their value, otherwise the product would no longer be A.
            while (w[j - inc] < sw)
            {
                w[j] = w[j - inc];
                for (int k = 0; k < M; ++k) u (k, j) = u (k, j - inc);
                for (int k = 0; k < N; ++k) v (k, j) = v (k, j - inc);
                j -= inc;
                if (j < inc) break;
            }
            w[j] = sw;
            for (int k = 0; k < M; ++k) u (k, j) = su[k];
            for (int k = 0; k < N; ++k) v (k, j) = sv[k];
        }
    }
    while (inc > 1);

    for (int k = 0; k < N; ++k)
    {
        int negatives = 0;
        for (int i = 0; i < M; ++i) if (u (i, k) < 0.0) ++negatives;
        for (int j = 0; j < N; ++j) if (v (j, k) < 0.0) ++negatives;
        // Negating column k of both u and v cancels out in the product. With M = 3 and N = 2 the
        // limit is 2, so three negatives are flipped to at most two.
        if (negatives > (M + N) / 2)
        {
            for (int i = 0; i < M; ++i) u (i, k) = -u (i, k);
            for (int j = 0; j < N; ++j) v (j, k) = -v (j, k);
        }
    }
}

void pseudoInverse (MatrixD& out, const MatrixD& a, double tolerance)
{
    Svd svd (a);
    const double threshold = tolerance < 0.0 ? svd.getThreshold() : tolerance;
    const auto& w = svd.getSingularValues();
    const auto& u = svd.getU();
    const auto& v = svd.getV();
    MatrixD result (a.columns, a.rows, 0.0);
    for (uint64_t i = 0; i < a.columns; ++i)
        for (uint64_t j = 0; j < a.rows; ++j)
        {
            double s = 0.0;
            // The strict comparison leaves out zero values even for a tolerance of 0, so nothing
            // is divided by zero. For A = diag (2, 0) only 1 / 2 contributes and the result is
            // diag (0.5, 0).
            for (uint64_t k = 0; k < a.columns; ++k)
                if (w[k] > threshold)
                    s += v (i, k) * (1.0 / w[k]) * u (j, k);
            result (i, j) = s;
        }
    // The result is built separately, so out may be the same matrix as a.
    out = result;
}
}
