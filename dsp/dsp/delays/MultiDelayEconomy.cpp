/*
 * Keeps one delay line per channel and passes each setting down to them. A call for the whole
 * object loops over the children, while setDelay addresses a single channel. The engine lock is
 * taken where a ring may grow; other changes go straight to the children.
 */
#include "dsp/dsp/delays/MultiDelayEconomy.h"

#include "dsp/common/Exception.h"

#include <cmath>

namespace olv
{
MultiDelayEconomy::MultiDelayEconomy (unsigned numChannels, float maximumDelayMs)
    : MultichannelProcessor<DelayEconomy> (numChannels)
{
    setMaximumDelay (maximumDelayMs);
}

void MultiDelayEconomy::setDelay (unsigned channel, float ms, bool immediate)
{
    // Tested before the channel is touched, so a throw leaves it as it was; a finite negative
    // value passes and is sorted out below.
    if (! std::isfinite (ms) || ms > Delay::maximumRequestMs)
        OLV_THROW ("delay: the delay of channel " + std::to_string (channel) + " is not a finite number up to 40000 ms");
    DelayEconomy& child = *channels[channel];
    Delay& line = child.getLine();
    if (ms >= 0.0f)
    {
        if (ms > line.getMaximumDelay())
        {
            ScopedEngineLock lock (*this);
            line.setDelay (ms, immediate);
        }
        else
        {
            line.setDelay (ms, immediate);
        }
    }
    // Reached for a negative ms too: setDelay (0, -1.0f, false) leaves the delay alone and still
    // brings back the channel's mode.
    child.restoreMode();
}

void MultiDelayEconomy::setInterpolationMode (Delay::InterpolationMode mode) noexcept
{
    for (DelayEconomy* child : channels)
        child->setInterpolationMode (mode);
}

void MultiDelayEconomy::setInterpolationTime (float ms) noexcept
{
    for (DelayEconomy* child : channels)
        child->setInterpolationTime (ms);
}

void MultiDelayEconomy::setEconomy (bool on) noexcept
{
    for (DelayEconomy* child : channels)
        child->setEconomy (on);
}

void MultiDelayEconomy::setMaximumDelay (float ms)
{
    if (! std::isfinite (ms) || ms > Delay::maximumRequestMs)
        OLV_THROW ("delay: the maximum delay is not a finite number up to 40000 ms");
    ScopedEngineLock lock (*this);
    for (DelayEconomy* child : channels)
        child->setMaximumDelay (ms);
}

Vector<float> MultiDelayEconomy::getDelaysMs() const
{
    Vector<float> delays;
    delays.reserve (channels.size());
    for (const DelayEconomy* child : channels)
        delays.push_back (child->getLine().getDelayMs());
    return delays;
}

} // namespace olv
