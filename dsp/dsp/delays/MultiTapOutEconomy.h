#pragma once

#include "dsp/containers/Vector.h"
#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"
#include "dsp/dsp/delays/Delay.h"
#include "dsp/dsp/delays/TapOutEconomy.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <string>

namespace olv
{
/** One input written into one shared line, read by n taps, one output each
    (tap o feeds output o). One write per block whatever the number of taps;
    while inlet 0 is inactive nothing is written or read and the connected
    outputs are zeroed.

    Threads. `setNumTaps`, a tap delay beyond the line's maximum and the
    hooks change structure under this object's engine lock; an owner that
    drives this object itself locks its own engine first. Glides within the
    maximum never allocate. */
class MultiTapOutEconomy : public AudioProcessorWithOscInAudioInterrupt
{
public:
    /** numTaps taps ("nearest", delay 0, economy on) on a "linear" line of
        maximumDelayMs plus the 8192-sample allowance. Throws olv::Exception
        for a maximum above 40 000 ms or not finite. Allocates. */
    MultiTapOutEconomy (unsigned numTaps, float maximumDelayMs);

    ~MultiTapOutEconomy() override;

    /** Tap's delay in ms (see TapOutEconomy::setDelay); throws, changing
        nothing, above 40 000 ms or for a value that is not finite. */
    void setTapDelay (unsigned tap, float ms, bool immediate);

    /** The tap's requested delay in ms. */
    float getTapDelayMs (unsigned tap) const noexcept;
    /** Every tap's requested delay in ms. */
    Vector<float> getTapDelaysMs() const;

    /** The line's mode and every tap's configured and active mode. */
    void setInterpolationMode (Delay::InterpolationMode mode) noexcept;

    /** The economy switch of every tap. */
    void setEconomy (bool on) noexcept;

    /** Creates or deletes taps at the end so that there are n; new taps take
        the object's rate, tap 0's glide time and configured mode, delay 0.
        A changed count sets the outputs and resizes and clears the line.
        Thread: main, takes the engine lock; allocates. */
    void setNumTaps (unsigned n);
    unsigned getNumTaps() const noexcept { return static_cast<unsigned> (taps.size()); }

    /** Tap t, to change: the next block looks at every tap again (a
        reference kept across blocks is asked for again before a change). */
    TapOutEconomy& getTap (unsigned t) noexcept
    {
        forgetSteadyViews();
        return *taps[t];
    }
    const TapOutEconomy& getTap (unsigned t) const noexcept { return *taps[t]; }
    /** The shared line. */
    Delay& getLine() noexcept { return line; }
    const Delay& getLine() const noexcept { return line; }

    /** Writes the input, reads every connected tap, advances the line.
        Thread: audio; never allocates. */
    void processTaps (float** outputs, const float* input, unsigned n) noexcept;

    /** processTaps, reading in place where it can: a connected tap at a
        steady nearest delay whose samples lie in one piece of the ring gets
        views[o] = the line's own samples (valid until the line is next
        written) and leaves outputs[o] alone; every other output gets what
        processTaps writes into it and views[o] = outputs[o]. The samples
        seen through views are those processTaps writes, and the state after
        the call is the same; a one-sample block that follows another with
        every tap at rest only steps the views and the write position on.
        Thread: audio; never allocates. */
    void processTapsInPlace (const float** views, float** outputs, const float* input, unsigned n) noexcept
    {
        if (n == 1)
            processOneSampleInPlace (views, outputs, input);
        else
            processTapsInPlaceBlock (views, outputs, input, n);
    }

    void process (float** outputs, float** inputs, unsigned n) override { processTaps (outputs, inputs[0], n); }
    /** "tap out #" and i + 1 for an existing output, otherwise "dumpout". */
    std::string getOutletDescription (int i) const override;
    void sampleRateChanged (float newRate) override;
    void bufferSizeChanged (unsigned newSize) override;
    void clearState() override;
    void setConnections (const short* counts) override;
    void setNumOutlets (unsigned n) override;

private:
    /** The distance back from the write position of a steady nearest read
        at the tap's delay (samples), found again only when that delay
        changes; none yet while delay is not a number. */
    struct NearestBack
    {
        float delay = std::numeric_limits<float>::quiet_NaN();
        uint64_t back = 0;
    };

    /** One sample of the current run (the line's write position within
        the run's span): while every tap rests as the last block left it (no
        change since; the views are then a function of the line's write
        position, ring and window, wherever in the span a block from outside
        left it), the inlet active and no widening asked, stores the sample,
        gives the views of that position, steps the write position on and
        gives true; otherwise false, changing nothing. */
    bool stepRun (const float** views, const float* input) noexcept
    {
        const uint64_t index = line.getWriteIndex();
        const uint64_t at = index - runStart; // far above the span below the start
        if (at >= runSpan)
            return false;
        float* const storage = line.buffer.data();
        if (storage != runStorage || line.windowSize != runWindow || ! steadyViews.load (std::memory_order_relaxed)
            || ! isInletActive (0) || line.requestedWindow.load (std::memory_order_relaxed) > line.windowSize)
            return false;
        storage[4 + index] = input[0]; // ring position index
        stepViews (views, runViews.data(), runFours, runRest, static_cast<unsigned> (at));
        line.setWrappedWriteIndex (index + 1);
        return true;
    }
    /** views[o] = from[o] + at for the views of a run: up to fours four at
        a time, then count more one by one. */
    static void stepViews (const float** views, const float* const* from, const float* const* fours,
                           unsigned count, unsigned at) noexcept
    {
#if defined(__GNUC__) || defined(__clang__)
        typedef uint64_t U2 __attribute__ ((vector_size (16)));
        const uint64_t step = static_cast<uint64_t> (at) * sizeof (float);
        const U2 step2 = { step, step };
        // Pointers moved on rather than an index scaled for each access.
        for (; from != fours; from += 4, views += 4)
        {
            U2 p, q;
            std::memcpy (&p, from, sizeof (p));
            std::memcpy (&q, from + 2, sizeof (q));
            p += step2;
            q += step2;
            std::memcpy (views, &p, sizeof (p));
            std::memcpy (views + 2, &q, sizeof (q));
        }
#else
        count += static_cast<unsigned> (fours - from);
#endif
        for (unsigned o = 0; o < count; ++o)
            views[o] = from[o] + at;
    }
    /** processTapsInPlace of one sample: the run's step, or the block and
        a new run. */
    void processOneSampleInPlace (const float** views, float** outputs, const float* input) noexcept;
    /** processOneSampleInPlace outside the run: the block, then a new run
        (apart, so that the run's step needs no frame of its own). */
    void processOneSampleOutsideRun (const float** views, float** outputs, const float* input) noexcept;
    /** processTapsInPlace without the run. */
    void processTapsInPlaceBlock (const float** views, float** outputs, const float* input, unsigned n) noexcept;
    /** processTapsInPlace's reads after the write, tap by tap; true when
        every tap is connected and at rest on a nearest read with its back known. */
    bool viewTaps (const float** views, float** outputs, unsigned n, unsigned numTaps) noexcept;
    /** After a one-sample block: when every tap is at rest and every view
        lies in the ring, the run of the next one-sample blocks, which only
        step the views and the write on, until a read or the write would
        reach the end of the window; otherwise none. */
    void beginRun (const float* const* views) noexcept;
    void forgetSteadyViews() noexcept { steadyViews.store (false, std::memory_order_relaxed); }

    Delay line;
    Vector<TapOutEconomy*> taps;
    Vector<NearestBack> backs;
    Vector<uint32_t> backsLow; ///< the backs' low 32 bits, one after another
    /** Set by a block that found every tap connected and at rest on a nearest
        read with its back known, so that the next blocks take the views from
        the backs alone; cleared by every change of a tap, of the tap count or
        of the connections made through this object. */
    std::atomic<bool> steadyViews { false };
    /** The current run of one-sample blocks (see beginRun): its first
        sample's views (those up to runFours taken four at a time, runRest
        more), the ring storage and window they lie in, the line's write
        position at that sample (runStart), and runSpan, the positions from
        there that a one-sample block may take the run at (set while
        steadyViews holds, 0 when the taps are looked at again). */
    Vector<const float*> runViews;
    const float* const* runFours = nullptr;
    unsigned runRest = 0;
    const float* runStorage = nullptr;
    uint64_t runWindow = 0;
    uint64_t runStart = 0;
    uint64_t runSpan = 0;
};

} // namespace olv
