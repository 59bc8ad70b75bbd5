/*
 * Renders each source as a blend of two measured head directions on either side of it in the
 * horizontal plane. The near-horizontal positions of the first HRTF set form a ring of virtual
 * loudspeakers, and an inner vbap2d panner supplies the pair around the source and its gains, but
 * renders no audio. updateSourceDirection loads the two directions into the filter pairs A and B
 * of the source's voice and sets their weights; render filters the input four times and mixes the
 * results. All voices share the scratch signals, so they are rendered one after another.
 */
#include "space/pan/BinauralPanningContinuous.h"

#include "dsp/math/VectorOps.h"
#include "space/hrtf/Hrtf.h"
#include "space/pan/Vbap2DLaw.h"
#include "space/pan/Vbap2DPanning.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
namespace
{
const float kHalfSqrt2 = static_cast<float> (std::sqrt (2.0) * 0.5);
constexpr float kWeightRampMs = 2.0f;
constexpr float kRingHeight = 0.1f;
// Floor for both weights, so a direction whose gain is 0 still contributes.
constexpr float kSmallestWeight = 0.1f;
} // namespace

BinauralPanningContinuous::Voice::Voice()
    : leftA (HrtfFiltering::biquadCascade),
      leftB (HrtfFiltering::biquadCascade),
      rightA (HrtfFiltering::biquadCascade),
      rightB (HrtfFiltering::biquadCascade)
{
    // One weight serves both ears of a direction, so the blend leaves the level difference between
    // its ears as the filters made it.
    gainA.setRampTime (kWeightRampMs);
    gainB.setRampTime (kWeightRampMs);
}

BinauralPanningContinuous::BinauralPanningContinuous (unsigned numInputs, unsigned numOutputs)
    : BinauralPanning (numInputs, numOutputs),
      hrtf (std::make_unique<Hrtf>()),
      leftSignals (2, 512),
      rightSignals (2, 512)
{
    prepareLoader();
    leftSignals.resize (2, std::max (1u, getBufferSize()));
    rightSignals.resize (2, std::max (1u, getBufferSize()));
    voices.reserve (numInputs);
    for (unsigned i = 0; i < numInputs; ++i)
    {
        auto v = std::make_unique<Voice>();
        for (HrtfFiltering* f : { &v->leftA, &v->leftB, &v->rightA, &v->rightB })
        {
            f->setFilterType (HrtfFiltering::biquadCascade);
            f->setNumCoefficients (numCoefficients);
        }
        voices.push_back (std::move (v));
    }
    // The ring has to exist before the loop below, since updateSource picks each voice's two
    // directions from it.
    buildVirtualSpeakers();
    // Every source starts loaded, its weights in place.
    for (unsigned i = 0; i < numInputs; ++i)
        updateSource (i, sourcePositions[i], true);
}

BinauralPanningContinuous::~BinauralPanningContinuous()
{
    cancelLoads();
}

void BinauralPanningContinuous::buildVirtualSpeakers()
{
    virtualSpeakers.clear();
    // Positions within 0.1 of the horizontal plane form the ring. installSet does not rebuild it,
    // so it keeps the directions of the constructor's set.
    for (const auto& p : hrtf->getPositions())
        if (std::abs (p.z) <= kRingHeight)
            virtualSpeakers.push_back (p);
    const unsigned N = (unsigned) virtualSpeakers.size();
    virtualPanner.reset();
    std::unique_ptr<Pan> inner (
        Pan::createPanner (getNumInputs(), N, Pan::typeFromString ("vbap2d"), Pan::subTypeFromString ("direct")));
    // release comes before reset so that just one pointer owns the panner. If the factory returns
    // another type, inner deletes it and virtualPanner stays null, which the other methods check
    // for.
    if (auto* vbap = dynamic_cast<Vbap2DPanning*> (inner.get()))
    {
        inner.release();
        virtualPanner.reset (vbap);
        virtualPanner->setSpeakersPositions (virtualSpeakers);
    }
    virtualGains.assign (N, 0.0f);
}

void BinauralPanningContinuous::setFilterType (const HrtfFiltering::Type& t)
{
    filterType = t;
    for (auto& v : voices)
        for (HrtfFiltering* f : { &v->leftA, &v->leftB, &v->rightA, &v->rightB })
            f->setFilterType (t);
}

//==============================================================================
void BinauralPanningContinuous::loadDirection (HrtfFiltering& left, HrtfFiltering& right, int32_t& loaded,
                                               unsigned speaker, const olv::Point3& p, bool immediate)
{
    // The ring position is looked up in the set in use, which may hold other points than the ring
    // was built from. While the nearest point stays the same nothing is loaded, so a source moving
    // within one arc changes only its weights.
    const HrtfPoint* point = hrtf->getNearestPoint (virtualSpeakers[speaker]);
    if (point == nullptr || (int32_t) point->index == loaded)
        return;
    loaded = (int32_t) point->index;
    float leftMs = 0.0f, rightMs = 0.0f;
    itd.computeDelays (p, *point, leftMs, rightMs);
    left.setDelay (leftMs, immediate);
    right.setDelay (rightMs, immediate);
    left.setCoefficients (*point, 0, immediate);
    right.setCoefficients (*point, 1, immediate);
}

void BinauralPanningContinuous::updateSourceDirection (unsigned source, const olv::Point3& p, bool immediate, bool)
{
    Voice& v = *voices[source];
    float wA = kSmallestWeight, wB = kSmallestWeight;
    if (virtualPanner != nullptr && ! virtualSpeakers.empty())
    {
        if (virtualPanner->getSourcePositions()[source] != p)
            virtualPanner->setSourcePosition (source, p, true, false);

        const auto& points = virtualPanner->getPoints();
        const auto& pairs = virtualPanner->getPairs();
        const unsigned n = (unsigned) points.size();
        // Arc k starts at points[k], and the last arc closes the ring: with 72 points, k = 71
        // pairs points[71] with points[0]. When a source crosses into the next arc, slot A takes
        // over the direction slot B had.
        const unsigned k = Vbap2DLaw::findPair (points.data(), n, Vbap2DLaw::azimuthOf (p.x, p.y));
        const unsigned A = points[k].index;
        const unsigned B = points[k + 1 < n ? k + 1 : 0].index;

        // Cleared on each call, so that an invalid setup leaves both gains at 0 and both weights
        // at the floor of 0.1.
        std::fill (virtualGains.begin(), virtualGains.end(), 0.0f);
        if (virtualPanner->isSetupValid())
        {
            Vbap2DLaw::addPairGains (pairs[k], A, B, p.x, p.y, virtualGains.data());
            virtualPanner->normalizeGains (virtualGains.data());
        }
        // Gains of unit power give squares that sum to 1: 0.8 and 0.6 become 0.64 and 0.36. Gains
        // of 1 and 0 become weights of 1 and 0.1 through the floor.
        wA = std::max (kSmallestWeight, virtualGains[A] * virtualGains[A]);
        wB = std::max (kSmallestWeight, virtualGains[B] * virtualGains[B]);

        loadDirection (v.leftA, v.rightA, v.pointA, A, p, immediate);
        loadDirection (v.leftB, v.rightB, v.pointB, B, p, immediate);
    }
    v.gainA.setTarget (wA, immediate);
    v.gainB.setTarget (wB, immediate);
}

//==============================================================================
bool BinauralPanningContinuous::installSet (std::unique_ptr<HrtfData> set)
{
    if (set == nullptr || ! isAcceptable (*set))
        return false;
    setFilterType (HrtfFiltering::fromHrtfFilterType (set->getFilterType()));
    hrtf = std::move (set);
    numCoefficients = coefficientCount (*hrtf);
    for (auto& v : voices)
    {
        for (HrtfFiltering* f : { &v->leftA, &v->leftB, &v->rightA, &v->rightB })
            f->setNumCoefficients (numCoefficients);
        // No point has the index -1, so loadDirection loads again even when the new set's nearest
        // point has the same index as the old one; otherwise the filters would keep the old
        // coefficients.
        v->pointA = -1;
        v->pointB = -1;
    }
    refreshAllSources();
    return true;
}

bool BinauralPanningContinuous::loadHrtf (const olv::String& nameOrPath)
{
    // The set is read before the lock is taken, so blocks wait for the install alone and not for
    // the file.
    auto set = std::make_unique<Hrtf> (nameOrPath);
    ScopedEngineLock lock (*this);
    return installSet (std::move (set));
}

const HrtfInfos& BinauralPanningContinuous::getHrtfInfos() const
{
    return hrtf != nullptr ? hrtf->getInfos() : HrtfInfos::getDefault();
}

void BinauralPanningContinuous::setInterpolationTime (float ms)
{
    checkFinite (ms, "interpolation time");
    if (ms > 0.0f)
        interpolationTime = ms;
    for (auto& v : voices)
        for (HrtfFiltering* f : { &v->leftA, &v->leftB, &v->rightA, &v->rightB })
            f->getDelay().setInterpolationTime (ms);
}

float BinauralPanningContinuous::getInterpolationTime() const
{
    return voices.empty() ? interpolationTime : voices[0]->leftA.getDelay().getInterpolationTime();
}

void BinauralPanningContinuous::setCrossfadeDuration (float ms)
{
    checkFinite (ms, "crossfade duration");
    crossfadeDuration = std::max (ms, 0.0f);
    for (auto& v : voices)
        for (HrtfFiltering* f : { &v->leftA, &v->leftB, &v->rightA, &v->rightB })
            f->setCrossfadeDuration (crossfadeDuration);
}

float BinauralPanningContinuous::getCrossfadeDuration() const
{
    // The setter writes to all voices alike, so the first can answer for them; the member answers
    // when there is no voice.
    return voices.empty() ? crossfadeDuration : voices[0]->leftA.getCrossfadeDuration();
}

void BinauralPanningContinuous::setCrossfadeType (const olv::Crossfade::Type& t)
{
    crossfadeType = t;
    for (auto& v : voices)
        for (HrtfFiltering* f : { &v->leftA, &v->leftB, &v->rightA, &v->rightB })
            f->setCrossfadeType (t);
}

olv::Crossfade::Type BinauralPanningContinuous::getCrossfadeType() const
{
    return voices.empty() ? crossfadeType : voices[0]->leftA.getCrossfadeType();
}

void BinauralPanningContinuous::setFirMode (const olv::Fir::Mode& mode)
{
    for (auto& v : voices)
        for (HrtfFiltering* f : { &v->leftA, &v->leftB, &v->rightA, &v->rightB })
            f->setFirMode (mode);
    refreshAllSources();
}

//==============================================================================
void BinauralPanningContinuous::render (Voice& v, float** out, const float* in, unsigned n, bool accumulate) noexcept
{
    // A block longer than the scratch signals is cut up: with 64 samples of scratch, 150 are
    // rendered as 64, 64 and 22.
    const unsigned piece = std::max (1u, (unsigned) std::min (leftSignals.getNumSamples(), rightSignals.getNumSamples()));
    float* l0 = leftSignals.getChannel (0);
    float* l1 = leftSignals.getChannel (1);
    float* r0 = rightSignals.getChannel (0);
    float* r1 = rightSignals.getChannel (1);
    for (unsigned done = 0; done < n;)
    {
        const unsigned m = std::min (piece, n - done);
        v.leftA.processReplace (l0, in + done, m);
        v.leftB.processReplace (l1, in + done, m);
        v.rightA.processReplace (r0, in + done, m);
        v.rightB.processReplace (r1, in + done, m);

        // The start is read before advance and the end after it, so the end of one piece is the
        // start of the next and the weights do not step.
        const float startA = v.gainA.getCurrentValue() * kHalfSqrt2;
        const float startB = v.gainB.getCurrentValue() * kHalfSqrt2;
        v.gainA.advance (m);
        v.gainB.advance (m);
        const float endA = v.gainA.getValueAt (0) * kHalfSqrt2;
        const float endB = v.gainB.getValueAt (0) * kHalfSqrt2;

        float* o0 = out[0] + done;
        float* o1 = out[1] + done;
        if (accumulate)
        {
            olv::VectorOps::addProductWithRamp (o0, l0, startA, endA, m);
            olv::VectorOps::addProductWithRamp (o1, r0, startA, endA, m);
        }
        else
        {
            // Direction A overwrites the output here and direction B is added below in either
            // case, so A has to come first.
            olv::VectorOps::multiplyByRamp (o0, l0, startA, endA, m);
            olv::VectorOps::multiplyByRamp (o1, r0, startA, endA, m);
        }
        olv::VectorOps::addProductWithRamp (o0, l1, startB, endB, m);
        olv::VectorOps::addProductWithRamp (o1, r1, startB, endB, m);
        done += m;
    }
}

void BinauralPanningContinuous::process (float** out, float** in, unsigned n)
{
    // A single voice writes straight into the outputs, so they need clearing only when its inlet
    // is inactive.
    if (voices.size() == 1)
    {
        if (isInletActive (0))
            render (*voices[0], out, in[0], n, false);
        else
            clearOutputs (out, n);
        return;
    }
    olv::VectorOps::zero (out[0], n);
    olv::VectorOps::zero (out[1], n);
    processAccumulate (out, in, n);
}

void BinauralPanningContinuous::processAccumulate (float** out, float** in, unsigned n)
{
    // A voice with an inactive inlet is skipped whole, so its filters and weight ramps stand still
    // meanwhile.
    for (unsigned i = 0; i < (unsigned) voices.size(); ++i)
        if (isInletActive ((int) i))
            render (*voices[i], out, in[i], n, true);
}

void BinauralPanningContinuous::sampleRateChanged (float rate)
{
    for (auto& v : voices)
    {
        v->gainA.setSampleRate (rate);
        v->gainB.setSampleRate (rate);
        for (HrtfFiltering* f : { &v->leftA, &v->leftB, &v->rightA, &v->rightB })
            f->setSampleRate (rate);
    }
    if (virtualPanner != nullptr)
        virtualPanner->setSampleRate (rate);
}

void BinauralPanningContinuous::bufferSizeChanged (unsigned n)
{
    for (auto& v : voices)
        for (HrtfFiltering* f : { &v->leftA, &v->leftB, &v->rightA, &v->rightB })
            f->setBufferSize (n);
    // At least one sample, because render's smallest piece is one sample long.
    leftSignals.resize (2, std::max (1u, n));
    rightSignals.resize (2, std::max (1u, n));
    if (virtualPanner != nullptr)
        virtualPanner->setBufferSize (n);
}

void BinauralPanningContinuous::clearState()
{
    // The weights and the noted points stay as they are; just the filters and the inner panner are
    // cleared.
    for (auto& v : voices)
        for (HrtfFiltering* f : { &v->leftA, &v->leftB, &v->rightA, &v->rightB })
            f->clear();
    if (virtualPanner != nullptr)
        virtualPanner->clear();
}
} // namespace Vort
