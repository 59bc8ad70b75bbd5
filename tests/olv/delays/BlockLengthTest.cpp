// Every delay processor gives the same output whatever its block size: a
// processor given setBufferSize (1) (a one-sample glide buffer) against one
// at the configured size, over host blocks longer than both.

#include "dsp/dsp/delays/Delay.h"
#include "dsp/dsp/delays/MultiDelayEconomy.h"
#include "dsp/dsp/delays/MultiTapOutEconomy.h"
#include "tests/olv/support/BlockRunner.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using olv::Delay;

olvtest::RunOptions longBlocks()
{
    olvtest::RunOptions options;
    options.blockLengths = { 700, 33, 1500 };
    return options;
}

TEST (BlockLength, DelayGlide)
{
    const olvtest::ProcessorFactory factory = [] {
        auto line = std::make_unique<Delay> (100.0f, Delay::hermite3);
        line->setSampleRateAndBufferSize (48000.0f, 256, true);
        line->setDelay (20.0f, false);
        return std::unique_ptr<olv::AudioProcessorBase> (std::move (line));
    };
    EXPECT_TRUE (olvtest::sameOutputAfterUnitBufferSize (factory, { olvtest::noise (6000, 3) }, longBlocks()));
}

TEST (BlockLength, TapsGliding)
{
    const olvtest::ProcessorFactory factory = [] {
        auto taps = std::make_unique<olv::MultiTapOutEconomy> (3, 100.0f);
        taps->setSampleRateAndBufferSize (48000.0f, 256, true);
        taps->setInterpolationMode (Delay::lagrange3);
        taps->setTapDelay (0, 15.0f, false);
        taps->setTapDelay (1, 2.0f, true);
        taps->setTapDelay (2, 40.0f, false);
        return std::unique_ptr<olv::AudioProcessorBase> (std::move (taps));
    };
    EXPECT_TRUE (olvtest::sameOutputAfterUnitBufferSize (factory, { olvtest::noise (6000, 4) }, longBlocks()));
}

TEST (BlockLength, EconomyDelaysGliding)
{
    const olvtest::ProcessorFactory factory = [] {
        auto delays = std::make_unique<olv::MultiDelayEconomy> (2, 100.0f);
        delays->setSampleRateAndBufferSize (44100.0f, 128, true);
        delays->setInterpolationMode (Delay::allpass);
        delays->setDelay (0, 25.0f, false);
        delays->setDelay (1, 3.0f, true);
        return std::unique_ptr<olv::AudioProcessorBase> (std::move (delays));
    };
    EXPECT_TRUE (olvtest::sameOutputAfterUnitBufferSize (factory, { olvtest::noise (5000, 5), olvtest::noise (5000, 6) },
                                                         longBlocks()));
}

TEST (BlockLength, BlockLongerThanTheRingMargin)
{
    // A 20000-sample block through a 1 ms line equals the same signal in
    // blocks of 100: blocks are written and read in pieces.
    Delay a (1.0f, Delay::linear), b (1.0f, Delay::linear);
    a.setDelaySamples (30.5f, true);
    b.setDelaySamples (30.5f, true);
    const std::vector<float> x = olvtest::noise (20000, 9);
    std::vector<float> ya (x.size()), yb (x.size());
    a.processChannel (ya.data(), x.data(), 20000);
    for (std::size_t i = 0; i < x.size(); i += 100)
        b.processChannel (yb.data() + i, x.data() + i, 100);
    EXPECT_EQ (ya, yb);
}

} // namespace
