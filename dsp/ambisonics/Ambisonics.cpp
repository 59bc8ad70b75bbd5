/*
 * Maps channel indices to (order, degree) pairs, names them, and computes the factors between
 * normalisations. A channel name is built by resolving the index with getOrderAndDegree, then
 * formatting the pair in getHarmonicName, which asks getFuMaChannelLetter for the optional letter.
 * Factors come from one ordered chain of rules in conversionFactor, which calls itself for pairs
 * that are inverses or products of simpler ones; the public template only forwards to it. No state
 * is kept between calls, so no order of calls is needed.
 */
#include "dsp/ambisonics/Ambisonics.h"

#include "dsp/ambisonics/AmbisonicTables.h"

#include <cmath>

namespace olv
{
namespace Ambisonics
{
namespace
{
unsigned absDegree (std::int32_t m) noexcept
{
    // Negating after the cast to unsigned keeps the most negative degree defined: -2147483648
    // becomes 2147483648, which a signed negation could not represent.
    return m < 0 ? 0u - static_cast<unsigned> (m) : static_cast<unsigned> (m);
}

/** floor(sqrt(i)) in integers. */
unsigned integerSqrt (unsigned i) noexcept
{
    // The floating-point root is only a first guess; the two loops settle it so that r*r <= i <
    // (r+1)*(r+1). The products are 64-bit because 65536 * 65536 no longer fits in 32 bits.
    auto r = static_cast<unsigned> (std::sqrt (static_cast<double> (i)));
    while (static_cast<unsigned long long> (r) * r > i)
        --r;
    while (static_cast<unsigned long long> (r + 1) * (r + 1) <= i)
        ++r;
    return r;
}

// The enum has a fixed integer type, so a caller can cast any number to it; this keeps such values
// out of the rules.
bool isKnownNormalization (Normalization n) noexcept
{
    const auto v = static_cast<std::int32_t> (n);
    return v >= 0 && v <= 6;
}

// A factor of 0 means that no conversion exists. Keeping it 0 in the reverse direction avoids
// returning infinity.
template <typename T>
T guardedInverse (T factor) noexcept
{
    return factor == T (0) ? T (0) : T (1) / factor;
}

// The first matching rule wins. Every pair with N3D on one side is settled before rule 17, so the
// two calls made there cannot come back to it and the recursion ends. Example: SN3D to FuMa for
// (1, 0) has no rule of its own and becomes sqrt(3) * 1/sqrt(3) = 1.
template <typename T>
T conversionFactor (unsigned n, std::int32_t m, Normalization from, Normalization to) noexcept
{
    using N = Normalization;
    const unsigned a = absDegree (m);
    const bool sectoral = (n == a);

    // 1.
    if (from == to)
        return T (1);
    // Tested after the identity rule, so an unknown value converted to itself still gives 1.
    if (! isKnownNormalization (from) || ! isKnownNormalization (to))
        return T (0);
    // 2.
    if ((from == N::FuMa || to == N::FuMa) && n > kFuMaMaxOrder)
        return T (0);
    // 3. and 4.
    if (from == N::N3D && to == N::FuMa)
        return static_cast<T> (fuMaFactor (n, a));
    if (from == N::FuMa && to == N::N3D)
        return T (1) / conversionFactor<T> (n, m, N::N3D, N::FuMa);
    // 5. and 6.: in double.
    if (from == N::N3D && to == N::Unnormalized)
    {
        const double pi = 3.14159265358979323846;
        if (m == 0)
            return static_cast<T> (1.0 / std::sqrt (4.0 * pi));
        // The sign follows the parity of |m|, so m = 1 and m = -1 both give -1/sqrt(8 pi), about
        // -0.1995, while m = 2 gives +0.1995.
        const double sign = (a % 2 == 1) ? -1.0 : 1.0;
        return static_cast<T> (sign / std::sqrt (8.0 * pi));
    }
    if (from == N::Unnormalized && to == N::N3D)
        return T (1) / conversionFactor<T> (n, m, N::N3D, N::Unnormalized);
    // 7.
    if (from == N::N3D && to == N::SN3D)
        return static_cast<T> (1.0 / sqrtTwoNPlusOne<double> (n));
    if (from == N::SN3D && to == N::N3D)
        return sqrtTwoNPlusOne<T> (n);
    // 8.
    if (from == N::SN2D && to == N::N2D)
    {
        // In two dimensions only the harmonics with |m| = n exist, so all others get 0.
        if (! sectoral)
            return T (0);
        if (n == 0)
            return T (1);
        return std::sqrt (T (2));
    }
    if (from == N::N2D && to == N::SN2D)
        return guardedInverse (conversionFactor<T> (n, m, N::SN2D, N::N2D));
    // 9.
    if ((from == N::SN2D && to == N::MaxN) || (from == N::MaxN && to == N::SN2D))
        return sectoral ? T (1) : T (0);
    // 10.
    if (from == N::N2D && to == N::MaxN)
        return conversionFactor<T> (n, m, N::N2D, N::SN2D)
               * conversionFactor<T> (n, m, N::SN2D, N::MaxN);
    if (from == N::MaxN && to == N::N2D)
        return conversionFactor<T> (n, m, N::MaxN, N::SN2D)
               * conversionFactor<T> (n, m, N::SN2D, N::N2D);
    // 11.
    if (from == N::N3D && to == N::N2D)
        return conversionFactor<T> (n, m, N::N3D, N::SN3D)
               * conversionFactor<T> (n, m, N::SN3D, N::SN2D)
               * conversionFactor<T> (n, m, N::SN2D, N::N2D);
    if (from == N::N2D && to == N::N3D)
        return guardedInverse (conversionFactor<T> (n, m, N::N3D, N::N2D));
    // 12.: sqrt(2^(2n-1) (n!)^2 / (2n)!) formed in double, rounded once.
    if (from == N::SN3D && to == N::SN2D)
    {
        // Order 0 needs its own answer: the formula below would give sqrt(2^-1) = 0.707 instead of
        // 1.
        if (n == 0)
            return T (1);
        if (! sectoral)
            return T (0);
        // For n = 2 this is 2^3 = 8, then 8 * (2 * 2) / 24 = 1.333, and the root gives 1.1547. For
        // n = 1 it is 2 * 1 / 2 = 1.
        const double power = std::pow (2.0, static_cast<double> (2 * n) - 1.0);
        const double nFactorial = factorial (n);
        const double ratio = power * (nFactorial * nFactorial) / factorial (2 * n);
        return static_cast<T> (std::sqrt (ratio));
    }
    if (from == N::SN2D && to == N::SN3D)
        return guardedInverse (conversionFactor<T> (n, m, N::SN3D, N::SN2D));
    // 13.
    if (from == N::SN3D && to == N::N2D)
        return conversionFactor<T> (n, m, N::SN3D, N::SN2D)
               * conversionFactor<T> (n, m, N::SN2D, N::N2D);
    if (from == N::N2D && to == N::SN3D)
        return guardedInverse (conversionFactor<T> (n, m, N::SN3D, N::N2D));
    // 14.
    if (from == N::N3D && to == N::SN2D)
        return conversionFactor<T> (n, m, N::N3D, N::SN3D)
               * conversionFactor<T> (n, m, N::SN3D, N::SN2D);
    if (from == N::SN2D && to == N::N3D)
        return guardedInverse (conversionFactor<T> (n, m, N::N3D, N::SN2D));
    // 15.
    if (from == N::FuMa && to == N::MaxN)
        return n == 0 ? std::sqrt (T (2)) : T (1);
    if (from == N::MaxN && to == N::FuMa)
        return guardedInverse (conversionFactor<T> (n, m, N::FuMa, N::MaxN));
    // 16.
    if (from == N::N3D && to == N::MaxN)
        return conversionFactor<T> (n, m, N::N3D, N::FuMa)
               * conversionFactor<T> (n, m, N::FuMa, N::MaxN);
    if (from == N::MaxN && to == N::N3D)
        return guardedInverse (conversionFactor<T> (n, m, N::N3D, N::MaxN));
    // 17. Every other pair goes through N3D (both halves are rules above).
    return conversionFactor<T> (n, m, from, N::N3D) * conversionFactor<T> (n, m, N::N3D, to);
}
} // namespace

unsigned getNumChannels (unsigned order, int dimension) noexcept
{
    if (dimension == 2)
        return 2 * order + 1;
    if (dimension == 3)
        return (order + 1) * (order + 1);
    return 0;
}

// The candidate order is accepted only if it is whole. In 3-D, 16 channels give 4 - 1 = 3, while
// 10 give about 2.16 and so -1; in 2-D, 7 give 3 and 8 give 3.5, so -1. Zero channels give a
// negative order and also -1.
std::int32_t getOrderFromNumChannels (unsigned numChannels, int dimension) noexcept
{
    float order;
    if (dimension == 2)
        order = (static_cast<float> (numChannels) - 1.0f) / 2.0f;
    else if (dimension == 3)
        order = std::sqrt (static_cast<float> (numChannels)) - 1.0f;
    else
        return -1;
    // 2147483520 is the largest float below 2^31, so the cast that follows stays within the int32
    // range.
    if (! (order >= 0.0f) || std::floor (order) != order || order > 2147483520.0f)
        return -1;
    return static_cast<std::int32_t> (order);
}

void getOrderAndDegree (unsigned index, int dimension, ChannelOrdering ordering,
                        unsigned& order, std::int32_t& degree) noexcept
{
    if (ordering != ChannelOrdering::ACN && ordering != ChannelOrdering::SID
        && ordering != ChannelOrdering::FuMa)
        return;

    if (dimension == 3)
    {
        // In 3-D, order n starts at index n*n and holds 2n+1 channels, so the integer root is the
        // order and the remainder is the position within it.
        const unsigned n = integerSqrt (index);
        const auto sn = static_cast<std::int64_t> (n);
        const auto offset = static_cast<std::int64_t> (index) - sn * sn; // 0 .. 2n
        std::int64_t m = 0;
        switch (ordering)
        {
            case ChannelOrdering::ACN:
                m = offset - sn;
                break;
            case ChannelOrdering::SID:
                // For n = 2 the offsets 0 to 4 give the degrees 2, -2, 1, -1, 0.
                m = (offset % 2 == 0) ? sn - offset / 2 : -(sn - (offset - 1) / 2);
                break;
            case ChannelOrdering::FuMa:
                // Order 1 is an exception: its channels run X, Y, Z, whereas the general rule
                // below would give the degrees 0, 1, -1, that is Z, X, Y.
                if (index == 1)
                    m = 1;
                else if (index == 2)
                    m = -1;
                else if (index == 3)
                    m = 0;
                else
                {
                    const std::int64_t half = (offset + 1) / 2; // offset/2 rounded half away from zero
                    // For n = 2 the offsets 0 to 4 give the degrees 0, 1, -1, 2, -2.
                    m = (offset % 2 == 0) ? -half : half;
                }
                break;
        }
        order = n;
        degree = static_cast<std::int32_t> (m);
    }
    else if (dimension == 2)
    {
        // Indices 1 and 2 give order 1, 3 and 4 give order 2. Adding the remainder avoids index +
        // 1, which would wrap at the largest unsigned value.
        const unsigned n = index / 2 + index % 2; // ceil(index / 2)
        // The odd slot holds the sine harmonic only under ACN; under SID and FuMa it holds the
        // cosine, hence the swapped signs below.
        const bool sineSlot = (index % 2 == 1);    // index 2n-1
        const auto sn = static_cast<std::int32_t> (n);
        if (ordering == ChannelOrdering::ACN)
            degree = sineSlot ? -sn : sn;
        else
            degree = sineSlot ? sn : -sn;
        order = n;
    }
}

std::string getChannelName (unsigned index, int dimension, ChannelOrdering ordering,
                            bool withFuMaLetter)
{
    if (dimension != 2 && dimension != 3)
        return {};
    if (ordering != ChannelOrdering::ACN && ordering != ChannelOrdering::SID
        && ordering != ChannelOrdering::FuMa)
        return {};
    // getOrderAndDegree leaves its outputs untouched for input it does not know, so both start
    // from defined values.
    unsigned n = 0;
    std::int32_t m = 0;
    getOrderAndDegree (index, dimension, ordering, n, m);
    return getHarmonicName (n, m, withFuMaLetter);
}

std::string getHarmonicName (unsigned order, std::int32_t degree, bool withFuMaLetter)
{
    std::string name = "Y(" + std::to_string (order) + "," + std::to_string (degree) + ")";
    if (withFuMaLetter)
    {
        const std::string letter = getFuMaChannelLetter (order, degree);
        if (! letter.empty())
            name += " (" + letter + ")";
    }
    return name;
}

std::string getFuMaChannelLetter (unsigned order, std::int32_t degree)
{
    // Rows by order, columns m = -3 .. 3.
    static const char* const letters[4][7] = {
        { "", "", "", "W", "", "", "" },
        { "", "", "Y", "Z", "X", "", "" },
        { "", "V", "T", "R", "S", "U", "" },
        { "Q", "O", "M", "K", "L", "N", "P" },
    };
    // This test also guards the array access: with |m| <= n <= 3, degree + 3 stays within 0 to 6.
    if (order > 3 || absDegree (degree) > order)
        return {};
    return letters[order][degree + 3];
}

Normalization getDefaultNormalization (int dimension) noexcept
{
    return dimension == 2 ? Normalization::SN2D : Normalization::SN3D;
}

bool isValidNormalization (Normalization normalization, int dimension) noexcept
{
    using N = Normalization;
    // Without a default case, values outside the enumerators drop through to the final false.
    switch (normalization)
    {
        case N::Unnormalized:
        case N::FuMa:
        case N::MaxN:
            return dimension == 2 || dimension == 3;
        case N::SN3D:
        case N::N3D:
            return dimension == 3;
        case N::SN2D:
        case N::N2D:
            return dimension == 2;
    }
    return false;
}

std::string normalizationToString (Normalization normalization)
{
    // Indexed by the enum value, so the order of the names must follow the numbering of
    // Normalization.
    static const char* const names[] = { "Unnormalized", "SN3D", "SN2D", "N3D",
                                         "N2D", "FuMa", "MaxN" };
    const auto v = static_cast<std::int32_t> (normalization);
    if (v < 0 || v > 6)
        return {};
    return names[v];
}

template <typename T>
T getNormalizationConversionFactor (unsigned n, std::int32_t m, Normalization from,
                                    Normalization to) noexcept
{
    return conversionFactor<T> (n, m, from, to);
}

// The template body is visible only here, so these two instantiations are what callers link
// against; another type would need its own line.
template float getNormalizationConversionFactor<float> (unsigned, std::int32_t, Normalization,
                                                        Normalization) noexcept;
template double getNormalizationConversionFactor<double> (unsigned, std::int32_t, Normalization,
                                                          Normalization) noexcept;

} // namespace Ambisonics
} // namespace olv
