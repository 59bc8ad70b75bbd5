/*
 * Provides plain filters and delays whose output and frequency response can both be computed, for
 * use as expected values. The biquad and the cascade built from it keep state between calls, so a
 * signal may be fed in pieces and reset starts afresh. The delay instead turns its settings into a
 * fixed list of taps at construction and holds no history. The response methods depend only on
 * coefficients or taps, not on what has been filtered.
 */
#include "tests/olv/support/ReferenceFilters.h"

#include <cmath>
#include <stdexcept>

namespace olvtest
{
ReferenceBiquad::ReferenceBiquad (double b0In, double b1In, double b2In, double a0In, double a1In, double a2In)
    : b0 (b0In), b1 (b1In), b2 (b2In), a0 (a0In), a1 (a1In), a2 (a2In)
{
}

double ReferenceBiquad::processSample (double x) noexcept
{
    // Dividing by a0 here means y1 and y2 store finished outputs, so unnormalised coefficients
    // work as given. a0 must not be 0.
    const double y = (b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
    // The older value has to move first; setting x1 before x2 would lose the previous sample. The
    // same holds for y below.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

std::vector<double> ReferenceBiquad::process (const std::vector<double>& x)
{
    std::vector<double> y (x.size());
    for (std::size_t n = 0; n < x.size(); ++n)
        y[n] = processSample (x[n]);
    return y;
}

void ReferenceBiquad::reset() noexcept
{
    x1 = x2 = y1 = y2 = 0.0;
}

std::complex<double> ReferenceBiquad::response (double omega) const
{
    // z1 stands for a one-sample delay. At omega = 0 it is 1, and the result is (b0 + b1 + b2) /
    // (a0 + a1 + a2).
    const std::complex<double> z1 = std::polar (1.0, -omega);
    const std::complex<double> z2 = z1 * z1;
    return (b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2);
}

ReferenceCascade::ReferenceCascade (const std::vector<double>& v)
{
    // Twelve values make two sections, and seven throw. An empty list is accepted and gives a
    // cascade that passes its input through with response 1.
    if (v.size() % 6 != 0)
        throw std::invalid_argument ("six values per section");
    for (std::size_t i = 0; i < v.size(); i += 6)
        sections.emplace_back (v[i], v[i + 1], v[i + 2], v[i + 3], v[i + 4], v[i + 5]);
}

double ReferenceCascade::processSample (double x) noexcept
{
    // Each section's output becomes the next one's input, and each keeps its own state.
    for (auto& s : sections)
        x = s.processSample (x);
    return x;
}

std::vector<double> ReferenceCascade::process (const std::vector<double>& x)
{
    std::vector<double> y (x.size());
    for (std::size_t n = 0; n < x.size(); ++n)
        y[n] = processSample (x[n]);
    return y;
}

void ReferenceCascade::reset() noexcept
{
    for (auto& s : sections)
        s.reset();
}

std::complex<double> ReferenceCascade::response (double omega) const
{
    std::complex<double> h (1.0, 0.0);
    for (const auto& s : sections)
        h *= s.response (omega);
    return h;
}

ReferenceDelay::ReferenceDelay (double d, Interpolation interpolation)
{
    // The negated form also rejects NaN, which d < 0.0 would let through.
    if (! (d >= 0.0))
        throw std::invalid_argument ("delay must be >= 0");
    const double whole = std::floor (d);
    const double f = d - whole;
    const std::size_t D = static_cast<std::size_t> (whole);
    switch (interpolation)
    {
        case Interpolation::integer:
            // Rounds to the nearest sample: a delay of 2.5 becomes 3, giving four taps with the 1
            // in the last.
            taps.assign (static_cast<std::size_t> (std::lround (d)) + 1, 0.0);
            taps.back() = 1.0;
            break;
        case Interpolation::linear:
            // A delay of 2.25 has D = 2 and f = 0.25, so the taps are 0, 0, 0.75, 0.25.
            taps.assign (D + 2, 0.0);
            taps[D] = 1.0 - f;
            taps[D + 1] = f;
            break;
        case Interpolation::lagrange3:
            // Four points around D: x[n-D+1], x[n-D], x[n-D-1], x[n-D-2].
            if (D < 1)
                throw std::invalid_argument ("Lagrange-3 needs a delay of one sample or more");
            taps.assign (D + 3, 0.0);
            // A delay of 1.5 gives -0.0625, 0.5625, 0.5625, -0.0625, which sum to 1. With f = 0
            // only taps[D] is non-zero, leaving a pure delay.
            taps[D - 1] = -f * (f - 1.0) * (f - 2.0) / 6.0;
            taps[D] = (f + 1.0) * (f - 1.0) * (f - 2.0) / 2.0;
            taps[D + 1] = -(f + 1.0) * f * (f - 2.0) / 2.0;
            taps[D + 2] = (f + 1.0) * f * (f - 1.0) / 6.0;
            break;
    }
}

std::vector<double> ReferenceDelay::process (const std::vector<double>& x) const
{
    std::vector<double> y (x.size(), 0.0);
    for (std::size_t n = 0; n < x.size(); ++n)
        for (std::size_t k = 0; k < taps.size() && k <= n; ++k)
            y[n] += taps[k] * x[n - k];
    return y;
}

std::complex<double> ReferenceDelay::response (double omega) const
{
    std::complex<double> h (0.0, 0.0);
    for (std::size_t k = 0; k < taps.size(); ++k)
        h += taps[k] * std::polar (1.0, -omega * static_cast<double> (k));
    return h;
}

// Gives the argument the response methods expect: 12000 Hz at 48000 Hz is pi / 2.
double omegaOf (double frequencyHz, double sampleRateHz) noexcept
{
    return 2.0 * M_PI * frequencyHz / sampleRateHz;
}

} // namespace olvtest
