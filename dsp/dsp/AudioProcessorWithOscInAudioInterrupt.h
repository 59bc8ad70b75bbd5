#pragma once

#include "dsp/dsp/AudioProcessorWithAutoMute.h"
#include "dsp/osc/OscInterface.h"

#include <atomic>
#include <string>

namespace olv
{
/** The base of nearly every processor: an automute processor that is also an
    OSC endpoint. At the start of every block it delivers the pending OSC
    bundle (taken with a try-lock, so a block never waits for the main
    thread), and it answers the `/dsp` addresses (sample rate, block size,
    mute, bypass, automute, clearing, status) for classes whose own
    `processOscMessage` calls `processBaseOscMessage` first. A class that keeps
    the endpoint's handler answers no address at all.

    State replay: while a preset file loads, or a bundle is replayed with
    `restoreState`, `/dsp/samplerate` and `/dsp/buffersize` count as handled
    and change nothing, so a state saved at another rate or block size never
    detunes or shrinks the processor; the host's configuration stays in force.
    A state holds `/dsp/automute/active` then `/dsp/automute/attack`; an attack
    replayed right after the switch sets the time and keeps the switch, so the
    pair reads back as it was written (live, an attack still switches
    automute on).

    Thread: messages run on the thread that delivers them (the main thread for
    direct calls and presets, the audio thread for the pending bundle); the
    structural rows take the engine lock (recursive, so the audio thread,
    which already holds it, passes). */
class AudioProcessorWithOscInAudioInterrupt : public AudioProcessorWithAutoMute, public OscInterface
{
public:
    /** The automute base with the same counts, then the endpoint. */
    AudioProcessorWithOscInAudioInterrupt (unsigned numInputs, unsigned numOutputs);

    ~AudioProcessorWithOscInAudioInterrupt() override;

    /** Delivers the pending OSC bundle (try-lock; a busy bundle waits for the
        next block). Every exception is posted with postError ("unknown error
        occurred" for one that is no standard exception) and the block goes on.
        Thread: audio. */
    void preProcess (float** outputs, float** inputs, unsigned n) override;

    /** Documentation of the processor's own addresses; empty here. */
    virtual OscDocumentation getProcessorOscDocumentation() const;

    /** The eight `/dsp` entries, then the endpoint's generic entries, then
        getProcessorOscDocumentation(). */
    OscDocumentation getOscDocumentation() const override;

    /** The endpoint's generic addresses, then the `/dsp` addresses; true when
        either took the message. Processors call it first from their own
        processOscMessage. */
    bool processBaseOscMessage (const OSCMessage& message, int& origin);

    /** The `/dsp` addresses; false unless the address begins with `/dsp` and a
        row takes the message (argument test first, then the address). */
    bool processDspOscMessage (const OSCMessage& message, int& origin);

    /** The `/dsp` state: samplerate (f), buffersize (i), mute, bypass,
        automute/active (T or F), automute/attack (f); time tag 1. */
    OSCBundle getDspState() const;

    /** The `/dsp/post` status lines. */
    Vector<std::string> getDspStatusLines() const;

private:
    bool isReplayingState() const;

    /** Set by a replayed "/dsp/automute/active", cleared by the next message. */
    std::atomic<bool> replayedAutoMuteActive { false };
};

} // namespace olv
