#pragma once

#include "dsp/ambisonics/Ambisonics.h"
#include "dsp/containers/Vector.h"
#include "dsp/geometry/Point3.h"
#include "space/hoa/HoaLookupTable.h"

#include <cstddef>

namespace Vort
{
/** One HoaLookupTable per channel of an order and dimension, in the
    encoder's channel order (3-D ACN; 2-D (0, 0), then (n, -n), (n, n)). A
    direction is answered with the values of the nearest whole degree of
    navigation azimuth and elevation; there is no interpolation. The set owns
    its tables. Building and normalisation changes allocate or recompute
    (main thread); reading is reentrant and never allocates once `out` has
    the channel count. */
class HoaLookupTableSet
{
public:
    /** Row and column of a grid point. */
    struct GridIndices
    {
        std::size_t row;    ///< elevation + 90 degrees, 0 .. 180
        std::size_t column; ///< navigation azimuth in degrees, 0 .. 360
    };

    /** Builds one table per channel, in channel order. Allocates; a failure
        throws olv::Exception and frees what was built. */
    HoaLookupTableSet (unsigned order, int dimension, olv::Ambisonics::Normalization normalization);
    /** Deletes the tables. */
    ~HoaLookupTableSet();

    HoaLookupTableSet (const HoaLookupTableSet&) = delete;
    HoaLookupTableSet& operator= (const HoaLookupTableSet&) = delete;

    /** Resizes `out` to the channel count and fills it with the nearest grid values. */
    void getCoefficients (olv::Vector<float>& out, const olv::Point3& direction) const;
    /** Double-precision form: the stored floats widened. */
    void getCoefficients (olv::Vector<double>& out, const olv::Point3& direction) const;

    /** Recomputes every table whose normalisation differs; the others are left alone. */
    void setNormalization (olv::Ambisonics::Normalization normalization) noexcept;

    /** The nearest grid point: navigation azimuth wrapped into [0, 360) and
        elevation asin(z/|p|) in degrees, each rounded to the nearest integer
        (ties to even). The zero vector and any direction with a non-finite
        coordinate read row 90, column 90 (the direction +x). */
    static GridIndices getGridIndices (const olv::Point3& direction) noexcept;

    /** Ambisonic order of the set. */
    unsigned getOrder() const noexcept { return order; }
    /** 2 or 3. */
    int getDimension() const noexcept { return dimension; }
    /** One table per channel: 2N+1 in 2-D, (N+1)^2 in 3-D. */
    std::size_t getNumTables() const noexcept { return tables.size(); }
    /** Table of channel i (0 .. getNumTables() - 1). */
    const HoaLookupTable& getTable (std::size_t i) const noexcept { return *tables[i]; }

private:
    template <typename T>
    void fill (olv::Vector<T>& out, const olv::Point3& direction) const;

    unsigned order;
    int dimension;
    olv::Vector<HoaLookupTable*> tables; // owned
};
} // namespace Vort
