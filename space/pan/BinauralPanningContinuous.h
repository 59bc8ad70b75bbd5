#pragma once

#include "dsp/containers/AudioBuffer.h"
#include "dsp/math/Ramp.h"
#include "space/pan/BinauralPanning.h"
#include "space/pan/HrtfFiltering.h"

#include <memory>
#include <vector>

namespace Vort
{
class Vbap2DPanning;

/** An HRTF panner without the jumps of a nearest-point choice: the
    horizontal directions of the built-in set (|z| <= 0.1) form a ring of
    virtual loudspeakers, and an inner two-dimensional VBAP panner over that
    ring gives each source the two neighbouring directions that enclose it
    and their weights max (0.1, g^2). Each source runs through the filters
    and delays of both directions for both ears; the weights glide over
    2 ms, and a direction reloads only when its nearest point changes.
    Several sources are rendered each with its own pair and summed; the
    mute flags are not read. Every source is computed at construction.
    Threads: see Vort::BinauralPanning. */
class BinauralPanningContinuous : public BinauralPanning
{
public:
    struct Voice
    {
        Voice();
        HrtfFiltering leftA;
        HrtfFiltering leftB;
        HrtfFiltering rightA;
        HrtfFiltering rightB;
        olv::Ramp gainA;
        olv::Ramp gainB;
        int32_t pointA = -1;
        int32_t pointB = -1;
    };

    /** Allocates; builds the ring from the built-in set. */
    BinauralPanningContinuous (unsigned numInputs, unsigned numOutputs);
    ~BinauralPanningContinuous() override;

    void process (float** out, float** in, unsigned n) override;
    void processAccumulate (float** out, float** in, unsigned n) override;
    void setInterpolationTime (float ms) override;
    float getInterpolationTime() const override;
    /** Loads the named set synchronously (main thread), then installs it
        under the engine lock; the ring stays. */
    bool loadHrtf (const olv::String& nameOrPath) override;
    const HrtfInfos& getHrtfInfos() const override;
    void setCrossfadeDuration (float ms) override;
    float getCrossfadeDuration() const override;
    void setCrossfadeType (const olv::Crossfade::Type& t) override;
    olv::Crossfade::Type getCrossfadeType() const override;
    void setFirMode (const olv::Fir::Mode& mode) override;

    void setFilterType (const HrtfFiltering::Type& t);

    const olv::Point3Array& getVirtualSpeakers() const noexcept { return virtualSpeakers; }
    const Vbap2DPanning* getVirtualPanner() const noexcept { return virtualPanner.get(); }
    const Voice& getVoice (unsigned i) const noexcept { return *voices[i]; }

protected:
    void sampleRateChanged (float rate) override;
    void bufferSizeChanged (unsigned n) override;
    void clearState() override;
    void updateSourceDirection (unsigned source, const olv::Point3& p, bool immediate, bool force) override;
    bool takesHrtfSets() const noexcept override { return true; }
    bool installSet (std::unique_ptr<HrtfData> set) override;

private:
    void buildVirtualSpeakers();
    void loadDirection (HrtfFiltering& left, HrtfFiltering& right, int32_t& loaded, unsigned speaker,
                        const olv::Point3& p, bool immediate);
    void render (Voice& v, float** out, const float* in, unsigned n, bool accumulate) noexcept;

    std::unique_ptr<HrtfData> hrtf;
    unsigned numCoefficients = 36;
    HrtfFiltering::Type filterType = HrtfFiltering::biquadCascade;
    std::vector<std::unique_ptr<Voice>> voices;
    std::unique_ptr<Vbap2DPanning> virtualPanner;
    olv::Vector<float> virtualGains;
    olv::AudioBuffer<float> leftSignals;
    olv::AudioBuffer<float> rightSignals;
    olv::Point3Array virtualSpeakers;
    float interpolationTime = 10.0f;
    float crossfadeDuration = 5.0f;
    olv::Crossfade::Type crossfadeType = olv::Crossfade::linear;
};
} // namespace Vort
