// The continuous panner: the ring of horizontal directions, the weights of
// the two enclosing directions, reloads on a change of interval, several
// sources summed.

#include "BinauralTestSupport.h"

#include "space/pan/BinauralPanningContinuous.h"
#include "space/pan/Vbap2DPanning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
using namespace Vort;

/** A horizontal point at a navigation azimuth (degrees) and distance. */
olv::Point3 at (double azimuth, double d = 1.5)
{
    // Azimuth 0 is in front on +y and grows towards the right: 90 degrees gives (1.5, 0, 0).
    const double a = azimuth * M_PI / 180.0;
    return olv::Point3 ((float) (d * std::sin (a)), (float) (d * std::cos (a)), 0.0f);
}

TEST (BinauralContinuous, RingOfTheBuiltInSet)
{
    BinauralPanningContinuous pan (1, 2);
    const auto& ring = pan.getVirtualSpeakers();
    ASSERT_EQ (ring.size(), 72u);
    std::vector<long> azimuths;
    for (const auto& p : ring)
    {
        EXPECT_LE (std::abs (p.z), 0.1f);
        azimuths.push_back (std::lround (p.getAzimuth()));
    }
    // After sorting, 71 gaps of 5 degrees cover 355, which leaves 5 for the gap that closes the
    // ring. A direction taken twice would give a gap of 0 and fail.
    std::sort (azimuths.begin(), azimuths.end());
    for (std::size_t k = 1; k < azimuths.size(); ++k)
        EXPECT_EQ (azimuths[k] - azimuths[k - 1], 5);
    ASSERT_NE (pan.getVirtualPanner(), nullptr);
    EXPECT_TRUE (pan.getVirtualPanner()->isSetupValid());
}

TEST (BinauralContinuous, SourcesStartLoaded)
{
    BinauralPanningContinuous pan (2, 2);
    for (unsigned i = 0; i < 2; ++i)
    {
        // The constructor has to leave each source with two points chosen, gains at rest and no
        // filter or delay change waiting, so that the first block starts without a fade.
        const auto& v = pan.getVoice (i);
        EXPECT_GE (v.pointA, 0);
        EXPECT_GE (v.pointB, 0);
        EXPECT_FALSE (v.gainA.isRamping());
        EXPECT_NEAR (v.gainA.getCurrentValue() + v.gainB.getCurrentValue(), 1.1f, 1e-5f); // (0, 1, 0) on a ring direction
        for (const HrtfFiltering* f : { &v.leftA, &v.leftB, &v.rightA, &v.rightB })
        {
            EXPECT_FALSE (f->getCascade().hasPendingChange());
            EXPECT_FALSE (f->getDelay().getDelayRamp().isRamping());
        }
    }
}

TEST (BinauralContinuous, WeightsOfTheTwoDirections)
{
    // VBAP between ring directions 5 degrees apart, phi into the interval:
    // g1 = sin (5 - phi) / sin 5, g2 = sin phi / sin 5, weights g^2 / (g1^2 + g2^2),
    // each at least 0.1.
    auto weights = [] (double phi) {
        // The common divisor sin 5 is left out because it cancels in the weights. At 1.25 degrees
        // they are about 0.900 and 0.100, just above the floor; at 4 degrees 0.059 and 0.941, and
        // the first is raised to 0.1. The sum may therefore exceed 1.
        const double r = M_PI / 180.0, g1 = std::sin ((5.0 - phi) * r), g2 = std::sin (phi * r);
        const double e = g1 * g1 + g2 * g2;
        return std::pair<float, float> ((float) std::max (0.1, g1 * g1 / e), (float) std::max (0.1, g2 * g2 / e));
    };
    struct Case { double azimuth; float a, b; };
    // With ring directions at multiples of 5, 32.5 and -87.5 lie in the middle of an interval, and
    // 174 lies 4 degrees past 170.
    const Case cases[] = { { 30.0, 1.0f, 0.1f }, { 32.5, 0.5f, 0.5f }, { -87.5, 0.5f, 0.5f },
                           { 31.25, weights (1.25).first, weights (1.25).second },
                           { 174.0, weights (4.0).first, weights (4.0).second } };
    EXPECT_NEAR (weights (2.5).first, 0.5f, 1e-6f);
    for (const auto& c : cases)
    {
        BinauralPanningContinuous pan (1, 2);
        pan.setSourcePosition (0, at (c.azimuth), false);
        const auto& v = pan.getVoice (0);
        const float wa = v.gainA.getTargetValue(), wb = v.gainB.getTargetValue();
        // The weight of the nearer direction first.
        EXPECT_NEAR (std::max (wa, wb), std::max (c.a, c.b), 1e-4f) << c.azimuth;
        EXPECT_NEAR (std::min (wa, wb), std::min (c.a, c.b), 1e-4f) << c.azimuth;
        // Even exactly on a ring direction, as at 30 degrees, the second point is a different one.
        EXPECT_NE (v.pointA, v.pointB);
    }
}

TEST (BinauralContinuous, ReloadsOnlyOnAChangeOfInterval)
{
    BinauralPanningContinuous pan (1, 2);
    pan.setSourcePosition (0, at (31.0), false);
    const auto& v = pan.getVoice (0);
    const int32_t a = v.pointA, b = v.pointB;
    bintest::Buffers x (1, 2, 1024);
    // Running 1024 samples lets the load for 31 degrees finish; otherwise its pending change would
    // be taken for one caused by the next move.
    bintest::runBlocks (x, 256, [&] (float** o, float** i, unsigned n) { pan.process (o, i, n); });
    // 31 and 33 degrees both lie between 30 and 35, so only the weights move.
    pan.setSourcePosition (0, at (33.0), false);
    EXPECT_EQ (v.pointA, a);
    EXPECT_EQ (v.pointB, b);
    EXPECT_FALSE (v.leftA.getCascade().hasPendingChange());
    EXPECT_FALSE (v.rightB.getCascade().hasPendingChange());
    EXPECT_TRUE (v.gainA.isRamping() || v.gainB.isRamping());
    // 36 lies between 35 and 40. The direction at 35 belongs to both intervals, so one filter pair
    // may stay as it is, and the checks ask only that one of the two changes.
    pan.setSourcePosition (0, at (36.0), false);
    EXPECT_TRUE (v.pointA != a || v.pointB != b);
    EXPECT_TRUE (v.leftA.getCascade().hasPendingChange() || v.leftB.getCascade().hasPendingChange());
}

TEST (BinauralContinuous, SeveralSourcesAreTheSumOfTheirSingleRenders)
{
    const olv::Point3 positions[] = { at (-40.0), at (100.0, 0.8) };
    const std::size_t length = 4096;
    std::mt19937 gen (9);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    std::vector<std::vector<float>> signals (2, std::vector<float> (length));
    for (auto& s : signals)
        for (auto& v : s)
            v = d (gen);

    BinauralPanningContinuous both (2, 2);
    bintest::Buffers all (2, 2, length);
    for (unsigned i = 0; i < 2; ++i)
    {
        both.setSourcePosition (i, positions[i], false);
        all.in[i] = signals[i];
    }
    // The single renders below use the same block length, so gains that ramp by block run alike in
    // both.
    bintest::runBlocks (all, 256, [&] (float** o, float** i, unsigned n) { both.process (o, i, n); });

    std::vector<std::vector<double>> sum (2, std::vector<double> (length, 0.0));
    for (unsigned i = 0; i < 2; ++i)
    {
        BinauralPanningContinuous one (1, 2);
        one.setSourcePosition (0, positions[i], false);
        bintest::Buffers b (1, 2, length);
        b.in[0] = signals[i];
        bintest::runBlocks (b, 256, [&] (float** o, float** in, unsigned n) { one.process (o, in, n); });
        for (unsigned ch = 0; ch < 2; ++ch)
            for (std::size_t n = 0; n < length; ++n)
                sum[ch][n] += b.out[ch][n];
    }
    for (unsigned ch = 0; ch < 2; ++ch)
    {
        // Without a level check, two silent renders would agree and pass.
        EXPECT_GT (bintest::maxAbs (all.out[ch]), 0.01);
        for (std::size_t n = 0; n < length; ++n)
            ASSERT_NEAR (all.out[ch][n], sum[ch][n], 1e-5) << ch << " " << n; // one float addition apart
    }

    // A muted single source is still rendered; an inactive one is not.
    BinauralPanningContinuous muted (1, 2);
    // This differs from the direct panner, whose muted single source gives 0.
    muted.setSourceMuted (0, true);
    bintest::Buffers m (1, 2, 1024);
    m.in[0] = std::vector<float> (signals[0].begin(), signals[0].begin() + 1024);
    bintest::runBlocks (m, 256, [&] (float** o, float** i, unsigned n) { muted.process (o, i, n); });
    EXPECT_GT (bintest::maxAbs (m.out[0]), 0.01);
}
} // namespace
