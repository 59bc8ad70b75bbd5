/*
 * Evaluates Legendre polynomials and their N3D-normalised associated functions, either for a
 * single (n, m) or as a whole vector up to an order. Single values climb recurrences from
 * closed-form starting values; vectors are filled by the shared helpers in detail, and
 * computeLegendre then rescales the N3D values in place. The float and double overloads forward to
 * common templates, so all arithmetic follows the argument's type except where double is written
 * out.
 */
#include "dsp/ambisonics/Legendre.h"

#include "dsp/ambisonics/AmbisonicTables.h"
#include "dsp/ambisonics/FactorialRatio.h"
#include "dsp/ambisonics/LegendreInternal.h"

#include <cmath>

namespace olv
{
namespace Ambisonics
{
namespace
{
template <typename T>
T legendreImpl (unsigned n, T x) noexcept
{
    // At the ends the value is exactly 1 or (-1)^n, so returning it directly avoids the rounding
    // the recurrence would add.
    if (x == T (1))
        return T (1);
    if (x == T (-1))
        return (n % 2 == 1) ? T (-1) : T (1);

    // Orders 4 and 5 are computed ahead of the switch because they also seed the recurrence for n
    // >= 6.
    const T x2 = x * x;
    const T p4 = (T (35) * x2 * x2 - T (30) * x2 + T (3)) / T (8);
    const T p5 = (T (63) * x2 * x2 * x - T (70) * x2 * x + T (15) * x) / T (8);
    switch (n)
    {
        case 0: return T (1);
        case 1: return x;
        case 2: return T (1.5) * x2 - T (0.5);
        case 3: return T (2.5) * x2 * x - T (1.5) * x;
        case 4: return p4;
        case 5: return p5;
        default: break;
    }
    T previous = p4;
    T current = p5;
    // Uses k P(k) = (2k-1) x P(k-1) - (k-1) P(k-2). For n = 6 at x = 0: (0 - 5 * 0.375) / 6 =
    // -0.3125.
    for (unsigned k = 6; k <= n; ++k)
    {
        const T next = (static_cast<T> (2 * k - 1) * x * current - static_cast<T> (k - 1) * previous)
                       / static_cast<T> (k);
        previous = current;
        current = next;
    }
    return current;
}

template <typename T>
T normalizedLegendreImpl (unsigned n, std::int32_t m, T x) noexcept
{
    // A negative degree reuses the value of |m| and flips its sign when |m| is odd.
    if (m < 0)
    {
        const unsigned a = 0u - static_cast<unsigned> (m);
        const T v = normalizedLegendreImpl (n, static_cast<std::int32_t> (a), x);
        return (a % 2 == 1) ? -v : v;
    }
    const auto um = static_cast<unsigned> (m);
    if (um > n)
        return T (0);
    if (um == 0)
        return sqrtTwoNPlusOne<T> (n) * legendreImpl (n, x);

    // This equals sqrt(1 - x*x). x must lie in [-1, 1], since acos yields NaN outside it.
    const T s = std::sin (std::acos (x));
    T pmm = static_cast<T> (std::sqrt (3.0)) * s;
    // Builds the (m, m) value by raising the degree one step at a time: for m = 2 it is sqrt(3) *
    // sqrt(5/4) * s^2, about 1.936 s^2.
    for (unsigned k = 2; k <= um; ++k)
        pmm = pmm * s * sqrtRatio<T> (k);
    if (n == um)
        return pmm;
    if (n == um + 1)
        return detail::recurrenceA<T> (n, um) * x * pmm;

    // With m fixed, the order now climbs from the two starting values (m, m) and (m+1, m); each
    // step needs the two orders before it.
    T previous = pmm;
    T current = sqrtTwoNPlusOne<T> (um + 1) * x * pmm;
    for (unsigned k = um + 2; k <= n; ++k)
    {
        const T next = detail::recurrenceA<T> (k, um) * x * current - detail::recurrenceB<T> (k, um) * previous;
        previous = current;
        current = next;
    }
    return current;
}

template <typename T>
void computeNormalizedLegendreImpl (Vector<T>& out, unsigned order, T x)
{
    // Widening to size_t before adding and multiplying keeps the element count from wrapping in 32
    // bits. The data pointer is taken only afterwards, because resizing may move the storage.
    out.resize ((static_cast<std::size_t> (order) + 1) * (static_cast<std::size_t> (order) + 1));
    T* data = out.data();
    detail::fillNormalizedLegendre<T> ([data] (std::size_t i) -> T& { return data[i]; }, order, x);
}

template <typename T>
void computeLegendreImpl (Vector<T>& out, unsigned order, T x, Normalization normalization)
{
    // The N3D values must be in place first, as the second step only scales what it finds in out.
    computeNormalizedLegendreImpl (out, order, x);
    T* data = out.data();
    detail::applyLegendreNormalization<T> ([data] (std::size_t i) -> T& { return data[i]; }, order,
                                           normalization);
}
} // namespace

float legendre (unsigned n, float x) noexcept { return legendreImpl (n, x); }
double legendre (unsigned n, double x) noexcept { return legendreImpl (n, x); }

float normalizedLegendre (unsigned n, std::int32_t m, float x) noexcept
{
    return normalizedLegendreImpl (n, m, x);
}

double normalizedLegendre (unsigned n, std::int32_t m, double x) noexcept
{
    return normalizedLegendreImpl (n, m, x);
}

void computeNormalizedLegendre (Vector<float>& out, unsigned order, float x)
{
    computeNormalizedLegendreImpl (out, order, x);
}

void computeNormalizedLegendre (Vector<double>& out, unsigned order, double x)
{
    computeNormalizedLegendreImpl (out, order, x);
}

void computeLegendre (Vector<float>& out, unsigned order, float x, Normalization normalization)
{
    computeLegendreImpl (out, order, x, normalization);
}

void computeLegendre (Vector<double>& out, unsigned order, double x, Normalization normalization)
{
    computeLegendreImpl (out, order, x, normalization);
}

// The factor is meant to multiply an N3D value, which is why N3D itself answers 1.
template <typename T>
T getLegendreNormalizationFactor (unsigned n, std::int32_t m, Normalization normalization) noexcept
{
    const unsigned a = m < 0 ? 0u - static_cast<unsigned> (m) : static_cast<unsigned> (m);
    switch (normalization)
    {
        case Normalization::N3D:
            return T (1);
        case Normalization::SN3D:
        {
            const T f = T (1) / sqrtTwoNPlusOne<T> (n);
            // For odd negative degrees the minus sign cancels the one normalizedLegendre applies,
            // so (1, -1) and (1, 1) end up with the same SN3D value.
            return (m < 0 && a % 2 == 1) ? -f : f;
        }
        case Normalization::Unnormalized:
        {
            if (m == 0)
                return T (1) / sqrtTwoNPlusOne<T> (n);
            // For (1, 1) root is sqrt(6) and ratioRoot is sqrt(2), giving -0.577; multiplied by
            // the N3D value sqrt(3) * s this leaves -s. For (1, -1) the factor is 1 / (sqrt(6) *
            // sqrt(2)), about 0.289.
            const T root = std::sqrt (static_cast<T> (2.0 * (2.0 * n + 1.0)));
            const T ratioRoot = static_cast<T> (std::sqrt (factorialRatio (n, static_cast<std::int32_t> (a))));
            if (m > 0)
                return (a % 2 == 1 ? T (-1) : T (1)) * ratioRoot / root;
            return T (1) / (root * ratioRoot);
        }
        // SN2D, N2D, FuMa and MaxN have no factor here and answer 0, as do values outside the
        // enum.
        default:
            return T (0);
    }
}

template float getLegendreNormalizationFactor<float> (unsigned, std::int32_t, Normalization) noexcept;
template double getLegendreNormalizationFactor<double> (unsigned, std::int32_t, Normalization) noexcept;

} // namespace Ambisonics
} // namespace olv
