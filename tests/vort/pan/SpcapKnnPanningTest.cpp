// Tests of SPCAP and KNN panning (space/pan/SPCAmplitudePanning.h, KnnPanning.h).

#include "PanLawSupport.h"

#include "../../olv/support/AllocationCounter.h"
#include "space/pan/KnnPanning.h"
#include "space/pan/SPCAmplitudePanning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>

namespace
{
using namespace Vort;
using namespace pantest;

constexpr double kTol = 2e-6; // single-precision sums over at most 16 loudspeakers

olv::Point3Array ring (std::initializer_list<double> azimuths)
{
    olv::Point3Array a (azimuths.size());
    size_t k = 0;
    for (double az : azimuths)
        a[k++] = aed (az, 0);
    return a;
}

//==============================================================================
TEST (SpcapKnnPanning, SpcapSquareClosedForm)
{
    SPCAmplitudePanning pan (1, 4);
    pan.setSpeakersPositions (ring ({ -45, 45, 135, -135 }));
    // Each weight sums the cardioid (1 + cos d) / 2 over the layout: 1 for the loudspeaker itself,
    // 0.5 for each neighbour at 90 degrees and 0 for the opposite one, 2 in all.
    for (unsigned k = 0; k < 4; ++k)
        EXPECT_NEAR (pan.getSpeakerWeight (k), 2.0f, kTol);
    // The source is on loudspeaker 1, so the cardioids are 1, 0.5, 0.5 and 0. Their power is 1.5,
    // and 1 / sqrt (1.5) equals 2 / sqrt (6).
    const auto g = gainsAt (pan, aed (45, 30, 4)); // elevation and distance are ignored
    EXPECT_NEAR (g[1], 2 / std::sqrt (6.0), kTol);
    EXPECT_NEAR (g[0], 1 / std::sqrt (6.0), kTol);
    EXPECT_NEAR (g[2], 1 / std::sqrt (6.0), kTol);
    EXPECT_NEAR (g[3], 0.0, 1e-3); // cos of pi in single precision
}

TEST (SpcapKnnPanning, SpcapCoincidentLoudspeakersShareEqually)
{
    SPCAmplitudePanning pan (1, 3);
    pan.setSpeakersPositions (ring ({ 20, 20, -100 }));
    EXPECT_NEAR (pan.getSpeakerWeight (0), pan.getSpeakerWeight (1), kTol);
    const auto g = gainsAt (pan, aed (60, 0));
    // Both see the source at the same angle and have the same weight, so the gains must be equal
    // to the bit.
    EXPECT_EQ (g[0], g[1]);
    EXPECT_NEAR (sumOfSquares (g), 1.0, kTol);
}

TEST (SpcapKnnPanning, SpcapSingleLoudspeakerOppositeGetsFullGain)
{
    // Every cardioid is 0 there: each loudspeaker gets 1 / sqrt (L).
    SPCAmplitudePanning pan (1, 1);
    pan.setSpeakersPositions (ring ({ 0 }));
    const olv::Point3 behind { 0, -1, 0 };
    EXPECT_EQ (gainsAt (pan, behind)[0], 1.0f);
    // At 90 degrees the cardioid is 0.5, and normalising a single gain to unit power brings it
    // back to 1.
    EXPECT_NEAR (gainsAt (pan, aed (90, 0))[0], 1.0f, kTol);
}

TEST (SpcapKnnPanning, SpcapEnergyAndContinuity)
{
    SPCAmplitudePanning pan (1, 7);
    pan.setSpeakersPositions (ring ({ -30, 0, 30, 90, 150, -150, -90 }));
    std::vector<float> previous = gainsAt (pan, aed (0, 0));
    // One full turn in steps of 0.01 degrees, ending where it began. A change of 0.1 within one
    // step can only be a jump in the law.
    for (int step = 1; step <= 36000; ++step)
    {
        const auto g = gainsAt (pan, aed (step * 0.01, 0));
        ASSERT_NEAR (sumOfSquares (g), 1.0, kTol);
        for (size_t k = 0; k < g.size(); ++k)
            ASSERT_LE (std::fabs (g[k] - previous[k]), 0.1f);
        previous = g;
    }
}

//==============================================================================
/** The k nearest by brute force, gains 1 / distance of unit power. */
std::vector<double> referenceKnn (const olv::Point3& p, const olv::Point3Array& layout, unsigned k)
{
    // Works in double precision and sorts all the distances, so it shares no search structure with
    // the panner.
    const unsigned n = (unsigned) layout.size();
    std::vector<double> d (n);
    for (unsigned j = 0; j < n; ++j)
    {
        const double dx = p.x - layout[j].x, dy = p.y - layout[j].y, dz = p.z - layout[j].z;
        d[j] = std::sqrt (dx * dx + dy * dy + dz * dz);
    }
    std::vector<unsigned> order (n);
    std::iota (order.begin(), order.end(), 0u);
    std::sort (order.begin(), order.end(), [&] (unsigned a, unsigned b) { return d[a] < d[b]; });
    // The same clamp the panner is expected to apply: 0 counts as 1, and more than n as n.
    k = std::min (std::max (k, 1u), n);
    std::vector<double> g (n, 0.0);
    double power = 0;
    for (unsigned j = 0; j < k; ++j)
    {
        // The floor keeps the gain finite when the source sits exactly on a loudspeaker.
        g[order[j]] = 1 / std::max (d[order[j]], 1e-10);
        power += g[order[j]] * g[order[j]];
    }
    // Distances 1 and 2 give raw gains 1 and 0.5 with power 1.25, and so 0.894 and 0.447 after
    // this.
    for (double& v : g)
        v /= std::sqrt (power);
    return g;
}

TEST (SpcapKnnPanning, KnnMatchesBruteForceNearest)
{
    // A fixed seed gives the same layouts and positions on each run.
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> coordinate (-3.0f, 3.0f);
    for (unsigned n : { 2u, 5u, 9u, 16u })
    {
        olv::Point3Array layout (n);
        for (auto& s : layout)
            s = { coordinate (rng), coordinate (rng), coordinate (rng) };
        KnnPanning pan (1, n);
        pan.setSpeakersPositions (layout);
        EXPECT_FALSE (pan.isTwoDimensional());
        // Goes past both ends of the valid range, 1 to n, to reach the clamp.
        for (unsigned k = 0; k <= n + 2; ++k)
        {
            pan.setSourceNeighbourCount (0, k);
            EXPECT_EQ (pan.getSourceNeighbourCount (0), std::min (std::max (k, 1u), n));
            for (int trial = 0; trial < 40; ++trial)
            {
                // Sources range over twice the extent of the layout, so they fall both among the
                // loudspeakers and outside them.
                const olv::Point3 p { coordinate (rng) * 2, coordinate (rng) * 2, coordinate (rng) * 2 };
                const auto g = gainsAt (pan, p);
                const auto expected = referenceKnn (p, layout, k);
                for (unsigned j = 0; j < n; ++j)
                    ASSERT_NEAR (g[j], expected[j], kTol) << "n " << n << " k " << k << " output " << j;
                ASSERT_NEAR (sumOfSquares (g), 1.0, kTol);
            }
        }
    }
}

TEST (SpcapKnnPanning, KnnClosedForms)
{
    KnnPanning pan (1, 4);
    pan.setSpeakersPositions (ring ({ -45, 45, 135, -135 }));
    EXPECT_TRUE (pan.isTwoDimensional());
    // The neighbour count has not been set yet and is 1: the nearest loudspeaker, at 45 degrees,
    // takes everything.
    auto g = gainsAt (pan, aed (40, 0)); // k = 1
    EXPECT_EQ (g[1], 1.0f);
    EXPECT_EQ (g[0] + g[2] + g[3], 0.0f);
    pan.setSourceNeighbourCount (0, 2);
    // Straight ahead is equally far from -45 and 45 degrees, so the two share the power equally.
    g = gainsAt (pan, aed (0, 0, 1));
    EXPECT_NEAR (g[0], std::sqrt (0.5), kTol);
    EXPECT_NEAR (g[1], std::sqrt (0.5), kTol);
    // On a loudspeaker: almost all of it there.
    g = gainsAt (pan, aed (135, 0));
    EXPECT_NEAR (g[2], 1.0f, 1e-6f);

    // One loudspeaker: always 1, without a tree.
    KnnPanning one (1, 1);
    // No layout is set here; the single output gets full gain wherever the source is.
    EXPECT_EQ (gainsAt (one, { 3, -2, 1 })[0], 1.0f);
}

TEST (SpcapKnnPanning, KnnMovingSourcesAllocateNothing)
{
    KnnPanning pan (2, 16);
    pan.setSpeakersPositions (olv::Point3Array::makeEqualAreaSphere (16));
    pan.setSourceNeighbourCount (0, 3);
    pan.setSourceNeighbourCount (1, 16);
    // Moves each source once before counting, so that only repeated moves are measured.
    gainsAt (pan, { 1, 0, 0 }, 0);
    gainsAt (pan, { 1, 0, 0 }, 1);
    olvtest::AllocationCounter counter;
    for (int step = 0; step < 100; ++step)
    {
        pan.setSourcePosition (0, aed (step * 3.6, 10), false);
        pan.setSourcePosition (1, aed (-step * 3.6, -20), false);
        // Cycles through 1 to 5 neighbours, which also goes above the 3 set before the count
        // began.
        pan.setSourceNeighbourCount (0, 1 + step % 5);
    }
    EXPECT_EQ (counter.count(), 0u);
}
} // namespace
