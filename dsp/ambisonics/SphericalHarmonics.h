#pragma once

#include "dsp/ambisonics/Ambisonics.h"
#include "dsp/containers/Complex.h"
#include "dsp/containers/ComplexArray.h"
#include "dsp/containers/Vector.h"
#include "dsp/geometry/Point3.h"

#include <cstdint>

namespace olv
{
namespace Ambisonics
{
/** Complex and real spherical harmonics (and the circular harmonics of two
    dimensions) in any normalisation, in float and in double with identical
    steps.

    Angles: colatitude theta (radians from +z) and azimuth phi = atan2(y, x)
    (0 towards +x, pi/2 towards +y). A direction (olv::Point3, x right, y
    front, z up) gives phi = atan2(y, x), elevation asin(z/|p|) (0 when
    |p| = 0, so the zero vector is +x) and theta = 1.5707964 - elevation, all
    in single precision; the double forms widen those angles.

    Complex harmonic (N3D): Pbar(n, m, cos theta) (cos(m phi), sin(m phi)),
    other normalisations times the conversion factor from N3D; with
    Unnormalized these are the orthonormal complex harmonics with the
    Condon-Shortley sign. Real harmonic: factor(n, |m|) Pbar(n, |m|, cos theta)
    times cos(m phi) for m >= 0 and sin(|m| phi) for m < 0 (no Condon-Shortley
    sign); in the 2-D normalisations every non-sectoral harmonic is 0.
    Vectors: ACN ((N+1)^2 entries) in 3-D; in 2-D 2N+1 entries, (0, 0) then
    (n, -n), (n, n) per order. Reentrant; the vector forms resize their
    outputs (allocating only when they grow). */

/** The harmonic angles (theta, phi) of a direction, in single precision. */
void getHarmonicAngles (const Point3& direction, float& theta, float& phi) noexcept;

/** The complex harmonic (n, m); 0 when |m| > n. */
Complex<float> complexSphericalHarmonic (unsigned n, std::int32_t m, float theta, float phi,
                                         Normalization normalization) noexcept;
/** Double-precision form of complexSphericalHarmonic. */
Complex<double> complexSphericalHarmonic (unsigned n, std::int32_t m, double theta, double phi,
                                          Normalization normalization) noexcept;

/** All complex harmonics of orders 0..N into `out` ((N+1)^2, ACN). */
void computeComplexSphericalHarmonics (ComplexArray<float>& out, unsigned order, float theta, float phi,
                                       Normalization normalization);
/** Double-precision form of computeComplexSphericalHarmonics. */
void computeComplexSphericalHarmonics (ComplexArray<double>& out, unsigned order, double theta,
                                       double phi, Normalization normalization);

/** The real harmonics of orders 0..N for dimension 2 or 3 into `out`, the
    complex ones left in `work` (both resized; to 0 for any other dimension). */
void computeSphericalHarmonics (Vector<float>& out, ComplexArray<float>& work, unsigned order, float theta,
                                float phi, Normalization normalization, int dimension);
/** Double-precision form of computeSphericalHarmonics. */
void computeSphericalHarmonics (Vector<double>& out, ComplexArray<double>& work, unsigned order,
                                double theta, double phi, Normalization normalization, int dimension);

/** computeSphericalHarmonics of a direction. */
void computeSphericalHarmonics (Vector<float>& out, ComplexArray<float>& work, unsigned order,
                                const Point3& direction, Normalization normalization, int dimension);
/** Double-precision form (angles from the direction in float, then widened). */
void computeSphericalHarmonics (Vector<double>& out, ComplexArray<double>& work, unsigned order,
                                const Point3& direction, Normalization normalization, int dimension);

/** The real harmonic of degree m taken from its complex harmonic: the real
    part for m >= 0, the imaginary part times +1 (odd m) or -1 (even m) for m < 0. */
template <typename T>
constexpr T realFromComplexHarmonic (std::int32_t m, const Complex<T>& c) noexcept
{
    if (m >= 0)
        return c.re;
    return (m % 2 != 0) ? c.im : -c.im;
}

} // namespace Ambisonics
} // namespace olv
