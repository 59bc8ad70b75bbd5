#pragma once

#include <cstddef>

namespace olv
{
namespace Ambisonics
{
/** Constant tables shared by the ambisonic conventions and the Legendre and
    spherical-harmonic code, all in double precision and correctly rounded.
    Beyond their bounds the helpers below compute the values instead. */

/** Entries of the square-root tables: n = 0..60. */
constexpr std::size_t kSqrtTableSize = 61;
/** Entries of the factorial table: n = 0..60. */
constexpr std::size_t kFactorialTableSize = 61;
/** Entries of the N3D-to-FuMa table: orders 0 to 16, entry n(n+1)/2 + |m|. */
constexpr std::size_t kFuMaTableSize = 153;
/** Largest order of the FuMa and MaxN normalisations. */
constexpr unsigned kFuMaMaxOrder = 16;
/** Largest order n of the factorial-ratio table (entry n(n+1) + m). */
constexpr unsigned kFactorialRatioMaxOrder = 20;
/** Entries of the factorial-ratio table. */
constexpr std::size_t kFactorialRatioTableSize = 441;

/** sqrt(2n+1) for n = 0..60. */
extern const double kSqrtTwoNPlusOne[kSqrtTableSize];
/** sqrt((2k+1)/(2k)) for k = 1..60; entry 0 is never read. */
extern const double kSqrtRatio[kSqrtTableSize];
/** n! for n = 0..60. */
extern const double kFactorials[kFactorialTableSize];
/** Reciprocal of the largest absolute value of the N3D harmonic (n, |m|) on
    the sphere, for orders 0 to 16 (entry n(n+1)/2 + |m|); the order-0 entry
    is further multiplied by 1/sqrt(2). */
extern const double kFuMaFactors[kFuMaTableSize];
/** (n+m)!/(n-m)! for n = 0..20 and -n <= m <= n, at entry n(n+1) + m. */
extern const double kFactorialRatios[kFactorialRatioTableSize];

/** sqrt(2n+1): the table up to n = 60, computed in T above. */
template <typename T>
T sqrtTwoNPlusOne (unsigned n) noexcept;

/** sqrt((2k+1)/(2k)) for k >= 1: the table up to k = 60, computed in T above. */
template <typename T>
T sqrtRatio (unsigned k) noexcept;

/** n!: the table up to n = 60, tgamma(n+1) above (double precision). */
double factorial (unsigned n) noexcept;

/** The N3D-to-FuMa factor of (n, |m|); 0 above order 16 or for |m| > n. */
double fuMaFactor (unsigned n, unsigned absDegree) noexcept;

} // namespace Ambisonics
} // namespace olv
