/*
 * Computes the filter gains, input gain, glide times and block limits of a late reverb from
 * delays, decay times, distance and sample rate. No state is kept between calls. reverbInputGain
 * builds on reverbLoopEnergy; the other functions stand alone.
 */
#include "space/reverb/ReverbLaws.h"

#include <algorithm>
#include <cmath>

namespace Vort
{

olv::HLShelfParameters reverbDecayShelf (float delaySeconds, float decaySeconds,
                                         const ReverbDecayParameters& decay) noexcept
{
    const float d = std::min (std::max (delaySeconds, 0.0f), 1.5000001f);
    // A 0.05 s line with a 2 s decay loses 1.5 dB per pass; a trh of 0.5 doubles that to 3 dB.
    const float a = -60.0f * d / decaySeconds;
    return { 0.0f, a / decay.trl, a / decay.trm, a / decay.trh, decay.fl, decay.fh };
}

float reverbLoopEnergy (const float* delaysSeconds, unsigned numLines, float tr0Seconds) noexcept
{
    const float perMs = ::powf (10.0f, -0.006f / tr0Seconds);
    float S = 0.0f;
    for (unsigned c = 0; c < numLines; ++c)
        S += ::powf (perMs, 1000.0f * delaysSeconds[c]);
    return S;
}

float reverbInputGain (const float* delaysSeconds, unsigned numLines, float tr0Seconds) noexcept
{
    const float S = reverbLoopEnergy (delaysSeconds, numLines, tr0Seconds);
    const float g = std::sqrt (static_cast<float> (numLines) / S - 1.0f);
    // A very long decay brings S up to numLines and the root to 0, so the floor applies. NaN needs
    // its own test because it fails every comparison.
    return std::isnan (g) || g < reverbMinimumInputGain ? reverbMinimumInputGain : g;
}

float reverbTr0GlideMs (float fromSeconds, float toSeconds) noexcept
{
    const float change = toSeconds - fromSeconds;
    // Negated so that NaN also means no glide.
    if (! (std::fabs (change) >= 0.01f))
        return -1.0f;
    if (change < 0.0f)
        return 50.0f;
    return std::min (std::max (change * 1000.0f, 500.0f), 5000.0f);
}

unsigned reverbSubBlockLimit (float minDelayMs, float sampleRate) noexcept
{
    const float samples = minDelayMs * 0.001f * sampleRate;
    if (! (samples >= 1.0f))
        return 1;
    // Compared before the cast, so a huge value never reaches the integer conversion.
    return samples >= 64.0f ? 64u : static_cast<unsigned> (samples);
}

float reverbLowestDelayMs (float sampleRate) noexcept
{
    return 64000.0f / sampleRate;
}

float airAbsorptionCutoff (float cutoffHz, float sampleRate) noexcept
{
    return std::min (std::max (cutoffHz, 0.0f), sampleRate / std::sqrt (10.0f));
}

olv::HLShelfParameters airAbsorptionShelf (float distanceMetres, float cutoffHz) noexcept
{
    const float d = std::min (std::fabs (distanceMetres), airAbsorptionMaximumDistance);
    const float k = cutoffHz / 1000.0f;
    // 10 m at 10 kHz gives -2 dB.
    const float Gh = d * 100.0f * (-0.00002f) * (k * k);
    return { 0.0f, 0.0f, Gh * 0.001f, Gh, cutoffHz / std::sqrt (1000.0f), cutoffHz };
}

} // namespace Vort
