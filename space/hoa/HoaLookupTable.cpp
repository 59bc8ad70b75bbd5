/*
 * Samples one real harmonic over a grid of directions up front, so that a later read costs an
 * array access instead of an evaluation. The constructor fixes the grid size and the storage
 * before it calls compute(), which takes its loop bounds from them. A change of normalisation runs
 * compute() again over the same storage.
 */
#include "space/hoa/HoaLookupTable.h"

#include "dsp/geometry/Angles.h"
#include "dsp/geometry/SphericalPoint.h"
#include "space/hoa/Hoa.h"

#include <cmath>

namespace Vort
{
HoaLookupTable::HoaLookupTable (unsigned n, std::int32_t m, olv::Ambisonics::Normalization norm)
    : order (n),
      degree (m),
      normalization (norm),
      numRows (n == 0 && m == 0 ? 1 : kNumRows),
      numColumns (n == 0 && m == 0 ? 1 : kNumColumns)
{
    values.resize (numRows * numColumns);
    compute();
}

void HoaLookupTable::compute() noexcept
{
    if (numColumns == 1)
    {
        // The harmonic is constant here, so the direction passed has no bearing on the value.
        values[0] = Hoa::sphericalHarmonic<float> (order, degree, olv::Point3 (0.0f, 0.0f, 0.0f), normalization);
        return;
    }
    for (std::size_t r = 0; r < numRows; ++r)
        for (std::size_t c = 0; c < numColumns; ++c)
        {
            float elevation = (static_cast<float> (r) - 90.0f) * olv::angles::degToRad;
            float azimuth = olv::Coordinates::navigationAzimuthToRadians (static_cast<float> (c));
            float distance = 1.0f;
            olv::Coordinates::normalizeSpherical (azimuth, elevation, distance);
            const olv::Point3 direction (std::cos (azimuth) * std::cos (elevation),
                                         std::sin (azimuth) * std::cos (elevation), std::sin (elevation));
            // Row 90, column 90 (elevation 0, azimuth 90) lands at 90 * 361 + 90 = 32580, the
            // index getValue() forms.
            values[r * numColumns + c] = Hoa::sphericalHarmonic<float> (order, degree, direction, normalization);
        }
}

void HoaLookupTable::setNormalization (olv::Ambisonics::Normalization norm) noexcept
{
    if (norm == normalization)
        return;
    normalization = norm;
    compute();
}
} // namespace Vort
