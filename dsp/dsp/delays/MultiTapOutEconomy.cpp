#include "dsp/dsp/delays/MultiTapOutEconomy.h"

#include "dsp/common/Exception.h"
#include "dsp/math/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace olv
{
namespace
{
constexpr unsigned maximumPieceSamples = 8192;
}

MultiTapOutEconomy::MultiTapOutEconomy (unsigned numTaps, float maximumDelayMs)
    : AudioProcessorWithOscInAudioInterrupt (1, numTaps), line (maximumDelayMs, Delay::linear)
{
    taps.reserve (numTaps);
    for (unsigned t = 0; t < numTaps; ++t)
        taps.push_back (new TapOutEconomy (&line));
}

MultiTapOutEconomy::~MultiTapOutEconomy()
{
    for (TapOutEconomy* tap : taps)
        delete tap;
    taps.clear();
}

void MultiTapOutEconomy::setTapDelay (unsigned tap, float ms, bool immediate)
{
    if (std::isfinite (ms) && ms > line.getMaximumDelay())
    {
        ScopedEngineLock lock (*this);
        taps[tap]->setDelay (ms, immediate);
        return;
    }
    taps[tap]->setDelay (ms, immediate);
}

float MultiTapOutEconomy::getTapDelayMs (unsigned tap) const noexcept
{
    return taps[tap]->getDelayMs();
}

Vector<float> MultiTapOutEconomy::getTapDelaysMs() const
{
    Vector<float> delays;
    delays.reserve (taps.size());
    for (const TapOutEconomy* tap : taps)
        delays.push_back (tap->getDelayMs());
    return delays;
}

void MultiTapOutEconomy::setInterpolationMode (Delay::InterpolationMode mode) noexcept
{
    line.setInterpolationMode (mode);
    for (TapOutEconomy* tap : taps)
        tap->setInterpolationMode (mode);
}

void MultiTapOutEconomy::setEconomy (bool on) noexcept
{
    for (TapOutEconomy* tap : taps)
        tap->setEconomy (on);
}

void MultiTapOutEconomy::setNumTaps (unsigned n)
{
    ScopedEngineLock lock (*this);
    const unsigned m = static_cast<unsigned> (taps.size());
    if (n > m)
    {
        taps.resize (n, nullptr);
        for (unsigned t = m; t < n; ++t)
        {
            TapOutEconomy* tap = new TapOutEconomy (&line);
            if (taps[t] != nullptr && taps[t] != tap)
                delete taps[t];
            taps[t] = tap;
        }
        for (unsigned t = m; t < n; ++t)
        {
            TapOutEconomy& tap = *taps[t];
            tap.setSampleRate (sampleRate);
            tap.allpassState = 0.0f;
            if (t > 0)
            {
                tap.setInterpolationMode (taps[0]->configuredMode);
                tap.interpolationTime = taps[0]->interpolationTime;
            }
        }
    }
    else if (n < m)
    {
        for (unsigned t = n; t < m; ++t)
        {
            delete taps[t];
            taps[t] = nullptr;
        }
        taps.resize (n);
    }
    setNumOutputs (n);
}

void MultiTapOutEconomy::processTaps (float** outputs, const float* input, unsigned n) noexcept
{
    const unsigned numTaps = std::min (numOutputs, static_cast<unsigned> (taps.size()));
    if (! isInletActive (0))
    {
        for (unsigned o = 0; o < numOutputs; ++o)
            if (isOutletConnected (static_cast<int> (o)))
                VectorOps::zero (outputs[o], n);
        return;
    }
    for (unsigned o = 0; o < numTaps; ++o)
        if (isOutletConnected (static_cast<int> (o)))
            taps[o]->applyEconomyRule();
    line.widenWindowIfAsked();
    // Pieces no longer than the ring's margin, so a block is never
    // overwritten before it is read.
    for (unsigned done = 0; done < n;)
    {
        const unsigned m = std::min (maximumPieceSamples, n - done);
        line.write (input + done, m, 0);
        for (unsigned o = 0; o < numTaps; ++o)
            if (isOutletConnected (static_cast<int> (o)))
                taps[o]->read (outputs[o] + done, m);
        line.advanceWriteIndex (m);
        done += m;
    }
}

std::string MultiTapOutEconomy::getOutletDescription (int i) const
{
    if (i >= 0 && static_cast<unsigned> (i) < numOutputs)
        return "tap out #" + std::to_string (i + 1);
    return "dumpout";
}

void MultiTapOutEconomy::sampleRateChanged (float newRate)
{
    line.setSampleRate (newRate);
    for (TapOutEconomy* tap : taps)
        tap->setSampleRate (newRate);
}

void MultiTapOutEconomy::bufferSizeChanged (unsigned newSize)
{
    line.setBufferSize (newSize);
    for (TapOutEconomy* tap : taps)
        tap->resetInterpolationMode();
}

void MultiTapOutEconomy::clearState()
{
    line.clear();
    for (TapOutEconomy* tap : taps)
        tap->clear();
}

} // namespace olv
