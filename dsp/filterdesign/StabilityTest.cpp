/*
 * Decides whether a coefficient list is stable without finding its roots, and can also list its
 * reflection coefficients. The public isStable trims and normalises the list, settles one or two
 * coefficients itself and hands longer lists to ReflectionCoefficients::isStable. From there
 * DurbinStepDown lowers the order one step at a time, and the last entry at each order is that
 * order's reflection coefficient. It has to be checked before the next step, which divides by 1 -
 * kp^2.
 */
#include "dsp/filterdesign/StabilityTest.h"
#include "dsp/common/Exception.h"
#include "dsp/math/VectorOps.h"

#include <cmath>

namespace olv
{
namespace
{
/** The reflection coefficients, stopping with false as soon as one has
    magnitude 1 or more (or is NaN) so that no step-down can divide by zero. */
bool stableByStepDown (Vector<double> a)
{
    const std::size_t n = a.size();
    if (n < 2)
        return true;
    double k = a[n - 1];
    for (std::size_t order = n - 1; order >= 1; --order)
    {
        // The negated comparison also rejects NaN, which a test for abs (k) >= 1.0 would let
        // through.
        if (! (std::abs (k) < 1.0))
            return false;
        if (order == 1)
            break;
        a = DurbinStepDown (a);
        k = a.back();
    }
    return true;
}
}

std::pair<Vector<double>, double> DurbinStepDown (const Vector<double>& a, double e)
{
    const std::size_t p = a.size() - 1;
    Vector<double> c (a.begin() + 1, a.end());
    const double kp = c[p - 1];
    if (std::abs (kp) == 1.0)
        throw Exception ("invalid parameter", SourceLocation ("OrvelDspDurbinStepDown", 219));
    const double d = 1.0 / (1.0 - kp * kp);
    Vector<double> out (p);
    out[0] = 1.0;
    // Each coefficient is combined with its mirror image: {1, 0.5, 0.5} has kp = 0.5 and d = 4/3,
    // which gives {1, 1/3}.
    for (std::size_t j = 0; j + 1 < p; ++j)
        out[j + 1] = (c[j] - kp * c[p - 2 - j]) * d;
    return { out, d * e };
}

Vector<double> DurbinStepDown (const Vector<double>& a)
{
    return DurbinStepDown (a, 0.0).first;
}

namespace ReflectionCoefficients
{
Vector<double> toReflectionCoefficients (const Vector<double>& input)
{
    Vector<double> a = input;
    if (a[0] == 0.0)
        throw Exception ("invalid polynomial", SourceLocation ("OrvelDspReflectionCoefficients", 56));
    const double first = a[0];
    for (auto& v : a)
        v /= first;
    const std::size_t n = a.size();
    Vector<double> k (n >= 1 ? n - 1 : 0);
    if (n < 2)
        return k;
    k[n - 2] = a[n - 1];
    // Filled from the highest order down; with two coefficients k[0] is already set and the loop
    // does not run.
    for (std::size_t i = n - 2; i >= 1; --i)
    {
        a = DurbinStepDown (a);
        k[i - 1] = a.back();
    }
    return k;
}

bool isStable (const Vector<double>& a)
{
    const std::size_t n = a.size();
    if (std::abs (a[n - 1]) >= 1.0)
        return false;
    for (double v : a)
        if (std::isnan (v))
            return false;
    return stableByStepDown (a);
}
}

bool isStable (const Vector<double>& input)
{
    bool allZero = true;
    for (double v : input)
        if (v != 0.0)
            allZero = false;
    if (input.empty() || allZero)
        return true;

    // {0, 2, 1, 0} is cut to {2, 1} and normalised to {1, 0.5}, which is stable. The all-zero test
    // above ensures that a nonzero entry remains to divide by.
    std::size_t last = input.size();
    while (last > 0 && input[last - 1] == 0.0)
        --last;
    std::size_t first = 0;
    while (first < last && input[first] == 0.0)
        ++first;
    Vector<double> a (input.begin() + std::ptrdiff_t (first), input.begin() + std::ptrdiff_t (last));
    const double r = 1.0 / a[0];
    for (auto& v : a)
        v *= r;
    if (a.size() == 1)
        return true;
    if (a.size() == 2)
        return std::abs (a[1]) < 1.0;
    return ReflectionCoefficients::isStable (a);
}
}
