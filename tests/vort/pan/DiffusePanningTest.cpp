// Tests of space/pan/DiffusePanning.h.

#include "space/pan/DiffusePanning.h"

#include "tests/olv/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace Vort;

// Compares the static gain matrix of DiffusePanning with an independent model of it. The model
// goes from referencePermutation through groupsOf to feeds, which says whether an input reaches a
// loudspeaker; each loudspeaker then shares unit power equally among its inputs. The real gains
// are measured by impulseResponses, which sends an impulse through one input at a time, and are
// checked against hand-made tables, the model and the stored gains. The remaining tests verify
// that positions and interpolation settings leave the matrix alone and that processing allocates
// no memory.
constexpr float kTol = 1e-6f; // single-precision products and one square root

/** The loudspeaker permutation, typed in from the table of the design. */
std::vector<unsigned> referencePermutation (unsigned m)
{
    switch (m)
    {
        case 4: return { 1, 2, 3, 0 };
        case 6: return { 1, 2, 3, 5, 4, 0 };
        case 8: return { 6, 1, 2, 3, 5, 4, 7, 0 };
        case 12: return { 11, 10, 0, 4, 3, 7, 9, 8, 6, 2, 1, 5 };
        case 16: return { 11, 15, 12, 10, 0, 4, 13, 3, 7, 9, 14, 8, 6, 2, 1, 5 };
        default: break;
    }
    // Sizes without a table entry use a rotation by one: m = 5 gives 1, 2, 3, 4, 0.
    std::vector<unsigned> p (m);
    for (unsigned k = 0; k < m; ++k)
        p[k] = (k + 1) % m;
    return p;
}

/** The groups that loudspeaker j takes. */
std::set<unsigned> groupsOf (unsigned j, unsigned m)
{
    const auto p = referencePermutation (m);
    std::set<unsigned> groups;
    // From four loudspeakers up, each takes exactly one group. With fewer, the four groups are
    // dealt out in turn and one loudspeaker may hold several: for m = 3 the permutation is 1, 2,
    // 0, so loudspeaker 1 gets groups 0 and 3.
    if (m >= 4)
        groups.insert (p[j] % 4);
    else
        for (unsigned r = 0; r < 4; ++r)
            if (p[r % m] == j)
                groups.insert (r);
    return groups;
}

/** Input i feeds loudspeaker j when group 3 - (i mod 4) is one of j's. */
bool feeds (unsigned i, unsigned j, unsigned m)
{
    // For m = 4, loudspeaker 0 has group 1, so it takes the inputs with i mod 4 = 2, that is 2 and
    // 6 out of eight.
    return groupsOf (j, m).count (3 - i % 4) != 0;
}

/** gains[i][j] measured by feeding a unit impulse into input i alone. */
std::vector<std::vector<float>> impulseResponses (DiffusePanning& pan, unsigned n, unsigned m, bool accumulate)
{
    // The first frame carries the gain; the other three must be zero, which would expose any ramp
    // or delay.
    constexpr unsigned kFrames = 4;
    std::vector<std::vector<float>> in (n, std::vector<float> (kFrames, 0.0f));
    std::vector<std::vector<float>> out (m, std::vector<float> (kFrames, 0.0f));
    // These pointers are taken once, so the loops below refill the buffers in place and must not
    // resize them.
    std::vector<float*> inPtr (n), outPtr (m);
    for (unsigned i = 0; i < n; ++i)
        inPtr[i] = in[i].data();
    for (unsigned j = 0; j < m; ++j)
        outPtr[j] = out[j].data();

    std::vector<std::vector<float>> gains (n, std::vector<float> (m, 0.0f));
    for (unsigned i = 0; i < n; ++i)
    {
        // Clears the impulse of the previous input, so that only input i is heard.
        for (auto& c : in)
            std::fill (c.begin(), c.end(), 0.0f);
        in[i][0] = 1.0f;
        for (auto& c : out)
            std::fill (c.begin(), c.end(), accumulate ? 0.0f : 7.0f); // stale data that process must replace
        if (accumulate)
            pan.processAccumulate (outPtr.data(), inPtr.data(), kFrames);
        else
            pan.process (outPtr.data(), inPtr.data(), kFrames);
        for (unsigned j = 0; j < m; ++j)
        {
            gains[i][j] = out[j][0];
            for (unsigned t = 1; t < kFrames; ++t)
                EXPECT_EQ (out[j][t], 0.0f) << "static gains have no memory";
        }
    }
    return gains;
}

//==============================================================================
struct Case
{
    const char* name;
    unsigned n, m;
    // The outer index is the loudspeaker. An empty list means that it must stay silent, as for two
    // of the four outputs in n2_m4.
    std::vector<std::vector<unsigned>> inputsOf; // per loudspeaker
    // One over the square root of the number of inputs per loudspeaker: 0.7071 for two, 0.4472 for
    // five.
    float gain;
};

class DiffusePanningCases : public ::testing::TestWithParam<Case> {};

TEST_P (DiffusePanningCases, LoudspeakersTakeTheGroupsOfTheTable)
{
    const Case& c = GetParam();
    DiffusePanning pan (c.n, c.m);
    const auto g = impulseResponses (pan, c.n, c.m, false);
    for (unsigned j = 0; j < c.m; ++j)
        for (unsigned i = 0; i < c.n; ++i)
        {
            const bool expected = std::find (c.inputsOf[j].begin(), c.inputsOf[j].end(), i) != c.inputsOf[j].end();
            EXPECT_NEAR (g[i][j], expected ? c.gain : 0.0f, kTol) << "input " << i << " loudspeaker " << j;
        }
}

// Rows worked out by hand from the construction.
const Case cases[] = {
    { "n8_m4", 8, 4, { { 2, 6 }, { 1, 5 }, { 0, 4 }, { 3, 7 } }, 0.70710678f },
    { "n8_m8", 8, 8, { { 1, 5 }, { 2, 6 }, { 1, 5 }, { 0, 4 }, { 2, 6 }, { 3, 7 }, { 0, 4 }, { 3, 7 } }, 0.70710678f },
    { "n4_m5", 4, 5, { { 2 }, { 1 }, { 0 }, { 3 }, { 3 } }, 1.0f },
    { "n2_m4", 2, 4, { {}, { 1 }, { 0 }, {} }, 1.0f },
    { "n5_m1", 5, 1, { { 0, 1, 2, 3, 4 } }, 0.44721360f },
};

INSTANTIATE_TEST_SUITE_P (DiffusePanning, DiffusePanningCases, ::testing::ValuesIn (cases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (DiffusePanning, EveryFedLoudspeakerGetsUnitPowerFromItsGroups)
{
    for (unsigned n = 1; n <= 16; ++n)
        for (unsigned m = 1; m <= 16; ++m)
        {
            SCOPED_TRACE ("n = " + std::to_string (n) + ", m = " + std::to_string (m));
            DiffusePanning pan (n, m);
            const auto g = impulseResponses (pan, n, m, false);
            const auto ga = impulseResponses (pan, n, m, true);
            const auto& stored = pan.getGains();
            for (unsigned j = 0; j < m; ++j)
            {
                unsigned fed = 0;
                for (unsigned i = 0; i < n; ++i)
                    fed += feeds (i, j, m) ? 1 : 0;
                // A loudspeaker without inputs expects 0, which also avoids dividing by zero. With
                // n = 5 and m = 4, loudspeaker 2 takes inputs 0 and 4 and expects 0.7071 from
                // each.
                const float expected = fed > 0 ? 1.0f / std::sqrt (static_cast<float> (fed)) : 0.0f;
                float energy = 0.0f;
                for (unsigned i = 0; i < n; ++i)
                {
                    EXPECT_NEAR (g[i][j], feeds (i, j, m) ? expected : 0.0f, kTol) << "i " << i << " j " << j;
                    // Accumulating into cleared outputs must give exactly the result of process.
                    EXPECT_EQ (ga[i][j], g[i][j]);
                    // Stored gains are ordered by input, then loudspeaker, hence i * m + j.
                    EXPECT_EQ (stored[i * m + j], g[i][j]);
                    energy += g[i][j] * g[i][j];
                }
                EXPECT_NEAR (energy, fed > 0 ? 1.0f : 0.0f, 1e-5f) << "loudspeaker " << j;
            }
        }
}

TEST (DiffusePanning, PositionsAndInterpolationChangeNothing)
{
    DiffusePanning pan (8, 6);
    const auto before = impulseResponses (pan, 8, 6, false);
    pan.setSourcePosition (3, olv::Point3 (2.0f, -1.0f, 0.5f), true, true);
    olv::Point3Array layout (6);
    for (unsigned j = 0; j < 6; ++j)
        layout[j] = olv::Point3 (static_cast<float> (j), 1.0f, 0.0f);
    pan.setSpeakersPositions (layout);
    pan.setInterpolationTime (250.0f);
    // The requested 250 ms is not taken over; the time stays 0 because the gains never ramp.
    EXPECT_EQ (pan.getInterpolationTime(), 0.0f);
    EXPECT_FALSE (pan.isTwoDimensional());
    EXPECT_FALSE (pan.isAmplitudePanning());
    EXPECT_EQ (impulseResponses (pan, 8, 6, false), before);
}

TEST (DiffusePanning, BlocksAllocateNothing)
{
    DiffusePanning pan (8, 4);
    // One block holds twelve channels of 64 samples: eight inputs, then four outputs, so no
    // channel overlaps another.
    std::vector<float> buf (12 * 64, 0.25f);
    std::vector<float*> in (8), out (4);
    for (unsigned i = 0; i < 8; ++i)
        in[i] = buf.data() + i * 64;
    for (unsigned j = 0; j < 4; ++j)
        out[j] = buf.data() + (8 + j) * 64;
    // Counting starts once the panner, buffer and pointer arrays exist, so only the two processing
    // calls are measured.
    olvtest::AllocationCounter counter;
    pan.process (out.data(), in.data(), 64);
    pan.processAccumulate (out.data(), in.data(), 64);
    EXPECT_EQ (counter.count(), 0u);
}
} // namespace
