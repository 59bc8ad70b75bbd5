/*
 * Runs 8 or 16 delay lines with eight lines to an AVX2 register, for blocks in which no ring
 * wraps. runWide carries the work: it loads the sections, passes samples through sampleWide
 * (filters, feedback sum, mix, scale) and stores the states. The kept variants read from the lane
 * rows that keep fills and address the rings at an offset from the frame's positions. The
 * one-sample functions behind runOne also advance that offset and the lines' write indices,
 * whereas runEightWideKept leaves both to its caller. The functions at the end map line count, air
 * and g to a template instance.
 */
#include "space/reverb/ReverbLanesDetail.h"

#include "dsp/dsp/delays/Delay.h"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
// Eight lines in one AVX register on processors that have AVX2 (the caller
// checks at run time); every lane gets the operations of the four-lane
// kernel, in its order, on the same IEEE single values.
#define OLV_LANES_WIDE __attribute__ ((target ("avx2")))

#include <immintrin.h>

namespace Vort
{
namespace reverblanes
{
namespace detail
{
namespace
{
using olv::VectorOps::lanes::Float8;
using olv::VectorOps::lanes::load8;
using olv::VectorOps::lanes::store8;

OLV_LANES_WIDE inline Float8 join (Float4 low, Float4 high) noexcept
{
    return __builtin_shufflevector (low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}

/** The section of lines first..first + 7, lane l holding line first + l. */
struct WideSection
{
    Float8 b0, b1, b2, a1, a2, s1, s2;

    OLV_LANES_WIDE inline __attribute__ ((always_inline)) void load (const float* const* taps, float* const* states,
                                                                     unsigned first) noexcept
    {
        Section low, high;
        low.load (taps, states, first, first + 8);
        high.load (taps, states, first + 4, first + 8);
        b0 = join (low.b0, high.b0);
        b1 = join (low.b1, high.b1);
        b2 = join (low.b2, high.b2);
        a1 = join (low.a1, high.a1);
        a2 = join (low.a2, high.a2);
        s1 = join (low.s1, high.s1);
        s2 = join (low.s2, high.s2);
    }

    // The two temporary Sections are filled in s1 and s2 alone, which is all that Section::store
    // reads; the coefficients do not change and are not written.
    OLV_LANES_WIDE inline __attribute__ ((always_inline)) void store (float* const* states,
                                                                      unsigned first) const noexcept
    {
        Section low, high;
        low.s1 = __builtin_shufflevector (s1, s1, 0, 1, 2, 3);
        low.s2 = __builtin_shufflevector (s2, s2, 0, 1, 2, 3);
        high.s1 = __builtin_shufflevector (s1, s1, 4, 5, 6, 7);
        high.s2 = __builtin_shufflevector (s2, s2, 4, 5, 6, 7);
        low.store (states, first, first + 8);
        high.store (states, first + 4, first + 8);
    }

    /** load, with the coefficients and states from keep's lane rows. */
    OLV_LANES_WIDE inline __attribute__ ((always_inline)) void loadKept (const float (*lanes)[maximumLines],
                                                                         const float (*laneStates)[maximumLines],
                                                                         unsigned first) noexcept
    {
        b0 = load8 (lanes[0] + first);
        b1 = load8 (lanes[1] + first);
        b2 = load8 (lanes[2] + first);
        a1 = load8 (lanes[3] + first);
        a2 = load8 (lanes[4] + first);
        s1 = load8 (laneStates[0] + first);
        s2 = load8 (laneStates[1] + first);
    }

    /** store, and the states into the lane rows. */
    OLV_LANES_WIDE inline __attribute__ ((always_inline)) void storeKept (float (*laneStates)[maximumLines],
                                                                          float* const* states,
                                                                          unsigned first) const noexcept
    {
        // Both copies are written so that a later run, which starts from states, continues where
        // the kept runs stopped. The reverse does not hold: run leaves the lane rows alone, so
        // keep has to copy again before the next kept run.
        store8 (laneStates[0] + first, s1);
        store8 (laneStates[1] + first, s2);
        store (states, first);
    }

    /** runCascade's three lines, lane by lane. */
    OLV_LANES_WIDE inline Float8 step (Float8 x) noexcept
    {
        // The order matters: y needs the old s1, and the new s1 needs the old s2. With x = 1, b0 =
        // b1 = 0.5, a1 = -0.5, s1 = 0.25 and s2 = 0, y is 0.75 and s1 becomes 0.5 + 0.375 = 0.875.
        const Float8 y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

/** The G groups of eight lines' decay (and air) sections from the frame:
    from keep's lane rows (Kept) or from the sections' taps and states. */
template <unsigned G, bool Air, bool Kept>
OLV_LANES_WIDE inline __attribute__ ((always_inline)) void loadSections (const Frame& f, WideSection* decay,
                                                                        WideSection* air) noexcept
{
    #pragma GCC unroll 8
    for (unsigned k = 0; k < G; ++k)
    {
        if constexpr (Kept)
        {
            decay[k].loadKept (f.decayLanes, f.decayLaneStates, 8 * k);
            if constexpr (Air)
                air[k].loadKept (f.airLanes, f.airLaneStates, 8 * k);
        }
        else
        {
            decay[k].load (f.decayTaps, f.decayStates, 8 * k);
            if constexpr (Air)
                air[k].load (f.airTaps, f.airStates, 8 * k);
        }
    }
}

/** loadSections' states back: into the sections (and keep's lane rows when Kept). */
template <unsigned G, bool Air, bool Kept>
OLV_LANES_WIDE inline __attribute__ ((always_inline)) void storeSections (Frame& f, const WideSection* decay,
                                                                         const WideSection* air) noexcept
{
    #pragma GCC unroll 8
    for (unsigned k = 0; k < G; ++k)
    {
        if constexpr (Kept)
        {
            decay[k].storeKept (f.decayLaneStates, f.decayStates, 8 * k);
            if constexpr (Air)
                air[k].storeKept (f.airLaneStates, f.airStates, 8 * k);
        }
        else
        {
            decay[k].store (f.decayStates, 8 * k);
            if constexpr (Air)
                air[k].store (f.airStates, 8 * k);
        }
    }
}

/** The butterflies of lanes k and k + 4 (k < 4): x + y, x - y. */
OLV_LANES_WIDE inline Float8 butterflyQuarters (Float8 v) noexcept
{
    // other is v with its two halves of four lanes swapped. The upper lanes of the difference
    // therefore hold y - x, so places 4..7 of the result take its lower lanes, 8 to 11 in the
    // shuffle's numbering.
    const Float8 other = __builtin_shufflevector (v, v, 4, 5, 6, 7, 0, 1, 2, 3);
    const Float8 sum = v + other, difference = v - other;
    return __builtin_shufflevector (sum, difference, 0, 1, 2, 3, 8, 9, 10, 11);
}

/** The butterflies of lanes (0, 1) with (2, 3), (4, 5) with (6, 7). */
OLV_LANES_WIDE inline Float8 butterflyHalves (Float8 v) noexcept
{
    // In lane numbers, lanes 0..3 become (0 + 2, 1 + 3, 0 - 2, 1 - 3), and lanes 4..7 follow the
    // same pattern.
    const Float8 other = __builtin_shufflevector (v, v, 2, 3, 0, 1, 6, 7, 4, 5);
    const Float8 sum = v + other, difference = v - other;
    return __builtin_shufflevector (sum, difference, 0, 1, 8, 9, 4, 5, 12, 13);
}

/** The butterflies of lanes 2 k and 2 k + 1. */
OLV_LANES_WIDE inline Float8 butterflyPairs (Float8 v) noexcept
{
    const Float8 other = __builtin_shufflevector (v, v, 1, 0, 3, 2, 5, 4, 7, 6);
    const Float8 sum = v + other, difference = v - other;
    return __builtin_shufflevector (sum, difference, 0, 8, 2, 10, 4, 12, 6, 14);
}

/** The natural-order transform of N = 8 or 16 lines, stage by stage. */
template <unsigned N>
OLV_LANES_WIDE inline void mixWide (Float8* v) noexcept
{
    // For 16 lines the widest stage pairs line k with line k + 8, which sit in the same lane of
    // two registers, so it needs no shuffle.
    if constexpr (N == 16)
    {
        const Float8 x = v[0], y = v[1];
        v[0] = x + y;
        v[1] = x - y;
    }
    #pragma GCC unroll 8
    // Widest distance first (4, 2, 1), as in the four-lane mix, because another order would round
    // differently. Eight lanes of 1 turn into (2, 2, 2, 2, 0, 0, 0, 0), then (4, 4, 0, ...), then
    // (8, 0, ...).
    for (unsigned k = 0; k < N / 8; ++k)
        v[k] = butterflyPairs (butterflyHalves (butterflyQuarters (v[k])));
}

/** The rows of an 8 x 8 tile, transposed in place (moves only). */
OLV_LANES_WIDE inline void transposeWide (Float8* r) noexcept
{
    // Three passes. t interleaves neighbouring rows; u gathers four rows, with u[0] holding column
    // 0 of rows 0..3 in its lower half and column 4 in its upper; the last pass joins the halves
    // of u[k] and u[k + 4] into columns k and k + 4. The spare arrays keep a pass from reading
    // rows already overwritten.
    Float8 t[8], u[8];
    #pragma GCC unroll 8
    for (unsigned k = 0; k < 4; ++k)
    {
        t[2 * k] = __builtin_shufflevector (r[2 * k], r[2 * k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[2 * k + 1] = __builtin_shufflevector (r[2 * k], r[2 * k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    #pragma GCC unroll 8
    for (unsigned k = 0; k < 2; ++k)
    {
        const Float8 a = t[4 * k], b = t[4 * k + 1], c = t[4 * k + 2], d = t[4 * k + 3];
        u[4 * k] = __builtin_shufflevector (a, c, 0, 1, 8, 9, 4, 5, 12, 13);
        u[4 * k + 1] = __builtin_shufflevector (a, c, 2, 3, 10, 11, 6, 7, 14, 15);
        u[4 * k + 2] = __builtin_shufflevector (b, d, 0, 1, 8, 9, 4, 5, 12, 13);
        u[4 * k + 3] = __builtin_shufflevector (b, d, 2, 3, 10, 11, 6, 7, 14, 15);
    }
    #pragma GCC unroll 8
    for (unsigned k = 0; k < 4; ++k)
    {
        r[k] = __builtin_shufflevector (u[k], u[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        r[k + 4] = __builtin_shufflevector (u[k], u[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

/** fb = y + g x, as the four-lane kernel forms it. */
template <bool Product>
OLV_LANES_WIDE inline Float8 feedbackWide (Float8 y, Float8 x, float g) noexcept
{
    // With Product the sum is formed without testing g for each sample. The other instance does
    // test it, and its last line still forms the full sum should g have changed since the instance
    // was chosen.
    if constexpr (Product)
        return y + x * g;
    if (g == 1.0f)
        return y + x;
    if (g == 0.0f)
        return y;
    if (g == -1.0f)
        return y - x;
    return y + x * g;
}

// Advances N lines by one sample: ring values x pass the decay and air sections, the outputs o
// leave scaled by invG, and v receives the mixed, scaled feedback that is written to the rings.
// The section states change on each call, so samples have to be passed in time order.
template <unsigned N, bool Air, bool Product>
OLV_LANES_WIDE inline __attribute__ ((always_inline)) void sampleWide (WideSection* decay, WideSection* air,
                                                                      const Float8* x, const Float8* u, Float8* o,
                                                                      Float8* v, float g, float invG,
                                                                      float scale) noexcept
{
    #pragma GCC unroll 8
    for (unsigned k = 0; k < N / 8; ++k)
    {
        Float8 y = decay[k].step (x[k]);
        if constexpr (Air)
            y = air[k].step (y);
        v[k] = feedbackWide<Product> (y, u[k], g);
        o[k] = y * invG;
    }
    mixWide<N> (v);
    #pragma GCC unroll 8
    for (unsigned k = 0; k < N / 8; ++k)
        v[k] = v[k] * scale;
}

/** n samples of N lines: eight at a time through 8 x 8 tiles, then one at
    a time (One: n = 1, the single sample alone). */
template <unsigned N, bool Air, bool Product, bool Kept, bool One = false>
OLV_LANES_WIDE void runWide (Frame& f, float* const* out, const float* const* in, unsigned n,
                             uint64_t offset) noexcept
{
    constexpr unsigned G = N / 8;
    WideSection decay[G], air[G];
    loadSections<G, Air, Kept> (f, decay, air);
    const float g = f.g, invG = f.invG, scale = f.scale;
    const float* const* read = f.read;
    float* const* mixedWrite = f.mixedWrite;
    // Kept: the positions moved by offset since the frame was built.
    const uint64_t at = Kept ? offset : 0;
    unsigned i = 0;
    // For n = 20 tiles start at 0 and 8 and single samples follow from 16 to 19; the One instance
    // drops this loop altogether.
    for (; ! One && i + 8 <= n; i += 8)
    {
        // Every input row is read before any output row is written.
        Float8 x[8][G], u[8][G], o[8][G], v[8][G];
        #pragma GCC unroll 8
        for (unsigned k = 0; k < G; ++k)
        {
            Float8 r[8], w[8];
            #pragma GCC unroll 8
            for (unsigned l = 0; l < 8; ++l)
            {
                // at moves the rings but not the channels, whose tables belong to this call and
                // start at its first sample.
                r[l] = load8 (read[8 * k + l] + at + i);
                w[l] = load8 (in[8 * k + l] + i);
            }
            // Before the transpose r[l] is one line over eight samples; after it r[s] is one
            // sample of eight lines, the form in which the sections and the mix work.
            transposeWide (r);
            transposeWide (w);
            #pragma GCC unroll 8
            for (unsigned s = 0; s < 8; ++s)
            {
                x[s][k] = r[s];
                u[s][k] = w[s];
            }
        }
        #pragma GCC unroll 8
        for (unsigned s = 0; s < 8; ++s)
            sampleWide<N, Air, Product> (decay, air, x[s], u[s], o[s], v[s], g, invG, scale);
        #pragma GCC unroll 8
        for (unsigned k = 0; k < G; ++k)
        {
            Float8 rows[8], mixedRows[8];
            #pragma GCC unroll 8
            for (unsigned s = 0; s < 8; ++s)
            {
                rows[s] = o[s][k];
                mixedRows[s] = v[s][k];
            }
            transposeWide (rows);
            transposeWide (mixedRows);
            #pragma GCC unroll 8
            for (unsigned l = 0; l < 8; ++l)
            {
                store8 (out[8 * k + l] + i, rows[l]);
                store8 (mixedWrite[8 * k + l] + at + i, mixedRows[l]);
            }
        }
    }
    // One sample at i: gathered, run, scattered.
    const auto one = [&] (unsigned i) OLV_LANES_WIDE __attribute__ ((always_inline)) {
        // Inputs are read in full before anything is stored, which lets out share memory with in.
        Float8 x[G], u[G], o[G], v[G];
        #pragma GCC unroll 8
        for (unsigned k = 0; k < G; ++k)
        {
            const float* const* r = read + 8 * k;
            const float* const* w = in + 8 * k;
            const uint64_t j = at + i;
            x[k] = Float8 { r[0][j], r[1][j], r[2][j], r[3][j], r[4][j], r[5][j], r[6][j], r[7][j] };
            u[k] = Float8 { w[0][i], w[1][i], w[2][i], w[3][i], w[4][i], w[5][i], w[6][i], w[7][i] };
        }
        sampleWide<N, Air, Product> (decay, air, x, u, o, v, g, invG, scale);
        #pragma GCC unroll 8
        for (unsigned k = 0; k < G; ++k)
            #pragma GCC unroll 8
            for (unsigned l = 0; l < 8; ++l)
            {
                out[8 * k + l][i] = o[k][l];
                mixedWrite[8 * k + l][at + i] = v[k][l];
            }
    };
    if constexpr (One)
        one (0);
    else
        for (; i < n; ++i)
            one (i);
    storeSections<G, Air, Kept> (f, decay, air);
}

/** Each line's write index to (writePosition + offset) & mask, four lines
    to a vector. */
template <unsigned N>
OLV_LANES_WIDE inline __attribute__ ((always_inline)) void moveWriteIndices (Frame& f, uint64_t offset) noexcept
{
    typedef uint64_t Index4 __attribute__ ((vector_size (32)));
    #pragma GCC unroll 4
    for (unsigned q = 0; q < N / 4; ++q)
    {
        Index4 position, mask;
        std::memcpy (&position, f.writePosition + 4 * q, sizeof (position));
        std::memcpy (&mask, f.mask + 4 * q, sizeof (mask));
        // The index is computed from the start position each time, not from the previous index:
        // position 1020, offset 6 and mask 1023 give 1026 & 1023 = 2.
        const Index4 index = (position + offset) & mask;
        #pragma GCC unroll 4
        for (unsigned l = 0; l < 4; ++l)
            f.lines[4 * q + l]->setWrappedWriteIndex (index[l]);
    }
}

/** True when the channel tables are the packed ones keepChannels noted. */
template <unsigned N>
OLV_LANES_WIDE inline __attribute__ ((always_inline)) bool isPacked (const Frame& f, float* const* out,
                                                                    const float* const* in) noexcept
{
    // Equal pointers XOR to zero, so differ stays zero when both tables match, and one test at the
    // end replaces N pairs of comparisons. The noted tables are aligned by their declaration;
    // those of the caller may not be, hence the unaligned loads.
    __m256i differ = _mm256_setzero_si256();
    #pragma GCC unroll 4
    for (unsigned q = 0; q < N / 4; ++q)
    {
        const __m256i i = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (in + 4 * q));
        const __m256i o = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (out + 4 * q));
        const __m256i ki = _mm256_load_si256 (reinterpret_cast<const __m256i*> (f.packedIn + 4 * q));
        const __m256i ko = _mm256_load_si256 (reinterpret_cast<const __m256i*> (f.packedOut + 4 * q));
        differ = _mm256_or_si256 (differ, _mm256_or_si256 (_mm256_xor_si256 (i, ki), _mm256_xor_si256 (o, ko)));
    }
    return _mm256_testz_si256 (differ, differ) != 0;
}

/** runWide's single kept sample on packed channels (see Frame::packed): the
    same element operations, the reads gathered, the channels as vectors. */
template <unsigned N, bool Air, bool Product>
OLV_LANES_WIDE inline __attribute__ ((always_inline)) void runOnePacked (Frame& f, float* out, const float* in,
                                                                        uint64_t at) noexcept
{
    constexpr unsigned G = N / 8;
    WideSection decay[G], air[G];
    Float8 x[G], u[G], o[G], v[G];
    // The offset's low half (below 2^31 while packed; x86 is little-endian),
    // broadcast from memory.
    int32_t low;
    std::memcpy (&low, &f.offset, sizeof (low));
    const __m256i position = _mm256_set1_epi32 (low);
    // Every lane gathered (the source operand is then never taken).
    const __m256 all = _mm256_castsi256_ps (_mm256_set1_epi32 (-1));
    #pragma GCC unroll 8
    for (unsigned k = 0; k < G; ++k)
    {
        decay[k].loadKept (f.decayLanes, f.decayLaneStates, 8 * k);
        if constexpr (Air)
            air[k].loadKept (f.airLanes, f.airLaneStates, 8 * k);
        // The sum cannot overflow while the offset stays within the end given to keepChannels. A
        // read offset of 4096 and a position of 10 address float 4106 after readBase; the gather's
        // scale of 4 turns that into bytes.
        const __m256i index = _mm256_add_epi32 (
            _mm256_load_si256 (reinterpret_cast<const __m256i*> (f.readOffsets + 8 * k)), position);
        x[k] = reinterpret_cast<Float8> (_mm256_mask_i32gather_ps (_mm256_castsi256_ps (index), f.readBase, index, all, 4));
        u[k] = load8 (in + 8 * k);
    }
    sampleWide<N, Air, Product> (decay, air, x, u, o, v, f.g, f.invG, f.scale);
    float* const* mixedWrite = f.mixedWrite;
    #pragma GCC unroll 8
    for (unsigned k = 0; k < G; ++k)
    {
        // Packed channels are contiguous, so group 1 goes to out + 8. The inputs of all groups
        // were loaded in the loop above, which allows out to be in.
        store8 (out + 8 * k, o[k]);
        #pragma GCC unroll 8
        // The mixed channels go to separate ring addresses and AVX2 has no scatter, so these
        // samples are written one by one.
        for (unsigned l = 0; l < 8; ++l)
            mixedWrite[8 * k + l][at] = v[k][l];
    }
    storeSections<G, Air, true> (f, decay, air);
}

/** runWide's single kept sample, then the offset and the lines' write
    indices one further. */
template <unsigned N, bool Air, bool Product>
OLV_LANES_WIDE __attribute__ ((flatten)) void runOneKept (Frame& f, float* const* out, const float* const* in) noexcept
{
    // The sample uses the offset as it stands; it is moved afterwards, so that the lines' write
    // indices point at the next place to write.
    const uint64_t at = f.offset;
    runWide<N, Air, Product, true, true> (f, out, in, 1, at);
    const uint64_t next = at + 1;
    f.offset = next;
    moveWriteIndices<N> (f, next);
}

/** runOneKept on packed channels (chosen for a frame kept packed); for
    other channel tables, runOneKept itself. */
template <unsigned N, bool Air, bool Product>
OLV_LANES_WIDE void runOnePackedKept (Frame& f, float* const* out, const float* const* in) noexcept
{
    // The tables are tested on every call, because the caller may pass others than those noted;
    // the fallback then reaches each channel through its own pointer.
    if (! isPacked<N> (f, out, in))
        return runOneKept<N, Air, Product> (f, out, in);
    const uint64_t at = f.offset;
    runOnePacked<N, Air, Product> (f, out[0], in[0], at);
    const uint64_t next = at + 1;
    f.offset = next;
    moveWriteIndices<N> (f, next);
}

// Picks the Product instance from g once per call. The three values left out are those
// feedbackWide forms without a multiplication.
template <unsigned N, bool Air, bool Kept = false>
OLV_LANES_WIDE void runWideAir (Frame& f, float* const* out, const float* const* in, unsigned n,
                                uint64_t offset = 0) noexcept
{
    const bool product = ! (f.g == 1.0f || f.g == 0.0f || f.g == -1.0f);
    if (product)
        runWide<N, Air, true, Kept> (f, out, in, n, offset);
    else
        runWide<N, Air, false, Kept> (f, out, in, n, offset);
}

// Returns the one-sample function for g as it is now; runOne is then called without deciding on N,
// Air or Product again.
template <unsigned N, bool Air>
inline auto chooseOne (const Frame& f) noexcept
{
    const bool product = ! (f.g == 1.0f || f.g == 0.0f || f.g == -1.0f);
    return product ? &runOneKept<N, Air, true> : &runOneKept<N, Air, false>;
}
template <unsigned N, bool Air>
inline auto choosePacked (const Frame& f) noexcept
{
    const bool product = ! (f.g == 1.0f || f.g == 0.0f || f.g == -1.0f);
    return product ? &runOnePackedKept<N, Air, true> : &runOnePackedKept<N, Air, false>;
}
} // namespace

// Replaces the runOne that chooseOneWide set. Like chooseOneWide it needs no AVX2 itself, as it
// just takes function addresses, and it leaves runOne alone for other line counts.
void choosePackedWide (Frame& f) noexcept
{
    if (f.numLines == 8)
        f.runOne = f.air ? choosePacked<8, true> (f) : choosePacked<8, false> (f);
    else if (f.numLines == 16)
        f.runOne = f.air ? choosePacked<16, true> (f) : choosePacked<16, false> (f);
}

// Null marks a line count without a one-sample run; keepChannels checks for it before choosing a
// packed form.
void chooseOneWide (Frame& f) noexcept
{
    if (f.numLines == 8)
        f.runOne = f.air ? chooseOne<8, true> (f) : chooseOne<8, false> (f);
    else if (f.numLines == 16)
        f.runOne = f.air ? chooseOne<16, true> (f) : chooseOne<16, false> (f);
    else
        f.runOne = nullptr;
}

// Leaves f.offset and the write indices alone: the caller moves the offset past the n samples and
// then has the indices follow. With other line counts it does nothing.
OLV_LANES_WIDE void runEightWideKept (Frame& f, float* const* out, const float* const* in, unsigned n,
                                      uint64_t offset) noexcept
{
    if (f.numLines == 8)
        f.air ? runWideAir<8, true, true> (f, out, in, n, offset) : runWideAir<8, false, true> (f, out, in, n, offset);
    else if (f.numLines == 16)
        f.air ? runWideAir<16, true, true> (f, out, in, n, offset)
              : runWideAir<16, false, true> (f, out, in, n, offset);
}

OLV_LANES_WIDE void moveWriteIndicesWide (Frame& f) noexcept
{
    if (f.numLines == 8)
        moveWriteIndices<8> (f, f.offset);
    else if (f.numLines == 16)
        moveWriteIndices<16> (f, f.offset);
}

// The false result lets runCountWide go on to the four-lane path. Wraps are not looked for, so n
// must be within f.piece.
OLV_LANES_WIDE bool runEightWide (Frame& f, float* const* out, const float* const* in, unsigned n) noexcept
{
    if (f.numLines == 8)
        f.air ? runWideAir<8, true> (f, out, in, n) : runWideAir<8, false> (f, out, in, n);
    else if (f.numLines == 16)
        f.air ? runWideAir<16, true> (f, out, in, n) : runWideAir<16, false> (f, out, in, n);
    else
        return false;
    return true;
}
} // namespace detail
} // namespace reverblanes
} // namespace Vort
#endif
