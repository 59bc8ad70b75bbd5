#pragma once

#include "dsp/math/Ramp.h"
#include "space/hrtf/NearfieldCompensationFilters.h"
#include "space/pan/BinauralPanning.h"
#include "space/pan/HrtfFiltering.h"

#include <memory>
#include <vector>

namespace Vort
{
/** An HRTF panner for sources that may come close to the head: each ear
    looks at the source on its own. The ray from an ear through the source is
    carried out to the measurement sphere (2.08 m around the head midpoint),
    and the ear takes the point nearest to where it meets it (acoustic
    parallax); a source within 0.2 m is lifted onto that small sphere above
    the ears first. A gain of 2.08 / max (0.2, distance) follows the
    distance (stepping once per block over a 30 ms ramp), and each ear runs
    through a near-field stage that stays a plain copy.

    Delays: the ITD of the set (BiquadCells sets) or the propagation delay
    over the measurement radius, 6.06 ms (FIR sets).
    Threads: see Vort::BinauralPanning. */
class BinauralPanningNearfield : public BinauralPanning
{
public:
    static constexpr float minimumDistance = 0.2f;
    static constexpr float referenceDistance = 2.08f;

    struct EarPanner
    {
        EarPanner();
        HrtfFiltering hrtfFilter;
        HrtfFiltering nearfieldFilter;
        float gain = 1.0f;
        float delayMs = 0.0f;
        HrtfPoint point;
        olv::Ramp gainRamp;
    };
    struct PannerForOneSource
    {
        EarPanner left;
        EarPanner right;
    };

    /** Allocates; every source computed from the built-in set. */
    BinauralPanningNearfield (unsigned numInputs, unsigned numOutputs);
    ~BinauralPanningNearfield() override;

    void process (float** out, float** in, unsigned n) override;
    void processAccumulate (float** out, float** in, unsigned n) override;
    void setInterpolationTime (float ms) override;
    float getInterpolationTime() const override;
    /** Loads the named set synchronously (main thread), then installs it
        under the engine lock. */
    bool loadHrtf (const olv::String& nameOrPath) override;
    const HrtfInfos& getHrtfInfos() const override;
    /** Clamped to [0, 2.08] m; moves the ears, recomputes nothing. */
    void setHeadRadius (float metres) override;
    void setCrossfadeDuration (float ms) override;
    float getCrossfadeDuration() const override;
    void setCrossfadeType (const olv::Crossfade::Type& t) override;
    olv::Crossfade::Type getCrossfadeType() const override;
    /** "HRTF INFOS : ", the set's lines, "NEARFIELD INFOS : ", the
        near-field set's lines. */
    void getInfoLines (std::vector<olv::String>& lines) const override;
    void setFirMode (const olv::Fir::Mode& mode) override;

    void setHrtfFilterType (const HrtfFiltering::Type& t, bool refresh);
    void setNearfieldFilterType (const HrtfFiltering::Type& t, bool refresh);

    /** The ear points of a head-relative position (copies of the nearest
        points of the set). */
    void findEarPoints (const olv::Point3& p, HrtfPoint& left, HrtfPoint& right) const;
    /** Where the ray from the ear through q meets the measurement sphere. */
    olv::Point3 projectOnMeasurementSphere (const olv::Point3& q, const olv::Point3& ear) const noexcept;

    const olv::Point3& getLeftEar() const noexcept { return leftEar; }
    const olv::Point3& getRightEar() const noexcept { return rightEar; }
    const PannerForOneSource& getVoice (unsigned i) const noexcept { return *voices[i]; }

protected:
    void sampleRateChanged (float rate) override;
    void bufferSizeChanged (unsigned n) override;
    void clearState() override;
    void updateSourceDirection (unsigned source, const olv::Point3& p, bool immediate, bool force) override;
    bool takesHrtfSets() const noexcept override { return true; }
    bool installSet (std::unique_ptr<HrtfData> set) override;

private:
    void renderEar (EarPanner& ear, float* out, float* signal, const float* in, unsigned n) noexcept;

    HrtfFiltering::Type hrtfFilterType = HrtfFiltering::biquadCascade;
    HrtfFiltering::Type nearfieldFilterType = HrtfFiltering::copy;
    std::unique_ptr<HrtfData> hrtf;
    std::unique_ptr<NearfieldCompensationFilters> nearfieldFilters;
    olv::Point3 headMidpoint { 0.0f, 0.0f, 0.0f };
    olv::Point3 leftEar { -defaultHeadRadius, 0.0f, 0.0f };
    olv::Point3 rightEar { defaultHeadRadius, 0.0f, 0.0f };
    std::vector<std::unique_ptr<PannerForOneSource>> voices;
    olv::Vector<float> leftSignal;
    olv::Vector<float> rightSignal;
    float interpolationTime = 10.0f;
    float crossfadeDuration = 5.0f;
    olv::Crossfade::Type crossfadeType = olv::Crossfade::linear;
};
} // namespace Vort
