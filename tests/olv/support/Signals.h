#pragma once

// Test signals for the olv processor tests. Every generator computes in
// double precision and returns the samples as float (the processors' type).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace olvtest
{
/** amplitude x sin (2 pi frequencyHz n / sampleRateHz + phaseRad), n = 0..numSamples-1. */
std::vector<float> sine (double frequencyHz, double sampleRateHz, std::size_t numSamples,
                         double amplitude = 1.0, double phaseRad = 0.0);

/** numSamples zeros with `amplitude` at `position`. */
std::vector<float> impulse (std::size_t numSamples, std::size_t position = 0, float amplitude = 1.0f);

/** White noise, uniform in [-amplitude, amplitude), the same for the same seed
    on every platform (64-bit SplitMix generator). */
std::vector<float> noise (std::size_t numSamples, std::uint64_t seed, double amplitude = 1.0);

/** The values converted to double (host buffers). */
std::vector<double> toDouble (const std::vector<float>& x);

} // namespace olvtest
