// olv::MultiFadedHLShelf: crossfade times, the OSC table on channel 0's
// record, state and status line.

#include "dsp/dsp/multichannel/MultiFadedHLShelf.h"
#include "dsp/osc/OscMessage.h"
#include "tests/olv/support/BlockRunner.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using olv::HLShelfParameters;
using olv::MultiFadedHLShelf;

// Going from two channels to three adds channel 2, which comes up with 5 ms, so the constructor's
// 30 ms is not handed to children created later. The OSC message then overwrites the time on old
// and new channels alike.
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
    // The arguments run G0, Gl, Gm, Gh in dB, then fl and fh in Hz. The value is compared only
    // when handled is true, so refused rows leave it as {}.
    HLShelfParameters expected; // on every channel afterwards
};

class MultiFadedHLShelfOsc : public ::testing::TestWithParam<OscCase> {};

// A single-value message takes channel 0's full set, replaces one entry and writes the result to
// all channels. "/Gh -3" therefore gives 1, 2, 3, -3, 300, 3000 on channels 1 and 2 as well,
// although they held the defaults before.
TEST_P (MultiFadedHLShelfOsc, MessagesApplyToACopyOfChannelZero)
{
    const OscCase& c = GetParam();
    MultiFadedHLShelf m (3);
    // Channel 0 differs from the others: single values copy channel 0's rest.
    m.getChannel (0).setParameters (HLShelfParameters (1, 2, 3, 4, 300, 3000), true);
    int origin = 0;
    EXPECT_EQ (m.processOscMessage (olv::OSCMessage::fromText (c.text), origin), c.handled);
    // After a refusal channel 1 is the telling one: it still holds the defaults, while channel 0
    // was set apart above, so copying channel 0 across before refusing would show here.
    if (c.handled)
        for (unsigned ch = 0; ch < 3; ++ch)
            EXPECT_EQ (m.getChannel (ch).getParameters(), c.expected) << "channel " << ch;
    else
        EXPECT_EQ (m.getChannel (1).getParameters(), HLShelfParameters()) << "unchanged";
}

// The refused rows cover too few numbers for "/params", text where a number is needed, and an
// unknown address. The lambda turns each row's name into part of the test name, so names must be
// unique and made of letters, digits or underscores.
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
    // A negative time is accepted and clamped to 0, whereas a text argument is refused.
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
    // The line shows the new values although no block has run since the non-immediate change, so
    // it reports the parameters set and not the progress of the fade. The text must match exactly:
    // 4000 prints as "4 kHz" but 5657 stays in Hz, and -3.5 gets two decimals while 0 gets none.
    EXPECT_EQ (m.getStatusLines()[0], "G0 = 0 dB, Gl = -3.50 dB, Gm = 0 dB, Gh = 0 dB, fl = 250 Hz, fh = 5657 Hz");

    const olv::OSCBundle state = m.getState();
    // This must be an ASSERT, because the next lines index elements 0 to 2.
    ASSERT_EQ (state.getElements().size(), 3u);
    EXPECT_TRUE (state.getElements()[0].isBundle());
    EXPECT_EQ (state.getElements()[1].getMessage().toText(), "/crossfadetime 30");
    EXPECT_EQ (state.getElements()[2].getMessage().getAddressText(), "/params");
}

TEST (MultiFadedHLShelf, WithoutChannelsRefusesParameters)
{
    // With no channel 0 there is no set to copy or report: both kinds of parameter message are
    // refused, and the state shrinks from three elements to the nested bundle alone.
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
    // The inputs have opposite signs so that swapped or shared channels would fail. At -6 dB the
    // expected gain is 10^(-0.3), about 0.501, read near the end of the run, well after the start.
    const olvtest::Channels y = olvtest::runBlocks (m, { std::vector<float> (4096, 1.0f), std::vector<float> (4096, -1.0f) });
    const double g = std::pow (10.0, -6.0 / 20.0); // the shelves at 0 dB leave only G0
    EXPECT_NEAR (y[0][4000], g, 1e-3);
    EXPECT_NEAR (y[1][4000], -g, 1e-3);
}

TEST (MultiFadedHLShelf, ChannelsGiveTheSingleChannelBlocksAtAnyBlockLength)
{
    // Flat shelves (a unit gain, a gain) are run at once, the others through
    // the multi-channel call; changes in the middle (a crossfaded flat gain,
    // a crossfaded shelf, an immediate flat shelf) move a channel from one
    // path to the other. Reference: FadedHLShelf::processChannel of twin
    // filters given the same calls, channel 0 in place, channel 1 not. The
    // samples must agree to the bit for blocks of 1..70.
    constexpr unsigned count = 3000;
    // Sample positions at which steps[next] is applied. The last entry is a sentinel: it bounds
    // the final blocks, and since k stays below count it never selects a fourth step.
    const unsigned changes[] = { 400, 1100, 2000, count };
    const HLShelfParameters steps[] = { HLShelfParameters (-6, 0, 0, 0, 250, 4000),
                                        HLShelfParameters (-2, 4, 0, -3, 300, 5000), HLShelfParameters() };
    const std::vector<float> x0 = olvtest::noise (count, 80), x1 = olvtest::noise (count, 81);
    for (unsigned block = 1; block <= 70; ++block)
    {
        MultiFadedHLShelf m (2);
        olv::FadedHLShelf twins[2];
        m.setSampleRateAndBufferSize (48000.0f, 512, true);
        for (olv::FadedHLShelf& t : twins)
        {
            // The twins receive the constructor's 30 ms and default parameters by hand and then
            // drop to 2 ms, as the channels of m do below, so both sides enter the loop with the
            // same settings. At 48 kHz, 2 ms is 96 samples, so a fade spans at least two blocks
            // even at length 70.
            t.setSampleRateAndBufferSize (48000.0f, 512, true);
            t.crossfadeTime.store (30.0f);
            t.setParameters (HLShelfParameters(), false); // as the constructor does
            t.crossfadeTime.store (2.0f);
        }
        for (unsigned c = 0; c < 2; ++c)
            m.getChannel (c).crossfadeTime.store (2.0f);
        std::vector<float> y0 = x0, y1 (count, 0.0f), r0 = x0, r1 (count, 0.0f);
        unsigned next = 0;
        for (unsigned k = 0; k < count;)
        {
            if (k == changes[next])
            {
                const bool immediate = next == 2;
                m.setParameters (steps[next], immediate);
                for (olv::FadedHLShelf& t : twins)
                    t.setParameters (steps[next], immediate);
                ++next;
            }
            // Cutting the block at the next change makes k land on it exactly, which the equality
            // test above relies on. With blocks of 70, k reaches 350, the next block is cut to 50,
            // and the change at 400 is met.
            const unsigned n = std::min (block, changes[next] - k);
            float* outs[2] = { y0.data() + k, y1.data() + k };
            // Channel 0 reads and writes the same buffer. x1 is const and reused for every block
            // length, so process must not write through its input pointers.
            float* ins[2] = { y0.data() + k, const_cast<float*> (x1.data()) + k };
            m.process (outs, ins, n);
            twins[0].processChannel (r0.data() + k, r0.data() + k, n, false);
            twins[1].processChannel (r1.data() + k, x1.data() + k, n, false);
            k += n;
        }
        for (unsigned k = 0; k < count; ++k)
        {
            ASSERT_EQ (y0[k], r0[k]) << "blocks of " << block << ", channel 0, sample " << k;
            ASSERT_EQ (y1[k], r1[k]) << "blocks of " << block << ", channel 1, sample " << k;
        }
    }
}

TEST (MultiFadedHLShelf, SteadyUnitGainMeansTheBlockIsACopy)
{
    // isSteadyUnitGain: true only where the block is an exact copy of the
    // inputs; false while a change is pending or fading, for a flat shelf
    // with a gain and for an unconnected channel.
    MultiFadedHLShelf m (2);
    m.setSampleRateAndBufferSize (48000.0f, 64, true);
    for (unsigned c = 0; c < 2; ++c)
        m.getChannel (c).crossfadeTime.store (1.0f);
    const std::vector<float> x0 = olvtest::noise (64, 90), x1 = olvtest::noise (64, 91);
    // The answer is taken before process runs, because it is a promise about the coming block and
    // processing moves a fade on. Channel 0 runs in place on a copy, which keeps x0 intact for the
    // comparison.
    auto block = [&m, &x0, &x1] (unsigned n) {
        std::vector<float> y0 = x0, y1 (64, 0.0f);
        float* outs[2] = { y0.data(), y1.data() };
        float* ins[2] = { y0.data(), const_cast<float*> (x1.data()) };
        const bool steady = m.isSteadyUnitGain();
        m.process (outs, ins, n);
        if (steady)
            for (unsigned k = 0; k < n; ++k)
            {
                EXPECT_EQ (y0[k], x0[k]) << "sample " << k;
                EXPECT_EQ (y1[k], x1[k]) << "sample " << k;
            }
        return steady;
    };
    auto settle = [&block] {
        // Up to 200 blocks of 1 and 64 samples in turn make 6500 samples, far beyond the 48
        // samples of a 1 ms fade. A false result thus means the state itself is not a unit gain,
        // not that a fade is still running.
        for (unsigned b = 0; b < 200; ++b)
            if (block (b % 2 == 0 ? 1u : 64u))
                return true;
        return false;
    };
    EXPECT_FALSE (m.isSteadyUnitGain()); // the constructor's parameters pending
    EXPECT_TRUE (settle());
    m.setParameters (HLShelfParameters (0, 3, 0, 0, 250, 4000), false);
    EXPECT_FALSE (m.isSteadyUnitGain());
    EXPECT_FALSE (settle());
    m.setParameters (HLShelfParameters (-6, 0, 0, 0, 250, 4000), true);
    EXPECT_FALSE (settle());
    m.setParameters (HLShelfParameters(), false);
    EXPECT_TRUE (settle());
    // The flags list both inlets first, then both outlets. Restoring them below brings the answer
    // back to true with no block in between, so disconnecting does not leave a change pending.
    const short noOutlet1[4] = { 1, 1, 1, 0 };
    m.setConnections (noOutlet1);
    EXPECT_FALSE (m.isSteadyUnitGain());
    const short all[4] = { 1, 1, 1, 1 };
    m.setConnections (all);
    EXPECT_TRUE (m.isSteadyUnitGain());
}

} // namespace
