#include "space/pan/VectorBased2DPanning.h"

#include "dsp/common/Exception.h"

namespace Vort
{
namespace
{
// Whether the origin lies inside the polygon of the ring (sorted by
// azimuth), within a squared distance of 1e-5 of its boundary: it lies
// outside exactly when two neighbours of the ring are more than half a turn
// apart with the origin farther than that from the line through them.
bool ringSurroundsOrigin (const Vbap2DLaw::Point2D* points, unsigned n) noexcept
{
    for (unsigned k = 0; k < n; ++k)
    {
        const auto& a = points[k];
        const auto& b = points[k + 1 < n ? k + 1 : 0];
        double gap = b.azimuth - a.azimuth;
        if (k + 1 == n)
            gap += 360.0;
        if (gap <= 180.0)
            continue;
        const double cross = a.x * b.y - a.y * b.x;
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length2 = dx * dx + dy * dy;
        const double distance2 = length2 > 0.0 ? cross * cross / length2 : a.x * a.x + a.y * a.y;
        if (distance2 > 1e-5)
            return false;
    }
    return true;
}
} // namespace

VectorBased2DPanning::VectorBased2DPanning (unsigned numInputs, unsigned numOutputs)
    : AmplitudePanning (numInputs, numOutputs),
      points (numOutputs),
      pairs (numOutputs),
      candidatePoints (numOutputs),
      candidatePairs (numOutputs)
{
}

VectorBased2DPanning::~VectorBased2DPanning() = default;

void VectorBased2DPanning::updateSpeakers (const olv::Point3Array& speakers)
{
    const auto n = (unsigned) std::min (speakers.size(), points.size());
    const char* rejection = nullptr;

    if (n > 2 && ! speakers.isPlanar (0.0001f))
        rejection = "cannot build a 2-D vbap: the loudspeaker setup is not planar.";

    if (rejection == nullptr)
    {
        // The new ring is built aside; the accepted one stays until it passes.
        Vbap2DLaw::buildRing (speakers.data(), n, candidatePoints.data(), candidatePairs.data());
        if (n > 2 && ! ringSurroundsOrigin (candidatePoints.data(), n))
            rejection = "invalid setup for vbap 2d: the reference position must be inside the speaker setup.";
    }

    if (rejection != nullptr)
    {
        setupValid = false;
        refreshAllSources();
        throw olv::Exception (rejection, olv::SourceLocation ("VortVbap2DPanning"));
    }

    points.swap (candidatePoints);
    pairs.swap (candidatePairs);
    setupValid = true;
    refreshAllSources();
}

void VectorBased2DPanning::computeGains (const olv::Point3& position, float* gains, unsigned)
{
    const unsigned numOutputs = getNumOutputs();
    std::fill (gains, gains + numOutputs, 0.0f);
    if (! setupValid)
        return;
    Vbap2DLaw::computePairGains (points.data(), pairs.data(), (unsigned) points.size(), position, gains, numOutputs);
    normalizeGains (gains);
}
} // namespace Vort
