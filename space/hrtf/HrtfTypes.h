#pragma once

// The enumerations of an HRTF set and their names.

#include "dsp/common/String.h"
#include "dsp/dsp/filters/BiquadCascade.h"

#include <cstdint>

namespace Vort
{
namespace Hrtfs
{
/** The kind of a set. Names are matched without regard to case. */
enum Architecture : int32_t
{
    Binaural = 0,
    NearfieldCompensationFilter = 1,
    BinauralToTransauralShufflerSymmetric = 2,
    BinauralToTransauralShufflerAsymmetric = 3,
    BinauralToTransauralRecursiveSymmetric = 4,
    BinauralToTransauralRecursiveAsymmetric = 5,
    BinauralToTransauralFeedForwardSymmetric = 6,
    BinauralToTransauralFeedForwardAsymmetric = 7,
    BinauralToTransauralLeastSquares = 8,
    unspecified = 9
};

/** How the coefficients of a point are read. BiquadCells: whole sections of
    six values b0 b1 b2 a0 a1 a2 per channel row; FIR: impulse-response
    samples; SH_COEFF: carried through names only. */
enum FilterType : int32_t
{
    BiquadCells = 0,
    FIR = 1,
    SH_COEFF = 2,
    unknown = 3
};

/** The name of values 0 to 8; the empty text for 9 and any other value. */
olv::String architectureToString (Architecture value);

/** The value whose name matches (case ignored, "unspecified" included);
    any other text gives Binaural. */
Architecture architectureFromString (const olv::String& text);

/** "BiquadCells", "FIR", "SH_COEFF"; the empty text otherwise. */
olv::String filterTypeToString (FilterType value);

/** "BiquadCells", "Biquads", "Biquad", "BIQUAD", "FIR", "SH_COEFF",
    "unknown" (case ignored); any other text gives BiquadCells. */
FilterType filterTypeFromString (const olv::String& text);

/** Builds out from count floats in the gain-first layout: an overall gain,
    then b1 b2 a1 a2 per section ((count - 1) / 4 sections, b0 = a0 = 1), the
    gain multiplied into b0, b1 and b2 of the first section. Allocates. */
void toBiquadCoefficients (olv::BiquadCascade& out, const float* values, unsigned count);
} // namespace Hrtfs
} // namespace Vort
