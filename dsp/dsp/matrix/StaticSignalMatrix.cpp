#include "dsp/dsp/matrix/StaticSignalMatrix.h"

#include "dsp/dsp/matrix/MatrixTerms.h"
#include "dsp/math/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace olv
{
StaticSignalMatrix::StaticSignalMatrix (unsigned numIn, unsigned numOut)
    : AudioProcessorWithOscInAudioInterrupt (numIn, numOut),
      gains (static_cast<std::size_t> (numIn) * numOut, 0.0f)
{
    terms.setSize (numIn, numOut);
}

void StaticSignalMatrix::setGains (const Matrix<float>& matrix)
{
    for (unsigned i = 0; i < numInputs; ++i)
        for (unsigned o = 0; o < numOutputs; ++o)
            gains[static_cast<std::size_t> (i) * numOutputs + o] = matrix (i, o);
    gainsChanged.store (true, std::memory_order_release);
    terms.touchFlags();
}

void StaticSignalMatrix::processSample (float** outputs, float** inputs) noexcept
{
    // The kept terms while the gains stay the same (making the one-sample
    // sums for the next samples), after the sums made for a shape without
    // sums of its own. The touch is taken before the gains are
    // looked at, so that a change after this look leaves the sums touched.
    if (terms.runOtherSample (outputs, inputs))
        return;
    terms.takeTouch();
    if (! gainsChanged.load (std::memory_order_acquire))
    {
        const InletsActivityAnalyzer& flags = getAnalyzer();
        if (terms.accumulateSample (outputs, inputs, numInputs, numOutputs, flags.outletConnected.data(),
                                    flags.inletActive.data()))
            return;
    }
    processAccumulate (outputs, inputs, 1);
}

void StaticSignalMatrix::processAccumulate (float** outputs, float** inputs, unsigned n) noexcept
{
    // The terms kept from the last block while the gains, the active inlets
    // and the connected outlets stay the same.
    if (gainsChanged.load (std::memory_order_acquire) && gainsChanged.exchange (false, std::memory_order_acq_rel))
        terms.invalidate();
    const InletsActivityAnalyzer& flags = getAnalyzer();
    if (terms.accumulate (outputs, inputs, numInputs, numOutputs, gains.data(), flags.outletConnected.data(),
                          flags.inletActive.data(), 0.0001f, n))
        return;
    processPairs (outputs, inputs, n);
}

#if defined(__GNUC__) || defined(__clang__)
__attribute__ ((noinline)) // keeps processAccumulate's kept terms free of this frame
#endif
void StaticSignalMatrix::processPairs (float** outputs, float** inputs, unsigned n) noexcept
{
    // The outlets' connections once per block (at most 64 of them here;
    // beyond, each pair asks as before).
    constexpr unsigned cached = 64;
    bool connected[cached];
    const unsigned known = std::min (numOutputs, cached);
    for (unsigned o = 0; o < known; ++o)
        connected[o] = isOutletConnected (static_cast<int> (o));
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

void StaticSignalMatrix::setConnections (const short* counts)
{
    AudioProcessorWithOscInAudioInterrupt::setConnections (counts);
    terms.touchFlags();
}

void StaticSignalMatrix::setNumInlets (unsigned n)
{
    AudioProcessorWithOscInAudioInterrupt::setNumInlets (n);
    terms.touchFlags();
}

void StaticSignalMatrix::setNumOutlets (unsigned n)
{
    AudioProcessorWithOscInAudioInterrupt::setNumOutlets (n);
    terms.touchFlags();
}

void StaticSignalMatrix::analyseInlets (float** inputs, unsigned n)
{
    AudioProcessorWithOscInAudioInterrupt::analyseInlets (inputs, n);
    terms.touchFlags();
}

} // namespace olv
