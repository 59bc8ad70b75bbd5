#pragma once

#include "dsp/containers/AudioBuffer.h"
#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"
#include "dsp/dsp/delays/MultiDelayEconomy.h"
#include "space/pan/Shuffle.h"
#include "space/reverb/ClusterKernel.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace Vort
{

/** The cluster of denser reflections: the n tap signals are mixed by the
    unitary shuffler first, then each mixed channel is delayed by its own
    delay (up to 300 ms, nearest-sample reads, 50 ms glides, economy off), so
    every output is a delayed unitary mix of all taps and the energy is kept.
    Initial delays 20 + 60 i / (n - 1) ms (20 ms for one channel).

    OSC (generic processor addresses not handled): "/delays" with n numbers
    (ramped), "/numdelays" u (true only when it equals n). State:
    "/numdelays" i, "/delays" f... (ms).

    A block of up to 8192 samples in the steady state (every line
    connected, none gliding, no window widening asked) runs in one pass
    (ClusterKernel.h), in pieces where a line's write or read wraps: the
    mix in registers, stored scaled into the rings, then the reads (a
    one-sample block within such a run: the same sums as one step, with the
    run's kept pointers, short of the run's last sample); any
    other block takes the general path (the shuffler into its buffer, then
    each line's block), with the same samples to the bit.

    Thread: setters on the main thread; process on the audio thread, never
    allocating (blocks longer than the work buffer run in pieces). */
class Cluster : public olv::AudioProcessorWithOscInAudioInterrupt
{
public:
    static constexpr float maximumDelayMs = 300.0f;

    /** n channels in and out. Allocates. */
    explicit Cluster (unsigned n);
    ~Cluster() override;

    /** Channel i gets delaysMs[i] for i below both counts, ramped unless
        immediate; negative, non-finite and too long values are skipped. */
    void setDelays (const olv::Vector<float>& delaysMs, bool immediate);
    /** Sizes every channel's line for delays of up to ms (storage never
        shrinks) and clears them, so that later delays up to ms never grow a
        line while audio runs. Allocates; takes the engine lock. */
    void setMaximumDelay (float ms);

    /** Every channel's target delay in ms. */
    olv::Vector<float> getDelays() const;

    /** The one-pass path for steady blocks, on by default; off, every block
        takes the general path (the same samples, for comparisons). */
    void setSteadyPathEnabled (bool on) noexcept
    {
        steadyPathEnabled = on;
        noteSettingsChanged();
    }

    void process (float** outputs, float** inputs, unsigned n) override;
    std::string getInletDescription (int i) const override;
    std::string getOutletDescription (int i) const override;
    void sampleRateChanged (float newRate) override;
    void bufferSizeChanged (unsigned newSize) override;
    void clearState() override;

    bool processOscMessage (const olv::OSCMessage& message, int& origin) override;
    olv::OSCBundle getState() const override;

private:
    /** A block that does not continue the current steady run: steady in
        one pass (processSteady) or through the shuffler and the lines. */
    void processBlock (float** outputs, float** inputs, unsigned n);
    /** The block in one pass when it is steady (in pieces where a write or
        a read wraps); false, changing nothing that the general path would
        not, otherwise. */
    bool processSteady (float** outputs, float** inputs, unsigned n) noexcept;
    /** Notes each line's steady state from the line; false when one is not
        steady or not connected. */
    bool learnSteadyLines() noexcept;
    /** A block of n samples (more than one) within the current steady
        run, from its sample at; apart from process, so that a one-sample
        step needs no frame. */
    void processWithinRun (float** outputs, float** inputs, unsigned n, unsigned at) noexcept;
    /** Within a steady run (steadyRunLeft above 0), sets every line's
        write position to the run's own (runStart + steadyRunDone, taken
        modulo the window), before anything reads it. */
    void giveRunPositions() noexcept;
    /** After a change to the lines from outside a block. */
    void noteSettingsChanged() noexcept { settingsVersion.fetch_add (1, std::memory_order_release); }

    std::unique_ptr<olv::MultiDelayEconomy> delays;
    Shuffle shuffle;
    olv::AudioBuffer<float> work;
    olv::Vector<float*> inView, outView;

    /** A line in the steady state, as its last steady block left it. */
    struct SteadyLine
    {
        olv::Delay* line = nullptr;
        float* ring = nullptr;    ///< ring position 0
        uint64_t offset = 0;      ///< read position = (write position + offset) & mask
        uint64_t mask = 0;
        uint64_t window = 0;
        /** The write position at the last steady piece's first sample. A
            one-sample block of the run leaves the line's position alone:
            only blocks read it, and the next block that is not such a step
            sets it first (runStart + steadyRunDone). Every change from
            outside leaves a position or takes it modulo its window, so that
            setting it after the change gives what stepping it before gives. */
        uint64_t runStart = 0;
        unsigned mixedChannel = 0; ///< the mixed channel the line receives
    };
    olv::Vector<SteadyLine> steadyLines;
    /** The ring pointers of the last steady piece, valid (moved on by
        steadyRunDone samples) for steadyRunLeft more samples, until the
        first write or read wraps; steadyRunLeft is 0 unless the lines are
        known to be steady (steadyLinesKnown, a kernel, the path on). */
    ClusterRun run;
    unsigned steadyRunDone = 0;
    unsigned steadyRunLeft = 0;
    ClusterKernel steadyKernel = nullptr;
    ClusterStep steadyStep = nullptr;
    bool steadyPathEnabled = true;
    /** steadyLines hold while settingsVersion is steadyVersion: every
        change to the lines from outside a block (setters, the rate and
        block-size hooks, a clear) steps the version; a steady line's block,
        in one pass or not, changes nothing but its write position. */
    bool steadyLinesKnown = false;
    uint32_t steadyVersion = 0;
    std::atomic<uint32_t> settingsVersion { 0 };
};

} // namespace Vort
