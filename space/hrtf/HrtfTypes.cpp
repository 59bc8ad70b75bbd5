#include "space/hrtf/HrtfTypes.h"

#include "dsp/text/StringHelper.h"

#include <utility>
#include <vector>

namespace Vort
{
namespace Hrtfs
{
namespace
{
template <typename T>
using NameTable = std::vector<std::pair<const char*, T>>;

const NameTable<Architecture>& architectureNames()
{
    static const NameTable<Architecture> table {
        { "Binaural", Binaural },
        { "NearfieldCompensationFilter", NearfieldCompensationFilter },
        { "BinauralToTransauralShufflerSymmetric", BinauralToTransauralShufflerSymmetric },
        { "BinauralToTransauralShufflerAsymmetric", BinauralToTransauralShufflerAsymmetric },
        { "BinauralToTransauralRecursiveSymmetric", BinauralToTransauralRecursiveSymmetric },
        { "BinauralToTransauralRecursiveAsymmetric", BinauralToTransauralRecursiveAsymmetric },
        { "BinauralToTransauralFeedForwardSymmetric", BinauralToTransauralFeedForwardSymmetric },
        { "BinauralToTransauralFeedForwardAsymmetric", BinauralToTransauralFeedForwardAsymmetric },
        { "BinauralToTransauralLeastSquares", BinauralToTransauralLeastSquares },
        { "unspecified", unspecified },
    };
    return table;
}

const NameTable<FilterType>& filterTypeNames()
{
    static const NameTable<FilterType> table {
        { "BiquadCells", BiquadCells }, { "Biquads", BiquadCells }, { "Biquad", BiquadCells },
        { "BIQUAD", BiquadCells },      { "FIR", FIR },             { "SH_COEFF", SH_COEFF },
        { "unknown", unknown },
    };
    return table;
}

template <typename T>
T lookUp (const NameTable<T>& table, const olv::String& text, T fallback)
{
    for (const auto& entry : table)
        if (olv::StringHelper::equals (text, entry.first, true))
            return entry.second;
    return fallback;
}
} // namespace

olv::String architectureToString (Architecture value)
{
    if (value < Binaural || value > BinauralToTransauralLeastSquares)
        return {};
    return architectureNames()[(size_t) value].first;
}

Architecture architectureFromString (const olv::String& text)
{
    return lookUp (architectureNames(), text, Binaural);
}

olv::String filterTypeToString (FilterType value)
{
    switch (value)
    {
        case BiquadCells: return "BiquadCells";
        case FIR: return "FIR";
        case SH_COEFF: return "SH_COEFF";
        default: return {};
    }
}

FilterType filterTypeFromString (const olv::String& text)
{
    return lookUp (filterTypeNames(), text, BiquadCells);
}

void toBiquadCoefficients (olv::BiquadCascade& out, const float* values, unsigned count)
{
    const olv::Vector<float> list (values, values + count);
    const olv::BiquadCoefficients::Layout layout = olv::BiquadCoefficients::gainFirst;
    olv::BiquadCascade built (list, &layout);
    out = std::move (built);
}
} // namespace Hrtfs
} // namespace Vort
