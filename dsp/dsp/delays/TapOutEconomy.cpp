/*
 * Reads one output from a delay line given by pointer, which several taps can share. The delay is
 * kept as a glide in samples and converted from and to ms with the current rate. A steady delay is
 * read in one call, a gliding one in chunks.
 */
#include "dsp/dsp/delays/TapOutEconomy.h"

#include "dsp/common/Exception.h"

#include <algorithm>
#include <cmath>

namespace olv
{
TapOutEconomy::TapOutEconomy (Delay* sharedLine)
    : line (sharedLine)
{
    delay.setSampleRate (sampleRate);
}

void TapOutEconomy::setDelay (float ms, bool immediate)
{
    if (! std::isfinite (ms) || ms > Delay::maximumRequestMs)
        OLV_THROW ("tap: the delay is not a finite number up to 40000 ms");
    // The ring grows before the glide gets its target, so that the target lies within the line.
    line->ensureMaximumDelay (ms);
    // 10 ms at 48000 Hz becomes a target of 480 samples; an immediate change is a glide of length
    // 0.
    delay.rampTo (ms * 0.001f * sampleRate, immediate ? 0.0f : interpolationTime);
    activeMode = configuredMode;
}

void TapOutEconomy::setInterpolationTime (float ms)
{
    if (! std::isfinite (ms))
        OLV_THROW ("tap: the interpolation time is not a finite number");
    interpolationTime = ms;
}

void TapOutEconomy::setEconomy (bool on) noexcept
{
    economy = on;
    if (! on)
        activeMode = configuredMode;
}

void TapOutEconomy::setSampleRate (float rate)
{
    // Taken while sampleRate still holds the old rate: 480 samples at 48000 Hz are 10 ms, which
    // become 960 at 96000 Hz.
    const float ms = delay.getTargetValue() * 1000.0f / sampleRate;
    sampleRate = rate;
    delay.setSampleRate (rate);
    line->ensureMaximumDelay (ms);
    delay.rampTo (ms * 0.001f * rate, interpolationTime);
    activeMode = configuredMode;
}

float TapOutEconomy::getDelaySeconds() const noexcept
{
    return delay.getTargetValue() * 1000.0f / sampleRate * 0.001f;
}

float TapOutEconomy::getDelayMs() const noexcept
{
    return delay.getTargetValue() * 1000.0f / sampleRate;
}

void TapOutEconomy::process (float* output, unsigned n) noexcept
{
    applyEconomyRule();
    read (output, n);
}

const float* TapOutEconomy::processInPlace (unsigned n) noexcept
{
    float samples = 0.0f;
    return getSteadyNearestDelay (samples) ? line->findNearestSpan (n, samples) : nullptr;
}

void TapOutEconomy::read (float* output, unsigned n, uint64_t startOffset) noexcept
{
    if (! delay.isRamping())
    {
        delay.advance (0); // a glide of 0 samples lands on its target
        if (Delay::isNearestMode (activeMode))
            line->readNearest (output, n, delay.getCurrentValue(), startOffset);
        else
            line->readConstant (output, n, delay.getCurrentValue(), activeMode, allpassState, startOffset);
        return;
    }
    float* delays = line->getDelayBuffer();
    const unsigned step = static_cast<unsigned> (line->getDelayBufferSize());
    for (unsigned done = 0; done < n;)
    {
        const unsigned m = std::min (step, n - done);
        // The glide itself stands still during the loop; done places each chunk within the block
        // of n, and delay advances once at the end.
        Delay::glideValues (delay, n, done, delays, m);
        line->readRamped (output + done, delays, m, activeMode, allpassState, startOffset + done);
        done += m;
    }
    delay.advance (n);
}

} // namespace olv
