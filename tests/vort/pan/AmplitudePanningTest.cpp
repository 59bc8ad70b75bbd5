// Tests of space/pan/AmplitudePanning.h through its angular, VBAP and VBIP
// panners (space/pan/AngularPanning.h, Vbap2DPanning.h, Vbip2DPanning.h).

#include "space/pan/AngularPanning.h"
#include "space/pan/Vbap2DPanning.h"
#include "space/pan/Vbip2DPanning.h"

#include "space/geometry/Layouts.h"

#include "tests/olv/support/AllocationCounter.h"

#include "dsp/common/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace Vort;

// Checks the angular, 2-D VBAP and 2-D VBIP panners through their shared AmplitudePanning
// interface. Most tests build each panner from kMakers, place sources with atAzimuth or ringOf,
// then read one source's target gains with row and compare them, or their power, with expected
// values. Target gains change as soon as a setter returns, so they need no audio. The ramp tests
// instead set a sample rate and an interpolation time and then process a constant input of 1,
// which makes each output sample equal to the gain in force at that moment.
olv::Point3 atAzimuth (double degrees, double distance = 1.0, double z = 0.0)
{
    const double a = degrees * M_PI / 180.0;
    // Sine goes to x and cosine to y, so 0 degrees is (0, 1) in front and 90 degrees is (1, 0) on
    // the right. The distance scales x and y only; z is passed through as given.
    return olv::Point3 ((float) (distance * std::sin (a)), (float) (distance * std::cos (a)), (float) z);
}

olv::Point3Array ringOf (std::initializer_list<double> azimuths, double z = 0.0)
{
    olv::Point3Array ring;
    for (double a : azimuths)
        ring.push_back (atAzimuth (a, 1.0, z));
    return ring;
}

// The gain matrix is stored source by source, with one gain per output. With 4 outputs, source 1
// occupies elements 4 to 7. The result is a copy, so a row taken before a setter call can be
// compared with one taken after it.
std::vector<float> row (const AmplitudePanning& pan, unsigned source)
{
    const auto& g = pan.getTargetGains();
    const unsigned n = pan.getNumOutputs();
    return std::vector<float> (g.begin() + source * n, g.begin() + (source + 1) * n);
}

// Sums the squared gains in double, so that the rounding of the sum stays far below the 1e-5
// tolerances used by the callers.
double power (const std::vector<float>& g)
{
    double p = 0.0;
    for (float v : g)
        p += (double) v * v;
    return p;
}

// Gain of each loudspeaker when a source is midway between two under an equal-power law: 0.7071,
// whose square is 0.5, so the pair adds up to power 1.
const float kHalf = (float) std::sqrt (0.5);

struct Maker
{
    const char* name;
    std::unique_ptr<AmplitudePanning> (*make) (unsigned, unsigned);
};
// The lambdas capture nothing, which is what lets them convert to the plain function pointer in
// Maker. A panner added here joins every test that loops over the table.
const Maker kMakers[] = {
    { "angular", [] (unsigned i, unsigned o) -> std::unique_ptr<AmplitudePanning> { return std::make_unique<AngularPanning> (i, o); } },
    { "vbap2d", [] (unsigned i, unsigned o) -> std::unique_ptr<AmplitudePanning> { return std::make_unique<Vbap2DPanning> (i, o); } },
    { "vbip2d", [] (unsigned i, unsigned o) -> std::unique_ptr<AmplitudePanning> { return std::make_unique<Vbip2DPanning> (i, o); } },
};

//==============================================================================
TEST (AngularPanning, NewPannersRenderAFrontSourceUnasked)
{
    // Default layout of 4: -45, 45, 135, -135; a front source lies between 0 and 1.
    for (const auto& m : kMakers)
    {
        // No position is set before the gains are read, so construction alone must leave both rows
        // computed.
        auto pan = m.make (2, 4);
        EXPECT_TRUE (pan->isAmplitudePanning()) << m.name;
        EXPECT_TRUE (pan->isTwoDimensional()) << m.name;
        EXPECT_FLOAT_EQ (pan->getInterpolationTime(), 30.0f) << m.name;
        for (unsigned s = 0; s < 2; ++s)
        {
            const auto g = row (*pan, s);
            EXPECT_NEAR (g[0], kHalf, 1e-5) << m.name;
            EXPECT_NEAR (g[1], kHalf, 1e-5) << m.name;
            EXPECT_NEAR (g[2], 0.0f, 1e-6) << m.name;
            EXPECT_NEAR (g[3], 0.0f, 1e-6) << m.name;
        }
        // The layout is stored as the panner's own.
        EXPECT_EQ (pan->getSpeakersPositions()[1], defaultLayout (4)[1]) << m.name;
    }
    AngularPanning mono (1, 1);
    EXPECT_EQ (row (mono, 0), std::vector<float> { 1.0f });
    // With zero outputs the gain matrix has no elements, and construction must still succeed.
    AngularPanning silent (1, 0);
    EXPECT_TRUE (silent.getTargetGains().empty());
}

TEST (AngularPanning, InterpolationTimeIsClamped)
{
    struct Case { float ms, expected; };
    // The accepted range is 0 to 200 ms. 250 and -3 are pulled to the nearest end, while 12.5 and
    // the limit 200 itself pass unchanged.
    const Case cases[] = { { 250.0f, 200.0f }, { -3.0f, 0.0f }, { 12.5f, 12.5f }, { 200.0f, 200.0f } };
    for (const auto& c : cases)
    {
        AngularPanning pan (1, 2);
        pan.setInterpolationTime (c.ms);
        EXPECT_FLOAT_EQ (pan.getInterpolationTime(), c.expected) << c.ms;
    }
}

TEST (AngularPanning, SpreadKeepsThePowerOfTheSingleDirection)
{
    for (const auto& m : kMakers)
        for (float spread : { 0.0f, 10.0f, 50.0f, 99.0f, 100.0f, 250.0f })
        {
            auto pan = m.make (1, 8);
            const olv::Point3 p = atAzimuth (20.0, 2.0);
            pan->setSourcePosition (0, p, true, false);
            const auto single = row (*pan, 0);
            // The spread is set after the position and no second setSourcePosition follows, so the
            // setter itself has to recompute the row from the stored position.
            pan->setSourceSpread (0, spread);
            // The getter reports the value limited to 100, so 250 reads back as 100.
            EXPECT_FLOAT_EQ (pan->getSourceSpread (0), std::min (spread, 100.0f));
            const auto spreadRow = row (*pan, 0);
            EXPECT_NEAR (power (spreadRow), power (single), 1e-5) << m.name << " " << spread;
            // Without spread the row must match bit for bit. Any other spread has to reach at
            // least three of the eight loudspeakers, while the power stays that of the single
            // direction.
            if (spread == 0.0f)
                EXPECT_EQ (spreadRow, single) << m.name;
            else
            {
                int nonZero = 0;
                for (float v : spreadRow)
                    nonZero += v > 1e-4f;
                EXPECT_GT (nonZero, 2) << m.name << " " << spread; // wider than one pair
            }
        }

    // 100 behaves as 99.
    Vbap2DPanning a (1, 8), b (1, 8);
    a.setSourceSpread (0, 100.0f);
    b.setSourceSpread (0, 99.0f);
    // Exact equality holds only if both spreads lead to the same computation, even though the
    // getter reports 100 for the first panner.
    EXPECT_EQ (row (a, 0), row (b, 0));
}

// Counts the evaluations of the law.
struct CountingAngular : AngularPanning
{
    using AngularPanning::AngularPanning;
    // Relies on virtual dispatch: the base class calls computeGains and lands here. Calls made
    // while the base is still being constructed do not reach this override, as the derived part
    // does not exist yet.
    void computeGains (const olv::Point3& p, float* gains, unsigned source) override
    {
        ++evaluations;
        AngularPanning::computeGains (p, gains, source);
    }
    int evaluations = 0;
};

TEST (AngularPanning, AnEqualSpreadRecomputesNothingAndANewOneRamps)
{
    CountingAngular pan (1, 4);
    pan.setSourcePosition (0, atAzimuth (10), true, false);
    const auto before = pan.getGainMatrix().getTargetGains();
    // Reset after positioning, so the counts below come from the spread setter alone.
    pan.evaluations = 0;
    pan.setSourceSpread (0, 40.0f);
    EXPECT_EQ (pan.evaluations, 8); // the direction, its opposite and six rotations
    pan.setSourceSpread (0, 40.0f);
    pan.setSourceSpread (0, -5.0f); // clamped to 0: a change
    // The repeated 40 adds nothing. -5 is limited to 0, which differs from the stored 40, and a
    // spread of 0 needs one evaluation: 8 + 1 = 9.
    EXPECT_EQ (pan.evaluations, 9);
    pan.setSourceSpread (0, 0.0f);
    EXPECT_EQ (pan.evaluations, 9);
    // Returning to spread 0 must restore the original gains exactly, with no residue of the spread
    // of 40.
    EXPECT_EQ (pan.getGainMatrix().getTargetGains(), before);

    // A new spread is a target: the first block still plays the old gains.
    pan.setSampleRateAndBufferSize (8000.0f, 16, true);
    // 100 ms at 8 kHz is about 800 samples, so the first sample after a change has hardly left the
    // old gains. That is why 0.05 is enough tolerance below.
    pan.setInterpolationTime (100.0f);
    std::vector<float> dc (16, 1.0f);
    std::vector<std::vector<float>> outs (4, std::vector<float> (16));
    float* in[] = { dc.data() };
    float* out[] = { outs[0].data(), outs[1].data(), outs[2].data(), outs[3].data() };
    pan.process (out, in, 16);
    pan.setSourceSpread (0, 80.0f);
    pan.process (out, in, 16);
    EXPECT_NEAR (outs[0][0], before[0], 0.05f);
    EXPECT_NEAR (outs[1][0], before[1], 0.05f);
}

TEST (AngularPanning, GainsOnARampAreFollowedPerSample)
{
    // A DC input: each output sample is the current gain.
    for (bool immediate : { true, false })
    {
        AngularPanning pan (1, 2); // -30, 30
        pan.setSampleRateAndBufferSize (8000.0f, 64, true);
        pan.setInterpolationTime (1.25f); // about 10 samples at 8 kHz
        // 1.25 ms at 8 kHz is 10 samples. The asserts also accept 9, and the step bound below uses
        // the length actually reported.
        const int length = pan.getGainMatrix().getRampLength();
        ASSERT_GE (length, 9);
        ASSERT_LE (length, 10);
        pan.setSourcePosition (0, atAzimuth (-30), true, false);
        std::vector<float> dc (64, 1.0f), left (64), right (64);
        float* in[] = { dc.data() };
        float* out[] = { left.data(), right.data() };
        pan.process (out, in, 64);
        EXPECT_NEAR (left[63], 1.0f, 1e-6);
        EXPECT_NEAR (right[63], 0.0f, 1e-6);

        // Jumps from the left loudspeaker to the right one, so the gains go from (1, 0) to (0, 1).
        // With immediate set, even the first sample of the next block must have the new gains.
        pan.setSourcePosition (0, atAzimuth (30), immediate, false);
        pan.process (out, in, 64);
        if (immediate)
        {
            for (unsigned s = 0; s < 64; ++s)
            {
                ASSERT_NEAR (left[s], 0.0f, 1e-6) << s;
                ASSERT_NEAR (right[s], 1.0f, 1e-6) << s;
            }
            continue;
        }
        // Ramped: monotone, each step at most one ramp increment (1/10), linear
        // within a segment, and settled on the new gains within two ramp times.
        for (unsigned s = 0; s < 64; ++s)
        {
            ASSERT_NEAR (left[s] + right[s], 1.0f, 1e-5) << s; // the gains cross linearly
            if (s > 0)
            {
                // The bound follows the reported length: 10 samples allow a step of 1/9, about
                // 0.111. The lower bound permits rounding but no movement backwards.
                ASSERT_LE (right[s] - right[s - 1], 1.0f / (float) (length - 1) + 1e-5f) << s;
                ASSERT_GE (right[s] - right[s - 1], -1e-6f) << s;
            }
        }
        EXPECT_NEAR (right[20], 1.0f, 1e-6);
        EXPECT_NEAR (right[63], 1.0f, 1e-6);
        EXPECT_LT (right[0], 0.5f);
    }
}

//==============================================================================
TEST (Vbap2DPanning, RejectedLayoutsSilenceAndAValidOneRestoresSound)
{
    for (const auto& m : kMakers)
    {
        // The two rejections and their messages belong to the VBAP setup, which the VBIP panner
        // shares, so the angular panner is left out.
        if (std::string (m.name) == "angular")
            continue;
        auto pan = m.make (2, 4);
        pan->setSourcePosition (1, atAzimuth (100), true, false);

        struct Step { const char* name; olv::Point3Array layout; const char* message; };
        olv::Point3Array tilted = ringOf ({ -45, 45, 135, -135 });
        // Raising a single loudspeaker off the common plane is enough for a rejection.
        tilted[2].z = 0.5f;
        const Step steps[] = {
            { "notPlanar", tilted, "cannot build a 2-D vbap: the loudspeaker setup is not planar." },
            { "originOutside", ringOf ({ -60, -20, 20, 60 }),
              "invalid setup for vbap 2d: the reference position must be inside the speaker setup." },
        };
        for (const auto& step : steps)
        {
            try
            {
                pan->setSpeakersPositions (step.layout);
                ADD_FAILURE() << m.name << " " << step.name;
            }
            catch (const olv::Exception& e)
            {
                EXPECT_EQ (e.getMessage(), step.message) << m.name << " " << step.name;
            }
            // After the exception the panner must be silent for all sources, rather than keep the
            // gains of the earlier layout.
            for (float g : pan->getTargetGains())
                EXPECT_EQ (g, 0.0f) << m.name << " " << step.name;
            EXPECT_EQ (pan->getSpeakersPositions()[1], step.layout[1]); // stored anyway
        }

        // A valid layout recomputes the rows from the stored sources: source 0 still in front,
        // source 1 still at 100 degrees.
        pan->setSpeakersPositions (ringOf ({ 0, 90, 180, -90 }));
        const auto g0 = row (*pan, 0), g1 = row (*pan, 1);
        EXPECT_NEAR (g0[0], 1.0f, 1e-5) << m.name;
        EXPECT_GT (g1[1], 0.9f) << m.name; // 100 degrees: mostly the loudspeaker at 90
        EXPECT_GT (g1[2], 0.05f) << m.name;
    }
}

TEST (Vbap2DPanning, KeepsTheBaseSettingsItDoesNotUse)
{
    Vbap2DPanning pan (1, 4);
    pan.setItdScaling (50.0f);
    pan.setDelayInterpolationModeByName ("linear");
    EXPECT_EQ (pan.getDelayInterpolationMode(), olv::Delay::allpass);
    // The setters are accepted without effect: the scaling still reads 100 after being given 50,
    // and the mode stays allpass after "linear" was requested.
    EXPECT_EQ (pan.getItdScaling(), 100.0f);
    EXPECT_EQ (pan.getNormalization(), olv::Ambisonics::Normalization::SN3D);
    EXPECT_EQ (&pan.getHrtfInfos(), &HrtfInfos::getDefault());
    EXPECT_FALSE (pan.loadHrtf ("kemar"));
    EXPECT_TRUE (pan.isSetupValid());
}

TEST (Vbap2DPanning, UnitPowerOverEveryAzimuthOnRandomRings)
{
    std::mt19937 random (5);
    for (const auto& m : kMakers)
        for (unsigned n = 3; n <= 12; ++n)
        {
            olv::Point3Array ring;
            std::uniform_real_distribution<double> jitter (-0.3, 0.3);
            // The jitter is at most 0.3 of a step either way, so neighbours stay at least 0.4 of a
            // step apart, 12 degrees for n = 12, and no two loudspeakers share an angle.
            for (unsigned k = 0; k < n; ++k)
                ring.push_back (atAzimuth ((k + jitter (random)) * 360.0 / n, 1.5));
            // Shuffling breaks the link between output index and angle, so the panners cannot
            // depend on the layout being given in order.
            std::shuffle (ring.begin(), ring.end(), random);
            auto pan = m.make (1, n);
            pan->setSpeakersPositions (ring);
            for (int a = 0; a < 360; ++a)
            {
                pan->setSourcePosition (0, atAzimuth (a, 3.0, 0.7), false, false);
                EXPECT_NEAR (power (row (*pan, 0)), 1.0, 1e-5) << m.name << " n " << n << " az " << a;
            }
        }
}

TEST (Vbap2DPanning, LayoutAndSourceChangesAllocateNothing)
{
    for (const auto& m : kMakers)
    {
        auto pan = m.make (4, 8);
        pan->setSourceSpread (2, 30.0f);
        const olv::Point3Array other = ringOf ({ 10, 50, 95, 140, 180, -140, -95, -50 });
        // The panner, the new layout and the first spread are made before counting starts. Source
        // 2 already has a spread, so the calls below also cover the spread computation.
        olvtest::AllocationCounter counter;
        pan->setSpeakersPositions (other);
        pan->setSourcePosition (1, atAzimuth (33), false, false);
        pan->setSourcePosition (2, atAzimuth (-120), true, false);
        pan->setSourceSpread (3, 12.0f);
        pan->setInterpolationTime (50.0f);
        EXPECT_EQ (counter.count(), 0u) << m.name;
    }
}
} // namespace
