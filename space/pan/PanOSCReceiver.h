#pragma once

#include "dsp/osc/OscInterface.h"

namespace Vort
{
class Pan;

/** The OSC address space of every panner. Each Vort::Pan embeds one and
    hands it every message and every state request; the receiver turns the
    messages into calls of the panner's operations. It answers the
    addresses common to every endpoint and the processor addresses under
    "/dsp" of its panner.

    Thread: the one that delivers the message (the audio thread at the start
    of a block for the pending bundle); no lock of its own. */
class PanOSCReceiver : public olv::OscInterface
{
public:
    /** A receiver for the panner that embeds it. */
    explicit PanOSCReceiver (Pan& owner) noexcept : panner (owner) {}
    ~PanOSCReceiver() override;

    /** Offers the message to the handlers in order; true when one took it. */
    bool processOscMessage (const olv::OSCMessage& message, int& origin) override;
    /** The panner's processor state ("/dsp"). */
    olv::OSCBundle getState() const override;
    void willLoadPreset() override {}
    void didLoadPreset() override {}

private:
    Pan& panner;
};
} // namespace Vort
