#pragma once
// Linear systems and factorisations on olv::Matrix<double>: the quotients
// A \ B, B / A and inv(A) of the filter designer, with Cholesky,
// Gauss-Jordan, Householder QR and singular value decompositions. No
// operation reports a numerical failure (a singular matrix gives a result
// with zero reciprocals). Allocates; not for the audio thread.

#include "dsp/filterdesign/MatrixToolkit.h"

namespace olv
{
/** Machine epsilon of double and the solver's structure tolerance 10 eps. */
constexpr double filterDesignEpsilon = 2.220446049250313e-16;
constexpr double structureTolerance = 10.0 * filterDesignEpsilon;

/** L L' = A for a symmetric positive definite A. */
class CholeskyDecomposition
{
public:
    explicit CholeskyDecomposition (const MatrixD& a);

    /** True when A is square, exactly symmetric and positive definite. */
    bool isSymmetricPositiveDefinite() const noexcept { return spd; }
    const MatrixD& getL() const noexcept { return L; }

    /** X = A^-1 B, when B has n rows; otherwise X stays unchanged. */
    void solve (MatrixD& x, const MatrixD& b) const;

private:
    MatrixD L;
    bool spd = false;
};

/** Householder QR of an m x n matrix, m >= n; factorised on first use. */
class QrDecomposition
{
public:
    QrDecomposition() = default;

    /** Stores a copy of A; the factorisation is pending. */
    void setMatrix (const MatrixD& a);
    /** Q transposed (n x m). */
    MatrixD transposedQ();
    /** R (n x n, upper triangular). */
    MatrixD r();

private:
    void factorise();

    bool pending = false;
    MatrixD qr, q, rMatrix;
    Vector<double> rDiagonal;
    uint64_t m = 0, n = 0;
};

/** One quotient A \ B, its method chosen from A's shape and content. */
class LinearSolver
{
public:
    /** X = A \ B: diagonal A by division; symmetric A with a non-negative
        diagonal by Cholesky when positive definite; square A by
        Gauss-Jordan; other shapes by least squares through QR. Returns true. */
    bool solve (MatrixD& x, const MatrixD& a, const MatrixD& b);

    QrDecomposition& getQr() noexcept { return qrDecomposition; }
    /** R^-1 Q' of the least-squares path. */
    MatrixD& getLeastSquaresFactor() noexcept { return factor; }

private:
    QrDecomposition qrDecomposition;
    MatrixD factor;
};

/** Gauss-Jordan elimination with full pivoting, in place: a becomes inv(a),
    b becomes a^-1 b (a n x n, b n x k). A zero pivot gets a zero reciprocal. */
void gaussJordanSolve (MatrixD& a, MatrixD& b);
/** X = A^-1 B by Gauss-Jordan on a copy of A. */
void solveSquare (MatrixD& x, const MatrixD& a, const MatrixD& b);
/** Stores R^-1 Q' of A's QR decomposition in the solver (R^-1 by Gauss-Jordan). */
void leastSquaresFactor (LinearSolver& solver, const MatrixD& a);

/** out = inv(A), solving A X = I. */
bool inverse (MatrixD& out, const MatrixD& a);
/** X = B / A = (A' \ B')'. */
bool rightDivide (MatrixD& x, const MatrixD& b, const MatrixD& a);
}
