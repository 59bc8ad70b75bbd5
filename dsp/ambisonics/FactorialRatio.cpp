/*
 * Gives the ratio (n+m)!/(n-m)! from a table for low orders and above that from a running product,
 * which never forms the two much larger factorials.
 */
#include "dsp/ambisonics/FactorialRatio.h"

#include "dsp/ambisonics/AmbisonicTables.h"

namespace olv
{
double factorialRatio (unsigned n, std::int32_t m) noexcept
{
    const unsigned a = m < 0 ? 0u - static_cast<unsigned> (m) : static_cast<unsigned> (m);
    if (a > n)
        return 0.0;
    // The index is formed in 64-bit signed arithmetic so that a negative m can be added directly.
    if (n <= Ambisonics::kFactorialRatioMaxOrder)
        return Ambisonics::kFactorialRatios[static_cast<std::int64_t> (n) * (n + 1) + m];
    double product = 1.0;
    // For n = 21, m = 2 this multiplies 20 * 21 * 22 * 23 = 212520; m = -2 returns the reciprocal.
    // For m = 0 the range is empty and the result is 1.
    for (unsigned long long i = static_cast<unsigned long long> (n) - a + 1;
         i <= static_cast<unsigned long long> (n) + a; ++i)
        product *= static_cast<double> (i);
    return m >= 0 ? product : 1.0 / product;
}
} // namespace olv
