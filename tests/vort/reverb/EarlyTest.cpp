/*
 * Runs impulses and noise through a delay with several taps, whose outputs repeat its inputs at
 * separate times. The timing tests send an impulse and look for the single non-zero sample of an
 * output, which must lie at the tap's delay rounded to whole samples. Other tests check which
 * counts and delay lists OSC messages may carry, that the work buffer size does not change the
 * output and that processing does not allocate. Where a test picks its own sample rate, it sets it
 * before the delays and the signal.
 */
#include "space/reverb/Early.h"

#include "tests/olv/support/AllocationCounter.h"
#include "tests/olv/support/BlockRunner.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
/** The indices of the non-zero samples of a signal. */
std::vector<size_t> nonZero (const std::vector<float>& x)
{
    // Comparing with exactly 0 works because the taps are read at whole samples, so an impulse
    // leaves no small neighbours.
    std::vector<size_t> at;
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            at.push_back (i);
    return at;
}

bool send (Vort::Early& e, const olv::OSCMessage& m)
{
    int origin = 0;
    return e.processOscMessage (m, origin);
}
} // namespace

TEST (Early, InitialTapsAreTheDefaultEarlySet)
{
    Vort::Early e (8);
    const float expected[8] = { 22.22f, 25.30f, 26.64f, 28.91f, 32.27f, 34.41f, 36.78f, 39.71f };
    const olv::Vector<float> d = e.getTapDelays();
    ASSERT_EQ (d.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (d[i], expected[i], 0.006f) << i;
    EXPECT_NEAR (e.getDelaySpread(), 39.71f - 22.22f, 1e-4f);
    EXPECT_EQ (e.getInletDescription (0), "input #1");
    EXPECT_EQ (e.getInletDescription (1), "");
    EXPECT_EQ (e.getOutletDescription (7), "tap #8");
    EXPECT_EQ (e.getOutletDescription (8), "dumpout");

    Vort::Early two (8, 2);
    EXPECT_EQ (two.getInletDescription (0), "input (left) #1");
    EXPECT_EQ (two.getInletDescription (1), "input (right) #2");
    // Eight is the number of taps in all, not per input.
    EXPECT_EQ (two.getTapDelays().size(), 8u);
}

TEST (Early, EachTapIsOneSampleAtItsDelay)
{
    struct Case { const char* name; float rate; unsigned block; };
    for (const Case& c : { Case { "44.1 kHz, 512", 44100.0f, 512 }, Case { "48 kHz, 64", 48000.0f, 64 },
                           Case { "96 kHz, 1000", 96000.0f, 1000 } })
    {
        SCOPED_TRACE (c.name);
        Vort::Early e (8);
        e.setSampleRateAndBufferSize (c.rate, c.block, true);
        // Times off the sample grid are rounded: 7.3 ms at 44.1 kHz is 321.93 samples, so the echo
        // comes at 322. The longest, 109 ms, fits into the 120 ms signal.
        olv::Vector<float> times { 1.0f, 7.3f, 12.5f, 20.0f, 33.3f, 50.0f, 81.7f, 109.0f };
        e.setDelays (times, true);
        const auto out = olvtest::runBlocks (e, { olvtest::impulse (static_cast<size_t> (0.12 * c.rate)) });
        ASSERT_EQ (out.size(), 8u);
        // The first tap's error is kept as the common offset and the others are compared with it.
        // A latency shared by all taps then fails once, at the end, while a single misplaced tap
        // is reported by its number.
        long offset = 0;
        for (unsigned t = 0; t < 8; ++t)
        {
            const auto at = nonZero (out[t]);
            ASSERT_EQ (at.size(), 1u) << "tap " << t;
            EXPECT_FLOAT_EQ (out[t][at[0]], 1.0f);
            const long expected = std::lround (times[t] * c.rate / 1000.0);
            if (t == 0)
                offset = static_cast<long> (at[0]) - expected;
            EXPECT_EQ (static_cast<long> (at[0]) - expected, offset) << "tap " << t;
        }
        EXPECT_EQ (offset, 0);
    }
}

TEST (Early, TwoInputsInterleave)
{
    Vort::Early e (8, 2);
    const size_t n = 6000;
    // The different heights show which input a tap reads: even outputs must give the 1 of the
    // first, odd outputs the -2 of the second.
    const auto out = olvtest::runBlocks (e, { olvtest::impulse (n, 0, 1.0f), olvtest::impulse (n, 0, -2.0f) });
    ASSERT_EQ (out.size(), 8u);
    const olv::Vector<float> d = e.getTapDelays();
    for (unsigned o = 0; o < 8; ++o)
    {
        const auto at = nonZero (out[o]);
        ASSERT_EQ (at.size(), 1u) << o;
        EXPECT_FLOAT_EQ (out[o][at[0]], o % 2 == 0 ? 1.0f : -2.0f) << o;
        EXPECT_EQ (static_cast<long> (at[0]), std::lround (d[o] * 44.1)) << o;
    }
}

TEST (Early, NewTapsAndOsc)
{
    Vort::Early e (4);
    e.setNumTaps (7);
    const olv::Vector<float> d = e.getTapDelays();
    ASSERT_EQ (d.size(), 7u);
    // A new count spaces the taps evenly from 20 to 40 ms, so index 4 of 7 is at 20 + 20 * 4 / 6 =
    // 33.33 ms.
    EXPECT_NEAR (d[4], 20.0f + 20.0f * 4 / 6, 1e-4f);
    EXPECT_NEAR (d[6], 40.0f, 1e-4f);
    EXPECT_EQ (e.getNumOutputs(), 7u);

    Vort::Early g (8);
    olv::OSCMessage seven ("/delays");
    for (int i = 0; i < 7; ++i)
        seven.addFloat (30.0f);
    const olv::Vector<float> before = g.getTapDelays();
    // The list needs one time per tap; a shorter one is refused as a whole and no tap moves.
    EXPECT_FALSE (send (g, seven));
    EXPECT_EQ (g.getTapDelays(), before);

    olv::OSCMessage eight ("/delays");
    // Integers are accepted as times too.
    for (int i = 0; i < 8; ++i)
        eight.addInt (30 + i);
    EXPECT_TRUE (send (g, eight));
    EXPECT_FLOAT_EQ (g.getTapDelays()[5], 35.0f);

    // A count message does not change the layout here: it is accepted when it equals the present
    // count and refused otherwise.
    auto count = [] (const char* address, int v) { olv::OSCMessage m (address); m.addInt (v); return m; };
    EXPECT_TRUE (send (g, count ("/numdelays", 8)));
    EXPECT_FALSE (send (g, count ("/numdelays", 9)));
    EXPECT_TRUE (send (g, count ("/numinputs", 1)));
    EXPECT_FALSE (send (g, count ("/numinputs", 2)));
    EXPECT_FALSE (send (g, count ("/numinputs", -1)));

    const olv::OSCBundle state = g.getState();
    ASSERT_EQ (state.size(), 3u);
    EXPECT_EQ (state.getElements()[0].getMessage().getAddressText(), "/numdelays");
    EXPECT_EQ (state.getElements()[1].getMessage().getAddressText(), "/numinputs");
    EXPECT_EQ (state.getElements()[2].getMessage().getNumArguments(), 8u);
}

TEST (Early, ProcessNeverAllocates)
{
    Vort::Early e (8, 2);
    std::vector<std::vector<float>> in (2, std::vector<float> (512, 0.5f)), out (8, std::vector<float> (512));
    float* ip[2] = { in[0].data(), in[1].data() };
    float* op[8];
    for (int i = 0; i < 8; ++i)
        op[i] = out[i].data();
    // One block runs before the counter exists, so work done only on the first call is not
    // counted.
    e.process (op, ip, 512);
    olvtest::AllocationCounter counter;
    e.process (op, ip, 512);
    e.process (op, ip, 300);
    EXPECT_EQ (counter.count(), 0u);
}

TEST (Early, LongHostBlocksMatchShortWorkBuffers)
{
    olvtest::RunOptions options;
    options.blockLengths = { 1024, 300, 2048 };
    const olvtest::Channels in { olvtest::noise (9000, 1), olvtest::noise (9000, 2) };
    EXPECT_TRUE (olvtest::sameOutputAfterUnitBufferSize ([] { return std::make_unique<Vort::Early> (8, 2); }, in, options));
    EXPECT_TRUE (olvtest::sameOutputAfterUnitBufferSize ([] { return std::make_unique<Vort::Early> (6, 1); }, { in[0] }, options));
}

// The lines' construction allowance keeps taps of up to 120 ms plus the
// delay-set generator's smallest span (the engine's longest early taps) from
// resizing or clearing a line at every rate: sound already in the line is
// still heard at the new delay.
TEST (Early, TapsUpTo124msKeepTheLines)
{
    for (float rate : { 44100.0f, 192000.0f, 384000.0f })
    {
        SCOPED_TRACE (rate);
        Vort::Early e (2);
        e.setSampleRateAndBufferSize (rate, 64, true);
        e.setDelays (olv::Vector<float> { 100.0f, 5.0f }, true);
        const size_t n = static_cast<size_t> (0.13 * rate);
        const olvtest::Channels in { olvtest::impulse (n) };
        olvtest::Channels out (2, std::vector<float> (n, 0.0f));
        // The impulse enters in this block and neither tap has reached it yet: 5 ms is about 220
        // samples at the lowest rate, more than the block's 64. It is therefore still inside the
        // lines when the delay changes.
        olvtest::runOneBlock (e, in, out, 0, 64, {});
        const olv::Vector<float> longer { 124.0f, 5.0f };
        e.setDelays (longer, true);
        for (size_t offset = 64; offset < n; offset += 64)
            olvtest::runOneBlock (e, in, out, offset, (unsigned) std::min<size_t> (64, n - offset), {});
        const auto at = nonZero (out[0]);
        // A cleared line would give no echo at all. One echo at 124 ms, sample 5468 at 44.1 kHz,
        // shows that the impulse survived the change and is read at the new delay.
        ASSERT_EQ (at.size(), 1u);
        EXPECT_EQ (static_cast<long> (at[0]), std::lround (124.0 * rate / 1000.0));
    }
}
