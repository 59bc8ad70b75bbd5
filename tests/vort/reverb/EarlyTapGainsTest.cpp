/*
 * Checks the function that computes the signed gains of a row of early taps from a shape, a delay
 * spread and the caller's random generator. Up to eight taps the gains follow closed forms, and
 * neither the spread nor the normalisation changes them. In the larger sets a random factor moves
 * each magnitude by up to 5 percent, so those tests check bounds or compare calls whose generators
 * start from the same seed.
 */
#include "space/reverb/EarlyTapGains.h"

#include "FixtureRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr float kPartTol = 1.0e-4f;  // the expected gains are given to four decimals
constexpr float kFloatTol = 2.0e-5f; // relative; float32 script vs powf

// Each call starts a fresh generator, so equal arguments and seed give equal gains and two calls
// can be compared with each other.
std::vector<float> gainsOf (unsigned n, float shape, float spread, bool normalise, uint32_t seed = 0)
{
    olv::Vector<float> g;
    olv::CRandom random (seed);
    Vort::computeEarlyTapGains (g, n, shape, spread, normalise, random);
    return std::vector<float> (g.begin(), g.end());
}
} // namespace

TEST (EarlyTapGains, EightTapsFollowTheShapeLaws)
{
    // Closed forms: w_i = ((8 - i) / 8)^e or ((i + 1) / 8)^e, scaled to sum 8, times the signs.
    const float signs[8] = { -1, 1, 1, -1, -1, -1, 1, 1 };
    // The linear weights 8/8, 7/8, ... 1/8 add up to 4.5. Scaled by 8 / 4.5 they run from 1.7778
    // down to 0.2222; the linear rise is the same list read backwards.
    const float falling[8] = { 1.7778f, 1.5556f, 1.3333f, 1.1111f, 0.8889f, 0.6667f, 0.4444f, 0.2222f };
    struct Case { const char* name; float shape; float magnitude[8]; };
    const Case cases[] = {
        { "shape 0: first tap only", 0.0f, { 8, 0, 0, 0, 0, 0, 0, 0 } },
        { "shape 0.25: linear fall", 0.25f, { falling[0], falling[1], falling[2], falling[3], falling[4], falling[5], falling[6], falling[7] } },
        { "shape 0.5: flat", 0.5f, { 1, 1, 1, 1, 1, 1, 1, 1 } },
        { "shape 0.75: linear rise", 0.75f, { falling[7], falling[6], falling[5], falling[4], falling[3], falling[2], falling[1], falling[0] } },
        { "shape 1: last tap only", 1.0f, { 0, 0, 0, 0, 0, 0, 0, 8 } },
        { "shape below 0 clamped", -3.0f, { 8, 0, 0, 0, 0, 0, 0, 0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (bool normalise : { false, true }) // no normalisation up to 8 taps
        {
            // With more taps a spread of 10 ms would scale some of them by 0.1; with eight it must
            // have no effect.
            const std::vector<float> g = gainsOf (8, c.shape, 10.0f, normalise);
            ASSERT_EQ (g.size(), 8u);
            for (int i = 0; i < 8; ++i)
                EXPECT_NEAR (g[i], signs[i] * c.magnitude[i], kPartTol) << "tap " << i;
        }
    }
}

TEST (EarlyTapGains, WeightsSumToTheTapCount)
{
    for (unsigned n : { 1u, 2u, 5u, 8u })
        for (float shape : { 0.0f, 0.1f, 0.25f, 0.4f, 0.5f, 0.6f, 0.75f, 0.9f, 1.0f })
        {
            const std::vector<float> g = gainsOf (n, shape, 40.0f, true);
            double total = 0.0;
            for (float x : g)
                total += std::fabs (x);
            EXPECT_NEAR (total, n, 1e-4 * n) << "n " << n << ", shape " << shape;
        }
}

TEST (EarlyTapGains, SpanFactorAndNormalisationFromNineTaps)
{
    // 12 taps, span 20 ms or less: taps 1, 4, 7, 10 scaled by 0.1, all by sqrt (12 / 8.4).
    const std::vector<float> plain = gainsOf (12, 0.5f, 10.0f, false, 7);
    // The same seed gives both calls the same random factors, so they differ by the normalisation
    // alone.
    const std::vector<float> norm = gainsOf (12, 0.5f, 10.0f, true, 7);
    // 8.4 is the sum of the twelve nominal magnitudes, eight of 1 and four of 0.1, so k is about
    // 1.195.
    const float k = std::sqrt (12.0f) / std::sqrt (8.4f);
    for (unsigned i = 0; i < 12; ++i)
    {
        const bool scaled = i % 3 == 1;
        const float magnitude = std::fabs (plain[i]);
        // The random factor runs from 0.95 to just under 1.05, and a scaled tap has a tenth of
        // both limits.
        EXPECT_GE (magnitude, scaled ? 0.095f : 0.95f) << i;
        EXPECT_LT (magnitude, scaled ? 0.105f : 1.05f) << i;
        EXPECT_NEAR (norm[i], plain[i] * k, 1e-6f) << i;
    }
    // 16 taps: 1, 2, 5, 6, 9, 10, 13, 14; 9 to 11 taps: none (M = 2).
    const std::vector<float> g16 = gainsOf (16, 0.5f, 0.0f, false);
    // 0.2 lies between the largest scaled magnitude, 0.105, and the smallest plain one, 0.95, so
    // it tells them apart whatever the random factors are.
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ (std::fabs (g16[i]) < 0.2f, i % 4 == 1 || i % 4 == 2) << i;
    const std::vector<float> g10 = gainsOf (10, 0.5f, 0.0f, false);
    for (float x : g10)
        EXPECT_GE (std::fabs (x), 0.95f);

    // The span factor: 0.1 below 20 ms, linear up to 1 at 60 ms and beyond.
    struct Case { float spread, factor; };
    // Between the two limits the factor is 0.1 + 0.9 * (spread - 20) / 40, so 40 ms gives 0.55.
    for (const Case& c : { Case { -5.0f, 0.1f }, Case { 19.9f, 0.1f }, Case { 20.0f, 0.1f },
                           Case { 40.0f, 0.55f }, Case { 60.0f, 1.0f }, Case { 500.0f, 1.0f } })
        EXPECT_NEAR (Vort::earlyTapSpanFactor (c.spread), c.factor, 1e-6f) << c.spread;
}

TEST (EarlyTapGains, RandomFactorsComeFromTheCallersGenerator)
{
    // Two calls on one generator differ; two generators with one seed agree.
    olv::CRandom random (0);
    olv::Vector<float> first, second;
    Vort::computeEarlyTapGains (first, 12, 0.5f, 60.0f, true, random);
    Vort::computeEarlyTapGains (second, 12, 0.5f, 60.0f, true, random);
    EXPECT_NE (first, second);
    // The first set came from a new generator with seed 0, which is also the default of gainsOf,
    // so the two must be equal.
    EXPECT_EQ (gainsOf (12, 0.5f, 60.0f, true), std::vector<float> (first.begin(), first.end()));
}

TEST (EarlyTapGains, MatchesTheFloat32Script)
{
    // fixtures/make-delgen-fixtures.py: one CRandom (0) across the rows, in order.
    const auto rows = reverbtest::readRows ("early_tap_gains.csv");
    ASSERT_FALSE (rows.empty());
    // The generator lives outside the loop because a row goes on from the draws of the rows before
    // it. Skipping or reordering rows would change later gains.
    olv::CRandom random (0);
    for (const auto& row : rows)
    {
        const unsigned n = static_cast<unsigned> (row[0]);
        SCOPED_TRACE ("n " + std::to_string (n) + ", shape " + std::to_string (row[1]) + ", spread "
                      + std::to_string (row[2]) + ", normalise " + std::to_string (row[3]));
        olv::Vector<float> g;
        Vort::computeEarlyTapGains (g, n, (float) row[1], (float) row[2], row[3] != 0.0, random);
        ASSERT_EQ (g.size() + 4, row.size());
        // The small absolute part leaves some tolerance where the expected gain is 0.
        for (unsigned i = 0; i < n; ++i)
            EXPECT_NEAR (g[i], row[4 + i], std::fabs (row[4 + i]) * kFloatTol + 1e-7) << "tap " << i;
    }
}
