/*
 * Feeds two outputs as a pair of crossed cardioids, with gains from StereoLaws.
 */
#include "space/pan/StereoXYPanning.h"

#include "space/pan/StereoLaws.h"

namespace Vort
{
StereoXYPanning::StereoXYPanning (unsigned numInputs, unsigned numOutputs) : AmplitudePanning (numInputs, numOutputs)
{
    for (unsigned i = 0; i < numInputs; ++i)
        updateSource (i, sourcePositions[i], true);
}

void StereoXYPanning::computeGains (const olv::Point3& p, float* g, unsigned)
{
    // xyGains fills two entries, so fewer outputs leave g unwritten.
    if (getNumOutputs() >= 2)
        StereoLaws::xyGains (p, g);
}
} // namespace Vort
