#pragma once

#include "dsp/geometry/ConvexHull2D.h"
#include "space/pan/DbapPanning.h"

namespace Vort
{
/** DBAP in the horizontal plane: the plain distances over x and y, and a
    source outside the loudspeakers' convex hull attenuated by
    (rh + 1) / (rs + 1), rh being the distance from the centroid to the hull
    point nearest to the source and rs the source's distance to the
    centroid. Starts on the default layout of its count. */
class DbapPanning2D : public DbapPanning
{
public:
    /** Allocates. */
    DbapPanning2D (unsigned numInputs, unsigned numOutputs);
    ~DbapPanning2D() override;

    bool isTwoDimensional() const override { return true; }
    /** The hull polygon of the current layout. */
    const olv::Point3Array& getHullPoints() const noexcept { return hullPoints; }

protected:
    /** New centroid and hull, then every source. Allocates (the hull). */
    void updateSpeakers (const olv::Point3Array& speakers) override;
    void computeGains (const olv::Point3& position, float* gains, unsigned source) override;
    void updateAllSources() override;

private:
    void rebuildHull();

    olv::ConvexHull2D hull;
    olv::Point3Array hullPoints;
    bool hullDirty = true;
};
} // namespace Vort
