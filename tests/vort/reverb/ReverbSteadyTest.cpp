// The late stage's steady lane kernel against its block path: two
// reverberators set up alike, one with the kernel switched off, must give the
// same samples to the bit at every block length, through transitions (tr0
// glide, shelf fades, delay glides, air switched) and back to the steady state.
#include "space/reverb/Reverb.h"

#include "dsp/math/VectorOpsWide.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct Case
{
    unsigned lines;
    bool air;
    float sampleRate;
    unsigned bufferSize;
    bool eightLanes; ///< with AVX2, the eight-lane kernel (8 and 16 lines)
};

/** Two reverberators, the reference on the block path only. */
struct Pair
{
    Vort::Reverb lanes, blocks;
    std::vector<std::vector<float>> input, outLanes, outBlocks;
    std::vector<float*> in, outL, outB;
    uint32_t seed = 12345u;
    unsigned steadyBlocks = 0, blockPathBlocks = 0;

    explicit Pair (const Case& c)
        : lanes (c.lines), blocks (c.lines),
          input (c.lines, std::vector<float> (128)), outLanes (c.lines, std::vector<float> (128)),
          outBlocks (c.lines, std::vector<float> (128))
    {
        // Every length through the kernel, against none.
        lanes.setSteadyBlockLimit (1000);
        blocks.setSteadyBlockLimit (0);
        for (Vort::Reverb* r : { &lanes, &blocks })
        {
            r->setSampleRateAndBufferSize (c.sampleRate, c.bufferSize, true);
            r->setAirEnabled (c.air);
            r->setDelaysFromMinSum (12.0f, 40.0f * static_cast<float> (c.lines), 0.5f, true);
        }
        for (unsigned k = 0; k < c.lines; ++k)
        {
            in.push_back (input[k].data());
            outL.push_back (outLanes[k].data());
            outB.push_back (outBlocks[k].data());
        }
    }

    /** Both through blocks of 1..70 samples of noise; false at the first
        sample that differs. */
    bool sweep (std::string& where)
    {
        for (unsigned n = 1; n <= 70; ++n)
        {
            for (auto& channel : input)
                for (unsigned i = 0; i < n; ++i)
                {
                    seed = seed * 1664525u + 1013904223u;
                    channel[i] = static_cast<float> (static_cast<int32_t> (seed)) * 4.6566e-10f;
                }
            lanes.process (outL.data(), in.data(), n);
            blocks.process (outB.data(), in.data(), n);
            EXPECT_FALSE (blocks.wasLastBlockSteady());
            (lanes.wasLastBlockSteady() ? steadyBlocks : blockPathBlocks) += 1;
            EXPECT_EQ (lanes.getLastSubBlockCount(), blocks.getLastSubBlockCount());
            for (unsigned c = 0; c < outLanes.size(); ++c)
                if (std::memcmp (outL[c], outB[c], n * sizeof (float)) != 0)
                {
                    where = "block of " + std::to_string (n) + ", line " + std::to_string (c);
                    return false;
                }
        }
        return true;
    }
};
} // namespace

TEST (ReverbSteady, LaneKernelMatchesTheBlockPathToTheBit)
{
    // Every mix (Hadamard 2, 4, 8, 16; three 4-point blocks for 12;
    // Householder otherwise), with and without air, work buffers shorter
    // and longer than the blocks.
    const Case cases[] = {
        { 2, true, 44100.0f, 512, true },  { 3, false, 48000.0f, 64, true },  { 4, true, 48000.0f, 32, true },
        { 5, true, 44100.0f, 512, true },  { 8, true, 48000.0f, 64, true },   { 8, false, 44100.0f, 512, true },
        { 8, true, 48000.0f, 64, false },  { 12, true, 48000.0f, 512, true }, { 13, false, 96000.0f, 64, true },
        { 16, true, 48000.0f, 64, true },  { 16, false, 44100.0f, 512, false },
    };
    const bool wide = olv::VectorOps::wide::enabled;
    for (const Case& c : cases)
    {
        SCOPED_TRACE ("lines " + std::to_string (c.lines) + (c.air ? " air" : "") + (c.eightLanes ? "" : " four lanes"));
        // The four-lane kernel where the processor would take eight.
        olv::VectorOps::wide::enabled = wide && c.eightLanes;
        Pair p (c);
        std::string where;
        // Start-up fades, then the steady state.
        for (int s = 0; s < 4; ++s)
            ASSERT_TRUE (p.sweep (where)) << "start: " << where;
        EXPECT_GT (p.steadyBlocks, 100u);

        // Transitions in the middle: a tr0 glide with its shelf fades and
        // gain ramp, delays gliding, air switched.
        const unsigned steadyBefore = p.steadyBlocks;
        for (Vort::Reverb* r : { &p.lanes, &p.blocks })
        {
            r->setTr0 (1.1f, false);
            olv::Vector<float> d = r->getDelays();
            for (float& v : d)
                v *= 1.07f;
            r->setDelays (d, false);
        }
        ASSERT_TRUE (p.sweep (where)) << "transition: " << where;
        for (Vort::Reverb* r : { &p.lanes, &p.blocks })
        {
            r->setAirEnabled (! c.air);
            r->setTrh (0.3f, false);
        }
        for (int s = 0; s < 5; ++s)
            ASSERT_TRUE (p.sweep (where)) << "after: " << where;
        EXPECT_GT (p.steadyBlocks, steadyBefore + 100u);
        EXPECT_GT (p.blockPathBlocks, 10u);
    }
    olv::VectorOps::wide::enabled = wide;
}
