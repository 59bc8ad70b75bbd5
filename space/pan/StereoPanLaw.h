#pragma once

#include "space/pan/AmplitudePanning.h"

#include <cstdint>

namespace Vort
{
/** A classic two-loudspeaker pan law (loudspeakers at -30 and 30 degrees;
    see StereoLaws::panLawGains) with six selectable laws, law 2 (sin/cos
    -3 dB, constant power) at first. Every source is computed at
    construction.

    Its OSC side is its own: the processor's addresses ("/dsp" and those
    common to every endpoint) and "/law" with a law name (case ignored; a
    name outside the table gives law 2); the panner receiver is not used.
    Its state is the processor state followed by "/law" with the law's name. */
class StereoPanLaw : public AmplitudePanning
{
public:
    /** The laws. */
    enum LawType : int32_t
    {
        sinCos6dB = 0,
        sinCos4_5dB = 1,
        sinCos3dB = 2,
        sqrt6dB = 3,
        sqrt4_5dB = 4,
        sqrt3dB = 5
    };

    /** Allocates. */
    StereoPanLaw (unsigned numInputs, unsigned numOutputs);

    bool isTwoDimensional() const override { return true; }
    /** Stores the law; a changed law recomputes every source (ramped). */
    void setLawType (LawType law);
    LawType getLawType() const noexcept { return lawType; }

    /** The law of a name or alias, case ignored; law 2 for any other text. */
    static LawType lawFromString (const olv::String& name);
    /** The first name of the law's row, lower-cased ("sin/cos -3 db" for a
        value outside 0..5). */
    static olv::String lawToString (LawType law);

    bool processOscMessage (const olv::OSCMessage& message, int& origin) override;
    olv::OSCBundle getState() const override;

protected:
    void computeGains (const olv::Point3& position, float* gains, unsigned source) override;

private:
    LawType lawType = sinCos3dB;
};
} // namespace Vort
