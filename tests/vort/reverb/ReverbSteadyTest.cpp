// The late stage's steady lane kernel against its block path: two
// reverberators set up alike, one with the kernel switched off, must give the
// same samples to the bit at every block length, through transitions (tr0
// glide, shelf fades, delay glides, air switched) and back to the steady state.
#include "space/reverb/Reverb.h"

#include "dsp/math/VectorOpsWide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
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

    /** Both through one block of n samples of noise; false where a sample
        or a line's write position differs. */
    bool block (unsigned n, std::string& where)
    {
        for (float* channel : in)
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
            if (std::memcmp (outL[c], outB[c], n * sizeof (float)) != 0
                || lanes.getLine (c).getWriteIndex() != blocks.getLine (c).getWriteIndex())
            {
                where = "block of " + std::to_string (n) + ", line " + std::to_string (c);
                return false;
            }
        return true;
    }

    /** The channels of single samples side by side in one buffer, channel c
        at base + c (as an engine's one-sample work buffers lie), at one of
        two bases; or each in its own buffer again. */
    std::vector<float> packedIn, packedOutL, packedOutB;
    void pack (unsigned base)
    {
        const size_t lines = input.size();
        packedIn.resize (2 * lines + 1);
        packedOutL.resize (2 * lines + 1);
        packedOutB.resize (2 * lines + 1);
        const size_t at = base == 0 ? 0 : lines + 1;
        for (size_t c = 0; c < lines; ++c)
        {
            in[c] = packedIn.data() + at + c;
            outL[c] = packedOutL.data() + at + c;
            outB[c] = packedOutB.data() + at + c;
        }
    }
    void unpack()
    {
        for (size_t c = 0; c < input.size(); ++c)
        {
            in[c] = input[c].data();
            outL[c] = outLanes[c].data();
            outB[c] = outBlocks[c].data();
        }
    }

    /** Both through blocks of 1..70 samples; false at the first difference. */
    bool sweep (std::string& where)
    {
        for (unsigned n = 1; n <= 70; ++n)
            if (! block (n, where))
                return false;
        return true;
    }
};
/** Gives the wide-kernel switch back its detected value when a test ends,
    however it ends. */
struct WideKernelsRestored
{
    const bool detected = olv::VectorOps::wide::enabled;
    ~WideKernelsRestored() { olv::VectorOps::wide::enabled = detected; }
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
    const WideKernelsRestored restore;
    const bool wide = restore.detected;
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
}

TEST (ReverbSteady, KeptFrameFollowsEveryChange)
{
    // Long runs of steady blocks (the frame kept from block to block), each
    // change made between two of them, then through its transition and back
    // to the steady state: every sample and write position as the block
    // path gives them.
    using Change = std::function<void (Vort::Reverb&)>;
    const auto osc = [] (const char* address, auto value) {
        return [address, value] (Vort::Reverb& r) {
            olv::OSCMessage m (address);
            if constexpr (std::is_same<decltype (value), bool>::value)
                m.addBool (value);
            else
                m.addFloat (value);
            int origin = 0;
            EXPECT_TRUE (r.processOscMessage (m, origin));
        };
    };
    const std::pair<const char*, Change> changes[] = {
        { "setTr0 glide", [] (Vort::Reverb& r) { r.setTr0 (1.4f, false); } },
        { "setTr0 immediate", [] (Vort::Reverb& r) { r.setTr0 (2.5f, true); } },
        { "setTrl", [] (Vort::Reverb& r) { r.setTrl (1.3f, false); } },
        { "setTrm", [] (Vort::Reverb& r) { r.setTrm (0.8f, true); } },
        { "setTrh", [] (Vort::Reverb& r) { r.setTrh (0.4f, false); } },
        { "setFl", [] (Vort::Reverb& r) { r.setFl (300.0f, false); } },
        { "setFh", [] (Vort::Reverb& r) { r.setFh (5000.0f, true); } },
        { "setInfinite on", [] (Vort::Reverb& r) { r.setInfinite (true); } },
        { "setInfinite off", [] (Vort::Reverb& r) { r.setInfinite (false); } },
        { "setAirEnabled off", [] (Vort::Reverb& r) { r.setAirEnabled (false); } },
        { "setAirEnabled on", [] (Vort::Reverb& r) { r.setAirEnabled (true); } },
        { "setAirFrequency", [] (Vort::Reverb& r) { r.setAirFrequency (3000.0f); } },
        { "setDelays glide", [] (Vort::Reverb& r) {
              olv::Vector<float> d = r.getDelays();
              for (float& v : d)
                  v *= 0.93f;
              r.setDelays (d, false);
          } },
        { "setDelays immediate, half samples", [] (Vort::Reverb& r) {
              // 1000.5 and 1201.5 samples at 48 kHz on alternate lines.
              olv::Vector<float> d = r.getDelays();
              for (size_t c = 0; c < d.size(); ++c)
                  d[c] = c % 2 == 0 ? 20.84375f : 25.03125f + static_cast<float> (c);
              r.setDelays (d, true);
          } },
        { "setDelaysFromMinSum", [] (Vort::Reverb& r) { r.setDelaysFromMinSum (15.0f, 500.0f, 0.4f, true); } },
        { "setInterpolationTime", [] (Vort::Reverb& r) {
              r.setInterpolationTime (5.0f);
              olv::Vector<float> d = r.getDelays();
              d[1] += 3.0f;
              r.setDelays (d, false);
          } },
        { "updateDecay", [] (Vort::Reverb& r) { r.updateDecay (true); } },
        { "clear", [] (Vort::Reverb& r) { r.clear(); } },
        { "buffer size", [] (Vort::Reverb& r) { r.setBufferSize (32); } },
        { "sample rate", [] (Vort::Reverb& r) { r.setSampleRateAndBufferSize (44100.0f, 64, true); } },
        { "osc /air", osc ("/air", false) },
        { "osc /air/enable", osc ("/air/enable", true) },
        { "osc /air/freq", osc ("/air/freq", 9000.0f) },
        { "osc /trh", osc ("/trh", 0.6f) },
        { "osc /delays", [] (Vort::Reverb& r) {
              olv::OSCMessage m ("/delays");
              olv::Vector<float> d = r.getDelays();
              for (float& v : d)
                  v *= 1.05f;
              m.addFloats (d);
              int origin = 0;
              EXPECT_TRUE (r.processOscMessage (m, origin));
          } },
    };
    const WideKernelsRestored restore;
    const bool wide = restore.detected;
    for (const Case& c : { Case { 8, true, 48000.0f, 64, true }, Case { 16, false, 48000.0f, 512, true },
                           Case { 8, true, 48000.0f, 64, false } })
    {
        SCOPED_TRACE ("lines " + std::to_string (c.lines) + (c.eightLanes ? "" : " four lanes"));
        olv::VectorOps::wide::enabled = wide && c.eightLanes;
        Pair p (c);
        std::string where;
        for (int s = 0; s < 4; ++s)
            ASSERT_TRUE (p.sweep (where)) << "start: " << where;
        // Steady blocks of 1, a few longer ones, then 1 again; about 0.3 s,
        // past the fades and glides the changes start.
        const auto steadyRun = [&p, &where] {
            for (unsigned k = 0; k < 12; ++k)
            {
                for (unsigned i = 0; i < 700; ++i)
                    if (! p.block (1, where))
                        return false;
                for (unsigned n : { 16u, 64u, 3u, 61u })
                    if (! p.block (n, where))
                        return false;
            }
            return true;
        };
        ASSERT_TRUE (steadyRun()) << "steady: " << where;
        for (const auto& [name, change] : changes)
        {
            SCOPED_TRACE (name);
            const unsigned steadyBefore = p.steadyBlocks;
            change (p.lanes);
            change (p.blocks);
            ASSERT_TRUE (steadyRun()) << where;
            EXPECT_GT (p.steadyBlocks, steadyBefore + 1000u);
        }
        // Each change again, made between two single samples of a kept run
        // (the frame's one-sample call on either side of it).
        for (const auto& [name, change] : changes)
        {
            SCOPED_TRACE (std::string (name) + ", between single samples");
            for (unsigned i = 0; i < 300; ++i)
                ASSERT_TRUE (p.block (1, where)) << "before: " << where;
            const unsigned steadyBefore = p.steadyBlocks;
            change (p.lanes);
            change (p.blocks);
            ASSERT_TRUE (steadyRun()) << where;
            EXPECT_GT (p.steadyBlocks, steadyBefore + 1000u);
        }
        // Single samples for longer than a ring: every line's read and write
        // positions wrap, the kept frame ending at each wrap and built again.
        const uint64_t ring = p.lanes.getLine (0).getRingSize();
        for (uint64_t i = 0; i < ring + 1000; ++i)
            ASSERT_TRUE (p.block (1, where)) << "wrapping: " << where;
        // The kernel switched off and on between steady blocks.
        p.lanes.setSteadyBlockLimit (0);
        ASSERT_TRUE (steadyRun()) << "limit 0: " << where;
        p.lanes.setSteadyBlockLimit (1000);
        ASSERT_TRUE (steadyRun()) << "limit 1000: " << where;
    }
}

TEST (ReverbSteady, PackedSingleSamplesMatchTheBlockPath)
{
    // Single samples with every line's channel next to the last one's in one
    // buffer (the kept run loads and stores them as vectors and gathers the
    // reads): the same samples and write positions as the block path, with
    // the channels moved to another packed buffer, back to buffers of their
    // own, and packed again, on frames kept before and after each move, and
    // across the wraps.
    const WideKernelsRestored restore;
    const bool wide = restore.detected;
    for (const Case& c : { Case { 8, false, 48000.0f, 64, true }, Case { 8, true, 44100.0f, 512, true },
                           Case { 16, true, 48000.0f, 64, true }, Case { 16, false, 96000.0f, 512, true },
                           Case { 8, false, 48000.0f, 64, false } })
    {
        SCOPED_TRACE ("lines " + std::to_string (c.lines) + (c.air ? " air" : "") + (c.eightLanes ? "" : " four lanes"));
        olv::VectorOps::wide::enabled = wide && c.eightLanes;
        Pair p (c);
        std::string where;
        for (int s = 0; s < 2; ++s)
            ASSERT_TRUE (p.sweep (where)) << "start: " << where;
        const auto singles = [&p, &where] (unsigned count) {
            for (unsigned i = 0; i < count; ++i)
                if (! p.block (1, where))
                    return false;
            return true;
        };
        const std::pair<const char*, std::function<void()>> layouts[] = {
            { "packed", [&p] { p.pack (0); } },
            { "packed elsewhere", [&p] { p.pack (1); } },
            { "apart", [&p] { p.unpack(); } },
            { "packed again", [&p] { p.pack (0); } },
            { "one line apart", [&p] { p.pack (0); p.in[3] = p.input[3].data(); } },
            { "packed elsewhere again", [&p] { p.pack (1); } },
            { "one output apart", [&p, &c] { p.pack (1); p.outL[c.lines - 1] = p.outLanes[c.lines - 1].data(); } },
            { "packed last", [&p] { p.pack (1); } },
        };
        for (const auto& [name, layout] : layouts)
        {
            SCOPED_TRACE (name);
            const unsigned steadyBefore = p.steadyBlocks;
            // On the frame kept for the last layout, then on one kept for
            // this one (the limit set again builds the frame again).
            layout();
            ASSERT_TRUE (singles (1000)) << "kept before: " << where;
            p.lanes.setSteadyBlockLimit (1000);
            ASSERT_TRUE (singles (1000)) << "kept for it: " << where;
            EXPECT_GT (p.steadyBlocks, steadyBefore + 1900u);
        }
        // Changes between two packed single samples (immediate loads one
        // after another included: the sections must hold the kept states
        // when a load takes them), then past every ring's end (the gathered
        // reads up to the last position before a wrap).
        const std::pair<const char*, std::function<void (Vort::Reverb&)>> changes[] = {
            { "setTr0 glide", [] (Vort::Reverb& r) { r.setTr0 (1.3f, false); } },
            { "setTrm immediate", [] (Vort::Reverb& r) { r.setTrm (0.7f, true); } },
            { "two immediate loads", [] (Vort::Reverb& r) { r.setTrm (0.6f, true); r.setTrm (0.9f, true); } },
            { "immediate, clear, immediate", [] (Vort::Reverb& r) {
                  r.setTr0 (2.2f, true);
                  r.clear();
                  r.setTr0 (1.9f, true);
              } },
            { "air frequency twice", [] (Vort::Reverb& r) { r.setAirFrequency (6000.0f); r.setAirFrequency (9000.0f); } },
            { "setFh", [] (Vort::Reverb& r) { r.setFh (4000.0f, false); } },
            { "setAirEnabled", [c] (Vort::Reverb& r) { r.setAirEnabled (! c.air); } },
            { "clear", [] (Vort::Reverb& r) { r.clear(); } },
            { "setDelays immediate", [] (Vort::Reverb& r) {
                  olv::Vector<float> d = r.getDelays();
                  for (float& v : d)
                      v *= 0.9f;
                  r.setDelays (d, true);
              } },
            { "buffer size", [] (Vort::Reverb& r) { r.setBufferSize (32); } },
            { "sample rate", [] (Vort::Reverb& r) { r.setSampleRateAndBufferSize (44100.0f, 64, true); } },
        };
        for (const auto& [name, change] : changes)
        {
            SCOPED_TRACE (name);
            const unsigned steadyBefore = p.steadyBlocks;
            change (p.lanes);
            change (p.blocks);
            ASSERT_TRUE (singles (20000)) << where;
            EXPECT_GT (p.steadyBlocks, steadyBefore + 10000u);
        }
        uint64_t ring = 0;
        for (unsigned k = 0; k < c.lines; ++k)
            ring = std::max (ring, p.lanes.getLine (k).getRingSize());
        ASSERT_TRUE (singles (static_cast<unsigned> (ring) + 1000u)) << "wrapping: " << where;
    }
}
