#pragma once
// Helpers shared by the engine's tests: a configured engine, the room stages
// silenced, rendering through the block driver.

#include "space/reverb/OrvelVerb.h"

#include "tests/olv/support/BlockRunner.h"

#include <cmath>
#include <memory>
#include <vector>

namespace enginetest
{
/** A configured engine (rate Hz, block size samples). */
inline std::unique_ptr<Vort::OrvelVerb> makeEngine (unsigned numSources, unsigned numSpeakers,
                                                    unsigned numInternals = 8, float rate = 44100.0f,
                                                    unsigned block = 64)
{
    auto engine = std::make_unique<Vort::OrvelVerb> (numInternals);
    engine->configure (rate, block, numSources, numSpeakers);
    return engine;
}

/** An HLShelf block with only G0 set (dB). */
inline olv::HLShelfParameters gainOnly (float G0)
{
    return olv::HLShelfParameters (G0, 0.0f, 0.0f, 0.0f, 250.0f, 4000.0f);
}

/** Early, cluster and late at -200 dB: the direct path alone is heard. */
inline void silenceRoom (Vort::OrvelVerb& engine)
{
    engine.setEarlyFilterParameters (gainOnly (-200.0f));
    engine.setClusterFilterParameters (gainOnly (-200.0f));
    engine.setReverbGain (-200.0f);
}

/** The point at a navigation azimuth (degrees, clockwise from the front) and distance (m). */
inline olv::Point3 atAzimuth (double degrees, double distance = 1.0)
{
    const double a = degrees * M_PI / 180.0;
    return olv::Point3 ((float) (distance * std::sin (a)), (float) (distance * std::cos (a)), 0.0f);
}

/** numSources signals of n samples, source `which` holding `value` throughout. */
inline olvtest::Channels constantOn (unsigned numSources, unsigned which, std::size_t n, float value = 1.0f)
{
    olvtest::Channels in (numSources, std::vector<float> (n, 0.0f));
    in[which].assign (n, value);
    return in;
}

/** numSources signals of n samples, a unit impulse at 0 on source `which`. */
inline olvtest::Channels impulseOn (unsigned numSources, unsigned which, std::size_t n)
{
    olvtest::Channels in (numSources, std::vector<float> (n, 0.0f));
    in[which][0] = 1.0f;
    return in;
}

/** Sum of squares over every channel. */
inline double energy (const olvtest::Channels& channels)
{
    double e = 0.0;
    for (const auto& c : channels)
        for (float v : c)
            e += (double) v * v;
    return e;
}
} // namespace enginetest
