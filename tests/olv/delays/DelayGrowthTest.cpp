// Rings and tap lists grow on the main thread while an audio thread runs
// blocks through the driver: every block is either correct or all zeros
// (the driver's silent block while the engine lock is held), never torn.
// A block the driver skips writes nothing, so the input's time moves on
// only for blocks that ran (the line's write position moved).

#include "dsp/dsp/delays/Delay.h"
#include "dsp/dsp/delays/MultiTapOutEconomy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using olv::Delay;

constexpr unsigned kBlock = 64;
constexpr unsigned kMaxTaps = 6;

/** Input x[n] = n + 1 (exact floats for the few seconds run). */
void fillInput (std::vector<double>& in, uint64_t start)
{
    for (unsigned i = 0; i < kBlock; ++i)
        in[i] = static_cast<double> (start + i + 1);
}

/** A block delayed by d is a run of zeros (cleared ring, not yet refilled)
    followed by x[n - d]; or all zeros. */
bool isZerosThenDelayed (const double* y, uint64_t start, uint64_t d)
{
    unsigned i = 0;
    while (i < kBlock && y[i] == 0.0)
        ++i;
    for (; i < kBlock; ++i)
        if (start + i < d || y[i] != static_cast<double> (start + i + 1 - d))
            return false;
    return true;
}

TEST (DelayGrowth, RingGrowsWhileBlocksRun)
{
    Delay line (50.0f, Delay::nearest);
    line.setDelaySamples (100.0f, true);
    std::atomic<bool> stop { false };
    std::atomic<int> bad { 0 };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
        std::vector<double> in (kBlock), out (kBlock);
        double* ins[] = { in.data() };
        double* outs[] = { out.data() };
        uint64_t start = 0;
        while (! stop.load())
        {
            fillInput (in, start);
            const uint64_t before = line.getWriteIndex();
            line.processWithFlags (outs, ins, kBlock, 0, 0, 0);
            if (! isZerosThenDelayed (out.data(), start, 100))
                bad.fetch_add (1);
            if (line.getWriteIndex() != before)
                start += kBlock;
            blocks.fetch_add (1);
        }
    });

    for (int step = 0; step < 40; ++step)
    {
        line.setMaximumDelay (100.0f + 37.0f * static_cast<float> (step));
        while (blocks.load() < step * 4)
            std::this_thread::yield();
    }
    stop.store (true);
    audio.join();
    EXPECT_EQ (bad.load(), 0);
}

/** A block of a tap whose delay moves between blocks: zeros, then
    consecutive input samples. */
bool isZerosThenRun (const double* y)
{
    unsigned i = 0;
    while (i < kBlock && y[i] == 0.0)
        ++i;
    for (++i; i < kBlock; ++i)
        if (y[i] != y[i - 1] + 1.0)
            return false;
    return true;
}

/** Runs blocks of a tap set on an audio thread while `change (step)` runs
    on this thread; tap 0 delays by 50 samples, the moving tap by any
    delay, the other taps by 0. */
template <typename Change>
int runTapsWhile (olv::MultiTapOutEconomy& taps, unsigned movingTap, Change change)
{
    std::atomic<bool> stop { false };
    std::atomic<int> bad { 0 };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
        std::vector<double> in (kBlock);
        std::vector<std::vector<double>> out (kMaxTaps, std::vector<double> (kBlock));
        double* ins[] = { in.data() };
        std::vector<double*> outs;
        for (auto& o : out)
            outs.push_back (o.data());
        uint64_t start = 0;
        while (! stop.load())
        {
            fillInput (in, start);
            for (auto& o : out)
                std::fill (o.begin(), o.end(), 0.0);
            const uint64_t before = taps.getLine().getWriteIndex();
            taps.processWithFlags (outs.data(), ins, kBlock, 0, 0, 0);
            if (! isZerosThenDelayed (out[0].data(), start, 50))
                bad.fetch_add (1);
            for (unsigned t = 1; t < kMaxTaps; ++t)
                if (t == movingTap ? ! isZerosThenRun (out[t].data()) : ! isZerosThenDelayed (out[t].data(), start, 0))
                    bad.fetch_add (1);
            if (taps.getLine().getWriteIndex() != before)
                start += kBlock;
            blocks.fetch_add (1);
        }
    });

    for (int step = 0; step < 40; ++step)
    {
        change (step);
        while (blocks.load() < step * 4)
            std::this_thread::yield();
    }
    stop.store (true);
    audio.join();
    return bad.load();
}

TEST (DelayGrowth, SharedLineGrowsWhileTapsRun)
{
    olv::MultiTapOutEconomy taps (3, 20.0f);
    taps.setTapDelay (0, 1000.0f * 50.0f / 44100.0f, true); // 50 samples
    const int bad = runTapsWhile (taps, 2, [&] (int step) {
        if (step % 2 == 0)
        {
            // A tap delay beyond the maximum grows the shared line under
            // the engine lock (the tap may read there for many blocks).
            taps.setTapDelay (2, taps.getLine().getMaximumDelay() + 10.0f, true);
            olv::AudioProcessorBase::ScopedEngineLock lock (taps);
            taps.setTapDelay (2, 0.0f, true);
        }
        else
        {
            // Driving the shared line directly: the owner locks its engine first.
            olv::AudioProcessorBase::ScopedEngineLock lock (taps);
            taps.getLine().setMaximumDelay (30.0f + 11.0f * static_cast<float> (step));
        }
    });
    EXPECT_EQ (bad, 0);
}

TEST (DelayGrowth, TapCountChangesWhileBlocksRun)
{
    olv::MultiTapOutEconomy taps (1, 20.0f);
    taps.setTapDelay (0, 1000.0f * 50.0f / 44100.0f, true);
    const int bad = runTapsWhile (taps, kMaxTaps, [&] (int step) {
        taps.setNumTaps (1 + static_cast<unsigned> (step) % kMaxTaps);
    });
    EXPECT_EQ (bad, 0);
}

} // namespace
