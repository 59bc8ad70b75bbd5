#pragma once

#include "dsp/containers/Vector.h"
#include "dsp/dsp/delays/DelayEconomy.h"
#include "dsp/dsp/multichannel/MultichannelProcessor.h"

namespace olv
{
/** n independent economy delays, one per channel, each with exactly the
    maximum delay given at construction (no allowance).

    Threads. `setDelay` beyond a line's maximum and `setMaximumDelay` grow
    rings under this object's engine lock; an owner that drives this object
    itself locks its own engine first. Glides within the maximum are plain
    stores. */
class MultiDelayEconomy : public MultichannelProcessor<DelayEconomy>
{
public:
    /** numChannels lines of maximumDelayMs. Throws olv::Exception for a
        maximum above 40 000 ms or not finite. Allocates. */
    MultiDelayEconomy (unsigned numChannels, float maximumDelayMs);

    /** Channel's delay in ms (ignored when negative), gliding or immediate;
        grows the line when needed; in every case restores the channel's
        configured mode. Throws olv::Exception, changing nothing, above
        40 000 ms or for a value that is not finite. */
    void setDelay (unsigned channel, float ms, bool immediate);

    /** The mode of every channel. */
    void setInterpolationMode (Delay::InterpolationMode mode) noexcept;
    /** The glide time of every channel (ignored unless above 0). */
    void setInterpolationTime (float ms) noexcept;
    /** The economy switch of every channel. */
    void setEconomy (bool on) noexcept;
    /** The maximum delay of every channel (clears them). Throws as
        Delay::setMaximumDelay. Thread: main, takes the engine lock. */
    void setMaximumDelay (float ms);

    /** Each channel's requested delay in ms. */
    Vector<float> getDelaysMs() const;
};

} // namespace olv
