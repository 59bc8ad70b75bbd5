/*
 * Implements array kernels: reductions, float and double conversion, gain ramps, complex products,
 * sorting and duplicate removal. The array kernels work on memory the caller owns, while the set
 * operations near the end build vectors. In the conversions one index runs through successive
 * loops, each narrower loop starting where the wider one stopped. The sorts supply an ordering and
 * leave the moving of elements to Sorter or qsort. The last function instead changes the calling
 * thread's floating-point control register.
 */
#include "dsp/math/VectorOps.h"

#include "dsp/containers/Vector.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#define OLV_HAS_MXCSR 1
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>
// The target attribute lets single functions use AVX2 while the rest is built for the baseline
// processor, so calls to them need a check at run time.
#define OLV_WIDE_CONVERSIONS 1
#endif

namespace olv {
namespace VectorOps {

float dotProductStrided (const float* a, int32_t strideA, const float* b, int32_t strideB, uint64_t n) noexcept
{
    // Widened to signed 64 bits so that negative strides index backwards: with strideB = -1 and n
    // = 3 the elements read are b[0], b[-1] and b[-2], so b must point at the first element used,
    // not the lowest address.
    const int64_t sa = strideA, sb = strideB;
    float acc = 0.0f;
    uint64_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const int64_t k = static_cast<int64_t> (i);
        // The four additions stay chained through one accumulator; splitting them into partial
        // sums would change the rounding of the result.
        acc = acc + a[k * sa] * b[k * sb];
        acc = acc + a[(k + 1) * sa] * b[(k + 1) * sb];
        acc = acc + a[(k + 2) * sa] * b[(k + 2) * sb];
        acc = acc + a[(k + 3) * sa] * b[(k + 3) * sb];
    }
    for (; i < n; ++i)
    {
        const int64_t k = static_cast<int64_t> (i);
        acc = acc + a[k * sa] * b[k * sb];
    }
    return acc;
}

double maxAbs (const double* x, uint64_t n) noexcept
{
    // Starting at 0 and passing the running value first makes std::max keep it when x[i] is NaN,
    // so NaN elements are skipped.
    double largest = 0.0;
    for (uint64_t i = 0; i < n; ++i)
        largest = std::max (largest, std::fabs (x[i]));
    return largest;
}

double normL2 (const double* x, uint64_t n) noexcept
{
    // The squares are summed without scaling, so elements beyond about 1e154 in magnitude give
    // infinity.
    double acc = 0.0;
    for (uint64_t i = 0; i < n; ++i)
        acc += x[i] * x[i];
    return std::sqrt (acc);
}

// Both conversions go eight elements at a time on processors with AVX2, then
// four at a time where SSE2 is there: each element gets the conversion
// instruction of the element loop (the same rounding and denormal modes), so
// the results are the same to the bit; the element loops, whose conversions
// merge into the previous result's register, would chain every element on
// the one before.
#if OLV_WIDE_CONVERSIONS
namespace
{
// Converts whole groups of eight and returns how many elements it did, leaving the rest to the
// caller. Must run only on a processor with AVX2.
__attribute__ ((target ("avx2"))) uint64_t floatToDoubleWide (double* dst, const float* src, uint64_t n) noexcept
{
    uint64_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        _mm256_storeu_pd (dst + i, _mm256_cvtps_pd (_mm_loadu_ps (src + i)));
        _mm256_storeu_pd (dst + i + 4, _mm256_cvtps_pd (_mm_loadu_ps (src + i + 4)));
    }
    return i;
}

__attribute__ ((target ("avx2"))) uint64_t doubleToFloatWide (float* dst, const double* src, uint64_t n) noexcept
{
    const __m256d high = _mm256_set1_pd (static_cast<double> (FLT_MAX));
    const __m256d low = _mm256_set1_pd (-static_cast<double> (FLT_MAX));
    uint64_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        // The bound comes first because these instructions return their second operand when either
        // is NaN; swapping the operands would turn NaN into a bound.
        const __m256d a = _mm256_max_pd (low, _mm256_min_pd (high, _mm256_loadu_pd (src + i)));
        const __m256d b = _mm256_max_pd (low, _mm256_min_pd (high, _mm256_loadu_pd (src + i + 4)));
        _mm_storeu_ps (dst + i, _mm256_cvtpd_ps (a));
        _mm_storeu_ps (dst + i + 4, _mm256_cvtpd_ps (b));
    }
    return i;
}
} // namespace
#endif

void floatToDouble (double* dst, const float* src, uint64_t n) noexcept
{
    uint64_t i = 0;
#if OLV_WIDE_CONVERSIONS
    // For n = 15 the wide loop does 8 elements, the SSE2 loop 4 and the last loop 3; without AVX2
    // the index stays 0 and SSE2 does 12.
    if (wide::enabled)
        i = floatToDoubleWide (dst, src, n);
#endif
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
    {
        const __m128 v = _mm_loadu_ps (src + i);
        _mm_storeu_pd (dst + i, _mm_cvtps_pd (v));
        // The conversion reads only the two low floats, so the upper pair is moved down first.
        _mm_storeu_pd (dst + i + 2, _mm_cvtps_pd (_mm_movehl_ps (v, v)));
    }
#endif
    for (; i < n; ++i)
        dst[i] = static_cast<double> (src[i]);
}

void doubleToFloat (float* dst, const double* src, uint64_t n) noexcept
{
    uint64_t i = 0;
#if OLV_WIDE_CONVERSIONS
    if (wide::enabled)
        i = doubleToFloatWide (dst, src, n);
#endif
#if defined(__SSE2__)
    // min (FLT_MAX, v) and max (-FLT_MAX, v) with the bound first: a NaN in
    // the second place comes out unchanged, as from the comparisons below.
    const __m128d high = _mm_set1_pd (static_cast<double> (FLT_MAX));
    const __m128d low = _mm_set1_pd (-static_cast<double> (FLT_MAX));
    for (; i + 4 <= n; i += 4)
    {
        const __m128d a = _mm_max_pd (low, _mm_min_pd (high, _mm_loadu_pd (src + i)));
        const __m128d b = _mm_max_pd (low, _mm_min_pd (high, _mm_loadu_pd (src + i + 2)));
        // Each narrowing leaves two floats in the low half; the two halves are joined into one
        // store of four.
        _mm_storeu_ps (dst + i, _mm_movelh_ps (_mm_cvtpd_ps (a), _mm_cvtpd_ps (b)));
    }
#endif
    for (; i < n; ++i)
    {
        const double v = src[i];
        // Comparisons are false for NaN, which therefore passes unchanged.
        dst[i] = v > static_cast<double> (FLT_MAX) ? FLT_MAX
               : v < -static_cast<double> (FLT_MAX) ? -FLT_MAX
               : static_cast<float> (v);
    }
}

void reverse (double* x, uint64_t n) noexcept
{
    detail::reverseInPlace (x, n);
}

void reverse (double* dst, const double* src, uint64_t n) noexcept
{
    // In the same array the loop below would overwrite elements it has yet to read, so this case
    // swaps pairs instead. Arrays that overlap partly are not handled.
    if (dst == src)
    {
        reverse (dst, n);
        return;
    }
    for (uint64_t i = 0; i < n; ++i)
        dst[n - 1 - i] = src[i];
}

void multiplyByRamp (float* dst, const float* src, float g0, float g1, uint64_t n) noexcept
{
    if (g1 == g0)
    {
        multiplyConstant (dst, src, g0, n);
        return;
    }
    // Keeps n - 1 below from wrapping around.
    if (n == 0)
        return;
    if (n > 1)
    {
        // There are n - 1 steps between n gains: from 0 to 1 with n = 5 the step is 0.25, giving
        // 0, 0.25, 0.5, 0.75, and then g1 itself below, free of rounding error.
        const float step = (g1 - g0) / static_cast<float> (n - 1);
        for (uint64_t i = 0; i + 1 < n; ++i)
            dst[i] = src[i] * (static_cast<float> (i) * step + g0);
    }
    dst[n - 1] = src[n - 1] * g1;
}

void addProductWithRamp (float* dst, const float* src, float g0, float g1, uint64_t n) noexcept
{
    if (g1 == g0)
    {
        addProductConstant (dst, src, g0, n);
        return;
    }
    if (n == 0)
        return;
    if (n > 1)
    {
        const float step = (g1 - g0) / static_cast<float> (n - 1);
        for (uint64_t i = 0; i + 1 < n; ++i)
            dst[i] += src[i] * (static_cast<float> (i) * step + g0);
    }
    // Also the whole work for n = 1, where no step can be formed.
    dst[n - 1] += src[n - 1] * g1;
}

void multiplyComplexInPlace (Complex<double>* a, const Complex<double>* b, uint64_t n) noexcept
{
    for (uint64_t i = 0; i < n; ++i)
    {
        // Local copies are needed because a[i].im is overwritten before the real part is computed.
        // For (1 + 2i)(3 + 4i), k1 = 9, im = 1 + 9 = 10 and re = 9 - 14 = -5.
        const double ar = a[i].re, ai = a[i].im;
        const double br = b[i].re, bi = b[i].im;
        const double k1 = (ai + ar) * br;
        a[i].im = (bi - br) * ar + k1;
        a[i].re = k1 - (bi + br) * ai;
    }
}

void fillComplex (Complex<double>* x, double c, uint64_t n) noexcept
{
    for (uint64_t i = 0; i < n; ++i)
        x[i] = Complex<double> (c, 0.0);
}

void linspace (double* x, double a, double b, uint64_t n) noexcept
{
    if (n == 0)
        return;
    if (n > 1)
    {
        const double step = (b - a) / static_cast<double> (n - 1);
        for (uint64_t i = 0; i + 1 < n; ++i)
            x[i] = static_cast<double> (i) * step + a;
    }
    // Written directly so that rounding in the step cannot move the end point.
    x[n - 1] = b;
}

//==============================================================================
namespace {

// Orders positions by the values they refer to; the values are borrowed and must outlive the sort.
struct IndexByValueLess
{
    const double* values;
    bool operator() (uint64_t a, uint64_t b) const noexcept { return values[a] < values[b]; }
};

// Compares instead of returning a difference, which as an int would turn 0.5 into 0, a false tie.
int compareImaginaryDescending (const void* pa, const void* pb)
{
    const auto* a = static_cast<const Complex<double>*> (pa);
    const auto* b = static_cast<const Complex<double>*> (pb);
    if (a->im > b->im)
        return -1;
    if (a->im < b->im)
        return 1;
    return 0;
}

int compareRealAscending (const void* pa, const void* pb)
{
    const auto* a = static_cast<const Complex<double>*> (pa);
    const auto* b = static_cast<const Complex<double>*> (pb);
    if (a->re < b->re)
        return -1;
    if (a->re > b->re)
        return 1;
    return 0;
}

} // namespace

void sortIndices (uint64_t* indices, const double* values, uint64_t n) noexcept
{
    // The sort only rearranges what is there, so it must start from every index once. Values 3, 1,
    // 2 end as indices 1, 2, 0.
    for (uint64_t i = 0; i < n; ++i)
        indices[i] = i;
    detail::Sorter<uint64_t, IndexByValueLess> { indices, { values } }.introsort (static_cast<int64_t> (n));
}

void sortByImaginaryDescending (Complex<double>* x, uint64_t n) noexcept
{
    if (n >= 2)
        std::qsort (x, n, sizeof (Complex<double>), &compareImaginaryDescending);
}

void sortByRealAscending (Complex<double>* x, uint64_t n) noexcept
{
    if (n >= 2)
        std::qsort (x, n, sizeof (Complex<double>), &compareRealAscending);
}

//==============================================================================
const Vector<uint64_t>& emptyUint64Vector()
{
    // Built once, even when several threads make the first call together; callers share the one
    // object by reference.
    static const Vector<uint64_t> empty;
    return empty;
}

Vector<uint64_t> uniqueValues (const Vector<uint64_t>& values, bool assumeSorted)
{
    if (values.empty())
        return emptyUint64Vector();
    Vector<uint64_t> result;
    if (assumeSorted)
    {
        // Works on a copy, leaving the source as it was. Only neighbours are compared, so an
        // unsorted 1, 2, 1 would keep both ones.
        result = values;
        const auto last = std::unique (result.begin(), result.end());
        result.erase (last, result.end());
        return result;
    }
    result.push_back (values.front());
    // Searches the results so far for each value, so time grows with the square of the distinct
    // count at worst. 5, 3, 5, 2, 3 gives 5, 3, 2.
    for (size_t i = 1; i < values.size(); ++i)
        if (std::find (result.begin(), result.end(), values[i]) == result.end())
            result.push_back (values[i]);
    return result;
}

} // namespace VectorOps

//==============================================================================
bool initializeIpp() noexcept
{
    // The kernels are portable loops: nothing to select per processor.
    return true;
}

void setDenormalsAreZero() noexcept
{
#if OLV_HAS_MXCSR
    constexpr unsigned int kDenormalsAreZero = 0x0040;
    // Loading the control register stalls the pipeline: only when it changes.
    const unsigned int csr = _mm_getcsr();
    // The OR keeps the other control bits, such as the rounding mode; later calls on the same
    // thread normally just read the register.
    if ((csr & kDenormalsAreZero) == 0)
        _mm_setcsr (csr | kDenormalsAreZero);
#endif
}

} // namespace olv
