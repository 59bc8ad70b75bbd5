#pragma once
// The one-sample sums of a signal matrix's kept terms, with the inputs'
// activity, the outputs' connections and the channel pointers folded in:
// a steady sample then costs a comparison of those against what the sums
// were made from, and the sums. Only for dsp/dsp/matrix (MatrixTerms.h).


#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__) || defined(__clang__)
#define OLV_SAMPLE_TERMS_INLINE __attribute__ ((always_inline)) inline
#else
#define OLV_SAMPLE_TERMS_INLINE inline
#endif

namespace olv
{
namespace matrixterms
{
/** The bits by which the n pointers a[k] and b[k] differ, or-ed (0: all
    equal); n from 1 to 16. */
template <typename P, typename Q>
OLV_SAMPLE_TERMS_INLINE std::uintptr_t pointersDiffer (const P* a, const Q* b, unsigned n) noexcept
{
    auto differ = [a, b] (unsigned k) {
        return reinterpret_cast<std::uintptr_t> (a[k]) ^ reinterpret_cast<std::uintptr_t> (b[k]);
    };
    // The first and the last (one or two pointers), then those between.
    std::uintptr_t d = differ (0) | differ (n - 1);
    if (n <= 2)
        return d;
#define OLV_SAMPLE_TERMS_DIFFER(k)                                                                   \
    case k + 2:                                                                                       \
        d |= differ (k);                                                                              \
        [[fallthrough]];
    switch (n)
    {
        OLV_SAMPLE_TERMS_DIFFER (14)
        OLV_SAMPLE_TERMS_DIFFER (13)
        OLV_SAMPLE_TERMS_DIFFER (12)
        OLV_SAMPLE_TERMS_DIFFER (11)
        OLV_SAMPLE_TERMS_DIFFER (10)
        OLV_SAMPLE_TERMS_DIFFER (9)
        OLV_SAMPLE_TERMS_DIFFER (8)
        OLV_SAMPLE_TERMS_DIFFER (7)
        OLV_SAMPLE_TERMS_DIFFER (6)
        OLV_SAMPLE_TERMS_DIFFER (5)
        OLV_SAMPLE_TERMS_DIFFER (4)
        OLV_SAMPLE_TERMS_DIFFER (3)
        OLV_SAMPLE_TERMS_DIFFER (2)
        OLV_SAMPLE_TERMS_DIFFER (1)
        default: break;
    }
#undef OLV_SAMPLE_TERMS_DIFFER
    return d;
}

/** pointersDiffer for N pointers (N a constant), two compared at a time
    where the compiler has vectors. */
template <unsigned N, typename P, typename Q>
OLV_SAMPLE_TERMS_INLINE std::uint64_t pointersDifferOf (const P* a, const Q* b) noexcept
{
#if (defined(__GNUC__) || defined(__clang__)) && __SIZEOF_POINTER__ == 8
    typedef std::uint64_t Two __attribute__ ((vector_size (16)));
    std::uint64_t d = 0;
    if constexpr (N >= 2)
    {
        Two v = { 0, 0 };
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC unroll 8
#endif
        for (unsigned k = 0; k + 2 <= N; k += 2)
        {
            Two x, y;
            std::memcpy (&x, a + k, sizeof x);
            std::memcpy (&y, b + k, sizeof y);
            v |= x ^ y;
        }
        d = v[0] | v[1];
    }
    if constexpr (N % 2 == 1)
        d |= reinterpret_cast<std::uintptr_t> (a[N - 1]) ^ reinterpret_cast<std::uintptr_t> (b[N - 1]);
    return d;
#else
    return pointersDiffer (a, b, N);
#endif
}

/** The bits by which the n flags a[k] and b[k] differ, or-ed (0: all
    equal), read a few at a time; n at most 16. */
OLV_SAMPLE_TERMS_INLINE std::uint64_t flagsDiffer (const std::uint16_t* a, const std::uint16_t* b, unsigned n) noexcept
{
    // Two reads from each end that together cover the n flags.
    const unsigned char* p = reinterpret_cast<const unsigned char*> (a);
    const unsigned char* q = reinterpret_cast<const unsigned char*> (b);
    const std::size_t bytes = static_cast<std::size_t> (n) * sizeof (std::uint16_t);
    if (bytes >= 16)
    {
        std::uint64_t x[4], y[4];
        std::memcpy (x, p, 16);
        std::memcpy (y, q, 16);
        std::memcpy (x + 2, p + bytes - 16, 16);
        std::memcpy (y + 2, q + bytes - 16, 16);
        return (x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3]);
    }
    if (bytes >= 8)
    {
        std::uint64_t x, y, z, w;
        std::memcpy (&x, p, 8);
        std::memcpy (&y, q, 8);
        std::memcpy (&z, p + bytes - 8, 8);
        std::memcpy (&w, q + bytes - 8, 8);
        return (x ^ y) | (z ^ w);
    }
    if (bytes >= 4)
    {
        std::uint32_t x, y, z, w;
        std::memcpy (&x, p, 4);
        std::memcpy (&y, q, 4);
        std::memcpy (&z, p + bytes - 4, 4);
        std::memcpy (&w, q + bytes - 4, 4);
        return (x ^ y) | (z ^ w);
    }
    return bytes == 0 ? 0 : static_cast<std::uint64_t> (a[0] ^ b[0]);
}

/** The sums of one sample: every written output (connected, with at least
    one term from an active input) gets out[0] + in_t[0] * g_t over its terms
    in their order, the sum in a register. Made from a matrix's kept terms
    (`build`) for one set of channel pointers and flags, and used while those
    stay the same. The pointers are compared at each sample; the flags only
    after the matrix has said they may have changed (`touchFlags`: its
    connection, activity, gain and ramp setters and its analysis). One kept
    state says whether the sums are made, for which shape (1 x 2, 2 x 2 and
    8 x 2 with the same count of terms to each output have their own check
    and sums), and whether they were touched. Made only for at most
    `maximumChannels` inputs and outputs and `maximumSums` terms, and only
    where no written output is another written output or an input one of the
    terms reads: the sums are then those of the pairwise loop. Held in the
    object (no allocation).
    Thread: audio, except touchFlags (either thread). */
class SampleTerms
{
public:
    static constexpr unsigned maximumChannels = 16;
    /** The most terms (over all outputs) the sums take. */
    static constexpr unsigned maximumSums = 64;

    /** The kept terms changed: make the sums again before the next use.
        (Out of line: the block paths that call it keep their registers.) */
#if defined(__GNUC__) || defined(__clang__)
    __attribute__ ((noinline))
#endif
    void invalidate() noexcept
    {
        if ((state.load (std::memory_order_acquire) & shapeMask) != 0)
            state.fetch_and (touchedBit, std::memory_order_acq_rel);
    }

    /** The flags, or anything else the sums stand for, may have changed
        (after the change itself): the runs give false until
        `takeFlags`. Thread: any. */
    void touchFlags() noexcept { state.fetch_or (touchedBit, std::memory_order_acq_rel); }

    /** Whether the flags were touched since the last call; clears that. */
    bool takeFlags() noexcept
    {
        return (state.load (std::memory_order_acquire) & touchedBit) != 0
               && (state.fetch_and (~touchedBit, std::memory_order_acq_rel) & touchedBit) != 0;
    }

    /** The sums of one sample (see the class note) where they were made for
        these pointers and nothing was touched since, for one of the shapes
        with sums of their own; false, with nothing done, otherwise. One read
        of the kept state chooses the check and the sums. */
    OLV_SAMPLE_TERMS_INLINE bool runShapedIfReady (float* const* outputs, float* const* inputs) noexcept
    {
        const std::uint32_t shape = state.load (std::memory_order_acquire);
        if (shape == directShape)
            return shaped<1, 2, 1> (outputs, inputs);
        if (shape == pairShape)
            return shaped<2, 2, 2> (outputs, inputs);
        if (shape == diffuseShape)
            return shaped<8, 2, 4> (outputs, inputs);
        return false;
    }

    /** runShapedIfReady for the sums of any other shape. */
    bool runOtherIfReady (float* const* outputs, float* const* inputs) noexcept
    {
        if (state.load (std::memory_order_acquire) != anyShape
            || (pointersDiffer (seenInputs, inputs, madeInputs) | pointersDiffer (seenOutputs, outputs, madeOutputs))
                   != 0)
            return false;
        run();
        return true;
    }

    /** Made for these pointers, counts and flags. */
    bool matches (float* const* outputs, float* const* inputs, unsigned numInputs, unsigned numOutputs,
                  const std::uint16_t* connected, const std::uint16_t* active) const noexcept
    {
        if ((state.load (std::memory_order_acquire) & shapeMask) == 0 || numInputs != madeInputs
            || numOutputs != madeOutputs)
            return false;
        return (pointersDiffer (seenInputs, inputs, numInputs) | pointersDiffer (seenOutputs, outputs, numOutputs)
                | flagsDiffer (seenActive, active, numInputs) | flagsDiffer (seenConnected, connected, numOutputs))
               == 0;
    }

    /** The sums of one sample, once made (see the class note). */
    OLV_SAMPLE_TERMS_INLINE void run() noexcept
    {
        switch (kernel)
        {
            case 1: sums<1>(); break;
            case 2: sums<2>(); break;
            case 3: sums<3>(); break;
            case 4: sums<4>(); break;
            case 5: sums<5>(); break;
            case 6: sums<6>(); break;
            case 7: sums<7>(); break;
            case 8: sums<8>(); break;
            case pairKernels + 1: pairSums<1>(); break;
            case pairKernels + 2: pairSums<2>(); break;
            case pairKernels + 3: pairSums<3>(); break;
            case pairKernels + 4: pairSums<4>(); break;
            case pairKernels + 5: pairSums<5>(); break;
            case pairKernels + 6: pairSums<6>(); break;
            case pairKernels + 7: pairSums<7>(); break;
            case pairKernels + 8: pairSums<8>(); break;
            default: sumsOfAnyCounts(); break;
        }
    }

    /** Makes the sums from the kept terms (per output o: counts[o] terms,
        inputs index[o * numInputs + t], gains gains[o * numInputs + t]) for
        these pointers and flags (non-zero: true); false, with nothing made,
        for more than maximumChannels inputs or outputs or maximumSums
        terms, or where a written
        output is another written output or an input its terms read. */
    bool build (float* const* outputs, float* const* inputs, unsigned numInputs, unsigned numOutputs,
                const std::uint16_t* connected, const std::uint16_t* active, const std::uint16_t* counts,
                const std::uint16_t* index, const float* gains) noexcept
    {
        invalidate();
        if (numInputs == 0 || numOutputs == 0 || numInputs > maximumChannels || numOutputs > maximumChannels)
            return false;
        unsigned m = 0, w = 0, same = 0;
        for (unsigned o = 0; o < numOutputs; ++o)
        {
            if (counts[o] == 0 || connected[o] == 0)
                continue;
            const std::size_t first = static_cast<std::size_t> (o) * numInputs;
            unsigned c = 0;
            for (unsigned t = 0; t < counts[o]; ++t)
            {
                const unsigned i = index[first + t];
                if (active[i] != 0)
                {
                    if (m + c == maximumSums)
                        return false;
                    termInputs[m + c] = inputs[i];
                    termGains[m + c] = gains[first + t];
                    ++c;
                }
            }
            if (c == 0)
                continue;
            same = w == 0 || c == same ? c : 0;
            written[w] = outputs[o];
            writtenCounts[w] = static_cast<std::uint16_t> (c);
            ++w;
            m += c;
        }
        for (unsigned v = 0; v < w; ++v)
        {
            for (unsigned u = 0; u < v; ++u)
                if (written[u] == written[v])
                    return false;
            for (unsigned t = 0; t < m; ++t)
                if (termInputs[t] == written[v])
                    return false;
        }
        numWritten = w;
        kernel = same > 8 ? 0 : w == 2 && same > 0 ? pairKernels + same : same;
        for (unsigned i = 0; i < numInputs; ++i)
        {
            seenInputs[i] = inputs[i];
            seenActive[i] = active[i];
        }
        for (unsigned o = 0; o < numOutputs; ++o)
        {
            seenOutputs[o] = outputs[o];
            seenConnected[o] = connected[o];
        }
        madeInputs = numInputs;
        madeOutputs = numOutputs;
        // The shapes with their own check and sums: every output written,
        // with the same count of terms.
        unsigned shape = anyShape;
        if (w == 2 && numOutputs == 2)
        {
            if (numInputs == 1 && same == 1)
                shape = directShape;
            else if (numInputs == 2 && same == 2)
                shape = pairShape;
            else if (numInputs == 8 && same == 4)
                shape = diffuseShape;
        }
        state.fetch_or (shape, std::memory_order_acq_rel);
        return true;
    }

private:
    /** The state's values: the shape the sums were made for (0: none), and
        the touched bit. */
    static constexpr std::uint32_t anyShape = 1, directShape = 2, pairShape = 3, diffuseShape = 4;
    static constexpr std::uint32_t shapeMask = 7, touchedBit = 8;

    /** I inputs and O outputs, both written with C terms each: the pointers
        compared (two to a vector register), then the two sums. */
    template <unsigned I, unsigned O, unsigned C>
    OLV_SAMPLE_TERMS_INLINE bool shaped (float* const* outputs, float* const* inputs) noexcept
    {
        static_assert (O == 2, "the shaped sums write two outputs");
        if ((pointersDifferOf<I> (seenInputs, inputs) | pointersDifferOf<O> (seenOutputs, outputs)) != 0)
            return false;
        pairSums<C>();
        return true;
    }

    /** Every written output's sum when each has C terms. */
    template <unsigned C>
    OLV_SAMPLE_TERMS_INLINE void sums() noexcept
    {
        const float* const* in = termInputs;
        const float* g = termGains;
        for (unsigned w = 0; w < numWritten; ++w, in += C, g += C)
        {
            float* out = written[w];
            float a = out[0];
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC unroll 8
#endif
            for (unsigned t = 0; t < C; ++t)
                a = a + in[t][0] * g[t];
            out[0] = a;
        }
    }

    /** The two written outputs' sums when each has C terms. */
    template <unsigned C>
    OLV_SAMPLE_TERMS_INLINE void pairSums() noexcept
    {
        float* out0 = written[0];
        float a = out0[0];
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC unroll 8
#endif
        for (unsigned t = 0; t < C; ++t)
            a = a + termInputs[t][0] * termGains[t];
        out0[0] = a;
        float* out1 = written[1];
        float b = out1[0];
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC unroll 8
#endif
        for (unsigned t = C; t < 2 * C; ++t)
            b = b + termInputs[t][0] * termGains[t];
        out1[0] = b;
    }

    void sumsOfAnyCounts() noexcept
    {
        const float* const* in = termInputs;
        const float* g = termGains;
        for (unsigned w = 0; w < numWritten; ++w)
        {
            float* out = written[w];
            const unsigned count = writtenCounts[w];
            float a = out[0];
            for (unsigned t = 0; t < count; ++t)
                a = a + in[t][0] * g[t];
            out[0] = a;
            in += count;
            g += count;
        }
    }

    const float* termInputs[maximumSums] = {};
    float termGains[maximumSums] = {};
    float* written[maximumChannels] = {};
    std::uint16_t writtenCounts[maximumChannels] = {};
    const float* seenInputs[maximumChannels] = {};
    float* seenOutputs[maximumChannels] = {};
    std::uint16_t seenActive[maximumChannels] = {};
    std::uint16_t seenConnected[maximumChannels] = {};
    unsigned numWritten = 0;
    /** Which sums run: C (1..8) for outputs of C terms each, pairKernels + C
        for two such outputs, 0 for any counts. */
    static constexpr unsigned pairKernels = 16;
    unsigned kernel = 0;
    unsigned madeInputs = 0;
    unsigned madeOutputs = 0;
    /** The shape made (0: none) or-ed with touchedBit while the flags may
        have changed: read once per sample. */
    std::atomic<std::uint32_t> state { 0 };
};
} // namespace matrixterms
} // namespace olv
