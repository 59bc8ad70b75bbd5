#include "dsp/dsp/matrix/StaticSignalMatrix.h"

#include "dsp/math/VectorOps.h"

#include <cmath>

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

void StaticSignalMatrix::processAccumulate (float** outputs, float** inputs, unsigned n) noexcept
{
    for (unsigned i = 0; i < numInputs; ++i)
    {
        if (! isInletActive (static_cast<int> (i)))
            continue;
        for (unsigned o = 0; o < numOutputs; ++o)
        {
            const float g = gains[static_cast<std::size_t> (i) * numOutputs + o];
            if (isOutletConnected (static_cast<int> (o)) && std::fabs (g) > 0.0001f)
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
