#pragma once
// The steady sum of a signal matrix's outputs, shared by the matrices: each
// output's terms (input, gain) added in input order in one pass, the output
// held in a register across the terms. Only for dsp/dsp/matrix.

#include "dsp/containers/Vector.h"
#include "dsp/dsp/matrix/SampleTerms.h"
#include "dsp/math/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__GNUC__) || defined(__clang__)
#define OLV_MATRIX_TERMS_INLINE __attribute__ ((always_inline)) inline
#else
#define OLV_MATRIX_TERMS_INLINE inline
#endif

namespace olv
{
namespace matrixterms
{
/** The most terms (inputs) one output takes in one pass. */
constexpr unsigned maximumTerms = 64;

/** True when no input block [inputs[i], + n) meets an output block: the
    address spans of the two sets are apart, or else no pair of blocks meets. */
inline bool apart (float* const* outputs, unsigned numOutputs, float* const* inputs, unsigned numInputs, unsigned n) noexcept
{
    if (numOutputs == 0 || numInputs == 0)
        return true;
    auto span = [n] (float* const* p, unsigned count, std::uintptr_t& low, std::uintptr_t& high) {
        low = reinterpret_cast<std::uintptr_t> (p[0]);
        high = low;
        for (unsigned k = 1; k < count; ++k)
        {
            const std::uintptr_t a = reinterpret_cast<std::uintptr_t> (p[k]);
            low = std::min (low, a);
            high = std::max (high, a);
        }
        high += static_cast<std::uintptr_t> (n) * sizeof (float);
    };
    std::uintptr_t outLow, outHigh, inLow, inHigh;
    span (outputs, numOutputs, outLow, outHigh);
    span (inputs, numInputs, inLow, inHigh);
    if (outHigh <= inLow || inHigh <= outLow)
        return true;
    // The spans meet (the buffers interleave on the heap): each pair of blocks.
    const std::uintptr_t bytes = static_cast<std::uintptr_t> (n) * sizeof (float);
    for (unsigned o = 0; o < numOutputs; ++o)
    {
        const std::uintptr_t a = reinterpret_cast<std::uintptr_t> (outputs[o]);
        for (unsigned i = 0; i < numInputs; ++i)
        {
            const std::uintptr_t b = reinterpret_cast<std::uintptr_t> (inputs[i]);
            if (a < b + bytes && b < a + bytes)
                return false;
        }
    }
    return true;
}

/** out[k] += in_t[k] * g_t for the terms in their order, each sum and
    product the one addProductConstant forms, the output kept in a
    register across the terms. */
inline void accumulateTerms (float* out, const float* const* in, const float* g, unsigned terms, unsigned n) noexcept
{
    unsigned k = 0;
#if defined(__GNUC__) || defined(__clang__)
    using VectorOps::lanes::Float4;
    using VectorOps::lanes::load;
    using VectorOps::lanes::store;
    for (; k + 8 <= n; k += 8)
    {
        Float4 a = load (out + k), b = load (out + k + 4);
        for (unsigned t = 0; t < terms; ++t)
        {
            a = a + load (in[t] + k) * g[t];
            b = b + load (in[t] + k + 4) * g[t];
        }
        store (out + k, a);
        store (out + k + 4, b);
    }
#endif
    for (; k < n; ++k)
    {
        float a = out[k];
        for (unsigned t = 0; t < terms; ++t)
            a = a + in[t][k] * g[t];
        out[k] = a;
    }
}

/** The steady block of a matrix: every connected output o gets, in input
    order, in_i x gains[i * numOutputs + o] of the active inputs i whose
    gain exceeds the threshold in magnitude: the sums of the pairwise
    addProductConstant loop, to the bit; the caller runs that loop where
    this gives false (an output block meets an input block, where the
    pairwise loop's order matters). Each output's terms are
    kept between blocks (gathered again only after `invalidate`, when the
    gains changed), the inputs' activity and the outputs' connections read
    as the sums go: a steady block costs the overlap check, a few reads per
    term and the sums. Sized for one count of inputs and outputs (at most 64
    inputs); other counts give false. Thread: audio, except setSize
    (allocates). */
class SteadyTerms
{
public:
    /** Room for numInputs x numOutputs terms; nothing gathered. Allocates. */
    void setSize (unsigned numInputs, unsigned numOutputs)
    {
        const std::size_t count = static_cast<std::size_t> (numInputs) * numOutputs;
        Vector<std::uint16_t> newIndex (count, 0), newCounts (numOutputs, 0);
        Vector<float> newGains (count, 0.0f);
        index.swap (newIndex);
        counts.swap (newCounts);
        termGains.swap (newGains);
        sample.invalidate();
        sizeInputs = numInputs;
        sizeOutputs = numOutputs;
        valid = false;
    }

    /** The gains changed: gather the terms again at the next block. */
    void invalidate() noexcept
    {
        valid = false;
        sample.invalidate();
    }

    /** The matrix's connection or activity flags, its gains or its ramp
        may have changed (after the change): runSample gives false until the
        next accumulateSample. Thread: any. */
    void touchFlags() noexcept { sample.touchFlags(); }

    /** Clears the touch, before the caller looks at what it stands for
        and calls accumulateSample. */
    void takeTouch() noexcept { sample.takeFlags(); }

    /** accumulateSample through the one-sample sums made by an earlier
        accumulateSample for these pointers, nothing touched since, where
        they have a shape of their own (see SampleTerms); false, with nothing
        done, otherwise. */
    OLV_MATRIX_TERMS_INLINE bool runSample (float* const* outputs, float* const* inputs) noexcept
    {
        return sample.runShapedIfReady (outputs, inputs);
    }

    /** runSample for the shapes without sums of their own (see
        SampleTerms). */
    bool runOtherSample (float* const* outputs, float* const* inputs) noexcept
    {
        return sample.runOtherIfReady (outputs, inputs);
    }

    /** The steady block (see the class note) from the gains, the host's
        connection and activity flags (non-zero: true) and the threshold;
        false, with nothing done, when the blocks meet, there are more than
        maximumTerms inputs or the counts are not the size's. The threshold
        must be the same from block to block. */
    OLV_MATRIX_TERMS_INLINE bool accumulate (float* const* outputs, float* const* inputs, unsigned numInputs,
                                             unsigned numOutputs,
                     const float* gains, const std::uint16_t* connected, const std::uint16_t* active, float threshold,
                     unsigned n) noexcept
    {
        if (numInputs != sizeInputs || numOutputs != sizeOutputs || numInputs > maximumTerms)
            return false;
        // The terms are gathered whatever the blocks' addresses, so that the
        // one-sample sums (which need only the pointers apart) can use them.
        if (! valid)
            gather (gains, threshold);
        if (! apart (outputs, numOutputs, inputs, numInputs, n))
            return false;
        if (n == 1)
        {
            addSamples (outputs, inputs, connected, active);
            return true;
        }
        const std::uint16_t* terms = counts.data();
        const std::uint16_t* first = index.data();
        const float* g = termGains.data();
        for (unsigned o = 0; o < numOutputs; ++o, first += numInputs, g += numInputs)
        {
            const unsigned count = terms[o];
            if (count == 0 || connected[o] == 0)
                continue;
            const float* in[maximumTerms];
            float used[maximumTerms];
            unsigned m = 0;
            for (unsigned t = 0; t < count; ++t)
            {
                const unsigned i = first[t];
                if (active[i] != 0)
                {
                    in[m] = inputs[i];
                    used[m++] = g[t];
                }
            }
            if (m <= 2 && n >= 48)
            {
                // Few terms over a long block: one wide pass per term, the
                // same sums in the same order.
                for (unsigned t = 0; t < m; ++t)
                    VectorOps::addProductConstant (outputs[o], in[t], used[t], n);
            }
            else if (m > 0)
                accumulateTerms (outputs[o], in, used, m, n);
        }
        return true;
    }

    /** accumulate with n = 1 once the terms are gathered (false, with
        nothing done, before, or where accumulate gives false): each output's
        sum in a register, with no block set-up. Makes the one-sample sums
        that runSample then takes while the pointers and flags stay. */
    OLV_MATRIX_TERMS_INLINE bool accumulateSample (float* const* outputs, float* const* inputs, unsigned numInputs,
                                                   unsigned numOutputs, const std::uint16_t* connected,
                                                   const std::uint16_t* active) noexcept
    {
        if (! valid || numInputs != sizeInputs || numOutputs != sizeOutputs)
            return false;
        // The one-sample sums made for these pointers and flags, or made
        // for them where the written outputs meet no input they read. (The
        // caller took the touch before it looked at its gains.)
        if (sample.matches (outputs, inputs, numInputs, numOutputs, connected, active)
            || sample.build (outputs, inputs, numInputs, numOutputs, connected, active, counts.data(), index.data(),
                             termGains.data()))
        {
            sample.run();
            return true;
        }
        if (! apart (outputs, numOutputs, inputs, numInputs, 1))
            return false;
        addSamples (outputs, inputs, connected, active);
        return true;
    }

private:
    /** One sample of every connected output from its kept terms (addSample). */
    OLV_MATRIX_TERMS_INLINE void addSamples (float* const* outputs, float* const* inputs,
                                             const std::uint16_t* connected, const std::uint16_t* active) const noexcept
    {
        const unsigned numInputs = sizeInputs, numOutputs = sizeOutputs;
        const std::uint16_t* terms = counts.data();
        const std::uint16_t* first = index.data();
        const float* g = termGains.data();
        for (unsigned o = 0; o < numOutputs; ++o, first += numInputs, g += numInputs)
        {
            const unsigned count = terms[o];
            if (count == 0 || connected[o] == 0)
                continue;
            addSample (outputs[o], inputs, first, g, count, active);
        }
    }

    /** out[0] += inputs[first[t]][0] * g[t] over the output's terms from
        active inputs, in their order, the sum kept in a register. */
    OLV_MATRIX_TERMS_INLINE static void addSample (float* out, float* const* inputs, const std::uint16_t* first,
                                                   const float* g, unsigned count,
                                                   const std::uint16_t* active) noexcept
    {
        float a = out[0];
        for (unsigned t = 0; t < count; ++t)
        {
            const unsigned i = first[t];
            if (active[i] != 0)
                a = a + inputs[i][0] * g[t];
        }
        out[0] = a;
    }

    void gather (const float* gains, float threshold) noexcept
    {
        const unsigned numInputs = sizeInputs, numOutputs = sizeOutputs;
        for (unsigned o = 0; o < numOutputs; ++o)
        {
            unsigned terms = 0;
            const std::size_t first = static_cast<std::size_t> (o) * numInputs;
            for (unsigned i = 0; i < numInputs; ++i)
            {
                const float gain = gains[static_cast<std::size_t> (i) * numOutputs + o];
                if (std::fabs (gain) > threshold)
                {
                    index[first + terms] = static_cast<std::uint16_t> (i);
                    termGains[first + terms] = gain;
                    ++terms;
                }
            }
            counts[o] = static_cast<std::uint16_t> (terms);
        }
        sample.invalidate();
        valid = true;
    }

    Vector<std::uint16_t> index;
    Vector<std::uint16_t> counts;
    Vector<float> termGains;
    /** The one-sample sums of the terms, made by accumulateSample. */
    SampleTerms sample;
    unsigned sizeInputs = 0;
    unsigned sizeOutputs = 0;
    bool valid = false;
};
} // namespace matrixterms
} // namespace olv
