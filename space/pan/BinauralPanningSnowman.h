#pragma once

#include "dsp/dsp/filters/FadedBiquad.h"
#include "space/pan/BinauralPanning.h"

#include <memory>
#include <vector>

namespace Vort
{
/** Binaural rendering from a head-and-torso (snowman) model: a spherical
    head on a spherical torso below it. Each ear hears the direct sound
    through a head-shadow filter and the path delay around the head, plus,
    while the torso does not hide the source, a torso reflection (gain 0.3,
    its own delay and filter; the sum scaled by 1 / 1.3). A hidden source is
    heard through a torso-shadow filter and the path around the torso, with
    no reflection. Delays glide over 30 ms; filters crossfade over 5 ms;
    every source is computed at construction without glides.

    Every source direction gives finite filters and delays: a source at the
    listener is taken as straight ahead, and the inverse cosines take their
    arguments clamped to [-1, 1].
    Threads: see Vort::BinauralPanning. */
class BinauralPanningSnowmanModel : public BinauralPanning
{
public:
    struct Ear
    {
        Ear();
        olv::Delay reflectionDelay;
        olv::Delay directDelay;
        olv::FadedFirstOrder reflectionFilter;
        olv::FadedFirstOrder torsoShadowFilter;
        olv::FadedFirstOrder headShadowFilter;
        bool shadowed = false;
        float reflectionGain = 0.3f;
        olv::Vector<float> directBuffer;
        olv::Vector<float> reflectionBuffer;
    };
    struct DelayAndFilterVoice
    {
        Ear left;
        Ear right;
    };
    struct Reflection
    {
        float thetaHead = 0.0f;
        float thetaReflection = 0.0f;
        float extraDelayMs = 0.0f;
    };
    struct Shadow
    {
        float thetaTangent = 0.0f;
        float thetaDirect = 0.0f;
        float thetaTorso = 0.0f;
    };

    /** Allocates. */
    BinauralPanningSnowmanModel (unsigned numInputs, unsigned numOutputs);
    ~BinauralPanningSnowmanModel() override;

    void process (float** out, float** in, unsigned n) override;
    void processAccumulate (float** out, float** in, unsigned n) override;
    void setInterpolationTime (float ms) override;
    float getInterpolationTime() const override;
    /** At least 0.01 m; ears and torso follow; every source recomputed. */
    void setHeadRadius (float metres) override;
    void setTorsoRadius (float metres) override;
    void setNeckHeight (float metres) override;
    void setCrossfadeDuration (float ms) override;
    float getCrossfadeDuration() const override;

    const olv::Point3& getTorsoMidpoint() const noexcept { return torsoMidpoint; }
    const DelayAndFilterVoice& getVoice (unsigned i) const noexcept { return *voices[i]; }

    /** Whether the torso sphere (radius rho around T) hides the direction of
        p from the ear E; never for an ear inside the torso. */
    static bool isTorsoShadowed (const olv::Point3& p, const olv::Point3& E, float rho, const olv::Point3& T) noexcept;
    static Reflection computeTorsoReflection (const olv::Point3& p, const olv::Point3& E, float rho,
                                              const olv::Point3& T, float a) noexcept;
    static Shadow computeTorsoShadow (const olv::Point3& p, const olv::Point3& E, float rho, const olv::Point3& T,
                                      float a) noexcept;

protected:
    void sampleRateChanged (float rate) override;
    void bufferSizeChanged (unsigned n) override;
    void clearState() override;
    void updateSourceDirection (unsigned source, const olv::Point3& p, bool immediate, bool force) override;

private:
    void updateGeometry() noexcept;
    void updateEar (Ear& ear, const olv::Point3& p, const olv::Point3& E, bool shadowed, bool immediate) noexcept;
    /** One ear's block into out (replacing), in pieces of its buffers. */
    static void processEar (Ear& ear, float* out, const float* in, unsigned n) noexcept;

    olv::Point3 leftEar { -defaultHeadRadius, 0.0f, 0.0f };
    olv::Point3 rightEar { defaultHeadRadius, 0.0f, 0.0f };
    olv::Point3 torsoMidpoint { 0.0f, 0.0f, -0.3095f };
    float torsoRadius = 0.169f;
    float neckHeight = 0.053f;
    float reflectionGain = 0.3f;
    std::vector<std::unique_ptr<DelayAndFilterVoice>> voices;
    olv::Vector<float> leftOut;
    olv::Vector<float> rightOut;
    float interpolationTime = 30.0f;
    float crossfadeDuration = 5.0f;
};
} // namespace Vort
