/*
 * Lets a test see what the Pan base passes on to its update hooks. Source updates are appended in
 * call order, while loudspeaker updates are counted and only the latest layout is kept. The other
 * setters just store their value for the matching getter, and both process methods leave the
 * output buffers untouched.
 */
#pragma once

// A panner that records the calls its base makes.

#include "space/pan/Pan.h"

#include "dsp/common/Exception.h"

#include <vector>

namespace pantest
{
struct SpyPanner : Vort::Pan
{
    struct SourceCall { unsigned source; olv::Point3 position; bool immediate; };

    // Updates made while the base constructor runs are not recorded, since virtual calls do not
    // reach this class until then.
    SpyPanner (unsigned numInputs, unsigned numOutputs) : Vort::Pan (numInputs, numOutputs) {}

    void process (float**, float**, unsigned) override {}
    void processAccumulate (float**, float**, unsigned) override {}
    bool isTwoDimensional() const override { return false; }

    void setListenerOrientation (const olv::Quaternion& q) override { orientation = q; }
    const olv::Quaternion& getListenerOrientation() const override { return orientation; }

    void setCrossfadeType (const olv::Crossfade::Type& t) override { crossfade = t; }
    olv::Crossfade::Type getCrossfadeType() const override { return crossfade; }
    void setDelayInterpolationMode (const olv::Delay::InterpolationMode& m) override { delayMode = m; }
    olv::Delay::InterpolationMode getDelayInterpolationMode() const override { return delayMode; }

    void updateSource (unsigned source, const olv::Point3& position, bool immediate) override
    {
        sourceCalls.push_back ({ source, position, immediate });
    }
    void updateSpeakers (const olv::Point3Array& speakers) override
    {
        // Counted and stored before the throw, so a rejected layout is recorded too.
        ++speakerCalls;
        lastLayout = speakers;
        if (rejectLayouts)
            OLV_THROW ("layout rejected");
    }

    std::vector<SourceCall> sourceCalls;
    int speakerCalls = 0;
    olv::Point3Array lastLayout;
    bool rejectLayouts = false;
    olv::Quaternion orientation;
    olv::Crossfade::Type crossfade = olv::Crossfade::linear;
    olv::Delay::InterpolationMode delayMode = olv::Delay::allpass;
};
} // namespace pantest
