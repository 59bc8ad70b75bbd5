// Fuzz target: OSC 1.0 packets read by the packet reader and posted to the
// pending bundle of a reverberator engine (Vort::OrvelVerb, 8 internal
// channels, configured for 2 sources on 4 loudspeakers at 48 kHz), which
// delivers them at the start of the next block; one block of an impulse is
// then rendered through the processor driver. Every input gets a new engine,
// so that a finding replays alone. Packets the reader refuses end in an
// olv::Exception. Preset files are outside this target (any address with a
// part matching "preset" is dropped). A crash, a sanitizer report, a parameter record
// or position that is not finite, or a rendered sample that is not finite,
// is a finding.
#include "dsp/common/Exception.h"
#include "dsp/osc/OscAddress.h"
#include "dsp/osc/OscInputStream.h"
#include "space/reverb/OrvelVerb.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
constexpr unsigned numSources = 2, numSpeakers = 4, block = 64;

void checkShelf (const olv::HLShelfParameters& p)
{
    const char* name = nullptr;
    float value = 0.0f;
    if (! p.findNonFinite (name, value)) // true when all six are finite
        std::abort();
}

void checkFinite (float v)
{
    if (! std::isfinite (v))
        std::abort();
}

void checkEngine (const Vort::OrvelVerb& engine)
{
    const auto& p = engine.getParameters();
    checkShelf (p.direct);
    checkShelf (p.room);
    checkShelf (p.early.filter);
    checkShelf (p.cluster.filter);
    for (float v : { p.early.start, p.early.end, p.early.distribution, p.early.width, p.early.shape,
                     p.cluster.start, p.cluster.end, p.cluster.distribution, p.tr0, p.reverbStart,
                     p.modalDensity, p.reverbGain, p.trl, p.trm, p.trh, p.fl, p.fh })
        checkFinite (v);
    for (const auto& q : engine.getSourcePositions())
        if (! q.isFinite())
            std::abort();
    for (const auto& q : engine.getSpeakersPositions())
        if (! q.isFinite())
            std::abort();
}

/** Any address with a part that matches "preset" (wildcards included), so
    that neither "/preset/..." nor "/set/p*t/export" reaches a file. */
bool isPresetAddress (const olv::OSCMessage& m)
{
    for (const auto& part : m.getAddress().getParts())
        if (olv::matchOscPattern (part, "preset"))
            return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    olv::OSCBundle packet;
    try
    {
        packet = olv::OscInputStream::readPacket (data, size);
    }
    catch (const olv::Exception&)
    {
        return 0;
    }

    olv::OSCBundle messages;
    const auto flat = packet.flattened();
    for (const auto& element : flat.getElements())
        if (element.isMessage() && ! isPresetAddress (element.getMessage()))
            messages.addMessage (element.getMessage());

    // A supported configuration must configure; an engine that supports
    // none (a build without the engine's body) leaves nothing to fuzz.
    if (! Vort::OrvelVerb::isConfigurationSupported (numSources, numSpeakers, 8))
        return 0;
    Vort::OrvelVerb engine (8);
    engine.configure (48000.0f, block, numSources, numSpeakers);
    if (! engine.isConfigured())
        std::abort();
    engine.completeTransitions();
    const short connections[numSources + numSpeakers] = { 1, 1, 1, 1, 1, 1 };
    engine.setConnections (connections);
    engine.postToPendingBundle (messages);

    std::vector<std::vector<double>> in (numSources, std::vector<double> (block, 0.0)),
        out (numSpeakers, std::vector<double> (block, 0.0));
    in[0][0] = 1.0;
    in[1][0] = 1.0;
    std::vector<double*> ins, outs;
    for (auto& c : in)
        ins.push_back (c.data());
    for (auto& c : out)
        outs.push_back (c.data());
    engine.processWithFlags (outs.data(), ins.data(), block, 0, 0, 0);

    checkEngine (engine);
    for (const auto& c : out)
        for (double v : c)
            if (! std::isfinite (v))
                std::abort();
    return 0;
}
