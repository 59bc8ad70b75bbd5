#pragma once

#include "dsp/common/Random.h"
#include "dsp/containers/AudioBuffer.h"
#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"
#include "dsp/dsp/delays/MultiTapOutEconomy.h"

#include <memory>
#include <string>

namespace Vort
{

/** The early reflections: one or two inputs written into a shared delay line
    (one line per input) read back by numTaps taps of up to 110 ms, one output
    each, nearest-sample reads with economy off.

    Channel mapping: with one input tap i feeds output i; with two inputs
    output 2k comes from tap k of input 1's line and output 2k+1 from tap k
    of input 2's line (even/odd interleave).

    The initial tap times are a Delgen set of numTaps delays over
    22.22..39.71 ms, set at once. The engine weights and folds the outputs
    itself with computeTapGains.

    OSC (generic processor addresses are not handled here): "/delays" with
    numTaps numbers (ramped), "/numdelays" u and "/numinputs" u (true only
    when they equal the present counts). State: "/numdelays" i,
    "/numinputs" i, "/delays" f... (ms).

    Thread: setters on the main thread (structural ones take the engine
    lock); process on the audio thread, never allocating. */
class Early : public olv::AudioProcessorWithOscInAudioInterrupt
{
public:
    /** The longest tap delay the lines are built for, in ms. */
    static constexpr float maximumDelayMs = 110.0f;

    /** numTaps outputs, numInputs (1 or 2) inputs. Allocates. */
    Early (unsigned numTaps, unsigned numInputs = 1);
    ~Early() override;

    // ===== main thread ======================================================
    /** Sets the number of taps (outputs); taps that did not exist before,
        index i, get 20 + 20 i / (n - 1) ms (20 ms for a single tap), ramped.
        Allocates; takes the engine lock. */
    void setNumTaps (unsigned n);
    /** Tap i gets delaysMs[i] (ms) for i below both counts, ramped over the
        taps' interpolation time unless immediate. Values that are negative,
        not finite or above 40 000 ms leave their tap unchanged. */
    void setDelays (const olv::Vector<float>& delaysMs, bool immediate);
    /** Every tap's target delay in ms, in output order. */
    olv::Vector<float> getTapDelays() const;
    /** |largest - smallest| of getTapDelays, 0 without taps. */
    float getDelaySpread() const;
    unsigned getNumTaps() const noexcept { return numOutputs; }

    /** The early tap-gain law (see Vort::computeEarlyTapGains): spreadMs is
        the early span ("width"); random the caller's generator. */
    static void computeTapGains (olv::Vector<float>& gains, unsigned n, float shape, float spreadMs,
                                 bool normalise, olv::CRandom& random);

    // ===== audio thread =====================================================
    void process (float** outputs, float** inputs, unsigned n) override;
    /** process, with the taps that can be read in place seen through
        views[o] (the lines' own samples, valid until the next block) instead
        of copied into outputs[o]; views[o] = outputs[o] for the others (see
        MultiTapOutEconomy::processTapsInPlace). The samples and the state
        after the call are process's. Never allocates. */
    void processInPlace (const float** views, float** outputs, float** inputs, unsigned n) noexcept
    {
        if (numInputs == 1)
            tapsA->processTapsInPlace (views, outputs, inputs[0], n);
        else
            processCopying (views, outputs, inputs, n);
    }

    // ===== hooks and descriptions ===========================================
    std::string getInletDescription (int i) const override;
    std::string getOutletDescription (int i) const override;
    void sampleRateChanged (float newRate) override;
    void bufferSizeChanged (unsigned newSize) override;
    void clearState() override;

    // ===== OSC ==============================================================
    bool processOscMessage (const olv::OSCMessage& message, int& origin) override;
    olv::OSCBundle getState() const override;

private:
    /** The line and the tap index of output i. */
    olv::MultiTapOutEconomy& lineOf (unsigned i) const noexcept;
    unsigned tapIndexOf (unsigned i) const noexcept;
    void setTapDelay (unsigned i, float ms, bool immediate);
    /** processInPlace for two inputs: process, every view the output. */
    void processCopying (const float** views, float** outputs, float** inputs, unsigned n) noexcept;

    std::unique_ptr<olv::MultiTapOutEconomy> tapsA;
    std::unique_ptr<olv::MultiTapOutEconomy> tapsB;
    olv::AudioBuffer<float> bufferA;
    olv::AudioBuffer<float> bufferB;
};

} // namespace Vort
