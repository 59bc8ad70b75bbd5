// olv::MultiFadedHLShelf's kept steady answer while another thread publishes
// parameters: the owner skips while it holds, and no list is missed or torn.
// Also run in the ThreadSanitizer tree.

#include "dsp/dsp/multichannel/MultiFadedHLShelf.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using olv::HLShelfParameters;

// Flat at unit gain (a block the owner skips) and flat at a gain of 2:
// every sample of a block of ones lies in [1, 2] (complete lists,
// crossfaded), and once the setter has stopped the next blocks give the
// last parameters' gain.
TEST (MultiFadedHLShelfThreads, SkippedBlocksMissNoPublishedChange)
{
    const HLShelfParameters unit, doubled (20.0f * std::log10 (2.0f), 0, 0, 0, 250, 4000);
    constexpr unsigned n = 16;
    olv::MultiFadedHLShelf shelf (2);
    shelf.setSampleRateAndBufferSize (48000.0f, n, true);
    for (unsigned c = 0; c < 2; ++c)
        shelf.getChannel (c).crossfadeTime.store (0.2f); // 10 samples
    std::vector<float> ones (n, 1.0f), a (n), b (n);
    float* outs[2] = { a.data(), b.data() };
    float* ins[2] = { ones.data(), ones.data() };
    std::atomic<bool> stop { false };
    std::atomic<long> bad { 0 }, skipped { 0 }, blocks { 0 };
    auto block = [&] {
        if (shelf.isSteadyUnitGainKept())
        {
            a = ones;
            b = ones;
            skipped.fetch_add (1);
        }
        else
            shelf.process (outs, ins, n);
        for (unsigned k = 0; k < n; ++k)
            if (! (a[k] >= 1.0f - 1e-5f && a[k] <= 2.0f + 1e-5f) || ! (b[k] >= 1.0f - 1e-5f && b[k] <= 2.0f + 1e-5f))
                bad.fetch_add (1);
        blocks.fetch_add (1);
    };
    std::thread audio ([&] {
        while (! stop.load())
            block();
    });
    for (int i = 0; i < 4000 || blocks.load() < 2000; ++i)
    {
        shelf.setParameters (i % 3 == 0 ? doubled : unit, false);
        if (i % 7 == 0)
            std::this_thread::yield();
    }
    stop = true;
    audio.join();
    EXPECT_EQ (bad.load(), 0);
    for (const HLShelfParameters* last : { &doubled, &unit })
    {
        shelf.setParameters (*last, false);
        for (int k = 0; k < 3; ++k)
            block();
        EXPECT_NEAR (a[n - 1], last == &unit ? 1.0f : 2.0f, 1e-5f);
        EXPECT_EQ (b[n - 1], a[n - 1]);
    }
    EXPECT_GT (skipped.load(), 0);
}

} // namespace
