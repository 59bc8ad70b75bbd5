#include "space/reverb/Cluster.h"

#include "dsp/math/VectorOps.h"
#include "tests/olv/support/AllocationCounter.h"
#include "tests/olv/support/BlockRunner.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>

TEST (Cluster, InitialDelaysAndDescriptions)
{
    Vort::Cluster c (8);
    const olv::Vector<float> d = c.getDelays();
    ASSERT_EQ (d.size(), 8u);
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_NEAR (d[i], 20.0f + 60.0f * i / 7.0f, 1e-4f) << i; // 20, 28.57, 37.14, ... 80
    EXPECT_EQ (c.getInletDescription (0), "in tap #1");
    EXPECT_EQ (c.getInletDescription (8), "");
    EXPECT_EQ (c.getOutletDescription (7), "out tap #8");
    EXPECT_EQ (c.getOutletDescription (8), "dumpout");

    Vort::Cluster one (1);
    EXPECT_FLOAT_EQ (one.getDelays()[0], 20.0f); // a single channel: 20 ms, no 0/0
}

TEST (Cluster, KeepsTheEnergyOfItsInputs)
{
    // Parseval: a unitary mix followed by whole-sample delays keeps the energy.
    for (unsigned n : { 2u, 4u, 7u, 8u, 12u, 16u })
    {
        SCOPED_TRACE ("channels " + std::to_string (n));
        Vort::Cluster c (n);
        const size_t length = 44100 / 5; // the longest delay (80 ms) well passed
        olvtest::Channels in;
        double inEnergy = 0.0;
        for (unsigned ch = 0; ch < n; ++ch)
        {
            std::vector<float> x = olvtest::noise (2000, 11 + ch);
            x.resize (length, 0.0f);
            for (float v : x)
                inEnergy += double (v) * v;
            in.push_back (x);
        }
        olvtest::RunOptions options;
        options.blockLengths = { 512, 100, 37 };
        const auto out = olvtest::runBlocks (c, in, options);
        double outEnergy = 0.0;
        for (const auto& y : out)
            for (float v : y)
                outEnergy += double (v) * v;
        EXPECT_NEAR (outEnergy / inEnergy, 1.0, 1e-5);
    }
}

TEST (Cluster, Osc)
{
    Vort::Cluster c (8);
    int origin = 0;
    olv::OSCMessage seven ("/delays");
    for (int i = 0; i < 7; ++i)
        seven.addFloat (50.0f);
    EXPECT_FALSE (c.processOscMessage (seven, origin));
    olv::OSCMessage eight ("/delays");
    for (int i = 0; i < 8; ++i)
        eight.addFloat (50.0f + i);
    EXPECT_TRUE (c.processOscMessage (eight, origin));
    EXPECT_FLOAT_EQ (c.getDelays()[3], 53.0f);
    olv::OSCMessage count ("/numdelays");
    count.addInt (8);
    EXPECT_TRUE (c.processOscMessage (count, origin));
    olv::OSCMessage wrong ("/numdelays");
    wrong.addInt (9);
    EXPECT_FALSE (c.processOscMessage (wrong, origin));
    const olv::OSCBundle state = c.getState();
    ASSERT_EQ (state.size(), 2u);
    EXPECT_EQ (state.getElements()[1].getMessage().getNumArguments(), 8u);
}

TEST (Cluster, LongHostBlocksMatchShortWorkBuffers)
{
    olvtest::Channels in;
    for (unsigned c = 0; c < 8; ++c)
        in.push_back (olvtest::noise (9000, 40 + c));
    olvtest::RunOptions options;
    options.blockLengths = { 1024, 300, 2048 };
    EXPECT_TRUE (olvtest::sameOutputAfterUnitBufferSize ([] { return std::make_unique<Vort::Cluster> (8); }, in, options));
}

// Lines sized once for longer delays: a later delay up to that length
// neither resizes nor clears a line (what a delay beyond the lines does), so
// sound already in the lines still comes out at the new delay.
TEST (Cluster, MaximumDelayKeepsTheLinesThroughLongerDelays)
{
    constexpr size_t n = 14000;
    const size_t at = static_cast<size_t> (std::lround (303.0 * 44.1));
    auto energyAt = [&] (bool sized)
    {
        Vort::Cluster c (2);
        if (sized)
            c.setMaximumDelay (304.0f);
        c.setDelays (olv::Vector<float> { 250.0f, 250.0f }, true);
        const olvtest::Channels in { olvtest::impulse (n), std::vector<float> (n, 0.0f) };
        olvtest::Channels out (2, std::vector<float> (n, 0.0f));
        olvtest::runOneBlock (c, in, out, 0, 64, {});
        c.setDelays (olv::Vector<float> { 303.0f, 303.0f }, true);
        for (size_t offset = 64; offset < n; offset += 64)
            olvtest::runOneBlock (c, in, out, offset, (unsigned) std::min<size_t> (64, n - offset), {});
        double total = 0.0, there = 0.0;
        for (const auto& channel : out)
        {
            for (float v : channel)
                total += (double) v * v;
            there += (double) channel[at] * channel[at];
        }
        EXPECT_NEAR (there, total, 1e-9);
        return there;
    };
    EXPECT_EQ (energyAt (false), 0.0); // the lines were cleared under the impulse
    EXPECT_NEAR (energyAt (true), 1.0, 1e-6);
}

// The one-pass path of steady blocks against the general path (the shuffler
// into its buffer, then each line's block), which the switch forces: the
// same samples to the bit for every channel count and mode, host blocks of
// 1 to 70 samples around the work buffer's 64, through a glide, an
// immediate change to a delay halfway between two samples (the read then
// alternates with the write position), the writes wrapping at the end of
// the lines' windows (32768 samples), a longer delay that widens them, a
// delay beyond the lines and a new maximum (each resizing and clearing them)
// and a clear, each followed by the delay halfway between two samples (whose
// read follows the parity of the write position kept through the clear); also in blocks of one sample only (each continuing a steady run,
// in place or not, through the one-sample step with the AVX2 kernels on and
// off), and in blocks of one with a longer block now and then and the steady
// path switched off and on again between two samples.
TEST (Cluster, SteadyPathGivesTheGeneralPathsSamples)
{
    constexpr float rate = 48000.0f;
    const float tieMs = 31.260416f; // 1500.5 samples at 48 kHz
    ASSERT_EQ (tieMs * 0.001f * rate, 1500.5f);
    struct Variant
    {
        const char* name;
        bool inPlace, singleSamples, longerNowAndThen, wide;
    };
    const bool detected = olv::VectorOps::wide::enabled;
    const Variant variants[] = {
        { "blocks of 1 to 70", false, false, false, detected },
        { "in place", true, false, false, detected },
        { "blocks of 1", false, true, false, detected },
        { "blocks of 1 in place", true, true, false, detected },
        { "blocks of 1 without the AVX2 kernels", false, true, false, false },
        { "blocks of 1, a longer one now and then, the path off and on", false, true, true, detected },
    };
    struct WideRestored
    {
        bool on;
        ~WideRestored() { olv::VectorOps::wide::enabled = on; }
    } restored { detected };
    for (unsigned n : { 1u, 2u, 3u, 4u, 7u, 8u, 12u, 16u })
        for (const Variant& v : variants)
        {
            const bool inPlace = v.inPlace;
            const bool singleSamples = v.singleSamples;
            SCOPED_TRACE ("channels " + std::to_string (n) + ", " + v.name);
            olv::VectorOps::wide::enabled = v.wide; // the kernels are picked at construction
            Vort::Cluster fast (n), general (n);
            olv::VectorOps::wide::enabled = detected;
            general.setSteadyPathEnabled (false);
            for (Vort::Cluster* c : { &fast, &general })
                c->setSampleRateAndBufferSize (rate, 64, true);

            constexpr size_t length = 18 * 2485; // 18 rounds of blocks 1..70
            olvtest::Channels in;
            for (unsigned ch = 0; ch < n; ++ch)
                in.push_back (olvtest::noise (length, 70 + ch));
            olvtest::Channels outFast (n, std::vector<float> (length)), outGeneral = outFast;
            if (inPlace)
                outFast = in;

            olv::Vector<float> glide (n), jump (n), longer (n), beyond (n);
            for (unsigned i = 0; i < n; ++i)
            {
                glide[i] = 25.0f + 7.3f * static_cast<float> (i);
                jump[i] = i == 0 ? tieMs : 12.0f + 3.1f * static_cast<float> (i);
                longer[i] = 240.0f + static_cast<float> (i);
                beyond[i] = 310.0f + static_cast<float> (i);
            }
            std::vector<float*> pf (n), pg (n), pi (n);
            // The settings come between blocks, at the first block from the sample given.
            const std::pair<size_t, std::function<void (Vort::Cluster&)>> events[] = {
                { 2500, [&] (Vort::Cluster& c) { c.setDelays (glide, false); } },
                { 6000, [&] (Vort::Cluster& c) { c.setDelays (jump, true); } },
                { 36000, [&] (Vort::Cluster& c) { c.setDelays (longer, true); } },
                { 37000, [&] (Vort::Cluster& c) { c.setDelays (beyond, true); } },
                { 37700, [&] (Vort::Cluster& c) { c.setDelays (jump, true); } },
                { 38400, [&] (Vort::Cluster& c) { c.setDelays (longer, true); } },
                { 39100, [] (Vort::Cluster& c) { c.setMaximumDelay (330.0f); } },
                { 39800, [&] (Vort::Cluster& c) { c.setDelays (jump, true); } },
                { 40500, [&] (Vort::Cluster& c) { c.setDelays (longer, true); } },
                { 42000, [] (Vort::Cluster& c) { c.clear(); } },
                { 42700, [&] (Vort::Cluster& c) { c.setDelays (jump, true); } },
            };
            // The fast one's path off for one sample, then on, mid-run.
            const std::pair<size_t, bool> switches[] = { { 20001, false }, { 20002, true } };
            size_t next = 0, nextSwitch = 0;
            for (size_t at = 0, block = 0; at < length; ++block)
            {
                unsigned m =
                    singleSamples ? 1u : static_cast<unsigned> (std::min<size_t> (block % 70 + 1, length - at));
                if (v.longerNowAndThen && block % 997 == 500)
                    m = static_cast<unsigned> (std::min<size_t> (1 + block % 67, length - at));
                for (; next < std::size (events) && at >= events[next].first; ++next)
                    for (Vort::Cluster* c : { &fast, &general })
                        events[next].second (*c);
                for (; v.longerNowAndThen && nextSwitch < std::size (switches) && at >= switches[nextSwitch].first;
                     ++nextSwitch)
                    fast.setSteadyPathEnabled (switches[nextSwitch].second);
                for (unsigned ch = 0; ch < n; ++ch)
                {
                    pf[ch] = outFast[ch].data() + at;
                    pg[ch] = outGeneral[ch].data() + at;
                    pi[ch] = in[ch].data() + at;
                }
                fast.process (pf.data(), inPlace ? pf.data() : pi.data(), m);
                general.process (pg.data(), pi.data(), m);
                at += m;
            }
            for (unsigned ch = 0; ch < n; ++ch)
            {
                EXPECT_EQ (std::memcmp (outFast[ch].data(), outGeneral[ch].data(), length * sizeof (float)), 0)
                    << "output " << ch;
                double energy = 0.0;
                for (float v : outGeneral[ch])
                    energy += double (v) * v;
                EXPECT_GT (energy, 100.0) << "output " << ch;
            }
        }
}
