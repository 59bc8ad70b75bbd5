#include "dsp/dsp/matrix/StaticSignalMatrix.h"

#include "dsp/math/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace olv
{
StaticSignalMatrix::StaticSignalMatrix (unsigned numIn, unsigned numOut)
    : AudioProcessorWithOscInAudioInterrupt (numIn, numOut),
      gains (static_cast<std::size_t> (numIn) * numOut, 0.0f)
{
}

void StaticSignalMatrix::setGains (const Matrix<float>& matrix)
{
    for (unsigned i = 0; i < numInputs; ++i)
        for (unsigned o = 0; o < numOutputs; ++o)
            gains[static_cast<std::size_t> (i) * numOutputs + o] = matrix (i, o);
}

namespace
{
constexpr unsigned maximumTerms = 64;

/** True when no input block [inputs[i], + n) meets an output block: the
    address spans of the two sets are apart. */
bool apart (float* const* outputs, unsigned numOutputs, float* const* inputs, unsigned numInputs, unsigned n) noexcept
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
void accumulateTerms (float* out, const float* const* in, const float* g, unsigned terms, unsigned n) noexcept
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
} // namespace

void StaticSignalMatrix::processAccumulate (float** outputs, float** inputs, unsigned n) noexcept
{
    // The outlets' connections once per block (at most 64 of them here;
    // beyond, each pair asks as before).
    constexpr unsigned cached = 64;
    bool connected[cached];
    const unsigned known = std::min (numOutputs, cached);
    for (unsigned o = 0; o < known; ++o)
        connected[o] = isOutletConnected (static_cast<int> (o));
    if (numInputs <= maximumTerms && numOutputs <= cached && apart (outputs, numOutputs, inputs, numInputs, n))
    {
        // Each output once, with the terms of the active inputs in input
        // order: the same sums as the pairwise loop below.
        bool active[maximumTerms];
        for (unsigned i = 0; i < numInputs; ++i)
            active[i] = isInletActive (static_cast<int> (i));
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
                if (active[i] && std::fabs (gain) > 0.0001f)
                {
                    in[terms] = inputs[i];
                    g[terms++] = gain;
                }
            }
            if (terms > 0)
                accumulateTerms (outputs[o], in, g, terms, n);
        }
        return;
    }
    for (unsigned i = 0; i < numInputs; ++i)
    {
        if (! isInletActive (static_cast<int> (i)))
            continue;
        for (unsigned o = 0; o < numOutputs; ++o)
        {
            const float g = gains[static_cast<std::size_t> (i) * numOutputs + o];
            const bool outletConnected = o < known ? connected[o] : isOutletConnected (static_cast<int> (o));
            if (outletConnected && std::fabs (g) > 0.0001f)
                VectorOps::addProductConstant (outputs[o], inputs[i], g, n);
        }
    }
}

void StaticSignalMatrix::processReplace (float** outputs, float** inputs, unsigned n) noexcept
{
    for (unsigned o = 0; o < numOutputs; ++o)
        if (isOutletConnected (static_cast<int> (o)))
            VectorOps::zero (outputs[o], n);
    const InletsActivityAnalyzer& state = getAnalyzer();
    for (unsigned i = 0; i < numInputs && i < state.getNumInlets(); ++i)
        if (state.inletConnected[i] != 0 && state.inletActive[i] != 0)
        {
            processAccumulate (outputs, inputs, n);
            return;
        }
}

} // namespace olv
