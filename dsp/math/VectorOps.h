#pragma once

#include "dsp/containers/Complex.h"
#include "dsp/math/VectorOpsWide.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace olv {

template <typename T>
class Vector;

/** Array kernels over raw float, double and complex arrays.

    Convention: destination first, then the sources, then scalars, then the
    element count. Kernels without a stated order of operations add in
    element order in their element type. No kernel allocates or locks except
    the set operations on Vector<uint64_t> (uniqueValues, removeIndices,
    Vector::removeDuplicates). Thread: any; safe on the audio thread except
    for the set operations. */
namespace VectorOps {

//==============================================================================
// Copy, zero, fill

/** dst[i] = src[i]. The arrays may overlap. */
template <typename T>
inline void copy (T* dst, const T* src, uint64_t n) noexcept
{
    if (n != 0 && dst != src)
        std::memmove (dst, src, n * sizeof (T));
}

/** x[i] = 0. */
template <typename T>
inline void zero (T* x, uint64_t n) noexcept
{
    for (uint64_t i = 0; i < n; ++i)
        x[i] = T (0);
}

/** x[i] = c. */
template <typename T>
inline void fill (T* x, T c, uint64_t n) noexcept
{
    for (uint64_t i = 0; i < n; ++i)
        x[i] = c;
}

//==============================================================================
// Element-wise arithmetic

/** dst[i] = a[i] + b[i]. */
template <typename T>
inline void add (T* dst, const T* a, const T* b, uint64_t n) noexcept
{
    for (uint64_t i = 0; i < n; ++i)
        dst[i] = a[i] + b[i];
}

/** dst[i] += src[i]. */
template <typename T>
inline void addInPlace (T* dst, const T* src, uint64_t n) noexcept
{
    for (uint64_t i = 0; i < n; ++i)
        dst[i] += src[i];
}

/** x[i] += c. */
template <typename T>
inline void addConstantInPlace (T* x, T c, uint64_t n) noexcept
{
    for (uint64_t i = 0; i < n; ++i)
        x[i] += c;
}

/** dst[i] = a[i] - b[i] (the first source minus the second). */
template <typename T>
inline void subtract (T* dst, const T* a, const T* b, uint64_t n) noexcept
{
    for (uint64_t i = 0; i < n; ++i)
        dst[i] = a[i] - b[i];
}

/** dst[i] -= src[i]. */
template <typename T>
inline void subtractInPlace (T* dst, const T* src, uint64_t n) noexcept
{
    for (uint64_t i = 0; i < n; ++i)
        dst[i] -= src[i];
}

/** dst[i] = src[i] c. */
template <typename T>
inline void multiplyConstant (T* dst, const T* src, T c, uint64_t n) noexcept
{
    for (uint64_t i = 0; i < n; ++i)
        dst[i] = src[i] * c;
}

/** x[i] *= c. */
template <typename T>
inline void multiplyConstantInPlace (T* x, T c, uint64_t n) noexcept
{
    for (uint64_t i = 0; i < n; ++i)
        x[i] *= c;
}

/** dst[i] *= src[i]. */
template <typename T>
inline void multiplyInPlace (T* dst, const T* src, uint64_t n) noexcept
{
    for (uint64_t i = 0; i < n; ++i)
        dst[i] *= src[i];
}

/** dst[i] += a[i] b[i]. */
template <typename T>
inline void addProduct (T* dst, const T* a, const T* b, uint64_t n) noexcept
{
    for (uint64_t i = 0; i < n; ++i)
        dst[i] += a[i] * b[i];
}

/** dst[i] += src[i] c. */
template <typename T>
inline void addProductConstant (T* dst, const T* src, T c, uint64_t n) noexcept
{
    for (uint64_t i = 0; i < n; ++i)
        dst[i] += src[i] * c;
}

/** dst[i] = 1 / src[i]. */
template <typename T>
inline void reciprocal (T* dst, const T* src, uint64_t n) noexcept
{
    for (uint64_t i = 0; i < n; ++i)
        dst[i] = T (1) / src[i];
}

/** x[i] = sqrt (x[i]). */
template <typename T>
inline void sqrt (T* x, uint64_t n) noexcept
{
    for (uint64_t i = 0; i < n; ++i)
        x[i] = std::sqrt (x[i]);
}

//==============================================================================
// The float forms of the element-wise kernels above, four elements at a time
// in vector lanes: each element gets the same single IEEE operation(s) as in
// the loops above, so the results are the same to the bit. Arrays that
// overlap without being the same array take the element loops.

namespace lanes
{
#if defined(__GNUC__) || defined(__clang__)
typedef float Float4 __attribute__ ((vector_size (16)));

inline Float4 load (const float* p) noexcept
{
    Float4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void store (float* p, Float4 v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

#if defined(__x86_64__)
/** Eight lanes, for kernels compiled for AVX2 (target attribute) that the
    caller runs only when VectorOps::wide::enabled. */
typedef float Float8 __attribute__ ((vector_size (32)));

__attribute__ ((target ("avx2"))) inline Float8 load8 (const float* p) noexcept
{
    Float8 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

__attribute__ ((target ("avx2"))) inline void store8 (float* p, Float8 v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}
#endif

/** True when [a, a + n) and [b, b + n) overlap without being the same array. */
inline bool shifted (const float* a, const float* b, uint64_t n) noexcept
{
    return a != b && a < b + n && b < a + n;
}

/** dst[i] = op (a[i], b[i]) for vectors of four, then element by element;
    with `Wide`, first for vectors of eight on processors with AVX2
    (wide (dst, a, b, n) returns the elements it did). */
template <typename Op, typename Wide>
inline void binary (float* dst, const float* a, const float* b, uint64_t n, Op op, Wide wideKernel) noexcept
{
    uint64_t i = 0;
    if (! shifted (dst, a, n) && ! shifted (dst, b, n))
    {
        if (n >= wide::minimumLength && wide::enabled)
            i = wideKernel (dst, a, b, n);
        for (; i + 4 <= n; i += 4)
            store (dst + i, op (load (a + i), load (b + i)));
    }
    for (; i < n; ++i)
    {
        Float4 x {}, y {};
        x[0] = a[i];
        y[0] = b[i];
        dst[i] = op (x, y)[0];
    }
}

template <typename Op>
inline void binary (float* dst, const float* a, const float* b, uint64_t n, Op op) noexcept
{
    binary (dst, a, b, n, op, [] (float*, const float*, const float*, uint64_t) { return uint64_t (0); });
}
#endif
} // namespace lanes

#if defined(__GNUC__) || defined(__clang__)
template <>
inline void add<float> (float* dst, const float* a, const float* b, uint64_t n) noexcept
{
    lanes::binary (dst, a, b, n, [] (lanes::Float4 x, lanes::Float4 y) { return x + y; }, wide::add);
}

template <>
inline void addInPlace<float> (float* dst, const float* src, uint64_t n) noexcept
{
    lanes::binary (dst, dst, src, n, [] (lanes::Float4 x, lanes::Float4 y) { return x + y; }, wide::add);
}

template <>
inline void subtract<float> (float* dst, const float* a, const float* b, uint64_t n) noexcept
{
    lanes::binary (dst, a, b, n, [] (lanes::Float4 x, lanes::Float4 y) { return x - y; }, wide::subtract);
}

template <>
inline void subtractInPlace<float> (float* dst, const float* src, uint64_t n) noexcept
{
    lanes::binary (dst, dst, src, n, [] (lanes::Float4 x, lanes::Float4 y) { return x - y; }, wide::subtract);
}

template <>
inline void multiplyConstant<float> (float* dst, const float* src, float c, uint64_t n) noexcept
{
    lanes::binary (dst, src, src, n, [c] (lanes::Float4 x, lanes::Float4) { return x * c; },
                   [c] (float* d, const float* a, const float*, uint64_t m) { return wide::multiplyConstant (d, a, c, m); });
}

template <>
inline void multiplyConstantInPlace<float> (float* x, float c, uint64_t n) noexcept
{
    lanes::binary (x, x, x, n, [c] (lanes::Float4 v, lanes::Float4) { return v * c; },
                   [c] (float* d, const float* a, const float*, uint64_t m) { return wide::multiplyConstant (d, a, c, m); });
}

template <>
inline void multiplyInPlace<float> (float* dst, const float* src, uint64_t n) noexcept
{
    lanes::binary (dst, dst, src, n, [] (lanes::Float4 x, lanes::Float4 y) { return x * y; });
}

template <>
inline void addProductConstant<float> (float* dst, const float* src, float c, uint64_t n) noexcept
{
    lanes::binary (dst, dst, src, n, [c] (lanes::Float4 x, lanes::Float4 y) { return x + y * c; },
                   [c] (float* d, const float*, const float* b, uint64_t m) { return wide::addProductConstant (d, b, c, m); });
}
#endif

//==============================================================================
// Reductions

/** The sum of a[i] b[i], in element order, in T. 0 for n = 0. */
template <typename T>
inline T dotProduct (const T* a, const T* b, uint64_t n) noexcept
{
    T acc = T (0);
    for (uint64_t i = 0; i < n; ++i)
        acc = acc + a[i] * b[i];
    return acc;
}

/** The sum of x[i], accumulated in double precision in element order and
    returned in T. 0 for n = 0. */
template <typename T>
inline T sum (const T* x, uint64_t n) noexcept
{
    double acc = 0.0;
    for (uint64_t i = 0; i < n; ++i)
        acc += static_cast<double> (x[i]);
    return static_cast<T> (acc);
}

/** The sum of x[i]², one accumulator of T, elements taken four at a time in
    element order, the last one to three one by one. 0 for n = 0. */
template <typename T>
inline T sumOfSquares (const T* x, uint64_t n) noexcept
{
    T acc = T (0);
    uint64_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        acc = acc + x[i] * x[i];
        acc = acc + x[i + 1] * x[i + 1];
        acc = acc + x[i + 2] * x[i + 2];
        acc = acc + x[i + 3] * x[i + 3];
    }
    for (; i < n; ++i)
        acc = acc + x[i] * x[i];
    return acc;
}

/** The sum over i of a[i strideA] b[i strideB] (strides in elements, may be
    negative), accumulated as sumOfSquares is. */
float dotProductStrided (const float* a, int32_t strideA, const float* b, int32_t strideB, uint64_t n) noexcept;

/** The largest |x[i]|; 0 for n = 0. */
double maxAbs (const double* x, uint64_t n) noexcept;

/** The square root of the sum of x[i]² (element order, double). */
double normL2 (const double* x, uint64_t n) noexcept;

//==============================================================================
// Conversions and reordering

/** dst[i] = src[i], exactly. */
void floatToDouble (double* dst, const float* src, uint64_t n) noexcept;

/** dst[i] = src[i] rounded to single precision, clamped to ±FLT_MAX
    (infinities included, so a non-finite host value never enters a float
    path as an infinity); NaN stays NaN. */
void doubleToFloat (float* dst, const double* src, uint64_t n) noexcept;

/** dst[n-1-i] = src[i]; dst may be src. */
void reverse (double* dst, const double* src, uint64_t n) noexcept;

/** Reverses x in place. */
void reverse (double* x, uint64_t n) noexcept;

//==============================================================================
// Gain ramps

/** dst[i] = src[i] g(i), the gain moving linearly from g0 (i = 0) to exactly
    g1 (i = n-1): step = (g1 - g0) / (n - 1), g(i) = i step + g0. Equal gains
    act as multiplyConstant; n = 1 uses g1. dst may be src. */
void multiplyByRamp (float* dst, const float* src, float g0, float g1, uint64_t n) noexcept;

/** dst[i] += src[i] g(i), with the gain ramp of multiplyByRamp. */
void addProductWithRamp (float* dst, const float* src, float g0, float g1, uint64_t n) noexcept;

//==============================================================================
// Complex arrays

/** a[i] = a[i] b[i], with three multiplications:
    k1 = (ai + ar) br; im = (bi - br) ar + k1; re = k1 - (bi + br) ai. */
void multiplyComplexInPlace (Complex<double>* a, const Complex<double>* b, uint64_t n) noexcept;

/** x[i] = (c, 0). */
void fillComplex (Complex<double>* x, double c, uint64_t n) noexcept;

/** n values from a to b: x[i] = i (b - a) / (n - 1) + a and x[n-1] = b
    exactly; n = 1 writes b alone. */
void linspace (double* x, double a, double b, uint64_t n) noexcept;

//==============================================================================
// Set operations (these allocate)

/** The distinct values of the vector: with assumeSorted, adjacent equal
    values collapsed; otherwise the first occurrence of each value, in source
    order. An empty source gives a copy of emptyUint64Vector(). Allocates. */
Vector<uint64_t> uniqueValues (const Vector<uint64_t>& values, bool assumeSorted);

/** Removes the elements at the given positions from a vector (defined in
    dsp/containers/Vector.h). */
template <typename T>
uint64_t removeIndices (Vector<T>& vector, const uint64_t* indices, uint64_t count);

/** A shared empty vector, built on first use. */
const Vector<uint64_t>& emptyUint64Vector();

} // namespace VectorOps

//==============================================================================
/** Sets up the vector kernels for the running processor; true on success
    (always, the kernels are portable). Call once at load. */
bool initializeIpp() noexcept;

/** Switches on denormals-are-zero (MXCSR DAZ on x86-64, no-op elsewhere) for
    the calling thread: denormal inputs then count as 0. Flush-to-zero is not
    changed. Thread: the audio thread calls it before every block. */
void setDenormalsAreZero() noexcept;

} // namespace olv

#include "dsp/math/Sorting.h"
