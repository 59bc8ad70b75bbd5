/*
 * Applies the shared distance law over all three axes, with no hull and no attenuation beyond it.
 */
#include "space/pan/DbapPanning3D.h"

namespace Vort
{
DbapPanning3D::DbapPanning3D (unsigned numInputs, unsigned numOutputs) : DbapPanning (numInputs, numOutputs) {}

DbapPanning3D::~DbapPanning3D() = default;

void DbapPanning3D::updateSpeakers (const olv::Point3Array& speakers)
{
    // Must precede the update, because the plain spread blends towards this point.
    centroid = speakers.getCentroid();
    updateAllSources();
}

void DbapPanning3D::updateAllSources()
{
    refreshAllSources();
}

void DbapPanning3D::computeGains (const olv::Point3& p, float* g, unsigned source)
{
    computeDistanceGains (p, g, source, false);
}
} // namespace Vort
