/*
 * Feeds one or two input signals into delay lines and gives each tap of those lines an output of
 * its own. With two inputs the outputs are split between two lines, even ones on the first and odd
 * ones on the second, and lineOf and tapIndexOf hold that mapping for the delay setters and
 * getters. The presence of the second line marks the two-input layout throughout. Delay changes
 * from construction, tap-count changes and OSC all pass through setTapDelay, which drops unusable
 * values, while process runs the lines and, for two inputs, interleaves their taps through scratch
 * buffers.
 */
#include "space/reverb/Early.h"

#include "dsp/math/VectorOps.h"
#include "space/reverb/Delgen.h"
#include "space/reverb/EarlyTapGains.h"

#include <algorithm>
#include <cmath>

namespace Vort
{

namespace
{
bool isUsableDelay (float ms) noexcept
{
    // The upper limit is the delay class's request limit, not the length these lines are built
    // for. A NaN or an infinity fails the first test.
    return std::isfinite (ms) && ms >= 0.0f && ms <= olv::Delay::maximumRequestMs;
}

/** The delay of a tap that did not exist before: 20 + 20 i / (n - 1) ms. */
float newTapDelayMs (unsigned i, unsigned n) noexcept
{
    // The early return for n <= 1 keeps n - 1 from being zero or wrapping. For n = 5, tap 2 gets
    // 20 + 20 * 2 / 4 = 30 ms and tap 4 gets 40 ms.
    return n <= 1 ? 20.0f : 20.0f + 20.0f * static_cast<float> (i) / static_cast<float> (n - 1);
}

/** A non-negative integer argument, values below 1 as 0 (64-bit safe). */
uint64_t countArgument (const olv::OSCArgument& a) noexcept
{
    const int64_t v = a.getType() == 'h' ? a.getInt64Value() : static_cast<int64_t> (a.getInt32Value());
    // Without the lower limit, -1 would turn into the largest 64-bit value. Keeping 64 bits also
    // stops a huge count from being cut down to one that happens to match.
    return v < 1 ? 0u : static_cast<uint64_t> (v);
}
} // namespace

Early::Early (unsigned numTaps, unsigned numInputs_)
    : olv::AudioProcessorWithOscInAudioInterrupt (numInputs_, numTaps),
      bufferA (1, 512), bufferB (1, 512)
{
    // Each of two lines gets half the taps, rounded down: 7 taps give 3 and 3, and output 6 is
    // left without one.
    const bool two = numInputs == 2;
    tapsA = std::make_unique<olv::MultiTapOutEconomy> (two ? numTaps / 2 : numTaps, maximumDelayMs);
    if (two)
        tapsB = std::make_unique<olv::MultiTapOutEconomy> (numTaps / 2, maximumDelayMs);
    // The lines wrap within the span their taps use, not their whole storage.
    tapsA->getLine().setCompactWindow (true);
    if (tapsB)
        tapsB->getLine().setCompactWindow (true);

    // The count already equals numOutputs, so no tap gets a new-tap delay here; the call sizes the
    // scratch buffers and the lines.
    setNumTaps (numTaps);
    setSampleRateAndBufferSize (sampleRate, bufferSize, true);

    Delgen initial (numTaps);
    const olv::Vector<float> times = initial.setMinMax (22.22f, 39.71f, 0.5f);
    tapsA->setInterpolationMode (olv::Delay::nearest);
    if (tapsB)
        tapsB->setInterpolationMode (olv::Delay::nearest);
    // Set at once, so the taps start on these times instead of gliding to them.
    setDelays (times, true);
    tapsA->setEconomy (false);
    if (tapsB)
        tapsB->setEconomy (false);
}

Early::~Early() = default;

//==============================================================================
olv::MultiTapOutEconomy& Early::lineOf (unsigned i) const noexcept
{
    // With two lines, output 5 is tap 2 of tapsB and output 4 is tap 2 of tapsA.
    return (tapsB && (i % 2) == 1) ? *tapsB : *tapsA;
}

unsigned Early::tapIndexOf (unsigned i) const noexcept
{
    return tapsB ? i / 2 : i;
}

void Early::setTapDelay (unsigned i, float ms, bool immediate)
{
    olv::MultiTapOutEconomy& line = lineOf (i);
    const unsigned t = tapIndexOf (i);
    // The index test matters for an odd number of outputs on two lines: of 7 outputs, output 6
    // maps to tap 3 of a line holding taps 0 to 2, and is skipped.
    if (t < line.getNumTaps() && isUsableDelay (ms))
        line.setTapDelay (t, ms, immediate);
}

void Early::setNumTaps (unsigned n)
{
    ScopedEngineLock lock (*this);
    // Read before setNumOutputs changes it, since the loop below needs to know where the new taps
    // begin.
    const unsigned old = numOutputs;
    if (tapsB)
    {
        // At least one channel is kept, even when n / 2 is 0.
        bufferA.resize (std::max (n / 2, 1u), bufferSize);
        bufferB.resize (std::max (n / 2, 1u), bufferSize);
        tapsA->setNumTaps (n / 2);
        tapsB->setNumTaps (n / 2);
    }
    else
        tapsA->setNumTaps (n);
    if (n != old)
        setNumOutputs (n);
    // Does nothing when the count shrinks or stays. Going from 4 to 6 taps gives taps 4 and 5
    // delays of 36 and 40 ms and leaves taps 0 to 3 as they were.
    for (unsigned i = old; i < n; ++i)
        setTapDelay (i, newTapDelayMs (i, n), false);
}

void Early::setDelays (const olv::Vector<float>& delaysMs, bool immediate)
{
    // Surplus values are ignored, and outputs beyond the end of a short list keep their delays.
    const unsigned count = std::min (numOutputs, static_cast<unsigned> (delaysMs.size()));
    for (unsigned i = 0; i < count; ++i)
        setTapDelay (i, delaysMs[i], immediate);
}

olv::Vector<float> Early::getTapDelays() const
{
    olv::Vector<float> d;
    for (unsigned i = 0; i < numOutputs; ++i)
    {
        olv::MultiTapOutEconomy& line = lineOf (i);
        const unsigned t = tapIndexOf (i);
        // An output without a tap adds no entry, so the list can be shorter than numOutputs.
        if (t < line.getNumTaps())
            d.push_back (line.getTapDelayMs (t));
    }
    return d;
}

float Early::getDelaySpread() const
{
    const olv::Vector<float> d = getTapDelays();
    // minmax_element on an empty range returns the end iterator, which must not be dereferenced.
    if (d.empty())
        return 0.0f;
    const auto mm = std::minmax_element (d.begin(), d.end());
    return std::fabs (*mm.second - *mm.first);
}

void Early::computeTapGains (olv::Vector<float>& gains, unsigned n, float shape, float spreadMs,
                             bool normalise, olv::CRandom& random)
{
    computeEarlyTapGains (gains, n, shape, spreadMs, normalise, random);
}

//==============================================================================
void Early::process (float** out, float** in, unsigned n)
{
    if (numInputs == 1)
    {
        tapsA->processTaps (out, in[0], n);
        return;
    }
    if (numInputs != 2 || ! tapsB)
    {
        for (unsigned o = 0; o < numOutputs; ++o)
            if (isOutletConnected (static_cast<int> (o)))
                olv::VectorOps::zero (out[o], n);
        return;
    }

    const unsigned half = numOutputs / 2;
    // The scratch buffers limit how much is done per pass. With 512 samples of scratch, a block of
    // 1200 runs as 512, 512 and 176; the step > 0 test keeps empty buffers from looping forever.
    const unsigned step = static_cast<unsigned> (std::min (bufferA.getNumSamples(), bufferB.getNumSamples()));
    float** a = bufferA.getChannels();
    float** b = bufferB.getChannels();
    for (unsigned done = 0; done < n && step > 0;)
    {
        const unsigned m = std::min (step, n - done);
        tapsA->processTaps (a, in[0] + done, m);
        tapsB->processTaps (b, in[1] + done, m);
        for (unsigned k = 0; k < half; ++k)
        {
            // A gain of 1 makes this a plain copy. The lines write their taps to consecutive
            // channels, and this step spreads them over even and odd outputs.
            olv::VectorOps::multiplyConstant (out[2 * k] + done, a[k], 1.0f, m);
            olv::VectorOps::multiplyConstant (out[2 * k + 1] + done, b[k], 1.0f, m);
        }
        done += m;
    }
    for (unsigned o = 2 * half; o < numOutputs; ++o) // an odd last output has no tap
        olv::VectorOps::zero (out[o], n);
}

void Early::processCopying (const float** views, float** out, float** in, unsigned n) noexcept
{
    process (out, in, n);
    for (unsigned o = 0; o < numOutputs; ++o)
        views[o] = out[o];
}

//==============================================================================
std::string Early::getInletDescription (int i) const
{
    if (numInputs == 1)
        return i == 0 ? "input #1" : "";
    if (numInputs == 2)
    {
        if (i == 0)
            return "input (left) #1";
        if (i == 1)
            return "input (right) #2";
    }
    return "";
}

std::string Early::getOutletDescription (int i) const
{
    if (i >= 0 && static_cast<unsigned> (i) < numOutputs)
        return "tap #" + std::to_string (i + 1);
    return "dumpout";
}

void Early::sampleRateChanged (float newRate)
{
    if (tapsA)
        tapsA->setSampleRate (newRate);
    if (tapsB)
        tapsB->setSampleRate (newRate);
}

void Early::bufferSizeChanged (unsigned newSize)
{
    if (tapsA)
        tapsA->setBufferSize (newSize);
    if (tapsB)
    {
        // At least one sample is kept, so that process can advance even after a buffer size of 0.
        const unsigned size = std::max (newSize, 1u);
        bufferA.resize (bufferA.getNumChannels(), size);
        bufferB.resize (bufferB.getNumChannels(), size);
        tapsB->setBufferSize (newSize);
    }
}

void Early::clearState()
{
    if (tapsA)
        tapsA->clear();
    if (tapsB)
        tapsB->clear();
}

//==============================================================================
bool Early::processOscMessage (const olv::OSCMessage& m, int&)
{
    if (m.matches ("/delays"))
    {
        const olv::Vector<float> values = m.getFloatArguments();
        if (values.size() != numOutputs || values.empty())
            return false;
        // All values are checked before any is applied, so one bad number leaves every delay
        // unchanged.
        for (float v : values)
            if (! isUsableDelay (v))
                return false;
        setDelays (values, false);
        return true;
    }
    if (m.hasSingleArgument ('u') && m.matches ("/numdelays"))
        return countArgument (m[0]) == numOutputs;
    if (m.hasSingleArgument ('u') && m.matches ("/numinputs"))
        return countArgument (m[0]) == numInputs;
    return false;
}

olv::OSCBundle Early::getState() const
{
    olv::OSCBundle state;
    state.addMessage (olv::OscPatternAddress ("/numdelays"), static_cast<int32_t> (numOutputs));
    state.addMessage (olv::OscPatternAddress ("/numinputs"), static_cast<int32_t> (numInputs));
    olv::OSCMessage delays ("/delays");
    delays.addFloats (getTapDelays());
    state.addMessage (std::move (delays));
    return state;
}

} // namespace Vort
