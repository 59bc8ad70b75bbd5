/*
 * Turns a source direction into gains for three loudspeakers. A layout enters through
 * updateSpeakers, which either hands it to the triplets or clears setupValid; computeGains depends
 * on both and leaves the final scaling to the derived class's normalizeGains.
 */
#include "space/pan/VectorBasedPanning.h"

#include "dsp/common/Exception.h"
#include "space/geometry/Layouts.h"

#include <algorithm>
#include <string>

namespace Vort
{
VectorBasedPanning::VectorBasedPanning (unsigned numInputs, unsigned numOutputs)
    : AmplitudePanning (numInputs, numOutputs), triplets (numOutputs)
{
    // Goes straight to the triplets, since the planar test in updateSpeakers would throw on this
    // horizontal layout; setupValid stays true.
    triplets.setLoudSpeakers (defaultLayout (numOutputs));
}

VectorBasedPanning::~VectorBasedPanning() = default;

void VectorBasedPanning::updateSpeakers (const olv::Point3Array& speakers)
{
    if (speakers.isPlanar (0.0001f))
    {
        // Cleared before the refresh so that computeGains leaves the rows at zero; the throw comes
        // last, when the refresh has been made.
        setupValid = false;
        refreshAllSources();
        throw olv::Exception ("cannot build a 3-D vbap : the loudspeaker setup is planar.",
                              olv::SourceLocation ("VortVbapPanning"));
    }
    triplets.setLoudSpeakers (speakers);
    setupValid = true;
    refreshAllSources();
}

void VectorBasedPanning::computeGains (const olv::Point3& position, float* gains, unsigned)
{
    const unsigned numOutputs = getNumOutputs();
    std::fill (gains, gains + numOutputs, 0.0f);
    if (! setupValid)
        return;
    // Brings the triangulation up to date with the last layout before it is searched.
    triplets.update();
    float g[3];
    unsigned speakers[3];
    triplets.computeGains (position, g, speakers);
    // An index outside the outputs is skipped, so its gain is dropped rather than written past the
    // row.
    for (int k = 0; k < 3; ++k)
        if (speakers[k] < numOutputs)
            gains[speakers[k]] += g[k];
    normalizeGains (gains);
}

void VectorBasedPanning::getInfoLines (std::vector<olv::String>& lines) const
{
    AmplitudePanning::getInfoLines (lines);
    const unsigned count = triplets.getNumTriplets();
    for (unsigned t = 0; t < count; ++t)
    {
        unsigned a = 0, b = 0, c = 0;
        triplets.getTripletSpeakers (t, a, b, c);
        lines.push_back ("Triplet #" + std::to_string (t + 1) + " : " + std::to_string (a + 1) + " "
                         + std::to_string (b + 1) + " " + std::to_string (c + 1) + " ");
    }
}
} // namespace Vort
