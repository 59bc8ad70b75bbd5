// Vector kernels: exact order of the written-out sums (numpy fixtures), ramp
// and complex rules, conversions, denormals-are-zero, and no allocation.
#include "dsp/containers/Vector.h"
#include "dsp/math/VectorOps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Atomic because operator new can run on several threads at once. It is constant-initialised, so
// allocations made during static initialisation already find it ready.
std::atomic<long> allocations { 0 };

} // namespace

// Counts every allocation of this test program. The replacements pair malloc
// with free throughout, which the compiler cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new (std::size_t size)
{
    ++allocations;
    // malloc (0) may return null, which would look like a failure here, while operator new must
    // return a usable pointer even for size 0. Asking for one byte settles both.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
// The nothrow form reports failure by returning null instead of throwing, so the result of malloc
// is passed straight on.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    ++allocations;
    return std::malloc (size == 0 ? 1 : size);
}
// The default array forms of new and delete forward to these scalar ones, so array allocations are
// counted as well. free accepts null, as delete must.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }

namespace VO = olv::VectorOps;

namespace {

// Copying the bytes reinterprets the pattern without breaking the aliasing rules: 0x3F800000
// becomes 1.0f.
float fromBits (uint32_t bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}

// The inverse of fromBits. Comparing bit patterns is stricter than comparing floats: 0.0f and
// -0.0f are equal as floats but differ here.
uint32_t toBits (float f)
{
    uint32_t bits;
    std::memcpy (&bits, &f, sizeof bits);
    return bits;
}

// Reads count words from the stream, each the bit pattern of one float in hexadecimal. A word that
// is not hexadecimal makes std::stoul throw, which fails the test.
std::vector<float> readHexLine (std::istream& in, std::size_t count)
{
    std::vector<float> values;
    std::string token;
    for (std::size_t i = 0; i < count; ++i)
    {
        in >> token;
        values.push_back (fromBits (static_cast<uint32_t> (std::stoul (token, nullptr, 16))));
    }
    // An empty array is written as a placeholder word. It must be consumed, or the caller would
    // take it for the kind of the next row.
    if (count == 0)
        in >> token; // "-"
    return values;
}

} // namespace

TEST (VectorOps, WrittenOutSumsMatchNumpyBitForBit)
{
    std::ifstream in (ORVEL_TEST_SOURCE_DIR "/fixtures/kernel_sums_float32.txt");
    ASSERT_TRUE (in.good());
    std::string kind;
    int cases = 0;
    // The first word of a row decides how the rest is read. The loop ends when no further word can
    // be extracted.
    while (in >> kind)
    {
        ++cases;
        if (kind == "sumOfSquares" || kind == "sum")
        {
            // Row layout: the length, the expected bits, then the n input values.
            std::size_t n;
            std::string expected;
            in >> n >> expected;
            const std::vector<float> x = readHexLine (in, n);
            olv::Vector<float> aligned (x.begin(), x.end());
            const float result = kind == "sum" ? VO::sum (aligned.data(), n) : VO::sumOfSquares (aligned.data(), n);
            EXPECT_EQ (toBits (result), std::stoul (expected, nullptr, 16)) << kind << " n=" << n;
        }
        else if (kind == "dotProductStrided")
        {
            // The two array lengths are stored separately from n, since a stride other than 1
            // spans more elements than it uses. The offsets give the element at which each pointer
            // starts, and the strides are signed.
            std::size_t n, lenA, lenB, offA, offB;
            int sa, sb;
            std::string expected;
            in >> n >> sa >> sb >> lenA >> lenB >> offA >> offB >> expected;
            const std::vector<float> a = readHexLine (in, lenA);
            const std::vector<float> b = readHexLine (in, lenB);
            const float result = VO::dotProductStrided (a.data() + offA, sa, b.data() + offB, sb, n);
            EXPECT_EQ (toBits (result), std::stoul (expected, nullptr, 16))
                << kind << " n=" << n << " strides " << sa << "," << sb;
        }
        else
        {
            // The length of an unknown row cannot be told, so reading cannot resume after it and
            // the test stops.
            FAIL() << "unknown fixture row " << kind;
        }
    }
    // Without this a file with no rows would pass without one comparison.
    EXPECT_GT (cases, 0);
}

TEST (VectorOps, ElementWiseKernelsUseTheStatedOperands)
{
    // These inputs give results that are exact in binary, so most checks can demand equality
    // instead of a tolerance.
    const float a[] = { 5.f, -1.f, 2.5f, 8.f, 0.25f };
    const float b[] = { 2.f, 4.f, -0.5f, 8.f, 4.f };
    float out[5];
    VO::subtract (out, a, b, 5); // a - b, not b - a
    EXPECT_EQ (out[0], 3.f);
    EXPECT_EQ (out[1], -5.f);
    float acc[5] = { 1.f, 1.f, 1.f, 1.f, 1.f };
    // The product is added to what acc holds: element 2 becomes 1 + 2.5 * -0.5 = -0.25 and element
    // 3 becomes 1 + 8 * 8 = 65.
    VO::addProduct (acc, a, b, 5);
    EXPECT_EQ (acc[2], 1.f - 1.25f);
    EXPECT_EQ (acc[3], 65.f);
    VO::reciprocal (out, b, 5);
    EXPECT_EQ (out[4], 0.25f);
    EXPECT_EQ (out[2], -2.f);
    float roots[] = { 4.f, 2.f, 0.f, 6.25f };
    VO::sqrt (roots, 4);
    EXPECT_EQ (roots[0], 2.f);
    EXPECT_EQ (roots[1], std::sqrt (2.f));
    EXPECT_EQ (roots[3], 2.5f);
    EXPECT_EQ (VO::dotProduct (a, b, 5), 10.f - 4.f - 1.25f + 64.f + 1.f);

    // The largest magnitude belongs to a negative element, so a plain maximum would give 4. The
    // norm is the root of 9 + 16 + 144 = 169.
    const double d[] = { -3.0, 4.0, -12.0 };
    EXPECT_EQ (VO::maxAbs (d, 3), 12.0);
    EXPECT_EQ (VO::normL2 (d, 3), 13.0);
    double rev[3];
    VO::reverse (rev, d, 3);
    EXPECT_EQ (rev[0], -12.0);
    EXPECT_EQ (rev[2], -3.0);
    // The one-array form undoes the reversal above; the next call then has to reverse again.
    VO::reverse (rev, 3);
    EXPECT_EQ (rev[0], -3.0);
    VO::reverse (rev, rev, 3); // the same array twice acts in place
    EXPECT_EQ (rev[0], -12.0);
    EXPECT_EQ (rev[1], 4.0);
}

TEST (VectorOps, SumOfFloatsAccumulatesInDouble)
{
    // 1e8 then 1000 ones: in float each 1 is lost against 1e8 (the spacing
    // there is 8); in double they add up to 1e8 + 1000, a float value.
    olv::Vector<float> x (1001, 1.0f);
    x[0] = 1.0e8f;
    // The total is a multiple of 8, the float spacing at this size, so converting the double sum
    // back to float loses nothing.
    EXPECT_EQ (VO::sum (x.data(), x.size()), 100001000.0f);
    // A length of zero gives 0, although the array itself is not empty.
    EXPECT_EQ (VO::sumOfSquares (x.data(), 0), 0.0f);
}

TEST (VectorOps, GainRampsEndExactlyOnTheSecondGain)
{
    // gains lists the expected gain of each sample, and its length sets the block length. The step
    // is (g1 - g0) / (n - 1), so 1 to 0 over five samples falls by 0.25 each. That division has no
    // meaning for one sample, which takes g1.
    struct Case { const char* name; float g0, g1; std::vector<float> gains; };
    const Case cases[] = {
        { "0 to 1 over 4", 0.f, 1.f, { 0.f, 1.f / 3.f, 2.f / 3.f, 1.f } },
        { "one sample uses g1", 0.2f, 0.7f, { 0.7f } },
        { "equal gains", 0.5f, 0.5f, { 0.5f, 0.5f, 0.5f } },
        { "downwards", 1.f, 0.f, { 1.f, 0.75f, 0.5f, 0.25f, 0.f } },
        { "nothing", 0.f, 1.f, {} },
    };
    for (const auto& c : cases)
    {
        const std::size_t n = c.gains.size();
        // Each array has one element more than the block, which shows a write past the end and
        // keeps the arrays non-empty for n = 0.
        std::vector<float> src (n + 1, 2.f), dst (n + 1, -7.f), acc (n + 1, 1.f);
        VO::multiplyByRamp (dst.data(), src.data(), c.g0, c.g1, n);
        VO::addProductWithRamp (acc.data(), src.data(), c.g0, c.g1, n);
        for (std::size_t i = 0; i < n; ++i)
        {
            // Inner gains may differ from the listed ones by rounding, so they are compared within
            // a few units in the last place; the end points are checked exactly below.
            EXPECT_FLOAT_EQ (dst[i], 2.f * c.gains[i]) << c.name << " sample " << i;
            EXPECT_FLOAT_EQ (acc[i], 1.f + 2.f * c.gains[i]) << c.name << " sample " << i;
        }
        if (n > 0)
        {
            EXPECT_EQ (dst[n - 1], 2.f * c.g1) << c.name; // exactly g1
            // The first sample gets g0 exactly, except in a block of one, where the first sample
            // is also the last.
            EXPECT_EQ (dst[0], 2.f * (n == 1 ? c.g1 : c.g0)) << c.name;
        }
        EXPECT_EQ (dst[n], -7.f) << c.name; // nothing written past n
        EXPECT_EQ (acc[n], 1.f) << c.name;
    }
    // With many samples the accumulated i * step misses g1; the last sample
    // still gets g1 itself.
    std::vector<float> ones (1000, 1.f), out (1000);
    VO::multiplyByRamp (out.data(), ones.data(), 0.1f, 0.9f, 1000);
    EXPECT_EQ (out[999], 0.9f);
}

TEST (VectorOps, ComplexProductUsesThreeMultiplications)
{
    struct Case { olv::Complex<double> a, b; };
    const Case cases[] = {
        { { 1, 2 }, { 3, 4 } }, { { -2, 0.5 }, { 0.25, -8 } }, { { 0, 1 }, { 0, 1 } },
        { { 1e8, 1 }, { 1e8, -1 } },
    };
    for (const auto& c : cases)
    {
        // The kernel overwrites its first operand, so it works on a copy and the formulas below
        // read the original from c.a.
        olv::Complex<double> a = c.a;
        VO::multiplyComplexInPlace (&a, &c.b, 1);
        // The three-multiplication form, term by term:
        const double k1 = (c.a.im + c.a.re) * c.b.re;
        EXPECT_EQ (a.im, (c.b.im - c.b.re) * c.a.re + k1);
        EXPECT_EQ (a.re, k1 - (c.b.im + c.b.re) * c.a.im);
        const std::complex<double> ref = c.a.toStd() * c.b.toStd();
        // The textbook product rounds differently, so the tolerance grows with the size of the
        // result: the 1e8 case subtracts terms near 1e16 to reach an imaginary part of 0.
        EXPECT_NEAR (a.re, ref.real(), 1e-9 * std::abs (ref) + 1e-12);
        EXPECT_NEAR (a.im, ref.imag(), 1e-9 * std::abs (ref) + 1e-12);
    }
    // Small integers come out exact.
    olv::Complex<double> x[2] = { { 1, 2 }, { -3, 5 } };
    const olv::Complex<double> y[2] = { { 3, 4 }, { 2, -1 } };
    VO::multiplyComplexInPlace (x, y, 2);
    EXPECT_EQ (x[0], olv::Complex<double> (-5, 10));
    EXPECT_EQ (x[1], olv::Complex<double> (-1, 13));
    olv::Complex<double> filled[3];
    // A real value fills the real parts and sets the imaginary parts to 0.
    VO::fillComplex (filled, 2.5, 3);
    EXPECT_EQ (filled[2], olv::Complex<double> (2.5, 0));
}

TEST (VectorOps, DoubleToFloatClampsToTheFloatRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double in; float out; };
    // Values beyond the float range, infinities included, become the largest float of the same
    // sign. 1e-50 lies below the smallest denormal float and rounds to 0.
    const Case cases[] = {
        { 1e300, FLT_MAX }, { -1e300, -FLT_MAX }, { inf, FLT_MAX }, { -inf, -FLT_MAX },
        { 3.5e38, FLT_MAX }, { 0.1, 0.1f }, { -2.0, -2.0f }, { 1e-50, 0.0f },
        { static_cast<double> (FLT_MAX), FLT_MAX },
    };
    for (const auto& c : cases)
    {
        float out = 0;
        VO::doubleToFloat (&out, &c.in, 1);
        EXPECT_EQ (out, c.out) << c.in;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Starts at 0 so that a NaN found afterwards must have been written by the call; NaN is passed
    // on, not clamped.
    float out = 0;
    VO::doubleToFloat (&out, &nan, 1);
    EXPECT_TRUE (std::isnan (out));
    const float f[] = { 0.1f, -3.0f };
    double back[2];
    VO::floatToDouble (back, f, 2);
    // Widening is exact, so the result is the double nearest to nothing but 0.1f itself, which
    // differs from the double 0.1.
    EXPECT_EQ (back[0], static_cast<double> (0.1f));
}

// The conversions run several elements at a time: every length and start
// (so every lane and the element tail) must give each element's own rule, bit
// for bit, special values included (NaN payloads, signed zeros, denormals).
TEST (VectorOps, ConversionsKeepTheElementRuleInEveryLane)
{
    const double inf = std::numeric_limits<double>::infinity();
    // 3.4028235677973366e38 lies halfway between FLT_MAX and 2^128, where a plain conversion would
    // round to infinity; it must be clamped first. 16777217 is 2^24 + 1, the first integer a float
    // cannot hold.
    const double values[] = {
        0.1, -0.0, 0.0, 1e300, -1e300, inf, -inf, static_cast<double> (FLT_MAX), 3.4028235677973366e38,
        -3.4028235677973366e38, 1e-40, -1e-45, 1e-320, 0.75, -2.5, 16777217.0,
        std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
    };
    const size_t count = sizeof (values) / sizeof (values[0]);
    // Both comparisons are false for NaN, so it reaches the cast; only numbers out of range are
    // replaced.
    const auto toFloat = [] (double v) {
        return v > static_cast<double> (FLT_MAX) ? FLT_MAX : v < -static_cast<double> (FLT_MAX) ? -FLT_MAX : static_cast<float> (v);
    };
    std::vector<double> in (3 * count);
    // 5 and the 18 values share no factor, so each run of 18 entries holds every value once, in a
    // mixed order.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = values[(5 * i) % count];
    for (size_t start = 0; start < 4; ++start)
        for (size_t n = 0; start + n <= in.size(); ++n)
        {
            std::vector<float> out (n + 1, 7.0f);
            VO::doubleToFloat (out.data(), in.data() + start, n);
            std::vector<double> back (n + 1, 7.0);
            // Feeding the converted floats back gives this kernel denormals, signed zeros and NaNs
            // as input as well.
            VO::floatToDouble (back.data(), out.data(), n);
            for (size_t i = 0; i < n; ++i)
            {
                const float f = toFloat (in[start + i]);
                const double d = static_cast<double> (out[i]);
                // Bytes are compared because == would reject equal NaNs and accept 0.0 for -0.0.
                ASSERT_EQ (std::memcmp (&out[i], &f, sizeof f), 0) << start << " " << n << " " << i;
                ASSERT_EQ (std::memcmp (&back[i], &d, sizeof d), 0) << start << " " << n << " " << i;
            }
            ASSERT_EQ (out[n], 7.0f); // nothing past the end
            ASSERT_EQ (back[n], 7.0);
        }
}

TEST (VectorOps, LinspaceEndsOnB)
{
    double x[5] = { -1, -1, -1, -1, -1 };
    VO::linspace (x, 2.0, 7.0, 1);
    EXPECT_EQ (x[0], 7.0); // b alone, not a
    EXPECT_EQ (x[1], -1.0);
    // The step is (3 - 1) / 4 = 0.5, so all five points are exact in double.
    VO::linspace (x, 1.0, 3.0, 5);
    const double expected[] = { 1.0, 1.5, 2.0, 2.5, 3.0 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (x[i], expected[i]);
    VO::linspace (x, 9.0, 9.5, 0); // writes nothing
    EXPECT_EQ (x[0], 1.0);
}

TEST (VectorOps, DenormalsAreZeroIsPerThread)
{
    EXPECT_TRUE (olv::initializeIpp());
#if defined(__x86_64__)
    const float tiny = 1.0e-40f; // a denormal
    ASSERT_TRUE (std::fpclassify (tiny) == FP_SUBNORMAL);
    bool before = false, after = false;
    std::thread worker ([&] {
        // volatile forces the multiplications to happen at run time on this thread; a product
        // computed by the compiler would not depend on the processor mode.
        volatile float x = tiny;
        volatile float one = 1.0f;
        before = (x * one) != 0.0f;
        olv::setDenormalsAreZero();
        after = (x * one) != 0.0f;
    });
    // The two flags are plain bools, so they may be read only after the join.
    worker.join();
    EXPECT_TRUE (before);  // a fresh thread starts without it
    EXPECT_FALSE (after);  // the denormal input now counts as 0
    volatile float x = tiny;
    volatile float one = 1.0f;
    EXPECT_NE (x * one, 0.0f); // this thread is unaffected
#else
    olv::setDenormalsAreZero();
#endif
}

TEST (VectorOps, KernelsDoNotAllocate)
{
    // Constructing the vectors allocates, so it has to come before the count is read.
    olv::Vector<float> a (256, 0.5f), b (256, 2.0f), c (256);
    olv::Vector<double> d (256, 1.5);
    const long before = allocations.load();
    VO::copy (c.data(), a.data(), c.size());
    VO::add (c.data(), a.data(), b.data(), c.size());
    VO::addProduct (c.data(), a.data(), b.data(), c.size());
    VO::multiplyByRamp (c.data(), a.data(), 0.f, 1.f, c.size());
    VO::addProductWithRamp (c.data(), a.data(), 0.f, 1.f, c.size());
    // Storing into a volatile keeps the three results in use, so the calls cannot be dropped as
    // dead code.
    volatile float s = VO::sum (a.data(), a.size()) + VO::sumOfSquares (a.data(), a.size())
                       + VO::dotProductStrided (a.data(), 1, b.data(), 1, 256);
    VO::doubleToFloat (c.data(), d.data(), 256);
    VO::zero (c.data(), c.size());
    (void) s;
    EXPECT_EQ (allocations.load(), before);
}
