// The block driver: the order of the per-block hooks, mute, bypass and the
// no-outlet shortcut, conversions, configuration hooks, the engine lock,
// failing blocks and allocation.

#include "tests/olv/processors/SpyProcessor.h"
#include "tests/olv/support/AllocationCounter.h"
#include "tests/olv/support/BlockRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

using namespace olvtest;

namespace
{
/** Values that floats hold exactly, different per channel and sample. */
Channels exactInput (unsigned numChannels, std::size_t n, float base)
{
    // With base 0, sample 3 of channel 1 is 1 + 3/64 = 1.046875. The period of 17 does not divide
    // 512, so a block read from the wrong start gives different values.
    Channels x (numChannels, std::vector<float> (n));
    for (unsigned c = 0; c < numChannels; ++c)
        for (std::size_t k = 0; k < n; ++k)
            x[c][k] = base + static_cast<float> (c) + static_cast<float> (k % 17) / 64.0f;
    return x;
}

// What each output must hold after the second block.
enum class Out { processed, copy, zero, stale };

struct DriverCase
{
    const char* name;
    unsigned numIn, numOut;
    int muteFlag, bypassFlag, disabledFlag;
    std::vector<short> connections; // inlets then outlets; empty: all connected
    std::vector<Out> expected;      // per output
    bool processRuns;
    int silentInlet = -1;           // inlet fed -0.0 long enough to go inactive (automute on)
};

constexpr auto P = Out::processed;
constexpr auto C = Out::copy;
constexpr auto Z = Out::zero;
constexpr auto S = Out::stale;

// The cases fix an order of precedence. If there are outlets and none is connected, nothing is
// written, even when muted or bypassed. Then mute or the disabled flag zeroes, then bypass copies,
// and otherwise process() runs. A flag counts only when it is exactly 1, so 2 is ignored. Mute and
// bypass leave an unconnected outlet untouched, while process() writes it too. A bypassed outlet
// with no usable inlet of the same index is zeroed.
const DriverCase driverCases[] = {
    { "AllConnectedProcesses", 2, 2, 0, 0, 0, {}, { P, P }, true },
    { "MuteZeroes", 2, 2, 1, 0, 0, {}, { Z, Z }, false },
    { "DisabledMutes", 2, 2, 0, 0, 1, {}, { Z, Z }, false },
    { "MuteWinsOverBypass", 2, 2, 1, 1, 0, {}, { Z, Z }, false },
    { "OnlyFlagOneCounts", 2, 2, 2, 1, 2, {}, { C, C }, false },
    { "BypassCopies", 2, 2, 0, 1, 0, {}, { C, C }, false },
    { "BypassThreeIntoFive", 3, 5, 0, 1, 0, {}, { C, C, C, Z, Z }, false },
    { "BypassOneIntoTwo", 1, 2, 0, 1, 0, {}, { C, Z }, false },
    { "BypassLeavesUnconnectedOutlet", 2, 2, 0, 1, 0, { 1, 1, 1, 0 }, { C, S }, false },
    { "BypassZeroesBehindUnconnectedInlet", 2, 2, 0, 1, 0, { 1, 0, 1, 1 }, { C, Z }, false },
    { "MuteLeavesUnconnectedOutlet", 2, 2, 1, 0, 0, { 1, 1, 0, 1 }, { S, Z }, false },
    { "NoOutletConnectedDoesNothing", 2, 2, 0, 0, 0, { 1, 1, 0, 0 }, { S, S }, false },
    { "NoOutletConnectedEvenMuted", 2, 2, 1, 0, 0, { 1, 1, 0, 0 }, { S, S }, false },
    { "NoOutletConnectedEvenBypassed", 2, 2, 0, 1, 0, { 1, 1, 0, 0 }, { S, S }, false },
    { "ProcessWritesUnconnectedToo", 2, 2, 0, 0, 0, { 1, 1, 1, 0 }, { P, P }, true },
    { "NoOutputsStillProcess", 2, 0, 0, 0, 0, {}, {}, true },
    { "NoInputsProcess", 0, 2, 0, 0, 0, {}, { P, P }, true },
    { "BypassZeroesInactiveInlet", 2, 2, 0, 1, 0, {}, { C, Z }, false, 1 },
};

class ProcessorDriver : public ::testing::TestWithParam<DriverCase>
{
};

TEST_P (ProcessorDriver, OutputsFollowFlagsConnectionsAndActivity)
{
    const DriverCase& t = GetParam();
    SpyProcessor spy (t.numIn, t.numOut);
    const std::size_t n = 8000; // 1 s at 8 kHz: the shortest automute attack
    spy.setSampleRateAndBufferSize (8000.0f, static_cast<unsigned> (n), false);
    // An attack of zero switches the automute off, so in all but one case inlet activity depends
    // on the connections alone.
    spy.setAutoMuteAttack (t.silentInlet >= 0 ? 1.0f : 0.0f);

    // First block: everything connected, no flags: the outputs hold the
    // processed first input; outputs the second block leaves alone keep it.
    const Channels first = exactInput (t.numIn, n, 1.0f);
    RunOptions plain;
    plain.blockLengths = { static_cast<unsigned> (n) };
    plain.numSamples = n;
    Channels firstOut = runBlocks (spy, first, plain);

    // With at most three inputs the values stay between -3 and -0.75, while the first block was
    // positive. A copied sample can therefore be mistaken neither for a zero nor for an input
    // sample of the first block.
    Channels second = exactInput (t.numIn, n, -3.0f);
    // Negative zero equals zero, so it counts as silence, but its sign bit would survive a copy.
    // The single block of 8000 samples reaches the threshold by itself, so the inlet must already
    // be inactive when the bypass of that same block runs.
    if (t.silentInlet >= 0)
        std::fill (second[t.silentInlet].begin(), second[t.silentInlet].end(), -0.0f);
    RunOptions opts = plain;
    opts.muteFlag = t.muteFlag;
    opts.bypassFlag = t.bypassFlag;
    opts.disabledFlag = t.disabledFlag;
    opts.connections = t.connections;
    // Clears the calls of the configuration and the first block, so that the log below starts with
    // the second one.
    spy.resetCounts();
    const Channels out = runBlocks (spy, second, opts);

    ASSERT_EQ (out.size(), t.expected.size());
    for (unsigned o = 0; o < t.numOut; ++o)
        for (std::size_t k = 0; k < n; ++k)
        {
            float want = 0.0f;
            switch (t.expected[o])
            {
                case Out::processed: want = spyRule (second, o, k); break;
                case Out::copy: want = second[o][k]; break;
                case Out::zero: want = 0.0f; break;
                case Out::stale: want = firstOut[o][k]; break;
            }
            ASSERT_EQ (out[o][k], want) << "output " << o << " sample " << k;
            // The equality above accepts -0.0 as 0.0, so the sign has to be checked separately.
            if (t.expected[o] == Out::zero)
            {
                ASSERT_FALSE (std::signbit (out[o][k])) << "output " << o << " was copied, not zeroed";
            }
        }

    EXPECT_EQ (spy.processCalls, t.processRuns ? 1 : 0);
    ASSERT_GE (spy.log.size(), 2u);
    // These two hooks run in this order before the driver chooses what to do, so they also run in
    // blocks that are muted, bypassed or have no outlet connected.
    EXPECT_EQ (spy.log[0], "preProcess 8000");
    EXPECT_EQ (spy.log[1], "analyseInlets 8000");
    if (t.processRuns)
    {
        ASSERT_EQ (spy.log.size(), 3u);
        // When a side has no channels, the spy's entry for process() is expected to carry an extra
        // word, outputs before inputs.
        std::string expect = "process 8000";
        if (t.numOut == 0)
            expect += " nullout";
        if (t.numIn == 0)
            expect += " nullin";
        EXPECT_EQ (spy.log[2], expect);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, ProcessorDriver, ::testing::ValuesIn (driverCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (ProcessorDriver, ProcessesWithNoOutletConnectedWhenAsked)
{
    SpyProcessor spy (1, 1);
    spy.setProcessWhenNoOutletConnected (true);
    RunOptions opts;
    // The inlet is connected and the outlet is not. Without the switch set above, the driver would
    // skip process() here.
    opts.connections = { 1, 0 };
    opts.blockLengths = { 64 };
    const Channels out = runBlocks (spy, exactInput (1, 64, 0.5f), opts);
    EXPECT_EQ (spy.processCalls, 1);
    EXPECT_EQ (out[0][3], spyRule (exactInput (1, 64, 0.5f), 0, 3));
}

// ---------------------------------------------------------------------------
TEST (ProcessorDriver, InRangeConversionsRoundAsStaticCast)
{
    SpyProcessor spy (1, 1);
    // Most of these have no exact float form, so a copy through floats must change them. 16777217
    // is 2^24 + 1 and becomes 16777216, and 3.0e38 lies just below the largest float.
    const double values[] = { 0.1, 1.0 / 3.0, -123.456789012345, 3.0e38, -1.17549435e-38 * 3.0, 0.999999999999,
                              16777217.0, 1e-30, -2.5 };
    const unsigned n = sizeof (values) / sizeof (values[0]);
    // The outputs start at 99, a value not among the inputs, so a sample that was not written
    // shows up.
    std::vector<double> in (values, values + n), out (n, 99.0);
    double* inPtr = in.data();
    double* outPtr = out.data();
    spy.processWithFlags (&outPtr, &inPtr, n, 0, 1, 0); // bypass: a plain copy through the floats
    for (unsigned k = 0; k < n; ++k)
        EXPECT_EQ (out[k], static_cast<double> (static_cast<float> (values[k]))) << values[k];
}

TEST (ProcessorDriver, LongHostBlockRunsAsConsecutiveBlocks)
{
    SpyProcessor spy (1, 1);
    spy.setSampleRateAndBufferSize (48000.0f, 512, false);
    spy.resetCounts();
    const Channels in = exactInput (1, 1300, 0.0f);
    RunOptions opts;
    opts.blockLengths = { 1300 };
    const Channels out = runBlocks (spy, in, opts);
    // 1300 samples split into 512 + 512 + 276. Each part goes through the full cycle of hooks
    // before the next begins, so the silence analysis sees every part too.
    const std::vector<std::string> expected = { "preProcess 512", "analyseInlets 512", "process 512",
                                                "preProcess 512", "analyseInlets 512", "process 512",
                                                "preProcess 276", "analyseInlets 276", "process 276" };
    EXPECT_EQ (spy.log, expected);
    for (std::size_t k = 0; k < 1300; ++k)
        ASSERT_EQ (out[0][k], spyRule (in, 0, k)) << k;
}

TEST (ProcessorDriver, SmallerBufferSizeNeverShrinksTheDriver)
{
    SpyProcessor spy (1, 1);
    // A driver that cut its blocks to the new size of 1 would call process() 512 times here.
    spy.setBufferSize (1);
    RunOptions opts;
    opts.blockLengths = { 512 };
    runBlocks (spy, exactInput (1, 512, 0.0f), opts);
    EXPECT_EQ (spy.processCalls, 1);
}

// ---------------------------------------------------------------------------
struct RateSizeCase
{
    const char* name;
    float firstRate; // a first call with (firstRate, firstSize, false); NaN: none
    unsigned firstSize;
    float rate;
    unsigned size;
    bool force;
    int hookCalls; // sampleRateChanged, bufferSizeChanged and clearState each
    float storedRate;
    unsigned storedSize;
};

// The request is compared with the stored values before zero is replaced or the rate is clamped.
// So 0 differs from the stored 44100 and runs the hooks, though the defaults come out again.
// Likewise 500000 differs from the stored 384000 each time it is asked for. A change of either
// value runs all three hooks. A rate that is not finite rejects the whole call, including the size
// and the force flag.
const RateSizeCase rateSizeCases[] = {
    { "ZeroOnFreshIsAChange", NAN, 0, 0.0f, 0, false, 1, 44100.0f, 512 },
    { "DefaultsUnchanged", NAN, 0, 44100.0f, 512, false, 0, 44100.0f, 512 },
    { "ForceRunsAllHooks", NAN, 0, 44100.0f, 512, true, 1, 44100.0f, 512 },
    { "RateAloneRunsAllHooks", NAN, 0, 48000.0f, 512, false, 1, 48000.0f, 512 },
    { "SizeAloneRunsAllHooks", NAN, 0, 44100.0f, 64, false, 1, 44100.0f, 64 },
    { "LowRateClamps", NAN, 0, 1000.0f, 256, false, 1, 8000.0f, 256 },
    { "HighRateClamps", NAN, 0, 1e6f, 0, false, 1, 384000.0f, 512 },
    { "ClampedRateCountsAsChangeAgain", 500000.0f, 512, 500000.0f, 512, false, 1, 384000.0f, 512 },
    { "SameAfterZeroIsNoChange", 0.0f, 0, 44100.0f, 512, false, 0, 44100.0f, 512 },
    { "NaNChangesNothing", NAN, 0, NAN, 64, true, 0, 44100.0f, 512 },
    { "InfinityChangesNothing", NAN, 0, INFINITY, 64, true, 0, 44100.0f, 512 },
};

class ProcessorDriverRateSize : public ::testing::TestWithParam<RateSizeCase>
{
};

TEST_P (ProcessorDriverRateSize, HooksAndStoredValues)
{
    const RateSizeCase& t = GetParam();
    SpyProcessor spy (1, 1);
    // NaN marks a case without a first call. It needs isnan, since NaN is not equal to itself.
    if (! std::isnan (t.firstRate))
        spy.setSampleRateAndBufferSize (t.firstRate, t.firstSize, false);
    spy.resetCounts();
    spy.setSampleRateAndBufferSize (t.rate, t.size, t.force);
    EXPECT_EQ (spy.rateCalls, t.hookCalls);
    EXPECT_EQ (spy.sizeCalls, t.hookCalls);
    EXPECT_EQ (spy.clearCalls, t.hookCalls);
    EXPECT_EQ (spy.getSampleRate(), t.storedRate);
    EXPECT_EQ (spy.getBufferSize(), t.storedSize);
    if (t.hookCalls == 1)
    {
        const std::vector<std::string> order = { "sampleRateChanged", "bufferSizeChanged", "clearState" };
        EXPECT_EQ (spy.log, order);
        // The hooks must receive the values after clamping and defaults, not those that were asked
        // for.
        EXPECT_EQ (spy.lastRate, t.storedRate);
        EXPECT_EQ (spy.lastSize, t.storedSize);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, ProcessorDriverRateSize, ::testing::ValuesIn (rateSizeCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (ProcessorDriver, SingleSettersAndChannelCounts)
{
    SpyProcessor spy (2, 2);
    // Unlike the combined call, the single setter does not take zero as "default": it clamps to
    // the lowest rate, 8000. The buffer setter stores zero as it is. Each runs its own hook and
    // leaves clearState alone.
    spy.setSampleRate (0.0f);
    EXPECT_EQ (spy.getSampleRate(), 8000.0f);
    spy.setSampleRate (NAN);
    EXPECT_EQ (spy.getSampleRate(), 8000.0f);
    spy.setBufferSize (0);
    EXPECT_EQ (spy.getBufferSize(), 0u);
    EXPECT_EQ (spy.rateCalls, 1);
    EXPECT_EQ (spy.sizeCalls, 1);
    EXPECT_EQ (spy.clearCalls, 0);

    spy.resetCounts();
    spy.setNumInputs (2);
    EXPECT_TRUE (spy.log.empty());

    // A new channel count announces itself first and then configures everything again, so the
    // hooks for rate and size already see the new count.
    spy.setNumInputs (3);
    const std::vector<std::string> order = { "setNumInlets 3", "sampleRateChanged", "bufferSizeChanged", "clearState" };
    EXPECT_EQ (spy.log, order);
    EXPECT_EQ (spy.getNumInputs(), 3u);
    EXPECT_EQ (spy.getBufferSize(), 512u); // 0 became 512
    EXPECT_EQ (spy.getAnalyzer().inletConnected.size(), 3u);

    spy.resetCounts();
    spy.setNumOutputs (1);
    EXPECT_EQ (spy.log.front(), "setNumOutlets 1");
    EXPECT_EQ (spy.clearCalls, 1);
    EXPECT_EQ (spy.getAnalyzer().outletConnected.size(), 1u);

    spy.resetCounts();
    spy.clear();
    EXPECT_EQ (spy.clearCalls, 1);

    // The new counts drive the next block.
    RunOptions opts;
    opts.blockLengths = { 32 };
    // Three inputs and one output match the counts set above.
    const Channels in = exactInput (3, 32, 1.0f);
    const Channels out = runBlocks (spy, in, opts);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0][5], spyRule (in, 0, 5));
}

TEST (ProcessorDriver, DescriptionsAndLatency)
{
    // Gives the processor a fixed latency, as the tests below need a value other than zero.
    struct Latent : SpyProcessor
    {
        using SpyProcessor::SpyProcessor;
        unsigned getLatency() const override { return 441; }
    } spy (2, 3);
    EXPECT_EQ (spy.getInletDescription (0), "input #1");
    EXPECT_EQ (spy.getInletDescription (1), "input #2");
    // An inlet index out of range gives an empty text, while an outlet index out of range gives
    // "dumpout", on either side of the range.
    EXPECT_EQ (spy.getInletDescription (2), "");
    EXPECT_EQ (spy.getInletDescription (-1), "");
    EXPECT_EQ (spy.getOutletDescription (0), "output #1");
    EXPECT_EQ (spy.getOutletDescription (3), "dumpout");
    EXPECT_EQ (spy.getOutletDescription (-1), "dumpout");

    // The latency counts until a block says otherwise. Afterwards the value follows the last
    // block: a muted or bypassed one reports zero, because process() did not run and delays
    // nothing.
    EXPECT_EQ (spy.getEffectiveLatency(), 441u);
    RunOptions muted;
    muted.muteFlag = 1;
    muted.blockLengths = { 16 };
    runBlocks (spy, exactInput (2, 16, 0.0f), muted);
    EXPECT_EQ (spy.getEffectiveLatency(), 0u);
    RunOptions bypassed;
    bypassed.bypassFlag = 1;
    bypassed.blockLengths = { 16 };
    runBlocks (spy, exactInput (2, 16, 0.0f), bypassed);
    EXPECT_EQ (spy.getEffectiveLatency(), 0u);
}

// ---------------------------------------------------------------------------
#if defined(__x86_64__)
TEST (ProcessorDriver, DenormalsAreZeroAfterBlockAndConfiguration)
{
    constexpr unsigned kDaz = 0x0040;
    SpyProcessor spy (1, 1);
    // A thread of its own, so that nothing set DAZ on it before.
    const auto clearDaz = [] { _mm_setcsr (_mm_getcsr() & ~kDaz); };
    // The control register belongs to a thread, so the check has to run in the thread that ran the
    // block. A new thread may start with the settings of its creator, hence the clearing first.
    std::thread ([&] {
        clearDaz();
        RunOptions opts;
        opts.blockLengths = { 8 };
        runBlocks (spy, exactInput (1, 8, 0.0f), opts);
        EXPECT_NE (_mm_getcsr() & kDaz, 0u) << "after a processed block";
    }).join();
    std::thread ([&] {
        clearDaz();
        // The stored values are passed again without force, so no hook runs. The flag must be set
        // even on this short path.
        spy.setSampleRateAndBufferSize (spy.getSampleRate(), spy.getBufferSize(), false);
        EXPECT_NE (_mm_getcsr() & kDaz, 0u) << "after an unchanged configuration";
    }).join();
    std::thread ([&] {
        clearDaz();
        spy.setNumOutputs (2);
        EXPECT_NE (_mm_getcsr() & kDaz, 0u) << "after a channel-count change";
    }).join();
}
#endif

// ---------------------------------------------------------------------------
TEST (ProcessorDriver, ThrowingProcessGivesSilenceAndOneMessage)
{
    SpyProcessor spy (1, 2);
    spy.logging = false;
    spy.throwInProcess = true;
    std::vector<double> in (64, 0.5), out0 (64), out1 (64);
    double* inPtr = in.data();
    double* outs[] = { out0.data(), out1.data() };
    for (int block = 0; block < 100; ++block)
    {
        // Both outputs are refilled with 7 before each block, so zeros show that the driver wrote
        // them in this block and not in an earlier one.
        std::fill (out0.begin(), out0.end(), 7.0);
        std::fill (out1.begin(), out1.end(), 7.0);
        spy.processWithFlags (outs, &inPtr, 64, 0, 0, 0);
        ASSERT_EQ (*std::max_element (out0.begin(), out0.end()), 0.0) << block;
        ASSERT_EQ (*std::min_element (out1.begin(), out1.end()), 0.0) << block;
        // Taking the message in the middle of a run must not open the way for another: the 49
        // failing blocks that follow belong to the same run.
        if (block == 50)
        {
            std::string mid;
            EXPECT_TRUE (spy.hasBlockError());
            EXPECT_TRUE (spy.takeBlockError (mid)); // taken in the middle of the run
            EXPECT_EQ (mid, "spy failure");
            EXPECT_FALSE (spy.hasBlockError());
        }
    }
    // A failure does not switch the processor off: process() is tried again in each block.
    EXPECT_EQ (spy.processCalls, 100);
    std::string message;
    EXPECT_FALSE (spy.takeBlockError (message)) << "the run gave a second message: " << message;

    // A good block ends the run; the next failure is a new message.
    spy.throwInProcess = false;
    spy.processWithFlags (outs, &inPtr, 64, 0, 0, 0);
    EXPECT_EQ (out0[0], 1.25);
    EXPECT_FALSE (spy.hasBlockError());
    spy.throwInProcess = true;
    // Two failing blocks in a row form one run and leave one message, so the second take below
    // finds nothing.
    spy.processWithFlags (outs, &inPtr, 64, 0, 0, 0);
    spy.processWithFlags (outs, &inPtr, 64, 0, 0, 0);
    EXPECT_TRUE (spy.takeBlockError (message));
    EXPECT_EQ (message, "spy failure");
    EXPECT_FALSE (spy.takeBlockError (message));
}

TEST (ProcessorDriver, HeldEngineLockGivesASilentBlock)
{
    SpyProcessor spy (1, 1);
    spy.logging = false;
    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;
    std::thread holder ([&] {
        // The engine lock is taken before held is set, so once the test thread sees held, the lock
        // is surely taken. Waiting on cv gives up m but keeps the engine lock.
        olv::AudioProcessorBase::ScopedEngineLock lock (spy);
        std::unique_lock<std::mutex> lk (m);
        held = true;
        cv.notify_all();
        cv.wait (lk, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> lk (m);
        cv.wait (lk, [&] { return held; });
    }

    std::vector<double> in (64, 0.5), out (64, 7.0);
    double* inPtr = in.data();
    double* outPtr = out.data();
    // The block must not wait for the lock. Release is set further down by this same thread, so a
    // waiting driver would hang here for good.
    spy.processWithFlags (&outPtr, &inPtr, 64, 0, 0, 0);
    EXPECT_EQ (spy.processCalls, 0);
    EXPECT_EQ (*std::max_element (out.begin(), out.end()), 0.0);
    EXPECT_EQ (*std::min_element (out.begin(), out.end()), 0.0);

    {
        // Setting release under m keeps the holder from missing the wake-up between its check and
        // its wait.
        std::lock_guard<std::mutex> lk (m);
        release = true;
    }
    cv.notify_all();
    holder.join();
    // Once the holder has been joined the lock is free, and the next block is processed as usual:
    // 0.5 gives 1.25.
    spy.processWithFlags (&outPtr, &inPtr, 64, 0, 0, 0);
    EXPECT_EQ (spy.processCalls, 1);
    EXPECT_EQ (out[10], 1.25);
}

TEST (ProcessorDriver, BlocksAllocateNothing)
{
    SpyProcessor spy (2, 2);
    spy.logging = false;
    // Forcing the configuration lets whatever it allocates happen before the counter starts.
    spy.setSampleRateAndBufferSize (48000.0f, 512, true);
    const short connections[] = { 1, 1, 1, 1 };
    spy.setConnections (connections);
    spy.setAutoMuteAttack (1.0f);

    std::vector<std::vector<double>> in (2, std::vector<double> (2048, 0.25)), out (2, std::vector<double> (2048));
    double* ins[] = { in[0].data(), in[1].data() };
    double* outs[] = { out[0].data(), out[1].data() };

    AllocationCounter counter;
    // The blocks take turns: remainder 0 processes, 1 is bypassed and 2 is disabled, so the count
    // covers all three paths.
    for (int block = 0; block < 1000; ++block)
        spy.processWithFlags (outs, ins, 512, 0, block % 3 == 1 ? 1 : 0, block % 3 == 2 ? 1 : 0);
    spy.processWithFlags (outs, ins, 2048, 0, 0, 0);
    EXPECT_EQ (counter.count(), 0u);
    // Of the blocks 0 to 999, 334 are divisible by 3. The host block of 2048 samples adds four
    // parts of 512.
    EXPECT_EQ (spy.processCalls, 334 + 4);
}

} // namespace

namespace
{
TEST (ProcessorDriver, StatusText)
{
    struct Latent : SpyProcessor
    {
        using SpyProcessor::SpyProcessor;
        // 441 samples at 44100 Hz are exactly 10 ms, so the text does not depend on rounding.
        unsigned getLatency() const override { return 441; }
    } spy (1, 1);
    std::ostringstream text;
    spy.printStatus (text);
    EXPECT_EQ (text.str(), "samplerate           : 44.1 kHz\n"
                           "buffersize           : 512\n"
                           "latency              : 441 samples = 10 ms\n");
    const auto lines = spy.getStatusText();
    // The text ends with a line break, so splitting it into lines leaves an empty last entry.
    EXPECT_EQ (std::vector<std::string> (lines.begin(), lines.end()),
               (std::vector<std::string> { "samplerate           : 44.1 kHz", "buffersize           : 512",
                                           "latency              : 441 samples = 10 ms", "" }));

    spy.setSampleRateAndBufferSize (96000.0f, 64, false);
    RunOptions muted;
    muted.muteFlag = 1;
    muted.blockLengths = { 8 };
    // The muted block brings the effective latency to zero. The status line then shows a bare 0,
    // with neither samples nor milliseconds.
    runBlocks (spy, { std::vector<float> (8) }, muted);
    std::ostringstream mutedText;
    spy.printStatus (mutedText);
    EXPECT_EQ (mutedText.str(), "samplerate           : 96 kHz\n"
                                "buffersize           : 64\n"
                                "latency              : 0\n");
}
} // namespace
