/*
 * Spreads each source over the loudspeakers by horizontal angle and evens out crowded layouts.
 * updateSpeakers stores the angles and crowding weights that computeGains later divides by, so it
 * refreshes the sources last. The raw and corrected gains are members used as scratch, overwritten
 * by each computeGains call.
 */
#include "space/pan/SPCAmplitudePanning.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
SPCAmplitudePanning::SPCAmplitudePanning (unsigned numInputs, unsigned numOutputs)
    : AmplitudePanning (numInputs, numOutputs),
      speakerAngles (numOutputs, 0.0f),
      speakerWeights (numOutputs, 0.0f),
      rawGains (numOutputs, 0.0f),
      correctedGains (numOutputs, 0.0f)
{
    applyDefaultLayout();
}

SPCAmplitudePanning::~SPCAmplitudePanning() = default;

void SPCAmplitudePanning::updateSpeakers (const olv::Point3Array& speakers)
{
    const auto n = (unsigned) std::min (speakers.size(), speakerAngles.size());
    for (unsigned k = 0; k < n; ++k)
        speakerAngles[k] = std::atan2 (speakers[k].y, speakers[k].x);
    // A second pass, because each weight needs the angles of the whole layout. Four loudspeakers
    // 90 degrees apart sum to 2 + 1 + 0 + 1 = 4, so each weight is 2.
    for (unsigned k = 0; k < n; ++k)
    {
        float sum = 0.0f;
        for (unsigned j = 0; j < n; ++j)
            sum += std::cos (speakerAngles[k] - speakerAngles[j]) + 1.0f;
        speakerWeights[k] = 0.5f * sum;
    }
    refreshAllSources();
}

void SPCAmplitudePanning::computeGains (const olv::Point3& p, float* g, unsigned)
{
    const unsigned n = getNumOutputs();
    if (n == 0)
        return;
    const float a = std::atan2 (p.y, p.x);
    float energy = 0.0f;
    for (unsigned k = 0; k < n; ++k)
    {
        rawGains[k] = 0.5f * (std::cos (speakerAngles[k] - a) + 1.0f);
        // Each weight holds its own term, 1, so it is at least 1 once a
        // layout is given; before that the cardioid stands uncorrected.
        correctedGains[k] = speakerWeights[k] > 0.0f ? rawGains[k] / speakerWeights[k] : rawGains[k];
        energy += correctedGains[k] * correctedGains[k];
    }
    if (! (energy > 0.0f))
    {
        const float even = 1.0f / std::sqrt ((float) n);
        std::fill (g, g + n, even);
        return;
    }
    // With that square layout and a source on one loudspeaker, the corrected gains 0.5, 0.25, 0,
    // 0.25 have energy 0.375 and become about 0.816, 0.408, 0, 0.408.
    for (unsigned k = 0; k < n; ++k)
        g[k] = std::sqrt (correctedGains[k] * correctedGains[k] / energy);
}
} // namespace Vort
