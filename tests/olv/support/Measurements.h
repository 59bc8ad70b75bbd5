#pragma once

// Measurements over rendered signals, in double precision.

#include <complex>
#include <cstddef>
#include <vector>

namespace olvtest
{
/** Root mean square of x[from .. from + count). */
double rms (const std::vector<float>& x, std::size_t from, std::size_t count);

/** The number of samples in the largest whole number of periods of
    frequencyHz that fits in `available` samples (at least one period). */
std::size_t wholePeriodsLength (double frequencyHz, double sampleRateHz, std::size_t available);

/** RMS of x from `skip` on, over the largest whole number of periods of
    frequencyHz that fits (a sine of amplitude A gives A / sqrt 2). */
double rmsOverWholePeriods (const std::vector<float>& x, double frequencyHz, double sampleRateHz, std::size_t skip = 0);

/** Single-bin DFT (Goertzel) of x over [from, from + count) at frequencyHz:
    the complex amplitude, so a sine A sin (w n + p) gives A e^{j (p - pi/2)}. */
std::complex<double> goertzel (const std::vector<float>& x, double frequencyHz, double sampleRateHz,
                               std::size_t from, std::size_t count);

/** The complex gain output / input at frequencyHz, both measured from `skip`
    on over whole periods: |gain| is the amplitude ratio, arg the phase shift. */
std::complex<double> goertzelGain (const std::vector<float>& output, const std::vector<float>& input,
                                   double frequencyHz, double sampleRateHz, std::size_t skip = 0);

/** Frequency (Hz) from the upward zero crossings of x after `skip`,
    interpolated linearly between samples; 0 with fewer than two crossings. */
double zeroCrossingFrequency (const std::vector<float>& x, double sampleRateHz, std::size_t skip = 0);

/** Largest |a[i] - b[i]| over the common length; infinity when the lengths differ. */
double maxAbsDifference (const std::vector<float>& a, const std::vector<float>& b);

} // namespace olvtest
