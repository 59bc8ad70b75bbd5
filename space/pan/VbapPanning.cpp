/*
 * Completes the triplet panner by scaling its gains with the amplitude law that the 2-D panner
 * also uses.
 */
#include "space/pan/VbapPanning.h"

#include "space/pan/Vbap2DLaw.h"

namespace Vort
{
VbapPanning::VbapPanning (unsigned numInputs, unsigned numOutputs) : VectorBasedPanning (numInputs, numOutputs) {}

void VbapPanning::normalizeGains (float* gains)
{
    Vbap2DLaw::normalizeAmplitude (gains, getNumOutputs());
}
} // namespace Vort
