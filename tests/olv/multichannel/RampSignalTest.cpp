// olv::RampSignal: the gain is linear over whole blocks, and a ramp ending
// inside a block is stretched to the block's end.

#include "dsp/common/Exception.h"
#include "dsp/dsp/multichannel/MultiRampSignal.h"
#include "dsp/dsp/multichannel/RampSignal.h"
#include "tests/olv/support/BlockRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
TEST (RampSignal, RampOf1323SamplesInBlocksOf512)
{
    // From 1 to 0 over 30 ms at 44.1 kHz: the block gains are 1, 1 - 512/1323,
    // 1 - 1024/1323, then 0 at the end of block 3 (the last 299 samples of
    // the ramp compressed into that block); each block ramps linearly with
    // its last sample on the block's end gain.
    olv::RampSignal r;
    r.setTarget (0.0f, false);
    olvtest::RunOptions options;
    options.blockLengths = { 512 };
    const olvtest::Channels y = olvtest::runBlocks (r, { std::vector<float> (512 * 5, 1.0f) }, options);
    const double ends[] = { 1.0, 1.0 - 512.0 / 1323, 1.0 - 1024.0 / 1323, 0.0, 0.0, 0.0 };
    for (int b = 0; b < 5; ++b)
        for (int i = 0; i < 512; ++i)
        {
            const double expected = ends[b] + i * (ends[b + 1] - ends[b]) / 511.0;
            ASSERT_NEAR (y[0][b * 512 + i], expected, 2e-6) << "block " << b << " sample " << i;
        }
}

TEST (RampSignal, PassesItsInputAndKeepsTheGainOnClear)
{
    olv::RampSignal r;
    const std::vector<float> x { 0.5f, -2.0f, 3.0f };
    EXPECT_EQ (olvtest::runBlocks (r, { x })[0], x);
    r.setTarget (0.5f, true);
    r.clear();
    EXPECT_EQ (r.getGain().getCurrentValue(), 0.5f);
}

TEST (RampSignal, SettersRefuseNonFiniteValues)
{
    olv::MultiRampSignal m (2);
    EXPECT_THROW (m.setTarget (std::numeric_limits<float>::quiet_NaN(), false), olv::Exception);
    EXPECT_THROW (m.setRampTime (std::numeric_limits<float>::infinity()), olv::Exception);
    EXPECT_EQ (m.getChannel (0).getGain().getTargetValue(), 1.0f);
    m.setRampTime (-4.0f);
    EXPECT_EQ (m.getChannel (1).getGain().getRampTimeMs(), 0.0f);
}

TEST (RampSignal, BlockLength)
{
    const olvtest::ProcessorFactory factory = [] {
        auto m = std::make_unique<olv::MultiRampSignal> (2);
        m->setSampleRateAndBufferSize (48000.0f, 128, true);
        m->setTarget (0.3f, false);
        return std::unique_ptr<olv::AudioProcessorBase> (std::move (m));
    };
    olvtest::RunOptions options;
    options.blockLengths = { 300, 7 };
    EXPECT_TRUE (olvtest::sameOutputAfterUnitBufferSize (
        factory, { std::vector<float> (3000, 1.0f), std::vector<float> (3000, -1.0f) }, options));
}

} // namespace
