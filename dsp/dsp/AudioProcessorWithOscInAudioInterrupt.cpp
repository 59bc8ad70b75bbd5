/*
 * Handles a processor's /dsp settings in both directions. processDspOscMessage turns a message
 * into a write to the inherited rate, block size, mute, bypass or automute fields, and getDspState
 * reads the same fields back into a bundle. The two are tied by order, because the replay rule for
 * automute works only when the attack follows directly after the switch. Changes to the rate and
 * block size and the clearing of state run under the engine lock, while mute and bypass are single
 * atomic stores.
 */
#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"

#include "dsp/dsp/Formatters.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace olv
{
namespace
{
// Upper limit for /dsp/buffersize. The bufferSizeChanged hooks size memory from the value, as
// Delay does with its delayBuffer, so this caps what one message can make them allocate.
constexpr unsigned kMaxDspBufferSize = 81920;
} // namespace

AudioProcessorWithOscInAudioInterrupt::AudioProcessorWithOscInAudioInterrupt (unsigned numInputsIn, unsigned numOutputsIn)
    : AudioProcessorWithAutoMute (numInputsIn, numOutputsIn), OscInterface()
{
}

AudioProcessorWithOscInAudioInterrupt::~AudioProcessorWithOscInAudioInterrupt() = default;

void AudioProcessorWithOscInAudioInterrupt::preProcess (float**, float**, unsigned)
{
    try
    {
        flushPendingOsc (0, false);
    }
    catch (const std::exception& e)
    {
        postError (e.what());
    }
    catch (...)
    {
        postError ("unknown error occurred");
    }
}

OscDocumentation AudioProcessorWithOscInAudioInterrupt::getProcessorOscDocumentation() const
{
    return {};
}

OscDocumentation AudioProcessorWithOscInAudioInterrupt::getOscDocumentation() const
{
    OscDocumentation doc;
    doc.add ("/dsp/samplerate", "[number]", "sets the sampling rate (in Hz)");
    doc.add ("/dsp/buffersize", "[int]", "sets the buffer size (in samples)");
    doc.add ("/dsp/clear", "", "clears the internal state of the audio processor");
    doc.add ("/dsp/mute", "[boolean]", "mutes the DSP rendering");
    doc.add ("/dsp/bypass", "[boolean]", "bypass the DSP rendering");
    doc.add ("/dsp/automute/active", "[boolean]", "enables/disables the auto-mute");
    doc.add ("/dsp/automute/attack", "[number]", "sets the duration (in seconds) before auto-muting");
    doc.add ("/dsp/post", "", "post various informations (audio must be turned on)");
    doc.merge (OscInterface::getOscDocumentation());
    // The call is virtual, so a derived class adds its addresses by overriding
    // getProcessorOscDocumentation alone and keeps the entries above.
    doc.merge (getProcessorOscDocumentation());
    return doc;
}

bool AudioProcessorWithOscInAudioInterrupt::processBaseOscMessage (const OSCMessage& message, int& origin)
{
    // The generic addresses win: a message taken here never reaches the /dsp rows.
    if (processGenericOscMessage (message, origin))
        return true;
    return processDspOscMessage (message, origin);
}

bool AudioProcessorWithOscInAudioInterrupt::isReplayingState() const
{
    return isLoadingPreset(); // a preset load or restoreState
}

// The replay flag is read and cleared before the prefix test, so a message for another address
// that gets this far also ends the pairing. A known address with the wrong argument type falls
// through the rows and returns false.
bool AudioProcessorWithOscInAudioInterrupt::processDspOscMessage (const OSCMessage& message, int&)
{
    // Whether the message comes right after a replayed "/dsp/automute/active".
    const bool afterReplayedActive = replayedAutoMuteActive.exchange (false, std::memory_order_relaxed);
    if (! message.matchesPrefix ("/dsp"))
        return false;

    if (message.hasSingleArgument ('n') && message.matches ("/dsp/samplerate"))
    {
        const float rate = message[0].getFloat();
        if (! std::isfinite (rate))
            return false;
        if (isReplayingState())
            return true; // the host's rate stays in force
        // The field and the hook change under one lock, so the audio thread never runs a block at
        // the new rate with buffers still sized for the old one.
        ScopedEngineLock lock (*this);
        sampleRate = clampSampleRate (rate);
        sampleRateChanged (sampleRate);
        return true;
    }
    if (message.hasSingleArgument ('u') && message.matches ("/dsp/buffersize"))
    {
        if (isReplayingState())
            return true; // the host's block size stays in force
        // A request for 0 becomes 1 and one for 100000 becomes 81920.
        const unsigned size = std::min (std::max (message[0].getUnsigned(), 1u), kMaxDspBufferSize);
        ScopedEngineLock lock (*this);
        bufferSize = size;
        bufferSizeChanged (bufferSize);
        return true;
    }
    if (message.hasSingleArgument ('b') && message.matches ("/dsp/mute"))
    {
        mute.store (message[0].getBool(), std::memory_order_relaxed);
        return true;
    }
    if (message.hasSingleArgument ('b') && message.matches ("/dsp/bypass"))
    {
        bypassed.store (message[0].getBool(), std::memory_order_relaxed);
        return true;
    }
    if (message.hasSingleArgument ('b') && message.matches ("/dsp/automute/active"))
    {
        setAutoMuteActive (message[0].getBool());
        // Outside a replay this stores false, so an attack sent live after a live switch does not
        // restore the switch.
        replayedAutoMuteActive.store (isReplayingState(), std::memory_order_relaxed);
        return true;
    }
    if (message.hasSingleArgument ('n') && message.matches ("/dsp/automute/attack"))
    {
        const float seconds = message[0].getFloat();
        if (! std::isfinite (seconds))
            return false;
        // A saved state holds the switch, then the attack: replayed, the pair
        // takes the attack and keeps the switch, as if "active" came last.
        const bool active = analyzer.active;
        // This changes the switch as well as the time, which is why the switch was copied first.
        // Replaying "active" F and then an attack of 5 sets 5 seconds, turns automute on and puts
        // it back off.
        setAutoMuteAttack (seconds);
        if (afterReplayedActive && isReplayingState())
            setAutoMuteActive (active);
        return true;
    }
    if (message.matchesSignature ("", true) && message.matches ("/dsp/clear"))
    {
        // Clearing rewrites memory that a block reads, so the two must not overlap.
        ScopedEngineLock lock (*this);
        clearState();
        return true;
    }
    if (message.matchesSignature ("", true) && message.matches ("/dsp/post"))
    {
        const Vector<std::string> lines = getDspStatusLines();
        postLines (std::vector<std::string> (lines.begin(), lines.end()));
        return true;
    }
    return false;
}

OSCBundle AudioProcessorWithOscInAudioInterrupt::getDspState() const
{
    OSCBundle state;
    state.addMessage ("/dsp/samplerate", sampleRate);
    state.addMessage ("/dsp/buffersize", static_cast<std::int32_t> (bufferSize));
    state.addMessage ("/dsp/mute", isMuted());
    state.addMessage ("/dsp/bypass", isBypassed());
    // The attack must stay the very next message. A /dsp row inserted between the two would clear
    // the flag on replay, and a state saved with automute off would come back on.
    state.addMessage ("/dsp/automute/active", analyzer.active);
    state.addMessage ("/dsp/automute/attack", analyzer.attackSeconds);
    return state;
}

Vector<std::string> AudioProcessorWithOscInAudioInterrupt::getDspStatusLines() const
{
    const auto count = [] (const Vector<std::uint16_t>& flags) {
        return std::to_string (std::count_if (flags.begin(), flags.end(), [] (std::uint16_t f) { return f != 0; }));
    };

    Vector<std::string> lines;
    lines.push_back ("samplerate = " + formatSampleRate (sampleRate, true));
    lines.push_back ("buffersize = " + std::to_string (bufferSize));
    lines.push_back ("num inlets = " + std::to_string (numInputs));
    lines.push_back ("num outlets = " + std::to_string (numOutputs));
    lines.push_back ("num inlets connected = " + count (analyzer.inletConnected));
    lines.push_back ("num outlets connected = " + count (analyzer.outletConnected));
    lines.push_back ("num inlets active = " + count (analyzer.inletActive));
    // The milliseconds are truncated, so 512 samples at 44100 Hz, about 11.6 ms, give "latency =
    // 11 ms = 512 samples".
    const unsigned latency = getEffectiveLatency();
    if (latency != 0)
        lines.push_back ("latency = " + formatMilliseconds (static_cast<float> (latency) * 1000.0f / sampleRate, true)
                         + " = " + std::to_string (latency) + " samples");
    else
        lines.push_back ("latency = 0");
    return lines;
}

} // namespace olv
