// olv::MultiFadedHLShelf: crossfade times, the OSC table on channel 0's
// record, state and status line.

#include "dsp/dsp/multichannel/MultiFadedHLShelf.h"
#include "dsp/osc/OscMessage.h"
#include "tests/olv/support/BlockRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using olv::HLShelfParameters;
using olv::MultiFadedHLShelf;

TEST (MultiFadedHLShelf, ConstructedChannelsFadeOver30MsLaterOnesOver5)
{
    MultiFadedHLShelf m (2);
    m.setNumChannels (3);
    EXPECT_EQ (m.getChannel (0).crossfadeTime.load(), 30.0f);
    EXPECT_EQ (m.getChannel (1).crossfadeTime.load(), 30.0f);
    EXPECT_EQ (m.getChannel (2).crossfadeTime.load(), 5.0f);
    int origin = 0;
    EXPECT_TRUE (m.processOscMessage (olv::OSCMessage::fromText ("/crossfadetime 12"), origin));
    for (unsigned c = 0; c < 3; ++c)
        EXPECT_EQ (m.getChannel (c).crossfadeTime.load(), 12.0f);
}

struct OscCase
{
    const char* name;
    const char* text;
    bool handled;
    HLShelfParameters expected; // on every channel afterwards
};

class MultiFadedHLShelfOsc : public ::testing::TestWithParam<OscCase> {};

TEST_P (MultiFadedHLShelfOsc, MessagesApplyToACopyOfChannelZero)
{
    const OscCase& c = GetParam();
    MultiFadedHLShelf m (3);
    // Channel 0 differs from the others: single values copy channel 0's rest.
    m.getChannel (0).setParameters (HLShelfParameters (1, 2, 3, 4, 300, 3000), true);
    int origin = 0;
    EXPECT_EQ (m.processOscMessage (olv::OSCMessage::fromText (c.text), origin), c.handled);
    if (c.handled)
        for (unsigned ch = 0; ch < 3; ++ch)
            EXPECT_EQ (m.getChannel (ch).getParameters(), c.expected) << "channel " << ch;
    else
        EXPECT_EQ (m.getChannel (1).getParameters(), HLShelfParameters()) << "unchanged";
}

INSTANTIATE_TEST_SUITE_P (MultiFadedHLShelf, MultiFadedHLShelfOsc,
    ::testing::Values (
        OscCase { "params", "/params 0 6 0 -6 200 5000", true, HLShelfParameters (0, 6, 0, -6, 200, 5000) },
        OscCase { "paramsThree", "/params 1 2 3", false, {} },
        OscCase { "single", "/Gh -3", true, HLShelfParameters (1, 2, 3, -3, 300, 3000) },
        OscCase { "singleFrequency", "/fl 125", true, HLShelfParameters (1, 2, 3, 4, 125, 3000) },
        OscCase { "singleText", "/G0 loud", false, {} },
        OscCase { "other", "/Gx 1", false, {} }),
    [] (const ::testing::TestParamInfo<OscCase>& info) { return std::string (info.param.name); });

TEST (MultiFadedHLShelf, CrossfadeTimeArguments)
{
    MultiFadedHLShelf m (2);
    int origin = 0;
    EXPECT_TRUE (m.processOscMessage (olv::OSCMessage::fromText ("/crossfadetime -5"), origin));
    EXPECT_EQ (m.getChannel (1).crossfadeTime.load(), 0.0f);
    EXPECT_FALSE (m.processOscMessage (olv::OSCMessage::fromText ("/crossfadetime long"), origin));
}

TEST (MultiFadedHLShelf, StatusLineAndState)
{
    MultiFadedHLShelf m (2);
    ASSERT_EQ (m.getStatusLines().size(), 1u);
    EXPECT_EQ (m.getStatusLines()[0], "G0 = 0 dB, Gl = 0 dB, Gm = 0 dB, Gh = 0 dB, fl = 250 Hz, fh = 4 kHz");
    m.setParameters (HLShelfParameters (0, -3.5f, 0, 0, 250, 5657), false);
    EXPECT_EQ (m.getStatusLines()[0], "G0 = 0 dB, Gl = -3.50 dB, Gm = 0 dB, Gh = 0 dB, fl = 250 Hz, fh = 5657 Hz");

    const olv::OSCBundle state = m.getState();
    ASSERT_EQ (state.getElements().size(), 3u);
    EXPECT_TRUE (state.getElements()[0].isBundle());
    EXPECT_EQ (state.getElements()[1].getMessage().toText(), "/crossfadetime 30");
    EXPECT_EQ (state.getElements()[2].getMessage().getAddressText(), "/params");
}

TEST (MultiFadedHLShelf, WithoutChannelsRefusesParameters)
{
    MultiFadedHLShelf m (0);
    int origin = 0;
    EXPECT_FALSE (m.processOscMessage (olv::OSCMessage::fromText ("/params 0 6 0 -6 200 5000"), origin));
    EXPECT_FALSE (m.processOscMessage (olv::OSCMessage::fromText ("/Gh -3"), origin));
    EXPECT_TRUE (m.getStatusLines().empty());
    ASSERT_EQ (m.getState().getElements().size(), 1u);
    EXPECT_TRUE (m.getState().getElements()[0].isBundle());
}

TEST (MultiFadedHLShelf, GlobalGainScalesEveryChannel)
{
    MultiFadedHLShelf m (2);
    m.setParameters (HLShelfParameters (-6, 0, 0, 0, 250, 4000), true);
    const olvtest::Channels y = olvtest::runBlocks (m, { std::vector<float> (4096, 1.0f), std::vector<float> (4096, -1.0f) });
    const double g = std::pow (10.0, -6.0 / 20.0); // the shelves at 0 dB leave only G0
    EXPECT_NEAR (y[0][4000], g, 1e-3);
    EXPECT_NEAR (y[1][4000], -g, 1e-3);
}

} // namespace
