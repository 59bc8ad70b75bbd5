#pragma once

#include "dsp/containers/AudioBuffer.h"
#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"
#include "dsp/dsp/delays/Delay.h"
#include "dsp/dsp/delays/TapOutEconomy.h"
#include "dsp/dsp/filters/FadedBiquad.h"
#include "dsp/math/Ramp.h"
#include "space/pan/Shuffle.h"
#include "space/reverb/AirAbsorption.h"
#include "space/reverb/Delgen.h"
#include "space/reverb/ReverbLanes.h"
#include "space/reverb/ReverbDecayParameters.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Vort
{

/** The late reverberation: a feedback delay network of n lines. Each line is
    a delay read by one tap (nearest sample, economy off), followed by a
    three-band decay shelf (crossfade 50 ms) and an optional air filter; the
    filtered line signals y are the outputs (scaled by 1/g), and y + g x,
    mixed by the unitary shuffler, is written back.

    Decay: a line of d s loses 60 d / (tr0 x trband) dB per pass in each band
    (tr0 = 1e8 s when infinite); g = sqrt (n / S - 1), S = sum 10^(-6 d / tr0),
    held at 1e-3 or more. A change of tr0 glides on the audio thread (50 ms
    down, 500..5000 ms up, none under 0.01 s), refreshing the shelves and g
    once per block while it runs.

    Blocks run in sub-blocks of min (64, shortest delay ever set in samples):
    read, advance the write position, decay, air, feedback = y + g x,
    out = y / g, shuffle, write. A sub-block is written over the positions it
    was read at, so a pass lasts exactly the line's delay.

    Every line is sized for 1500 ms (the longest delay allowed) plus the
    line's allowance at every rate, so no delay the setters allow ever grows
    or clears a line while audio runs.

    OSC (generic processor addresses not handled): "/delays" n numbers,
    "/numdelays" u, "/tr0" "/trl" "/trm" "/trh" "/fl" "/fh" n, "/air" and
    "/air/enable" flag, "/air/freq" n, "/infinite" flag. Non-finite numbers are
    refused. Thread: setters on the main thread without locks; process on
    the audio thread, never allocating. */
class Reverb : public olv::AudioProcessorWithOscInAudioInterrupt
{
public:
    using DecayParameters = ReverbDecayParameters;

    /** n lines (inputs and outputs). Allocates. */
    explicit Reverb (unsigned n);
    ~Reverb() override;

    // ===== main thread ======================================================
    /** Line c gets delaysMs[c] held within 64 samples..1500 ms; the shortest
        delay ever set bounds the sub-blocks. A vector with a non-finite value
        changes nothing. */
    void setDelays (const olv::Vector<float>& delaysMs, bool immediate);
    /** setDelays (delgen.setMinSum (max (minimum, 64 samples), sum, distribution)). */
    void setDelaysFromMinSum (float minimumMs, float sumMs, float distribution, bool immediate);
    /** The delays that setDelaysFromMinSum sets at a sample rate, from the
        given generator (one delay per line): generator.setMinSum (max
        (minimum, 64 samples), sum, distribution). For an owner that computes
        them away from the audio thread and hands them over with setDelays. */
    static olv::Vector<float> delaysFromMinSum (Delgen& generator, float minimumMs, float sumMs, float distribution,
                                                float sampleRate);
    /** Every line's target delay in ms. */
    olv::Vector<float> getDelays() const;

    void setTr0 (float seconds, bool immediate);
    void setTrl (float value, bool immediate);
    void setTrm (float value, bool immediate);
    void setTrh (float value, bool immediate);
    void setFl (float hz, bool immediate);
    void setFh (float hz, bool immediate);
    const DecayParameters& getDecayParameters() const noexcept { return decay; }

    void setInfinite (bool on);
    bool isInfinite() const noexcept { return infinite; }
    /** Takes effect at the next sub-block. */
    void setAirEnabled (bool on) noexcept
    {
        airEnabled = on;
        noteChange();
    }
    bool isAirEnabled() const noexcept { return airEnabled; }
    /** At least 10 Hz, on every air filter. */
    void setAirFrequency (float hz);
    float getAirFrequency() const noexcept;
    /** The glide time of every line and tap, in ms. */
    void setInterpolationTime (float ms);

    /** Recomputes the decay shelves, the air distances and g; starts a tr0
        glide unless immediate (see the class comment). Never allocates. */
    void updateDecay (bool immediate);

    // ===== queries ==========================================================
    unsigned getNumLines() const noexcept { return numInputs; }
    float getMinDelayMs() const noexcept { return minDelay; }
    /** The longest sub-block at the present rate. */
    unsigned getSubBlockLength() const noexcept;
    const olv::Ramp& getInputGainRamp() const noexcept { return inputGain; }
    const olv::Ramp& getTr0Ramp() const noexcept { return tr0Ramp; }
    const olv::Delay& getLine (unsigned c) const noexcept { return *lines[c]; }
    const olv::FadedHLShelf& getDecayFilter (unsigned c) const noexcept { return *decayFilters[c]; }
    const AirAbsorption& getAirFilter (unsigned c) const noexcept { return *airFilters[c]; }
    /** The sub-blocks the last block was cut into (test hook). */
    unsigned getLastSubBlockCount() const noexcept { return lastSubBlocks; }
    /** True when the last block ran through the steady lane kernel (test hook). */
    bool wasLastBlockSteady() const noexcept { return lastBlockSteady; }
    /** A block of at most this many samples (by default
        reverblanes::economicBlockLimit of the line count) in the steady
        state (no tr0 glide, no gain ramp, no shelf fade or change due, no
        delay glide, every shelf a recursive section) runs in one pass with
        the lines in vector lanes, to the bit what the block path gives;
        longer blocks, and every block with 0, take the block path (test
        hook). */
    void setSteadyBlockLimit (unsigned samples) noexcept
    {
        steadyBlockLimit = samples;
        noteChange();
    }

    // ===== audio thread =====================================================
    void process (float** outputs, float** inputs, unsigned n) override;

    // ===== hooks ============================================================
    void sampleRateChanged (float newRate) override;
    void bufferSizeChanged (unsigned newSize) override;
    void clearState() override;

    bool processOscMessage (const olv::OSCMessage& message, int& origin) override;
    olv::OSCBundle getState() const override;

private:
    static constexpr unsigned subBlockSize = 64;

    /** A block off the kept frame (dropped first if kept): on the steady
        lane kernel or the block path. */
    void processBlock (float** outputs, float** inputs, unsigned n);
    /** The whole block through the lane kernel when every line is steady;
        false, changing nothing the block path depends on, otherwise. */
    bool processSteady (float** outputs, float** inputs, unsigned n) noexcept;
    /** A steady block on the frame kept from the last one (see kept). */
    void processKept (float** outputs, float** inputs, unsigned n) noexcept;
    /** Leaves the kept frame: the read positions it reached into readPositions. */
    void dropKept() noexcept;
    /** After every change that may end the steady state or move what the
        frame holds: the kept frame is built again. Any thread. */
    void noteChange() noexcept { changes.fetch_add (1, std::memory_order_release); }

    DecayParameters decay;
    bool infinite = false;
    bool airEnabled = true;
    std::vector<std::unique_ptr<olv::Delay>> lines;
    std::vector<std::unique_ptr<olv::TapOutEconomy>> taps;
    std::vector<std::unique_ptr<olv::FadedHLShelf>> decayFilters;
    std::vector<std::unique_ptr<AirAbsorption>> airFilters;
    // The lines' decay and air shelves, for the multi-channel block call.
    olv::Vector<olv::FadedFilters<olv::BiquadIPP>*> decayShelves, airShelves;
    Delgen delgen;
    olv::AudioBuffer<float> lineOutputs;
    olv::AudioBuffer<float> feedback;
    // Each line's sub-block as read: its ring span, or its lineOutputs channel.
    olv::Vector<const float*> readPointers;
    Shuffle mixer;
    olv::Ramp inputGain;
    float minDelay = 52.91f;
    olv::Ramp tr0Ramp;
    olv::Vector<float> lineSeconds;
    unsigned lastSubBlocks = 0;
    reverblanes::Frame steadyFrame;
    /** Each line's read position at the end of the last steady block, with
        the write index, delay (samples) and window mask it follows from. */
    struct ReadPosition
    {
        uint64_t read = 0, write = 0, mask = 0;
        float delay = -1.0f;
    };
    ReadPosition readPositions[reverblanes::maximumLines];
    bool lastBlockSteady = false;
    unsigned steadyBlockLimit = 0;
    /** Bumped by noteChange. */
    std::atomic<uint32_t> changes { 0 };
    /** While kept, steady blocks (8 or 16 lines, eight to a vector) run on
        steadyFrame as the last full check built it, with its coefficients in
        lane rows, for as long as changes stays keptChanges and no line wraps:
        steadyFrame.offset samples have run since its positions, keptEnd may
        run from them before a line wraps; keptSubBlock is the sub-block
        length then. */
    bool kept = false;
    uint32_t keptChanges = 0;
    uint64_t keptEnd = 0;
    unsigned keptSubBlock = 1;
};

} // namespace Vort
