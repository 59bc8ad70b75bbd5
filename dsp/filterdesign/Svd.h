#pragma once
// Singular value decomposition U W V' = A (Golub-Kahan-Reinsch: Householder
// bidiagonalisation, implicitly shifted QR), and the pseudo-inverse.

#include "dsp/filterdesign/MatrixToolkit.h"

namespace olv
{
class Svd
{
public:
    /** Decomposes A (m x n): U (m x n), the singular values w (n, in
        decreasing order) and V (n x n), with the column signs chosen so that
        at most half the components of each column pair are negative.
        A value that takes 30 iterations clears the convergence flag; the
        computation goes on. */
    explicit Svd (const MatrixD& a);

    const MatrixD& getU() const noexcept { return u; }
    const MatrixD& getV() const noexcept { return v; }
    const Vector<double>& getSingularValues() const noexcept { return w; }
    /** 0.5 sqrt(m + n + 1) w[0] eps: the default threshold of a zero value. */
    double getThreshold() const noexcept { return tsh; }
    bool hasConverged() const noexcept { return converged; }

private:
    void decompose();
    void reorder();

    uint64_t m, n;
    MatrixD u, v;
    Vector<double> w;
    double eps, tsh = 0.0;
    bool converged = true;
};

/** out = V W+ U' (n x m), W+ holding 1 / w[i] where w[i] exceeds the
    threshold (tolerance, or the default threshold when it is negative). */
void pseudoInverse (MatrixD& out, const MatrixD& a, double tolerance);
}
