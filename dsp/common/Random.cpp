/*
 * Draws numbers by stepping a 48-bit state and seeds by XORing clock readings into it, each mix
 * first taking two draws so that the second millisecond reading does not simply cancel the first.
 */
#include "dsp/common/Random.h"

#include "dsp/common/Clock.h"

namespace olv {

namespace {
constexpr uint64_t kMultiplier = 0x5DEECE66Dull;
constexpr uint64_t kIncrement = 11;
constexpr uint64_t kMask48 = (uint64_t (1) << 48) - 1;
} // namespace

Random& Random::shared()
{
    static Random instance = [] {
        Random r (1);
        r.seedFromClocks();
        return r;
    }();
    return instance;
}

uint32_t Random::next32() noexcept
{
    // Unsigned wrap-around is harmless here because 2^48 divides 2^64; from state 1 the first
    // result is 384748.
    state = (state * kMultiplier + kIncrement) & kMask48;
    return static_cast<uint32_t> (state >> 16);
}

uint64_t Random::next64() noexcept
{
    const uint64_t high = next32();
    const uint64_t low = next32();
    return (high << 32) | low;
}

void Random::combineSeed (uint64_t v) noexcept
{
    const uint64_t drawn = next64();
    state = state ^ drawn ^ v;
}

void Random::seedFromClocks() noexcept
{
    combineSeed (Clock::milliseconds());
    combineSeed (static_cast<uint64_t> (Clock::highResolutionTicks()));
    combineSeed (Clock::milliseconds());
}

} // namespace olv
