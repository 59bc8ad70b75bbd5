#pragma once
// Eigenvalues of general real matrices: radix-2 balancing, reduction to
// upper Hessenberg form by Gaussian elimination with pivoting, and the
// Francis double-shift QR iteration (eigenvalues only).

#include "dsp/containers/ComplexArray.h"
#include "dsp/filterdesign/MatrixToolkit.h"

namespace olv
{
class EigenSolver
{
public:
    /** Computes the eigenvalues of a square matrix. Eigenvectors are not
        computed: asking for them throws olv::Exception
        "eigenvectors are not computed". */
    EigenSolver (const MatrixD& a, bool computeEigenvalues, bool computeEigenvectors);

    /** True when the iteration converged (at most 30 sweeps per value or pair). */
    bool succeeded() const noexcept { return success; }
    /** In index order; a complex pair at consecutive indices, negative
        imaginary part first. */
    const ComplexArray<double>& getEigenvalues() const noexcept { return values; }

    /** The three stages, public for the generalised problem. */
    void balance();
    void reduceToHessenberg();
    bool iterate();

private:
    MatrixD a;
    uint64_t n;
    Vector<double> scales;
    Vector<uint64_t> permutation;
    ComplexArray<double> values;
    Vector<double> re, im;
    bool success = false;
};

/** True for an empty matrix, false for a non-square one, else whether every
    element below the first subdiagonal has magnitude <= tolerance. */
bool isUpperHessenberg (const MatrixD& m, double tolerance);

/** The eigenvalues of a; false (output unchanged) when the iteration fails. */
bool eigenvalues (ComplexArray<double>& out, const MatrixD& a);

/** The eigenvalues of pinv(b) a; false (output unchanged) on failure. */
bool generalizedEigenvalues (ComplexArray<double>& out, const MatrixD& a, const MatrixD& b);
}
