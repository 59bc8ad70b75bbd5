/*
 * Runs second-order filter sections over blocks of samples, for one channel or for many side by
 * side. runCascade is the scalar reference; the lane code repeats its arithmetic for four or eight
 * channels at once and writes the states back after the block. The many-channel functions walk the
 * channels with a cursor and take the widest group that still fits: AVX2 groups of eight where
 * enabled, then two groups of four, then four, then single channels. Taps lie as b0 b1 b2 a0 a1
 * a2, and a0 takes no part in the recursion, so the taps must come already divided by it.
 */
#include "dsp/dsp/filters/Filter.h"

#include "dsp/math/VectorOpsWide.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace olv
{
void Filter::process (float** outputs, float** inputs, unsigned n)
{
    // Both ends must be connected; otherwise the outputs are cleared and the single-channel
    // process is not called, so the filter sees none of these samples.
    if (isInletAndOutletConnected (0))
        process (outputs[0], inputs[0], n);
    else
        clearOutputs (outputs, n);
}

namespace filterkernels
{
// Each section runs over the whole block before the next one starts, and those after the first
// work in place on output. With b0 = 1, a1 = -0.5 and the other taps 0, the input 1, 0, 0 gives 1,
// 0.5, 0.25, as s1 becomes 0.5 and then 0.25.
void runCascade (float* output, const float* input, unsigned n, const float* taps, float* state,
                 unsigned numSections) noexcept
{
    const float* in = input;
    for (unsigned s = 0; s < numSections; ++s)
    {
        // Six taps per section, of which t[3] is skipped. The a taps are subtracted below, so they
        // carry the signs of the denominator.
        const float* t = taps + 6 * s;
        const float b0 = t[0], b1 = t[1], b2 = t[2], a1 = t[4], a2 = t[5];
        // The states live in locals during the block and go back to memory after it, so the next
        // block continues where this one ended.
        float s1 = state[2 * s], s2 = state[2 * s + 1];
        for (unsigned i = 0; i < n; ++i)
        {
            // Copied before output[i] is written, as both may be the same sample.
            const float x = in[i];
            const float y = b0 * x + s1;
            // Takes the old s2, so this line must stay ahead of the next one.
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            output[i] = y;
        }
        state[2 * s] = s1;
        state[2 * s + 1] = s2;
        in = output;
    }
    // With no sections nothing has been written yet, so the input is passed on; when output is
    // input there is nothing to copy.
    if (numSections == 0 && output != input)
        for (unsigned i = 0; i < n; ++i)
            output[i] = input[i];
}

namespace
{
#if defined(__GNUC__) || defined(__clang__)
// Four channels side by side; the operations are the element-wise IEEE ones
// of the scalar kernel (no contraction: -ffp-contract=off).
typedef float Lanes __attribute__ ((vector_size (16)));
// Must match the number of floats in Lanes, 16 bytes / 4. load, gather and scatter spell out the
// four lanes and would have to change with it.
constexpr unsigned laneCount = 4;

/** The section of four channels, lane l holding channel first + l. */
struct LaneSection
{
    // Between load and store the current states are here, and the channels' memory holds the old
    // ones.
    Lanes b0, b1, b2, a1, a2, s1, s2;

    // Each vector takes one tap from four channels, so the channels may have different
    // coefficients. Index 3 is left out, as in runCascade.
    void load (const float* const* taps, float* const* states, unsigned first) noexcept
    {
        const float* t0 = taps[first];
        const float* t1 = taps[first + 1];
        const float* t2 = taps[first + 2];
        const float* t3 = taps[first + 3];
        b0 = Lanes { t0[0], t1[0], t2[0], t3[0] };
        b1 = Lanes { t0[1], t1[1], t2[1], t3[1] };
        b2 = Lanes { t0[2], t1[2], t2[2], t3[2] };
        a1 = Lanes { t0[4], t1[4], t2[4], t3[4] };
        a2 = Lanes { t0[5], t1[5], t2[5], t3[5] };
        s1 = Lanes { states[first][0], states[first + 1][0], states[first + 2][0], states[first + 3][0] };
        s2 = Lanes { states[first][1], states[first + 1][1], states[first + 2][1], states[first + 3][1] };
    }

    // Only the states go back, since step does not change the taps. Two channels must not share a
    // state, or the later lane would overwrite the earlier one.
    void store (float* const* states, unsigned first) const noexcept
    {
        for (unsigned l = 0; l < laneCount; ++l)
        {
            states[first + l][0] = s1[l];
            states[first + l][1] = s2[l];
        }
    }

    /** One sample: runCascade's three lines, lane by lane. */
    Lanes step (Lanes x) noexcept
    {
        const Lanes y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

// Sample i of all four channels is read before scatter writes any of them, so a channel's output
// may be its own input.
inline Lanes gather (const float* const* in, unsigned i) noexcept
{
    return Lanes { in[0][i], in[1][i], in[2][i], in[3][i] };
}

inline void scatter (float* const* out, unsigned i, Lanes y) noexcept
{
    out[0][i] = y[0];
    out[1][i] = y[1];
    out[2][i] = y[2];
    out[3][i] = y[3];
}

/** Eight channels from `first`, as two groups whose recursions overlap. */
void runEightChannels (float* const* outputs, const float* const* inputs, const float* const* taps,
                       float* const* states, unsigned first, unsigned n) noexcept
{
    LaneSection a, b;
    a.load (taps, states, first);
    b.load (taps, states, first + 4);
    const float* const* inA = inputs + first;
    const float* const* inB = inputs + first + 4;
    float* const* outA = outputs + first;
    float* const* outB = outputs + first + 4;
    // Within a group each step needs the result of the step before; the other group gives the
    // processor independent work during that wait.
    for (unsigned i = 0; i < n; ++i)
    {
        const Lanes xa = gather (inA, i);
        const Lanes xb = gather (inB, i);
        const Lanes ya = a.step (xa);
        const Lanes yb = b.step (xb);
        scatter (outA, i, ya);
        scatter (outB, i, yb);
    }
    a.store (states, first);
    b.store (states, first + 4);
}

/** Four channels from `first`. */
void runFourChannels (float* const* outputs, const float* const* inputs, const float* const* taps,
                      float* const* states, unsigned first, unsigned n) noexcept
{
    LaneSection a;
    a.load (taps, states, first);
    const float* const* in = inputs + first;
    float* const* out = outputs + first;
    for (unsigned i = 0; i < n; ++i)
        scatter (out, i, a.step (gather (in, i)));
    a.store (states, first);
}

/** Eight channels from `first`, two sections each in series. */
void runEightChannelPairs (float* const* outputs, const float* const* inputs, const float* const* taps1,
                           float* const* states1, const float* const* taps2, float* const* states2,
                           unsigned first, unsigned n) noexcept
{
    // The digit tells the section's place in the series; a1 and a2 hold channels first to first +
    // 3, b1 and b2 the next four.
    LaneSection a1, b1, a2, b2;
    a1.load (taps1, states1, first);
    b1.load (taps1, states1, first + 4);
    a2.load (taps2, states2, first);
    b2.load (taps2, states2, first + 4);
    const float* const* inA = inputs + first;
    const float* const* inB = inputs + first + 4;
    float* const* outA = outputs + first;
    float* const* outB = outputs + first + 4;
    for (unsigned i = 0; i < n; ++i)
    {
        const Lanes xa = gather (inA, i);
        const Lanes xb = gather (inB, i);
        const Lanes ya = a1.step (xa);
        const Lanes yb = b1.step (xb);
        // The second section takes each sample straight from the first, so no buffer lies between
        // them. The result is that of two whole passes, because the second section depends only on
        // the sequence of samples it receives.
        const Lanes za = a2.step (ya);
        const Lanes zb = b2.step (yb);
        scatter (outA, i, za);
        scatter (outB, i, zb);
    }
    a1.store (states1, first);
    b1.store (states1, first + 4);
    a2.store (states2, first);
    b2.store (states2, first + 4);
}

/** Four channels from `first`, two sections each in series. */
void runFourChannelPairs (float* const* outputs, const float* const* inputs, const float* const* taps1,
                          float* const* states1, const float* const* taps2, float* const* states2,
                          unsigned first, unsigned n) noexcept
{
    // The two sections need separate states for each channel, since both are held in registers and
    // the later store would overwrite the earlier one.
    LaneSection a1, a2;
    a1.load (taps1, states1, first);
    a2.load (taps2, states2, first);
    const float* const* in = inputs + first;
    float* const* out = outputs + first;
    for (unsigned i = 0; i < n; ++i)
        scatter (out, i, a2.step (a1.step (gather (in, i))));
    a1.store (states1, first);
    a2.store (states2, first);
}
#endif
#if defined(__x86_64__)
// Eight channels in one AVX register on processors that have AVX2 (chosen at
// run time with VectorOps' element kernels; the four-lane path above stays
// for every x86-64). Eight samples
// at a time go through a transposed 8 x 8 tile, so each channel is loaded
// and stored as a row instead of lane by lane. The lane operations are the
// scalar kernel's, in its order, on the same IEEE single values.
#define OLV_FILTER_WIDE __attribute__ ((target ("avx2")))

/** The rows of an 8 x 8 tile, transposed in place (moves only), written
    out so that the tile stays in registers. */
OLV_FILTER_WIDE inline void transposeWide (__m256& r0, __m256& r1, __m256& r2, __m256& r3, __m256& r4, __m256& r5,
                                           __m256& r6, __m256& r7) noexcept
{
    // Interleaves neighbouring rows: t0 becomes r0[0] r1[0] r0[1] r1[1] in its lower half, and the
    // same from elements 4 and 5 in its upper half.
    const __m256 t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpackhi_ps (r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps (r2, r3), t3 = _mm256_unpackhi_ps (r2, r3);
    const __m256 t4 = _mm256_unpacklo_ps (r4, r5), t5 = _mm256_unpackhi_ps (r4, r5);
    const __m256 t6 = _mm256_unpacklo_ps (r6, r7), t7 = _mm256_unpackhi_ps (r6, r7);
    // 0x44 joins the low pairs of both sources and 0xEE the high pairs, so u0 holds element 0 of
    // rows 0 to 3 in its lower half and element 4 of them in its upper half.
    const __m256 u0 = _mm256_shuffle_ps (t0, t2, 0x44), u1 = _mm256_shuffle_ps (t0, t2, 0xEE);
    const __m256 u2 = _mm256_shuffle_ps (t1, t3, 0x44), u3 = _mm256_shuffle_ps (t1, t3, 0xEE);
    const __m256 u4 = _mm256_shuffle_ps (t4, t6, 0x44), u5 = _mm256_shuffle_ps (t4, t6, 0xEE);
    const __m256 u6 = _mm256_shuffle_ps (t5, t7, 0x44), u7 = _mm256_shuffle_ps (t5, t7, 0xEE);
    // 0x20 joins the two lower halves and 0x31 the two upper ones: u0 and u4 give column 0 in r0
    // and column 4 in r4.
    r0 = _mm256_permute2f128_ps (u0, u4, 0x20);
    r1 = _mm256_permute2f128_ps (u1, u5, 0x20);
    r2 = _mm256_permute2f128_ps (u2, u6, 0x20);
    r3 = _mm256_permute2f128_ps (u3, u7, 0x20);
    r4 = _mm256_permute2f128_ps (u0, u4, 0x31);
    r5 = _mm256_permute2f128_ps (u1, u5, 0x31);
    r6 = _mm256_permute2f128_ps (u2, u6, 0x31);
    r7 = _mm256_permute2f128_ps (u3, u7, 0x31);
}

/** The section of eight channels, lane l holding channel l. */
struct WideSection
{
    __m256 b0, b1, b2, a1, a2, s1, s2;

    /** The taps and states of channels first..first + 7. */
    OLV_FILTER_WIDE inline void load (const float* const* taps, float* const* states, unsigned first) noexcept
    {
        const float* const* t = taps + first;
        float* const* st = states + first;
        // Works for any placement of taps and states, at the price of picking 56 floats one by
        // one.
        b0 = _mm256_setr_ps (t[0][0], t[1][0], t[2][0], t[3][0], t[4][0], t[5][0], t[6][0], t[7][0]);
        b1 = _mm256_setr_ps (t[0][1], t[1][1], t[2][1], t[3][1], t[4][1], t[5][1], t[6][1], t[7][1]);
        b2 = _mm256_setr_ps (t[0][2], t[1][2], t[2][2], t[3][2], t[4][2], t[5][2], t[6][2], t[7][2]);
        a1 = _mm256_setr_ps (t[0][4], t[1][4], t[2][4], t[3][4], t[4][4], t[5][4], t[6][4], t[7][4]);
        a2 = _mm256_setr_ps (t[0][5], t[1][5], t[2][5], t[3][5], t[4][5], t[5][5], t[6][5], t[7][5]);
        s1 = _mm256_setr_ps (st[0][0], st[1][0], st[2][0], st[3][0], st[4][0], st[5][0], st[6][0], st[7][0]);
        s2 = _mm256_setr_ps (st[0][1], st[1][1], st[2][1], st[3][1], st[4][1], st[5][1], st[6][1], st[7][1]);
    }

    /** True when each channel's two states follow its six taps in memory
        (a BiquadIPP's layout), so that loadRows and storeRows apply. */
    static bool rowsContiguous (const float* const* taps, float* const* states, unsigned first) noexcept
    {
        // One channel out of place is enough for false, as loadRows reads all eight rows in the
        // same way.
        bool contiguous = true;
        for (unsigned l = 0; l < 8; ++l)
            contiguous &= states[first + l] == taps[first + l] + 6;
        return contiguous;
    }

    /** load from eight rows b0 b1 b2 a0 a1 a2 s1 s2, transposed in registers
        (moves only: the same values). */
    OLV_FILTER_WIDE inline void loadRows (float* const* rows, unsigned first) noexcept
    {
        // Only adds const, so that writable rows use the one implementation below.
        loadRows (const_cast<const float* const*> (rows), first);
    }

    OLV_FILTER_WIDE inline void loadRows (const float* const* taps, unsigned first) noexcept
    {
        const float* const* t = taps + first;
        // Each load reads eight floats, taps and states together, so the whole row must exist. The
        // loads are unaligned ones, so a row may start at any float.
        __m256 r0 = _mm256_loadu_ps (t[0]), r1 = _mm256_loadu_ps (t[1]), r2 = _mm256_loadu_ps (t[2]),
               r3 = _mm256_loadu_ps (t[3]), r4 = _mm256_loadu_ps (t[4]), r5 = _mm256_loadu_ps (t[5]),
               r6 = _mm256_loadu_ps (t[6]), r7 = _mm256_loadu_ps (t[7]);
        transposeWide (r0, r1, r2, r3, r4, r5, r6, r7);
        b0 = r0;
        b1 = r1;
        b2 = r2;
        // r3 holds the eight a0 values and is dropped, which is why the index jumps from 2 to 4.
        a1 = r4;
        a2 = r5;
        s1 = r6;
        s2 = r7;
    }

    /** store for rows as loadRows reads them: each channel's two states as
        one pair, at states[channel] + offset. */
    OLV_FILTER_WIDE inline void storeRows (float* const* states, unsigned first, unsigned offset = 0) const noexcept
    {
        // offset is 0 when the pointers lead to the states themselves and 6 when they lead to
        // whole rows, whose taps must stay untouched.
        float* const* st = states + first;
        // Puts s1 and s2 of one channel side by side, so each 64-bit store below writes that
        // channel's pair and nothing next to it.
        const __m256 lo = _mm256_unpacklo_ps (s1, s2); // channels 0, 1 | 4, 5
        const __m256 hi = _mm256_unpackhi_ps (s1, s2); // channels 2, 3 | 6, 7
        const __m128 lo0 = _mm256_castps256_ps128 (lo), lo1 = _mm256_extractf128_ps (lo, 1);
        const __m128 hi0 = _mm256_castps256_ps128 (hi), hi1 = _mm256_extractf128_ps (hi, 1);
        _mm_storel_pi (reinterpret_cast<__m64*> (st[0] + offset), lo0);
        _mm_storeh_pi (reinterpret_cast<__m64*> (st[1] + offset), lo0);
        _mm_storel_pi (reinterpret_cast<__m64*> (st[2] + offset), hi0);
        _mm_storeh_pi (reinterpret_cast<__m64*> (st[3] + offset), hi0);
        _mm_storel_pi (reinterpret_cast<__m64*> (st[4] + offset), lo1);
        _mm_storeh_pi (reinterpret_cast<__m64*> (st[5] + offset), lo1);
        _mm_storel_pi (reinterpret_cast<__m64*> (st[6] + offset), hi1);
        _mm_storeh_pi (reinterpret_cast<__m64*> (st[7] + offset), hi1);
    }

    // The counterpart of load, for states that need not follow their taps in memory.
    OLV_FILTER_WIDE inline void store (float* const* states, unsigned first) const noexcept
    {
        alignas (32) float v1[8], v2[8];
        _mm256_store_ps (v1, s1);
        _mm256_store_ps (v2, s2);
        for (unsigned l = 0; l < 8; ++l)
        {
            states[first + l][0] = v1[l];
            states[first + l][1] = v2[l];
        }
    }

    /** One sample: runCascade's three lines, lane by lane, in their order. */
    OLV_FILTER_WIDE inline __m256 step (__m256 x) noexcept
    {
        // Multiplication and addition stay separate operations: a fused one would round once
        // instead of twice and could differ from the scalar result.
        const __m256 y = _mm256_add_ps (_mm256_mul_ps (b0, x), s1);
        s1 = _mm256_add_ps (_mm256_sub_ps (_mm256_mul_ps (b1, x), _mm256_mul_ps (a1, y)), s2);
        s2 = _mm256_sub_ps (_mm256_mul_ps (b2, x), _mm256_mul_ps (a2, y));
        return y;
    }
};

/** Eight channels from `first` in the eight lanes, each sample through
    sections[0], then sections[1] when there are two (in series). */
template <unsigned numSections>
OLV_FILTER_WIDE inline __attribute__ ((always_inline)) void runEightWide (float* const* outputs, const float* const* inputs, unsigned first,
                                          unsigned n, WideSection* sections) noexcept
{
    // Local copies, so that the recursions stay in registers.
    WideSection f1 = sections[0];
    // With one section the index is 0, and f2 is a spare copy that is neither stepped nor written
    // back.
    WideSection f2 = sections[numSections - 1];
    auto step = [&f1, &f2] (__m256 x) OLV_FILTER_WIDE {
        if constexpr (numSections == 2)
            return f2.step (f1.step (x));
        else
            return f1.step (x);
    };
    const float* const* in = inputs + first;
    float* const* out = outputs + first;
    const float *i0 = in[0], *i1 = in[1], *i2 = in[2], *i3 = in[3], *i4 = in[4], *i5 = in[5], *i6 = in[6],
                *i7 = in[7];
    float *o0 = out[0], *o1 = out[1], *o2 = out[2], *o3 = out[3], *o4 = out[4], *o5 = out[5], *o6 = out[6],
          *o7 = out[7];
    unsigned i = 0;
    // Whole tiles first: n = 20 takes two tiles of eight samples and leaves 4 for the loop below.
    for (; i + 8 <= n; i += 8)
    {
        // Every row is read before any is written: a channel's output may be its input.
        __m256 r0 = _mm256_loadu_ps (i0 + i), r1 = _mm256_loadu_ps (i1 + i), r2 = _mm256_loadu_ps (i2 + i),
               r3 = _mm256_loadu_ps (i3 + i), r4 = _mm256_loadu_ps (i4 + i), r5 = _mm256_loadu_ps (i5 + i),
               r6 = _mm256_loadu_ps (i6 + i), r7 = _mm256_loadu_ps (i7 + i);
        // Turns one row per channel into one row per sample: r0 then holds the first sample of all
        // eight channels, r1 the second, which is the form step takes.
        transposeWide (r0, r1, r2, r3, r4, r5, r6, r7);
        // The eight calls must run in this order, because each one changes the states that the
        // next one reads.
        r0 = step (r0);
        r1 = step (r1);
        r2 = step (r2);
        r3 = step (r3);
        r4 = step (r4);
        r5 = step (r5);
        r6 = step (r6);
        r7 = step (r7);
        // The same transposition again restores one row per channel for the stores.
        transposeWide (r0, r1, r2, r3, r4, r5, r6, r7);
        _mm256_storeu_ps (o0 + i, r0);
        _mm256_storeu_ps (o1 + i, r1);
        _mm256_storeu_ps (o2 + i, r2);
        _mm256_storeu_ps (o3 + i, r3);
        _mm256_storeu_ps (o4 + i, r4);
        _mm256_storeu_ps (o5 + i, r5);
        _mm256_storeu_ps (o6 + i, r6);
        _mm256_storeu_ps (o7 + i, r7);
    }
    // The states carry on from the tiles, so where the block is split makes no difference to the
    // recursion.
    for (; i < n; ++i)
    {
        const __m256 y = step (_mm256_setr_ps (i0[i], i1[i], i2[i], i3[i], i4[i], i5[i], i6[i], i7[i]));
        alignas (32) float v[8];
        _mm256_store_ps (v, y);
        o0[i] = v[0];
        o1[i] = v[1];
        o2[i] = v[2];
        o3[i] = v[3];
        o4[i] = v[4];
        o5[i] = v[5];
        o6[i] = v[6];
        o7[i] = v[7];
    }
    // Gives the new states to the caller, who still has to store them in the channels' memory.
    sections[0] = f1;
    if constexpr (numSections == 2)
        sections[1] = f2;
}

// Like the other functions marked OLV_FILTER_WIDE, it may be reached only where
// VectorOps::wide::enabled holds, as a processor without AVX2 cannot execute it. The states are
// written back behind the six taps of each row.
OLV_FILTER_WIDE void runEightRowsWide (float* const* outputs, const float* const* inputs, float* const* rows,
                                       unsigned first, unsigned n) noexcept
{
    WideSection f;
    f.loadRows (rows, first);
    runEightWide<1> (outputs, inputs, first, n, &f);
    f.storeRows (rows, first, 6);
}

OLV_FILTER_WIDE void runEightRowPairsWide (float* const* outputs, const float* const* inputs, float* const* rows1,
                                           float* const* rows2, unsigned first, unsigned n) noexcept
{
    // The order in this array is the order in the series: rows1 first, then rows2. A channel's two
    // rows must be different ones, as each gets its own states back at the end.
    WideSection f[2];
    f[0].loadRows (rows1, first);
    f[1].loadRows (rows2, first);
    runEightWide<2> (outputs, inputs, first, n, f);
    f[0].storeRows (rows1, first, 6);
    f[1].storeRows (rows2, first, 6);
}

OLV_FILTER_WIDE void runEightChannelsWide (float* const* outputs, const float* const* inputs,
                                           const float* const* taps, float* const* states, unsigned first,
                                           unsigned n) noexcept
{
    WideSection f;
    // Takes the row route when the memory layout allows it. Both routes give step the same values,
    // so the output does not depend on the layout.
    if (WideSection::rowsContiguous (taps, states, first))
    {
        f.loadRows (taps, first);
        runEightWide<1> (outputs, inputs, first, n, &f);
        f.storeRows (states, first);
        return;
    }
    f.load (taps, states, first);
    runEightWide<1> (outputs, inputs, first, n, &f);
    f.store (states, first);
}

OLV_FILTER_WIDE void runEightChannelPairsWide (float* const* outputs, const float* const* inputs,
                                               const float* const* taps1, float* const* states1,
                                               const float* const* taps2, float* const* states2, unsigned first,
                                               unsigned n) noexcept
{
    WideSection f[2];
    // Both filters of all eight channels must have contiguous rows; otherwise both sections take
    // the general route.
    if (WideSection::rowsContiguous (taps1, states1, first) && WideSection::rowsContiguous (taps2, states2, first))
    {
        f[0].loadRows (taps1, first);
        f[1].loadRows (taps2, first);
        runEightWide<2> (outputs, inputs, first, n, f);
        f[0].storeRows (states1, first);
        f[1].storeRows (states2, first);
        return;
    }
    f[0].load (taps1, states1, first);
    f[1].load (taps2, states2, first);
    runEightWide<2> (outputs, inputs, first, n, f);
    f[0].store (states1, first);
    f[1].store (states2, first);
}
#endif
} // namespace

// outputs[c] may be inputs[c] but not the input of another channel, because the order in which
// channels are read and written depends on the group sizes.
void runSectionPairs (float* const* outputs, const float* const* inputs, const float* const* taps1,
                      float* const* states1, const float* const* taps2, float* const* states2,
                      unsigned numChannels, unsigned n) noexcept
{
    // The cursor carries over from loop to loop. With AVX2, 15 channels go as 8 wide, 4 in one
    // lane group and 3 singly; without it the loop for two lane groups takes the first 8.
    unsigned c = 0;
#if defined(__GNUC__) || defined(__clang__)
#if defined(__x86_64__)
    if (VectorOps::wide::enabled)
        for (; c + 8 <= numChannels; c += 8)
            runEightChannelPairsWide (outputs, inputs, taps1, states1, taps2, states2, c, n);
#endif
    for (; c + 2 * laneCount <= numChannels; c += 2 * laneCount)
        runEightChannelPairs (outputs, inputs, taps1, states1, taps2, states2, c, n);
    for (; c + laneCount <= numChannels; c += laneCount)
        runFourChannelPairs (outputs, inputs, taps1, states1, taps2, states2, c, n);
#endif
    for (; c < numChannels; ++c)
    {
        // Fills outputs[c] with the first section's result, which the next call then filters in
        // place.
        runCascade (outputs[c], inputs[c], n, taps1[c], states1[c], 1);
        runCascade (outputs[c], outputs[c], n, taps2[c], states2[c], 1);
    }
}

// Each row is six taps followed by two states, and the states inside it are updated.
void runSectionRows (float* const* outputs, const float* const* inputs, float* const* rows, unsigned numChannels,
                     unsigned n) noexcept
{
    unsigned c = 0;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (VectorOps::wide::enabled)
        for (; c + 8 <= numChannels; c += 8)
            runEightRowsWide (outputs, inputs, rows, c, n);
#endif
    float* states[16];
    // What the wide loop left goes on in batches that fit the states array: 21 channels make
    // batches of 16 and 5 without AVX2, or one batch of 5 after two wide groups.
    for (; c < numChannels; c += 16)
    {
        const unsigned m = std::min (numChannels - c, 16u);
        for (unsigned k = 0; k < m; ++k)
            states[k] = rows[c + k] + 6;
        runSections (outputs + c, inputs + c, rows + c, states, m, n);
    }
}

void runSectionPairRows (float* const* outputs, const float* const* inputs, float* const* rows1,
                         float* const* rows2, unsigned numChannels, unsigned n) noexcept
{
    unsigned c = 0;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (VectorOps::wide::enabled)
        for (; c + 8 <= numChannels; c += 8)
            runEightRowPairsWide (outputs, inputs, rows1, rows2, c, n);
#endif
    float* states1[16];
    float* states2[16];
    for (; c < numChannels; c += 16)
    {
        const unsigned m = std::min (numChannels - c, 16u);
        for (unsigned k = 0; k < m; ++k)
        {
            // runSectionPairs wants taps and states as separate pointers; the states start right
            // after the six taps, so both point into the same row.
            states1[k] = rows1[c + k] + 6;
            states2[k] = rows2[c + k] + 6;
        }
        runSectionPairs (outputs + c, inputs + c, rows1 + c, states1, rows2 + c, states2, m, n);
    }
}

// With no channels each loop ends at once and the pointer arrays are not read, so callers such as
// runUpdated may pass an empty group.
void runSections (float* const* outputs, const float* const* inputs, const float* const* taps,
                  float* const* states, unsigned numChannels, unsigned n) noexcept
{
    unsigned c = 0;
#if defined(__GNUC__) || defined(__clang__)
#if defined(__x86_64__)
    if (VectorOps::wide::enabled)
        for (; c + 8 <= numChannels; c += 8)
            runEightChannelsWide (outputs, inputs, taps, states, c, n);
#endif
    // After the wide loop at most 7 channels are left, so this one has work only when AVX2 is not
    // in use.
    for (; c + 2 * laneCount <= numChannels; c += 2 * laneCount)
        runEightChannels (outputs, inputs, taps, states, c, n);
    for (; c + laneCount <= numChannels; c += laneCount)
        runFourChannels (outputs, inputs, taps, states, c, n);
#endif
    for (; c < numChannels; ++c)
        runCascade (outputs[c], inputs[c], n, taps[c], states[c], 1);
}
} // namespace filterkernels

} // namespace olv
