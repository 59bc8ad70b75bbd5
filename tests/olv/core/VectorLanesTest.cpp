// The float element-wise kernels, which run four elements at a time in vector
// lanes: every element as the single IEEE operation(s) of the kernel's rule,
// to the bit, for every length and alignment, in place, and for arrays that
// overlap with a shift (which take the element loop: each element then sees
// the values written before it, in element order).
#include "dsp/math/VectorOps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace
{
namespace VO = olv::VectorOps;

std::vector<float> noise (std::size_t n, uint32_t seed)
{
    std::vector<float> v (n);
    for (float& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
    }
    return v;
}

struct Rule
{
    const char* name;
    /** The kernel on (dst, a, b, n); a and b are read only where the rule reads them. */
    std::function<void (float*, const float*, const float*, uint64_t)> kernel;
    /** The new value of one element from its old value d and the sources. */
    std::function<float (float d, float a, float b)> element;
};

constexpr float c = 0.7f;

const Rule rules[] = {
    { "add", [] (float* d, const float* a, const float* b, uint64_t n) { VO::add (d, a, b, n); },
      [] (float, float a, float b) { return a + b; } },
    { "addInPlace", [] (float* d, const float* a, const float*, uint64_t n) { VO::addInPlace (d, a, n); },
      [] (float d, float a, float) { return d + a; } },
    { "subtract", [] (float* d, const float* a, const float* b, uint64_t n) { VO::subtract (d, a, b, n); },
      [] (float, float a, float b) { return a - b; } },
    { "subtractInPlace", [] (float* d, const float* a, const float*, uint64_t n) { VO::subtractInPlace (d, a, n); },
      [] (float d, float a, float) { return d - a; } },
    { "multiplyConstant", [] (float* d, const float* a, const float*, uint64_t n) { VO::multiplyConstant (d, a, c, n); },
      [] (float, float a, float) { return a * c; } },
    { "multiplyConstantInPlace", [] (float* d, const float*, const float*, uint64_t n) { VO::multiplyConstantInPlace (d, c, n); },
      [] (float d, float, float) { return d * c; } },
    { "multiplyInPlace", [] (float* d, const float* a, const float*, uint64_t n) { VO::multiplyInPlace (d, a, n); },
      [] (float d, float a, float) { return d * a; } },
    { "addProductConstant", [] (float* d, const float* a, const float*, uint64_t n) { VO::addProductConstant (d, a, c, n); },
      [] (float d, float a, float) { return d + a * c; } },
};

TEST (VectorLanes, EveryElementFollowsTheRuleToTheBit)
{
    for (const Rule& rule : rules)
        for (uint64_t n : { 0u, 1u, 3u, 4u, 5u, 8u, 63u, 64u, 67u })
            for (unsigned offset : { 0u, 1u, 3u })
            {
                const std::vector<float> a = noise (n + 8, 1 + (uint32_t) n), b = noise (n + 8, 99 + (uint32_t) n),
                                         d0 = noise (n + 8, 7);
                std::vector<float> d = d0;
                rule.kernel (d.data() + offset, a.data() + offset, b.data() + 2, n);
                for (uint64_t i = 0; i < n + 8; ++i)
                {
                    const bool written = i >= offset && i < offset + n;
                    const float expected =
                        written ? rule.element (d0[i], a[i], b[i - offset + 2]) : d0[i];
                    ASSERT_EQ (d[i], expected) << rule.name << " n " << n << " offset " << offset << " element " << i;
                }
            }
}

// Blocks of 16 and more run eight lanes at a time where the processor has
// AVX2; the baseline four-lane path must give the same bits, so both run.
TEST (VectorLanes, TheEightLanePathAndTheBaselineFollowTheRuleToTheBit)
{
    const bool detected = olv::VectorOps::wide::enabled;
    for (bool wide : { false, detected })
    {
        olv::VectorOps::wide::enabled = wide;
        for (const Rule& rule : rules)
            for (uint64_t n : { 16u, 17u, 24u, 31u, 100u, 257u })
                for (unsigned offset : { 0u, 1u, 5u })
                {
                    const std::vector<float> a = noise (n + 8, 3 + (uint32_t) n), b = noise (n + 8, 77 + (uint32_t) n),
                                             d0 = noise (n + 8, 9);
                    std::vector<float> d = d0;
                    rule.kernel (d.data() + offset, a.data() + offset, b.data() + 2, n);
                    for (uint64_t i = 0; i < n + 8; ++i)
                    {
                        const bool written = i >= offset && i < offset + n;
                        const float expected = written ? rule.element (d0[i], a[i], b[i - offset + 2]) : d0[i];
                        ASSERT_EQ (d[i], expected) << rule.name << " wide " << wide << " n " << n << " offset "
                                                   << offset << " element " << i;
                    }
                }
    }
    olv::VectorOps::wide::enabled = detected;
}

TEST (VectorLanes, InPlaceOnTheSameArray)
{
    for (const Rule& rule : rules)
    {
        const std::vector<float> x0 = noise (67, 5);
        std::vector<float> x = x0;
        rule.kernel (x.data(), x.data(), x.data(), x.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (x[i], rule.element (x0[i], x0[i], x0[i])) << rule.name << " element " << i;
    }
}

TEST (VectorLanes, ShiftedOverlapRunsInElementOrder)
{
    for (const Rule& rule : rules)
        for (int shift : { -3, -1, 1, 5 })
        {
            const std::vector<float> x0 = noise (80, 11);
            std::vector<float> x = x0, expected = x0;
            float* dst = x.data() + 8;
            const float* src = x.data() + 8 + shift;
            rule.kernel (dst, src, src, 64);
            for (std::size_t i = 0; i < 64; ++i)
                expected[8 + i] = rule.element (expected[8 + i], expected[8 + i + shift], expected[8 + i + shift]);
            for (std::size_t i = 0; i < x.size(); ++i)
                ASSERT_EQ (x[i], expected[i]) << rule.name << " shift " << shift << " element " << i;
        }
}
} // namespace
