// Rings and tap lists grow on the main thread while an audio thread runs
// blocks through the driver: every block is either correct or all zeros
// (the driver's silent block while the engine lock is held), never torn.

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
            line.processWithFlags (outs, ins, kBlock, 0, 0, 0);
            if (! isZerosThenDelayed (out.data(), start, 100))
                bad.fetch_add (1);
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

TEST (DelayGrowth, TapsAndLineGrowWhileBlocksRun)
{
    olv::MultiTapOutEconomy taps (1, 20.0f);
    taps.setTapDelay (0, 1000.0f * 50.0f / 44100.0f, true); // 50 samples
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
            taps.processWithFlags (outs.data(), ins, kBlock, 0, 0, 0);
            // Tap 0 delays by 50 samples; new taps start at delay 0.
            if (! isZerosThenDelayed (out[0].data(), start, 50))
                bad.fetch_add (1);
            for (unsigned t = 1; t < kMaxTaps; ++t)
                if (! isZerosThenDelayed (out[t].data(), start, 0))
                    bad.fetch_add (1);
            start += kBlock;
            blocks.fetch_add (1);
        }
    });

    for (int step = 0; step < 40; ++step)
    {
        taps.setNumTaps (1 + static_cast<unsigned> (step) % kMaxTaps);
        if (step % 3 == 0)
        {
            // A change within the maximum is a plain store: made here under
            // the lock so that the race detector sees no unordered write.
            olv::AudioProcessorBase::ScopedEngineLock lock (taps);
            taps.setTapDelay (0, 1000.0f * 50.0f / 44100.0f, true);
        }
        if (step % 5 == 0)
        {
            // Driving the shared line directly: the owner locks its engine first.
            olv::AudioProcessorBase::ScopedEngineLock lock (taps);
            taps.getLine().setMaximumDelay (30.0f + 11.0f * static_cast<float> (step));
        }
        while (blocks.load() < step * 4)
            std::this_thread::yield();
    }
    stop.store (true);
    audio.join();
    EXPECT_EQ (bad.load(), 0);
}

} // namespace
