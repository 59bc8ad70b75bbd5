#pragma once

#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"
#include "dsp/dsp/delays/Delay.h"

namespace olv
{
/** One delay line with the economy rule: while its delay does not glide it
    is read with the cheap "nearest" mode, and the configured mode is used
    only for the length of a glide plus the rest of the block in which the
    glide ends.

    The rule runs once at the start of each block: when economy is on and
    either the active mode is nearest (or nearestXfade) or no glide runs, the
    line's mode becomes nearest. Every operation that starts a glide or
    changes the rate, block size, mode or economy switch restores the
    configured mode. The line (200 ms, "linear" at first) carries the active
    mode. */
class DelayEconomy : public AudioProcessorWithOscInAudioInterrupt
{
public:
    /** Mode "linear", economy on, a 200 ms line. */
    DelayEconomy();

    /** The configured mode, also made the active one. */
    void setInterpolationMode (Delay::InterpolationMode mode) noexcept;
    Delay::InterpolationMode getConfiguredMode() const noexcept { return configuredMode; }

    /** The glide time (ms) when above 0. */
    void setInterpolationTime (float ms) noexcept { line.setInterpolationTime (ms); }

    /** Switches the economy rule; off restores the configured mode. */
    void setEconomy (bool on) noexcept;
    bool getEconomy() const noexcept { return economy; }

    /** The line's maximum delay (clears it). Throws as Delay::setMaximumDelay.
        Thread: main; the owner locks its engine first. */
    void setMaximumDelay (float ms) { line.setMaximumDelay (ms); }

    /** Makes the active mode the configured one again. */
    void restoreMode() noexcept { line.setInterpolationMode (configuredMode); }

    /** The economy rule, once per block. Thread: audio. */
    void applyEconomyRule() noexcept;

    /** The rule, then one block through the line. Thread: audio. */
    void processChannel (float* output, const float* input, unsigned n) noexcept;
    /** processChannel of input[i] * gain (Delay::processChannelScaled). */
    void processChannelScaled (float* output, const float* input, float gain, unsigned n) noexcept;

    /** The line. */
    Delay& getLine() noexcept { return line; }
    const Delay& getLine() const noexcept { return line; }

    void process (float** outputs, float** inputs, unsigned n) override;
    void sampleRateChanged (float newRate) override;
    void bufferSizeChanged (unsigned newSize) override;
    void clearState() override;

private:
    Delay::InterpolationMode configuredMode = Delay::linear;
    Delay line;
    bool economy = true;
};

} // namespace olv
