#pragma once

#include "dsp/ambisonics/Ambisonics.h"
#include "dsp/containers/ComplexArray.h"
#include "dsp/containers/Vector.h"
#include "dsp/geometry/Point3.h"
#include "space/hoa/HoaLookupTableSet.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vort
{
/** Encodes one direction into the HOA coefficients of a fixed order,
    dimension (2 or 3) and normalisation: the real harmonics in the channel
    order of olv::Ambisonics (3-D ACN; 2-D (0, 0), then the sine before the
    cosine harmonic of each order), no order weighting.

    Precise mode evaluates the harmonics; fast mode reads the nearest whole
    degree of a HoaLookupTableSet, built when fast mode is first selected
    (allocates 255 KiB per channel and evaluates 65341 harmonics per channel)
    and kept when the mode returns to precise. Not reentrant: the work buffers
    serve one thread at a time (the owner's); mode and normalisation changes
    rebuild or recompute tables in the calling thread. */
class HoaEncodingVector
{
public:
    /** How coefficients are obtained; names "precise" and "fast" (case ignored). */
    enum class Mode : std::int32_t
    {
        precise = 0,
        fast = 1
    };

    /** Stores the settings; in fast mode builds the lookup tables (allocates;
        a failure throws olv::Exception). */
    HoaEncodingVector (unsigned order, int dimension, olv::Ambisonics::Normalization normalization,
                       Mode mode = Mode::precise);
    /** Deletes the lookup tables, if any. */
    ~HoaEncodingVector();

    HoaEncodingVector (const HoaEncodingVector&) = delete;
    HoaEncodingVector& operator= (const HoaEncodingVector&) = delete;

    /** The coefficients of a direction in single precision (out resized to
        the channel count; left unchanged for a dimension other than 2 or 3).
        Allocates only when out or the work buffer grows. */
    void compute (olv::Vector<float>& out, const olv::Point3& direction);
    /** Double-precision form (orders above 20). */
    void compute (olv::Vector<double>& out, const olv::Point3& direction);

    /** The current mode. */
    Mode getMode() const noexcept { return mode; }

    /** Selects a mode. Fast builds the lookup tables if there are none, else
        brings them to the encoder's normalisation. When building fails the
        encoder keeps its previous mode and the olv::Exception reaches the caller. */
    void setMode (Mode newMode);
    /** setMode (modeFromString (name)). */
    void setMode (const std::string& name);

    /** Stores the normalisation and brings existing lookup tables to it (recomputes only those that differ). */
    void setNormalization (olv::Ambisonics::Normalization newNormalization) noexcept;

    /** The normalisation of the coefficients. */
    olv::Ambisonics::Normalization getNormalization() const noexcept { return normalization; }
    /** The ambisonic order N. */
    unsigned getOrder() const noexcept { return order; }
    /** The dimension given at construction (2 or 3 encode). */
    int getDimension() const noexcept { return dimension; }
    /** The lookup tables, or null before fast mode was first selected. */
    const HoaLookupTableSet* getLookupTableSet() const noexcept { return lookupTables.get(); }

    /** "precise" for 0, "fast" for 1, "precise" for any other value. */
    static std::string modeToString (Mode mode);
    /** The mode of a name (case ignored); precise for a name outside the table. */
    static Mode modeFromString (const std::string& name);

private:
    template <typename T>
    void computeInto (olv::Vector<T>& out, olv::ComplexArray<T>& work, const olv::Point3& direction);

    unsigned order;
    int dimension;
    olv::Ambisonics::Normalization normalization;
    Mode mode;
    std::unique_ptr<HoaLookupTableSet> lookupTables;
    olv::ComplexArray<float> workFloat;
    olv::ComplexArray<double> workDouble;
};
} // namespace Vort
