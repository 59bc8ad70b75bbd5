/*
 * Sums sources into a room bus and folds weighted taps into a pair of channels, even taps into the
 * first and odd taps into the second. weightAndFoldTaps sends the common even tap counts to
 * versions compiled for that count and the rest to a general loop. Inside each, the samples are
 * taken in the widest groups available and the remainder in narrower ones. All paths multiply by
 * the tap gain first, then by the common gain, and add in tap order, because another grouping
 * could round differently.
 */
#include "space/reverb/EngineMix.h"

#include <cstring>

namespace Vort
{
namespace enginemix
{
namespace
{
#if defined(__GNUC__) || defined(__clang__)
using olv::VectorOps::lanes::Float4;
using olv::VectorOps::lanes::load;
using olv::VectorOps::lanes::store;

#if defined(__x86_64__)
using olv::VectorOps::lanes::Float8;
using olv::VectorOps::lanes::load8;
using olv::VectorOps::lanes::store8;

/** The first n - n % 8 samples of foldFixed, eight at a time; returns that count. */
template <unsigned N>
__attribute__ ((target ("avx2"))) unsigned foldFixedWide (float* p0, float* p1, const float* const* t, const float* g,
                                                           float gain, unsigned n) noexcept
{
    // Handles whole groups of eight and returns where it stopped, so that the caller can go on
    // from there.
    unsigned i = 0;
    for (; i + 8 <= n; i += 8)
    {
        // Not folded into one product g[0] * gain, which could change the last bits compared with
        // the scalar path. The first tap starts the sum directly rather than being added to zero.
        Float8 a0 = (load8 (t[0] + i) * g[0]) * gain;
        Float8 a1 = (load8 (t[1] + i) * g[1]) * gain;
#if ! defined(__clang__)
#pragma GCC unroll 8
#endif
        for (unsigned c = 2; c < N; c += 2)
        {
            a0 = a0 + (load8 (t[c] + i) * g[c]) * gain;
            a1 = a1 + (load8 (t[c + 1] + i) * g[c + 1]) * gain;
        }
        store8 (p0 + i, a0);
        store8 (p1 + i, a1);
    }
    return i;
}
#endif
#endif

/** weightAndFoldTaps for an even number N of taps known at compile time:
    both pair channels in one pass. */
template <unsigned N>
void foldFixed (float* const* pair, const float* const* taps, const float* tapGains, float gain, unsigned n) noexcept
{
    // Blocks too short for a group of four skip copying the tap tables.
    if (n < 4)
    {
        for (unsigned i = 0; i < n; ++i)
            weightAndFoldSampleAt<N> (pair[0], pair[1], taps, tapGains, gain, i);
        return;
    }
    // Local copies, so that writes to the pair need not be assumed to change the pointers or gains
    // between groups.
    const float* t[N];
    float g[N];
    for (unsigned c = 0; c < N; ++c)
    {
        t[c] = taps[c];
        g[c] = tapGains[c];
    }
    float* p0 = pair[0];
    float* p1 = pair[1];
    unsigned i = 0;
#if defined(__GNUC__) || defined(__clang__)
#if defined(__x86_64__)
    // Checked at run time, because the wide version needs AVX2. A block of 23 then runs as 16
    // samples here, 4 in the next loop and 3 singly.
    if (n >= 8 && olv::VectorOps::wide::enabled)
        i = foldFixedWide<N> (p0, p1, t, g, gain, n);
#endif
    for (; i + 4 <= n; i += 4)
    {
        Float4 a0 = (load (t[0] + i) * g[0]) * gain;
        Float4 a1 = (load (t[1] + i) * g[1]) * gain;
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC unroll 8
#endif
        for (unsigned c = 2; c < N; c += 2)
        {
            a0 = a0 + (load (t[c] + i) * g[c]) * gain;
            a1 = a1 + (load (t[c + 1] + i) * g[c + 1]) * gain;
        }
        store (p0 + i, a0);
        store (p1 + i, a1);
    }
#endif
    // Takes the whole block when no vector path is compiled in.
    for (; i < n; ++i)
        weightAndFoldSampleAt<N> (p0, p1, t, g, gain, i);
}

/** weightAndFoldTaps for any number of taps, one pair channel at a time. */
void foldAny (float* const* pair, const float* const* taps, const float* tapGains, unsigned numTaps, float gain,
              unsigned n) noexcept
{
    // Channel k starts from taps[k], so both taps[0] and taps[1] must exist. With 7 taps, channel
    // 0 sums taps 0, 2, 4 and 6, and channel 1 sums taps 1, 3 and 5.
    for (unsigned k = 0; k < 2; ++k)
    {
        float* out = pair[k];
        unsigned i = 0;
#if defined(__GNUC__) || defined(__clang__)
        for (; i + 4 <= n; i += 4)
        {
            Float4 a = (load (taps[k] + i) * tapGains[k]) * gain;
            for (unsigned c = k + 2; c < numTaps; c += 2)
                a = a + (load (taps[c] + i) * tapGains[c]) * gain;
            store (out + i, a);
        }
#endif
        for (; i < n; ++i)
        {
            float a = (taps[k][i] * tapGains[k]) * gain;
            for (unsigned c = k + 2; c < numTaps; c += 2)
                a = a + (taps[c][i] * tapGains[c]) * gain;
            out[i] = a;
        }
    }
}
} // namespace

void sumSendsLong (float* room, const float* const* sources, const float* gains, unsigned numSources,
                   unsigned n) noexcept
{
    // Starting from zero and adding the sources in order matches the short-block loop of sumSends.
    // It also means room must not be one of the sources.
    olv::VectorOps::zero (room, n);
    for (unsigned s = 0; s < numSources; ++s)
        olv::VectorOps::addProductConstant (room, sources[s], gains[s], n);
}

void weightAndFoldTaps (float* const* pair, const float* const* taps, const float* tapGains, unsigned numTaps,
                        float gain, unsigned n) noexcept
{
    // A count outside this list, such as an odd one, still gives the same kind of sum through
    // foldAny; the list affects speed, not the order of operations.
    switch (numTaps)
    {
        case 2: foldFixed<2> (pair, taps, tapGains, gain, n); return;
        case 4: foldFixed<4> (pair, taps, tapGains, gain, n); return;
        case 6: foldFixed<6> (pair, taps, tapGains, gain, n); return;
        case 8: foldFixed<8> (pair, taps, tapGains, gain, n); return;
        case 10: foldFixed<10> (pair, taps, tapGains, gain, n); return;
        case 12: foldFixed<12> (pair, taps, tapGains, gain, n); return;
        case 14: foldFixed<14> (pair, taps, tapGains, gain, n); return;
        case 16: foldFixed<16> (pair, taps, tapGains, gain, n); return;
        default: foldAny (pair, taps, tapGains, numTaps, gain, n); return;
    }
}
} // namespace enginemix
} // namespace Vort
