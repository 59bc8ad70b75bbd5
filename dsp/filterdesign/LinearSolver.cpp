/*
 * Solves linear systems by a method chosen from the structure of the matrix. LinearSolver::solve
 * tries the diagonal case first, then Cholesky, then Gauss-Jordan elimination for other square
 * systems; tall systems go through a QR least-squares factor and wide ones through the
 * pseudo-inverse. inverse and rightDivide phrase their problem as a call to solve. QrDecomposition
 * delays its work until Q or R is asked for, so setMatrix must come first.
 */
#include "dsp/filterdesign/LinearSolver.h"
#include "dsp/filterdesign/Svd.h"

#include <algorithm>
#include <cmath>

namespace olv
{
// ---- Cholesky ---------------------------------------------------------------
CholeskyDecomposition::CholeskyDecomposition (const MatrixD& a)
{
    if (a.rows != a.columns)
    {
        spd = false;
        return;
    }
    const uint64_t n = a.rows;
    setShape (L, n, n);
    std::fill (L.data.begin(), L.data.end(), 0.0);
    spd = true;
    // Builds L row by row and clears spd instead of stopping when a test fails. The symmetry test
    // is exact, so a matrix symmetric only within a tolerance is refused. { 4, 2; 2, 5 } gives L =
    // { 2, 0; 1, 2 }.
    for (uint64_t j = 0; j < n; ++j)
    {
        double d = 0.0;
        for (uint64_t k = 0; k < j; ++k)
        {
            double s = a (j, k);
            for (uint64_t i = 0; i < k; ++i)
                s -= L (k, i) * L (j, i);
            s = s / L (k, k);
            L (j, k) = s;
            d += s * s;
            spd = spd && (a (k, j) == a (j, k));
        }
        d = a (j, j) - d;
        spd = spd && (d > 0.0);
        // Clamping keeps the root real; a zero pivot may spoil later divisions, but spd is already
        // false by then.
        L (j, j) = std::sqrt (std::max (d, 0.0));
        for (uint64_t k = j + 1; k < n; ++k)
            L (j, k) = 0.0;
    }
}

// Requires that the factorisation succeeded, since both passes divide by the diagonal of L. A row
// count that does not match leaves x unchanged; the local X lets x be b itself.
void CholeskyDecomposition::solve (MatrixD& x, const MatrixD& b) const
{
    const uint64_t n = L.rows;
    if (b.rows != n)
        return;
    MatrixD X = b;
    const uint64_t nx = b.columns;
    // L Y = B
    for (uint64_t k = 0; k < n; ++k)
        for (uint64_t j = 0; j < nx; ++j)
        {
            for (uint64_t i = 0; i < k; ++i)
                X (k, j) -= X (i, j) * L (k, i);
            X (k, j) /= L (k, k);
        }
    // L' X = Y
    for (uint64_t k = n; k-- > 0;)
        for (uint64_t j = 0; j < nx; ++j)
        {
            for (uint64_t i = k + 1; i < n; ++i)
                X (k, j) -= X (i, j) * L (i, k);
            X (k, j) /= L (k, k);
        }
    x = X;
}

// ---- Gauss-Jordan -----------------------------------------------------------
void gaussJordanSolve (MatrixD& a, MatrixD& b)
{
    // Full pivoting in place: a ends as its inverse and b as the solution. For a = { 0, 2; 4, 0 }
    // and b = { 2; 4 } the pivot 4 swaps the rows, and b becomes { 1; 1 }.
    const uint64_t n = a.rows, k = b.columns;
    Vector<uint64_t> indxc (static_cast<std::size_t> (n)), indxr (static_cast<std::size_t> (n));
    Vector<int> ipiv (static_cast<std::size_t> (n), 0);
    for (uint64_t i = 0; i < n; ++i)
    {
        // Starting at 0 with >= lets a free row and column be picked even when only zeros remain.
        double big = 0.0;
        uint64_t irow = 0, icol = 0;
        for (uint64_t j = 0; j < n; ++j)
            if (ipiv[j] == 0)
                for (uint64_t c = 0; c < n; ++c)
                    if (ipiv[c] == 0 && std::abs (a (j, c)) >= big)
                    {
                        big = std::abs (a (j, c));
                        irow = j;
                        icol = c;
                    }
        ++ipiv[icol];
        if (irow != icol)
        {
            for (uint64_t l = 0; l < n; ++l) std::swap (a (irow, l), a (icol, l));
            for (uint64_t l = 0; l < k; ++l) std::swap (b (irow, l), b (icol, l));
        }
        indxr[i] = irow;
        indxc[i] = icol;
        const double pivot = a (icol, icol);
        const double pivinv = pivot == 0.0 ? 0.0 : 1.0 / pivot;
        // Setting the pivot to 1 before scaling leaves its reciprocal there, so the inverse grows
        // in the storage of a.
        a (icol, icol) = 1.0;
        for (uint64_t l = 0; l < n; ++l) a (icol, l) *= pivinv;
        for (uint64_t l = 0; l < k; ++l) b (icol, l) *= pivinv;
        for (uint64_t ll = 0; ll < n; ++ll)
            if (ll != icol)
            {
                const double dum = a (ll, icol);
                a (ll, icol) = 0.0;
                for (uint64_t l = 0; l < n; ++l) a (ll, l) -= a (icol, l) * dum;
                for (uint64_t l = 0; l < k; ++l) b (ll, l) -= b (icol, l) * dum;
            }
    }
    // The row swaps left the columns of the inverse out of order; undoing them in reverse restores
    // it. b already lies in the order of the unknowns.
    for (uint64_t l = n; l-- > 0;)
        if (indxr[l] != indxc[l])
            for (uint64_t r = 0; r < n; ++r)
                std::swap (a (r, indxr[l]), a (r, indxc[l]));
}

void solveSquare (MatrixD& x, const MatrixD& a, const MatrixD& b)
{
    MatrixD work = a;
    MatrixD result = b;
    gaussJordanSolve (work, result);
    x = result;
}

// ---- QR -----------------------------------------------------------------------
void QrDecomposition::setMatrix (const MatrixD& a)
{
    qr = a;
    m = a.rows;
    n = a.columns;
    pending = true;
}

void QrDecomposition::factorise()
{
    pending = false;
    rDiagonal.resize (static_cast<std::size_t> (n));
    for (uint64_t k = 0; k < n; ++k)
    {
        double nrm = 0.0;
        for (uint64_t i = k; i < m; ++i)
            nrm = std::hypot (nrm, qr (i, k));
        if (nrm != 0.0)
        {
            // nrm takes the sign of the pivot so that adding 1 below cannot cancel. A column (3,
            // 4) has nrm 5, turns into (1.6, 0.8) and puts -5 on the diagonal of R.
            if (qr (k, k) < 0.0)
                nrm = -nrm;
            const double inv = 1.0 / nrm;
            for (uint64_t i = k; i < m; ++i)
                qr (i, k) *= inv;
            qr (k, k) += 1.0;
            for (uint64_t j = k + 1; j < n; ++j)
            {
                double s = 0.0;
                for (uint64_t i = k; i < m; ++i)
                    s += qr (i, k) * qr (i, j);
                s = -s / qr (k, k);
                for (uint64_t i = k; i < m; ++i)
                    qr (i, j) += s * qr (i, k);
            }
        }
        rDiagonal[k] = -nrm;
    }

    setShape (q, m, n);
    std::fill (q.data.begin(), q.data.end(), 0.0);
    // Applies the reflections last to first to columns of the identity, giving only the first n
    // columns of Q.
    for (uint64_t k = n; k-- > 0;)
    {
        for (uint64_t i = 0; i < m; ++i)
            q (i, k) = 0.0;
        if (k < m)
            q (k, k) = 1.0;
        for (uint64_t j = k; j < n; ++j)
            if (k < m && qr (k, k) != 0.0)
            {
                double s = 0.0;
                for (uint64_t i = k; i < m; ++i)
                    s += qr (i, k) * q (i, j);
                s = -s / qr (k, k);
                for (uint64_t i = k; i < m; ++i)
                    q (i, j) += s * qr (i, k);
            }
    }

    // The diagonal of qr belongs to the reflection vectors, so that of R comes from rDiagonal.
    setShape (rMatrix, n, n);
    for (uint64_t i = 0; i < n; ++i)
        for (uint64_t j = 0; j < n; ++j)
            rMatrix (i, j) = i < j ? qr (i, j) : (i == j ? rDiagonal[i] : 0.0);
}

MatrixD QrDecomposition::transposedQ()
{
    if (pending)
        factorise();
    MatrixD t;
    transpose (t, q);
    return t;
}

MatrixD QrDecomposition::r()
{
    if (pending)
        factorise();
    return rMatrix;
}

// The factor is R^-1 Q', so a least-squares solution is then one product with b.
void leastSquaresFactor (LinearSolver& solver, const MatrixD& a)
{
    auto& qr = solver.getQr();
    qr.setMatrix (a);
    MatrixD r = qr.r();
    MatrixD unit;
    identity (unit, r.rows, r.rows);
    gaussJordanSolve (r, unit);   // r becomes R^-1
    multiply (solver.getLeastSquaresFactor(), r, qr.transposedQ());
}

// ---- the solver ---------------------------------------------------------------
bool LinearSolver::solve (MatrixD& x, const MatrixD& a, const MatrixD& b)
{
    const uint64_t m = a.rows, n = a.columns, mn = std::min (m, n);

    // 1. diagonal
    bool diagonalCase = true;
    // The negated comparisons make a NaN count as not diagonal, and the loop condition ends the
    // outer loop after the break.
    for (uint64_t i = 0; i < m && diagonalCase; ++i)
        for (uint64_t j = 0; j < n; ++j)
        {
            const double v = std::abs (a (i, j));
            if (i == j ? ! (v >= structureTolerance) : ! (v <= structureTolerance))
            {
                diagonalCase = false;
                break;
            }
        }
    if (diagonalCase)
    {
        // Unknowns beyond the rows of b stay 0, which is the smallest solution of a wide diagonal
        // system.
        MatrixD result (n, b.columns, 0.0);
        for (uint64_t i = 0; i < std::min (n, b.rows); ++i)
            for (uint64_t j = 0; j < b.columns; ++j)
                result (i, j) = b (i, j);
        for (uint64_t i = 0; i < mn; ++i)
        {
            const double f = 1.0 / a (i, i);
            for (uint64_t j = 0; j < b.columns; ++j)
                result (i, j) *= f;
        }
        x = result;
        return true;
    }

    // 2. symmetric with a non-negative diagonal: Cholesky when it applies
    bool nonNegativeDiagonal = true;
    // A negative diagonal entry rules out positive definiteness, so the factorisation is not
    // attempted.
    for (uint64_t i = 0; i < mn; ++i)
        if (a (i, i) < 0.0)
            nonNegativeDiagonal = false;
    if (nonNegativeDiagonal && isSymmetric (a, structureTolerance))
    {
        CholeskyDecomposition chol (a);
        if (chol.isSymmetricPositiveDefinite())
        {
            chol.solve (x, b);
            return true;
        }
    }

    // 3. square
    if (m == n)
    {
        solveSquare (x, a, b);
        return true;
    }

    // 4. least squares
    if (m > n)
    {
        leastSquaresFactor (*this, a);
        multiply (x, factor, b);
    }
    else
    {
        // fewer equations than unknowns: the minimum-norm solution
        MatrixD pinv;
        pseudoInverse (pinv, a, -1.0);
        multiply (x, pinv, b);
    }
    return true;
}

bool inverse (MatrixD& out, const MatrixD& a)
{
    MatrixD unit;
    identity (unit, a.rows, a.rows);
    LinearSolver solver;
    return solver.solve (out, a, unit);
}

// X A = B is the same as A' X' = B', which has the form that solve takes.
bool rightDivide (MatrixD& x, const MatrixD& b, const MatrixD& a)
{
    MatrixD at, bt, xt;
    transpose (at, a);
    transpose (bt, b);
    LinearSolver solver;
    const bool ok = solver.solve (xt, at, bt);
    transpose (x, xt);
    return ok;
}
}
