#pragma once

#include "dsp/dsp/filters/FadedBiquad.h"
#include "space/pan/BinauralPanning.h"

#include <memory>
#include <vector>

namespace Vort
{
/** Binaural rendering from a rigid spherical head: per ear a delay from the
    ITD model (larcherjot from construction; the ITD head radius is not the
    model's) and a first-order head-shadow filter whose high-frequency gain
    follows the angle between the ear and the source. No overall gain.
    Delays glide over 30 ms and filters crossfade over 5 ms; every source is
    computed at construction without glides.
    Threads: see Vort::BinauralPanning. */
class BinauralPanningSphericalHeadModel : public BinauralPanning
{
public:
    struct DelayAndFilterVoice
    {
        DelayAndFilterVoice();
        olv::Delay leftDelay;
        olv::FadedFirstOrder leftFilter;
        olv::Vector<float> leftBuffer;
        olv::Delay rightDelay;
        olv::FadedFirstOrder rightFilter;
        olv::Vector<float> rightBuffer;
    };

    /** Allocates. */
    BinauralPanningSphericalHeadModel (unsigned numInputs, unsigned numOutputs);
    ~BinauralPanningSphericalHeadModel() override;

    void process (float** out, float** in, unsigned n) override;
    void processAccumulate (float** out, float** in, unsigned n) override;
    void setInterpolationTime (float ms) override;
    float getInterpolationTime() const override;
    /** At least 0.01 m; the ears and the shadow frequency follow; every
        source is recomputed. */
    void setHeadRadius (float metres) override;
    void setCrossfadeDuration (float ms) override;
    float getCrossfadeDuration() const override;
    void setCrossfadeType (const olv::Crossfade::Type& t) override;
    olv::Crossfade::Type getCrossfadeType() const override;

    const DelayAndFilterVoice& getVoice (unsigned i) const noexcept { return *voices[i]; }

protected:
    void sampleRateChanged (float rate) override;
    void bufferSizeChanged (unsigned n) override;
    void clearState() override;
    void updateSourceDirection (unsigned source, const olv::Point3& p, bool immediate, bool force) override;

private:
    void render (DelayAndFilterVoice& v, float** out, const float* in, unsigned n, bool accumulate) noexcept;

    float shadowFrequency = speedOfSound / defaultHeadRadius;
    olv::Point3 leftEar { -defaultHeadRadius, 0.0f, 0.0f };
    olv::Point3 rightEar { defaultHeadRadius, 0.0f, 0.0f };
    float samplePeriod = 1.0f / 44100.0f;
    std::vector<std::unique_ptr<DelayAndFilterVoice>> voices;
    // The values last set, read back when there is no voice.
    float interpolationTime = 30.0f;
    float crossfadeDuration = 5.0f;
    olv::Crossfade::Type crossfadeType = olv::Crossfade::linear;
};
} // namespace Vort
