// The automute analysis: silence counting, its threshold, the clamps of the
// attack time, switching off and on, and the analyser following the rate.

#include "tests/olv/processors/SpyProcessor.h"
#include "tests/olv/support/BlockRunner.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace olvtest;

namespace
{
/** A one-inlet processor fed block by block. */
struct Fed
{
    // The buffer size of 64 matches the default length of block(), so the tests can count silence
    // in whole blocks.
    explicit Fed (float rate = 44100.0f, unsigned numIn = 1) : spy (numIn, 1)
    {
        spy.logging = false;
        spy.setSampleRateAndBufferSize (rate, 64, false);
    }

    // Feeds the same constant to every inlet, so a test with several inlets silences or wakes them
    // together.
    void block (float value, unsigned n = 64)
    {
        Channels in (spy.getNumInputs(), std::vector<float> (n, value));
        RunOptions opts;
        opts.blockLengths = { n };
        runBlocks (spy, in, opts);
    }

    bool active (int i = 0) const { return spy.isInletActive (i); }
    // Counts samples, not blocks, and stops at thresholdSamples.
    std::uint64_t counter (int i = 0) const { return spy.getAnalyzer().silentSamples[static_cast<std::size_t> (i)]; }

    SpyProcessor spy;
};

TEST (Automute, InletGoesInactiveAfterThe690thSilentBlock)
{
    // 1 s at 44100 Hz is 44100 samples; blocks of 64 reach it in block 690 (44160).
    Fed f;
    f.spy.setAutoMuteAttack (1.0f);
    EXPECT_EQ (f.spy.getAnalyzer().thresholdSamples, 44100u);
    // 689 blocks are 44096 samples, four short of the threshold, so the inlet must still be active
    // after each of them.
    for (int b = 1; b <= 689; ++b)
    {
        f.block (0.0f);
        ASSERT_TRUE (f.active()) << "block " << b;
    }
    EXPECT_EQ (f.counter(), 689u * 64u);
    f.block (0.0f);
    EXPECT_FALSE (f.active());
    // The last block would bring the count to 44160, but it is held at the threshold.
    EXPECT_EQ (f.counter(), 44100u);
    for (int b = 0; b < 50; ++b)
        f.block (0.0f);
    EXPECT_FALSE (f.active());
    EXPECT_EQ (f.counter(), 44100u) << "the counter saturates at the threshold";

    // One non-zero sample, last in its block, brings the inlet back.
    Channels in (1, std::vector<float> (64, 0.0f));
    in[0][63] = 1e-3f;
    RunOptions opts;
    opts.blockLengths = { 64 };
    // The 63 zeros before the sample do not count towards new silence: the counter is back at zero
    // after the block. A level of 1e-3 is enough, so silence is not judged by a loudness limit
    // near that value.
    runBlocks (f.spy, in, opts);
    EXPECT_TRUE (f.active());
    EXPECT_EQ (f.counter(), 0u);
}

TEST (Automute, NaNCountsAsSignal)
{
    Fed f (8000.0f);
    f.spy.setAutoMuteAttack (1.0f);
    // One second at 8000 Hz is 8000 samples, which is exactly 125 blocks of 64. Reaching the
    // threshold is enough, it need not be passed.
    for (int b = 0; b < 125; ++b)
        f.block (0.0f);
    EXPECT_FALSE (f.active());
    // NaN compares unequal to zero, so a block of it has to wake the inlet like other signal.
    f.block (NAN);
    EXPECT_TRUE (f.active());
}

TEST (Automute, FollowsTheProcessorRate)
{
    Fed f (96000.0f);
    f.spy.setAutoMuteAttack (1.0f);
    // 1499 blocks are 95936 samples, one block short of the threshold.
    for (int b = 1; b < 1500; ++b)
        f.block (0.0f);
    EXPECT_TRUE (f.active()) << "96000 samples are 1500 blocks of 64";
    f.block (0.0f);
    EXPECT_FALSE (f.active());
    EXPECT_EQ (f.counter(), 96000u);

    // A later rate change moves the threshold of the same attack.
    f.spy.setSampleRate (48000.0f);
    // The counter still holds 96000 from the old rate. The next silent block pulls it down to the
    // new threshold of 48000, so a counter above the threshold must be handled, not just one that
    // reaches it.
    f.block (0.0f);
    EXPECT_EQ (f.spy.getAnalyzer().thresholdSamples, 48000u);
    EXPECT_EQ (f.counter(), 48000u);
}

struct AttackCase
{
    const char* name;
    float seconds;
    bool active;
    float attack; // after a first setAutoMuteAttack (3)
};

// Positive values are clamped to 1 to 500 seconds. Zero and negative values switch the analysis
// off and leave the attack alone, so it can be switched on again with the old time. Values that
// are not finite change neither.
const AttackCase attackCases[] = {
    { "InRange", 2.5f, true, 2.5f },
    { "BelowOneClamps", 0.5f, true, 1.0f },
    { "AboveFiveHundredClamps", 1000.0f, true, 500.0f },
    { "ZeroSwitchesOffKeepingAttack", 0.0f, false, 3.0f },
    { "NegativeSwitchesOffKeepingAttack", -4.0f, false, 3.0f },
    { "NaNChangesNothing", NAN, true, 3.0f },
    { "InfinityChangesNothing", INFINITY, true, 3.0f },
};

class AutomuteAttack : public ::testing::TestWithParam<AttackCase>
{
};

TEST_P (AutomuteAttack, ClampsAndSwitches)
{
    const AttackCase& t = GetParam();
    SpyProcessor spy (1, 1);
    // The first call sets 3 seconds, which differs from the default of 20, so a kept attack can be
    // told from one reset to the default. It also switches the analysis on.
    spy.setAutoMuteAttack (3.0f);
    spy.setAutoMuteAttack (t.seconds);
    EXPECT_EQ (spy.getAnalyzer().active, t.active);
    EXPECT_EQ (spy.getAnalyzer().attackSeconds, t.attack);
    // Threshold: attack x 1000 x 0.001 x 44100 in single precision, truncated.
    const float expected = t.attack * 1000.0f * 0.001f * 44100.0f;
    // The comparison is exact, so the expected value repeats the float steps in the same order. It
    // applies to the switched-off cases as well, whose threshold still follows the kept attack.
    EXPECT_EQ (spy.getAnalyzer().thresholdSamples, static_cast<std::uint64_t> (expected));
}

INSTANTIATE_TEST_SUITE_P (Cases, AutomuteAttack, ::testing::ValuesIn (attackCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (Automute, ActiveFlagAloneKeepsTheAttack)
{
    SpyProcessor spy (1, 1);
    // Switching on by the flag uses the default attack: 20 s x 44100 Hz gives 882000 samples.
    spy.setAutoMuteActive (true);
    EXPECT_TRUE (spy.getAnalyzer().active);
    EXPECT_EQ (spy.getAnalyzer().attackSeconds, 20.0f);
    EXPECT_EQ (spy.getAnalyzer().thresholdSamples, 882000u);
}

TEST (Automute, CountersSurviveSwitchingOffAndOn)
{
    Fed f (8000.0f);
    f.spy.setAutoMuteAttack (1.0f); // 8000 samples
    for (int b = 0; b < 125; ++b)
        f.block (0.0f);
    EXPECT_FALSE (f.active());

    f.spy.setAutoMuteActive (false);
    f.block (0.0f);
    EXPECT_TRUE (f.active()) << "automute off: a connected inlet is active";
    EXPECT_EQ (f.counter(), 8000u) << "counters stand still while off";

    f.spy.setAutoMuteActive (true);
    // The counter stood at 8000 while the analysis was off, so one silent block is enough. Had
    // switching off cleared it, the inlet would stay active for another 125 blocks.
    f.block (0.0f);
    EXPECT_FALSE (f.active()) << "inactive again at the end of the first silent block";
}

TEST (Automute, LoweringTheAttackBelowACounter)
{
    Fed f (8000.0f);
    f.spy.setAutoMuteAttack (3.0f); // 24000 samples
    for (int b = 0; b < 200; ++b)   // 12800 counted
        f.block (0.0f);
    EXPECT_TRUE (f.active());
    // The counter is at 12800 and the threshold drops from 24000 to 8000. The next silent block
    // must notice that the count is already past it and hold it at 8000.
    f.spy.setAutoMuteAttack (1.0f);
    f.block (0.0f);
    EXPECT_FALSE (f.active());
    EXPECT_EQ (f.counter(), 8000u);
}

TEST (Automute, ConnectionsDecideActivity)
{
    Fed f (8000.0f, 3);
    // An entry is a number of connections, so 2 means connected just as 1 does. The three inlets
    // come first, then the outlet.
    const short counts[] = { 2, 0, 1, 1 }; // inlets 0 and 2 connected, the outlet too
    f.spy.setConnections (counts);
    f.block (0.5f);
    EXPECT_TRUE (f.active (0));
    EXPECT_FALSE (f.active (1)) << "automute off: an unconnected inlet is inactive";
    EXPECT_TRUE (f.active (2));
    EXPECT_FALSE (f.spy.areAllConnected());

    f.spy.setAutoMuteAttack (1.0f);
    // The signal reaches all three inlets, yet inlet 1 stays inactive: with automute on, the
    // missing connection still decides.
    f.block (0.5f);
    EXPECT_FALSE (f.active (1));
    EXPECT_EQ (f.counter (1), 0u) << "an unconnected inlet is not counted";

    const short all[] = { 1, 1, 1, 1 };
    f.spy.setConnections (all);
    EXPECT_TRUE (f.spy.areAllConnected());
    // With no channels at all, "all connected" holds because nothing is unconnected, while "any
    // outlet connected" fails because there is none.
    SpyProcessor none (0, 0);
    EXPECT_TRUE (none.areAllConnected());
    EXPECT_FALSE (none.isAnyOutletConnected());
}

TEST (Automute, InletCountChangeResetsTheAnalysis)
{
    Fed f (8000.0f, 2);
    f.spy.setAutoMuteAttack (1.0f);
    for (int b = 0; b < 125; ++b)
        f.block (0.0f);
    EXPECT_FALSE (f.active (1));
    f.spy.setNumInputs (3);
    // No block has run since the change, so the flags and counters must be reset by the change
    // itself, for the old inlets as well as the new one.
    EXPECT_TRUE (f.active (0));
    EXPECT_TRUE (f.active (2));
    EXPECT_EQ (f.counter (0), 0u);
    EXPECT_EQ (f.spy.getAnalyzer().inletConnected.size(), 3u);
}

} // namespace
