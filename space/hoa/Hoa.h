#pragma once

#include "dsp/ambisonics/Ambisonics.h"
#include "dsp/geometry/Point3.h"

#include <cstdint>

namespace Vort
{
/** Single harmonics and angles for the HOA encoders and panners. Directions
    are olv::Point3 (x right, y front, z up); harmonic angles as in
    olv::Ambisonics (azimuth atan2(y, x), the zero vector is +x). Reentrant. */
namespace Hoa
{
/** The real harmonic (n, m) of a direction in a normalisation, T = float or
    double (the double form widens angles computed in float); 0 when |m| > n.
    Equals the matching entry of olv::Ambisonics::computeSphericalHarmonics up
    to rounding. */
template <typename T>
T sphericalHarmonic (unsigned n, std::int32_t m, const olv::Point3& direction,
                     olv::Ambisonics::Normalization normalization) noexcept;

extern template float sphericalHarmonic<float> (unsigned, std::int32_t, const olv::Point3&,
                                                olv::Ambisonics::Normalization) noexcept;
extern template double sphericalHarmonic<double> (unsigned, std::int32_t, const olv::Point3&,
                                                  olv::Ambisonics::Normalization) noexcept;

/** Angle in radians (0 .. 3.1415927) between two directions, in single
    precision: acos of (a.b)/sqrt(|a|^2 |b|^2), 0 and pi at the ends. A zero
    vector counts as (1, 0, 0), so the angle is finite for finite inputs. */
float angleBetween (const olv::Point3& a, const olv::Point3& b) noexcept;

} // namespace Hoa
} // namespace Vort
