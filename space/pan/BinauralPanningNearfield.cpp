/*
 * Renders each source with its own HRTF point, delay and distance gain for each ear.
 * updateSourceDirection turns a position into two points of the set by way of findEarPoints and
 * projectOnMeasurementSphere, then hands delays, coefficients and gain targets to the source's
 * voice. renderEar takes the audio through the HRTF stage, the near-field stage and the gain, and
 * adds it to the output. Installing a set changes filter type, set and coefficient count first,
 * and refreshes the sources last. The two signal buffers are shared by all voices, which therefore
 * run in turn.
 */
#include "space/pan/BinauralPanningNearfield.h"

#include "dsp/math/VectorOps.h"
#include "space/hrtf/Hrtf.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
namespace
{
const float kHalfSqrt2 = static_cast<float> (std::sqrt (2.0) * 0.5);
constexpr float kGainRampMs = 30.0f;
constexpr float kCrossfadeMs = 5.0f;
} // namespace

BinauralPanningNearfield::EarPanner::EarPanner()
    : hrtfFilter (HrtfFiltering::biquadCascade),
      nearfieldFilter (HrtfFiltering::biquadCascade)
{
    // The delay belongs to the first stage alone; if the second applied one too, the ear would be
    // delayed twice.
    hrtfFilter.setUseDelay (true);
    nearfieldFilter.setUseDelay (false);
    gainRamp.setTarget (1.0f, true);
}

BinauralPanningNearfield::BinauralPanningNearfield (unsigned numInputs, unsigned numOutputs)
    : BinauralPanning (numInputs, numOutputs),
      hrtf (std::make_unique<Hrtf>()),
      nearfieldFilters (std::make_unique<NearfieldCompensationFilters>()),
      leftSignal (512, 0.0f),
      rightSignal (512, 0.0f)
{
    prepareLoader();
    leftSignal.resize (std::max (1u, getBufferSize()), 0.0f);
    rightSignal.resize (std::max (1u, getBufferSize()), 0.0f);
    const unsigned hrtfCount = coefficientCount (*hrtf);
    const unsigned nearCount = coefficientCount (*nearfieldFilters);
    voices.reserve (numInputs);
    for (unsigned i = 0; i < numInputs; ++i)
    {
        auto v = std::make_unique<PannerForOneSource>();
        for (EarPanner* ear : { &v->left, &v->right })
        {
            // Both stages start with the HRTF type here; setNearfieldFilterType below then puts
            // the second one on its own type.
            ear->hrtfFilter.setFilterType (hrtfFilterType);
            ear->nearfieldFilter.setFilterType (hrtfFilterType);
            ear->hrtfFilter.setNumCoefficients (hrtfCount);
            ear->nearfieldFilter.setNumCoefficients (nearCount);
            ear->hrtfFilter.setUseDelay (true);
            ear->nearfieldFilter.setUseDelay (false);
            ear->hrtfFilter.setCrossfadeDuration (kCrossfadeMs);
            ear->nearfieldFilter.setCrossfadeDuration (kCrossfadeMs);
        }
        voices.push_back (std::move (v));
    }
    setHrtfFilterType (hrtfFilterType, true);
    setNearfieldFilterType (nearfieldFilterType, true);
}

BinauralPanningNearfield::~BinauralPanningNearfield()
{
    // Loads are stopped here because installSet is an override that writes hrtf and voices, and
    // those members are gone by the time the base destructor runs.
    cancelLoads();
}

void BinauralPanningNearfield::setHrtfFilterType (const HrtfFiltering::Type& t, bool refresh)
{
    // updateSourceDirection also picks the delays by this type, so a call without refresh leaves
    // the old delays and coefficients in place until the sources are next updated.
    hrtfFilterType = t;
    for (auto& v : voices)
    {
        v->left.hrtfFilter.setFilterType (t);
        v->right.hrtfFilter.setFilterType (t);
    }
    if (refresh)
        refreshAllSources();
}

void BinauralPanningNearfield::setNearfieldFilterType (const HrtfFiltering::Type& t, bool refresh)
{
    nearfieldFilterType = t;
    for (auto& v : voices)
    {
        v->left.nearfieldFilter.setFilterType (t);
        v->right.nearfieldFilter.setFilterType (t);
    }
    if (refresh)
        refreshAllSources();
}

//==============================================================================
olv::Point3 BinauralPanningNearfield::projectOnMeasurementSphere (const olv::Point3& q,
                                                                  const olv::Point3& ear) const noexcept
{
    const float R = referenceDistance;
    olv::Point3 v = q - ear;
    olv::Point3 E = ear;
    // The negated comparison is also true for NaN, so a NaN position ends up straight ahead
    // instead of spreading.
    if (! (olv::dot (v, v) > 0.0f))
    {
        // A source on the ear: the ray from the head midpoint instead.
        v = q - headMidpoint;
        E = headMidpoint;
        if (! (olv::dot (v, v) > 0.0f))
            v = olv::Point3 (0.0f, 1.0f, 0.0f);
    }
    // Solves |w + t v| = R for t, the step along the ray. With the ear at x = 0.1 and q at x = 1:
    // a = 0.81, b = 0.18, c = -4.3164, s = 3.744, t = 2.2, and 0.1 + 0.9 * 2.2 = 2.08.
    const olv::Point3 w = E - headMidpoint;
    const float a = olv::dot (v, v);
    const float b = 2.0f * olv::dot (w, v);
    const float c = olv::dot (w, w) - R * R;
    const float s = std::sqrt (std::max (b * b - 4.0f * a * c, 0.0f));
    float t = (s - b) / (2.0f * a);
    // An ear inside the sphere makes c negative, so the first root lies ahead on the ray and the
    // second behind it. The second is only the fallback for a first root that fails this test.
    if ((v.x >= 0.0f && ! (t >= 0.0f)) || (v.x < 0.0f && ! (t > 0.0f)))
        t = (-b - s) / (2.0f * a);
    return E + v * t;
}

void BinauralPanningNearfield::findEarPoints (const olv::Point3& p, HrtfPoint& left, HrtfPoint& right) const
{
    olv::Point3 q = p;
    // Close sources keep x and y and are moved up until their distance is 0.2 m, even from below:
    // (0.1, 0, -0.05) gets z = sqrt (0.04 - 0.01) = 0.173.
    if (p.getDistance() <= minimumDistance)
        q.z = std::sqrt (std::max (minimumDistance * minimumDistance - p.x * p.x - p.y * p.y, 0.0f));
    // The point is copied, so it outlives the set it came from; without a nearest point the ear
    // keeps the one it had.
    if (const HrtfPoint* l = hrtf->getNearestPoint (projectOnMeasurementSphere (q, leftEar)))
        left = *l;
    if (const HrtfPoint* r = hrtf->getNearestPoint (projectOnMeasurementSphere (q, rightEar)))
        right = *r;
}

void BinauralPanningNearfield::updateSourceDirection (unsigned source, const olv::Point3& p, bool, bool)
{
    PannerForOneSource& v = *voices[source];
    findEarPoints (p, v.left.point, v.right.point);

    // 2.08 m gives 1, 1.04 m gives 2 and 4.16 m gives 0.5; the floor on the distance caps the gain
    // at 10.4.
    const float g = referenceDistance / std::max (minimumDistance, p.getDistance());
    for (EarPanner* ear : { &v.left, &v.right })
    {
        ear->gain = g;
        ear->gainRamp.rampTo (g, kGainRampMs);
    }

    float leftMs = 0.0f, rightMs = 0.0f;
    if (hrtfFilterType == HrtfFiltering::biquadCascade)
        itd.computeDelaysFromSet (p, hrtf.get(), leftMs, rightMs);
    else
        leftMs = rightMs = referenceDistance * 1000.0f / speedOfSound;
    v.left.delayMs = leftMs;
    v.right.delayMs = rightMs;
    // Delays and coefficients are handed over with false even when the caller asks for an
    // immediate change.
    v.left.hrtfFilter.setDelay (leftMs, false);
    v.right.hrtfFilter.setDelay (rightMs, false);

    v.left.hrtfFilter.setCoefficients (v.left.point, 0, false);
    v.right.hrtfFilter.setCoefficients (v.right.point, 1, false);
}

//==============================================================================
bool BinauralPanningNearfield::installSet (std::unique_ptr<HrtfData> set)
{
    if (set == nullptr || ! isAcceptable (*set))
        return false;
    // No refresh yet: hrtf still holds the old set, whose points would be loaded into filters of
    // the new type.
    setHrtfFilterType (HrtfFiltering::fromHrtfFilterType (set->getFilterType()), false);
    hrtf = std::move (set);
    const unsigned n = coefficientCount (*hrtf);
    for (auto& v : voices)
    {
        v->left.hrtfFilter.setNumCoefficients (n);
        v->right.hrtfFilter.setNumCoefficients (n);
    }
    refreshAllSources();
    return true;
}

bool BinauralPanningNearfield::loadHrtf (const olv::String& nameOrPath)
{
    // The set is built before the lock is taken, so the engine is not held up while it loads.
    auto set = std::make_unique<Hrtf> (nameOrPath);
    ScopedEngineLock lock (*this);
    return installSet (std::move (set));
}

const HrtfInfos& BinauralPanningNearfield::getHrtfInfos() const
{
    return hrtf != nullptr ? hrtf->getInfos() : HrtfInfos::getDefault();
}

void BinauralPanningNearfield::getInfoLines (std::vector<olv::String>& lines) const
{
    lines.clear();
    lines.push_back ("HRTF INFOS : ");
    for (const auto& line : HrtfData::getInfoLines (getHrtfInfos()))
        lines.push_back (line);
    lines.push_back ("NEARFIELD INFOS : ");
    const HrtfInfos& near = nearfieldFilters != nullptr ? nearfieldFilters->getInfos() : HrtfInfos::getDefault();
    for (const auto& line : HrtfData::getInfoLines (near))
        lines.push_back (line);
}

void BinauralPanningNearfield::setHeadRadius (float metres)
{
    checkFinite (metres, "head radius");
    // The upper limit keeps the ears from leaving the measurement sphere, which the projection
    // relies on to find a point ahead. Sources already placed keep their points until their next
    // update.
    headRadius = std::min (std::max (metres, 0.0f), referenceDistance);
    leftEar = headMidpoint - olv::Point3 (headRadius, 0.0f, 0.0f);
    rightEar = headMidpoint + olv::Point3 (headRadius, 0.0f, 0.0f);
}

void BinauralPanningNearfield::setInterpolationTime (float ms)
{
    checkFinite (ms, "interpolation time");
    // Zero or a negative time still goes to the delays but is not remembered for the case without
    // voices. The gain ramps are not affected and keep their 30 ms.
    if (ms > 0.0f)
        interpolationTime = ms;
    for (auto& v : voices)
    {
        v->left.hrtfFilter.getDelay().setInterpolationTime (ms);
        v->right.hrtfFilter.getDelay().setInterpolationTime (ms);
    }
}

float BinauralPanningNearfield::getInterpolationTime() const
{
    return voices.empty() ? interpolationTime : voices[0]->left.hrtfFilter.getDelay().getInterpolationTime();
}

void BinauralPanningNearfield::setCrossfadeDuration (float ms)
{
    checkFinite (ms, "crossfade duration");
    crossfadeDuration = std::max (ms, 0.0f);
    for (auto& v : voices)
        for (EarPanner* ear : { &v->left, &v->right })
        {
            ear->hrtfFilter.setCrossfadeDuration (crossfadeDuration);
            ear->nearfieldFilter.setCrossfadeDuration (crossfadeDuration);
        }
}

float BinauralPanningNearfield::getCrossfadeDuration() const
{
    return voices.empty() ? crossfadeDuration : voices[0]->left.hrtfFilter.getCrossfadeDuration();
}

void BinauralPanningNearfield::setCrossfadeType (const olv::Crossfade::Type& t)
{
    crossfadeType = t;
    for (auto& v : voices)
        for (EarPanner* ear : { &v->left, &v->right })
        {
            ear->hrtfFilter.setCrossfadeType (t);
            ear->nearfieldFilter.setCrossfadeType (t);
        }
}

olv::Crossfade::Type BinauralPanningNearfield::getCrossfadeType() const
{
    return voices.empty() ? crossfadeType : voices[0]->left.hrtfFilter.getCrossfadeType();
}

void BinauralPanningNearfield::setFirMode (const olv::Fir::Mode& mode)
{
    for (auto& v : voices)
        for (EarPanner* ear : { &v->left, &v->right })
        {
            ear->hrtfFilter.setFirMode (mode);
            ear->nearfieldFilter.setFirMode (mode);
        }
}

//==============================================================================
void BinauralPanningNearfield::renderEar (EarPanner& ear, float* out, float* signal, const float* in,
                                          unsigned n) noexcept
{
    ear.hrtfFilter.processReplace (signal, in, n);
    ear.nearfieldFilter.processReplace (signal, signal, n);
    // The gain is one constant per piece, read before the ramp moves on. With 512 samples at 48
    // kHz a piece lasts 10.7 ms, so the first piece still has the old gain and the fourth is the
    // first with the new gain in full.
    const float g = ear.gainRamp.getCurrentValue();
    ear.gainRamp.advance (n);
    olv::VectorOps::addProductConstant (out, signal, kHalfSqrt2 * g, n);
}

void BinauralPanningNearfield::process (float** out, float** in, unsigned n)
{
    // The outputs are cleared before any input is read, so out must not share memory with in.
    clearOutputs (out, n);
    processAccumulate (out, in, n);
}

void BinauralPanningNearfield::processAccumulate (float** out, float** in, unsigned n)
{
    const unsigned piece = std::max (1u, (unsigned) std::min (leftSignal.size(), rightSignal.size()));
    for (unsigned i = 0; i < (unsigned) voices.size(); ++i)
    {
        // Neither the filters nor the gain ramps of a skipped source advance, so it resumes from
        // the state it stopped in.
        if (! isInletActive ((int) i) || isSourceMuted (i))
            continue;
        for (unsigned done = 0; done < n;)
        {
            const unsigned m = std::min (piece, n - done);
            renderEar (voices[i]->left, out[0] + done, leftSignal.data(), in[i] + done, m);
            renderEar (voices[i]->right, out[1] + done, rightSignal.data(), in[i] + done, m);
            done += m;
        }
    }
}

void BinauralPanningNearfield::sampleRateChanged (float rate)
{
    for (auto& v : voices)
        for (EarPanner* ear : { &v->left, &v->right })
        {
            ear->hrtfFilter.setSampleRate (rate);
            ear->nearfieldFilter.setSampleRate (rate);
            ear->gainRamp.setSampleRate (rate);
        }
}

void BinauralPanningNearfield::bufferSizeChanged (unsigned n)
{
    leftSignal.resize (std::max (1u, n), 0.0f);
    rightSignal.resize (std::max (1u, n), 0.0f);
    for (auto& v : voices)
        for (EarPanner* ear : { &v->left, &v->right })
        {
            ear->hrtfFilter.setBufferSize (n);
            ear->nearfieldFilter.setBufferSize (n);
        }
}

void BinauralPanningNearfield::clearState()
{
    // The gain ramps are left alone, so a source keeps its distance level after a clear.
    for (auto& v : voices)
        for (EarPanner* ear : { &v->left, &v->right })
        {
            ear->hrtfFilter.clear();
            ear->nearfieldFilter.clear();
        }
}
} // namespace Vort
