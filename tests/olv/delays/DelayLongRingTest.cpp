// A 40 s line at 384 kHz: ring 2^24, read positions near the end of the
// ring are exact (integer part in 64 bits, only the fraction in float).

#include "dsp/dsp/delays/Delay.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using olv::Delay;

class DelayLongRing : public ::testing::Test
{
protected:
    // D samples back from a write index 100 samples before the ring's end.
    static constexpr uint64_t kD = 2000000; // D + 0.25 is an exact float
    static constexpr uint64_t kRing = uint64_t (1) << 24;

    DelayLongRing() : line (40000.0f, Delay::linear)
    {
        line.setSampleRateAndBufferSize (384000.0f, 512, true);
        line.setWriteIndex (kRing - 100);
        // Ring position W - D + k holds k + 10 (exact floats), k = -4 .. 603.
        std::vector<float> values (608);
        for (std::size_t k = 0; k < values.size(); ++k)
            values[k] = static_cast<float> (static_cast<int> (k) - 4 + 10);
        line.write (values.data(), static_cast<unsigned> (values.size()), -static_cast<int> (kD) - 4);
    }

    Delay line;
};

TEST_F (DelayLongRing, RingIsTwoToThe24)
{
    EXPECT_EQ (line.getRingSize(), kRing);
}

TEST_F (DelayLongRing, FractionalReadsAreExactNearTheEnd)
{
    // Position W + i - (D + 0.25) lies between k = i - 1 and i, 0.75 of the
    // way: linear gives i + 9.75, the cubic modes the same on a line.
    std::vector<float> out (512);
    float state = 0.0f;
    for (Delay::InterpolationMode mode : { Delay::linear, Delay::lagrange3, Delay::hermite3 })
    {
        line.readConstant (out.data(), 512, static_cast<float> (kD) + 0.25f, mode, state);
        for (unsigned i = 0; i < 512; ++i)
            ASSERT_EQ (out[i], static_cast<float> (i) + 9.75f) << Delay::interpolationModeToString (mode) << " " << i;
        std::vector<float> delays (512, static_cast<float> (kD) + 0.25f);
        line.readRamped (out.data(), delays.data(), 512, mode, state);
        for (unsigned i = 0; i < 512; ++i)
            ASSERT_EQ (out[i], static_cast<float> (i) + 9.75f) << "ramped " << i;
    }
}

TEST_F (DelayLongRing, WholeAndHalfSampleReadsPickTheRightSample)
{
    std::vector<float> out (512);
    float state = 0.0f;
    line.readConstant (out.data(), 512, static_cast<float> (kD), Delay::nearest, state);
    for (unsigned i = 0; i < 512; ++i)
        ASSERT_EQ (out[i], static_cast<float> (i + 10)) << i;
    // Half a sample: a tie goes to the even ring position. At a steady delay
    // the block's first position decides for the whole block; during a glide
    // each sample's own position does.
    const uint64_t base = (kRing - 100) - kD; // ring position of k = 0
    line.readConstant (out.data(), 512, static_cast<float> (kD) + 0.5f, Delay::nearest, state);
    for (unsigned i = 0; i < 512; ++i)
        ASSERT_EQ (out[i], static_cast<float> ((base & 1u) == 0 ? i + 10 : i + 9)) << i;
    std::vector<float> delays (512, static_cast<float> (kD) + 0.5f);
    line.readRamped (out.data(), delays.data(), 512, Delay::nearest, state);
    for (unsigned i = 0; i < 512; ++i)
        ASSERT_EQ (out[i], static_cast<float> (((base + i) & 1u) == 0 ? i + 10 : i + 9)) << "ramped " << i;
}

TEST_F (DelayLongRing, ProcessedBlocksWrapExactly)
{
    // Through the whole road: delay D samples, blocks crossing the ring's end.
    line.setDelaySamples (static_cast<float> (kD), true);
    std::vector<float> in (256, 0.0f), out (256);
    for (int block = 0; block < 2; ++block)
    {
        line.processChannel (out.data(), in.data(), 256);
        for (unsigned i = 0; i < 256; ++i)
            ASSERT_EQ (out[i], static_cast<float> (block * 256 + static_cast<int> (i) + 10)) << block << " " << i;
    }
}

} // namespace
