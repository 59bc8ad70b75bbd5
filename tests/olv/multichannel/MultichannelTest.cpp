// The multichannel template through olv::MultiRampSignal and
// olv::MultiDelayEconomy: channel lists, configuration of new children,
// processing from the parent's flags only.

#include "dsp/dsp/delays/MultiDelayEconomy.h"
#include "dsp/dsp/multichannel/MultiRampSignal.h"
#include "tests/olv/support/BlockRunner.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST (Multichannel, ShrinkingKeepsTheFirstChildren)
{
    olv::MultiRampSignal m (5);
    std::vector<const olv::RampSignal*> before;
    for (unsigned c = 0; c < 5; ++c)
        before.push_back (&m.getChannel (c));
    m.setNumChannels (3);
    EXPECT_EQ (m.getNumChannels(), 3u);
    EXPECT_EQ (m.getNumInputs(), 3u);
    EXPECT_EQ (m.getNumOutputs(), 3u);
    for (unsigned c = 0; c < 3; ++c)
        EXPECT_EQ (&m.getChannel (c), before[c]);
}

TEST (Multichannel, NewChildrenTakeTheParentsRateAndBlockSize)
{
    olv::MultiDelayEconomy m (2, 100.0f);
    m.setSampleRateAndBufferSize (48000.0f, 256, true);
    m.setNumChannels (4);
    for (unsigned c = 0; c < 4; ++c)
    {
        EXPECT_EQ (m.getChannel (c).getSampleRate(), 48000.0f) << c;
        EXPECT_EQ (m.getChannel (c).getBufferSize(), 256u) << c;
        EXPECT_EQ (m.getChannel (c).getLine().getSampleRate(), 48000.0f) << c;
        EXPECT_EQ (m.getChannel (c).getLine().getDelayBufferSize(), 256u) << c;
    }
    // The later rate reaches every child, old and new.
    m.setSampleRateAndBufferSize (96000.0f, 64, false);
    for (unsigned c = 0; c < 4; ++c)
        EXPECT_EQ (m.getChannel (c).getLine().getSampleRate(), 96000.0f) << c;
}

TEST (Multichannel, OnlyTheParentsFlagsDecide)
{
    olv::MultiRampSignal m (2);
    m.setTarget (0.0f, false); // both children start a 1323-sample ramp
    olvtest::RunOptions options;
    options.connections = { 1, 1, 1, 0 }; // outlet 1 off
    options.blockLengths = { 100 };
    const std::vector<float> one (100, 1.0f);
    const olvtest::Channels y = olvtest::runBlocks (m, { one, one }, options);
    EXPECT_LT (y[0][99], 1.0f);
    EXPECT_EQ (m.getChannel (0).getGain().getRemainingSamples(), 1223u);
    // Child 1 did not run: its ramp stands still.
    EXPECT_EQ (m.getChannel (1).getGain().getRemainingSamples(), 1323u);
}

TEST (Multichannel, CallOnAllChildrenReachesEveryChannel)
{
    olv::MultiRampSignal m (3);
    m.setTarget (0.25f, true);
    for (unsigned c = 0; c < 3; ++c)
        EXPECT_EQ (m.getChannel (c).getGain().getCurrentValue(), 0.25f);
    m.setNumChannels (4); // a new child starts at gain 1
    EXPECT_EQ (m.getChannel (3).getGain().getCurrentValue(), 1.0f);
    EXPECT_EQ (m.getLatency(), 0u);
}

} // namespace
