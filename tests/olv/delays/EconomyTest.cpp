// The economy rule, economy delays and tap outputs.

#include "dsp/dsp/delays/Delay.h"
#include "dsp/dsp/delays/MultiDelayEconomy.h"
#include "dsp/dsp/delays/MultiTapOutEconomy.h"
#include "dsp/common/Exception.h"
#include "tests/olv/support/BlockRunner.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
using olv::Delay;

// Runs one block through the taps with a zeroed scratch buffer for each output and hands back
// output 0 only. processTaps gets bare pointers and no count, so numOut has to cover each output
// it writes.
std::vector<float> tapBlock (olv::MultiTapOutEconomy& taps, const float* in, unsigned n, unsigned numOut)
{
    std::vector<std::vector<float>> out (numOut, std::vector<float> (n));
    std::vector<float*> ptrs;
    for (auto& o : out)
        ptrs.push_back (o.data());
    taps.processTaps (ptrs.data(), in, n);
    return out[0];
}

// One step of a scenario: an action before a block, then the active mode
// expected after the block's economy rule.
struct Step
{
    // The action is applied before the block is processed, so its effect already shows in the
    // expected mode of the same step.
    enum Action { none, glide, setEconomyOff, setEconomyOn } action;
    Delay::InterpolationMode expected;
};

struct ModeCase
{
    // Also becomes the test's name suffix, so it may hold only letters, digits and underscores and
    // must be unique in the list.
    const char* name;
    bool economy;
    std::vector<Step> steps; // blocks of 512 at 44.1 kHz; a glide is 1323 samples
};

class EconomyModes : public ::testing::TestWithParam<ModeCase> {};

// Replays a scenario block by block with lagrange3 configured. With economy on, a steady tap
// should run at nearest and return to lagrange3 for a glide; with economy off it stays at
// lagrange3 throughout.
TEST_P (EconomyModes, ConfiguredModeOnlyWhileGliding)
{
    const ModeCase& c = GetParam();
    olv::MultiTapOutEconomy taps (1, 100.0f);
    taps.setInterpolationMode (Delay::lagrange3);
    taps.setEconomy (c.economy);
    const std::vector<float> in (512, 0.5f);
    float ms = 0.0f;
    for (std::size_t s = 0; s < c.steps.size(); ++s)
    {
        switch (c.steps[s].action)
        {
            // The target grows by 12.5 ms each time, so a second glide in the same scenario really
            // has somewhere to go. The first one ends at 551.25 samples, which shows that a steady
            // tap drops to nearest even at a fractional delay.
            case Step::glide: ms += 12.5f; taps.setTapDelay (0, ms, false); break;
            case Step::setEconomyOff: taps.setEconomy (false); break;
            case Step::setEconomyOn: taps.setEconomy (true); break;
            case Step::none: break;
        }
        // The mode is read after the block, because the economy rule runs as part of processing
        // and not in the setters alone.
        tapBlock (taps, in.data(), 512, 1);
        EXPECT_EQ (taps.getTap (0).getActiveMode(), c.steps[s].expected) << "block " << s;
    }
}

const Delay::InterpolationMode L3 = Delay::lagrange3, NN = Delay::nearest;

// Blocks count from 0. Of the 1323 glide samples, blocks 1 and 2 use 1024, which leaves 299 for
// block 3; that block still needs lagrange3 although most of it is steady.
INSTANTIATE_TEST_SUITE_P (Economy, EconomyModes,
    ::testing::Values (
        // steady: nearest from the first block; a glide of 1323 samples runs
        // through blocks 1, 2 and into 3 (ends inside it), so the rule
        // lowers the mode at block 4
        ModeCase { "glideThenSteady", true,
                   { { Step::none, NN }, { Step::glide, L3 }, { Step::none, L3 }, { Step::none, L3 },
                     { Step::none, NN }, { Step::glide, L3 } } },
        ModeCase { "economyOff", false,
                   { { Step::none, L3 }, { Step::glide, L3 }, { Step::none, L3 }, { Step::none, L3 },
                     { Step::none, L3 } } },
        ModeCase { "switchedOffAndOn", true,
                   { { Step::none, NN }, { Step::setEconomyOff, L3 }, { Step::none, L3 },
                     { Step::setEconomyOn, NN } } }),
    [] (const ::testing::TestParamInfo<ModeCase>& info) { return std::string (info.param.name); });

TEST (Economy, TapWithoutEconomyEqualsTheDelayLine)
{
    // Random delays, modes and glide times, applied at random block starts,
    // against a plain olv::Delay given the same requests.
    std::mt19937 random (7);
    // The generator is seeded once, outside the loop, so each mode meets a different but
    // repeatable schedule. Allpass is recursive: a difference in one block would carry over into
    // the following ones.
    const Delay::InterpolationMode modes[] = { Delay::nearest, Delay::linear, Delay::lagrange3, Delay::allpass,
                                               Delay::hermite3, Delay::watte3, Delay::bspline3, Delay::parabolic };
    for (Delay::InterpolationMode mode : modes)
    {
        olv::MultiTapOutEconomy taps (1, 500.0f);
        Delay line (500.0f, mode);
        taps.setInterpolationMode (mode);
        taps.setEconomy (false);
        const std::vector<float> x = olvtest::noise (44100, 11);
        std::vector<float> y (x.size());
        // 44100 samples make exactly 147 blocks of 300. Both objects keep their state from block
        // to block, so neither may skip one.
        for (std::size_t i = 0; i + 300 <= x.size(); i += 300)
        {
            if (random() % 4 == 0)
            {
                // At most 399.99 ms, below the 500 ms maximum, so the line need not grow during
                // the comparison.
                const float ms = static_cast<float> (random() % 40000) * 0.01f;
                const bool immediate = random() % 3 == 0;
                const float time = static_cast<float> (1 + random() % 50);
                // Line and tap get the glide time first and the delay second, in the same order.
                // Times run from 1 to 50 ms; 50 ms is 2205 samples, over seven blocks, so new
                // requests can also arrive in the middle of a glide.
                line.setInterpolationTime (time);
                taps.getTap (0).setInterpolationTime (time);
                line.setDelay (ms, immediate);
                taps.setTapDelay (0, ms, immediate);
            }
            line.processChannel (y.data() + i, x.data() + i, 300);
            const std::vector<float> t = tapBlock (taps, x.data() + i, 300, 1);
            for (unsigned k = 0; k < 300; ++k)
                ASSERT_EQ (t[k], y[i + k]) << Delay::interpolationModeToString (mode) << " sample " << i + k;
        }
    }
}

TEST (Economy, TapKeepsMillisecondsAcrossARateChange)
{
    olv::MultiTapOutEconomy taps (2, 100.0f);
    taps.setTapDelay (0, 10.0f, true);
    taps.setSampleRateAndBufferSize (48000.0f, 512, false);
    EXPECT_NEAR (taps.getTapDelayMs (0), 10.0, 1e-4);
    // 10 ms is 441 samples at 44.1 kHz and 480 at 48 kHz, so the tap's ramp target has to be
    // recomputed when the rate changes.
    EXPECT_NEAR (taps.getTap (0).getDelayRamp().getTargetValue(), 480.0, 1e-3);
    // A plain line keeps its samples instead.
    Delay line (100.0f, Delay::linear);
    line.setDelay (10.0f, true);
    line.setSampleRateAndBufferSize (48000.0f, 512, false);
    EXPECT_NEAR (line.getDelaySamples(), 441.0, 1e-3);
}

// A rejected request must throw and leave everything as it was: the earlier delay, and the ring,
// which must not be resized before the value is checked.
TEST (Economy, TapSetterLimits)
{
    olv::MultiTapOutEconomy taps (2, 100.0f);
    taps.setTapDelay (1, 3.0f, true);
    const uint64_t ring = taps.getLine().getRingSize();
    // One value just above 40 s, one huge, and the two non-finite ones. NaN compares false with
    // any bound, so a check written only as "greater than the limit" would let it through.
    for (float bad : { 40001.0f, 1e30f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        EXPECT_THROW (taps.setTapDelay (1, bad, false), olv::Exception) << bad;
        EXPECT_NEAR (taps.getTapDelayMs (1), 3.0, 1e-4);
        EXPECT_EQ (taps.getLine().getRingSize(), ring);
    }
    olv::MultiDelayEconomy delays (2, 100.0f);
    delays.setDelay (0, 4.0f, true);
    EXPECT_THROW (delays.setDelay (0, 40001.0f, false), olv::Exception);
    EXPECT_THROW (delays.setDelay (0, std::numeric_limits<float>::quiet_NaN(), false), olv::Exception);
    EXPECT_THROW (delays.setMaximumDelay (1e9f), olv::Exception);
    EXPECT_NEAR (delays.getDelaysMs()[0], 4.0, 1e-4);
    EXPECT_THROW (olv::MultiTapOutEconomy (1, 50000.0f), olv::Exception);
}

// Checks that each channel's line reports the maximum as given, not rounded up, and that a delay
// request brings back the configured mode after economy has lowered it.
TEST (Economy, MultiDelayHasExactlyTheGivenMaximumAndRestoresModes)
{
    olv::MultiDelayEconomy delays (6, 300.0f);
    for (unsigned c = 0; c < 6; ++c)
        EXPECT_EQ (delays.getChannel (c).getLine().getMaximumDelay(), 300.0f);
    delays.setInterpolationMode (Delay::hermite3);
    delays.setDelay (2, 5.0f, true);
    const std::vector<float> in (512, 0.0f);
    // One steady block is enough for the rule to lower the channel to nearest, even though 5 ms is
    // 220.5 samples.
    olvtest::runBlocks (delays, { in, in, in, in, in, in });
    EXPECT_EQ (delays.getChannel (2).getLine().getInterpolationMode(), Delay::nearest);
    // A negative delay does not throw, unlike one above the limit. The old 5 ms stay, yet the
    // request still puts hermite3 back.
    delays.setDelay (2, -1.0f, false);
    EXPECT_NEAR (delays.getDelaysMs()[2], 5.0, 1e-4);
    EXPECT_EQ (delays.getChannel (2).getLine().getInterpolationMode(), Delay::hermite3);
}

TEST (Economy, MultiDelayDelaysEachChannel)
{
    olv::MultiDelayEconomy delays (2, 100.0f);
    // Three samples expressed in milliseconds, and seven for the other channel, so the impulse at
    // index 0 must come out at 3 and 7 with full height and no smear onto its neighbours.
    delays.setDelay (0, 1000.0f * 3 / 44100.0f, true);
    delays.setDelay (1, 1000.0f * 7 / 44100.0f, true);
    const std::vector<float> x = olvtest::impulse (64);
    const olvtest::Channels y = olvtest::runBlocks (delays, { x, x });
    for (std::size_t n = 0; n < 64; ++n)
    {
        EXPECT_EQ (y[0][n], n == 3 ? 1.0f : 0.0f) << n;
        EXPECT_EQ (y[1][n], n == 7 ? 1.0f : 0.0f) << n;
    }
}

// Indices count from 0 and labels from 1. Anything outside the taps, on either side, is the
// dumpout.
TEST (Economy, OutletDescriptions)
{
    olv::MultiTapOutEconomy taps (4, 100.0f);
    EXPECT_EQ (taps.getOutletDescription (0), "tap out #1");
    EXPECT_EQ (taps.getOutletDescription (3), "tap out #4");
    EXPECT_EQ (taps.getOutletDescription (4), "dumpout");
    EXPECT_EQ (taps.getOutletDescription (-1), "dumpout");
}

TEST (Economy, InactiveInletFreezesTheLine)
{
    olv::MultiTapOutEconomy taps (2, 100.0f);
    taps.setTapDelay (1, 1.0f, false);
    // The inlet comes first, then one entry per outlet: here the inlet is off and both outlets are
    // connected.
    const short connections[] = { 0, 1, 1 };
    taps.setConnections (connections);
    // The outputs start at 5 so that the zeros checked below prove they were written, not merely
    // left alone.
    std::vector<double> in (64, 1.0), a (64, 5.0), b (64, 5.0);
    double* ins[] = { in.data() };
    double* outs[] = { a.data(), b.data() };
    taps.processWithFlags (outs, ins, 64, 0, 0, 0);
    for (unsigned i = 0; i < 64; ++i)
        ASSERT_TRUE (a[i] == 0.0 && b[i] == 0.0) << i;
    // Nothing is stored and time stands still: the write index does not move, and the glide keeps
    // its full 1323 samples (30 ms at 44.1 kHz) for when the inlet returns.
    EXPECT_EQ (taps.getLine().getWriteIndex(), 0u);
    EXPECT_TRUE (taps.getTap (1).getDelayRamp().isRamping());
    EXPECT_EQ (taps.getTap (1).getDelayRamp().getRemainingSamples(), 1323u);
}

TEST (Economy, LongTapDelayGrowsAndClearsTheSharedLine)
{
    olv::MultiTapOutEconomy taps (2, 1000.0f);
    taps.setTapDelay (0, 0.0f, true);
    taps.setTapDelay (1, 1.0f, true);
    const std::vector<float> ones (512, 1.0f);
    tapBlock (taps, ones.data(), 512, 2);
    // Above the line's 1000 ms maximum but below the 40 s limit, so the request enlarges the line
    // instead of throwing. The taps share that line, so tap 0 is affected too.
    taps.setTapDelay (1, 1500.0f, true);
    EXPECT_GE (taps.getLine().getMaximumDelay(), 1500.0f);
    // Tap 0 at delay 0 hears the new block; tap 1 hears the cleared ring.
    std::vector<std::vector<float>> out (2, std::vector<float> (512));
    float* ptrs[] = { out[0].data(), out[1].data() };
    taps.processTaps (ptrs, ones.data(), 512);
    for (unsigned i = 0; i < 512; ++i)
        ASSERT_TRUE (out[0][i] == 1.0f && out[1][i] == 0.0f) << i;
}

TEST (Economy, NewTapsTakeTapZerosModeAndGlideTime)
{
    olv::MultiTapOutEconomy taps (1, 100.0f);
    taps.setSampleRateAndBufferSize (48000.0f, 256, false);
    taps.setInterpolationMode (Delay::hermite3);
    taps.getTap (0).setInterpolationTime (12.0f);
    const std::vector<float> in (256, 0.0f);
    // Leaves tap 0 configured as hermite3 but running at nearest. New taps that copied the active
    // mode instead of the configured one would be caught below.
    tapBlock (taps, in.data(), 256, 1); // lowers tap 0's active mode
    taps.setNumTaps (3);
    EXPECT_EQ (taps.getNumOutputs(), 3u);
    for (unsigned t = 1; t < 3; ++t)
    {
        EXPECT_EQ (taps.getTap (t).getConfiguredMode(), Delay::hermite3);
        EXPECT_EQ (taps.getTap (t).getInterpolationTime(), 12.0f);
        EXPECT_EQ (taps.getTap (t).getSampleRate(), 48000.0f);
        EXPECT_EQ (taps.getTapDelayMs (t), 0.0f);
    }
    // Removing taps also moves the dumpout down: index 1 was a tap a moment ago.
    taps.setNumTaps (1);
    EXPECT_EQ (taps.getNumOutputs(), 1u);
    EXPECT_EQ (taps.getOutletDescription (1), "dumpout");
}

} // namespace
