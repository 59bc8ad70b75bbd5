#include "space/reverb/Cluster.h"

#include "tests/olv/support/AllocationCounter.h"
#include "tests/olv/support/BlockRunner.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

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
