// olv::Ramp: block rules, rate changes, look-ahead and advance.
#include "dsp/math/Ramp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace rampfixture {
// Checks the sample values, lengths and state of a linear ramp that is advanced block by block.
// Most tests set a target, move the ramp with process or advance, and then compare the output with
// the current value and the remaining samples. Lengths follow from time and rate, so 30 ms at
// 44100 Hz is 1323 samples. The struct declared here gives access to a ramp that another source
// file builds before main.
struct Holder
{
    Holder();
    // The members must keep the types and order used in RampStaticObject.cpp, because the last
    // test reads that file's object through this declaration.
    olv::Ramp ramp;
    float rateAtConstruction;
    uint64_t samplesAtConstruction;
};
extern Holder staticHolder;
} // namespace rampfixture

namespace {

std::vector<float> run (olv::Ramp& ramp, const std::vector<uint64_t>& blocks)
{
    std::vector<float> out;
    for (uint64_t n : blocks)
    {
        // One extra element holds a marker that process must not overwrite. It also keeps the
        // buffer non-empty for a block of 0 samples.
        std::vector<float> block (n + 1, -99.f);
        ramp.process (block.data(), n);
        EXPECT_EQ (block[n], -99.f); // nothing past the block
        out.insert (out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t> (n));
    }
    return out;
}

/** A ramp from 0 to 1 over exactly four samples (1 sample per 1 ms at 1 kHz). */
olv::Ramp fourSampleRamp()
{
    olv::Ramp r;
    r.setSampleRate (1000.f);
    r.rampTo (1.f, 4.f);
    return r;
}

} // namespace

// Each block is a straight line from the value at its start to the value after its last sample,
// both included. Blocks of 1 and 3 thus give 0.25, then 0.25, 0.625, 1, so the value at a join
// appears twice. A block of one sample holds the end value, and samples past the ramp's end hold
// the target.
TEST (Ramp, BlockSplitsFollowTheSegmentRule)
{
    struct Case { const char* name; std::vector<uint64_t> blocks; std::vector<float> expected; };
    const Case cases[] = {
        { "one block of 4", { 4 }, { 0.f, 1.f / 3.f, 2.f / 3.f, 1.f } },
        { "two blocks of 2", { 2, 2 }, { 0.f, 0.5f, 0.5f, 1.f } },
        { "1 + 3", { 1, 3 }, { 0.25f, 0.25f, 0.625f, 1.f } },
        { "3 + 1", { 3, 1 }, { 0.f, 0.375f, 0.75f, 1.f } },
        { "four blocks of 1", { 1, 1, 1, 1 }, { 0.25f, 0.5f, 0.75f, 1.f } },
        { "beyond the end", { 6 }, { 0.f, 1.f / 3.f, 2.f / 3.f, 1.f, 1.f, 1.f } },
        { "empty block first", { 0, 4, 2 }, { 0.f, 1.f / 3.f, 2.f / 3.f, 1.f, 1.f, 1.f } },
    };
    for (const auto& c : cases)
    {
        // A new ramp for each case, since run moves the one it is given.
        olv::Ramp r = fourSampleRamp();
        const std::vector<float> out = run (r, c.blocks);
        ASSERT_EQ (out.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_FLOAT_EQ (out[i], c.expected[i]) << c.name << " sample " << i;
        EXPECT_EQ (r.getCurrentValue(), 1.f) << c.name;
        EXPECT_FALSE (r.isRamping()) << c.name;
    }
}

TEST (Ramp, AnyBlockSplitEndsExactlyOnTheTarget)
{
    // 0.1 to 0.7 over 1323 samples: the summed increments miss 0.7 in float.
    for (uint64_t block : { 1ull, 7ull, 64ull, 441ull, 1323ull, 1324ull, 4096ull })
    {
        olv::Ramp r;
        r.setTarget (0.1f, true);
        r.setTarget (0.7f, false); // 30 ms at 44100 Hz
        ASSERT_EQ (r.getLengthSamples(), 1323u);
        std::vector<float> out;
        // Whole blocks are written, so the output can run past 1323 samples. Index 1322 is the
        // last sample of the ramp for each block size.
        while (out.size() < 1323)
        {
            std::vector<float> b (block);
            r.process (b.data(), block);
            out.insert (out.end(), b.begin(), b.end());
        }
        EXPECT_EQ (out[1322], 0.7f) << "block " << block;
        EXPECT_EQ (r.getCurrentValue(), 0.7f) << "block " << block;
        // Equal neighbours are allowed because a block starts on the value the previous one ended
        // with.
        for (std::size_t i = 1; i < 1323; ++i)
            ASSERT_GE (out[i], out[i - 1]) << "block " << block << " sample " << i;
    }
}

TEST (Ramp, NewRampAndTargets)
{
    olv::Ramp r;
    EXPECT_EQ (r.getSampleRate(), 44100.f);
    EXPECT_EQ (r.getRampTimeMs(), 30.f);
    EXPECT_EQ (run (r, { 3 }), (std::vector<float> { 0.f, 0.f, 0.f }));

    // Without a time of its own, setTarget uses the stored ramp time: 30 * 44.1 = 1323 samples.
    r.setTarget (1.f, false);
    EXPECT_EQ (r.getLengthSamples(), 1323u);
    EXPECT_EQ (r.getRemainingSamples(), 1323u);

    r.setTarget (-2.f, true);
    EXPECT_EQ (r.getCurrentValue(), -2.f);
    EXPECT_EQ (r.getStartValue(), -2.f);
    EXPECT_FALSE (r.isRamping());

    // Less than half a sample: 0 samples, the target from the next call on.
    r.rampTo (5.f, 0.01f);
    // 0.01 ms is 0.441 samples, which rounds to 0.
    EXPECT_EQ (r.getLengthSamples(), 0u);
    EXPECT_EQ (run (r, { 2 }), (std::vector<float> { 5.f, 5.f }));

    // A negative time is an immediate jump and stores 0.
    r.rampTo (3.f, -5.f);
    EXPECT_EQ (r.getCurrentValue(), 3.f);
    EXPECT_EQ (r.getRampTimeMs(), 0.f);
    // rampTo stores its time as the one setTarget uses, so the negative time above still has an
    // effect here.
    r.setTarget (4.f, false); // ramp time 0: immediate
    EXPECT_EQ (r.getCurrentValue(), 4.f);
    r.setRampTime (-1.f);
    EXPECT_EQ (r.getRampTimeMs(), 0.f);
}

TEST (Ramp, SampleRateChangesKeepTheTimeInMs)
{
    olv::Ramp r;
    r.rampTo (1.f, 1000.f / 44.1f); // 1000 samples at 44100 Hz
    ASSERT_EQ (r.getLengthSamples(), 1000u);
    r.advance (500);
    // Half of the run is done and the value is 0.5. Doubling the rate turns the remaining 500
    // samples into 1000 and the length into 2000, and the increment covers only the 0.5 still to
    // go.
    r.setSampleRate (88200.f);
    EXPECT_EQ (r.getRemainingSamples(), 1000u);
    EXPECT_EQ (r.getLengthSamples(), 2000u);
    EXPECT_FLOAT_EQ (r.getIncrement(), 0.5f / 1000.f);

    r.setSampleRate (88200.f); // the same rate: nothing changes
    EXPECT_EQ (r.getRemainingSamples(), 1000u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A rate that is zero, negative, NaN or infinite is ignored, and the run in progress stays as
    // it was.
    for (float bad : { 0.f, -48000.f, nan, std::numeric_limits<float>::infinity() })
    {
        r.setSampleRate (bad);
        EXPECT_EQ (r.getSampleRate(), 88200.f) << bad;
        EXPECT_EQ (r.getRemainingSamples(), 1000u) << bad;
    }

    // After the run has finished a new rate rescales the length only.
    r.advance (1000);
    EXPECT_EQ (r.getCurrentValue(), 1.f);
    r.setSampleRate (44100.f);
    EXPECT_EQ (r.getRemainingSamples(), 0u);
    EXPECT_EQ (r.getLengthSamples(), 1000u);
    EXPECT_EQ (r.getValueAt (0), 1.f);
    EXPECT_EQ (run (r, { 2 }), (std::vector<float> { 1.f, 1.f }));
}

TEST (Ramp, LookAheadAndAdvance)
{
    olv::Ramp idle;
    idle.setTarget (0.25f, true);
    EXPECT_EQ (idle.getValueAt (100), 0.25f); // length 0: the current value

    // getValueAt follows the plain slope and does not move the ramp: one sample ahead is 0.25,
    // whereas process with a block of 4 writes 1/3 there.
    olv::Ramp r = fourSampleRamp();
    EXPECT_EQ (r.getValueAt (0), 0.f);
    EXPECT_FLOAT_EQ (r.getValueAt (1), 0.25f);
    EXPECT_FLOAT_EQ (r.getValueAt (3), 0.75f);
    EXPECT_EQ (r.getValueAt (4), 1.f);
    EXPECT_EQ (r.getValueAt (400), 1.f);

    r.advance (3);
    EXPECT_FLOAT_EQ (r.getCurrentValue(), 0.75f);
    EXPECT_EQ (r.getRemainingSamples(), 1u);
    r.advance (10); // past the end: exactly the target
    EXPECT_EQ (r.getCurrentValue(), 1.f);
    EXPECT_EQ (r.getRemainingSamples(), 0u);

    // A new run from the middle of another starts where the value is.
    olv::Ramp m = fourSampleRamp();
    m.advance (2);
    // The new run starts from the 0.5 reached so far, not from the old target, and takes 2 ms, or
    // 2 samples at 1000 Hz.
    m.rampTo (0.f, 2.f);
    EXPECT_FLOAT_EQ (m.getStartValue(), 0.5f);
    EXPECT_EQ (m.getLengthSamples(), 2u);
    const std::vector<float> out = run (m, { 2 });
    EXPECT_FLOAT_EQ (out[0], 0.5f);
    EXPECT_EQ (out[1], 0.f);
}

// The ramp was built during static initialisation, whose order across source files is not fixed.
// The default rate must already be valid then; with a rate of 0 the 1 ms ramp would have no
// samples.
TEST (Ramp, StaticRampOfAnotherUnitRunsAt44100)
{
    EXPECT_EQ (rampfixture::staticHolder.rateAtConstruction, 44100.f);
    EXPECT_EQ (rampfixture::staticHolder.samplesAtConstruction, 44u); // lrint (44.1)
}
