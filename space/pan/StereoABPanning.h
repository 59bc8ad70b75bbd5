#pragma once

#include "dsp/containers/Vector.h"
#include "dsp/dsp/delays/Delay.h"
#include "dsp/math/Ramp.h"
#include "space/pan/Pan.h"

#include <memory>

namespace Vort
{
/** A spaced stereo pair (AB) on two outputs: each source through one delay
    and one gain per ear. For theta the angle clockwise from the front and
    rho the horizontal distance clamped to 0..1, the gains are
    (sin (45 deg -+ theta) rho + 1) * 0.44936 (left, right) and the delays
    1 + d and 1 - d ms with d = sin (theta) rho / 4: a source at the far
    right is delayed 1.25 ms on the left and 0.75 ms on the right. Delays
    read with allpass interpolation; changes glide over the interpolation
    time (30 ms) unless immediate. A muted source, or one whose inlet is
    not active, is not run at all.

    Blocks longer than the block size run in pieces, so the scratch blocks
    never resize on the audio thread. Every source is computed at
    construction. */
class StereoABPanning : public Pan
{
public:
    /** One source's two delays and two gains. */
    struct Voice
    {
        Voice();
        olv::Delay delayLeft;
        olv::Delay delayRight;
        olv::Ramp gainLeft;
        olv::Ramp gainRight;
    };

    /** Allocates. */
    StereoABPanning (unsigned numInputs, unsigned numOutputs);
    ~StereoABPanning() override;

    // audio thread
    /** Zeroes both outputs, then adds every active source (one source: its
        delays write the outputs directly). */
    void process (float** out, float** in, unsigned n) override;
    void processAccumulate (float** out, float** in, unsigned n) override;

    // main thread
    void sampleRateChanged (float rate) override;
    /** Allocates (the scratch blocks and the delay rings). */
    void bufferSizeChanged (unsigned n) override;
    void clearState() override;
    /** The ramp time of every gain and the glide time of every delay, ms.
        Throws "interpolation time is not finite". */
    void setInterpolationTime (float ms) override;
    /** The first voice's; without sources the value last set. */
    float getInterpolationTime() const override;
    void setDelayInterpolationMode (const olv::Delay::InterpolationMode& mode) override;
    /** The first voice's; without sources the value last set. */
    olv::Delay::InterpolationMode getDelayInterpolationMode() const override;
    bool isTwoDimensional() const override { return false; }

    const Voice& getVoice (unsigned i) const noexcept { return *voices[i]; }

protected:
    void updateSource (unsigned source, const olv::Point3& position, bool immediate) override;

private:
    void runVoice (Voice& voice, float* left, float* right, const float* input, unsigned n, bool accumulate) noexcept;

    olv::Vector<std::unique_ptr<Voice>> voices;
    olv::Vector<float> delayedBlock;
    olv::Vector<float> gainBlock;
    float interpolationMs = 30.0f;
    olv::Delay::InterpolationMode delayMode = olv::Delay::allpass;
};
} // namespace Vort
