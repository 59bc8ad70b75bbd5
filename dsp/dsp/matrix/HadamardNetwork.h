#pragma once

// The butterflies of the natural-order Hadamard transform of N values held in
// registers (floats or vectors of floats), unrolled at compile time. Shared by
// the transform's in-register paths and the kernels that mix in registers, so
// that each gets the same additions and subtractions in the same order.

namespace olv
{
namespace hadamardnetwork
{
#if defined(__GNUC__) || defined(__clang__)
#define OLV_HADAMARD_INLINE inline __attribute__ ((always_inline))
#else
#define OLV_HADAMARD_INLINE inline
#endif

/** One stage: (v[i], v[i + Half]) <- (x + y, x - y) for every i whose bit
    Half is clear, from i = I up. */
template <unsigned N, unsigned Half, unsigned I, typename V>
OLV_HADAMARD_INLINE void stage (V* v) noexcept
{
    if constexpr (I < N)
    {
        if constexpr ((I & Half) == 0)
        {
            const V x = v[I], y = v[I + Half];
            v[I] = x + y;
            v[I + Half] = x - y;
        }
        stage<N, Half, I + 1> (v);
    }
}
} // namespace hadamardnetwork

/** The natural-order Hadamard transform of N values (N a power of two),
    unnormalised, stage by stage from the widest butterflies, as the staged
    transform runs them. */
template <unsigned N, unsigned Half = N / 2, typename V>
OLV_HADAMARD_INLINE void naturalHadamardNetwork (V* v) noexcept
{
    if constexpr (Half >= 1)
    {
        hadamardnetwork::stage<N, Half, 0> (v);
        naturalHadamardNetwork<N, Half / 2> (v);
    }
}

#undef OLV_HADAMARD_INLINE
} // namespace olv
