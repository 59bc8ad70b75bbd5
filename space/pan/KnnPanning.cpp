/*
 * Turns a source position into loudspeaker gains by searching a k-d tree for the nearest
 * loudspeakers and weighting them by inverse distance. A layout change rebuilds the tree before
 * the sources are refreshed, because their gains are read from it. The search buffers are shared
 * by the sources and overwritten by each computation.
 */
#include "space/pan/KnnPanning.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
KnnPanning::KnnPanning (unsigned numInputs, unsigned numOutputs)
    : AmplitudePanning (numInputs, numOutputs),
      neighbourCounts (numInputs, 1u),
      nearestIndices (numOutputs),
      nearestDistances (numOutputs),
      searchWork (numOutputs)
{
    applyDefaultLayout();
}

KnnPanning::~KnnPanning() = default;

void KnnPanning::setSourceNeighbourCount (unsigned source, unsigned k)
{
    ScopedEngineLock lock (*this);
    // The inner maximum keeps the upper bound at 1 even with no outputs.
    neighbourCounts[source] = std::min (std::max (k, 1u), std::max (getNumOutputs(), 1u));
    updateSource (source, sourcePositions[source], false);
}

bool KnnPanning::isTwoDimensional() const
{
    return speakerPositions.isHorizontal (0.5f);
}

void KnnPanning::updateSpeakers (const olv::Point3Array& speakers)
{
    if (speakers.size() > 1)
    {
        tree.build (speakers);
        treeBuilt = true;
    }
    refreshAllSources();
}

void KnnPanning::computeGains (const olv::Point3& p, float* g, unsigned source)
{
    const unsigned n = getNumOutputs();
    if (n == 1)
    {
        g[0] = 1.0f;
        return;
    }
    std::fill (g, g + n, 0.0f);
    if (! treeBuilt)
        return;
    tree.findKNearest (p, neighbourCounts[source], nearestIndices, nearestDistances, searchWork);
    float energy = 0.0f;
    for (size_t j = 0; j < nearestIndices.size(); ++j)
    {
        const float gain = 1.0f / std::max (nearestDistances[j], 1e-10f);
        g[nearestIndices[j]] = gain;
        energy += gain * gain;
    }
    // Distances 1 and 2 give gains 1 and 0.5, energy 1.25 and scale 0.894, so the row ends as
    // 0.894 and 0.447.
    const float scale = 1.0f / std::max (std::sqrt (energy), 1e-20f);
    for (size_t j = 0; j < nearestIndices.size(); ++j)
        g[nearestIndices[j]] *= scale;
}
} // namespace Vort
