#pragma once

#include <cstdint>
#include <string>

namespace olv
{
/** Conventions shared by every ambisonic part of the library: channel counts,
    the (order, degree) carried by each channel under each channel ordering,
    channel names, the normalisations and the factors between them.

    A harmonic is a pair (n, m): order n >= 0 and degree -n <= m <= n; m >= 0
    stands for the cosine harmonic cos(m phi), m < 0 for the sine harmonic
    sin(|m| phi). In three dimensions every (n, m) is a channel; in two
    dimensions only (0, 0) and the sectoral pairs (n, -n), (n, n). The
    library's own harmonic vectors use ACN in three dimensions and, in two,
    (0, 0) followed by the sine before the cosine harmonic of each order.

    Everything here is stateless and reentrant; nothing throws or reports:
    invalid inputs answer with neutral values (0 channels, order -1, empty
    texts, false, a factor of 0). */
namespace Ambisonics
{
/** Channel orderings. ACN: index n(n+1)+m in 3-D, index 2n-1 = (n, -n) and
    2n = (n, n) in 2-D. SID: within order n the degrees n, -n, n-1, ..., -1, 0
    in 3-D; in 2-D index 2n-1 = (n, n), 2n = (n, -n). FuMa: X, Y, Z at 1, 2, 3,
    then per order the degrees 0, 1, -1, ..., n, -n; in 2-D as SID. */
enum class ChannelOrdering : std::int32_t
{
    ACN = 0,
    SID = 1,
    FuMa = 2
};

/** Normalisations. N3D is the reference (fully normalised); SN3D is N3D
    divided by sqrt(2n+1); SN2D gives the sectoral harmonics peak 1 on the
    horizontal plane and N2D is SN2D times sqrt(2) for n > 0; MaxN scales
    every harmonic to a largest absolute value of 1 and FuMa is MaxN with the
    order-0 channel scaled by 1/sqrt(2) (both up to order 16). Unnormalized,
    as a target from N3D, turns the complex harmonics into the orthonormal
    complex spherical harmonics with the Condon-Shortley sign. */
enum class Normalization : std::int32_t
{
    Unnormalized = 0,
    SN3D = 1,
    SN2D = 2,
    N3D = 3,
    N2D = 4,
    FuMa = 5,
    MaxN = 6
};

/** Channel count of an order: 2N+1 in 2-D, (N+1)^2 in 3-D, 0 for any other dimension. */
unsigned getNumChannels (unsigned order, int dimension) noexcept;

/** Order of a channel count, computed in single precision: (count-1)/2 in
    2-D, sqrt(count)-1 in 3-D; -1 when that is not a whole non-negative
    number or the dimension is neither 2 nor 3. */
std::int32_t getOrderFromNumChannels (unsigned numChannels, int dimension) noexcept;

/** The (order, degree) of channel `index` under an ordering. For a dimension
    other than 2 or 3, or an unknown ordering, writes nothing. */
void getOrderAndDegree (unsigned index, int dimension, ChannelOrdering ordering,
                        unsigned& order, std::int32_t& degree) noexcept;

/** The harmonic name of a channel ("Y(n,m)", optionally " (letter)"); the
    empty text for a dimension other than 2 or 3 or an unknown ordering. */
std::string getChannelName (unsigned index, int dimension, ChannelOrdering ordering,
                            bool withFuMaLetter);

/** "Y(" n "," m ")", followed by " (" letter ")" when asked for and the
    harmonic has a FuMa letter. */
std::string getHarmonicName (unsigned order, std::int32_t degree, bool withFuMaLetter);

/** The FuMa letter (W, X, Y, Z, R..V, K..Q) of a harmonic up to order 3, or the empty text. */
std::string getFuMaChannelLetter (unsigned order, std::int32_t degree);

/** SN2D for dimension 2, SN3D for any other dimension. */
Normalization getDefaultNormalization (int dimension) noexcept;

/** 3-D: Unnormalized, SN3D, N3D, FuMa, MaxN; 2-D: Unnormalized, SN2D, N2D,
    FuMa, MaxN; false for any other value or dimension. */
bool isValidNormalization (Normalization normalization, int dimension) noexcept;

/** The name of a normalisation ("Unnormalized", "SN3D", ...); the empty text outside 0..6. */
std::string normalizationToString (Normalization normalization);

/** Factor turning the value of harmonic (n, m) given in `from` into its value
    in `to` (T = float or double; identical rules, the float variant computing
    in float except where the rules ask for double). 0 for FuMa and MaxN above
    order 16, for non-sectoral harmonics into or out of SN2D and N2D, and for
    normalisation values outside 0..6 (unless from equals to). */
template <typename T>
T getNormalizationConversionFactor (unsigned n, std::int32_t m, Normalization from,
                                    Normalization to) noexcept;

extern template float getNormalizationConversionFactor<float> (unsigned, std::int32_t,
                                                               Normalization, Normalization) noexcept;
extern template double getNormalizationConversionFactor<double> (unsigned, std::int32_t,
                                                                 Normalization, Normalization) noexcept;

} // namespace Ambisonics
} // namespace olv
