#include "dsp/dsp/filters/FadedBiquad.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Two gain-only lists whose halves give other gains when mixed: {1,0,0,1,0,0}
// is a gain of 1, {8,0,0,4,0,0} a gain of 2; a list taken half written would
// give 8 or 0.25. Every output sample of a block of ones must therefore lie
// in [1, 2] (a mix of complete lists, whose gains sum to 1).
TEST (CrossfadeHandOver, EverySampleMixesCompleteLists)
{
    olv::FadedBiquad filter;
    filter.crossfadeTime = 0.2f; // 9 samples: many changes per second
    const float listA[6] = { 1, 0, 0, 1, 0, 0 };
    const float listB[6] = { 8, 0, 0, 4, 0, 0 };
    std::atomic<bool> stop { false };
    std::atomic<long> bad { 0 }, blocks { 0 };

    std::thread audio ([&] {
        std::vector<float> ones (32, 1.0f), out (32);
        while (! stop.load())
        {
            filter.processChannel (out.data(), ones.data(), 32, false);
            for (float v : out)
                if (! (v >= 1.0f - 1e-5f && v <= 2.0f + 1e-5f))
                    bad.fetch_add (1);
            blocks.fetch_add (1);
        }
    });
    std::atomic<bool> stopWriters { false };
    std::thread second ([&] {
        for (int i = 0; ! stopWriters.load(); ++i)
            filter.setCoefficients (i % 2 ? listA : listB, false);
    });
    for (int i = 0; blocks.load() < 20000; ++i)
    {
        filter.setCoefficients (i % 2 ? listB : listA, false);
        filter.crossfadeTime = (i % 3 == 0) ? 0.1f : 0.2f;
    }
    stopWriters = true;
    second.join();
    stop = true;
    audio.join();
    EXPECT_EQ (bad.load(), 0);
}

} // namespace
