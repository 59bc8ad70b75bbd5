/*
 * Keeps a table of loudspeaker angles, rebuilt whenever the loudspeakers are updated, and answers
 * each gain request from it through AngularLaw.
 */
#include "space/pan/AngularPanning.h"

namespace Vort
{
AngularPanning::AngularPanning (unsigned numInputs, unsigned numOutputs)
    : AmplitudePanning (numInputs, numOutputs), speakerAngles (numOutputs)
{
    // Called here and not in the base, because it ends in updateSpeakers, which needs
    // speakerAngles to exist.
    applyDefaultLayout();
}

AngularPanning::~AngularPanning() = default;

void AngularPanning::updateSpeakers (const olv::Point3Array& speakers)
{
    const auto n = (unsigned) std::min (speakers.size(), speakerAngles.size());
    numAngles = AngularLaw::buildTable (speakers.data(), n, speakerAngles.data());
    refreshAllSources();
}

void AngularPanning::computeGains (const olv::Point3& position, float* gains, unsigned)
{
    AngularLaw::computeGains (speakerAngles.data(), numAngles, getNumOutputs(), position, gains);
}
} // namespace Vort
