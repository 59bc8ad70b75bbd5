#pragma once

#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"
#include "dsp/math/Ramp.h"

namespace olv
{
/** A single-channel gain following an olv::Ramp, applied to its input.

    Per block the gain moves linearly from the ramp's value at the block's
    start to its value after advancing by the block, the last sample taking
    exactly that value: a ramp that ends inside a block reaches its target at
    the block's last sample. Starts at gain 1 (passes its input unchanged)
    with the ramp's default time of 30 ms; clearing leaves the gain as it is.
    Thread: setters on the main thread; processing on the audio thread, never
    allocating. */
class RampSignal : public AudioProcessorWithOscInAudioInterrupt
{
public:
    /** Gain 1, ramp time 30 ms. */
    RampSignal();

    /** Sets the ramp time (ms); values <= 0 become 0. Throws olv::Exception
        for a value that is not finite. */
    void setRampTime (float ms);

    /** Sets the gain (linear) at once or as a ramp from the present value over
        the ramp time. Throws olv::Exception for a value that is not finite. */
    void setTarget (float value, bool immediate);

    /** The gain ramp. */
    const Ramp& getGain() const noexcept { return gain; }

    /** out = in times the block's gain ramp (out may be in). Thread: audio. */
    void processChannel (float* output, const float* input, unsigned n) noexcept;

    void process (float** outputs, float** inputs, unsigned n) override;
    void sampleRateChanged (float newRate) override;

private:
    Ramp gain;
};

} // namespace olv
