// The compact window: a line that wraps within the span its delays use
// reads exactly what the whole ring would, widens for a longer delay with
// the last window of history kept, and never grows its storage for that.
// Input x[n] = n + 1 (exact floats); a nearest read is a copy, so every
// output is compared to the closed form y[n] = x[n - d] to the bit.

#include "dsp/dsp/delays/Delay.h"
#include "dsp/dsp/delays/MultiTapOutEconomy.h"
#include "dsp/dsp/delays/TapOutEconomy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
using olv::Delay;

constexpr float kRate = 48000.0f;

/** x[n] = n + 1 over [start, start + n). */
void fillInput (std::vector<float>& in, uint64_t start, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        in[i] = static_cast<float> (start + i + 1);
}

/** x[t - d], with silence before time 0 and before `oldest` (the history a
    widening dropped). */
float expected (uint64_t t, uint64_t d, uint64_t oldest = 0)
{
    if (t < d || t - d < oldest)
        return 0.0f;
    return static_cast<float> (t - d + 1);
}

struct Case
{
    const char* name;
    float maximumMs;
    float delaySamples;
    unsigned block;
};

class CompactWindow : public ::testing::TestWithParam<Case>
{
};

TEST_P (CompactWindow, ReadsExactlyWhatTheWholeRingReads)
{
    const Case& c = GetParam();
    Delay full (c.maximumMs, Delay::nearest), compact (c.maximumMs, Delay::nearest);
    compact.setCompactWindow (true);
    for (Delay* line : { &full, &compact })
    {
        line->setSampleRateAndBufferSize (kRate, c.block, true);
        line->setDelaySamples (c.delaySamples, true);
    }
    const uint64_t d = static_cast<uint64_t> (c.delaySamples);
    const uint64_t total = 4 * 65536 + 1000; // wraps the window several times
    std::vector<float> in (c.block), outFull (c.block), outCompact (c.block);
    uint64_t wrong = 0;
    for (uint64_t t = 0; t < total; t += c.block)
    {
        fillInput (in, t, c.block);
        full.processChannel (outFull.data(), in.data(), c.block);
        compact.processChannel (outCompact.data(), in.data(), c.block);
        for (unsigned i = 0; i < c.block; ++i)
            if (outCompact[i] != expected (t + i, d) || outFull[i] != outCompact[i])
                ++wrong;
    }
    EXPECT_EQ (wrong, 0u);
    // The window was fitted by the first block: room for twice the delay
    // plus the 8193-sample margin, within the ring, which stays as it was.
    EXPECT_EQ (full.getWindowSize(), full.getRingSize());
    EXPECT_LT (compact.getWindowSize(), compact.getRingSize());
    EXPECT_EQ (compact.getRingSize(), full.getRingSize());
    EXPECT_GE (compact.getWindowSize(), 2 * d + 8193u);
}

const Case kCases[] = {
    { "Late1500msLine100ms", 1500.0f, 4800.0f, 64 },
    { "Late1500msLineOneSampleBlocks", 1500.0f, 2401.0f, 1 },
    { "Cluster300msLine105ms", 300.0f, 5071.0f, 37 },
    { "Early120msLine40ms", 120.0f, 1906.0f, 512 },
};
INSTANTIATE_TEST_SUITE_P (Delay, CompactWindow, ::testing::ValuesIn (kCases),
                          [] (const ::testing::TestParamInfo<Case>& i) { return std::string (i.param.name); });

TEST (DelayCompactWindow, ALongerDelayWidensTheWindowKeepingItsHistory)
{
    Delay line (1500.0f, Delay::nearest);
    line.setCompactWindow (true);
    constexpr unsigned block = 64;
    line.setSampleRateAndBufferSize (kRate, block, true);
    line.setDelaySamples (1000.0f, true);
    const uint64_t ring = line.getRingSize();
    const std::size_t storage = line.getStorageCapacity();
    const uint64_t before = line.getWindowSize();

    std::vector<float> in (block), out (block);
    uint64_t t = 0;
    for (; t < 3 * before + 5 * block; t += block)
    {
        fillInput (in, t, block);
        line.processChannel (out.data(), in.data(), block);
    }
    // 12000 samples need more than the window holds: the next block widens it.
    line.setDelaySamples (12000.0f, true);
    const uint64_t oldest = t - before; // the history the old window held
    uint64_t wrong = 0;
    for (const uint64_t end = t + 3 * line.getRingSize(); t < end; t += block)
    {
        fillInput (in, t, block);
        line.processChannel (out.data(), in.data(), block);
        for (unsigned i = 0; i < block; ++i)
            if (out[i] != expected (t + i, 12000, oldest))
                ++wrong;
    }
    EXPECT_EQ (wrong, 0u);
    EXPECT_GT (line.getWindowSize(), before);
    EXPECT_GE (line.getWindowSize(), 2u * 12000u + 8193u);
    EXPECT_LE (line.getWindowSize(), ring);
    EXPECT_EQ (line.getRingSize(), ring);
    EXPECT_EQ (line.getStorageCapacity(), storage);

    // A clear fits the window to the longest delay asked, which still holds.
    const uint64_t widened = line.getWindowSize();
    line.clear();
    EXPECT_EQ (line.getWindowSize(), widened);
}

TEST (DelayCompactWindow, TapsWidenTheirSharedLine)
{
    constexpr unsigned block = 48;
    olv::MultiTapOutEconomy taps (2, 1500.0f);
    taps.getLine().setCompactWindow (true);
    taps.setSampleRateAndBufferSize (kRate, block, true);
    taps.setTapDelay (0, 10.0f, true);  // 480 samples
    taps.setTapDelay (1, 20.0f, true);  // 960 samples
    const uint64_t before = taps.getLine().getWindowSize();
    EXPECT_LT (before, taps.getLine().getRingSize());

    std::vector<float> in (block), out0 (block), out1 (block);
    float* outs[] = { out0.data(), out1.data() };
    uint64_t t = 0;
    auto run = [&] {
        fillInput (in, t, block);
        taps.processTaps (outs, in.data(), block);
        t += block;
    };
    while (t < 2 * before)
        run();
    taps.setTapDelay (1, 400.0f, true); // 19200 samples: beyond the window
    const uint64_t oldest = t - before;
    uint64_t wrong = 0;
    for (const uint64_t end = t + 40000; t < end;)
    {
        const uint64_t start = t;
        run();
        for (unsigned i = 0; i < block; ++i)
            if (out0[i] != expected (start + i, 480) || out1[i] != expected (start + i, 19200, oldest))
                ++wrong;
    }
    EXPECT_EQ (wrong, 0u);
    EXPECT_GE (taps.getLine().getWindowSize(), 2u * 19200u + 8193u);
}

TEST (DelayCompactWindow, ATapReadsInPlaceOnlyWhenSteadyAndInOnePiece)
{
    // The reverberator's pattern: read a block, advance, write it over the
    // positions read. 37-sample blocks put the window's end inside blocks.
    constexpr unsigned block = 37;
    Delay line (1500.0f, Delay::nearest);
    line.setCompactWindow (true);
    line.setSampleRateAndBufferSize (kRate, block, true);
    olv::TapOutEconomy tap (&line);
    tap.setSampleRate (kRate);
    tap.setInterpolationMode (Delay::nearest);
    tap.setEconomy (false);
    tap.setDelay (10.0f, true); // 480 samples
    std::vector<float> in (block), copy (block);
    uint64_t wrong = 0, inPlace = 0, split = 0, duringGlide = 0;
    uint64_t d = 480;
    for (uint64_t t = 0; t < 200000; t += block)
    {
        if (t == 100011)
            tap.setDelay (12.5f, false); // 600 samples, a 30 ms glide
        line.widenWindowIfAsked();
        const bool gliding = tap.getDelayRamp().isRamping();
        const float* span = tap.processInPlace (block);
        if (span == nullptr)
        {
            split += gliding ? 0 : 1;
            tap.process (copy.data(), block);
        }
        else
        {
            duringGlide += gliding ? 1 : 0;
            ++inPlace;
            tap.read (copy.data(), block);
            for (unsigned i = 0; i < block; ++i)
                if (span[i] != copy[i] || span[i] != expected (t + i, d))
                    ++wrong;
        }
        if (t > 100011 && ! tap.getDelayRamp().isRamping())
            d = 600;
        fillInput (in, t, block);
        line.advanceWriteIndex (block);
        line.write (in.data(), block, -static_cast<int> (block));
    }
    EXPECT_EQ (wrong, 0u);
    EXPECT_EQ (duringGlide, 0u);
    EXPECT_GT (inPlace, 5000u - 100u);
    EXPECT_GT (split, 0u); // the window's end fell inside some blocks
}

} // namespace
