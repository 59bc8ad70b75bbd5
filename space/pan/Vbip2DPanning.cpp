/*
 * Completes the 2-D ring panner with intensity normalisation over the output channels.
 */
#include "space/pan/Vbip2DPanning.h"

namespace Vort
{
Vbip2DPanning::Vbip2DPanning (unsigned numInputs, unsigned numOutputs) : VectorBased2DPanning (numInputs, numOutputs)
{
    // Called here because normalizeGains is still pure virtual while the base constructor runs.
    applyDefaultLayout();
}

void Vbip2DPanning::normalizeGains (float* gains)
{
    Vbap2DLaw::normalizeIntensity (gains, getNumOutputs());
}
} // namespace Vort
