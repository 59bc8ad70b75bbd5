#pragma once

#include "dsp/geometry/Point3Array.h"
#include "dsp/osc/OscInterface.h"

namespace Vort
{
class Pan;

/** The OSC address space of every panner. Each Vort::Pan embeds one and
    hands it every message and every state request; the receiver turns the
    messages into calls of the panner's operations: the addresses common to
    every endpoint and those under "/dsp", then "/source/i/..." (mute,
    spread, a position in any coordinate format), "/speaker/j/<format>",
    "/speakers/<format>" (a flat list of every loudspeaker), the two counts,
    "/hrtf" and "/load" (queued on the HRTF loader's thread for a binaural
    panner), the listener, ITD, crossfade and interpolation settings
    ("/itd/interpolation/..." as "/interpolation/..."). Source and
    loudspeaker indices are 1-based in addresses.

    Source and loudspeaker messages allocate nothing when they succeed.

    Thread: the one that delivers the message (the audio thread at the start
    of a block for the pending bundle); no lock of its own. */
class PanOSCReceiver : public olv::OscInterface
{
public:
    /** A receiver for the panner that embeds it (built after the panner's
        processor part, whose counts it reads). Allocates. */
    explicit PanOSCReceiver (Pan& owner);
    ~PanOSCReceiver() override;

    /** Offers the message to the handlers in order; true when one took it. */
    bool processOscMessage (const olv::OSCMessage& message, int& origin) override;
    /** The processor state ("/dsp"), the source count, positions ("aed")
        and mutes, then for a binaural panner its set, ITD, interpolation,
        crossfade and listener settings, for any other the loudspeaker count
        and positions (none for the hoa2d, hoa3d, aep2d and aep3d types).
        Allocates. */
    olv::OSCBundle getState() const override;
    void willLoadPreset() override {}
    void didLoadPreset() override {}

private:
    bool processSourceMessage (const olv::OSCMessage& message, bool& handled);
    bool processSpeakerMessage (const olv::OSCMessage& message, bool& handled);
    bool processSpeakersMessage (const olv::OSCMessage& message, bool& handled);
    bool processSettingMessage (const olv::OSCMessage& message);

    Pan& panner;
    /** The layout being assembled by loudspeaker messages (numOutputs points). */
    olv::Point3Array speakerWork;
};
} // namespace Vort
