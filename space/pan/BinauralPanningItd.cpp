/*
 * Pans each source by giving both ears the same signal with opposite changes of delay and gain,
 * all derived from one number k. A position change enters through updateSourceDirection, which
 * sets the targets; the delays and gain ramps of that source's voice move towards them while
 * render runs the audio. All voices share two scratch buffers, so sources and ears are rendered
 * one after the other. Settings reach only voices that exist, which fixes the order of work in the
 * constructor.
 */
#include "space/pan/BinauralPanningItd.h"

#include "dsp/math/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
namespace
{
const float kHalfSqrt2 = static_cast<float> (std::sqrt (2.0) * 0.5);
constexpr float kMaxDelayMs = 5.0f;
} // namespace

BinauralPanningITD::Voice::Voice()
    : leftDelay (kMaxDelayMs, olv::Delay::linear),
      rightDelay (kMaxDelayMs, olv::Delay::linear)
{
}

BinauralPanningITD::BinauralPanningITD (unsigned numInputs, unsigned numOutputs)
    : BinauralPanning (numInputs, numOutputs),
      gainBuffer (getBufferSize(), 0.0f),
      signalBuffer (getBufferSize(), 0.0f)
{
    voices.reserve (numInputs);
    for (unsigned i = 0; i < numInputs; ++i)
        voices.push_back (std::make_unique<Voice>());
    setInterpolationTime (30.0f);
    for (auto& v : voices)
    {
        v->leftDelay.setInterpolationMode (olv::Delay::allpass);
        v->rightDelay.setInterpolationMode (olv::Delay::allpass);
    }
    // Every source starts at its position, without a glide.
    for (unsigned i = 0; i < numInputs; ++i)
        updateSource (i, sourcePositions[i], true);
}

BinauralPanningITD::~BinauralPanningITD() = default;

void BinauralPanningITD::updateSourceDirection (unsigned source, const olv::Point3& p, bool immediate, bool)
{
    const float r = p.getDistance();
    // A source at the listener has no direction and counts as level; the clamp keeps rounding from
    // pushing asin out of its domain.
    const float el = r > 0.0f ? std::asin (std::min (std::max (p.z / r, -1.0f), 1.0f)) : 0.0f;
    const float theta = 1.5707964f - std::atan2 (p.y, p.x);
    const float d = std::min (std::max (r, -1.0f), 1.0f);
    // k is negative to the right. At (1, 0, 0) it is -0.35: left 1.35 ms and gain 0.357, right
    // 0.65 ms and gain 1.057. Inside 1 m it shrinks with the distance, so half a metre to the
    // right gives -0.175.
    const float k = std::sin (theta) * std::cos (el) * d * -0.35f;
    Voice& v = *voices[source];
    v.leftDelay.setDelay (1.0f - k, immediate);
    v.rightDelay.setDelay (1.0f + k, immediate);
    v.leftGain.setTarget (kHalfSqrt2 + k, immediate);
    v.rightGain.setTarget (kHalfSqrt2 - k, immediate);
}

void BinauralPanningITD::setInterpolationTime (float ms)
{
    checkFinite (ms, "interpolation time");
    interpolationTime = ms;
    for (auto& v : voices)
    {
        v->leftGain.setRampTime (ms);
        v->rightGain.setRampTime (ms);
        v->leftDelay.setInterpolationTime (ms);
        v->rightDelay.setInterpolationTime (ms);
    }
}

float BinauralPanningITD::getInterpolationTime() const
{
    // The first voice speaks for all, since the setter treats them alike; the stored value answers
    // when there are no inputs.
    return voices.empty() ? interpolationTime : voices[0]->leftDelay.getInterpolationTime();
}

void BinauralPanningITD::setDelayInterpolationMode (const olv::Delay::InterpolationMode& mode)
{
    interpolationMode = mode;
    for (auto& v : voices)
    {
        v->leftDelay.setInterpolationMode (mode);
        v->rightDelay.setInterpolationMode (mode);
    }
}

olv::Delay::InterpolationMode BinauralPanningITD::getDelayInterpolationMode() const
{
    return voices.empty() ? interpolationMode : voices[0]->leftDelay.getInterpolationMode();
}

//==============================================================================
void BinauralPanningITD::render (Voice& v, float** out, const float* in, unsigned n, bool replace) noexcept
{
    // At least one sample per piece, so the loop always advances.
    const unsigned piece = std::max (1u, (unsigned) signalBuffer.size());
    for (unsigned done = 0; done < n;)
    {
        const unsigned m = std::min (piece, n - done);
        // Both ears use the same scratch buffers, so the left ear must be mixed into out before
        // the right one overwrites them. out[0] is written before the right ear reads in, so these
        // two must not share memory.
        v.leftDelay.processChannel (signalBuffer.data(), in + done, m);
        v.leftGain.process (gainBuffer.data(), m);
        if (replace)
            olv::VectorOps::zero (out[0] + done, m);
        olv::VectorOps::addProduct (out[0] + done, signalBuffer.data(), gainBuffer.data(), m);
        v.rightDelay.processChannel (signalBuffer.data(), in + done, m);
        v.rightGain.process (gainBuffer.data(), m);
        if (replace)
            olv::VectorOps::zero (out[1] + done, m);
        olv::VectorOps::addProduct (out[1] + done, signalBuffer.data(), gainBuffer.data(), m);
        done += m;
    }
}

void BinauralPanningITD::process (float** out, float** in, unsigned n)
{
    if (voices.size() == 1)
    {
        if (isInletActive (0) && ! isSourceMuted (0))
            render (*voices[0], out, in[0], n, true);
        else
            clearOutputs (out, n);
        return;
    }
    olv::VectorOps::zero (out[0], n);
    olv::VectorOps::zero (out[1], n);
    processAccumulate (out, in, n);
}

void BinauralPanningITD::processAccumulate (float** out, float** in, unsigned n)
{
    // A skipped source does not run its delays or ramps; they stay where they are until it is
    // rendered again.
    for (unsigned i = 0; i < (unsigned) voices.size(); ++i)
        if (isInletActive ((int) i) && ! isSourceMuted (i))
            render (*voices[i], out, in[i], n, false);
}

void BinauralPanningITD::sampleRateChanged (float rate)
{
    for (auto& v : voices)
    {
        v->leftDelay.setSampleRate (rate);
        v->rightDelay.setSampleRate (rate);
        v->leftGain.setSampleRate (rate);
        v->rightGain.setSampleRate (rate);
    }
}

void BinauralPanningITD::bufferSizeChanged (unsigned n)
{
    gainBuffer.resize (std::max (1u, n), 0.0f);
    signalBuffer.resize (std::max (1u, n), 0.0f);
    for (auto& v : voices)
    {
        v->leftDelay.setBufferSize (n);
        v->rightDelay.setBufferSize (n);
    }
}

void BinauralPanningITD::clearState()
{
    std::fill (gainBuffer.begin(), gainBuffer.end(), 0.0f);
    std::fill (signalBuffer.begin(), signalBuffer.end(), 0.0f);
    // The gain ramps are not reset, so levels carry on from where they are.
    for (auto& v : voices)
    {
        v->leftDelay.clear();
        v->rightDelay.clear();
    }
}
} // namespace Vort
