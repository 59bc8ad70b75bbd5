#pragma once

// The engine's own element loops between its stages: the room send sum, the
// early tap weighting and folding, and the per-channel gains of the mixes.
// Each element gets the same IEEE operations, in the same order, whatever
// the block length, so short blocks (taken by the loops here, without the
// set-up of the VectorOps kernels) and long ones give the same bits.
// Only for OrvelVerb and its tests.

#include "dsp/math/Ramp.h"
#include "dsp/math/VectorOps.h"

#include <cstdint>
#include <cstring>

namespace Vort
{
namespace enginemix
{
#if defined(__GNUC__) || defined(__clang__)
#define ORVEL_ENGINEMIX_INLINE inline __attribute__ ((always_inline))
/** The usual case of a test, laid out as the straight path. */
#define ORVEL_ENGINEMIX_USUAL(condition) __builtin_expect (static_cast<bool> (condition), 1)
#else
#define ORVEL_ENGINEMIX_INLINE inline
#define ORVEL_ENGINEMIX_USUAL(condition) (condition)
#endif

/** Blocks shorter than this take the plain loops. */
constexpr unsigned shortBlock = 16;

// dst and src below do not overlap unless they are the same array.

/** dst[i] = src[i] * g. */
inline void scale (float* dst, const float* src, float g, unsigned n) noexcept
{
    if (n >= shortBlock)
    {
        olv::VectorOps::multiplyConstant (dst, src, g, n);
        return;
    }
    unsigned i = 0;
#if defined(__GNUC__) || defined(__clang__)
    for (; i + 4 <= n; i += 4)
        olv::VectorOps::lanes::store (dst + i, olv::VectorOps::lanes::load (src + i) * g);
#endif
    for (; i < n; ++i)
        dst[i] = src[i] * g;
}

/** x[i] = x[i] * g. */
inline void scaleInPlace (float* x, float g, unsigned n) noexcept
{
    scale (x, x, g, n);
}

/** dst[i] = dst[i] + src[i] * g. */
ORVEL_ENGINEMIX_INLINE void addScaled (float* dst, const float* src, float g, unsigned n) noexcept
{
    if (n >= shortBlock)
    {
        olv::VectorOps::addProductConstant (dst, src, g, n);
        return;
    }
    unsigned i = 0;
#if defined(__GNUC__) || defined(__clang__)
    using olv::VectorOps::lanes::load;
    for (; i + 4 <= n; i += 4)
        olv::VectorOps::lanes::store (dst + i, load (dst + i) + load (src + i) * g);
#endif
    for (; i < n; ++i)
        dst[i] = dst[i] + src[i] * g;
}

/** dst[i] = src[i] * g + other[i] * h: scale then addScaled in one pass,
    for short runs (the same two roundings per element). */
ORVEL_ENGINEMIX_INLINE void mixScaledPair (float* dst, const float* src, float g, const float* other, float h,
                                           unsigned n) noexcept
{
    unsigned i = 0;
#if defined(__GNUC__) || defined(__clang__)
    using olv::VectorOps::lanes::load;
    for (; i + 4 <= n; i += 4)
        olv::VectorOps::lanes::store (dst + i, load (src + i) * g + load (other + i) * h);
#endif
    for (; i < n; ++i)
        dst[i] = src[i] * g + other[i] * h;
}

/** mixScaledPair over N elements, N a multiple of 4 known at compile
    time, unrolled, nothing counted, with each gain given four times over at
    a 16-byte aligned address (g4 and h4): no broadcast in the pass. */
template <unsigned N>
ORVEL_ENGINEMIX_INLINE void mixScaledPairFixedAligned (float* dst, const float* src, const float* g4,
                                                       const float* other, const float* h4) noexcept
{
    static_assert (N % 4 == 0, "whole groups of four");
#if defined(__GNUC__) || defined(__clang__)
    using olv::VectorOps::lanes::Float4;
    using olv::VectorOps::lanes::load;
    Float4 g, h;
    std::memcpy (&g, __builtin_assume_aligned (g4, 16), sizeof (g));
    std::memcpy (&h, __builtin_assume_aligned (h4, 16), sizeof (h));
#if ! defined(__clang__)
#pragma GCC unroll 4
#endif
    for (unsigned i = 0; i < N; i += 4)
        olv::VectorOps::lanes::store (dst + i, load (src + i) * g + load (other + i) * h);
#else
    for (unsigned i = 0; i < N; ++i)
        dst[i] = src[i] * g4[0] + other[i] * h4[0];
#endif
}

/** x[c][i] = 0 over the channels. */
inline void zeroChannels (float* const* x, unsigned channels, unsigned n) noexcept
{
    for (unsigned c = 0; c < channels; ++c)
    {
        if (n == 1)
            x[c][0] = 0.0f;
        else
            olv::VectorOps::zero (x[c], n);
    }
}

/** dst[c][i] = src[c][i] * g over the channels. */
inline void scaleChannels (float* const* dst, const float* const* src, float g, unsigned channels, unsigned n) noexcept
{
    if (n == 1)
    {
        for (unsigned c = 0; c < channels; ++c)
            dst[c][0] = src[c][0] * g;
        return;
    }
    for (unsigned c = 0; c < channels; ++c)
        scale (dst[c], src[c], g, n);
}

/** dst[c][i] = dst[c][i] + src[c][i] * g over the channels. */
inline void addScaledChannels (float* const* dst, const float* const* src, float g, unsigned channels,
                               unsigned n) noexcept
{
    if (n == 1)
    {
        for (unsigned c = 0; c < channels; ++c)
            dst[c][0] = dst[c][0] + src[c][0] * g;
        return;
    }
    for (unsigned c = 0; c < channels; ++c)
        addScaled (dst[c], src[c], g, n);
}

/** The ramp's value for this block, then the ramp stepped by the block
    (Ramp::advance; a ramp resting on its target, to the bit, has nothing
    to step). */
inline float takeBlockGain (olv::Ramp& ramp, unsigned n) noexcept
{
    const float value = ramp.getCurrentValue();
    const float target = ramp.getTargetValue();
    uint32_t a, b;
    std::memcpy (&a, &value, sizeof (a));
    std::memcpy (&b, &target, sizeof (b));
    if (ramp.isRamping() || a != b)
        ramp.advance (n);
    return value;
}

/** room[i] = (((0 + s0[i] g0) + s1[i] g1) + ...) over the numSources
    sources in order; 0 without sources. */
void sumSendsLong (float* room, const float* const* sources, const float* gains, unsigned numSources,
                   unsigned n) noexcept;
inline void sumSends (float* room, const float* const* sources, const float* gains, unsigned numSources,
                      unsigned n) noexcept
{
    if (n >= shortBlock)
    {
        sumSendsLong (room, sources, gains, numSources, n);
        return;
    }
    for (unsigned i = 0; i < n; ++i)
    {
        float a = 0.0f;
        for (unsigned s = 0; s < numSources; ++s)
            a = a + sources[s][i] * gains[s];
        room[i] = a;
    }
}

/** The early pair from the taps: channel k is the sum, in tap order, of
    (tap c x its gain) x gain over the taps c = k, k + 2, ... (numTaps at
    least two); pair[k][i] = ((t_k g_k) gain + (t_k+2 g_k+2) gain) + ... */
void weightAndFoldTaps (float* const* pair, const float* const* taps, const float* tapGains, unsigned numTaps,
                        float gain, unsigned n) noexcept;

/** Sample i of weightAndFoldTaps for N taps (N even, known at compile
    time) in registers, into p0[i] and p1[i]: the same products and sums in
    the same order. */
template <unsigned N>
ORVEL_ENGINEMIX_INLINE void weightAndFoldSampleAt (float* p0, float* p1, const float* const* taps,
                                                   const float* tapGains, float gain, unsigned i) noexcept
{
    static_assert (N >= 2 && N % 2 == 0, "pairs of taps");
    float a0 = (taps[0][i] * tapGains[0]) * gain;
    float a1 = (taps[1][i] * tapGains[1]) * gain;
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC unroll 8
#endif
    for (unsigned c = 2; c < N; c += 2)
    {
        a0 = a0 + (taps[c][i] * tapGains[c]) * gain;
        a1 = a1 + (taps[c + 1][i] * tapGains[c + 1]) * gain;
    }
    p0[i] = a0;
    p1[i] = a1;
}

/** weightAndFoldTaps of a one-sample block for N taps (weightAndFoldSampleAt). */
template <unsigned N>
ORVEL_ENGINEMIX_INLINE void weightAndFoldOneSample (float* pair0, float* pair1, const float* const* taps,
                                                    const float* tapGains, float gain) noexcept
{
    weightAndFoldSampleAt<N> (pair0, pair1, taps, tapGains, gain, 0);
}
} // namespace enginemix
} // namespace Vort
