/*
 * Moves a value to a target in a straight line over a number of samples. The setters turn a time
 * in milliseconds into a sample count and store start, target, length and remaining; process uses
 * up remaining block by block and advances current. getValueAt looks ahead from the same state
 * without changing it.
 */
#include "dsp/math/Ramp.h"

#include "dsp/common/Version.h"
#include "dsp/math/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace olv {

namespace {

/** Nearest sample count (ties to even); negatives give 0. */
uint64_t toSampleCount (float samples) noexcept
{
    const long long rounded = std::llrint (samples);
    return rounded > 0 ? static_cast<uint64_t> (rounded) : 0;
}

} // namespace

Ramp::Ramp() noexcept
    : sampleRate (getDefaultSampleRate())
{
}

void Ramp::setRampTime (float ms) noexcept
{
    rampTimeMs = std::max (ms, 0.0f);
}

void Ramp::setTarget (float value, bool immediately) noexcept
{
    if (immediately)
    {
        start = current = target = value;
        increment = 0.0f;
        remaining = length = 0;
        return;
    }
    rampTo (value, rampTimeMs);
}

// The time is kept for later setTarget calls too. A time of 0 goes through the immediate branch of
// setTarget, which returns without calling back here.
void Ramp::rampTo (float value, float ms) noexcept
{
    const float time = std::max (ms, 0.0f);
    rampTimeMs = time;
    if (time == 0.0f)
    {
        setTarget (value, true);
        return;
    }
    start = current;
    target = value;
    // 10 ms at 48000 Hz gives 480 samples. A time that rounds to 0 samples leaves current alone,
    // and the next process call with samples to write jumps to the target.
    const uint64_t n = toSampleCount (time * 0.001f * sampleRate);
    length = remaining = n;
    increment = n > 0 ? (target - current) / static_cast<float> (n) : 0.0f;
}

void Ramp::setSampleRate (float newRate) noexcept
{
    if (! std::isfinite (newRate) || newRate <= 0.0f || newRate == sampleRate)
        return;
    const float oldRate = sampleRate;
    sampleRate = newRate;
    // Sample counts are rescaled so the time stays the same: 480 samples at 48000 Hz become 960 at
    // 96000 Hz.
    length = toSampleCount (static_cast<float> (length) * 1000.0f / oldRate * 0.001f * newRate);
    if (remaining > 0)
    {
        remaining = toSampleCount (static_cast<float> (remaining) * 1000.0f / oldRate * 0.001f * newRate);
        if (remaining != 0)
            increment = (target - current) / static_cast<float> (remaining);
        else
            current = target;
    }
}

void Ramp::process (float* output, uint64_t n) noexcept
{
    uint64_t written = 0;
    while (written < n)
    {
        if (remaining == 0)
        {
            if (current != target)
                current = target;
            VectorOps::fill (output + written, current, n - written);
            return;
        }
        const uint64_t k = std::min (n - written, remaining);
        // The run's last sample is the target itself, not the sum of increments.
        const float end = k == remaining ? target : current + static_cast<float> (k) * increment;
        float* out = output + written;
        if (k > 1)
        {
            // The run starts on current and ends on end, hence k - 1 steps: from 0 to 1 in 4
            // samples gives 0, 0.333, 0.667, 1. A run of one sample skips this division and writes
            // only end.
            const float step = (end - current) / static_cast<float> (k - 1);
            for (uint64_t i = 0; i + 1 < k; ++i)
                out[i] = current + static_cast<float> (i) * step;
        }
        out[k - 1] = end;
        remaining -= k;
        current = end;
        written += k;
    }
}

float Ramp::getValueAt (uint64_t k) const noexcept
{
    if (length == 0)
        return current;
    const uint64_t m = std::min (k, remaining);
    if (m == remaining)
        return target;
    // The fraction is the part of length already done after m more samples: with start 0, target
    // 1, length 4 and remaining 4, k = 1 gives 1 - 3/4 = 0.25.
    return start + (1.0f - static_cast<float> (remaining - m) / static_cast<float> (length)) * (target - start);
}

} // namespace olv
