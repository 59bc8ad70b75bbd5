/*
 * Places each source between a left and a right output by giving each ear its own short delay and
 * its own gain. updateSource turns a position into two delay times and two gain targets held in
 * that source's voice, and runVoice applies them when audio is rendered. process and
 * processAccumulate both go through runVoice and share its two scratch blocks. Those blocks must
 * be sized before the first render, which the constructor does, because their length is also the
 * step of the render loop.
 */
#include "space/pan/StereoABPanning.h"

#include "space/pan/StereoLaws.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
namespace
{
constexpr float kMaxDelayMs = 30.0f;
constexpr float kQuarterPi = 0.7853982f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kGainScale = 0.44936f;
} // namespace

StereoABPanning::Voice::Voice()
    : delayLeft (kMaxDelayMs, olv::Delay::linear), delayRight (kMaxDelayMs, olv::Delay::linear)
{
    delayLeft.setMaximumDelay (kMaxDelayMs);
    delayRight.setMaximumDelay (kMaxDelayMs);
}

StereoABPanning::StereoABPanning (unsigned numInputs, unsigned numOutputs) : Pan (numInputs, numOutputs)
{
    voices.resize (numInputs);
    for (auto& voice : voices)
        voice.reset (new Voice());
    // Virtual calls made while the base is constructed do not reach this class, and the voices did
    // not exist then, so rate and block size are handed on here. The sources come last, once the
    // delays have their rate, size and mode.
    sampleRateChanged (getSampleRate());
    bufferSizeChanged (getBufferSize());
    setDelayInterpolationMode (olv::Delay::allpass);
    setInterpolationTime (30.0f);
    for (unsigned i = 0; i < numInputs; ++i)
        updateSource (i, sourcePositions[i], true);
}

StereoABPanning::~StereoABPanning() = default;

void StereoABPanning::sampleRateChanged (float rate)
{
    for (auto& v : voices)
    {
        v->delayLeft.setSampleRate (rate);
        v->delayRight.setSampleRate (rate);
        v->gainLeft.setSampleRate (rate);
        v->gainRight.setSampleRate (rate);
    }
}

void StereoABPanning::bufferSizeChanged (unsigned n)
{
    // At least 1 even for n = 0: runVoice advances by this size, and a step of 0 would never end
    // its loop.
    const unsigned size = std::max (n, 1u);
    delayedBlock.resize (size);
    gainBlock.resize (size);
    for (auto& v : voices)
    {
        v->delayLeft.setBufferSize (n);
        v->delayRight.setBufferSize (n);
    }
}

// The gain ramps are not touched, so each source keeps its level and only the stored audio goes.
void StereoABPanning::clearState()
{
    std::fill (delayedBlock.begin(), delayedBlock.end(), 0.0f);
    std::fill (gainBlock.begin(), gainBlock.end(), 0.0f);
    for (auto& v : voices)
    {
        v->delayLeft.clear();
        v->delayRight.clear();
    }
}

void StereoABPanning::setInterpolationTime (float ms)
{
    // Checked before the lock and the first write, so a value that throws leaves the old time in
    // force for every voice.
    checkFinite (ms, "interpolation time");
    ScopedEngineLock lock (*this);
    interpolationMs = ms;
    for (auto& v : voices)
    {
        v->gainLeft.setRampTime (ms);
        v->gainRight.setRampTime (ms);
        v->delayLeft.setInterpolationTime (ms);
        v->delayRight.setInterpolationTime (ms);
    }
}

float StereoABPanning::getInterpolationTime() const
{
    return voices.empty() ? interpolationMs : voices[0]->delayLeft.getInterpolationTime();
}

void StereoABPanning::setDelayInterpolationMode (const olv::Delay::InterpolationMode& mode)
{
    ScopedEngineLock lock (*this);
    delayMode = mode;
    for (auto& v : voices)
    {
        v->delayLeft.setInterpolationMode (mode);
        v->delayRight.setInterpolationMode (mode);
    }
}

olv::Delay::InterpolationMode StereoABPanning::getDelayInterpolationMode() const
{
    return voices.empty() ? delayMode : voices[0]->delayLeft.getInterpolationMode();
}

void StereoABPanning::updateSource (unsigned source, const olv::Point3& p, bool immediate)
{
    float phi, rho;
    StereoLaws::project (p, phi, rho);
    // With x and y both 0 the angle carries no direction, but rho is then 0 as well and cancels it
    // in all three formulas below.
    const float theta = kHalfPi - std::atan2 (p.y, p.x);
    // At rho = 0 both gains are 0.44936. Straight ahead at 1 m both are (0.7071 + 1) * 0.44936 =
    // 0.767; at the far right the left one drops to (1 - 0.7071) * 0.44936 = 0.132 while the right
    // one stays at 0.767.
    const float gL = (std::sin (kQuarterPi - theta) * rho + 1.0f) * kGainScale;
    const float gR = (std::sin (theta + kQuarterPi) * rho + 1.0f) * kGainScale;
    // Within -0.25..0.25, so the 1 ms base keeps both delays positive and far below kMaxDelayMs.
    const float d = std::sin (theta) * rho * 0.25f;
    Voice& v = *voices[source];
    v.delayLeft.setDelay (1.0f + d, immediate);
    v.delayRight.setDelay (1.0f - d, immediate);
    v.gainLeft.setTarget (gL, immediate);
    v.gainRight.setTarget (gR, immediate);
}

//==============================================================================
void StereoABPanning::runVoice (Voice& v, float* left, float* right, const float* input, unsigned n,
                                bool accumulate) noexcept
{
    const unsigned chunk = (unsigned) delayedBlock.size();
    // With a block size of 512, n = 1200 runs as 512, 512 and 176 samples. The pieces must run in
    // order, since delays and ramps carry their state from one to the next.
    for (unsigned start = 0; start < n; start += chunk)
    {
        const unsigned m = std::min (chunk, n - start);
        const float* x = input + start;
        float* g = gainBlock.data();
        float* outs[2] = { left + start, right + start };
        olv::Delay* delays[2] = { &v.delayLeft, &v.delayRight };
        olv::Ramp* gains[2] = { &v.gainLeft, &v.gainRight };
        for (int ear = 0; ear < 2; ++ear)
        {
            // Both ears reuse the one gain block, so an ear's ramp must be applied before the next
            // ear overwrites it.
            gains[ear]->process (g, m);
            if (accumulate)
            {
                float* y = delayedBlock.data();
                delays[ear]->processChannel (y, x, m);
                for (unsigned k = 0; k < m; ++k)
                    outs[ear][k] += y[k] * g[k];
            }
            else
            {
                // The left output is written before the right ear reads x, so here the input must
                // not share memory with the left output.
                delays[ear]->processChannel (outs[ear], x, m);
                for (unsigned k = 0; k < m; ++k)
                    outs[ear][k] *= g[k];
            }
        }
    }
}

void StereoABPanning::processAccumulate (float** out, float** in, unsigned n)
{
    if (getNumOutputs() < 2)
        return;
    // A skipped source's delays and ramps stand still until it runs again.
    for (unsigned i = 0; i < (unsigned) voices.size(); ++i)
        if (isInletActive ((int) i) && ! isSourceMuted (i))
            runVoice (*voices[i], out[0], out[1], in[i], n, true);
}

void StereoABPanning::process (float** out, float** in, unsigned n)
{
    if (getNumOutputs() < 2)
        return;
    if (voices.size() == 1)
    {
        if (isInletActive (0) && ! isSourceMuted (0))
            runVoice (*voices[0], out[0], out[1], in[0], n, false);
        else
        {
            std::fill (out[0], out[0] + n, 0.0f);
            std::fill (out[1], out[1] + n, 0.0f);
        }
        return;
    }
    // Also covers a panner without sources, which then outputs silence.
    std::fill (out[0], out[0] + n, 0.0f);
    std::fill (out[1], out[1] + n, 0.0f);
    processAccumulate (out, in, n);
}
} // namespace Vort
