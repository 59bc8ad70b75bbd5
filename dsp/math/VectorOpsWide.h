#pragma once
// Eight-lane versions of VectorOps' element-wise float kernels, for x86-64
// processors with AVX2, chosen at run time (the build keeps its baseline
// SSE2 code for every other x86-64). Each lane does the same IEEE operations
// as the four-lane kernels, in the same order (no contraction), so results
// are the same to the bit. Only for VectorOps.h.

#include <cstdint>

namespace olv
{
namespace VectorOps
{
namespace wide
{
/** True once the running processor is known to have AVX2. */
extern bool enabled;

/** Shortest block worth the call. */
constexpr uint64_t minimumLength = 16;

// Each handles the first n - n % 8 elements and returns that count; the
// arrays do not overlap unless they are the same array.
uint64_t add (float* dst, const float* a, const float* b, uint64_t n) noexcept;
uint64_t subtract (float* dst, const float* a, const float* b, uint64_t n) noexcept;
uint64_t multiplyConstant (float* dst, const float* src, float c, uint64_t n) noexcept;
uint64_t addProductConstant (float* dst, const float* src, float c, uint64_t n) noexcept;
} // namespace wide
} // namespace VectorOps
} // namespace olv
