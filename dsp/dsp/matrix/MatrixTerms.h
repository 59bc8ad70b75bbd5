#pragma once
// The steady sum of a signal matrix's outputs, shared by the matrices: each
// output's terms (input, gain) added in input order in one pass, the output
// held in a register across the terms. Only for dsp/dsp/matrix.

#include "dsp/math/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace olv
{
namespace matrixterms
{
/** The most terms (inputs) one output takes in one pass. */
constexpr unsigned maximumTerms = 64;

/** True when no input block [inputs[i], + n) meets an output block: the
    address spans of the two sets are apart. */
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
    return outHigh <= inLow || inHigh <= outLow;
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
    addProductConstant loop, to the bit. False, with nothing done, when the
    counts exceed the tables or an output block meets an input block (the
    pairwise loop's order then matters); the caller runs that loop. */
inline bool accumulateSteady (float* const* outputs, float* const* inputs, unsigned numInputs, unsigned numOutputs,
                              const float* gains, const bool* connected, const bool* active, float threshold,
                              unsigned n) noexcept
{
    if (numInputs > maximumTerms || ! apart (outputs, numOutputs, inputs, numInputs, n))
        return false;
    const float* in[maximumTerms];
    float g[maximumTerms];
    for (unsigned o = 0; o < numOutputs; ++o)
    {
        if (! connected[o])
            continue;
        unsigned terms = 0;
        for (unsigned i = 0; i < numInputs; ++i)
        {
            const float gain = gains[static_cast<std::size_t> (i) * numOutputs + o];
            if (active[i] && std::fabs (gain) > threshold)
            {
                in[terms] = inputs[i];
                g[terms++] = gain;
            }
        }
        if (terms > 0)
            accumulateTerms (outputs[o], in, g, terms, n);
    }
    return true;
}
} // namespace matrixterms
} // namespace olv
