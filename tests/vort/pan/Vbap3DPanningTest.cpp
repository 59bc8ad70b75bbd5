// Tests of 3-D VBAP and VBIP (space/pan/VectorBasedPanning.h, VbapPanning.h, VbipPanning.h).

#include "PanLawSupport.h"

#include "../../olv/support/AllocationCounter.h"

#include "dsp/common/Exception.h"
#include "space/pan/VbapPanning.h"
#include "space/pan/VbipPanning.h"

#include <gtest/gtest.h>

#include <memory>
#include <cstdio>
#include <string>

namespace
{
using namespace Vort;
using namespace pantest;

// Single-precision triplet inversion and normalisation: a few ulps.
constexpr double kTol = 1e-5;

/** The gain-weighted sum of the loudspeaker directions, power p of the
    gains (1 for VBAP, 2 for VBIP), normalised. */
olv::Point3 weightedDirection (const std::vector<float>& g, const olv::Point3Array& layout, int power)
{
    double x = 0, y = 0, z = 0;
    for (size_t k = 0; k < g.size(); ++k)
    {
        // VBIP gains are square roots of the direction weights, so they are squared before the
        // sum.
        const double w = power == 1 ? g[k] : (double) g[k] * g[k];
        const olv::Point3& l = layout[k];
        // Dividing by the length takes the loudspeaker distance out, so the 3 m octahedron is
        // judged like the 1 m one.
        const double len = std::sqrt ((double) l.x * l.x + (double) l.y * l.y + (double) l.z * l.z);
        x += w * l.x / len;
        y += w * l.y / len;
        z += w * l.z / len;
    }
    // All-zero gains would make this 0 and the result NaN; the callers assert unit power first,
    // which stops the test before that.
    const double len = std::sqrt (x * x + y * y + z * z);
    return { (float) (x / len), (float) (y / len), (float) (z / len) };
}

// The layout is held as a function pointer, so the array is made when a test calls it and not
// together with the static table.
struct LayoutCase
{
    const char* name;
    olv::Point3Array (*layout)();
};

// A function pointer carries no default arguments, so the radius has to be bound in a wrapper
// without parameters.
olv::Point3Array octahedron1() { return octahedron (1.0f); }
olv::Point3Array octahedron3() { return octahedron (3.0f); }
olv::Point3Array equalArea16() { return olv::Point3Array::makeEqualAreaSphere (16); }

const LayoutCase layouts[] = {
    { "octahedron", octahedron1 }, { "octahedron_3m", octahedron3 }, { "cube", cube }, { "equal_area_16", equalArea16 },
};

class Vbap3DLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P (Vbap3DLayouts, GainsPointAtTheSourceWithUnitPower)
{
    const olv::Point3Array layout = GetParam().layout();
    const auto n = (unsigned) layout.size();
    VbapPanning vbap (1, n);
    VbipPanning vbip (1, n);
    vbap.setSpeakersPositions (layout);
    vbip.setSpeakersPositions (layout);
    for (const auto& d : randomDirections (2000, 7))
    {
        const olv::Point3 p = d * 2.5f; // the distance does not matter
        const auto ga = gainsAt (vbap, p);
        const auto gi = gainsAt (vbip, p);
        ASSERT_NEAR (sumOfSquares (ga), 1.0, kTol);
        ASSERT_NEAR (sumOfSquares (gi), 1.0, kTol);
        for (unsigned k = 0; k < n; ++k)
        {
            // The sign needs its own check: the sum of squares is the same for a gain of -0.5 as
            // for 0.5.
            ASSERT_GE (ga[k], 0.0f);
            ASSERT_GE (gi[k], 0.0f);
        }
        const olv::Point3 wa = weightedDirection (ga, layout, 1), wi = weightedDirection (gi, layout, 2);
        // For unit vectors the dot product is the cosine of the angle between them, and a cosine
        // above 1 - 1e-5 means an error below about 0.26 degrees.
        ASSERT_GT (wa.x * d.x + wa.y * d.y + wa.z * d.z, 1.0 - kTol) << d.x << " " << d.y << " " << d.z;
        ASSERT_GT (wi.x * d.x + wi.y * d.y + wi.z * d.z, 1.0 - kTol) << d.x << " " << d.y << " " << d.z;
    }
}

TEST_P (Vbap3DLayouts, GainsMoveContinuously)
{
    // A tilted great circle in 0.01 degree steps.
    const olv::Point3Array layout = GetParam().layout();
    VbapPanning vbap (1, (unsigned) layout.size());
    VbipPanning vbip (1, (unsigned) layout.size());
    vbap.setSpeakersPositions (layout);
    vbip.setSpeakersPositions (layout);
    for (AmplitudePanning* pan : { (AmplitudePanning*) &vbap, (AmplitudePanning*) &vbip })
    {
        // At step 0 the circle below passes (0, 0.94, 0.34), an elevation of about 20 degrees, so
        // the first comparison starts from a neighbouring direction.
        std::vector<float> previous = gainsAt (*pan, aed (0, 20));
        // 36000 steps of 0.01 degree make one full turn, so the circle closes on its start.
        for (int step = 1; step <= 36000; ++step)
        {
            const double a = step * 0.01 * M_PI / 180.0;
            const olv::Point3 p ((float) std::sin (a), (float) (std::cos (a) * 0.94), (float) (std::cos (a) * 0.34));
            const auto g = gainsAt (*pan, p);
            // The bound must allow for the square root in VBIP, which is steep near 0: a weight
            // growing from 0 to 1.7e-4, about one step in radians, already moves the gain by
            // 0.013. A wrong triplet at a boundary would give a far larger jump.
            for (size_t k = 0; k < g.size(); ++k)
                ASSERT_LE (std::fabs (g[k] - previous[k]), 0.1f) << "step " << step << " output " << k;
            previous = g;
        }
    }
}

// The generator turns the name field into the test suffix; GoogleTest accepts letters, digits and
// underscores there, and each name must be unique.
INSTANTIATE_TEST_SUITE_P (Vbap3DPanning, Vbap3DLayouts, ::testing::ValuesIn (layouts),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (Vbap3DPanning, OctahedronClosedForms)
{
    // On the octahedron the triplet of a direction is its three axis
    // loudspeakers: VBAP gains |p_i| / |p|; VBIP sqrt (|p_i| / sum |p_j|).
    struct Row { olv::Point3 p; unsigned a, b; float ga, gb; };
    const float h = (float) std::sqrt (0.5);
    // Equal a and b mean a single active loudspeaker. The rows also fix the output order: 0 is +x,
    // 2 is +y, 3 is -y, 4 is +z and 5 is -z. On an axis or midway between two axes both laws give
    // the same gains, so one table serves both.
    const Row rows[] = {
        { { 0, 0, 1 }, 4, 4, 1.0f, 1.0f },
        { { 0, 0, -3 }, 5, 5, 1.0f, 1.0f },
        { { 1, 1, 0 }, 0, 2, h, h },
        { { 0, -1, 1 }, 3, 4, h, h },
    };
    for (const auto& r : rows)
        for (bool intensity : { false, true })
        {
            std::unique_ptr<VectorBasedPanning> pan;
            if (intensity)
                pan.reset (new VbipPanning (1, 6));
            else
                pan.reset (new VbapPanning (1, 6));
            pan->setSpeakersPositions (octahedron());
            const auto g = gainsAt (*pan, r.p);
            for (unsigned k = 0; k < 6; ++k)
            {
                const float expected = k == r.a ? r.ga : k == r.b ? r.gb : 0.0f;
                EXPECT_NEAR (g[k], expected, kTol) << (intensity ? "vbip" : "vbap") << " output " << k;
            }
        }
    // Away from the middle the two forms differ: p = (1, 2, 0).
    VbapPanning vbap (1, 6);
    VbipPanning vbip (1, 6);
    vbap.setSpeakersPositions (octahedron());
    vbip.setSpeakersPositions (octahedron());
    // Here |p| is sqrt (5) and the sum of the coordinates is 3: VBAP gives 0.447 and 0.894, VBIP
    // 0.577 and 0.816.
    const auto ga = gainsAt (vbap, { 1, 2, 0 });
    const auto gi = gainsAt (vbip, { 1, 2, 0 });
    EXPECT_NEAR (ga[0], 1 / std::sqrt (5.0), kTol);
    EXPECT_NEAR (ga[2], 2 / std::sqrt (5.0), kTol);
    EXPECT_NEAR (gi[0], std::sqrt (1 / 3.0), kTol);
    EXPECT_NEAR (gi[2], std::sqrt (2 / 3.0), kTol);
}

// Unlike the 2-D law, where the origin ends in two equal gains, the 3-D panner must give exact
// zeros.
TEST (Vbap3DPanning, SourceAtTheOriginIsSilent)
{
    VbapPanning pan (1, 6);
    pan.setSpeakersPositions (octahedron());
    for (float g : gainsAt (pan, { 0, 0, 0 }))
        EXPECT_EQ (g, 0.0f);
}

// A new panner reports a valid setup although it has no triplets yet: all gains are 0 and the info
// holds the two heading lines alone.
TEST (Vbap3DPanning, DefaultLayoutIsSilentUntilASetupIsGiven)
{
    for (unsigned n : { 3u, 5u, 8u, 12u })
    {
        VbapPanning pan (1, n);
        EXPECT_TRUE (pan.isSetupValid());
        for (float g : gainsAt (pan, aed (20, 10)))
            EXPECT_EQ (g, 0.0f) << n;
        std::vector<olv::String> lines;
        pan.getInfoLines (lines);
        EXPECT_EQ (lines.size(), 2u) << n;
    }
}

TEST (Vbap3DPanning, PlanarLayoutIsRejectedThenASolidOnePlays)
{
    olv::Point3Array ring (6);
    for (unsigned k = 0; k < 6; ++k)
        ring[k] = aed (60.0 * k, 0);
    VbapPanning pan (1, 6);
    // A playing layout comes first, so that the rejection has to clear its triplets: if they were
    // kept, output 4 would still give 1 after the exception.
    pan.setSpeakersPositions (octahedron());
    ASSERT_NEAR (gainsAt (pan, { 0, 0, 1 })[4], 1.0f, kTol);

    try
    {
        pan.setSpeakersPositions (ring);
        // FAIL leaves the test at once, so the checks below run only after the expected exception.
        FAIL() << "a planar layout was accepted";
    }
    catch (const olv::Exception& e)
    {
        EXPECT_EQ (std::string (e.getMessage()), "cannot build a 3-D vbap : the loudspeaker setup is planar.");
    }
    EXPECT_FALSE (pan.isSetupValid());
    // The panner stays usable after the exception: it can be asked for gains and answers with
    // silence.
    for (float g : gainsAt (pan, { 0, 0, 1 }))
        EXPECT_EQ (g, 0.0f);

    // An accepted layout makes the panner valid again.
    pan.setSpeakersPositions (octahedron (2.0f));
    EXPECT_TRUE (pan.isSetupValid());
    EXPECT_NEAR (gainsAt (pan, { 0, 0, 1 })[4], 1.0f, kTol);
}

TEST (Vbap3DPanning, RingOfEightIsRejected)
{
    olv::Point3Array ring (8);
    for (unsigned k = 0; k < 8; ++k)
        ring[k] = aed (45.0 * k, 0, 2);
    // Here the ring is the first layout given, so the rejection does not depend on an earlier
    // accepted one. The VBIP panner reports the same text as VBAP.
    VbipPanning pan (2, 8);
    try
    {
        pan.setSpeakersPositions (ring);
        FAIL() << "a planar layout was accepted";
    }
    catch (const olv::Exception& e)
    {
        EXPECT_EQ (std::string (e.getMessage()), "cannot build a 3-D vbap : the loudspeaker setup is planar.");
    }
    EXPECT_FALSE (pan.isSetupValid());
    olv::Point3Array solid (8);
    // Two squares, one at elevation 40 and one at -40, turned by 45 degrees against each other: k
    // = 1 gives azimuth 90 above, k = 5 gives 135 below.
    for (unsigned k = 0; k < 8; ++k)
        solid[k] = aed (90.0 * (k % 4) + 45.0 * (k / 4), k < 4 ? 40 : -40);
    pan.setSpeakersPositions (solid);
    EXPECT_NEAR (sumOfSquares (gainsAt (pan, aed (10, 5))), 1.0, kTol);
}

TEST (Vbap3DPanning, ALaterLayoutOfTheSameCountAllocatesNothing)
{
    VbapPanning pan (3, 16);
    const olv::Point3Array sphere = olv::Point3Array::makeEqualAreaSphere (16);
    pan.setSpeakersPositions (sphere);
    olv::Point3Array turned (16);
    // Turning and scaling give new positions for all loudspeakers, so the second setup cannot pass
    // as a repeat of the first.
    for (unsigned k = 0; k < 16; ++k)
        turned[k] = sphere[k].rotatedZ (0.3f) * 2.0f;
    // The counter starts after the first setup and after turned is built, since both may allocate.
    olvtest::AllocationCounter counter;
    pan.setSpeakersPositions (turned);
    // The loop takes the three sources in turn, through azimuths 0 to 323 and elevations -10 to 9.
    for (int step = 0; step < 20; ++step)
        pan.setSourcePosition (step % 3, aed (step * 17.0, step - 10.0), false);
    // The count is read before gainsAt, whose returned vector would add allocations of its own.
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_NEAR (sumOfSquares (gainsAt (pan, aed (33, 12))), 1.0, kTol);
}

TEST (Vbap3DPanning, InfoLinesListTheTriplets)
{
    VbapPanning pan (1, 8);
    pan.setSpeakersPositions (cube());
    std::vector<olv::String> lines;
    pan.getInfoLines (lines);
    ASSERT_EQ (lines.size(), 2u + 12u); // two triangles per face
    EXPECT_EQ (std::string (lines[0]), "panning type : null");
    EXPECT_EQ (std::string (lines[1]), "panning subtype : direct");
    for (size_t i = 2; i < lines.size(); ++i)
    {
        const std::string line (lines[i]);
        unsigned k = 0, a = 0, b = 0, c = 0;
        // Whitespace in a sscanf format matches any amount of it, even none, so this call just
        // extracts the numbers; the exact spacing is checked by the comparison that follows.
        ASSERT_EQ (std::sscanf (line.c_str(), "Triplet #%u : %u %u %u", &k, &a, &b, &c), 4) << line;
        // Numbering starts at 1, so lines[2] is triplet #1, and the line ends with a space.
        EXPECT_EQ (line, "Triplet #" + std::to_string (i - 1) + " : " + std::to_string (a) + " " + std::to_string (b)
                             + " " + std::to_string (c) + " ");
        // Loudspeakers are listed from 1, not 0, and in rising order within a triplet, which also
        // rules out a repeated one.
        EXPECT_TRUE (1 <= a && a < b && b < c && c <= 8) << line;
    }
}
} // namespace
