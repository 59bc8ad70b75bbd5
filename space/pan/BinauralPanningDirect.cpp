/*
 * Renders each source to two ears by delaying and filtering it with the data of one HRTF point,
 * the one nearest to its direction. Position changes arrive at updateSourceDirection, which loads
 * the chosen point into the left and right filtering of that source's voice; process and
 * processAccumulate then only run audio through what is loaded. Because an unchanged point is
 * skipped, setters that alter directions or delays end in refreshAllPoints. A new set is built
 * before the engine lock is taken, and installHrtf then swaps it in and resizes the voices.
 */
#include "space/pan/BinauralPanningDirect.h"

#include "dsp/common/Exception.h"
#include "dsp/math/VectorOps.h"
#include "space/hrtf/Hrtf.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
namespace
{
const float kHalfSqrt2 = static_cast<float> (std::sqrt (2.0) * 0.5);
} // namespace

// Both ears must keep the same filter type, because getLatency looks only at the left one.
BinauralPanningDirect::Voice::Voice()
    : left (HrtfFiltering::biquadCascade),
      right (HrtfFiltering::biquadCascade)
{
}

void BinauralPanningDirect::Voice::setNumCoefficients (unsigned n)
{
    left.setNumCoefficients (n);
    right.setNumCoefficients (n);
}

BinauralPanningDirect::BinauralPanningDirect (unsigned numInputs, unsigned numOutputs)
    : BinauralPanning (numInputs, numOutputs),
      hrtf (std::make_unique<Hrtf>())
{
    prepareLoader();
    // The filters are sized from the built-in set first, since the updates below load coefficients
    // of that set into them.
    const unsigned n = coefficientCount (*hrtf);
    voices.reserve (numInputs);
    for (unsigned i = 0; i < numInputs; ++i)
    {
        voices.push_back (std::make_unique<Voice>());
        voices.back()->setNumCoefficients (n);
    }
    // Every source starts loaded: no crossfade from unloaded filters.
    for (unsigned i = 0; i < numInputs; ++i)
        updateSource (i, sourcePositions[i], true);
}

BinauralPanningDirect::~BinauralPanningDirect()
{
    // Called here while hrtf and voices still exist; once the base destructor runs, both members
    // are gone and virtual calls no longer reach this class.
    cancelLoads();
}

//==============================================================================
void BinauralPanningDirect::updateSourceDirection (unsigned source, const olv::Point3& p, bool immediate, bool force)
{
    if (hrtf == nullptr)
        return;
    const HrtfPoint* point = hrtf->getNearestPoint (p);
    if (point == nullptr)
        return;
    Voice& v = *voices[source];
    // While the nearest point stays the same the delays are kept too, although they are computed
    // from p: a source that moves but finds its current index 12 again returns here. Only force,
    // or a currentPoint reset to -1, gets past this.
    if ((int32_t) point->index == v.currentPoint && ! force)
        return;
    v.currentPoint = (int32_t) point->index;

    float leftMs = 0.0f, rightMs = 0.0f;
    itd.computeDelays (p, *point, leftMs, rightMs);
    // Turns percent into a factor: at 150 a delay of 0.4 ms becomes 0.6 ms.
    const float scale = itdScaling / 100.0f;
    v.left.setDelay (leftMs * scale, immediate);
    v.right.setDelay (rightMs * scale, immediate);
    // Ear 0 of the point is the left one and ear 1 the right.
    v.left.setCoefficients (*point, 0, immediate);
    v.right.setCoefficients (*point, 1, immediate);
}

// Writing -1 makes the unchanged-point test in updateSourceDirection fail, so a source is loaded
// again even if its nearest point is the same. The updates are not immediate, unlike those in the
// constructor.
void BinauralPanningDirect::refreshAllPoints()
{
    for (auto& v : voices)
        v->currentPoint = -1;
    for (unsigned i = 0; i < (unsigned) voices.size(); ++i)
        updateSource (i, sourcePositions[i], false);
}

void BinauralPanningDirect::setFilterType (const HrtfFiltering::Type& t)
{
    for (auto& v : voices)
    {
        v->left.setFilterType (t);
        v->right.setFilterType (t);
    }
}

// The order matters. A refused set leaves the panner as it was, because the test comes before the
// first change. The type is read before the move empties set, the voices are resized from the
// installed set, and the points are reloaded last, since indices remembered from the previous set
// say nothing about the new one.
bool BinauralPanningDirect::installHrtf (std::unique_ptr<HrtfData> set)
{
    if (set == nullptr || ! isAcceptable (*set))
        return false;
    setFilterType (HrtfFiltering::fromHrtfFilterType (set->getFilterType()));
    hrtf = std::move (set);
    const unsigned n = coefficientCount (*hrtf);
    const bool withDelays = hrtf->hasItd();
    for (auto& v : voices)
    {
        v->setNumCoefficients (n);
        v->left.setUseDelay (withDelays);
        v->right.setUseDelay (withDelays);
    }
    refreshAllPoints();
    return true;
}

bool BinauralPanningDirect::loadHrtf (const olv::String& nameOrPath)
{
    // The set is built before the lock is taken, so the engine is held up only for the
    // installation.
    auto set = std::make_unique<Hrtf> (nameOrPath);
    ScopedEngineLock lock (*this);
    return installHrtf (std::move (set));
}

bool BinauralPanningDirect::setHrtf (const HrtfData& set)
{
    auto copy = std::make_unique<Hrtf> (set);
    ScopedEngineLock lock (*this);
    return installHrtf (std::move (copy));
}

const HrtfInfos& BinauralPanningDirect::getHrtfInfos() const
{
    return hrtf != nullptr ? hrtf->getInfos() : HrtfInfos::getDefault();
}

void BinauralPanningDirect::getInfoLines (std::vector<olv::String>& lines) const
{
    lines.clear();
    for (const auto& line : HrtfData::getInfoLines (getHrtfInfos()))
        lines.push_back (line);
}

//==============================================================================
void BinauralPanningDirect::setItdScaling (float percent)
{
    // Checked before the clamp because NaN would pass through it: comparisons with NaN are false,
    // so max and min would both return it. Finite values are limited, for example 30 to 50 and 250
    // to 200.
    checkFinite (percent, "itd scaling");
    itdScaling = std::min (std::max (percent, 50.0f), 200.0f);
    refreshAllPoints();
}

void BinauralPanningDirect::setItdType (const InterauralTimeDifference::Type& t)
{
    if (t == itd.getType())
        return;
    itd.setType (t);
    refreshAllPoints();
}

void BinauralPanningDirect::setItdLatencyMode (const InterauralTimeDifference::LatencyMode& mode)
{
    if (mode == itd.getLatencyMode())
        return;
    itd.setLatencyMode (mode);
    refreshAllPoints();
}

void BinauralPanningDirect::setListenerPosition (const olv::Point3& position)
{
    // Tested before the assignment, so a rejected position leaves the previous one in place.
    if (! position.isFinite())
        OLV_THROW ("listener position is not finite");
    listenerPosition = position;
    refreshAllPoints();
}

void BinauralPanningDirect::setListenerOrientation (const olv::Quaternion& orientation)
{
    if (! (std::isfinite (orientation.x) && std::isfinite (orientation.y) && std::isfinite (orientation.z)
           && std::isfinite (orientation.w)))
        OLV_THROW ("listener orientation is not finite");
    listenerOrientation = orientation.normalized();
    refreshAllPoints();
}

void BinauralPanningDirect::setInterpolationTime (float ms)
{
    checkFinite (ms, "interpolation time");
    if (ms > 0.0f)
        interpolationTime = ms;
    for (auto& v : voices)
    {
        v->left.getDelay().setInterpolationTime (ms);
        v->right.getDelay().setInterpolationTime (ms);
    }
}

float BinauralPanningDirect::getInterpolationTime() const
{
    // The first voice's left delay answers for the rest, since the setter gives each voice the
    // same value.
    return voices.empty() ? interpolationTime : voices[0]->left.getDelay().getInterpolationTime();
}

void BinauralPanningDirect::setDelayInterpolationMode (const olv::Delay::InterpolationMode& mode)
{
    interpolationMode = mode;
    for (auto& v : voices)
    {
        v->left.getDelay().setInterpolationMode (mode);
        v->right.getDelay().setInterpolationMode (mode);
    }
}

olv::Delay::InterpolationMode BinauralPanningDirect::getDelayInterpolationMode() const
{
    return voices.empty() ? interpolationMode : voices[0]->left.getDelay().getInterpolationMode();
}

void BinauralPanningDirect::setCrossfadeDuration (float ms)
{
    checkFinite (ms, "crossfade duration");
    crossfadeDuration = std::max (ms, 0.0f);
    for (auto& v : voices)
    {
        v->left.setCrossfadeDuration (crossfadeDuration);
        v->right.setCrossfadeDuration (crossfadeDuration);
    }
}

float BinauralPanningDirect::getCrossfadeDuration() const
{
    return voices.empty() ? crossfadeDuration : voices[0]->left.getCrossfadeDuration();
}

void BinauralPanningDirect::setCrossfadeType (const olv::Crossfade::Type& t)
{
    crossfadeType = t;
    for (auto& v : voices)
    {
        v->left.setCrossfadeType (t);
        v->right.setCrossfadeType (t);
    }
}

olv::Crossfade::Type BinauralPanningDirect::getCrossfadeType() const
{
    return voices.empty() ? crossfadeType : voices[0]->left.getCrossfadeType();
}

void BinauralPanningDirect::setFirMode (const olv::Fir::Mode& mode)
{
    for (auto& v : voices)
    {
        v->left.setFirMode (mode);
        v->right.setFirMode (mode);
    }
    refreshAllPoints();
}

unsigned BinauralPanningDirect::getLatency() const
{
    if (voices.empty() || voices[0]->left.getFilterType() != HrtfFiltering::biquadCascade
        || itd.getLatencyMode() != InterauralTimeDifference::fixedlatency)
        return 0;
    // The cast drops the fraction: 44100 Hz gives 44.1 and so 44 samples.
    return (unsigned) (getSampleRate() * 0.001f);
}

olv::OscDocumentation BinauralPanningDirect::getProcessorOscDocumentation() const
{
    olv::OscDocumentation d;
    d.add ("/hrtf", "[string]", "loads hrtf from file or url");
    d.add ("/itd/scaling", "[number]", "sets ITD scaling factor (%)");
    d.add ("/itd/type", "[string]", "sets ITD type");
    d.add ("/itd/latencymode", "[string]", "sets ITD processing mode");
    d.add ("/itd/interpolation/mode", "[string]", "sets interpolation mode for fractional delay");
    d.add ("/itd/interpolation/time", "[number]", "sets interpolation duration for fractional delay (msec)");
    d.add ("/crossfade/duration", "[number]", "sets filter crossfade duration (msec)");
    d.add ("/crossfade/type", "[string]", "sets type of filter crossfade");
    d.add ("/source/[index]/mute", "[boolean]", "mute/unmute the i-th source");
    d.add ("/source/[index]/aed", "[number][number][number]", "sets position of the i-th source");
    d.add ("/listener/orientation", "[number][number][number][number]", "sets listener orientation (quaternion)");
    d.add ("/listener/yaw", "[number]", "sets listener yaw angle (deg), assuming Euler zyx convention");
    d.add ("/listener/pitch", "[number]", "sets listener pitch angle (deg), assuming Euler zyx convention");
    d.add ("/listener/roll", "[number]", "sets listener roll angle (deg), assuming Euler zyx convention");
    return d;
}

//==============================================================================
void BinauralPanningDirect::process (float** out, float** in, unsigned n)
{
    // A single source writes straight into the outputs, so they need no zeroing first; when it is
    // muted or inactive nothing would write them, hence the explicit clear.
    if (voices.size() == 1)
    {
        if (! isInletActive (0) || isSourceMuted (0))
        {
            clearOutputs (out, n);
            return;
        }
        voices[0]->left.processReplace (out[0], in[0], n);
        voices[0]->right.processReplace (out[1], in[0], n);
    }
    else
    {
        olv::VectorOps::zero (out[0], n);
        olv::VectorOps::zero (out[1], n);
        processAccumulate (out, in, n);
    }
    // Applied once to the finished sum. processAccumulate leaves it out, because scaling there
    // would also change what the caller already had in the outputs.
    olv::VectorOps::multiplyConstantInPlace (out[0], kHalfSqrt2, n);
    olv::VectorOps::multiplyConstantInPlace (out[1], kHalfSqrt2, n);
}

void BinauralPanningDirect::processAccumulate (float** out, float** in, unsigned n)
{
    for (unsigned i = 0; i < (unsigned) voices.size(); ++i)
    {
        // The filters and delays of a skipped source are not run, so they do not advance while it
        // is muted or inactive.
        if (! isInletActive ((int) i) || isSourceMuted (i))
            continue;
        voices[i]->left.processAccumulate (out[0], in[i], n);
        voices[i]->right.processAccumulate (out[1], in[i], n);
    }
}

void BinauralPanningDirect::sampleRateChanged (float rate)
{
    for (auto& v : voices)
    {
        v->left.setSampleRate (rate);
        v->right.setSampleRate (rate);
    }
}

void BinauralPanningDirect::bufferSizeChanged (unsigned n)
{
    for (auto& v : voices)
    {
        v->left.setBufferSize (n);
        v->right.setBufferSize (n);
    }
}

void BinauralPanningDirect::clearState()
{
    // currentPoint is left alone, so after a clear a source still counts as loaded with its point.
    for (auto& v : voices)
    {
        v->left.clear();
        v->right.clear();
    }
}
} // namespace Vort
