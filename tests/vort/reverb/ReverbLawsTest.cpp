/*
 * Checks the formulas behind the reverb as plain functions, without rendering audio. Decay
 * parameters and a line's delay give the shelf gains of one pass, the delays together give the
 * input gain, and further laws set glide times, sub-block lengths and air absorption. Expected
 * values are worked numbers or closed forms, and the edge cases pin where each law is clamped.
 */
#include "space/reverb/ReverbLaws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Vort;

TEST (ReverbLaws, DecayParametersClampAndDefaults)
{
    const ReverbDecayParameters d;
    EXPECT_FLOAT_EQ (d.tr0, 1.995f);
    EXPECT_FLOAT_EQ (d.trh, 0.5f);
    EXPECT_FLOAT_EQ (d.fh, 8000.0f);

    // Arguments run tr0, trl, trm, trh, fl, fh. Only trh = 3 is within its range; the others land
    // on their bounds.
    const ReverbDecayParameters c (0.0f, 0.05f, -1.0f, 3.0f, 1.0f, 30000.0f);
    EXPECT_FLOAT_EQ (c.tr0, 0.1f);
    EXPECT_FLOAT_EQ (c.trl, 0.1f);
    EXPECT_FLOAT_EQ (c.trm, 0.1f);
    EXPECT_FLOAT_EQ (c.trh, 3.0f);
    EXPECT_FLOAT_EQ (c.fl, 10.0f);
    EXPECT_FLOAT_EQ (c.fh, 20000.0f);

    const olv::OSCBundle state = d.getState();
    const char* addresses[] = { "/tr0", "/trl", "/trm", "/trh", "/fl", "/fh" };
    // Fatal on a mismatch, since the loop below indexes six elements; their order is checked too.
    ASSERT_EQ (state.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (state.getElements()[i].getMessage().getAddressText(), addresses[i]);
}

TEST (ReverbLaws, DecayShelfOfAFiftyMillisecondLine)
{
    // -60 dB per tr0 x trband: a 50 ms line with tr0 1.995 s loses 60 x 0.05 / 1.995 dB per pass.
    const ReverbDecayParameters d;
    const olv::HLShelfParameters s = reverbDecayShelf (0.05f, d.tr0, d);
    EXPECT_NEAR (s.Gl, -1.504f, 5e-4f);
    EXPECT_NEAR (s.Gm, -1.504f, 5e-4f);
    // The default trh of 0.5 halves the decay time of the highs, which doubles their loss per
    // pass: 1.504 becomes 3.008 dB.
    EXPECT_NEAR (s.Gh, -3.008f, 5e-4f);
    EXPECT_FLOAT_EQ (s.G0, 0.0f);
    EXPECT_FLOAT_EQ (s.fl, 250.0f);
    EXPECT_FLOAT_EQ (s.fh, 8000.0f);
    EXPECT_NEAR (reverbSpeedOfSound * 0.05f, 17.16f, 1e-4f);

    // Infinite: practically flat.
    const olv::HLShelfParameters flat = reverbDecayShelf (1.5f, reverbInfiniteDecaySeconds, d);
    EXPECT_LT (std::fabs (flat.Gh), 1e-5f);
    // Lines beyond 1.5 s count as 1.5000001 s.
    EXPECT_FLOAT_EQ (reverbDecayShelf (9.0f, 1.0f, d).Gm, -60.0f * 1.5000001f);
}

TEST (ReverbLaws, InputGainFromTheLoopEnergy)
{
    // S = sum 10^(-6 d / tr0); g = sqrt (n / S - 1), closed form in double.
    const std::vector<float> lines = { 0.05291f, 0.0712f, 0.0934f, 0.1187f };
    // For 1.995 s the four terms are about 0.693, 0.611, 0.524 and 0.440, so S = 2.267 and g =
    // sqrt (4 / 2.267 - 1) = 0.87. A longer tr0 brings S closer to 4 and g closer to 0.
    for (float tr0 : { 0.5f, 1.995f, 8.0f })
    {
        double S = 0.0;
        for (float d : lines)
            S += std::pow (10.0, -6.0 * d / tr0);
        const double g = std::sqrt (4.0 / S - 1.0);
        EXPECT_NEAR (reverbLoopEnergy (lines.data(), 4, tr0), S, 1e-5 * S) << tr0;
        EXPECT_NEAR (reverbInputGain (lines.data(), 4, tr0), g, 1e-3 * g) << tr0;
    }
    // A decay so long that S reaches n: g is held at 1e-3.
    EXPECT_FLOAT_EQ (reverbInputGain (lines.data(), 4, 1.0e9f), reverbMinimumInputGain);
    // tr0 of 100 s (the attribute's top) stays above the bound.
    EXPECT_GT (reverbInputGain (lines.data(), 4, 100.0f), reverbMinimumInputGain);
}

TEST (ReverbLaws, Tr0GlideDurations)
{
    struct Case { const char* name; float from, to, ms; };
    // The rising cases fit 1000 ms per second of change, held between 500 and 5000 ms: +2 s gives
    // 2000, +10 s stops at 5000, +0.2 s is raised to 500. The fall from 4 to 2 s takes 50 ms. A
    // negative result means no glide, and only its sign is checked.
    const Case cases[] = {
        { "2 to 4 s", 2.0f, 4.0f, 2000.0f },
        { "2 to 12 s", 2.0f, 12.0f, 5000.0f },
        { "2 to 2.2 s", 2.0f, 2.2f, 500.0f },
        { "4 to 2 s", 4.0f, 2.0f, 50.0f },
        { "0.005 s: none", 2.0f, 2.005f, -1.0f },
        { "-0.005 s: none", 2.0f, 1.995f, -1.0f },
    };
    for (const Case& c : cases)
    {
        const float ms = reverbTr0GlideMs (c.from, c.to);
        if (c.ms < 0)
            EXPECT_LT (ms, 0.0f) << c.name;
        else
            EXPECT_NEAR (ms, c.ms, 0.01f) << c.name;
    }
}

TEST (ReverbLaws, SubBlocksAndLowestDelay)
{
    EXPECT_EQ (reverbSubBlockLimit (52.91f, 44100.0f), 64u); // eight sub-blocks per 512
    EXPECT_NEAR (reverbLowestDelayMs (44100.0f), 1.4512f, 1e-4f); // 64 samples
    // The round trip through milliseconds must not lose a sample and come out as 63.
    EXPECT_EQ (reverbSubBlockLimit (reverbLowestDelayMs (44100.0f), 44100.0f), 64u);
    EXPECT_NEAR (reverbLowestDelayMs (96000.0f), 0.6667f, 1e-4f);
    // 0.6667 ms is 29.4 samples at 44.1 kHz, rounded down so that a sub-block is no longer than
    // the delay.
    EXPECT_EQ (reverbSubBlockLimit (reverbLowestDelayMs (96000.0f), 44100.0f), 29u);
    EXPECT_EQ (reverbSubBlockLimit (0.0f, 44100.0f), 1u);
}

TEST (AirAbsorptionLaw, GainsFromDistanceAndCutoff)
{
    struct Case { const char* name; float distance, cutoff, Gh; };
    // Gh is -0.002 dB per metre at 1 kHz and grows with the square of the cutoff: 10 m at 10 kHz
    // gives 10 x 0.002 x 100 = 2 dB of loss. The distance counts by magnitude, up to 100 m.
    const Case cases[] = {
        { "10 m at 10 kHz", 10.0f, 10000.0f, -2.0f },
        { "100 m", 100.0f, 10000.0f, -20.0f },
        { "1000 m held at 100 m", 1000.0f, 10000.0f, -20.0f },
        { "negative distance", -10.0f, 10000.0f, -2.0f },
        { "1 m at 1 kHz", 1.0f, 1000.0f, -0.002f },
        { "17.16 m at 5 kHz", 17.16f, 5000.0f, -17.16f * 0.002f * 25.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        const olv::HLShelfParameters s = airAbsorptionShelf (c.distance, c.cutoff);
        EXPECT_NEAR (s.Gh, c.Gh, 1e-5f * std::fabs (c.Gh) + 1e-7f);
        EXPECT_NEAR (s.Gm, c.Gh * 0.001f, 1e-8f + 1e-5f * std::fabs (c.Gh) * 0.001f);
        EXPECT_FLOAT_EQ (s.G0, 0.0f);
        EXPECT_FLOAT_EQ (s.Gl, 0.0f);
        EXPECT_FLOAT_EQ (s.fh, c.cutoff);
        // The same square law at a frequency sqrt (1000) lower gives a thousandth of the loss,
        // which is the Gm checked above; for 10 kHz, fl is about 316 Hz.
        EXPECT_NEAR (s.fl, c.cutoff / std::sqrt (1000.0), 1e-3);
    }
    // The cutoff is held at the sample rate over sqrt (10); lower values pass unchanged and
    // negative ones become 0.
    EXPECT_NEAR (airAbsorptionCutoff (20000.0f, 44100.0f), 44100.0 / std::sqrt (10.0), 0.01); // 13945.6
    EXPECT_NEAR (airAbsorptionCutoff (20000.0f, 44100.0f), 13945.7f, 0.1f);
    EXPECT_FLOAT_EQ (airAbsorptionCutoff (10000.0f, 44100.0f), 10000.0f);
    EXPECT_FLOAT_EQ (airAbsorptionCutoff (-5.0f, 44100.0f), 0.0f);
}
