/*
 * Turns a source's distances to the loudspeakers into one row of gains and keeps the spread
 * settings that soften those distances. The setters convert percent to a fraction before they lock
 * and store, so a refused value leaves the spreads as they were. Subclasses keep the centroid up
 * to date and call computeDistanceGains, which reads positions, centroid and spreads without
 * changing them.
 */
#include "space/pan/DbapPanning.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
namespace
{
// Bounds the raw gain of a source on a loudspeaker: at distance 0 it is 1 / sqrt (1e-10) = 100000,
// not infinity.
constexpr float kFloor = 1e-10f;

float square (float v) noexcept { return v * v; }
} // namespace

DbapPanning::DbapPanning (unsigned numInputs, unsigned numOutputs)
    : AmplitudePanning (numInputs, numOutputs), sourceBlur (numInputs, 0.0f), spreadByDirection (numInputs)
{
}

DbapPanning::~DbapPanning() = default;

float DbapPanning::fractionOf (float percent)
{
    checkFinite (percent, "spread");
    return std::min (std::max (percent, 0.0f), 100.0f) * 0.01f;
}

void DbapPanning::updateAllSources()
{
    refreshAllSources();
}

void DbapPanning::setDbapMode (const int32_t& mode)
{
    ScopedEngineLock lock (*this);
    dbapMode = mode;
    updateAllSources();
}

void DbapPanning::setSourceSpread (unsigned source, float percent)
{
    const float fraction = fractionOf (percent);
    ScopedEngineLock lock (*this);
    sourceBlur[source] = fraction;
    updateAllSources();
}

void DbapPanning::setSpread (float percent)
{
    const float fraction = fractionOf (percent);
    ScopedEngineLock lock (*this);
    for (auto& blur : sourceBlur)
    {
        blur = fraction;
        updateAllSources();
    }
}

void DbapPanning::setSpreadByDirection (const SpreadByDirection& values)
{
    const SpreadByDirection f { fractionOf (values.x), fractionOf (values.y), fractionOf (values.z) };
    ScopedEngineLock lock (*this);
    for (auto& entry : spreadByDirection)
        entry = f;
    updateAllSources();
}

void DbapPanning::setSpreadByDirection (unsigned i, const SpreadByDirection& values)
{
    const SpreadByDirection f { fractionOf (values.x), fractionOf (values.y), fractionOf (values.z) };
    ScopedEngineLock lock (*this);
    spreadByDirection[i] = f;
    updateAllSources();
}

void DbapPanning::computeDistanceGains (const olv::Point3& p, float* g, unsigned source, bool planar) const noexcept
{
    const unsigned n = std::min (getNumOutputs(), (unsigned) speakerPositions.size());
    const olv::Point3& c = centroid;
    const float dc2 = square (p.x - c.x) + square (p.y - c.y) + (planar ? 0.0f : square (p.z - c.z));
    const float b = sourceBlur[source];
    const SpreadByDirection& s = spreadByDirection[source];

    float sum = 0.0f;
    for (unsigned k = 0; k < n; ++k)
    {
        const olv::Point3& sk = speakerPositions[k];
        float d2;
        if (dbapMode == 1)
            d2 = square ((1.0f - s.x) * (p.x - sk.x)) + square ((1.0f - s.y) * (p.y - sk.y))
               + square ((1.0f - s.z) * (p.z - sk.z));
        else
        {
            const float dk2 = square (p.x - sk.x) + square (p.y - sk.y) + (planar ? 0.0f : square (p.z - sk.z));
            d2 = (1.0f - b) * dk2 + b * dc2;
        }
        // The raw gain is 1 / d and sum collects its square. Distances 1 and 2 give 1 and 0.5, sum
        // 1.25 and scale 0.894, so the final gains are 0.894 and 0.447, whose squares add up to 1.
        g[k] = 1.0f / std::sqrt (d2 + kFloor);
        sum += 1.0f / (d2 + kFloor);
    }
    // Without loudspeakers sum is 0 and scale infinite, but the loop that uses it does not run.
    const float scale = 1.0f / std::sqrt (sum);
    for (unsigned k = 0; k < n; ++k)
        g[k] *= scale;
    // Outputs that have no loudspeaker position are silenced.
    for (unsigned k = n; k < getNumOutputs(); ++k)
        g[k] = 0.0f;
}
} // namespace Vort
