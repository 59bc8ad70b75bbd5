#pragma once

#include "dsp/dsp/delays/Delay.h"
#include "dsp/math/Ramp.h"

namespace olv
{
/** A read head (tap) on a shared olv::Delay, with its own delay, glide,
    interpolation mode, allpass state and economy rule. Not a processor: it
    has its own rate (44100 Hz at first) and keeps its delay in ms across a
    rate change. It reads relative to the line's present write position, so
    the owner decides whether a block is written before or after the taps
    read it. Taps of one line share the line's per-sample delay buffer, one
    after the other; glides are read in pieces of that buffer.

    Threads. Setters on the main thread; a delay beyond the line's maximum
    grows the shared line (cleared for all its taps) under the line's engine
    lock: an owner that drives the line itself locks its own engine first.
    `process` on the audio thread, never allocating. */
class TapOutEconomy
{
public:
    /** Mode nearest, 44100 Hz, glide 30 ms, delay 0, economy on. The line is
        not owned. */
    explicit TapOutEconomy (Delay* line);

    /** Sets the delay in ms (the sign is not tested: a negative delay reads
        ahead), gliding over the interpolation time or at once; grows the line
        when ms exceeds its maximum; restores the configured mode. Throws
        olv::Exception, changing nothing, above 40 000 ms or for a value that
        is not finite. */
    void setDelay (float ms, bool immediate);

    /** The configured and active mode. */
    void setInterpolationMode (Delay::InterpolationMode mode) noexcept { configuredMode = activeMode = mode; }

    /** The glide time in ms, stored as given (<= 0 makes changes immediate).
        Throws olv::Exception for a value that is not finite. */
    void setInterpolationTime (float ms);
    float getInterpolationTime() const noexcept { return interpolationTime; }

    /** The active mode back to the configured one. */
    void resetInterpolationMode() noexcept { activeMode = configuredMode; }

    /** Switches the economy rule; off restores the configured mode. */
    void setEconomy (bool on) noexcept;
    bool getEconomy() const noexcept { return economy; }

    /** Changes the tap's rate, keeping its delay in ms (a glide to the new
        sample count); grows the line when needed; restores the mode. */
    void setSampleRate (float rate);
    float getSampleRate() const noexcept { return sampleRate; }

    /** The allpass state back to 0. */
    void clear() noexcept { allpassState = 0.0f; }

    /** The requested delay in seconds. */
    float getDelaySeconds() const noexcept;
    /** The requested delay in ms. */
    float getDelayMs() const noexcept;

    Delay::InterpolationMode getConfiguredMode() const noexcept { return configuredMode; }
    Delay::InterpolationMode getActiveMode() const noexcept { return activeMode; }
    const Ramp& getDelayRamp() const noexcept { return delay; }

    /** The economy rule (once per block). Thread: audio. */
    void applyEconomyRule() noexcept
    {
        if (economy && (Delay::isNearestMode (activeMode) || ! delay.isRamping()))
            activeMode = Delay::nearest;
    }

    /** The economy rule, then read. Thread: audio. */
    void process (float* output, unsigned n) noexcept;
    /** The economy rule, then, for a steady nearest read that lies in one
        piece of the ring, the line's own n samples that process would copy
        (valid until the line is written); null otherwise, and then process
        gives the same samples. Thread: audio. */
    const float* processInPlace (unsigned n) noexcept;

    /** For an owner that reads the line itself: the economy rule, then, for
        a steady nearest read, the delay in samples that process would read
        at (settled as process settles it) and true; false otherwise.
        Thread: audio. */
    bool getSteadyNearestDelay (float& samples) noexcept
    {
        applyEconomyRule();
        if (delay.isRamping() || ! Delay::isNearestMode (activeMode))
            return false;
        delay.advance (0); // as read does
        samples = delay.getCurrentValue();
        return true;
    }

    /** Reads n samples at the tap's steady or gliding delay relative to the
        line's write position + startOffset, without the economy rule.
        Thread: audio. */
    void read (float* output, unsigned n, uint64_t startOffset = 0) noexcept;

private:
    friend class MultiTapOutEconomy;

    Delay::InterpolationMode configuredMode = Delay::nearest;
    Delay* line;
    float sampleRate = 44100.0f;
    Delay::InterpolationMode activeMode = Delay::nearest;
    float interpolationTime = 30.0f;
    Ramp delay;
    float allpassState = 0.0f;
    bool economy = true;
};

} // namespace olv
