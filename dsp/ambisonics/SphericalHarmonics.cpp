/*
 * Evaluates complex harmonics as a Legendre value times cos and sin of m phi, and derives the real
 * harmonics from them. The public float and double overloads forward to shared templates, so both
 * precisions take the same steps. A direction is first turned into angles by getHarmonicAngles. In
 * 3-D the path is a recurrence that fills a whole vector in place, then a pass that adds azimuth
 * and normalisation, then the reduction to real values. In 2-D each harmonic is evaluated on its
 * own. No state is kept between calls; the caller supplies the work array.
 */
#include "dsp/ambisonics/SphericalHarmonics.h"

#include "dsp/ambisonics/Legendre.h"
#include "dsp/ambisonics/LegendreInternal.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace olv
{
namespace Ambisonics
{
namespace
{
// Negates in unsigned arithmetic, so the lowest int32_t value gives 2^31 instead of overflowing a
// signed negation.
unsigned absDegree (std::int32_t m) noexcept
{
    return m < 0 ? 0u - static_cast<unsigned> (m) : static_cast<unsigned> (m);
}

// Computes one harmonic directly, without the vector recurrence. normalizedLegendre takes the
// signed m, so the factor (-1)^|m| for negative degrees is already in p.
template <typename T>
Complex<T> complexHarmonicImpl (unsigned n, std::int32_t m, T theta, T phi, Normalization normalization) noexcept
{
    // Degrees outside -n..n return before the Legendre value and the conversion factor are
    // computed.
    if (absDegree (m) > n)
        return {};
    const T p = normalizedLegendre (n, m, std::cos (theta));
    const T angle = static_cast<T> (m) * phi;
    Complex<T> value (p * std::cos (angle), p * std::sin (angle));
    if (normalization != Normalization::N3D)
    {
        // The Legendre value is in N3D, so N3D is the source of the conversion and needs no factor
        // of its own.
        const T factor = getNormalizationConversionFactor<T> (n, m, Normalization::N3D, normalization);
        value.re *= factor;
        value.im *= factor;
    }
    return value;
}

// Uses the output as its own scratch space: the Legendre values sit in the real parts until the
// loop replaces each one with its finished harmonic.
template <typename T>
void computeComplexImpl (ComplexArray<T>& out, unsigned order, T theta, T phi, Normalization normalization)
{
    out.resize ((static_cast<std::size_t> (order) + 1) * (static_cast<std::size_t> (order) + 1));
    // Taken after resize, which may move the storage.
    Complex<T>* data = out.data();

    // The N3D Legendre values go into the real parts first.
    detail::fillNormalizedLegendre<T> ([data] (std::size_t i) -> T& { return data[i].re; }, order,
                                       std::cos (theta));
    for (unsigned n = 0; n <= order; ++n)
        for (std::int32_t m = -static_cast<std::int32_t> (n); m <= static_cast<std::int32_t> (n); ++m)
        {
            Complex<T>& entry = data[detail::acnIndex (n, m)];
            // The Legendre value must be saved before entry.re is overwritten, because the
            // imaginary part needs it too. For n = 2, m = -1 the entry is 2 * 3 - 1 = 5.
            const T p = entry.re;
            const T angle = static_cast<T> (m) * phi;
            entry.re = p * std::cos (angle);
            entry.im = p * std::sin (angle);
            if (normalization != Normalization::N3D)
            {
                const T factor = getNormalizationConversionFactor<T> (n, m, Normalization::N3D, normalization);
                entry.re *= factor;
                entry.im *= factor;
            }
        }
}

// Leaves the complex harmonics in work and writes the real ones to out at the same indices. For
// order 3 the size is 16 in 3-D and 7 in 2-D; another dimension gives 0 and neither branch runs.
template <typename T>
void computeRealImpl (Vector<T>& out, ComplexArray<T>& work, unsigned order, T theta, T phi,
                      Normalization normalization, int dimension)
{
    // The channel count in size_t, so that the loops below never pass the vectors' ends.
    const std::size_t size = dimension == 3   ? (static_cast<std::size_t> (order) + 1) * (static_cast<std::size_t> (order) + 1)
                             : dimension == 2 ? 2 * static_cast<std::size_t> (order) + 1
                                              : 0;
    out.resize (size);
    work.resize (size);

    if (dimension == 3)
    {
        computeComplexImpl (work, order, theta, phi, normalization);
        for (unsigned n = 0; n <= order; ++n)
            for (std::int32_t m = -static_cast<std::int32_t> (n); m <= static_cast<std::int32_t> (n); ++m)
            {
                const std::size_t i = detail::acnIndex (n, m);
                // In N3D the sign choice cancels two others. For m = -1 both the Legendre value
                // and sin(-phi) are negated, so the imaginary part is used as it is; for m = -2
                // only the sine is negated, so the imaginary part is negated back.
                out[i] = realFromComplexHarmonic (m, work[i]);
            }
    }
    else if (dimension == 2)
    {
        for (std::size_t i = 0; i < size; ++i)
        {
            // Maps the channel index to the sectoral pair of its order: i = 0 gives (0, 0), i = 3
            // gives (2, -2) and i = 4 gives (2, 2).
            const auto n = static_cast<unsigned> ((i + 1) / 2);
            const std::int32_t m = (i % 2 == 1) ? -static_cast<std::int32_t> (n) : static_cast<std::int32_t> (n);
            work[i] = complexHarmonicImpl (n, m, theta, phi, normalization);
            out[i] = realFromComplexHarmonic (m, work[i]);
        }
    }
}
} // namespace

// The zero vector skips the division and keeps elevation 0; atan2(0, 0) is 0, so it ends up as
// theta = pi/2, phi = 0.
void getHarmonicAngles (const Point3& direction, float& theta, float& phi) noexcept
{
    const float distance = direction.getDistance();
    float elevation = 0.0f;
    // A tiny vector whose squared length lost precision must not leave asin's domain.
    if (distance > 0.0f)
        elevation = std::asin (std::clamp (direction.z / distance, -1.0f, 1.0f));
    // Converts elevation to colatitude: straight up has elevation pi/2 and so theta 0, the horizon
    // has theta pi/2.
    theta = 1.5707964f - elevation;
    phi = std::atan2 (direction.y, direction.x);
}

Complex<float> complexSphericalHarmonic (unsigned n, std::int32_t m, float theta, float phi,
                                         Normalization normalization) noexcept
{
    return complexHarmonicImpl (n, m, theta, phi, normalization);
}

Complex<double> complexSphericalHarmonic (unsigned n, std::int32_t m, double theta, double phi,
                                          Normalization normalization) noexcept
{
    return complexHarmonicImpl (n, m, theta, phi, normalization);
}

void computeComplexSphericalHarmonics (ComplexArray<float>& out, unsigned order, float theta, float phi,
                                       Normalization normalization)
{
    computeComplexImpl (out, order, theta, phi, normalization);
}

void computeComplexSphericalHarmonics (ComplexArray<double>& out, unsigned order, double theta,
                                       double phi, Normalization normalization)
{
    computeComplexImpl (out, order, theta, phi, normalization);
}

void computeSphericalHarmonics (Vector<float>& out, ComplexArray<float>& work, unsigned order, float theta,
                                float phi, Normalization normalization, int dimension)
{
    computeRealImpl (out, work, order, theta, phi, normalization, dimension);
}

void computeSphericalHarmonics (Vector<double>& out, ComplexArray<double>& work, unsigned order,
                                double theta, double phi, Normalization normalization, int dimension)
{
    computeRealImpl (out, work, order, theta, phi, normalization, dimension);
}

void computeSphericalHarmonics (Vector<float>& out, ComplexArray<float>& work, unsigned order,
                                const Point3& direction, Normalization normalization, int dimension)
{
    float theta = 0.0f, phi = 0.0f;
    getHarmonicAngles (direction, theta, phi);
    computeRealImpl (out, work, order, theta, phi, normalization, dimension);
}

// The angles carry single-precision rounding, so results can differ slightly from the overload
// given angles computed in double.
void computeSphericalHarmonics (Vector<double>& out, ComplexArray<double>& work, unsigned order,
                                const Point3& direction, Normalization normalization, int dimension)
{
    float theta = 0.0f, phi = 0.0f;
    getHarmonicAngles (direction, theta, phi);
    computeRealImpl (out, work, order, static_cast<double> (theta), static_cast<double> (phi), normalization,
                     dimension);
}

} // namespace Ambisonics
} // namespace olv
