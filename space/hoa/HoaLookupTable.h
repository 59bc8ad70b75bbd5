#pragma once

#include "dsp/ambisonics/Ambisonics.h"
#include "dsp/containers/Vector.h"

#include <cstddef>
#include <cstdint>

namespace Vort
{
/** One real harmonic (n, m) sampled on a one-degree grid of directions, in
    single precision. Row r is elevation r - 90 degrees (-90 .. 90), column c
    navigation azimuth c degrees (0 to the front, positive clockwise, 0 .. 360;
    column 360 repeats column 0); values at distance 1 in the table's
    normalisation. The (0, 0) harmonic, constant, holds one value.
    Building or recomputing allocates (about 255 KiB) and evaluates 65341
    harmonics: main thread. Reading is reentrant. */
class HoaLookupTable
{
public:
    /** Rows of a table: elevations -90 .. 90 degrees. */
    static constexpr std::size_t kNumRows = 181;
    /** Columns of a table: azimuths 0 .. 360 degrees. */
    static constexpr std::size_t kNumColumns = 361;

    /** Sizes the table (181 x 361, or 1 x 1 for (0, 0)) and fills it. Allocates. */
    HoaLookupTable (unsigned n, std::int32_t m, olv::Ambisonics::Normalization normalization);

    /** Fills the values for the current (n, m, normalisation). */
    void compute() noexcept;

    /** Stores a normalisation and, when it differs, recomputes the values. */
    void setNormalization (olv::Ambisonics::Normalization normalization) noexcept;

    /** Order n of the harmonic. */
    unsigned getOrder() const noexcept { return order; }
    /** Degree m of the harmonic. */
    std::int32_t getDegree() const noexcept { return degree; }
    /** Normalisation of the stored values. */
    olv::Ambisonics::Normalization getNormalization() const noexcept { return normalization; }
    /** 181, or 1 for the (0, 0) table. */
    std::size_t getNumRows() const noexcept { return numRows; }
    /** 361, or 1 for the (0, 0) table. */
    std::size_t getNumColumns() const noexcept { return numColumns; }

    /** The value at a grid point (row 0..180, column 0..360); the single
        value of the (0, 0) table whatever the indices. */
    float getValue (std::size_t row, std::size_t column) const noexcept
    {
        return numColumns == 1 ? values[0] : values[row * numColumns + column];
    }

private:
    unsigned order;
    std::int32_t degree;
    olv::Ambisonics::Normalization normalization;
    std::size_t numRows;
    std::size_t numColumns;
    olv::Vector<float> values; // row-major
};
} // namespace Vort
