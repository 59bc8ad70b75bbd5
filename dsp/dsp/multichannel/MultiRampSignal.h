#pragma once

#include "dsp/dsp/multichannel/MultichannelProcessor.h"
#include "dsp/dsp/multichannel/RampSignal.h"

namespace olv
{
/** One ramped gain per channel (gain 1 at first): output c = input c times
    channel c's gain ramp; in place allowed. */
class MultiRampSignal : public MultichannelProcessor<RampSignal>
{
public:
    explicit MultiRampSignal (unsigned numChannels) : MultichannelProcessor<RampSignal> (numChannels) {}

    /** The ramp time (ms) of every channel. */
    void setRampTime (float ms)
    {
        for (RampSignal* child : channels)
            child->setRampTime (ms);
    }

    /** The target gain of every channel, at once or ramped. */
    void setTarget (float value, bool immediate)
    {
        callOnAllChildren (&RampSignal::setTarget, value, immediate);
    }
};

} // namespace olv
