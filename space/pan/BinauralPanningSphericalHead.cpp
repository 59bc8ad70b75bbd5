/*
 * Renders each source for two ears, each through its own delay and then a first-order shadow
 * filter, both held in that source's voice. updateSourceDirection turns a position into delay
 * times and coefficients, and render runs the audio through them. A new head radius changes the
 * inputs of that calculation, so the sources are recomputed, while glide and crossfade settings go
 * straight to the voices. Voices must exist before a source is updated, because updates index them
 * by source number.
 */
#include "space/pan/BinauralPanningSphericalHead.h"

#include "dsp/math/VectorOps.h"
#include "space/geometry/AngleBetween.h"
#include "space/pan/BinauralHeadModels.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
namespace
{
// Both the length given to each delay at construction and the cap in updateSourceDirection, so a
// requested delay stays within what the line was built for.
constexpr float kMaxDelayMs = 200.0f;
constexpr float kGlideMs = 30.0f;
} // namespace

BinauralPanningSphericalHeadModel::DelayAndFilterVoice::DelayAndFilterVoice()
    : leftDelay (kMaxDelayMs, olv::Delay::linear),
      rightDelay (kMaxDelayMs, olv::Delay::linear)
{
}

BinauralPanningSphericalHeadModel::BinauralPanningSphericalHeadModel (unsigned numInputs, unsigned numOutputs)
    : BinauralPanning (numInputs, numOutputs),
      samplePeriod (1.0f / getSampleRate())
{
    voices.reserve (numInputs);
    for (unsigned i = 0; i < numInputs; ++i)
    {
        auto v = std::make_unique<DelayAndFilterVoice>();
        for (auto* d : { &v->leftDelay, &v->rightDelay })
        {
            d->setInterpolationMode (olv::Delay::allpass);
            d->setInterpolationTime (kGlideMs);
        }
        v->leftBuffer.resize (getBufferSize(), 0.0f);
        v->rightBuffer.resize (getBufferSize(), 0.0f);
        voices.push_back (std::move (v));
    }
    // Comes after the voices are in place, since recomputing a source writes to its voice. The
    // loop below then updates with immediate set, so the first block starts without a glide.
    setItdType (InterauralTimeDifference::larcherjot);
    setHeadRadius (headRadius);
    for (unsigned i = 0; i < numInputs; ++i)
        updateSource (i, sourcePositions[i], true);
}

BinauralPanningSphericalHeadModel::~BinauralPanningSphericalHeadModel() = default;

// The unnamed force flag has no effect here: every call recomputes both ears.
void BinauralPanningSphericalHeadModel::updateSourceDirection (unsigned source, const olv::Point3& p, bool immediate,
                                                               bool)
{
    DelayAndFilterVoice& v = *voices[source];
    float leftMs = 0.0f, rightMs = 0.0f;
    itd.computeDelaysFromSet (p, nullptr, leftMs, rightMs);
    v.leftDelay.setDelay (std::min (leftMs, kMaxDelayMs), immediate);
    v.rightDelay.setDelay (std::min (rightMs, kMaxDelayMs), immediate);

    // This is speed of sound / head radius * sample period, so a head twice as large halves K.
    const float K = samplePeriod * shadowFrequency;
    float c[3];
    // c is reused for both ears, so the left filter must take its coefficients before the second
    // call overwrites them.
    BinauralHeadModels::shadowCoefficients (angleBetween (leftEar, p), K, c);
    v.leftFilter.setCoefficients (c, immediate);
    BinauralHeadModels::shadowCoefficients (angleBetween (rightEar, p), K, c);
    v.rightFilter.setCoefficients (c, immediate);
}

void BinauralPanningSphericalHeadModel::setHeadRadius (float metres)
{
    checkFinite (metres, "head radius");
    // The floor keeps the division below finite: a radius of 0 puts the ears at x = -0.01 and
    // 0.01. Ears and shadow frequency must be set before the refresh, which computes the filters
    // from them.
    const float r = std::max (metres, 0.01f);
    headRadius = r;
    shadowFrequency = speedOfSound / r;
    leftEar = olv::Point3 (-r, 0.0f, 0.0f);
    rightEar = olv::Point3 (r, 0.0f, 0.0f);
    refreshAllSources();
}

void BinauralPanningSphericalHeadModel::setInterpolationTime (float ms)
{
    checkFinite (ms, "interpolation time");
    if (ms > 0.0f)
        interpolationTime = ms;
    for (auto& v : voices)
    {
        v->leftDelay.setInterpolationTime (ms);
        v->rightDelay.setInterpolationTime (ms);
    }
}

float BinauralPanningSphericalHeadModel::getInterpolationTime() const
{
    // Voice 0 can answer for all, because the setter gives every voice the same time.
    return voices.empty() ? interpolationTime : voices[0]->leftDelay.getInterpolationTime();
}

void BinauralPanningSphericalHeadModel::setCrossfadeDuration (float ms)
{
    checkFinite (ms, "crossfade duration");
    crossfadeDuration = std::max (ms, 0.0f);
    for (auto& v : voices)
    {
        v->leftFilter.crossfadeTime = crossfadeDuration;
        v->rightFilter.crossfadeTime = crossfadeDuration;
    }
}

float BinauralPanningSphericalHeadModel::getCrossfadeDuration() const
{
    return voices.empty() ? crossfadeDuration : voices[0]->leftFilter.crossfadeTime.load();
}

void BinauralPanningSphericalHeadModel::setCrossfadeType (const olv::Crossfade::Type& t)
{
    crossfadeType = t;
    for (auto& v : voices)
    {
        v->leftFilter.type = t;
        v->rightFilter.type = t;
    }
}

olv::Crossfade::Type BinauralPanningSphericalHeadModel::getCrossfadeType() const
{
    return voices.empty() ? crossfadeType : voices[0]->leftFilter.type;
}

//==============================================================================
void BinauralPanningSphericalHeadModel::render (DelayAndFilterVoice& v, float** out, const float* in, unsigned n,
                                                bool accumulate) noexcept
{
    // A block longer than the voice buffers is split: with 64-sample buffers, 150 samples run as
    // 64, 64 and 22. The left output is written before the right delay reads the same input, so in
    // must not share memory with out[0].
    const unsigned piece = std::max (1u, (unsigned) v.leftBuffer.size());
    for (unsigned done = 0; done < n;)
    {
        const unsigned m = std::min (piece, n - done);
        v.leftDelay.processChannel (v.leftBuffer.data(), in + done, m);
        v.leftFilter.processChannel (out[0] + done, v.leftBuffer.data(), m, accumulate);
        v.rightDelay.processChannel (v.rightBuffer.data(), in + done, m);
        v.rightFilter.processChannel (out[1] + done, v.rightBuffer.data(), m, accumulate);
        done += m;
    }
}

void BinauralPanningSphericalHeadModel::process (float** out, float** in, unsigned n)
{
    if (voices.size() == 1)
    {
        if (isInletActive (0) && ! isSourceMuted (0))
            render (*voices[0], out, in[0], n, false);
        else
            clearOutputs (out, n);
        return;
    }
    olv::VectorOps::zero (out[0], n);
    olv::VectorOps::zero (out[1], n);
    processAccumulate (out, in, n);
}

void BinauralPanningSphericalHeadModel::processAccumulate (float** out, float** in, unsigned n)
{
    // The delays and filters of a skipped source do not run, so they take in none of the input
    // that passes meanwhile.
    for (unsigned i = 0; i < (unsigned) voices.size(); ++i)
        if (isInletActive ((int) i) && ! isSourceMuted (i))
            render (*voices[i], out, in[i], n, true);
}

void BinauralPanningSphericalHeadModel::sampleRateChanged (float rate)
{
    samplePeriod = 1.0f / rate;
    for (auto& v : voices)
    {
        v->leftDelay.setSampleRate (rate);
        v->rightDelay.setSampleRate (rate);
        v->leftFilter.setSampleRate (rate);
        v->rightFilter.setSampleRate (rate);
    }
}

void BinauralPanningSphericalHeadModel::bufferSizeChanged (unsigned n)
{
    for (auto& v : voices)
    {
        v->leftDelay.setBufferSize (n);
        v->rightDelay.setBufferSize (n);
        v->leftFilter.setBufferSize (n);
        v->rightFilter.setBufferSize (n);
        // render works in pieces of at least one sample, so the buffers keep that size even for n
        // = 0.
        v->leftBuffer.resize (std::max (1u, n), 0.0f);
        v->rightBuffer.resize (std::max (1u, n), 0.0f);
        std::fill (v->leftBuffer.begin(), v->leftBuffer.end(), 0.0f);
        std::fill (v->rightBuffer.begin(), v->rightBuffer.end(), 0.0f);
    }
}

void BinauralPanningSphericalHeadModel::clearState()
{
    // The voice buffers can stay as they are: render fills each piece from the delay before the
    // filter reads it.
    for (auto& v : voices)
    {
        v->leftDelay.clear();
        v->rightDelay.clear();
        v->leftFilter.clear();
        v->rightFilter.clear();
    }
}
} // namespace Vort
