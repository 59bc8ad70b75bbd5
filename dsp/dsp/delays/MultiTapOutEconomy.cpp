/*
 * Writes one input into a ring and reads it at several delays, either copying into the outputs or
 * handing out pointers into the ring itself. A full block on an active inlet keeps one order:
 * widen the window if asked, write, read the taps, then advance the write index. To save work in
 * place, viewTaps reports whether the taps all rest, and steadyViews lets later blocks find the
 * pointers from cached distances alone; for one-sample blocks beginRun prepares a run that merely
 * steps those pointers. Changes made here to the taps, the rate or the connections therefore clear
 * the flag.
 */
#include "dsp/dsp/delays/MultiTapOutEconomy.h"

#include "dsp/common/Exception.h"
#include "dsp/math/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace olv
{
namespace
{
// Caps one write and also the length of a run. A block of 20000 samples goes through processTaps
// as pieces of 8192, 8192 and 3616.
constexpr unsigned maximumPieceSamples = 8192;

/** views[o] = ring + ((base - back) & mask) for each tap's back (its low 32
    bits: exact, since mask and window are below 2^31), four taps at a time;
    false, the views then unspecified, when a read of n would wrap. */
bool viewsFromBacks (const float** views, const uint32_t* backs, unsigned count, uint64_t base, uint64_t mask,
                     uint64_t window, unsigned n, const float* ring) noexcept
{
    // Positions are compared as signed 32-bit numbers, so the window must fit in 31 bits; a window
    // shorter than n would make the limit below negative.
    if (window > 0x7fffffffu || window < n)
        return false;
    const uint32_t b = static_cast<uint32_t> (base);
    const uint32_t m = static_cast<uint32_t> (mask);
    // Highest start from which n samples still fit: with a window of 1024 and n = 64 it is 960,
    // which reads up to 1023.
    const int32_t limit = static_cast<int32_t> (window - n);
    unsigned o = 0;
    bool wrapped = false;
#if defined(__GNUC__) || defined(__clang__)
    typedef uint32_t U4 __attribute__ ((vector_size (16)));
    typedef int32_t I4 __attribute__ ((vector_size (16)));
    typedef uint64_t U4x64 __attribute__ ((vector_size (32)));
    const U4 b4 = { b, b, b, b };
    const U4 m4 = { m, m, m, m };
    const I4 limit4 = { limit, limit, limit, limit };
    const uint64_t ringBits = reinterpret_cast<uintptr_t> (ring);
    I4 over = {};
    for (; o + 4 <= count; o += 4)
    {
        U4 back;
        std::memcpy (&back, backs + o, sizeof (back));
        // Unsigned subtraction wraps, and the mask then picks the ring position: with b = 5, back
        // = 7 and mask = 1023 the result is 1022.
        const U4 r = (b4 - back) & m4;
        // A lane past the limit turns to all ones and stays so; the loop runs on and the lanes are
        // tested once at the end.
        over |= (I4) r > limit4;
        const U4x64 p = ringBits + (__builtin_convertvector (r, U4x64) << 2);
        std::memcpy (views + o, &p, sizeof (p));
    }
    uint64_t halves[2];
    std::memcpy (halves, &over, sizeof (halves));
    wrapped = (halves[0] | halves[1]) != 0;
#endif
    // Takes the taps left over after the groups of four (two of ten), or all of them where the
    // vector types are not available.
    for (; o < count; ++o)
    {
        const uint32_t r = (b - backs[o]) & m;
        wrapped |= static_cast<int32_t> (r) > limit;
        views[o] = ring + r;
    }
    return ! wrapped;
}
} // namespace

MultiTapOutEconomy::MultiTapOutEconomy (unsigned numTaps, float maximumDelayMs)
    : AudioProcessorWithOscInAudioInterrupt (1, numTaps), line (maximumDelayMs, Delay::linear)
{
    taps.reserve (numTaps);
    for (unsigned t = 0; t < numTaps; ++t)
        taps.push_back (new TapOutEconomy (&line));
    backs.resize (numTaps);
    backsLow.resize (numTaps);
    runViews.resize (numTaps);
}

MultiTapOutEconomy::~MultiTapOutEconomy()
{
    for (TapOutEconomy* tap : taps)
        delete tap;
    taps.clear();
}

void MultiTapOutEconomy::setTapDelay (unsigned tap, float ms, bool immediate)
{
    // A delay past the line's maximum makes the ring grow and so takes the lock. A value that is
    // not finite skips it and is refused by the tap's own setDelay, before the flag is cleared.
    if (std::isfinite (ms) && ms > line.getMaximumDelay())
    {
        ScopedEngineLock lock (*this);
        taps[tap]->setDelay (ms, immediate);
        forgetSteadyViews();
        return;
    }
    taps[tap]->setDelay (ms, immediate);
    forgetSteadyViews();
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
    forgetSteadyViews();
}

void MultiTapOutEconomy::setEconomy (bool on) noexcept
{
    for (TapOutEconomy* tap : taps)
        tap->setEconomy (on);
    forgetSteadyViews();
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
            // Tap 0 has no model to copy from, so it keeps its own defaults when the object grows
            // from no taps at all.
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
    // Also done when the count is unchanged. A NaN delay compares unequal to every delay, so
    // viewTaps works out each distance afresh.
    backs.assign (n, NearestBack());
    backsLow.assign (n, 0u);
    // Assigning may move the storage that runFours points into. No run uses the old pointer, since
    // the cleared flag stops stepRun until beginRun sets it anew.
    runViews.assign (n, nullptr);
    setNumOutputs (n);
    forgetSteadyViews();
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
        // Read before the index moves on: delays count back from the first sample of this piece,
        // so a nearest read at delay 0 returns the input just written.
        for (unsigned o = 0; o < numTaps; ++o)
            if (isOutletConnected (static_cast<int> (o)))
                taps[o]->read (outputs[o] + done, m);
        line.advanceWriteIndex (m);
        done += m;
    }
}

void MultiTapOutEconomy::processTapsInPlaceBlock (const float** views, float** outputs, const float* input,
                                                  unsigned n) noexcept
{
    if (n > maximumPieceSamples || ! isInletActive (0))
    {
        for (unsigned o = 0; o < numOutputs; ++o)
            views[o] = outputs[o];
        processTaps (outputs, input, n);
        return;
    }
    // One piece: the steps of processTaps, with each tap's economy rule just
    // before its read (the rule touches only its own tap, the widening and
    // the write no tap).
    const unsigned numTaps = std::min (numOutputs, static_cast<unsigned> (taps.size()));
    line.widenWindowIfAsked();
    const uint64_t mask = line.mask;
    const uint64_t window = line.windowSize;
    float* const ring = line.buffer.data() + 4;
    const uint64_t w = line.getWriteIndex() & mask;
    // With a window of 1024, w = 1000 and n = 64 only 24 positions remain, so the block goes to
    // line.write, which wraps.
    if (window - w >= n)
        Delay::copyFloats (ring + w, input, n); // Delay::write without a wrap
    else
        line.write (input, n, 0);
    const uint64_t base = line.getWriteIndex() + window;
    const NearestBack* const backList = backs.data();
    if (steadyViews.load (std::memory_order_relaxed))
    {
        // Every tap as the last block left it: its economy rule, its glide
        // step of 0 and its position need nothing new. Reads that wrap are
        // copied.
        if (! viewsFromBacks (views, backsLow.data(), numTaps, base, mask, window, n, ring))
            for (unsigned o = 0; o < numTaps; ++o)
            {
                // Redoes each view in 64 bits, since one wrapping tap leaves the whole set
                // unspecified. Only the taps that wrap are copied.
                const uint64_t r = (base - backList[o].back) & mask;
                if (window - r >= n)
                    views[o] = ring + r;
                else
                {
                    line.readNearest (outputs[o], n, backList[o].delay);
                    views[o] = outputs[o];
                }
            }
    }
    else
        steadyViews.store (viewTaps (views, outputs, n, numTaps), std::memory_order_relaxed);
    for (unsigned o = numTaps; o < numOutputs; ++o)
        views[o] = outputs[o];
    line.advanceWriteIndex (n);
}

bool MultiTapOutEconomy::viewTaps (const float** views, float** outputs, unsigned n, unsigned numTaps) noexcept
{
    runSpan = 0; // the taps' positions are found again
    const uint64_t mask = line.mask;
    const uint64_t window = line.windowSize;
    const float* const ring = line.buffer.data() + 4;
    const uint64_t base = line.getWriteIndex() + window;
    bool steady = true;
    for (unsigned o = 0; o < numTaps; ++o)
    {
        views[o] = outputs[o];
        if (! isOutletConnected (static_cast<int> (o)))
        {
            // The steady path does not look at connections, so a single unconnected outlet keeps
            // blocks on this tap-by-tap path.
            steady = false;
            continue;
        }
        TapOutEconomy& tap = *taps[o];
        if (tap.economy)
            tap.applyEconomyRule();
        if (tap.delay.isRamping() || ! Delay::isNearestMode (tap.activeMode))
        {
            tap.read (outputs[o], n);
            steady = false;
            continue;
        }
        tap.delay.advance (0); // as read does
        const float d = tap.delay.getCurrentValue();
        NearestBack& b = backs[o];
        if (b.delay != d)
        {
            // base - back is Delay::nearestPosition (base, d) whenever the
            // fraction is not one half (there the parity of the position
            // decides: such a delay is not kept, and found each block).
            const float whole = std::floor (d);
            const float frac = d - whole;
            if (frac == 0.5f)
            {
                // b keeps its older entry here; clearing steady stops the fast path from using it.
                const float* span = line.findNearestSpan (n, d);
                if (span != nullptr)
                    views[o] = span;
                else
                    line.readNearest (outputs[o], n, d);
                steady = false;
                continue;
            }
            b.delay = d;
            // Rounds to the nearest whole distance: 100.25 gives 100, 100.75 gives 101.
            b.back = static_cast<uint64_t> (static_cast<int64_t> (whole)) + (frac > 0.5f ? 1u : 0u);
            backsLow[o] = static_cast<uint32_t> (b.back);
        }
        const uint64_t r = (base - b.back) & mask;
        // A read that wraps is copied but leaves steady as it is, because its distance is known
        // and a later block may find it in one piece.
        if (window - r >= n)
            views[o] = ring + r;
        else
            line.readNearest (outputs[o], n, d);
    }
    return steady;
}

void MultiTapOutEconomy::processOneSampleInPlace (const float** views, float** outputs, const float* input) noexcept
{
    if (stepRun (views, input))
        return;
    processOneSampleOutsideRun (views, outputs, input);
}

#if defined(__GNUC__) || defined(__clang__)
__attribute__ ((noinline))
#endif
void MultiTapOutEconomy::processOneSampleOutsideRun (const float** views, float** outputs, const float* input) noexcept
{
    // The block comes first: beginRun starts from the views it fills in and from the write index
    // it has moved on.
    processTapsInPlaceBlock (views, outputs, input, 1);
    beginRun (views);
}

void MultiTapOutEconomy::beginRun (const float* const* views) noexcept
{
    runSpan = 0;
    const unsigned count = numOutputs;
    if (! steadyViews.load (std::memory_order_relaxed) || count > taps.size())
        return;
    // Every view in the ring, at rest: the next block's write and reads are
    // one on. A step is left while the write stays below the window's last
    // position and each read within the window.
    const float* const ring = line.buffer.data() + 4;
    const uint64_t window = line.windowSize;
    const float* const end = ring + window;
    const float* last = ring;
    for (unsigned o = 0; o < count; ++o)
    {
        if (views[o] < ring || views[o] >= end)
            return;
        last = std::max (last, views[o]);
        runViews[o] = views[o] + 1;
    }
    const uint64_t w = line.getWriteIndex();
    // Example: window 1024, w = 1000 and the last view at 1010 leave min (24, 14) = 14, hence a
    // span of 13 that reads positions 1011 to 1023.
    const uint64_t left = std::min (window - w, window - static_cast<uint64_t> (last - ring));
    runFours = runViews.data() + (count & ~3u);
    runRest = count & 3u;
    // Kept for stepRun, which refuses the run once the ring has moved or its window has changed.
    runStorage = line.buffer.data();
    runWindow = window;
    runStart = w;
    // The last sample of the run is left to a block.
    const uint64_t samples = std::min<uint64_t> (left, maximumPieceSamples);
    // The test for zero keeps the unsigned subtraction from wrapping to a huge span.
    runSpan = samples > 0 ? samples - 1 : 0;
}

std::string MultiTapOutEconomy::getOutletDescription (int i) const
{
    if (i >= 0 && static_cast<unsigned> (i) < numOutputs)
        return "tap out #" + std::to_string (i + 1);
    return "dumpout";
}

void MultiTapOutEconomy::sampleRateChanged (float newRate)
{
    // The line takes the rate first, because each tap's setSampleRate then asks it to hold that
    // tap's delay in ms.
    line.setSampleRate (newRate);
    for (TapOutEconomy* tap : taps)
        tap->setSampleRate (newRate);
    forgetSteadyViews();
}

void MultiTapOutEconomy::bufferSizeChanged (unsigned newSize)
{
    line.setBufferSize (newSize);
    for (TapOutEconomy* tap : taps)
        tap->resetInterpolationMode();
    forgetSteadyViews();
}

void MultiTapOutEconomy::clearState()
{
    line.clear();
    for (TapOutEconomy* tap : taps)
        tap->clear();
    forgetSteadyViews();
}

void MultiTapOutEconomy::setConnections (const short* counts)
{
    // The steady path relies on connections seen by an earlier block, so they have to be examined
    // again.
    AudioProcessorWithOscInAudioInterrupt::setConnections (counts);
    forgetSteadyViews();
}

void MultiTapOutEconomy::setNumOutlets (unsigned n)
{
    AudioProcessorWithOscInAudioInterrupt::setNumOutlets (n);
    forgetSteadyViews();
}

} // namespace olv
