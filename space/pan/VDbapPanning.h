#pragma once

#include "space/pan/AmplitudePanning.h"

#include <memory>

namespace Vort
{
class DbapPanning3D;
class VbapPanning;

/** A crossfade between 3-D DBAP near the middle of the layout and 3-D VBAP
    far from it. With r the source's distance to the loudspeakers' centroid
    and m the largest distance from the centroid to a loudspeaker: DBAP alone
    below 0.7 m, VBAP alone above 1.3 m, and between them VBAP weighted
    t = (r - 0.7 m) / 0.6 m and DBAP 1 - t. Before the first layout (or with
    every loudspeaker at one point) m is 0 and every source takes VBAP.

    The two inner panners are built by name through the factory ("vbap3d"
    and "dbap3d", "direct") and serve only as gain laws with their own
    default settings; they never process audio. A planar layout is rejected
    by the VBAP part (its exception passes to the caller). */
class VDbapPanning : public AmplitudePanning
{
public:
    /** Throws olv::Exception when the factory does not give the expected
        inner panners (fewer than three loudspeakers). Allocates. */
    VDbapPanning (unsigned numInputs, unsigned numOutputs);
    ~VDbapPanning() override;

    bool isTwoDimensional() const override { return false; }
    float getMaxDistance() const noexcept { return maxDistance; }
    const olv::Point3& getCentroid() const noexcept { return centroid; }

protected:
    void updateSpeakers (const olv::Point3Array& speakers) override;
    void computeGains (const olv::Point3& position, float* gains, unsigned source) override;

private:
    float maxDistance = 0.0f;
    olv::Point3 centroid;
    std::unique_ptr<DbapPanning3D> dbapPanner;
    std::unique_ptr<VbapPanning> vbapPanner;
    olv::Vector<float> vbapGains;
    olv::Vector<float> dbapGains;
};
} // namespace Vort
