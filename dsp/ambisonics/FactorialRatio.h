#pragma once

#include <cstdint>

namespace olv
{
/** (n+m)!/(n-m)! for -n <= m <= n: an exact (correctly rounded) table up to
    n = 20, otherwise the product of the integers n-|m|+1 .. n+|m| in double
    (its reciprocal for m < 0). Answers 0 when |m| > n. Reentrant. */
double factorialRatio (unsigned n, std::int32_t m) noexcept;
} // namespace olv
