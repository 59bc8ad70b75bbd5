/*
 * Produces per-channel gain vectors for ambisonic signals and maps the weighting types to and from
 * text. Each weighting supplies a formula for the weight of order n; spreadOverChannels()
 * evaluates it once per order and copies the result to the channels of that order. The inverse
 * types compute the plain weights first and then take reciprocals. In 3-D the max-rE formula also
 * needs getLargestLegendreRoot(), which reads a table or falls back to an approximation.
 */
#include "space/hoa/HoaOptimization.h"

#include "dsp/ambisonics/AmbisonicTables.h"
#include "dsp/ambisonics/Ambisonics.h"
#include "dsp/ambisonics/Legendre.h"

#include <cmath>
#include <cstddef>

namespace Vort
{
namespace HoaOptimization
{
namespace
{
struct NamedType
{
    const char* name;
    Type type;
};

// The first name of each type is its printed name (lower-cased).
constexpr NamedType kTypeNames[] = {
    { "basic", Type::basic },           { "none", Type::basic },
    { "maxRe", Type::maxRe },           { "max-re", Type::maxRe },
    { "in-phase", Type::inPhase },      { "inphase", Type::inPhase },
    { "inv-maxRe", Type::invMaxRe },    { "inv-max-re", Type::invMaxRe },
    { "inv-in-phase", Type::invInPhase }, { "inv-inphase", Type::invInPhase },
};

char lowerAscii (char c) noexcept
{
    // Works on the ASCII range only, so the result does not depend on the locale and other bytes
    // pass unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<char> (c - 'A' + 'a') : c;
}

std::string toLowerAscii (std::string text)
{
    for (auto& c : text)
        c = lowerAscii (c);
    return text;
}

/** The weight vector of an order from its order weights g_0..g_N. */
template <typename OrderWeight>
olv::Vector<float> spreadOverChannels (unsigned order, int dimension, OrderWeight&& weightOfOrder)
{
    olv::Vector<float> weights;
    weights.resize (olv::Ambisonics::getNumChannels (order, dimension));
    // With no channels there is no element 0 to write.
    if (weights.size() == 0)
        return weights;
    // Order 0 is set directly; the formula is called for orders 1 and up.
    weights[0] = 1.0f;
    for (unsigned n = 1; n <= order; ++n)
    {
        const auto g = static_cast<float> (weightOfOrder (n));
        if (dimension == 2)
        {
            // Order n owns the pair 2n - 1 and 2n, for example channels 3 and 4 for n = 2.
            weights[2 * n - 1] = g;
            weights[2 * n] = g;
        }
        else
        {
            // Order n owns the 2n + 1 channels from n^2 to (n + 1)^2 - 1, for example 4 to 8 for n
            // = 2.
            for (unsigned i = n * n; i < (n + 1) * (n + 1); ++i)
                weights[i] = g;
        }
    }
    return weights;
}

void invertInPlace (olv::Vector<float>& weights)
{
    for (std::size_t i = 0; i < weights.size(); ++i)
        weights[i] = 1.0f / weights[i];
}

// Largest roots of P_2 .. P_16.
constexpr double kLargestRoots[] = {
    0.577350269189626, 0.774596669241483, 0.86113631159405,  0.90617984593866,
    0.932469514203152, 0.949107912342759, 0.960289856497536, 0.968160239507626,
    0.973906528517172, 0.978228658146057, 0.981560634246719, 0.984183054718588,
    0.986283808696812, 0.987992518020485, 0.98940093499165,
};
} // namespace

olv::Vector<float> getMaxReWeights (unsigned order, int dimension)
{
    const double pi = 3.14159265358979323846;
    if (dimension == 2)
        return spreadOverChannels (order, dimension, [order, pi] (unsigned n) {
            // Since n <= N, the angle stays below 90 degrees and the cosine above zero, which the
            // reciprocal in invMaxRe relies on. Order 1 gives cos(pi/4) = 0.707 for n = 1.
            return std::cos (static_cast<double> (n) * pi / (2.0 * order + 2.0));
        });
    // The root belongs to the polynomial one degree above the order: order 1 uses 0.577, the root
    // of P_2, and as P_1(x) = x that is also its weight for n = 1. Order 0 has no use for the
    // root.
    const double root = getLargestLegendreRoot (order + 1);
    return spreadOverChannels (order, dimension,
                               [root] (unsigned n) { return olv::Ambisonics::legendre (n, root); });
}

olv::Vector<float> getInPhaseWeights (unsigned order, int dimension)
{
    using olv::Ambisonics::factorial;
    const double orderFactorial = factorial (order);
    if (dimension == 2)
        return spreadOverChannels (order, dimension, [=] (unsigned n) {
            // For order 2 this gives 4 / (1 * 6) = 0.667 at n = 1 and 4 / (1 * 24) = 0.167 at n =
            // 2. As n never exceeds the order, the unsigned difference cannot wrap.
            return (orderFactorial * orderFactorial) / (factorial (order - n) * factorial (order + n));
        });
    return spreadOverChannels (order, dimension, [=] (unsigned n) {
        // The factor N + 1 makes the formula equal 1 at n = 0, in line with the fixed first
        // weight. Order 2 gives 12 / 24 = 0.5 at n = 1 and 12 / 120 = 0.1 at n = 2.
        return (static_cast<double> (order) + 1.0) * (orderFactorial * orderFactorial)
               / (factorial (order - n) * factorial (order + n + 1));
    });
}

olv::Vector<float> getWeights (Type type, unsigned order, int dimension)
{
    switch (type)
    {
        case Type::maxRe:
            return getMaxReWeights (order, dimension);
        case Type::inPhase:
            return getInPhaseWeights (order, dimension);
        case Type::invMaxRe:
        {
            auto weights = getMaxReWeights (order, dimension);
            invertInPlace (weights);
            return weights;
        }
        case Type::invInPhase:
        {
            auto weights = getInPhaseWeights (order, dimension);
            invertInPlace (weights);
            return weights;
        }
        case Type::basic:
        default:
            return spreadOverChannels (order, dimension, [] (unsigned) { return 1.0; });
    }
}

double getLargestLegendreRoot (unsigned k) noexcept
{
    // The table starts at k = 2, so k = 16 reads index 14, its last entry.
    if (k >= 2 && k <= 16)
        return kLargestRoots[k - 2];
    const double pi = 3.14159265358979323846;
    // The integers 8k^2 and 8k^3 in 32-bit arithmetic.
    const std::uint32_t k32 = k;
    const auto eightK2 = static_cast<std::int32_t> (8u * k32 * k32);
    const auto eightK3 = static_cast<std::int32_t> (8u * k32 * k32 * k32);
    // For k = 17 the divisors are 2312 and 39304, and the result is about 0.9905.
    return std::cos (3.0 * pi / (4.0 * k + 2.0))
           * (1.0 - 1.0 / static_cast<double> (eightK2) + 1.0 / static_cast<double> (eightK3));
}

std::string toString (Type type)
{
    // The first match wins, so a new alias must go after the type's printed name in the table.
    for (const auto& entry : kTypeNames)
        if (entry.type == type)
            return toLowerAscii (entry.name);
    return "basic";
}

Type fromString (const std::string& name)
{
    // Both sides are lowered because the table itself holds mixed case; this also lets the output
    // of toString() map back to its type.
    const std::string lowered = toLowerAscii (name);
    for (const auto& entry : kTypeNames)
        if (toLowerAscii (entry.name) == lowered)
            return entry.type;
    return Type::basic;
}

} // namespace HoaOptimization
} // namespace Vort
