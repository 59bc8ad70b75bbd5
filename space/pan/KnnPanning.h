#pragma once

#include "dsp/geometry/KdTree.h"
#include "space/pan/AmplitudePanning.h"

#include <utility>

namespace Vort
{
/** Feeds the k loudspeakers nearest to the source position (full 3-D
    distances, a k-d tree search), each in inverse proportion to its
    distance (floored at 1e-10), the row normalised to unit power; k per
    source, 1 at first, clamped to 1..numOutputs. Two-dimensional (for the
    spread) when every loudspeaker lies within 0.5 degrees of the horizontal
    plane. Starts on the default layout of its count.

    The search results are sized ahead: moving a source allocates nothing. */
class KnnPanning : public AmplitudePanning
{
public:
    /** Allocates. */
    KnnPanning (unsigned numInputs, unsigned numOutputs);
    ~KnnPanning() override;

    /** k clamped to 1..numOutputs, then the source is recomputed (also when
        k is unchanged). */
    void setSourceNeighbourCount (unsigned source, unsigned k) override;
    unsigned getSourceNeighbourCount (unsigned source) const noexcept { return neighbourCounts[source]; }
    bool isTwoDimensional() const override;

protected:
    /** Rebuilds the tree (none for a single loudspeaker), then every source.
        Allocates. */
    void updateSpeakers (const olv::Point3Array& speakers) override;
    void computeGains (const olv::Point3& position, float* gains, unsigned source) override;

private:
    olv::Vector<unsigned> neighbourCounts;
    olv::KdTreeHelper::KdTree tree;
    bool treeBuilt = false;
    olv::Vector<unsigned> nearestIndices;
    olv::Vector<float> nearestDistances;
    olv::Vector<std::pair<float, unsigned>> searchWork;
};
} // namespace Vort
