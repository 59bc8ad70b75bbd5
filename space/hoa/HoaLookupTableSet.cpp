/*
 * Answers a direction with one stored value per channel. The constructor builds a table for each
 * channel index; a lookup turns the direction into a row and column once, then asks each table for
 * that grid point. Both precisions share fill() and differ only in the final cast. The set owns
 * its tables through raw pointers and deletes them on destruction or when building fails.
 */
#include "space/hoa/HoaLookupTableSet.h"

#include "dsp/common/Exception.h"
#include "dsp/geometry/Angles.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Vort
{
HoaLookupTableSet::HoaLookupTableSet (unsigned orderToUse, int dimensionToUse,
                                      olv::Ambisonics::Normalization normalization)
    : order (orderToUse), dimension (dimensionToUse)
{
    try
    {
        tables.resize (olv::Ambisonics::getNumChannels (order, dimension));
        for (std::size_t i = 0; i < tables.size(); ++i)
        {
            unsigned n = 0;
            std::int32_t m = 0;
            olv::Ambisonics::getOrderAndDegree (static_cast<unsigned> (i), dimension,
                                                olv::Ambisonics::ChannelOrdering::ACN, n, m);
            auto* table = new HoaLookupTable (n, m, normalization);
            delete tables[i];
            tables[i] = table;
        }
    }
    catch (const std::bad_alloc&)
    {
        // The destructor does not run for a constructor that throws, so the tables built so far
        // are freed here.
        tables.deleteAll();
        throw olv::Exception ("out of memory", OLV_LOCATION);
    }
    catch (...)
    {
        tables.deleteAll();
        throw;
    }
}

HoaLookupTableSet::~HoaLookupTableSet()
{
    tables.deleteAll();
}

HoaLookupTableSet::GridIndices HoaLookupTableSet::getGridIndices (const olv::Point3& direction) noexcept
{
    // A NaN would pass through the clamps below, and converting it to an index is undefined.
    if (! direction.isFinite())
        return { 90, 90 };

    const float azimuth = olv::angles::wrap360 (direction.getAzimuth());
    const float distance = direction.getDistance();
    float elevation = 0.0f;
    // Rounding can push z / distance just past 1, where asin gives NaN, hence the clamp; the zero
    // vector skips the division and keeps elevation 0.
    if (distance > 0.0f)
        elevation = std::asin (std::clamp (direction.z / distance, -1.0f, 1.0f));
    elevation *= olv::angles::radToDeg;

    // Round to nearest, ties to even (the default rounding mode).
    const float column = std::clamp (std::nearbyint (azimuth), 0.0f, 360.0f);
    // Elevation -12.6 rounds to -13 and gives row 77; 12.5 ties to 12 and gives row 102.
    const float row = std::clamp (std::nearbyint (elevation) + 90.0f, 0.0f, 180.0f);
    // Azimuth 359.7 rounds to 360, so column 360 is reachable although the wrapped angle stays
    // below it.
    return { static_cast<std::size_t> (row), static_cast<std::size_t> (column) };
}

template <typename T>
void HoaLookupTableSet::fill (olv::Vector<T>& out, const olv::Point3& direction) const
{
    out.resize (tables.size());
    const GridIndices grid = getGridIndices (direction);
    for (std::size_t c = 0; c < tables.size(); ++c)
        out[c] = static_cast<T> (tables[c]->getValue (grid.row, grid.column));
}

void HoaLookupTableSet::getCoefficients (olv::Vector<float>& out, const olv::Point3& direction) const
{
    fill (out, direction);
}

void HoaLookupTableSet::getCoefficients (olv::Vector<double>& out, const olv::Point3& direction) const
{
    fill (out, direction);
}

void HoaLookupTableSet::setNormalization (olv::Ambisonics::Normalization normalization) noexcept
{
    for (auto* table : tables)
        if (table->getNormalization() != normalization)
            table->setNormalization (normalization);
}
} // namespace Vort
