/*
 * Completes the 2-D ring panner with amplitude normalisation over the output channels.
 */
#include "space/pan/Vbap2DPanning.h"

namespace Vort
{
Vbap2DPanning::Vbap2DPanning (unsigned numInputs, unsigned numOutputs) : VectorBased2DPanning (numInputs, numOutputs)
{
    // Called here because normalizeGains is still pure virtual while the base constructor runs.
    applyDefaultLayout();
}

void Vbap2DPanning::normalizeGains (float* gains)
{
    Vbap2DLaw::normalizeAmplitude (gains, getNumOutputs());
}
} // namespace Vort
