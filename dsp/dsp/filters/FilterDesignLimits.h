#pragma once

#include <algorithm>

namespace olv
{
namespace filterlimits
{
/** The lowest frequency a section is designed at, Hz. */
constexpr double kMinDesignFrequencyHz = 1.0;

/** The highest design frequency as a fraction of the sample rate: below the
    Nyquist frequency with a margin, so that single-precision tangents near
    pi/2 cannot flip a pole outside the unit circle. */
constexpr double kMaxDesignFrequencyRatio = 0.45;

/** A design frequency limited to 1 Hz .. 0.45 x the rate (NaN stays NaN). */
template <typename T>
T limitDesignFrequency (T frequencyHz, T sampleRate) noexcept
{
    const T lo = static_cast<T> (kMinDesignFrequencyHz);
    const T hi = static_cast<T> (kMaxDesignFrequencyRatio) * sampleRate;
    if (! (frequencyHz == frequencyHz))
        return frequencyHz;
    return std::min (std::max (frequencyHz, lo), hi);
}
} // namespace filterlimits
} // namespace olv
