// The engine's gains: the direct gain's closed form, the room send's 1/d law,
// the once-per-block gain ramp and the direct power over azimuth.

#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace
{
using namespace enginetest;

//==============================================================================
struct SteadyCase
{
    const char* name;
    unsigned numSources;
    float distance;        // where the sources stand, m
    float heardDistance;   // the distance the gain law uses (0.3 .. 100 m)
};

class OrvelVerbSteadyDirectGain : public ::testing::TestWithParam<SteadyCase>
{
};

// Closed form: 10^(G0/20) sqrt(numSources) sqrt(1/N) / d^2, one loudspeaker
// (an angular panner's single output takes all of a source).
TEST_P (OrvelVerbSteadyDirectGain, MatchesTheClosedForm)
{
    const SteadyCase& c = GetParam();
    constexpr unsigned N = 8;
    constexpr float G0 = -6.0f;
    auto engine = makeEngine (c.numSources, 1, N);
    silenceRoom (*engine);
    engine->setDirectFilterParameters (gainOnly (G0));
    for (unsigned i = 0; i < c.numSources; ++i)
        engine->setSourcePosition (i, olv::Point3 (0.0f, c.distance, 0.0f));
    engine->completeTransitions();

    const olvtest::Channels out = olvtest::runBlocks (*engine, constantOn (c.numSources, 0, 64 * 8));
    const double expected = std::pow (10.0, G0 / 20.0) * std::sqrt ((double) c.numSources) * std::sqrt (1.0 / N)
                            / ((double) c.heardDistance * c.heardDistance);
    // Steady from the first block on: the transitions were completed.
    for (std::size_t k = 0; k < out[0].size(); k += 61)
        EXPECT_NEAR (out[0][k], expected, 1e-5 * expected + 1e-9) << "sample " << k;
}

const SteadyCase steadyCases[] = {
    { "OneSourceAtTheListener", 1, 0.0f, 0.3f },  { "OneSourceAt1m", 1, 1.0f, 1.0f },
    { "OneSourceAt2m", 1, 2.0f, 2.0f },           { "OneSourceAt200m", 1, 200.0f, 100.0f },
    { "FourSourcesAtTheListener", 4, 0.0f, 0.3f }, { "FourSourcesAt1m", 4, 1.0f, 1.0f },
    { "FourSourcesAt2m", 4, 2.0f, 2.0f },         { "FourSourcesAt200m", 4, 200.0f, 100.0f },
};

INSTANTIATE_TEST_SUITE_P (Distances, OrvelVerbSteadyDirectGain, ::testing::ValuesIn (steadyCases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// The room send is 1/d: the whole room response of a source at 2 m has a
// quarter of the energy of the same source at 1 m in the same direction.
TEST (OrvelVerbGains, RoomSendEnergyFallsWithTheSquareOfTheDistance)
{
    auto render = [] (float distance)
    {
        auto engine = makeEngine (1, 2, 8);
        engine->setDirectFilterParameters (gainOnly (-200.0f));
        engine->setEarlyFilterParameters (gainOnly (0.0f));
        engine->setClusterFilterParameters (gainOnly (0.0f));
        engine->setReverbGain (0.0f);
        engine->setSourcePosition (0, atAzimuth (20.0, distance));
        engine->completeTransitions();
        return energy (olvtest::runBlocks (*engine, impulseOn (1, 0, 22050)));
    };
    const double near = render (1.0f);
    const double far = render (2.0f);
    ASSERT_GT (far, 0.0);
    EXPECT_NEAR (near / far, 4.0, 4e-4);
}

//==============================================================================
// A G0 step ramps over 100 ms = 4410 samples at 44.1 kHz, stepped once per
// block: with 64-sample blocks, blocks 1..69 each use the value at their
// start, block 70 and later the target; with 1-sample blocks the ramp moves
// every sample. A second step, once the first has landed and the gains have
// rested for a while, ramps back the same way.
TEST (OrvelVerbGains, GainStepReachesItsTargetAfterWholeBlocks)
{
    constexpr unsigned N = 8;
    constexpr unsigned rampSamples = 4410;
    for (unsigned block : { 64u, 1u })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (block));
        const unsigned rampBlocks = (rampSamples + block - 1) / block; // 69 or 4410
        const unsigned stepBlocks = rampBlocks + 3 + 1000 / block;
        auto engine = makeEngine (1, 1, N, 44100.0f, block);
        silenceRoom (*engine);
        engine->setDirectFilterParameters (gainOnly (0.0f));
        engine->setSourcePosition (0, olv::Point3 (0.0f, 1.0f, 0.0f));
        engine->completeTransitions();
        olvtest::runBlocks (*engine, constantOn (1, 0, 2048)); // at rest

        const double k = std::sqrt (1.0 / N);
        const double step = (0.1 - 1.0) / rampSamples;
        for (const auto& [from, to, dB] : { std::tuple { 1.0, 0.1, -20.0f }, std::tuple { 0.1, 1.0, 0.0f } })
        {
            engine->setDirectFilterParameters (gainOnly (dB));
            const olvtest::Channels out = olvtest::runBlocks (*engine, constantOn (1, 0, block * stepBlocks));
            const double increment = from > to ? step : -step;
            for (unsigned b = 0; b < stepBlocks; ++b)
            {
                const double value = b < rampBlocks ? from + increment * block * b : to;
                // The ramp adds its step once per block in floats: up to
                // 4410 roundings of at most 2^-24 each (times k) at 1-sample
                // blocks; a landed ramp is at its target exactly.
                const double tolerance = b < rampBlocks && block == 1 ? rampSamples * 0x1p-24 * k : 2e-6;
                for (unsigned j = 0; j < block; j += 21)
                    ASSERT_NEAR (out[0][b * block + j], value * k, tolerance)
                        << "to " << dB << " dB, block " << b + 1 << " sample " << j;
            }
            // The last ramp block still plays its start value, not the target.
            EXPECT_GT (std::abs (out[0][(rampBlocks - 1) * block] - to * k), 1e-5);
        }
    }
}

//==============================================================================
// After configure every gain is 0 and the first setters ramp them in over
// 100 ms (30 ms for the distance gains); completeTransitions lands them at
// once, so a new object's first block already sounds at full level.
TEST (OrvelVerbGains, CompleteTransitionsSkipsTheFadeIn)
{
    constexpr unsigned N = 8;
    auto render = [] (bool complete)
    {
        auto engine = makeEngine (1, 1, N);
        silenceRoom (*engine);
        engine->setDirectFilterParameters (gainOnly (0.0f));
        if (complete)
            engine->completeTransitions();
        return olvtest::runBlocks (*engine, constantOn (1, 0, 64 * 80))[0];
    };
    const double full = std::sqrt (1.0 / N);
    const std::vector<float> fading = render (false);
    EXPECT_EQ (fading[0], 0.0f);           // the first block plays the ramps' start: 0
    EXPECT_LT (fading[64 * 10], 0.5 * full);
    EXPECT_NEAR (fading[64 * 79], full, 1e-5);
    const std::vector<float> landed = render (true);
    EXPECT_NEAR (landed[0], full, 1e-6);
    EXPECT_NEAR (landed[64 * 10], full, 1e-6);
}

//==============================================================================
// With three or more loudspeakers (2-D VBAP) the direct power summed over the
// loudspeakers is the same at every azimuth: (10^(G0/20) sqrt(1/N))^2 for one source at 1 m.
class OrvelVerbDirectPower : public ::testing::TestWithParam<unsigned>
{
};

TEST_P (OrvelVerbDirectPower, IsTheSameAtEveryAzimuth)
{
    constexpr unsigned N = 4;
    const unsigned numSpeakers = GetParam();
    auto engine = makeEngine (1, numSpeakers, N);
    silenceRoom (*engine);
    engine->setDirectFilterParameters (gainOnly (0.0f));
    const double expected = 1.0 / N;
    for (int azimuth = -180; azimuth < 180; azimuth += 7)
    {
        engine->setSourcePosition (0, atAzimuth (azimuth));
        engine->completeTransitions();
        const olvtest::Channels out = olvtest::runBlocks (*engine, constantOn (1, 0, 64));
        double power = 0.0;
        for (const auto& speaker : out)
            power += (double) speaker[63] * speaker[63];
        EXPECT_NEAR (power, expected, 1e-5) << numSpeakers << " loudspeakers, azimuth " << azimuth;
    }
}

INSTANTIATE_TEST_SUITE_P (Layouts, OrvelVerbDirectPower, ::testing::Values (3u, 4u, 5u, 8u, 12u));

} // namespace
