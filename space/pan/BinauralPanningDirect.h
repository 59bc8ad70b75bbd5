#pragma once

#include "space/pan/BinauralPanning.h"
#include "space/pan/HrtfFiltering.h"

#include <memory>
#include <vector>

namespace Vort
{
/** Binaural rendering through the HRTF point nearest to each source's
    head-relative direction: per ear a delay from the ITD model (scaled by
    the ITD scaling) and the point's filter. A source moving within the
    region of one point keeps its filters and delays; installing a set or
    changing the ITD scaling, type or latency mode, the listener or the FIR
    mode reloads every source. Starts with the built-in set, every source
    loaded at once (no crossfade from unloaded filters).

    process scales the ear signals by 0.70710678; processAccumulate does not.
    Threads: see Vort::BinauralPanning. */
class BinauralPanningDirect : public BinauralPanning
{
public:
    struct Voice
    {
        Voice();
        /** A cascade of n / 6 sections or n FIR taps on both ears. */
        void setNumCoefficients (unsigned n);

        HrtfFiltering left;
        HrtfFiltering right;
        int32_t currentPoint = -1;
    };

    /** Allocates; loads every source from the built-in set. */
    BinauralPanningDirect (unsigned numInputs, unsigned numOutputs);
    ~BinauralPanningDirect() override;

    void process (float** out, float** in, unsigned n) override;
    void processAccumulate (float** out, float** in, unsigned n) override;
    /** 1 ms of samples (truncated) for cascades in the fixedlatency mode,
        0 otherwise. */
    unsigned getLatency() const override;
    olv::OscDocumentation getProcessorOscDocumentation() const override;

    void setInterpolationTime (float ms) override;
    float getInterpolationTime() const override;
    void setDelayInterpolationMode (const olv::Delay::InterpolationMode& mode) override;
    olv::Delay::InterpolationMode getDelayInterpolationMode() const override;
    /** Loads the named set synchronously (main thread), then installs it
        under the engine lock; loader exceptions leave the call with the
        panner unchanged. */
    bool loadHrtf (const olv::String& nameOrPath) override;
    /** Installs a deep copy of the set. */
    bool setHrtf (const HrtfData& set) override;
    /** Percent, clamped to [50, 200]; reloads every source. */
    void setItdScaling (float percent) override;
    float getItdScaling() const override { return itdScaling; }
    const HrtfInfos& getHrtfInfos() const override;
    void setCrossfadeDuration (float ms) override;
    float getCrossfadeDuration() const override;
    void setCrossfadeType (const olv::Crossfade::Type& t) override;
    olv::Crossfade::Type getCrossfadeType() const override;
    /** The info lines of the installed set. */
    void getInfoLines (std::vector<olv::String>& lines) const override;
    void setFirMode (const olv::Fir::Mode& mode) override;

    using BinauralPanning::setItdType;
    void setItdType (const InterauralTimeDifference::Type& t) override;
    using BinauralPanning::setItdLatencyMode;
    void setItdLatencyMode (const InterauralTimeDifference::LatencyMode& mode) override;
    void setListenerPosition (const olv::Point3& position) override;
    void setListenerOrientation (const olv::Quaternion& orientation) override;

    /** Forgets every voice's point and reloads every source. */
    void refreshAllPoints();
    /** The acceptance rule, then filter types, sizes, delays on or off
        (hasItd), every source reloaded; false (set deleted) when refused. */
    bool installHrtf (std::unique_ptr<HrtfData> set);

    const HrtfData* getHrtf() const noexcept { return hrtf.get(); }
    const Voice& getVoice (unsigned i) const noexcept { return *voices[i]; }

protected:
    void sampleRateChanged (float rate) override;
    void bufferSizeChanged (unsigned n) override;
    void clearState() override;
    void updateSourceDirection (unsigned source, const olv::Point3& p, bool immediate, bool force) override;
    bool takesHrtfSets() const noexcept override { return true; }
    bool installSet (std::unique_ptr<HrtfData> set) override { return installHrtf (std::move (set)); }

private:
    void setFilterType (const HrtfFiltering::Type& t);

    std::unique_ptr<HrtfData> hrtf;
    std::vector<std::unique_ptr<Voice>> voices;
    float itdScaling = 100.0f;
    // The values last set, read back when there is no voice.
    float interpolationTime = 10.0f;
    olv::Delay::InterpolationMode interpolationMode = olv::Delay::allpass;
    float crossfadeDuration = 5.0f;
    olv::Crossfade::Type crossfadeType = olv::Crossfade::linear;
};
} // namespace Vort
