/*
 * Builds repeatable sample buffers for tests: a sinusoid, a single impulse and seeded noise, plus
 * a widening copy from float to double. No state is shared, so a result depends on the arguments
 * alone.
 */
#include "tests/olv/support/Signals.h"

#include <cmath>

namespace olvtest
{
std::vector<float> sine (double frequencyHz, double sampleRateHz, std::size_t numSamples, double amplitude, double phaseRad)
{
    const double w = 2.0 * M_PI * frequencyHz / sampleRateHz;
    std::vector<float> x (numSamples);
    for (std::size_t n = 0; n < numSamples; ++n)
        x[n] = static_cast<float> (amplitude * std::sin (w * static_cast<double> (n) + phaseRad));
    return x;
}

std::vector<float> impulse (std::size_t numSamples, std::size_t position, float amplitude)
{
    std::vector<float> x (numSamples, 0.0f);
    // A position at or past the end gives all zeros instead of a write out of bounds.
    if (position < numSamples)
        x[position] = amplitude;
    return x;
}

std::vector<float> noise (std::size_t numSamples, std::uint64_t seed, double amplitude)
{
    std::vector<float> x (numSamples);
    std::uint64_t state = seed;
    for (std::size_t n = 0; n < numSamples; ++n)
    {
        // SplitMix64 (Steele, Lea and Flood 2014).
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The top 53 bits fit a double exactly, so the scaled value stays below 1; 2^52 gives 0.5
        // and then a sample of 0.
        const double u = static_cast<double> (z >> 11) * (1.0 / 9007199254740992.0); // [0, 1)
        x[n] = static_cast<float> (amplitude * (2.0 * u - 1.0));
    }
    return x;
}

std::vector<double> toDouble (const std::vector<float>& x)
{
    return std::vector<double> (x.begin(), x.end());
}

} // namespace olvtest
