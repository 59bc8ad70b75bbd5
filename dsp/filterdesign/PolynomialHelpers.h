#pragma once
// Small numerical helpers of the filter designer: polynomials from roots,
// convolution, complex products and norms, zero counts, and the ordering of
// complex values into conjugate pairs. Polynomials are coefficient arrays in
// descending powers (the first element multiplies the highest power).
// Stateless; any thread.

#include "dsp/containers/ComplexArray.h"
#include "dsp/containers/Vector.h"
#include "dsp/math/VectorOps.h"

#include <cstddef>

namespace olv
{
/** Sets out to the n + 1 coefficients (descending) of the monic polynomial
    whose roots are the n given values. Allocates. */
void polynomialFromRoots (ComplexArray<double>& out, const Complex<double>* roots, std::size_t n);

/** Direct linear convolution: out[k] = sum a[i] b[k - i], k = 0 .. na + nb - 2.
    Writes nothing when na + nb - 1 < 1. out must hold na + nb - 1 values. */
void convolve (double* out, const double* a, std::size_t na, const double* b, std::size_t nb) noexcept;

/** The product of n complex values, from 1 + 0i. */
Complex<double> complexProduct (const Complex<double>* z, std::size_t n) noexcept;
/** The product of the array's values, 1 + 0i when it is empty. */
Complex<double> complexProduct (const ComplexArray<double>& z) noexcept;

/** How many values from the front are exactly 0 (NaN is not zero). */
std::size_t countLeadingZeros (const double* x, std::size_t n) noexcept;
/** How many values from the back are exactly 0 (NaN is not zero). */
std::size_t countTrailingZeros (const double* x, std::size_t n) noexcept;

/** The largest modulus of n complex values; 0 for n = 0. */
double maxModulus (const Complex<double>* z, std::size_t n) noexcept;

/** Clears both outputs, then appends each value with |Im| > 0 to complexOut
    and the real part of every other value to realOut, in input order. */
void splitComplexAndReal (ComplexArray<double>& complexOut, Vector<double>& realOut,
                          const ComplexArray<double>& in);

/** Orders the values as conjugate pairs (groups of equal real part by
    ascending real part; within a group the pair of larger imaginary
    magnitude first; each pair negative imaginary part first), then the real
    values by ascending real part. A value is complex when |Im z| > tol |z|;
    real values keep their stored value. False when a value has no conjugate
    partner within the tolerance; out then holds what was produced. */
bool pairComplexConjugates (ComplexArray<double>& out, const ComplexArray<double>& in, double tol);

/** The same in place: on success a non-empty result replaces the array; on
    failure the array is unchanged. */
bool pairComplexConjugatesInPlace (ComplexArray<double>& values, double tol);

// complex and sign helpers beside the kernels of dsp/math/VectorOps.h
namespace VectorOps
{
    /** out[i] = x[i] + 0i. */
    void realToComplex (Complex<double>* out, const double* x, std::size_t n) noexcept;
    /** out[i] = Re z[i]. */
    void realParts (double* out, const Complex<double>* z, std::size_t n) noexcept;
    /** sqrt (sum Re^2 + Im^2). */
    double normL2Complex (const Complex<double>* z, std::size_t n) noexcept;
    /** x[i] = -x[i], in place. */
    template <typename T> void negate (T* x, std::size_t n) noexcept
    {
        for (std::size_t i = 0; i < n; ++i)
            x[i] = -x[i];
    }
}
}
