#pragma once

#include "dsp/common/Random.h"
#include "dsp/containers/Vector.h"
#include "space/reverb/Delgen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace kelo
{

/** A schematic echogram of the reverberator's time structure: the direct
    sound at 0 ms, one pulse per early reflection (height from the early
    tap-gain law), one pulse per pair of a cluster delay and an early delay,
    and the low, middle and high band decays as three half-transparent
    curves that fall from half height at the reverb start to the bottom at
    the end of each band's decay time.

    Delays come from two Vort::Delgen of n delays (early; cluster, counted
    from each early delay), so the picture follows the reverberator's own.
    The early gains use the component's own olv::CRandom seeded with 0.
    The mouse wheel zooms the time axis: the visible span is 200 / zoom ms,
    zoom 0.25..2 (default 0.5, 400 ms).

    Every setter regenerates what it changes and repaints; paint only draws.
    Thread: JUCE message thread. */
class ImpulseResponseComponent : public juce::Component
{
public:
    /** n delays per section; both generators start at 20..40 ms,
        distribution 0.5; the early gains are n ones. Size 500 x 200. */
    explicit ImpulseResponseComponent (int n);
    ~ImpulseResponseComponent() override;

    //==============================================================================
    /** Global decay time in s. */
    void setTr0 (float v);
    /** Low, middle and high band decay times relative to tr0. */
    void setTrl (float v);
    void setTrm (float v);
    void setTrh (float v);
    /** Start of the late decay, ms. */
    void setReverbStart (float v);
    /** Early start = min (v, early end), ms; regenerates early delays and gains. */
    void setEarlyStart (float v);
    /** Early end = max (v, early start), ms; regenerates early delays and gains. */
    void setEarlyEnd (float v);
    /** Early distribution; regenerates early delays and gains. */
    void setEarlyDistr (float v);
    /** Early shape clamped to 0..1; recomputes the early gains only. */
    void setEarlyShape (float v);
    /** Cluster minimum = max (1, v - early start as it is now), ms. */
    void setClusterStart (float v);
    /** Cluster maximum = max (1, v - early end as it is now), ms. */
    void setClusterEnd (float v);
    /** Cluster distribution; regenerates the cluster delays. */
    void setClusterDistr (float v);

    //==============================================================================
    // Read-only views of the stored values (for the tab and tests).
    float getEarlyStart() const noexcept { return earlyStart; }
    float getEarlyEnd() const noexcept { return earlyEnd; }
    float getEarlyShape() const noexcept { return earlyShape; }
    float getClusterMinimum() const noexcept { return clusterMinimum; }
    float getClusterMaximum() const noexcept { return clusterMaximum; }
    float getTimeZoom() const noexcept { return timeZoom; }
    const olv::Vector<float>& getEarlyTapGains() const noexcept { return earlyTapGains; }
    const olv::Vector<float>& getEarlyDelays() const noexcept { return earlyGenerator.getDelays(); }
    const olv::Vector<float>& getClusterDelays() const noexcept { return clusterGenerator.getDelays(); }

    //==============================================================================
    /** Zooms the time axis by 2^(0.15 dy), limited to 0.25..2; the event is consumed. */
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

private:
    void regenerateEarly();
    void regenerateCluster();
    void recomputeEarlyGains();

    float tr0 = 1.995f;
    float trl = 1.0f;
    float trm = 1.0f;
    float trh = 0.5f;
    olv::Vector<float> earlyTapGains;
    std::uint32_t n;
    float reverbStart = 95.37f;
    Vort::Delgen earlyGenerator;
    Vort::Delgen clusterGenerator;
    float earlyShape = 0.5f;
    float earlyStart = 22.22f;
    float earlyEnd = 39.71f;
    float earlyDistr = 0.5f;
    float clusterMinimum = 42.47f;
    float clusterMaximum = 105.64f;
    float clusterDistr = 0.5f;
    float timeZoom = 0.5f;
    olv::CRandom random { 0 };
    juce::Path framePath, lowPath, midPath, highPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImpulseResponseComponent)
};

} // namespace kelo
