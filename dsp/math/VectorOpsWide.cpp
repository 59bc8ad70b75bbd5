/*
 * Runs element-wise float kernels eight lanes at a time and returns how many elements were
 * handled, leaving the last n % 8 to the caller. On x86-64 the functions are compiled for AVX2 one
 * by one, so enabled has to be tested before they are called. In other builds the stubs handle
 * nothing and return 0.
 */
#include "dsp/math/VectorOpsWide.h"

#include "dsp/math/VectorOps.h"

#include <cstring>

namespace olv
{
namespace VectorOps
{
namespace wide
{
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
namespace
{
#define OLV_WIDE __attribute__ ((target ("avx2")))

using lanes::load8;
using lanes::store8;

bool detect() noexcept
{
    // Has to come before the query: detect runs during static initialisation, when the processor
    // data may not be filled in yet.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}
} // namespace

bool enabled = detect();

OLV_WIDE uint64_t add (float* dst, const float* a, const float* b, uint64_t n) noexcept
{
    uint64_t i = 0;
    // With n = 19 the loop runs at i = 0 and 8, stops because 24 > 19, and returns 16.
    for (; i + 8 <= n; i += 8)
        store8 (dst + i, load8 (a + i) + load8 (b + i));
    return i;
}

OLV_WIDE uint64_t subtract (float* dst, const float* a, const float* b, uint64_t n) noexcept
{
    uint64_t i = 0;
    for (; i + 8 <= n; i += 8)
        store8 (dst + i, load8 (a + i) - load8 (b + i));
    return i;
}

OLV_WIDE uint64_t multiplyConstant (float* dst, const float* src, float c, uint64_t n) noexcept
{
    uint64_t i = 0;
    for (; i + 8 <= n; i += 8)
        store8 (dst + i, load8 (src + i) * c);
    return i;
}

OLV_WIDE uint64_t addProductConstant (float* dst, const float* src, float c, uint64_t n) noexcept
{
    uint64_t i = 0;
    for (; i + 8 <= n; i += 8)
        store8 (dst + i, load8 (dst + i) + load8 (src + i) * c);
    return i;
}
#undef OLV_WIDE
#else
bool enabled = false;
uint64_t add (float*, const float*, const float*, uint64_t) noexcept { return 0; }
uint64_t subtract (float*, const float*, const float*, uint64_t) noexcept { return 0; }
uint64_t multiplyConstant (float*, const float*, float, uint64_t) noexcept { return 0; }
uint64_t addProductConstant (float*, const float*, float, uint64_t) noexcept { return 0; }
#endif
} // namespace wide
} // namespace VectorOps
} // namespace olv
