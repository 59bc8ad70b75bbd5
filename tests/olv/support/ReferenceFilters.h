#pragma once

// Double-precision reference filters and delays for the olv filter and delay
// tests: direct-form sample loops and their closed-form responses H(e^jw).

#include <complex>
#include <cstddef>
#include <vector>

namespace olvtest
{
/** One second-order section b0 b1 b2 / a0 a1 a2 (a0 need not be 1), run as a
    direct form I in double precision. */
class ReferenceBiquad
{
public:
    ReferenceBiquad (double b0, double b1, double b2, double a0, double a1, double a2);

    /** Filters one sample. */
    double processSample (double x) noexcept;

    /** Filters a whole signal from the current state. */
    std::vector<double> process (const std::vector<double>& x);

    /** Clears the state. */
    void reset() noexcept;

    /** H(e^jw) = (b0 + b1 e^-jw + b2 e^-2jw) / (a0 + a1 e^-jw + a2 e^-2jw), w in rad/sample. */
    std::complex<double> response (double omega) const;

    double b0, b1, b2, a0, a1, a2;

private:
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

/** Sections in series; rows b0 b1 b2 a0 a1 a2. */
class ReferenceCascade
{
public:
    ReferenceCascade() = default;

    /** Sections from a flat list of six values per section. */
    explicit ReferenceCascade (const std::vector<double>& sixPerSection);

    void addSection (const ReferenceBiquad& section) { sections.push_back (section); }

    double processSample (double x) noexcept;
    std::vector<double> process (const std::vector<double>& x);
    void reset() noexcept;

    /** The product of the sections' responses. */
    std::complex<double> response (double omega) const;

    std::vector<ReferenceBiquad> sections;
};

/** A fractional delay line read by a given interpolation, delay in samples
    d >= 0 (Lagrange-3 needs d >= 1). The input before time 0 is 0. */
class ReferenceDelay
{
public:
    enum class Interpolation { integer, linear, lagrange3 };

    ReferenceDelay (double delaySamples, Interpolation interpolation);

    /** The taps h[k] of y[n] = sum h[k] x[n - k]. */
    const std::vector<double>& getTaps() const noexcept { return taps; }

    /** Delays a whole signal (same length, zero history). */
    std::vector<double> process (const std::vector<double>& x) const;

    /** H(e^jw) = sum h[k] e^-jwk. */
    std::complex<double> response (double omega) const;

private:
    std::vector<double> taps;
};

/** w = 2 pi frequencyHz / sampleRateHz. */
double omegaOf (double frequencyHz, double sampleRateHz) noexcept;

} // namespace olvtest
