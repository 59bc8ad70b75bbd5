/*
 * Evaluates single real spherical harmonics and the angle between two directions. A harmonic is
 * found by turning the direction into two angles, evaluating the complex harmonic there and
 * converting it to the real one. The angle comes from a normalised dot product, with extra steps
 * for zero vectors and extreme lengths.
 */
#include "space/hoa/Hoa.h"

#include "dsp/ambisonics/SphericalHarmonics.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
namespace Hoa
{
template <typename T>
T sphericalHarmonic (unsigned n, std::int32_t m, const olv::Point3& direction,
                     olv::Ambisonics::Normalization normalization) noexcept
{
    float theta = 0.0f, phi = 0.0f;
    olv::Ambisonics::getHarmonicAngles (direction, theta, phi);
    const auto value = olv::Ambisonics::complexSphericalHarmonic (n, m, static_cast<T> (theta),
                                                                  static_cast<T> (phi), normalization);
    return olv::Ambisonics::realFromComplexHarmonic (m, value);
}

// These match the extern template declarations in the header; other types for T have no definition
// to link against.
template float sphericalHarmonic<float> (unsigned, std::int32_t, const olv::Point3&,
                                         olv::Ambisonics::Normalization) noexcept;
template double sphericalHarmonic<double> (unsigned, std::int32_t, const olv::Point3&,
                                           olv::Ambisonics::Normalization) noexcept;

namespace
{
olv::Point3 orPlusX (const olv::Point3& p) noexcept
{
    if (p.x == 0.0f && p.y == 0.0f && p.z == 0.0f)
        return olv::Point3 (1.0f, 0.0f, 0.0f);
    return p;
}

float cosineBetween (const olv::Point3& a, const olv::Point3& b) noexcept
{
    return olv::dot (a, b) / std::sqrt (olv::dot (a, a) * olv::dot (b, b));
}

/** The vector divided by its largest absolute coordinate (non-zero input). */
olv::Point3 rescaled (const olv::Point3& p) noexcept
{
    // Makes the largest coordinate 1 in magnitude without changing the direction, so the squares
    // stay in range. For (1e-30, 0, 0) the squares underflow to 0 and the cosine is 0/0; rescaled
    // to (1, 0, 0), it is well defined.
    const float largest = std::max ({ std::abs (p.x), std::abs (p.y), std::abs (p.z) });
    return olv::Point3 (p.x / largest, p.y / largest, p.z / largest);
}
} // namespace

float angleBetween (const olv::Point3& aIn, const olv::Point3& bIn) noexcept
{
    const olv::Point3 a = orPlusX (aIn);
    const olv::Point3 b = orPlusX (bIn);
    float c = cosineBetween (a, b);
    // Lengths whose squares under- or overflow: the same cosine from rescaled vectors.
    if (! std::isfinite (c) && a.isFinite() && b.isFinite())
        c = cosineBetween (rescaled (a), rescaled (b));
    // Rounding can push the cosine slightly past 1 or -1, where acos would give NaN. A NaN cosine,
    // from non-finite input, fails both tests and passes through acos as NaN.
    if (c >= 1.0f)
        return 0.0f;
    if (c <= -1.0f)
        return 3.1415927f;
    return std::acos (c);
}

} // namespace Hoa
} // namespace Vort
