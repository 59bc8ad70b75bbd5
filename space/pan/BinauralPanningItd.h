#pragma once

#include "dsp/math/Ramp.h"
#include "space/pan/BinauralPanning.h"

#include <memory>
#include <vector>

namespace Vort
{
/** Binaural rendering by two delays and two gains per source from a simple
    head model, without HRTF filters: k = -0.35 sin (azimuth from the front)
    cos (elevation) min (distance, 1); delays 1 - k and 1 + k ms, gains
    0.70710678 + k and 0.70710678 - k (left, right), gliding together over
    the interpolation time (30 ms). The ITD settings and head radius are
    stored but not used. Every source is computed at construction.
    Threads: see Vort::BinauralPanning. */
class BinauralPanningITD : public BinauralPanning
{
public:
    struct Voice
    {
        Voice();
        olv::Delay leftDelay;
        olv::Delay rightDelay;
        olv::Ramp leftGain;
        olv::Ramp rightGain;
    };

    /** Allocates. */
    BinauralPanningITD (unsigned numInputs, unsigned numOutputs);
    ~BinauralPanningITD() override;

    void process (float** out, float** in, unsigned n) override;
    void processAccumulate (float** out, float** in, unsigned n) override;
    /** Gains and delays of every voice glide over ms. */
    void setInterpolationTime (float ms) override;
    float getInterpolationTime() const override;
    void setDelayInterpolationMode (const olv::Delay::InterpolationMode& mode) override;
    olv::Delay::InterpolationMode getDelayInterpolationMode() const override;

    const Voice& getVoice (unsigned i) const noexcept { return *voices[i]; }

protected:
    void sampleRateChanged (float rate) override;
    void bufferSizeChanged (unsigned n) override;
    void clearState() override;
    void updateSourceDirection (unsigned source, const olv::Point3& p, bool immediate, bool force) override;

private:
    /** One source through its delays and gains, added into out (or
        replacing it when replace), in pieces of the working buffers. */
    void render (Voice& v, float** out, const float* in, unsigned n, bool replace) noexcept;

    std::vector<std::unique_ptr<Voice>> voices;
    olv::Vector<float> gainBuffer;
    olv::Vector<float> signalBuffer;
    float interpolationTime = 30.0f;
    olv::Delay::InterpolationMode interpolationMode = olv::Delay::allpass;
};
} // namespace Vort
