#pragma once
// Roots of real polynomials (coefficients in descending powers): the
// eigenvalues of the companion matrix, or Laguerre's method with deflation
// and polishing when the companion path does not apply or fails.

#include "dsp/containers/ComplexArray.h"
#include "dsp/filterdesign/MatrixToolkit.h"

#include <cstddef>

namespace olv
{
/** The roots of the polynomial, through findPolynomialRoots; empty should
    that report failure. Leading exact zeros (roots at infinity) give no
    root; an all-zero list gives its n - 1 zero roots. */
ComplexArray<double> roots (const Vector<double>& coefficients);

/** Fills out with the roots (zero roots last); always true. Fewer than two
    coefficients give an empty result. */
bool findPolynomialRoots (const Vector<double>& coefficients, ComplexArray<double>& out);

/** out = the (n - 1) x (n - 1) companion matrix of c[0 .. n - 1] (descending). */
void companionMatrix (MatrixD& out, const double* c, std::size_t n);

/** One use: the roots of a polynomial given in ascending powers. */
class PolynomialRootFinder
{
public:
    /** From n real coefficients in ascending powers (c[i] multiplies x^i). */
    PolynomialRootFinder (const double* ascending, std::size_t n);

    /** Finds the roots (companion matrix first, else Laguerre with
        deflation), polishing the Laguerre roots when asked. */
    void findRoots (bool polish);

    /** Refines x towards a root of the degree-m polynomial a[0 .. m]
        (ascending); at most 80 iterations. */
    static void laguerre (std::size_t m, const Complex<double>* a, Complex<double>& x);

    /** Removes the lowest-order coefficients that are exactly 0. */
    void removeLowOrderZeros();

    const ComplexArray<double>& getRoots() const noexcept { return rootValues; }
    /** Number of roots found (the count after removing low-order zeros, less one). */
    std::size_t getNumRootsFound() const noexcept { return numFound; }

private:
    ComplexArray<double> a, ad, rootValues;
    std::size_t numFound = 0;
};
}
