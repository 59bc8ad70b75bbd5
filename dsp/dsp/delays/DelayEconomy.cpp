/*
 * Picks the line's read mode at the start of each block, then passes the samples through it. The
 * line holds the active mode, while configuredMode keeps the one to return to. Only the rule
 * lowers the mode.
 */
#include "dsp/dsp/delays/DelayEconomy.h"

namespace olv
{
DelayEconomy::DelayEconomy()
    : AudioProcessorWithOscInAudioInterrupt (1, 1), line (200.0f, Delay::linear)
{
}

void DelayEconomy::setInterpolationMode (Delay::InterpolationMode mode) noexcept
{
    configuredMode = mode;
    line.setInterpolationMode (mode);
}

void DelayEconomy::setEconomy (bool on) noexcept
{
    economy = on;
    // Switching on changes no mode here; the next block's rule does.
    if (! on)
        restoreMode();
}

void DelayEconomy::applyEconomyRule() noexcept
{
    if (! economy)
        return;
    // A nearest mode sticks even during a glide, so whoever starts one must call restoreMode
    // first, or it is read without interpolation.
    const bool nearestMode = Delay::isNearestMode (line.getInterpolationMode());
    if (nearestMode || ! line.getDelayRamp().isRamping())
        line.setInterpolationMode (Delay::nearest);
}

void DelayEconomy::processChannel (float* output, const float* input, unsigned n) noexcept
{
    applyEconomyRule();
    line.processChannel (output, input, n);
}

void DelayEconomy::processChannelScaled (float* output, const float* input, float gain, unsigned n) noexcept
{
    applyEconomyRule();
    line.processChannelScaled (output, input, gain, n);
}

void DelayEconomy::process (float** outputs, float** inputs, unsigned n)
{
    applyEconomyRule();
    line.process (outputs, inputs, n);
}

void DelayEconomy::sampleRateChanged (float newRate)
{
    line.setSampleRate (newRate);
    // With no glide running, the next block selects nearest again.
    restoreMode();
}

void DelayEconomy::bufferSizeChanged (unsigned newSize)
{
    line.setBufferSize (newSize);
    restoreMode();
}

void DelayEconomy::clearState()
{
    line.clear();
}

} // namespace olv
