// A new sample rate after configuration (the host's DSP set-up: configured at
// 44100 Hz, then set to 48000 Hz with the block size and a clear) leaves every
// delay of the early, cluster and late stages at its length in ms at the new
// rate at once: no glide from the old sample counts.

#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>

namespace
{
using namespace enginetest;

constexpr float newRate = 48000.0f;
constexpr unsigned block = 64;

/** Index of the first sample of any channel whose magnitude exceeds `threshold`, or -1. */
long firstAbove (const olvtest::Channels& out, double threshold)
{
    long first = -1;
    for (const auto& c : out)
        for (std::size_t k = 0; k < c.size(); ++k)
            if (std::fabs (c[k]) > threshold)
            {
                if (first < 0 || (long) k < first)
                    first = (long) k;
                break;
            }
    return first;
}

/** One source, eight loudspeakers, eight internals, configured at `rate`,
    the room shaped by `shape`, every transition completed. */
std::unique_ptr<Vort::OrvelVerb> makeShaped (float rate, const std::function<void (Vort::OrvelVerb&)>& shape)
{
    auto engine = makeEngine (1, 8, 8, rate, block);
    shape (*engine);
    engine->completeTransitions();
    return engine;
}

/** Every gain set (the gain ramps start at 0 until a setter runs): the
    stage `heard` at 0 dB, the other parts at -200 dB. */
enum Part { early, cluster, late };

void hearOnly (Vort::OrvelVerb& e, Part heard)
{
    e.setDirectFilterParameters (gainOnly (-200.0f));
    e.setRoomFilterParameters (gainOnly (0.0f));
    e.setEarlyFilterParameters (gainOnly (heard == early ? 0.0f : -200.0f));
    e.setClusterFilterParameters (gainOnly (heard == cluster ? 0.0f : -200.0f));
    e.setReverbGain (heard == late ? 0.0f : -200.0f);
}

void earlyOnly (Vort::OrvelVerb& e) { hearOnly (e, early); }
void clusterOnly (Vort::OrvelVerb& e) { hearOnly (e, cluster); }
void lateOnly (Vort::OrvelVerb& e) { hearOnly (e, late); }

// Closed form: the shortest early tap is the early start, 22.22 ms, read at
// the nearest sample: round (22.22e-3 x 48000) = 1067. Before it, only the
// -200 dB parts (below 1e-9).
TEST (OrvelVerbRateChange, FirstEarlyPulseAtTheEarlyStartAtTheNewRate)
{
    auto engine = makeShaped (44100.0f, earlyOnly);
    engine->setSampleRateAndBufferSize (newRate, block, true);

    const olvtest::Channels out = olvtest::runBlocks (*engine, impulseOn (1, 0, 2400));
    const long expected = std::lround (22.22e-3 * newRate);
    EXPECT_EQ (expected, 1067);
    EXPECT_EQ (firstAbove (out, 1e-6), expected);
}

// Each stage alone (the others at -200 dB): after the rate change the
// response equals that of an engine configured at the new rate from the
// start, so no delay of the stage is still on its way from the old rate.
struct StageCase
{
    const char* name;
    void (*shape) (Vort::OrvelVerb&);
    std::size_t samples;
};

void PrintTo (const StageCase& c, std::ostream* os)
{
    *os << c.name;
}

class OrvelVerbRateChangeStage : public ::testing::TestWithParam<StageCase>
{
};

TEST_P (OrvelVerbRateChangeStage, RespondsAsAnEngineConfiguredAtTheNewRate)
{
    const StageCase& c = GetParam();
    auto changed = makeShaped (44100.0f, c.shape);
    changed->setSampleRateAndBufferSize (newRate, block, true);
    auto fresh = makeShaped (newRate, c.shape);

    const olvtest::Channels a = olvtest::runBlocks (*changed, impulseOn (1, 0, c.samples));
    const olvtest::Channels b = olvtest::runBlocks (*fresh, impulseOn (1, 0, c.samples));
    ASSERT_GT (energy (b), 1e-6);
    double peak = 0.0;
    for (const auto& ch : b)
        for (float v : ch)
            peak = std::max (peak, (double) std::fabs (v));
    for (std::size_t s = 0; s < a.size(); ++s)
        for (std::size_t k = 0; k < c.samples; ++k)
            ASSERT_NEAR (a[s][k], b[s][k], 1e-5 * peak) << "loudspeaker " << s << " sample " << k;
}

const StageCase stageCases[] = {
    { "Early", earlyOnly, 4800 },
    { "Cluster", clusterOnly, 9600 },
    { "Late", lateOnly, 24000 },
};

INSTANTIATE_TEST_SUITE_P (Stages, OrvelVerbRateChangeStage, ::testing::ValuesIn (stageCases),
                          [] (const auto& info) { return std::string (info.param.name); });


} // namespace
