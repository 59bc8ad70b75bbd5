#pragma once

#include "dsp/ambisonics/Ambisonics.h"
#include "dsp/containers/Vector.h"

#include <cstdint>

namespace olv
{
namespace Ambisonics
{
/** Legendre polynomials and fully normalised associated Legendre functions,
    in float and in double with identical steps.

    Pbar(n, m, x) = sqrt((2-d)(2n+1)(n-m)!/(n+m)!) P(n, m, x) for 0 <= m <= n
    (d = 1 for m = 0, else 0), where P(n, m, x) carries no Condon-Shortley
    sign (P(1, 1, x) = sqrt(1-x^2)); Pbar(n, -a, x) = (-1)^a Pbar(n, a, x).
    Vectors hold entry n(n+1)+m for orders 0..N ((N+1)^2 entries, ACN).
    Reentrant; the vector forms may allocate (resize) and nothing else. */

/** P_n(x): exact at x = +-1, closed forms up to n = 5, the three-term recurrence above. */
float legendre (unsigned n, float x) noexcept;
/** P_n(x) in double precision. */
double legendre (unsigned n, double x) noexcept;

/** Pbar(n, m, x) for any sign of m; 0 when |m| > n. */
float normalizedLegendre (unsigned n, std::int32_t m, float x) noexcept;
/** Pbar(n, m, x) in double precision. */
double normalizedLegendre (unsigned n, std::int32_t m, double x) noexcept;

/** Resizes `out` to (N+1)^2 and fills every Pbar(n, m, x). Allocates. */
void computeNormalizedLegendre (Vector<float>& out, unsigned order, float x);
/** Double-precision form of computeNormalizedLegendre. */
void computeNormalizedLegendre (Vector<double>& out, unsigned order, double x);

/** computeNormalizedLegendre, then every entry scaled by
    getLegendreNormalizationFactor (n, m, normalization). Allocates. */
void computeLegendre (Vector<float>& out, unsigned order, float x, Normalization normalization);
/** Double-precision form of computeLegendre. */
void computeLegendre (Vector<double>& out, unsigned order, double x, Normalization normalization);

/** Factor applied to Pbar(n, |m|, x) by computeLegendre: N3D 1; SN3D
    1/sqrt(2n+1), times (-1)^|m| for m < 0; Unnormalized gives P(n, m, x)
    with the Condon-Shortley sign for m >= 0 and (n-|m|)!/(n+|m|)! P(n, |m|, x)
    for m < 0; 0 for every other normalisation. T = float or double. */
template <typename T>
T getLegendreNormalizationFactor (unsigned n, std::int32_t m, Normalization normalization) noexcept;

extern template float getLegendreNormalizationFactor<float> (unsigned, std::int32_t, Normalization) noexcept;
extern template double getLegendreNormalizationFactor<double> (unsigned, std::int32_t, Normalization) noexcept;

} // namespace Ambisonics
} // namespace olv
