/*
 * Applies the shared distance law with planar set, then scales the row for a source outside the
 * loudspeaker hull; a layout change must renew centroid and hull before the sources are
 * recomputed, since computeGains reads both.
 */
#include "space/pan/DbapPanning2D.h"

namespace Vort
{
DbapPanning2D::DbapPanning2D (unsigned numInputs, unsigned numOutputs) : DbapPanning (numInputs, numOutputs)
{
    applyDefaultLayout();
}

DbapPanning2D::~DbapPanning2D() = default;

void DbapPanning2D::rebuildHull()
{
    hull.compute (speakerPositions);
    hullPoints = hull.getHull();
    hullDirty = false;
}

void DbapPanning2D::updateSpeakers (const olv::Point3Array& speakers)
{
    hullDirty = true;
    centroid = speakers.getCentroid();
    rebuildHull();
    updateAllSources();
}

void DbapPanning2D::updateAllSources()
{
    refreshAllSources();
}

void DbapPanning2D::computeGains (const olv::Point3& p, float* g, unsigned source)
{
    computeDistanceGains (p, g, source, true);
    if (hullDirty)
        rebuildHull();
    if (hull.contains (p) || hullPoints.empty())
        return;
    const olv::Point3& nearest = hullPoints[hullPoints.findNearest (p)];
    const float rh = (nearest - centroid).getDistance();
    const float rs = (p - centroid).getDistance();
    // For example, rh = 2 and rs = 5 give 3 / 6 = 0.5. Adding 1 keeps the divisor from reaching 0.
    const float scale = (rh + 1.0f) / (rs + 1.0f);
    for (unsigned k = 0; k < getNumOutputs(); ++k)
        g[k] *= scale;
}
} // namespace Vort
