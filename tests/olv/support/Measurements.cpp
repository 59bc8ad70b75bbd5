/*
 * Reduces rendered signals to numbers a test can compare: level, complex amplitude, gain,
 * frequency and largest difference. The sine measurements first trim their window with
 * wholePeriodsLength, because a partial period would bias the result. Ranges that cannot be
 * measured mostly show up as NaN, infinity or 0 rather than as exceptions.
 */
#include "tests/olv/support/Measurements.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace olvtest
{
double rms (const std::vector<float>& x, std::size_t from, std::size_t count)
{
    // An empty or overlong range gives NaN, which fails ordinary comparisons in a test instead of
    // passing as silence.
    if (count == 0 || from + count > x.size())
        return std::numeric_limits<double>::quiet_NaN();
    double sum = 0.0;
    for (std::size_t n = from; n < from + count; ++n)
        sum += static_cast<double> (x[n]) * static_cast<double> (x[n]);
    return std::sqrt (sum / static_cast<double> (count));
}

std::size_t wholePeriodsLength (double frequencyHz, double sampleRateHz, std::size_t available)
{
    const double period = sampleRateHz / frequencyHz;
    // At 48000 Hz a 1000 Hz period is 48 samples, so 500 available samples hold 10 periods and
    // give 480. If not even one period fits, the result is capped at what is available. The
    // frequency must be above 0.
    const double periods = std::max (1.0, std::floor (static_cast<double> (available) / period));
    return std::min (available, static_cast<std::size_t> (std::lround (periods * period)));
}

double rmsOverWholePeriods (const std::vector<float>& x, double frequencyHz, double sampleRateHz, std::size_t skip)
{
    // Must come first: the sizes are unsigned, so x.size() - skip would wrap to a huge number.
    if (skip >= x.size())
        return std::numeric_limits<double>::quiet_NaN();
    return rms (x, skip, wholePeriodsLength (frequencyHz, sampleRateHz, x.size() - skip));
}

// Does no bounds check, so the caller must keep from + count within x. A count of 0 gives NaN
// through the division by N.
std::complex<double> goertzel (const std::vector<float>& x, double frequencyHz, double sampleRateHz,
                               std::size_t from, std::size_t count)
{
    // Goertzel recursion s[n] = x[n] + 2 cos(w) s[n-1] - s[n-2], then the bin
    // s[N-1] - e^{-jw} s[N-2], phase-referred to sample `from`.
    const double w = 2.0 * M_PI * frequencyHz / sampleRateHz;
    const double c = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t n = 0; n < count; ++n)
    {
        const double s0 = static_cast<double> (x[from + n]) + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const std::complex<double> bin = s1 - std::polar (1.0, -w) * s2;
    // bin = e^{jw(N-1)} sum x[n] e^{-jwn}; undo the rotation, scale to amplitude.
    const double N = static_cast<double> (count);
    // A sine of amplitude A over whole periods sums to magnitude A N / 2, hence the factor 2 / N.
    // At 0 Hz that factor doubles the value: a constant 1 reads as 2.
    return bin * std::polar (1.0, -w * (N - 1.0)) * (2.0 / N);
}

std::complex<double> goertzelGain (const std::vector<float>& output, const std::vector<float>& input,
                                   double frequencyHz, double sampleRateHz, std::size_t skip)
{
    // Clamps skip to the shorter signal so the unsigned subtraction cannot wrap: sizes 100 and 80
    // with skip 90 give 0.
    const std::size_t available = std::min (output.size(), input.size()) - std::min (skip, std::min (output.size(), input.size()));
    const std::size_t count = wholePeriodsLength (frequencyHz, sampleRateHz, available);
    return goertzel (output, frequencyHz, sampleRateHz, skip, count)
           / goertzel (input, frequencyHz, sampleRateHz, skip, count);
}

double zeroCrossingFrequency (const std::vector<float>& x, double sampleRateHz, std::size_t skip)
{
    double first = -1.0, last = -1.0;
    std::size_t crossings = 0;
    // Starts at 1 or later because each step reads x[n - 1].
    for (std::size_t n = std::max<std::size_t> (skip, 1); n < x.size(); ++n)
    {
        const double a = x[n - 1], b = x[n];
        // A sample of exactly 0 ends a crossing but cannot begin one, so -1, 0, 1 counts once.
        if (a < 0.0 && b >= 0.0)
        {
            // For a = -1 and b = 3 the crossing lies 0.25 of a sample after n - 1. The divisor is
            // never 0, as a is negative and b is not.
            const double t = static_cast<double> (n - 1) + a / (a - b);
            if (crossings == 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    // Crossings bound periods, so there is one period fewer: crossings at 10, 58 and 106 at 48000
    // Hz give 2 * 48000 / 96 = 1000 Hz.
    return static_cast<double> (crossings - 1) * sampleRateHz / (last - first);
}

double maxAbsDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    // Infinity exceeds any finite tolerance, so a length mismatch cannot pass as agreement.
    if (a.size() != b.size())
        return std::numeric_limits<double>::infinity();
    double worst = 0.0;
    for (std::size_t n = 0; n < a.size(); ++n)
    {
        const double d = std::fabs (static_cast<double> (a[n]) - static_cast<double> (b[n]));
        if (! (d <= worst))
            worst = d; // NaN propagates
    }
    return worst;
}

} // namespace olvtest
