/*
 * Crossfades between two inner panners by a source's distance from the centre of the loudspeakers:
 * dbap well inside the array, vbap well outside, a mix between. updateSpeakers measures the array
 * and sets up both panners before it refreshes the sources, because computeGains depends on all of
 * that.
 */
#include "space/pan/VDbapPanning.h"

#include "dsp/common/Exception.h"
#include "space/pan/DbapPanning3D.h"
#include "space/pan/VbapPanning.h"

namespace Vort
{
namespace
{
/** The factory's panner of that type taken as class T; throws when it is
    another class. */
template <typename T>
std::unique_ptr<T> createInner (unsigned numInputs, unsigned numOutputs, const char* typeName)
{
    // Owned here until the cast has succeeded, so the panner is freed when the throw below is
    // taken.
    std::unique_ptr<Pan> panner (Pan::createPanner (numInputs, numOutputs, Pan::typeFromString (typeName),
                                                    Pan::subTypeFromString ("direct")));
    T* inner = dynamic_cast<T*> (panner.get());
    if (inner == nullptr)
        OLV_THROW (olv::String ("cannot build a vdbap: no ") + typeName + " panner for "
                   + std::to_string (numOutputs) + " loudspeakers");
    // Ownership passes to the typed pointer; without the release both would delete the same
    // object.
    panner.release();
    return std::unique_ptr<T> (inner);
}
} // namespace

VDbapPanning::VDbapPanning (unsigned numInputs, unsigned numOutputs)
    : AmplitudePanning (numInputs, numOutputs),
      vbapGains ((size_t) numInputs * numOutputs, 0.0f),
      dbapGains ((size_t) numInputs * numOutputs, 0.0f)
{
    vbapPanner = createInner<VbapPanning> (numInputs, numOutputs, "vbap3d");
    dbapPanner = createInner<DbapPanning3D> (numInputs, numOutputs, "dbap3d");
}

VDbapPanning::~VDbapPanning() = default;

void VDbapPanning::updateSpeakers (const olv::Point3Array& speakers)
{
    centroid = speakers.getCentroid();
    maxDistance = speakers.getMaxDistance (centroid);
    dbapPanner->setSpeakersPositions (speakers);
    vbapPanner->setSpeakersPositions (speakers);
    refreshAllSources();
}

void VDbapPanning::computeGains (const olv::Point3& p, float* g, unsigned source)
{
    const unsigned n = getNumOutputs();
    float* vbap = vbapGains.data() + (size_t) n * source;
    float* dbap = dbapGains.data() + (size_t) n * source;
    const float r = (p - centroid).getDistance();
    const float m = maxDistance;

    float vbapWeight = 1.0f, dbapWeight = 0.0f;
    // Written as a negation so that NaN, like 0, selects vbap and never reaches the division
    // below.
    if (! (m > 0.0f) || r > 1.3f * m)
        vbapPanner->computeGains (p, vbap, source);
    else if (r < 0.7f * m)
    {
        dbapPanner->computeGains (p, dbap, source);
        vbapWeight = 0.0f;
        dbapWeight = 1.0f;
    }
    else
    {
        dbapPanner->computeGains (p, dbap, source);
        vbapPanner->computeGains (p, vbap, source);
        // Linear from 0 at 0.7 m to 1 at 1.3 m, so neither edge jumps. For m = 2 the zone is
        // 1.4..2.6, and r = 1.7 gives 0.3 / 1.2 = 0.25 vbap and 0.75 dbap.
        vbapWeight = (r - 0.7f * m) / (1.3f * m - 0.7f * m);
        dbapWeight = 1.0f - vbapWeight;
    }
    // A panner skipped above may have an old row, but its weight is 0.
    for (unsigned k = 0; k < n; ++k)
        g[k] = vbapWeight * vbap[k] + dbapWeight * dbap[k];
}
} // namespace Vort
