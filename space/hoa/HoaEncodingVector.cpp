/*
 * Computes the vector of spherical harmonic gains that encodes a source direction. In fast mode
 * compute() reads the gains from lookup tables; in precise mode it evaluates the harmonics for
 * each call. The tables are built when fast mode is first chosen, in the constructor or in
 * setMode, and are then kept, so their normalisation has to follow the object's own.
 */
#include "space/hoa/HoaEncodingVector.h"

#include "dsp/ambisonics/SphericalHarmonics.h"
#include "dsp/common/Exception.h"
#include "space/hoa/Hoa.h"

#include <new>
#include <utility>

namespace Vort
{
namespace
{
bool equalsIgnoringCase (const std::string& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
    {
        auto lower = [] (char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char> (c - 'A' + 'a') : c; };
        if (lower (a[i]) != lower (b[i]))
            return false;
    }
    // Both strings must end together, so a prefix does not match: "fas" against "fast" stops at i
    // = 3, where b still holds 't'.
    return i == a.size() && b[i] == '\0';
}

/** A new table set; every allocation failure is the library's "out of memory". */
std::unique_ptr<HoaLookupTableSet> buildTables (unsigned order, int dimension,
                                                olv::Ambisonics::Normalization normalization)
{
    try
    {
        return std::make_unique<HoaLookupTableSet> (order, dimension, normalization);
    }
    catch (const std::bad_alloc&)
    {
        throw olv::Exception ("out of memory", OLV_LOCATION);
    }
}
} // namespace

HoaEncodingVector::HoaEncodingVector (unsigned orderToUse, int dimensionToUse,
                                      olv::Ambisonics::Normalization normalizationToUse, Mode modeToUse)
    : order (orderToUse), dimension (dimensionToUse), normalization (normalizationToUse), mode (modeToUse)
{
    // The tables are built up front, so that compute() does not have to build them. An object made
    // in precise mode holds none until setMode asks for them.
    if (mode == Mode::fast)
        lookupTables = buildTables (order, dimension, normalization);
}

HoaEncodingVector::~HoaEncodingVector() = default;

template <typename T>
void HoaEncodingVector::computeInto (olv::Vector<T>& out, olv::ComplexArray<T>& work, const olv::Point3& direction)
{
    if (mode == Mode::fast && lookupTables != nullptr)
    {
        lookupTables->getCoefficients (out, direction);
        return;
    }
    // In precise mode a dimension other than 2 or 3 matches neither branch and leaves out as it
    // was.
    if (dimension == 2)
    {
        // In 2D there is one harmonic of order 0 and two for each higher order, so order 3 gives 7
        // values.
        out.resize (2 * static_cast<std::size_t> (order) + 1);
        for (unsigned i = 0; i < out.size(); ++i)
        {
            unsigned n = 0;
            std::int32_t m = 0;
            olv::Ambisonics::getOrderAndDegree (i, 2, olv::Ambisonics::ChannelOrdering::ACN, n, m);
            out[i] = Hoa::sphericalHarmonic<T> (n, m, direction, normalization);
        }
    }
    else if (dimension == 3)
    {
        olv::Ambisonics::computeSphericalHarmonics (out, work, order, direction, normalization, 3);
    }
}

void HoaEncodingVector::compute (olv::Vector<float>& out, const olv::Point3& direction)
{
    computeInto (out, workFloat, direction);
}

void HoaEncodingVector::compute (olv::Vector<double>& out, const olv::Point3& direction)
{
    computeInto (out, workDouble, direction);
}

void HoaEncodingVector::setMode (Mode newMode)
{
    if (newMode == Mode::fast)
    {
        // Tables survive a switch to precise mode, so returning to fast mode reuses them and only
        // passes on the current normalisation.
        if (lookupTables == nullptr)
            lookupTables = buildTables (order, dimension, normalization);
        else
            lookupTables->setNormalization (normalization);
    }
    // Set last, so that the old mode stays in force if building the tables throws.
    mode = newMode;
}

void HoaEncodingVector::setMode (const std::string& name)
{
    setMode (modeFromString (name));
}

void HoaEncodingVector::setNormalization (olv::Ambisonics::Normalization newNormalization) noexcept
{
    // Stored even when there are no tables, since buildTables and the precise path both read it
    // later. Existing tables are updated in either mode.
    normalization = newNormalization;
    if (lookupTables != nullptr)
        lookupTables->setNormalization (normalization);
}

std::string HoaEncodingVector::modeToString (Mode mode)
{
    return mode == Mode::fast ? "fast" : "precise";
}

// Letter case is ignored, and an unknown or empty name quietly gives precise: "FAST" selects fast,
// "quick" selects precise.
HoaEncodingVector::Mode HoaEncodingVector::modeFromString (const std::string& name)
{
    struct NamedMode
    {
        const char* name;
        Mode mode;
    };
    static const NamedMode table[] = { { "fast", Mode::fast }, { "precise", Mode::precise } };
    for (const auto& entry : table)
        if (equalsIgnoringCase (name, entry.name))
            return entry.mode;
    return Mode::precise;
}
} // namespace Vort
