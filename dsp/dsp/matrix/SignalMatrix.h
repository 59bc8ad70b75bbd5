#pragma once

#include "dsp/containers/Vector.h"
#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"
#include "dsp/dsp/matrix/MatrixTerms.h"

#include <atomic>
#include <cstdint>

namespace olv
{
/** An inputs x outputs gain matrix whose gain changes are smoothed by linear
    ramps on a fixed time grid.

    Gains are input-major: the gain from input i to output o is element
    i * numOutputs + o. The matrix ramps in segments of `rampLength` samples
    aligned to its own running count: at each segment end the end gains
    become the start gains and the newest targets the end gains. A target set
    with immediate false is therefore reached at the end of the next segment
    that starts, between one and two ramp times after the call. Within a
    segment each pair's gain is exactly linear in the sample position, across
    block boundaries.

    A pair is skipped when the input is inactive, the output unconnected or
    the gain is 0.0001 or less in magnitude; a pair whose segment does not
    change (|end - start| <= 1e-6) costs a plain multiply-add.

    Threads. Gain setters are plain stores from the main thread; `setSize`
    reallocates under the engine lock; `process` runs on the audio thread and
    never allocates. */
class SignalMatrix : public AudioProcessorWithOscInAudioInterrupt
{
public:
    /** All gains 0, ramp time 30 ms. Allocates. */
    SignalMatrix (unsigned numInputs, unsigned numOutputs);

    /** Sets the ramp time (ms; <= 0 and NaN give 0); the segment length is
        its truncation to whole samples. Below one sample gains change
        without smoothing and pending targets apply at once. Restarts the
        segment grid. */
    void setRampTime (float ms) noexcept;
    float getRampTime() const noexcept { return rampTimeMs; }
    /** Segment length in samples (0: no smoothing). */
    int32_t getRampLength() const noexcept { return rampLength; }

    /** Sets the target gain of one pair; with immediate (or no smoothing)
        also the start and end gains. */
    void setGain (unsigned input, unsigned output, float gain, bool immediate) noexcept;

    /** Sets every target gain to one value, with the same rule. */
    void setGains (float gain, bool immediate) noexcept;

    /** Sets the numOutputs target gains of one input, with the same rule. */
    void setInputGains (unsigned input, const float* gains, bool immediate) noexcept;

    /** The target gains, input-major. */
    const Vector<float>& getTargetGains() const noexcept { return targetGains; }

    /** When a count changes: every gain 0, ramp time 30 ms, new counts.
        Unchanged counts keep everything. Thread: main, takes the engine lock;
        allocates. */
    void setSize (unsigned numInputs, unsigned numOutputs);

    /** Adds the mix of the inputs into the outputs. Thread: audio. */
    void processAccumulate (float** outputs, float** inputs, unsigned n) noexcept;

    /** processAccumulate (outputs, inputs, 1), to the bit: a steady sample
        (nothing changed, every gain at its target) through the terms kept by earlier blocks without
        the block set-up; while the channel pointers, the inputs' activity
        and the outputs' connections stay those of the sample before, through
        the sums made for them. Thread: audio. */
    OLV_MATRIX_TERMS_INLINE void processAccumulateSample (float** outputs, float** inputs) noexcept
    {
        // The sums are made only while nothing changes and every gain is at
        // its target (or there is no smoothing), and every setter touches
        // them: their own state says it all.
        if (terms.runSample (outputs, inputs))
        {
            // The grid one step on (the position stays below the length).
            const int32_t next = rampPosition + 1;
            if (next < rampLength)
                rampPosition = next;
            else
                stepGridPastEnd();
            return;
        }
        processSample (outputs, inputs);
    }

    /** Zeroes the connected outputs, then processAccumulate. Thread: audio. */
    void processReplace (float** outputs, float** inputs, unsigned n) noexcept;

    void process (float** outputs, float** inputs, unsigned n) override { processReplace (outputs, inputs, n); }

    // The flag setters and the analysis, each also telling the one-sample
    // sums that the flags may have changed.
    void setConnections (const short* counts) override;
    void setNumInlets (unsigned n) override;
    void setNumOutlets (unsigned n) override;
    void analyseInlets (float** inputs, unsigned n) override;
    void sampleRateChanged (float newRate) override;

private:
    void applyRampTime() noexcept;
    /** processAccumulateSample past the sums made for the last sample. */
    void processSample (float** outputs, float** inputs) noexcept;
    /** The grid one step on from its last position, or with no smoothing. */
    void stepGridPastEnd() noexcept;
    void endSegment() noexcept;
    /** Every pair's start, end and target gains the same finite value, bit
        for bit: segments then change nothing. */
    bool isSettled() const noexcept;
    /** processAccumulate past its steady shortcut: takes a change, then the
        kept terms, the pairs or the segments. */
    void processChanging (float** outputs, float** inputs, unsigned n) noexcept;

    Vector<float> startGains;
    Vector<float> endGains;
    Vector<float> targetGains;
    int32_t rampPosition = 0;
    int32_t rampLength = 0;
    float rampInverse = 0.0f;
    float rampTimeMs = 30.0f;
    /** The steady sums' terms (of the end gains), gathered again after a
        change of the gains. */
    matrixterms::SteadyTerms terms;
    /** Set by the setters; the audio thread then gathers the terms and
        checks `settled` again. */
    std::atomic<bool> gainsChanged { true };
    /** isSettled() as of the last change: blocks then need no ramp. Audio thread. */
    bool settled = false;
};

} // namespace olv
