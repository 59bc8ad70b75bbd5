// The engine's structure: channel folding, configuration, panner choice,
// count limits, the early pair's width and the time-structure clamps.

#include "EngineFixture.h"

#include "space/geometry/Layouts.h"
#include "space/pan/AngularPanning.h"
#include "space/pan/DiffusePanning.h"
#include "space/pan/Vbap2DPanning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
using namespace enginetest;
using Vort::OrvelVerb;

//==============================================================================
struct FoldCase
{
    const char* name;
    unsigned destination, source;
};

class OrvelVerbFoldChannels : public ::testing::TestWithParam<FoldCase>
{
};

// Reference: destination channel c = gain x the sum of the source channels
// (i mod m) over every i < max(d, m) with i mod d = c. The first of those
// (i = c) replaces what the channel held when c < min(d, m); a destination
// channel past the source count is only ever added to.
TEST_P (OrvelVerbFoldChannels, WritesThenAddsEveryChannel)
{
    const FoldCase& c = GetParam();
    constexpr unsigned n = 5;
    constexpr float gain = 0.5f;
    olv::AudioBuffer<float> source (c.source, n), destination (c.destination, n);
    for (unsigned ch = 0; ch < c.source; ++ch)
        for (unsigned k = 0; k < n; ++k)
            source.getChannel (ch)[k] = (float) (ch + 1) + 0.01f * (float) k;
    for (unsigned ch = 0; ch < c.destination; ++ch)
        std::fill_n (destination.getChannel (ch), n, 1000.0f); // stale content, must be replaced

    OrvelVerb::foldChannels (destination, source, gain);

    const unsigned count = std::max (c.destination, c.source);
    for (unsigned ch = 0; ch < c.destination; ++ch)
        for (unsigned k = 0; k < n; ++k)
        {
            double expected = ch < std::min (c.destination, c.source) ? 0.0 : 1000.0;
            for (unsigned i = ch; i < count; i += c.destination)
                expected += gain * ((double) (i % c.source + 1) + 0.01 * k);
            EXPECT_NEAR (destination.getChannel (ch)[k], expected, 1e-6 * std::fabs (expected) + 1e-6) << "channel " << ch << " sample " << k;
        }
}

const FoldCase foldCases[] = {
    { "TwoOntoTwo", 2, 2 },     { "ThreeOntoTwo", 2, 3 }, { "SixteenOntoTwo", 2, 16 },
    { "TwoOntoThree", 3, 2 },   { "TwoOntoSixteen", 16, 2 },
};

INSTANTIATE_TEST_SUITE_P (Counts, OrvelVerbFoldChannels, ::testing::ValuesIn (foldCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (OrvelVerbFoldChannels, CoversTheShorterBuffer)
{
    olv::AudioBuffer<float> source (2, 3), destination (2, 6);
    std::fill_n (source.getChannel (0), 3, 1.0f);
    std::fill_n (source.getChannel (1), 3, 2.0f);
    std::fill_n (destination.getChannel (0), 6, 7.0f);
    std::fill_n (destination.getChannel (1), 6, 7.0f);
    OrvelVerb::foldChannels (destination, source, 2.0f);
    EXPECT_EQ (destination.getChannel (0)[2], 2.0f);
    EXPECT_EQ (destination.getChannel (1)[2], 4.0f);
    EXPECT_EQ (destination.getChannel (0)[3], 7.0f);
    EXPECT_EQ (destination.getChannel (1)[5], 7.0f);
}

//==============================================================================
TEST (OrvelVerbConfiguration, StartsUnconfiguredWithTheDefaults)
{
    OrvelVerb engine (8);
    EXPECT_FALSE (engine.isConfigured());
    EXPECT_EQ (engine.getNumSources(), 6u);
    EXPECT_EQ (engine.getNumSpeakers(), 6u);
    EXPECT_EQ (engine.getNumInternals(), 8u);
    EXPECT_EQ (engine.getDirectPanner(), nullptr);
    EXPECT_TRUE (engine.getReverb().isAirEnabled());
    const OrvelVerb::Parameters& p = engine.getParameters();
    EXPECT_EQ (p.direct, olv::HLShelfParameters());
    EXPECT_EQ (p.early.start, 22.22f);
    EXPECT_EQ (p.cluster.end, 105.64f);
    EXPECT_EQ (p.tr0, 1.995f);
    EXPECT_TRUE (p.airAbsorption);
    EXPECT_EQ (engine.getTapGains(), olv::Vector<float> (8, 1.0f));
    // Nothing is heard before configure.
    const olvtest::Channels out = olvtest::runBlocks (engine, constantOn (6, 0, 128));
    EXPECT_EQ (energy (out), 0.0);
}

TEST (OrvelVerbConfiguration, ASecondConfigureKeepsTheCountsAndAppliesTheRate)
{
    OrvelVerb engine (4);
    engine.configure (44100.0f, 64, 2, 4);
    ASSERT_TRUE (engine.isConfigured());
    const Vort::Pan* direct = engine.getDirectPanner();
    engine.configure (48000.0f, 128, 5, 8);
    EXPECT_EQ (engine.getNumSources(), 2u);
    EXPECT_EQ (engine.getNumSpeakers(), 4u);
    EXPECT_EQ (engine.getSourcePositions().size(), 2u);
    EXPECT_EQ (engine.getSpeakersPositions().size(), 4u);
    EXPECT_EQ (engine.getDirectPanner(), direct);
    EXPECT_EQ (engine.getSampleRate(), 48000.0f);
    EXPECT_EQ (engine.getBufferSize(), 128u);
    EXPECT_EQ (engine.getReverb().getSampleRate(), 48000.0f);
    EXPECT_EQ (engine.getDirectPanner()->getSampleRate(), 48000.0f);
}

TEST (OrvelVerbConfiguration, SetsTheDefaultLayoutsAndDescriptions)
{
    auto engine = makeEngine (3, 5, 8);
    const olv::Point3Array speakers = Vort::defaultLayout (5);
    const olv::Point3Array sources = Vort::defaultLayout (3);
    for (unsigned j = 0; j < 5; ++j)
        EXPECT_EQ (engine->getSpeakersPositions()[j], speakers[j]);
    for (unsigned i = 0; i < 3; ++i)
    {
        EXPECT_EQ (engine->getSourcePositions()[i], sources[i]);
        EXPECT_EQ (engine->getDirectPanner()->getSourcePositions()[i], sources[i]);
    }
    EXPECT_EQ (engine->getInletDescription (0), "source #1");
    EXPECT_EQ (engine->getInletDescription (2), "source #3");
    EXPECT_EQ (engine->getInletDescription (3), "");
    EXPECT_EQ (engine->getInletDescription (-1), "");
    EXPECT_EQ (engine->getOutletDescription (4), "speaker #5");
    EXPECT_EQ (engine->getOutletDescription (5), "dumpout");
}

//==============================================================================
struct PannerCase
{
    unsigned numSpeakers;
    bool vbap;
};

class OrvelVerbPanners : public ::testing::TestWithParam<PannerCase>
{
};

TEST_P (OrvelVerbPanners, FollowTheLoudspeakerCount)
{
    const PannerCase& c = GetParam();
    auto engine = makeEngine (2, c.numSpeakers, 8);
    ASSERT_TRUE (engine->isConfigured());
    for (const Vort::Pan* panner : { engine->getDirectPanner(), engine->getEarlyPanner() })
    {
        if (c.vbap)
            EXPECT_NE (dynamic_cast<const Vort::Vbap2DPanning*> (panner), nullptr);
        else
            EXPECT_NE (dynamic_cast<const Vort::AngularPanning*> (panner), nullptr);
        EXPECT_EQ (panner->getNumOutputs(), c.numSpeakers);
    }
    EXPECT_EQ (engine->getDirectPanner()->getNumInputs(), 2u);
    EXPECT_EQ (engine->getEarlyPanner()->getNumInputs(), 2u);
    EXPECT_NE (dynamic_cast<const Vort::DiffusePanning*> (engine->getDiffusePanner()), nullptr);
    EXPECT_EQ (engine->getDiffusePanner()->getNumInputs(), 8u);
}

INSTANTIATE_TEST_SUITE_P (Counts, OrvelVerbPanners,
                          ::testing::Values (PannerCase { 1, false }, PannerCase { 2, false }, PannerCase { 3, true },
                                             PannerCase { 6, true }, PannerCase { 64, true }));

struct LimitCase
{
    unsigned sources, speakers, internals;
    bool supported;
};

TEST (OrvelVerbConfiguration, SupportsOnlyTheCountsWithinTheLimits)
{
    const LimitCase cases[] = {
        { 0, 2, 8, false },  { 65, 2, 8, false }, { 1, 0, 8, false },  { 1, 65, 8, false },
        { 1, 2, 1, false },  { 1, 2, 17, false }, { 1, 1, 2, true },   { 64, 64, 16, true },
        { 1, 3, 2, true },   { 64, 2, 16, true },
    };
    for (const LimitCase& c : cases)
        EXPECT_EQ (OrvelVerb::isConfigurationSupported (c.sources, c.speakers, c.internals), c.supported)
            << c.sources << " / " << c.speakers << " / " << c.internals;

    OrvelVerb engine (8);
    engine.configure (44100.0f, 64, 0, 2);
    EXPECT_FALSE (engine.isConfigured());
}

//==============================================================================
// The early pair: input 0 at the source's azimuth minus half the width,
// input 1 plus half; a width of 0 puts both at the source.
TEST (OrvelVerbEarlyPair, SitsHalfTheWidthEitherSideOfTheSourceSetLast)
{
    auto engine = makeEngine (2, 4, 8);
    engine->setEarlyWidth (40.0f);
    engine->setSourcePosition (1, atAzimuth (30.0, 2.0));
    engine->setSourcePosition (0, atAzimuth (-60.0, 3.0));
    engine->completeTransitions();
    const olv::Point3Array& pair = engine->getEarlyPanner()->getSourcePositions();
    EXPECT_NEAR (pair[0].getAzimuth(), -80.0f, 1e-3);
    EXPECT_NEAR (pair[1].getAzimuth(), -40.0f, 1e-3);
    EXPECT_NEAR (pair[0].getDistance(), 3.0f, 1e-5);

    engine->setEarlyWidth (0.0f);
    engine->completeTransitions();
    // setEarlyWidth moves every source again, so the pair follows the last one.
    const olv::Point3 last = engine->getSourcePositions()[1];
    EXPECT_EQ (engine->getEarlyPanner()->getSourcePositions()[0], last);
    EXPECT_EQ (engine->getEarlyPanner()->getSourcePositions()[1], last);
}

//==============================================================================
// Time structure: the derived delays are limited as the record is not.
TEST (OrvelVerbTimeStructure, EarlyEndBelowStartIsRaisedToTheStart)
{
    auto engine = makeEngine (1, 2, 8);
    engine->setEarlyStart (30.0f);
    engine->setEarlyEnd (20.0f);
    engine->completeTransitions();
    EXPECT_EQ (engine->getParameters().early.end, 20.0f);
    const olv::Vector<float> d = engine->getEarly().getTapDelays();
    EXPECT_NEAR (*std::min_element (d.begin(), d.end()), 30.0f, 1e-3);
    // The generator's smallest span then decides the largest tap.
    EXPECT_LE (*std::max_element (d.begin(), d.end()), 30.0f + Vort::delgenMinimumSpanMs + 1e-3f);
}

TEST (OrvelVerbTimeStructure, EarlyDelaysStopAt120ms)
{
    auto engine = makeEngine (1, 2, 8);
    engine->setEarlyEnd (500.0f);
    engine->setEarlyStart (300.0f);
    engine->completeTransitions();
    const olv::Vector<float> d = engine->getEarly().getTapDelays();
    EXPECT_NEAR (*std::min_element (d.begin(), d.end()), 120.0f, 1e-3);
    EXPECT_LE (*std::max_element (d.begin(), d.end()), 120.0f + Vort::delgenMinimumSpanMs + 1e-3f);
}

TEST (OrvelVerbTimeStructure, ClusterStartsAtLeast1msAfterTheEarlyStart)
{
    auto engine = makeEngine (1, 2, 8);
    engine->setClusterStart (22.5f); // early start 22.22
    engine->completeTransitions();
    const olv::Vector<float> d = engine->getCluster().getDelays();
    EXPECT_NEAR (*std::min_element (d.begin(), d.end()), 1.0f, 1e-3);
}

TEST (OrvelVerbTimeStructure, ReverbStartBeforeTheClusterGivesTheShortestLine)
{
    auto engine = makeEngine (1, 2, 8);
    engine->setReverbStart (10.0f); // cluster start 42.47: minimum 0, held at 64 samples by the late stage
    engine->completeTransitions();
    const olv::Vector<float> d = engine->getReverb().getDelays();
    EXPECT_NEAR (*std::min_element (d.begin(), d.end()), 64.0f / 44.1f, 1e-3);
}

TEST (OrvelVerbTimeStructure, ModalDensityAbove4ActsAs4)
{
    auto sumFor = [] (float density)
    {
        auto engine = makeEngine (1, 2, 8);
        engine->setModalDensity (density);
        engine->completeTransitions();
        const olv::Vector<float> d = engine->getReverb().getDelays();
        return std::accumulate (d.begin(), d.end(), 0.0);
    };
    // The density is held within 0.2 .. 4 before it becomes the delay sum.
    EXPECT_EQ (sumFor (5.0f), sumFor (4.0f));
    EXPECT_EQ (sumFor (0.1f), sumFor (0.2f));
    EXPECT_GT (sumFor (4.0f), 10.0 * sumFor (0.2f));
}

TEST (OrvelVerbTimeStructure, TapGainsFollowTheShapeAndTheEarlySpread)
{
    auto engine = makeEngine (1, 2, 8);
    engine->setEarlyShape (0.8f);
    engine->completeTransitions();
    // Independent run of the gain law on the stage's own spread, with the
    // engine's generator history replayed: configure and the shape change.
    olv::CRandom random (0);
    olv::Vector<float> expected;
    Vort::Early::computeTapGains (expected, 8, 0.5f, engine->getEarly().getDelaySpread(), true, random);
    Vort::Early::computeTapGains (expected, 8, 0.8f, engine->getEarly().getDelaySpread(), true, random);
    ASSERT_EQ (engine->getTapGains().size(), 8u);
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_NEAR (engine->getTapGains()[i], expected[i], 1e-6) << i;
}

} // namespace

namespace
{
// The tap gains (the early shape) weight the early output only: the cluster
// is fed the raw taps, so with the early output silenced the cluster and late
// sound does not depend on the shape.
TEST (OrvelVerbTimeStructure, TheClusterHearsTheTapsBeforeTheirGains)
{
    auto render = [] (float shape, float earlyDb)
    {
        auto engine = makeEngine (1, 2, 8);
        engine->setDirectFilterParameters (gainOnly (-200.0f));
        engine->setEarlyFilterParameters (gainOnly (earlyDb));
        engine->setClusterFilterParameters (gainOnly (0.0f));
        engine->setReverbGain (0.0f);
        engine->setEarlyShape (shape);
        engine->completeTransitions();
        return olvtest::runBlocks (*engine, impulseOn (1, 0, 8192));
    };
    const olvtest::Channels a = render (0.1f, -200.0f), b = render (0.9f, -200.0f);
    EXPECT_GT (energy (a), 0.0);
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t k = 0; k < a[c].size(); ++k)
            ASSERT_NEAR (a[c][k], b[c][k], 1e-7) << "channel " << c << " sample " << k;
    // With the early output heard, the shape does change the sound.
    const olvtest::Channels c = render (0.1f, 0.0f), d = render (0.9f, 0.0f);
    double largest = 0.0;
    for (size_t k = 0; k < c[0].size(); ++k)
        largest = std::max (largest, (double) std::fabs (c[0][k] - d[0][k]));
    EXPECT_GT (largest, 1e-3);
}
} // namespace

namespace
{
// The counts belong to configure: counts changed through the processor base
// afterwards give silence instead of panning past the host's vectors.
TEST (OrvelVerbConfiguration, CountsChangedBehindConfigureGiveSilence)
{
    auto engine = makeEngine (2, 4, 8);
    engine->setDirectFilterParameters (gainOnly (0.0f));
    engine->completeTransitions();
    engine->setNumOutputs (2);
    EXPECT_EQ (energy (olvtest::runBlocks (*engine, constantOn (2, 0, 128))), 0.0);
    engine->setNumOutputs (4);
    EXPECT_GT (energy (olvtest::runBlocks (*engine, constantOn (2, 0, 128))), 0.0);
}
} // namespace
