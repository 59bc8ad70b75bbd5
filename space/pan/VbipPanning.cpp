/*
 * Completes the triplet panner by scaling its gains with the intensity law that the 2-D panner
 * also uses.
 */
#include "space/pan/VbipPanning.h"

#include "space/pan/Vbap2DLaw.h"

namespace Vort
{
VbipPanning::VbipPanning (unsigned numInputs, unsigned numOutputs) : VectorBasedPanning (numInputs, numOutputs) {}

void VbipPanning::normalizeGains (float* gains)
{
    Vbap2DLaw::normalizeIntensity (gains, getNumOutputs());
}
} // namespace Vort
