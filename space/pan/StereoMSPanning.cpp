/*
 * Encodes sources as a mid and a side signal, with gains taken from StereoLaws.
 */
#include "space/pan/StereoMSPanning.h"

#include "space/pan/StereoLaws.h"

namespace Vort
{
StereoMSPanning::StereoMSPanning (unsigned numInputs, unsigned numOutputs) : AmplitudePanning (numInputs, numOutputs)
{
    // Repeated in this constructor because computeGains does not dispatch to this class while the
    // base is being built.
    for (unsigned i = 0; i < numInputs; ++i)
        updateSource (i, sourcePositions[i], true);
}

std::string StereoMSPanning::getOutletDescription (int i) const
{
    if (i < 0 || i >= (int) getNumOutputs())
        return {};
    return i == 0 ? "mid" : i == 1 ? "side" : "dumpout";
}

void StereoMSPanning::computeGains (const olv::Point3& p, float* g, unsigned)
{
    // msGains writes two values, so with fewer outputs g is left as it is.
    if (getNumOutputs() >= 2)
        StereoLaws::msGains (p, g);
}
} // namespace Vort
