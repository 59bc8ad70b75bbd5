#pragma once

#include "dsp/containers/Vector.h"

#include <cstdint>
#include <string>

namespace Vort
{
/** Per-order weightings of HOA signals: basic (all 1), max-rE, in-phase and
    the reciprocals of the last two. A weight vector holds one value per
    channel (2N+1 in 2-D, (N+1)^2 in 3-D, in the encoder's channel order),
    every channel of order n carrying the order weight g_n; g_0 = 1. The
    weights are computed in double and stored as floats. Stateless and
    reentrant; the vector results allocate. */
namespace HoaOptimization
{
/** Weighting types; names (matched without regard to case): "basic" or
    "none", "maxRe" or "max-re", "in-phase" or "inphase", "inv-maxRe" or
    "inv-max-re", "inv-in-phase" or "inv-inphase". */
enum class Type : std::int32_t
{
    basic = 0,
    maxRe = 1,
    inPhase = 2,
    invMaxRe = 3,
    invInPhase = 4
};

/** The weights of a type for an order and dimension (2 or 3); a type value
    outside 0..4 gives the basic weights. */
olv::Vector<float> getWeights (Type type, unsigned order, int dimension);

/** max-rE weights: cos(n pi/(2N+2)) in 2-D, P_n(r_N) in 3-D with r_N the
    largest root of P_(N+1). */
olv::Vector<float> getMaxReWeights (unsigned order, int dimension);

/** in-phase weights: (N!)^2/((N-n)!(N+n)!) in 2-D,
    (N+1)(N!)^2/((N-n)!(N+n+1)!) in 3-D. */
olv::Vector<float> getInPhaseWeights (unsigned order, int dimension);

/** Largest root of the Legendre polynomial P_k: a table for k = 2..16, for
    any other k the approximation cos(3 pi/(4k+2)) (1 - 1/(8k^2) + 1/(8k^3))
    (about 1e-5 off at k = 17). k >= 1. */
double getLargestLegendreRoot (unsigned k) noexcept;

/** The first name of a type, lower-cased ("basic", "maxre", "in-phase",
    "inv-maxre", "inv-in-phase"); "basic" for a value outside the table. */
std::string toString (Type type);

/** The type of a name of the table (case ignored); basic for any other name. */
Type fromString (const std::string& name);

} // namespace HoaOptimization
} // namespace Vort
