/*
 * Checks a reverb of 2 to 16 delay lines against worked numbers and invariants. Settings enter
 * through setters or OSC messages, audio passes through a Render helper, and results are read back
 * from the filters, ramps and lines. A setter's final bool decides the timing: true applies the
 * value at once, false leaves it to be reached while blocks run, so the outcome is checked after
 * rendering. Unless a test sets another rate, its sample counts assume 44.1 kHz.
 */
#include "space/reverb/Reverb.h"

#include "RenderHelpers.h"

#include "space/reverb/ReverbLaws.h"
#include "tests/olv/support/AllocationCounter.h"
#include "tests/olv/support/BlockRunner.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using reverbtest::Render;

namespace
{
bool send (Vort::Reverb& r, const olv::OSCMessage& m)
{
    int origin = 0;
    return r.processOscMessage (m, origin);
}
} // namespace

TEST (Reverb, DecayShelvesAirDistanceAndGain)
{
    Vort::Reverb r (8);
    olv::Vector<float> d (8, 50.0f);
    r.setDelays (d, true);
    r.setTr0 (1.995f, true);
    // Loss per pass through a line is 60 dB x delay / decay time: 60 x 0.05 / 1.995 = 1.504 dB.
    // The high shelf loses twice that, so high frequencies decay in half the time.
    const olv::HLShelfParameters s = r.getDecayFilter (3).getParameters();
    EXPECT_NEAR (s.Gl, -1.504f, 5e-4f);
    EXPECT_NEAR (s.Gm, -1.504f, 5e-4f);
    EXPECT_NEAR (s.Gh, -3.008f, 5e-4f);
    // 17.16 m at the default 10 kHz cutoff: -0.002 dB per metre x (10 kHz / 1 kHz)^2
    EXPECT_NEAR (r.getAirFilter (3).getParameters().Gh, -17.16f * 0.002f * 100.0f, 1e-3f);
    // g = sqrt (n / S - 1), S = 8 x 10^(-6 x 0.05 / 1.995)
    const double g = std::sqrt (1.0 / std::pow (10.0, -0.3 / 1.995) - 1.0);
    // With equal delays n cancels out of n / S, leaving g = sqrt (1.4138 - 1) = 0.643 for any
    // number of lines.
    EXPECT_NEAR (r.getInputGainRamp().getCurrentValue(), g, 1e-4 * g);

    r.setInfinite (true);
    const olv::HLShelfParameters flat = r.getDecayFilter (0).getParameters();
    EXPECT_LT (std::fabs (flat.Gl), 1e-5f);
    EXPECT_LT (std::fabs (flat.Gh), 1e-5f);
    // Lossless lines would make S equal n and the gain 0, muting the input, so the gain has to
    // keep using the finite decay time.
    EXPECT_NEAR (r.getInputGainRamp().getTargetValue(), g, 1e-4 * g); // still from tr0
}

TEST (Reverb, DelayLimitsAndSubBlocks)
{
    Vort::Reverb r (4);
    Render render (r);
    render.run();
    EXPECT_EQ (r.getLastSubBlockCount(), 8u); // minDelay 52.91 ms: eight of 64 per 512

    // 0.5 ms is only 22 samples, so it is raised to the 64-sample minimum, 64 / 44.1 = 1.4512 ms;
    // 2000 ms is cut to the maximum.
    r.setDelays ({ 0.5f, 2000.0f, 100.0f, 200.0f }, true);
    const olv::Vector<float> d = r.getDelays();
    EXPECT_NEAR (d[0], 1.4512f, 1e-4f); // 64 samples
    EXPECT_FLOAT_EQ (d[1], 1500.0f);
    render.run();
    EXPECT_EQ (r.getLastSubBlockCount(), 8u); // 64 samples still give 64

    Vort::Reverb fast (4);
    fast.setSampleRateAndBufferSize (96000.0f, 512, true);
    fast.setDelays ({ 0.1f, 100.0f, 100.0f, 100.0f }, true);
    EXPECT_NEAR (fast.getMinDelayMs(), 0.6667f, 1e-4f);
    // The minimum is held in milliseconds, so the lower rate gives it fewer samples: 0.6667 x 44.1
    // = 29.4, cut to 29. A block then takes 17 full sub-blocks and one of 19.
    fast.setSampleRateAndBufferSize (44100.0f, 512, true);
    EXPECT_EQ (fast.getSubBlockLength(), 29u); // minDelay never grows
    Render slow (fast);
    slow.run();
    EXPECT_EQ (fast.getLastSubBlockCount(), 18u); // ceil (512 / 29)
}

TEST (Reverb, Tr0Glides)
{
    struct Case { const char* name; float from, to; double ms; };
    // The rows fit a rise of one second per added second, limited to 5 s, a fall in 50 ms, and no
    // glide for a change of 0.005 s.
    const Case cases[] = { { "2 to 4 s", 2, 4, 2000 }, { "2 to 12 s", 2, 12, 5000 },
                           { "4 to 2 s", 4, 2, 50 }, { "0.005 s", 2, 2.005f, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        Vort::Reverb r (4);
        r.setTr0 (c.from, true);
        r.setTr0 (c.to, false);
        EXPECT_EQ (r.getTr0Ramp().getRemainingSamples(), static_cast<uint64_t> (std::lround (c.ms * 44.1)));
        if (c.ms == 0)
            continue;
        // The glide runs on the audio thread, refreshing the shelves once per block.
        Render render (r);
        const float before = r.getDecayFilter (0).getParameters().Gm;
        render.run();
        EXPECT_NE (r.getDecayFilter (0).getParameters().Gm, before);
        // Rounded up to count the last partial block: 2000 ms is 88200 samples, or 172.3 blocks,
        // hence 173. One has already run, so the loop starts at 1.
        const uint64_t blocks = static_cast<uint64_t> (std::ceil (c.ms * 44.1 / 512.0));
        for (uint64_t b = 1; b < blocks; ++b)
            render.run();
        EXPECT_FALSE (r.getTr0Ramp().isRamping());
        EXPECT_FLOAT_EQ (r.getTr0Ramp().getCurrentValue(), c.to);
    }
}

TEST (Reverb, LinesWrapWithinTheSpanTheirDelaysUse)
{
    // Each line is stored for 1500 ms but wraps within a window of twice its
    // delay plus the 8193-sample margin; a longer delay widens it, within the
    // ring. (Two lines share 800 ms: the longer one needs the whole ring.)
    for (unsigned n : { 4u, 8u, 16u })
    {
        SCOPED_TRACE ("lines " + std::to_string (n));
        Vort::Reverb r (n);
        r.setSampleRateAndBufferSize (48000.0f, 64, true);
        Render render (r, 64);
        render.run();
        for (unsigned c = 0; c < n; ++c)
        {
            const olv::Delay& line = r.getLine (c);
            const auto delay = static_cast<uint64_t> (r.getDelays()[c] * 48.0f);
            EXPECT_TRUE (line.isCompactWindow());
            EXPECT_LT (line.getWindowSize(), line.getRingSize()) << c;
            EXPECT_GE (line.getWindowSize(), 2 * delay + 8193u) << c;
        }
        r.setDelaysFromMinSum (52.91f, 4000.0f, n <= 8 ? 0.5f : 0.3f, false);
        render.run();
        for (unsigned c = 0; c < n; ++c)
        {
            const olv::Delay& line = r.getLine (c);
            const auto delay = static_cast<uint64_t> (r.getDelays()[c] * 48.0f);
            EXPECT_LE (line.getWindowSize(), line.getRingSize()) << c;
            // The wanted window may exceed the storage, as 1500 ms would ask for 2 x 72000 + 8193
            // = 152193 samples, so the bound stops at the ring size.
            EXPECT_GE (line.getWindowSize(), std::min<uint64_t> (2 * delay + 8193u, line.getRingSize())) << c;
        }
    }
}

TEST (Reverb, LinesKeepTheirStorageWhileTheDensityMoves)
{
    // Every line is sized for 1500 ms at construction: no setting grows or clears it.
    for (unsigned n : { 2u, 4u, 8u, 16u })
    {
        SCOPED_TRACE ("lines " + std::to_string (n));
        Vort::Reverb r (n);
        // Without decay the burst keeps circulating, so a later collapse in energy points to
        // cleared lines rather than to a natural tail.
        r.setInfinite (true);
        std::vector<size_t> capacity;
        std::vector<uint64_t> ring;
        for (unsigned c = 0; c < n; ++c)
        {
            capacity.push_back (r.getLine (c).getStorageCapacity());
            ring.push_back (r.getLine (c).getRingSize());
        }
        Render render (r);
        const std::vector<float> burst = olvtest::noise (512, 5);
        for (int b = 0; b < 20; ++b)
            render.run (&burst);
        double previous = 0;
        for (float density : { 0.2f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 0.2f, 4.0f })
        {
            r.setDelaysFromMinSum (52.91f, density * 1000.0f, n <= 8 ? 0.5f : 0.3f, false);
            std::vector<double> e;
            for (int b = 0; b < 10; ++b)
            {
                render.run();
                render.appendEnergy (e);
            }
            double sum = 0;
            for (double v : e)
                sum += v;
            EXPECT_GT (sum, 0.0) << "density " << density;
            // The first density has nothing to compare with. After that the energy may fall by up
            // to 20 dB per step, which allows for the changed delays but not for silence.
            if (previous > 0)
            {
                EXPECT_GT (sum, previous * 0.01) << "density " << density; // no drop to silence
            }
            previous = sum;
        }
        for (unsigned c = 0; c < n; ++c)
        {
            EXPECT_EQ (r.getLine (c).getStorageCapacity(), capacity[c]) << c;
            EXPECT_EQ (r.getLine (c).getRingSize(), ring[c]) << c;
        }
        const olv::Vector<float> d = r.getDelays();
        // Two lines would have to average 2000 ms to reach a sum of 4000 ms, so the longest stops
        // at its limit; with four or more the average fits.
        if (n == 2)
        {
            EXPECT_FLOAT_EQ (*std::max_element (d.begin(), d.end()), 1500.0f); // the longest allowed
        }
    }
}

TEST (Reverb, ProcessNeverAllocatesDuringAGlide)
{
    Vort::Reverb r (8);
    Render render (r);
    const std::vector<float> burst = olvtest::noise (512, 9);
    render.run (&burst);
    r.setTr0 (6.0f, false);
    r.setDelaysFromMinSum (40.0f, 1200.0f, 0.5f, false);
    // Counting starts after the first block and both setters, so whatever those allocate is left
    // out and only the 20 blocks are measured.
    olvtest::AllocationCounter counter;
    for (int b = 0; b < 20; ++b)
        render.run (&burst);
    EXPECT_EQ (counter.count(), 0u);
}

TEST (Reverb, OscAndState)
{
    Vort::Reverb r (4);
    auto msg = [] (const char* a, float v) { olv::OSCMessage m (a); m.addFloat (v); return m; };
    EXPECT_TRUE (send (r, msg ("/tr0", 0.01f)));
    // Out-of-range numbers are clamped and the message still counts as accepted. NaN, sent further
    // down, has no nearest limit and is refused.
    EXPECT_FLOAT_EQ (r.getDecayParameters().tr0, 0.1f);
    EXPECT_TRUE (send (r, msg ("/fh", 50000.0f)));
    EXPECT_FLOAT_EQ (r.getDecayParameters().fh, 20000.0f);
    EXPECT_FALSE (send (r, msg ("/trl", std::nanf (""))));
    olv::OSCMessage air ("/air");
    air.addInt (2);
    EXPECT_TRUE (send (r, air));
    EXPECT_FALSE (r.isAirEnabled()); // only 1 means true
    olv::OSCMessage airOn ("/air/enable");
    airOn.addBool (true);
    EXPECT_TRUE (send (r, airOn));
    EXPECT_TRUE (r.isAirEnabled());
    EXPECT_TRUE (send (r, msg ("/air/freq", 20000.0f)));
    // The sample rate sets this limit: 44100 / sqrt (10) = 13945.6 Hz, below the 20000 asked for.
    EXPECT_NEAR (r.getAirFrequency(), 44100.0 / std::sqrt (10.0), 0.01);
    olv::OSCMessage three ("/delays");
    for (int i = 0; i < 3; ++i)
        three.addFloat (60.0f);
    EXPECT_FALSE (send (r, three));
    olv::OSCMessage count ("/numdelays");
    count.addInt (4);
    EXPECT_TRUE (send (r, count));

    const olv::OSCBundle state = r.getState();
    const char* addresses[] = { "/numdelays", "/delays", "/air/enable", "/air/freq", "/infinite" };
    // A wrong size ends the test here, before the loop and the bundle access could index past the
    // end.
    ASSERT_EQ (state.size(), 6u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (state.getElements()[i].getMessage().getAddressText(), addresses[i]);
    ASSERT_TRUE (state.getElements()[5].isBundle());
    EXPECT_EQ (state.getElements()[5].getBundle().size(), 6u);
}

TEST (Reverb, LongHostBlocksMatchShortWorkBuffers)
{
    olvtest::Channels in;
    for (unsigned c = 0; c < 4; ++c)
        in.push_back (olvtest::noise (12000, 60 + c));
    olvtest::RunOptions options;
    // 300 is not a multiple of 64, so it ends on a partial sub-block, and 2048 is well above the
    // 512 samples used elsewhere.
    options.blockLengths = { 1024, 300, 2048 };
    EXPECT_TRUE (olvtest::sameOutputAfterUnitBufferSize ([] { return std::make_unique<Vort::Reverb> (4); }, in, options));
}
