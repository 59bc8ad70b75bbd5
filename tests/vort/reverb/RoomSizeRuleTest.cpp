// The room-size rule (space/reverb/RoomSizeRule.h): golden values, a float32
// numpy reference over the whole volume range, and the sweep's invariants.

#include "space/reverb/RoomSizeRule.h"

#include "FixtureRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
struct Proposal
{
    float es, ee, ed, cs, ce, cd, rs, md;
};

Proposal propose (std::uint32_t n, float v, float t)
{
    Proposal p {};
    Vort::computeTimeStructureFromRoomSize (n, v, t, p.es, p.ee, p.ed, p.cs, p.ce, p.cd, p.rs, p.md);
    return p;
}

/** Distance in units in the last place between two finite floats. */
long ulpDistance (float a, float b)
{
    auto key = [] (float x) {
        std::int32_t i;
        std::memcpy (&i, &x, sizeof i);
        return i < 0 ? static_cast<long> (std::numeric_limits<std::int32_t>::min()) - i : static_cast<long> (i);
    };
    return std::labs (key (a) - key (b));
}

struct GoldenCase
{
    const char* name;
    std::uint32_t n;
    float v, t;
    Proposal expected;
};

// Values to two decimals, worked by hand from the rule's definition.
const GoldenCase goldenCases[] = {
    { "n8_V2000", 8, 2000.0f, 1.995f, { 22.96f, 35.78f, 0.52f, 32.20f, 76.36f, 0.59f, 68.73f, 0.89f } },
    // Cluster start raised to early start + 1; density at the floor.
    { "n8_V10", 8, 10.0f, 1.995f, { 1.53f, 2.53f, 0.40f, 2.53f, 7.28f, 0.40f, 6.55f, 0.20f } },
    // Cluster end capped at 300.
    { "n8_V15000", 8, 15000.0f, 1.995f, { 7.98f, 97.98f, 0.46f, 88.18f, 300.0f, 0.50f, 349.36f, 3.13f } },
    // Bounds doubled, preferred value kept.
    { "n16_V15000", 16, 15000.0f, 1.995f, { 7.98f, 97.98f, 0.47f, 88.18f, 300.0f, 0.50f, 349.36f, 6.27f } },
    // A short decay lowers the preferred density, the times unchanged.
    { "n8_V2000_T03", 8, 2000.0f, 0.3f, { 22.96f, 35.78f, 0.44f, 32.20f, 76.36f, 0.46f, 68.73f, 0.44f } },
};

class RoomSizeGolden : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P (RoomSizeGolden, MatchesWorkedValuesToTwoDecimals)
{
    const auto& c = GetParam();
    const auto p = propose (c.n, c.v, c.t);
    constexpr float tol = 0.005f + 1e-4f; // two decimals, plus float noise at the rounding edge
    EXPECT_NEAR (p.es, c.expected.es, tol);
    EXPECT_NEAR (p.ee, c.expected.ee, tol);
    EXPECT_NEAR (p.ed, c.expected.ed, tol);
    EXPECT_NEAR (p.cs, c.expected.cs, tol);
    EXPECT_NEAR (p.ce, c.expected.ce, tol);
    EXPECT_NEAR (p.cd, c.expected.cd, tol);
    EXPECT_NEAR (p.rs, c.expected.rs, tol);
    EXPECT_NEAR (p.md, c.expected.md, tol);
}

INSTANTIATE_TEST_SUITE_P (Table, RoomSizeGolden, ::testing::ValuesIn (goldenCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (RoomSizeRule, MatchesFloat32ReferenceWithinTwoUlp)
{
    // fixtures/make-room-size-fixtures.py: the same steps in numpy float32.
    // Each step is one correctly rounded operation in both, so only the
    // printed-and-parsed representation (9 digits, exact for float) and a
    // possible different libm sqrt path separate them: 2 ulp.
    const auto rows = reverbtest::readRows ("room_size_rule.csv");
    ASSERT_EQ (rows.size(), 15u * 37u * 3u);
    for (const auto& row : rows)
    {
        ASSERT_EQ (row.size(), 11u);
        const auto n = static_cast<std::uint32_t> (row[0]);
        const auto p = propose (n, static_cast<float> (row[1]), static_cast<float> (row[2]));
        const float got[] = { p.es, p.ee, p.ed, p.cs, p.ce, p.cd, p.rs, p.md };
        for (int k = 0; k < 8; ++k)
            EXPECT_LE (ulpDistance (got[k], static_cast<float> (row[3 + k])), 2)
                << "n " << n << " V " << row[1] << " T " << row[2] << " field " << k << ": " << got[k]
                << " vs " << row[3 + k];
    }
}

TEST (RoomSizeRule, SweepKeepsTheStructureInOrder)
{
    for (std::uint32_t n = 2; n <= 16; ++n)
        for (const float t : { 0.1f, 1.995f, 30.0f })
            for (float v = 10.0f; v <= 15000.0f; v += 37.0f)
            {
                const auto p = propose (n, v, t);
                SCOPED_TRACE (::testing::Message() << "n " << n << " V " << v << " T " << t);
                EXPECT_GE (p.es, 1.0f);
                EXPECT_LE (p.es, 120.0f);
                EXPECT_GE (p.ee, p.es + 1.0f);
                EXPECT_GE (p.cs, p.es + 1.0f);
                if (p.ce < 300.0f)
                {
                    EXPECT_GE (p.ce, std::fmax (p.cs + 1.0f, p.ee));
                }
                EXPECT_GE (p.rs, p.cs);
                EXPECT_LE (p.rs, 500.0f);
                EXPECT_GE (p.md, 0.2f);
                for (const float d : { p.ed, p.cd })
                {
                    EXPECT_GE (d, 0.1f);
                    EXPECT_LE (d, 0.9f);
                }
            }
}

TEST (RoomSizeRule, RangeEndingAtTheFloorGivesLowestDistributions)
{
    // n = 1: hi = 2 d / 2 = d. At this volume the reverb starts 200 ms after
    // the cluster, so hi is 0.2 exactly and the rule puts the density at 0.2
    // (the constraint later raises it to lo = 0.3): the
    // ratio of density to range would be 0/0, a NaN that no limit catches.
    const float v = 11483.4521f;
    const auto p = propose (1, v, 1.995f);
    ASSERT_EQ (Vort::computeModalDensityBounds (1.995f, p.rs - p.cs, 1, 3.0f).hi, 0.2f);
    EXPECT_EQ (p.ed, 0.4f);
    EXPECT_EQ (p.cd, 0.4f);

    // Below 0.2 the range gives the same: every volume for n = 1.
    for (float w = 10.0f; w <= 15000.0f; w += 1.0f)
    {
        const auto q = propose (1, w, 1.995f);
        if (Vort::computeModalDensityBounds (1.995f, q.rs - q.cs, 1, 3.0f).hi <= 0.2f)
        {
            EXPECT_EQ (q.ed, 0.4f) << w;
            EXPECT_EQ (q.cd, 0.4f) << w;
        }
    }
}

TEST (RoomSizeRule, ConstraintLengthensTheClusterInWholeSteps)
{
    // Early section 30 ms long; the cluster 10.5 ms: lengthened by 20 steps.
    Vort::TimeStructure ts (10.0f, 40.0f, 0.5f, 7.0f, 40.0f, 50.5f, 0.5f, 100.0f, 1.0f);
    Vort::constrainTimeStructure (ts, 1.995f, 8);
    EXPECT_FLOAT_EQ (ts.clusterEndMs, 70.5f);
    EXPECT_EQ (ts.earlyFourth, 7.0f);

    // A cluster end that 1 ms steps can never move ends, at its limit.
    for (const float ce : { -std::numeric_limits<float>::infinity(), -1.0e30f })
    {
        Vort::TimeStructure far (10.0f, 40.0f, 0.5f, 0.0f, 40.0f, ce, 0.5f, 100.0f, 1.0f);
        Vort::constrainTimeStructure (far, 1.995f, 8);
        EXPECT_FLOAT_EQ (far.clusterEndMs, 70.0f);
    }
}

TEST (RoomSizeRule, ModalDensityBoundsFollowTheirFormulas)
{
    // n = 8, D = 100 ms: lo = 12 * 0.1 = 1.2, hi = 72 * 0.1 / 2 = 3.6,
    // mid = (448 / 6000 + 0.1) * 8 = 1.397333.
    const auto b = Vort::computeModalDensityBounds (1.995f, 100.0f, 8, 3.0f);
    EXPECT_NEAR (b.lo, 1.2f, 1e-6f);
    EXPECT_NEAR (b.hi, 3.6f, 1e-6f);
    EXPECT_NEAR (b.m, 1.3973333f, 1e-6f); // min (T, hi, mid) = mid, above lo and T / 4
    // A long decay: the quarter of T wins over every limit.
    EXPECT_NEAR (Vort::computeModalDensityBounds (30.0f, 100.0f, 8, 3.0f).m, 7.5f, 1e-6f);
    // A short one: raised to lo.
    EXPECT_NEAR (Vort::computeModalDensityBounds (0.5f, 100.0f, 8, 3.0f).m, 1.2f, 1e-6f);
}
} // namespace
