#pragma once

// Recurrences shared by the Legendre and spherical-harmonic code: written
// over an accessor at(i) -> T& so that the same steps fill a real vector or
// the real parts of a complex one. For use inside dsp/ambisonics only.

#include "dsp/ambisonics/AmbisonicTables.h"
#include "dsp/ambisonics/Legendre.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace olv
{
namespace Ambisonics
{
namespace detail
{
inline std::size_t acnIndex (unsigned n, std::int32_t m) noexcept
{
    return static_cast<std::size_t> (static_cast<std::int64_t> (n) * (n + 1) + m);
}

/** sqrt(p/q) of two integer products formed in 32-bit unsigned arithmetic,
    divided and rooted in T. */
template <typename T>
T sqrtOfIntegerRatio (std::uint32_t p, std::uint32_t q) noexcept
{
    return std::sqrt (static_cast<T> (p) / static_cast<T> (q));
}

/** a of the three-term recurrence: sqrt((2k-1)(2k+1)/((k-m)(k+m))). */
template <typename T>
T recurrenceA (std::uint32_t k, std::uint32_t m) noexcept
{
    return sqrtOfIntegerRatio<T> ((2 * k - 1) * (2 * k + 1), (k - m) * (k + m));
}

/** b of the three-term recurrence: sqrt((k+m-1)(k-m-1)(2k+1)/((2k-3)(k+m)(k-m))). */
template <typename T>
T recurrenceB (std::uint32_t k, std::uint32_t m) noexcept
{
    return sqrtOfIntegerRatio<T> ((k + m - 1) * (k - m - 1) * (2 * k + 1),
                                  (2 * k - 3) * (k + m) * (k - m));
}

/** Fills at(n(n+1)+m) with Pbar(n, m, x) for orders 0..N (all degrees). */
template <typename T, typename At>
void fillNormalizedLegendre (At&& at, unsigned order, T x) noexcept
{
    at (0) = T (1);
    if (order == 0)
        return;
    const T s = std::sin (std::acos (x));
    at (3) = static_cast<T> (std::sqrt (3.0)) * s;
    at (2) = normalizedLegendre (1u, 0, x);

    for (unsigned n = 2; n <= order; ++n)
    {
        for (unsigned m = n + 1; m-- > 0;)
        {
            T value;
            if (m == n)
                value = sqrtRatio<T> (n) * s * at (acnIndex (n - 1, static_cast<std::int32_t> (n - 1)));
            else if (m == n - 1)
                value = recurrenceA<T> (n, m) * x * at (acnIndex (n - 1, static_cast<std::int32_t> (n - 1)));
            else if (m == 0)
                value = sqrtTwoNPlusOne<T> (n) * legendre (n, x);
            else
                value = recurrenceA<T> (n, m) * x * at (acnIndex (n - 1, static_cast<std::int32_t> (m)))
                        - recurrenceB<T> (n, m) * at (acnIndex (n - 2, static_cast<std::int32_t> (m)));
            at (acnIndex (n, static_cast<std::int32_t> (m))) = value;
        }
    }

    for (unsigned n = 1; n <= order; ++n)
        for (unsigned a = 1; a <= n; ++a)
        {
            const T v = at (acnIndex (n, static_cast<std::int32_t> (a)));
            at (acnIndex (n, -static_cast<std::int32_t> (a))) = (a % 2 == 1) ? -v : v;
        }
}

/** Scales a filled Pbar vector by getLegendreNormalizationFactor (unless N3D). */
template <typename T, typename At>
void applyLegendreNormalization (At&& at, unsigned order, Normalization normalization) noexcept
{
    if (normalization == Normalization::N3D)
        return;
    for (unsigned n = 0; n <= order; ++n)
        for (unsigned a = 0; a <= n; ++a)
        {
            const auto m = static_cast<std::int32_t> (a);
            const T v = at (acnIndex (n, m));
            at (acnIndex (n, m)) = getLegendreNormalizationFactor<T> (n, m, normalization) * v;
            at (acnIndex (n, -m)) = getLegendreNormalizationFactor<T> (n, -m, normalization) * v;
        }
}
} // namespace detail
} // namespace Ambisonics
} // namespace olv
