#pragma once

#include "dsp/containers/AudioBuffer.h"
#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"
#include "dsp/dsp/delays/MultiDelayEconomy.h"
#include "space/pan/Shuffle.h"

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

    void process (float** outputs, float** inputs, unsigned n) override;
    std::string getInletDescription (int i) const override;
    std::string getOutletDescription (int i) const override;
    void sampleRateChanged (float newRate) override;
    void bufferSizeChanged (unsigned newSize) override;
    void clearState() override;

    bool processOscMessage (const olv::OSCMessage& message, int& origin) override;
    olv::OSCBundle getState() const override;

private:
    std::unique_ptr<olv::MultiDelayEconomy> delays;
    Shuffle shuffle;
    olv::AudioBuffer<float> work;
    olv::Vector<float*> inView, outView;
};

} // namespace Vort
