// Channel counts, orderings, names, normalisations, conversion factors and
// the constant tables of olv::Ambisonics.

#include "dsp/ambisonics/AmbisonicTables.h"
#include "dsp/ambisonics/Ambisonics.h"

#include "CsvFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace olv::Ambisonics;

namespace
{
// Checks the ambisonic conventions against expected values obtained in other ways: hand-written
// case tables, closed forms, CSV fixtures and a numeric peak search. The tests begin with channel
// counts and the mapping from index to order and degree, on which the channel names build. They go
// on to the normalisations, whose conversion factors are compared with closed forms, then with
// each other by way of N3D, and finally with the fixtures and the measured peaks. Small case
// structs hold one table row each, and the loops print the row's data when a check fails. This
// constant is the fixture directory and ends in a slash, so file names are appended directly.
const std::string kFixtures = std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/";
const double kPi = 3.14159265358979323846;

using N = Normalization;
using CO = ChannelOrdering;

//==============================================================================
struct CountCase
{
    unsigned order;
    int dimension;
    unsigned channels;
};

// In 3-D the count is (order + 1) squared, so order 3 gives 16 and order 20 gives 441. In 2-D it
// is 2 * order + 1, so order 3 gives 7. Any other dimension gives 0 channels.
TEST (AmbisonicConventions, ChannelCountsFollowTheDimension)
{
    const CountCase cases[] = {
        { 3, 3, 16 }, { 3, 2, 7 }, { 0, 3, 1 }, { 0, 2, 1 }, { 20, 3, 441 },
        { 3, 1, 0 },  { 3, 4, 0 }, { 3, 0, 0 }, { 3, -3, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (getNumChannels (c.order, c.dimension), c.channels)
            << "order " << c.order << " dimension " << c.dimension;
}

struct OrderCase
{
    unsigned channels;
    int dimension;
    // Signed, because -1 stands for a count that fits no whole order.
    int order;
};

TEST (AmbisonicConventions, OrderFromChannelCountIsMinusOneUnlessWhole)
{
    const OrderCase cases[] = {
        { 16, 3, 3 },  { 7, 2, 3 },   { 15, 3, -1 }, { 8, 2, -1 },  { 0, 3, -1 },
        { 0, 2, -1 },  { 1, 3, 0 },   { 1, 2, 0 },   { 484, 3, 21 }, { 441, 3, 20 },
        { 16, 1, -1 }, { 16, 4, -1 }, { 2, 2, -1 },  { 17, 3, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (getOrderFromNumChannels (c.channels, c.dimension), c.order)
            << c.channels << " channels, dimension " << c.dimension;

    // Round trip: the count made from an order must lead back to that same order.
    for (unsigned order = 0; order <= 200; ++order)
        for (int dimension : { 2, 3 })
        {
            const unsigned count = getNumChannels (order, dimension);
            EXPECT_EQ (getOrderFromNumChannels (count, dimension), static_cast<int> (order));
            if (order > 0)
            {
                // One channel more never makes a whole order: in 3-D, 16 + 1 = 17 falls short of
                // the next square, 25, and in 2-D, 7 + 1 = 8 is even.
                EXPECT_EQ (getOrderFromNumChannels (count + 1, dimension), -1);
            }
        }
}

//==============================================================================
struct IndexCase
{
    unsigned index;
    int dimension;
    CO ordering;
    unsigned order;
    int degree;
};

// In 3-D the orderings agree on the order and differ in the degree. Order 2 starts at index 4, so
// index 5 is its second channel: ACN lists -2, -1, 0, 1, 2 and gives -1, SID lists 2, -2, 1, -1, 0
// and gives -2, FuMa lists 0, 1, -1, 2, -2 and gives 1.
TEST (AmbisonicConventions, IndexCasesGiveOrderAndDegree)
{
    const IndexCase cases[] = {
        { 0, 3, CO::ACN, 0, 0 },  { 0, 3, CO::SID, 0, 0 },  { 0, 3, CO::FuMa, 0, 0 },
        { 5, 3, CO::ACN, 2, -1 }, { 5, 3, CO::SID, 2, -2 }, { 5, 3, CO::FuMa, 2, 1 },
        { 1, 3, CO::ACN, 1, -1 }, { 1, 3, CO::SID, 1, 1 },  { 1, 3, CO::FuMa, 1, 1 },
        { 2, 3, CO::ACN, 1, 0 },  { 2, 3, CO::SID, 1, -1 }, { 2, 3, CO::FuMa, 1, -1 },
        { 3, 3, CO::ACN, 1, 1 },  { 3, 3, CO::SID, 1, 0 },  { 3, 3, CO::FuMa, 1, 0 },
        { 0, 2, CO::ACN, 0, 0 },  { 0, 2, CO::SID, 0, 0 },  { 0, 2, CO::FuMa, 0, 0 },
        { 1, 2, CO::ACN, 1, -1 }, { 1, 2, CO::SID, 1, 1 },  { 1, 2, CO::FuMa, 1, 1 },
        { 4, 2, CO::ACN, 2, 2 },  { 4, 2, CO::SID, 2, -2 }, { 4, 2, CO::FuMa, 2, -2 },
        { 8, 3, CO::SID, 2, 0 },  { 4, 3, CO::FuMa, 2, 0 }, { 8, 3, CO::FuMa, 2, -2 },
    };
    for (const auto& c : cases)
    {
        // No case expects 99, so an output that was not written shows up as a failure.
        unsigned n = 99;
        int m = 99;
        getOrderAndDegree (c.index, c.dimension, c.ordering, n, m);
        EXPECT_EQ (n, c.order) << "index " << c.index << " ordering " << static_cast<int> (c.ordering);
        EXPECT_EQ (m, c.degree) << "index " << c.index << " ordering " << static_cast<int> (c.ordering);
    }
}

/** The degrees of one order as each ordering lists them. */
std::vector<int> degreesOfOrder (CO ordering, int n)
{
    std::vector<int> degrees;
    if (ordering == CO::ACN)
        for (int m = -n; m <= n; ++m)
            degrees.push_back (m);
    else if (ordering == CO::SID)
    {
        // Pairs with falling degree, then zero: order 2 gives 2, -2, 1, -1, 0. For order 0 the
        // loop does not run and only the 0 remains.
        for (int k = n; k >= 1; --k)
        {
            degrees.push_back (k);
            degrees.push_back (-k);
        }
        degrees.push_back (0);
    }
    else if (n == 1)
        degrees = { 1, -1, 0 }; // X, Y, Z
    else
    {
        // Zero comes first, then pairs with rising degree: order 2 gives 0, 1, -1, 2, -2. Order 1
        // is the exception to this pattern and is handled above.
        degrees.push_back (0);
        for (int k = 1; k <= n; ++k)
        {
            degrees.push_back (k);
            degrees.push_back (-k);
        }
    }
    return degrees;
}

TEST (AmbisonicConventions, EveryOrderingListsEachHarmonicOnceInItsOrder)
{
    const unsigned maxOrder = 12;
    for (CO ordering : { CO::ACN, CO::SID, CO::FuMa })
    {
        // Runs on across the orders without a reset, so a gap or a repeat in one order would shift
        // every later comparison. Orders 0 to 12 cover 13 * 13 = 169 indices.
        unsigned index = 0;
        for (int n = 0; n <= static_cast<int> (maxOrder); ++n)
            for (int expected : degreesOfOrder (ordering, n))
            {
                unsigned order = 99;
                int degree = 99;
                getOrderAndDegree (index, 3, ordering, order, degree);
                EXPECT_EQ (order, static_cast<unsigned> (n)) << "3-D index " << index;
                EXPECT_EQ (degree, expected) << "3-D index " << index << " ordering "
                                             << static_cast<int> (ordering);
                ++index;
            }

        // Two dimensions: (0, 0), then the two sectoral harmonics of each order.
        for (unsigned i = 1; i <= 2 * maxOrder; ++i)
        {
            unsigned order = 99;
            int degree = 99;
            getOrderAndDegree (i, 2, ordering, order, degree);
            // Integer division pairs the indices: 1 and 2 give order 1, 3 and 4 give order 2.
            const int n = static_cast<int> ((i + 1) / 2);
            const bool firstOfOrder = (i % 2 == 1);
            // ACN puts the negative degree first, the other two the positive one. For index 3, the
            // first of order 2, ACN compares true with true and gives -2, while SID compares false
            // with true and gives 2. For index 4 both results flip.
            const int expected = (ordering == CO::ACN) == firstOfOrder ? -n : n;
            EXPECT_EQ (order, static_cast<unsigned> (n)) << "2-D index " << i;
            EXPECT_EQ (degree, expected) << "2-D index " << i << " ordering " << static_cast<int> (ordering);
        }
    }
}

TEST (AmbisonicConventions, UnknownDimensionOrOrderingWritesNothing)
{
    // The first three cases have an unknown dimension with a known ordering, the last two a known
    // dimension with a value outside the ordering enum.
    const std::pair<int, CO> cases[] = { { 1, CO::ACN }, { 4, CO::SID }, { 0, CO::FuMa },
                                         { 3, static_cast<CO> (3) }, { 2, static_cast<CO> (-1) } };
    for (const auto& c : cases)
    {
        // Both outputs must keep these start values, since the function has no return value
        // checked here that would report the failure.
        unsigned n = 77;
        int m = -77;
        getOrderAndDegree (5, c.first, c.second, n, m);
        EXPECT_EQ (n, 77u);
        EXPECT_EQ (m, -77);
        EXPECT_EQ (getChannelName (5, c.first, c.second, true), "");
    }
}

//==============================================================================
struct NameCase
{
    unsigned index;
    int dimension;
    CO ordering;
    bool withLetter;
    const char* name;
};

// The letter belongs to the harmonic and not to the index: in 3-D, index 1 is Y(1,-1) with letter
// Y in ACN, but Y(1,1) with letter X in FuMa. From order 4 on the name stays without a letter even
// when one is asked for.
TEST (AmbisonicConventions, ChannelNamesCarryTheFuMaLetterToOrderThree)
{
    const NameCase cases[] = {
        { 1, 3, CO::ACN, true, "Y(1,-1) (Y)" },  { 0, 3, CO::ACN, true, "Y(0,0) (W)" },
        { 16, 3, CO::ACN, true, "Y(4,-4)" },     { 1, 3, CO::ACN, false, "Y(1,-1)" },
        { 1, 3, CO::FuMa, true, "Y(1,1) (X)" },  { 3, 3, CO::FuMa, true, "Y(1,0) (Z)" },
        { 1, 2, CO::ACN, true, "Y(1,-1) (Y)" },  { 2, 2, CO::ACN, true, "Y(1,1) (X)" },
        { 15, 3, CO::ACN, true, "Y(3,3) (P)" },  { 9, 3, CO::ACN, true, "Y(3,-3) (Q)" },
        { 24, 3, CO::ACN, true, "Y(4,4)" },      { 8, 2, CO::ACN, true, "Y(4,4)" },
        { 440, 3, CO::ACN, false, "Y(20,20)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (getChannelName (c.index, c.dimension, c.ordering, c.withLetter), c.name)
            << "index " << c.index;

    // The letters of orders 0 to 3 in ACN order.
    const char* const letters = "WYZXVTRSUQOMKLNP";
    // 16 is the channel count of order 3 in 3-D, so each letter is used once. Index 6, for
    // example, is order 2, degree 0, and has the letter R.
    for (unsigned i = 0; i < 16; ++i)
    {
        unsigned n = 0;
        int m = 0;
        getOrderAndDegree (i, 3, CO::ACN, n, m);
        EXPECT_EQ (getFuMaChannelLetter (n, m), std::string (1, letters[i])) << "index " << i;
    }
    EXPECT_EQ (getFuMaChannelLetter (4, 0), "");
    // A degree whose magnitude exceeds the order names no harmonic and also gives an empty string.
    EXPECT_EQ (getFuMaChannelLetter (1, 2), "");
    EXPECT_EQ (getFuMaChannelLetter (2, -3), "");
    // Where there is no letter, the brackets for it are dropped too.
    EXPECT_EQ (getHarmonicName (4, 0, true), "Y(4,0)");

    // The search includes the space because the plain name has a bracket of its own: "Y(1,-1)"
    // does not match, "Y(1,-1) (Y)" would.
    for (unsigned i = 0; i < 25; ++i)
        EXPECT_EQ (getChannelName (i, 3, CO::SID, false).find (" ("), std::string::npos);
}

//==============================================================================
TEST (AmbisonicConventions, NormalizationNamesValidityAndDefaults)
{
    // Listed in the order of the enum values 0 to 6, because the loop casts its counter to the
    // enum. A change in the enum's order needs the same change here.
    const char* const names[] = { "Unnormalized", "SN3D", "SN2D", "N3D", "N2D", "FuMa", "MaxN" };
    for (int v = 0; v < 7; ++v)
        EXPECT_EQ (normalizationToString (static_cast<N> (v)), names[v]);
    EXPECT_EQ (normalizationToString (static_cast<N> (7)), "");
    EXPECT_EQ (normalizationToString (static_cast<N> (-1)), "");

    struct ValidityCase
    {
        N normalization;
        bool in2D, in3D;
    };
    // SN3D and N3D hold in 3-D only, SN2D and N2D in 2-D only, and the other three in both. The
    // value 7 lies just past the enum and holds in neither.
    const ValidityCase cases[] = {
        { N::Unnormalized, true, true }, { N::SN3D, false, true }, { N::SN2D, true, false },
        { N::N3D, false, true },         { N::N2D, true, false },  { N::FuMa, true, true },
        { N::MaxN, true, true },         { static_cast<N> (7), false, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (isValidNormalization (c.normalization, 2), c.in2D) << static_cast<int> (c.normalization);
        EXPECT_EQ (isValidNormalization (c.normalization, 3), c.in3D) << static_cast<int> (c.normalization);
        EXPECT_FALSE (isValidNormalization (c.normalization, 1));
        EXPECT_FALSE (isValidNormalization (c.normalization, 4));
    }

    EXPECT_EQ (getDefaultNormalization (2), N::SN2D);
    EXPECT_EQ (getDefaultNormalization (3), N::SN3D);
    // Any dimension tested other than 2 falls to SN3D, even 1, for which isValidNormalization
    // accepts nothing.
    EXPECT_EQ (getDefaultNormalization (1), N::SN3D);
}

//==============================================================================
struct FactorCase
{
    const char* name;
    unsigned n;
    int m;
    N from, to;
    double expected; // closed form
};

// Has to stand above kFactorCases, which reads it: constants that need run-time initialisation are
// set up from top to bottom within a file.
const double kSqrt2 = std::sqrt (2.0);

/** sqrt(2^(2n-1) (n!)^2 / (2n)!) through logarithms: the SN3D-to-SN2D factor of a sectoral harmonic. */
double sn3dToSn2dSectoral (unsigned n)
{
    // lgamma (k + 1) is the logarithm of k!, so no large factorial is formed, and the factor 0.5
    // takes the root. For n = 2 this is the root of 8 * 4 / 24 = 4/3, as in the table below. It
    // holds from n = 1 on: n = 0 would give sqrt (1/2), where the table expects 1.
    return std::exp (0.5 * ((2.0 * n - 1.0) * std::log (2.0) + 2.0 * std::lgamma (n + 1.0)
                            - std::lgamma (2.0 * n + 1.0)));
}

// An expected 0 means that there is no conversion: FuMa or MaxN above order 16, a 2-D
// normalisation with a degree other than n or -n, or an unknown value. Equal source and target
// give 1 before any of that counts, even for an unknown value. N3D to SN3D divides by sqrt (2n +
// 1), so order 100 gives 1 / sqrt (201). Unnormalized changes sign with odd degrees, and its root
// holds 4 pi for degree 0 and 8 pi otherwise.
const FactorCase kFactorCases[] = {
    { "same normalisation", 5, 2, N::SN3D, N::SN3D, 1.0 },
    { "FuMa to FuMa above 16", 17, 3, N::FuMa, N::FuMa, 1.0 },
    { "N3D to FuMa above 16", 17, 3, N::N3D, N::FuMa, 0.0 },
    { "FuMa to SN3D above 16", 17, 0, N::FuMa, N::SN3D, 0.0 },
    { "N3D to MaxN above 16", 17, 1, N::N3D, N::MaxN, 0.0 },
    { "N3D to FuMa (0,0)", 0, 0, N::N3D, N::FuMa, 1.0 / kSqrt2 },
    { "N3D to FuMa (1,-1)", 1, -1, N::N3D, N::FuMa, 1.0 / std::sqrt (3.0) },
    { "N3D to FuMa (1,0)", 1, 0, N::N3D, N::FuMa, 1.0 / std::sqrt (3.0) },
    { "N3D to FuMa (2,0)", 2, 0, N::N3D, N::FuMa, 1.0 / std::sqrt (5.0) },
    { "N3D to FuMa (2,-1)", 2, -1, N::N3D, N::FuMa, 2.0 / std::sqrt (15.0) },
    { "N3D to FuMa (2,2)", 2, 2, N::N3D, N::FuMa, 2.0 / std::sqrt (15.0) },
    { "N3D to FuMa (3,0)", 3, 0, N::N3D, N::FuMa, 1.0 / std::sqrt (7.0) },
    { "N3D to FuMa (3,1)", 3, 1, N::N3D, N::FuMa, std::sqrt (45.0 / 224.0) },
    { "N3D to FuMa (3,-2)", 3, -2, N::N3D, N::FuMa, 3.0 / std::sqrt (35.0) },
    { "N3D to FuMa (3,3)", 3, 3, N::N3D, N::FuMa, std::sqrt (8.0 / 35.0) },
    { "N3D to FuMa (4,0)", 4, 0, N::N3D, N::FuMa, 1.0 / 3.0 },
    { "FuMa to N3D (3,1)", 3, 1, N::FuMa, N::N3D, std::sqrt (224.0 / 45.0) },
    { "N3D to MaxN (0,0)", 0, 0, N::N3D, N::MaxN, 1.0 },
    { "N3D to MaxN (2,1)", 2, 1, N::N3D, N::MaxN, 2.0 / std::sqrt (15.0) },
    { "MaxN to FuMa (0,0)", 0, 0, N::MaxN, N::FuMa, 1.0 / kSqrt2 },
    { "N3D to SN3D (2,1)", 2, 1, N::N3D, N::SN3D, 1.0 / std::sqrt (5.0) },
    { "N3D to SN3D (100,-7)", 100, -7, N::N3D, N::SN3D, 1.0 / std::sqrt (201.0) },
    { "SN3D to N3D (2,0)", 2, 0, N::SN3D, N::N3D, std::sqrt (5.0) },
    { "N3D to Unnormalized m=0", 4, 0, N::N3D, N::Unnormalized, 1.0 / std::sqrt (4.0 * kPi) },
    { "N3D to Unnormalized m=1", 4, 1, N::N3D, N::Unnormalized, -1.0 / std::sqrt (8.0 * kPi) },
    { "N3D to Unnormalized m=-1", 4, -1, N::N3D, N::Unnormalized, -1.0 / std::sqrt (8.0 * kPi) },
    { "N3D to Unnormalized m=-2", 4, -2, N::N3D, N::Unnormalized, 1.0 / std::sqrt (8.0 * kPi) },
    { "Unnormalized to N3D m=3", 4, 3, N::Unnormalized, N::N3D, -std::sqrt (8.0 * kPi) },
    { "SN2D to N2D (0,0)", 0, 0, N::SN2D, N::N2D, 1.0 },
    { "SN2D to N2D (2,-2)", 2, -2, N::SN2D, N::N2D, kSqrt2 },
    { "SN2D to N2D (2,1)", 2, 1, N::SN2D, N::N2D, 0.0 },
    { "N2D to SN2D (3,3)", 3, 3, N::N2D, N::SN2D, 1.0 / kSqrt2 },
    { "N2D to SN2D (3,1)", 3, 1, N::N2D, N::SN2D, 0.0 },
    { "SN2D to MaxN (3,-3)", 3, -3, N::SN2D, N::MaxN, 1.0 },
    { "MaxN to SN2D (3,2)", 3, 2, N::MaxN, N::SN2D, 0.0 },
    { "N2D to MaxN (2,2)", 2, 2, N::N2D, N::MaxN, 1.0 / kSqrt2 },
    { "SN3D to SN2D (0,0)", 0, 0, N::SN3D, N::SN2D, 1.0 },
    { "SN3D to SN2D (1,1)", 1, 1, N::SN3D, N::SN2D, 1.0 },
    { "SN3D to SN2D (2,-2)", 2, -2, N::SN3D, N::SN2D, std::sqrt (4.0 / 3.0) },
    { "SN3D to SN2D (2,1)", 2, 1, N::SN3D, N::SN2D, 0.0 },
    { "SN3D to SN2D (16,16)", 16, 16, N::SN3D, N::SN2D, sn3dToSn2dSectoral (16) },
    { "SN2D to SN3D (2,2)", 2, 2, N::SN2D, N::SN3D, std::sqrt (3.0 / 4.0) },
    { "SN2D to SN3D (2,1)", 2, 1, N::SN2D, N::SN3D, 0.0 },
    { "N3D to SN2D (2,2)", 2, 2, N::N3D, N::SN2D, std::sqrt (4.0 / 3.0) / std::sqrt (5.0) },
    { "N3D to SN2D (2,1)", 2, 1, N::N3D, N::SN2D, 0.0 },
    { "N3D to N2D (2,-2)", 2, -2, N::N3D, N::N2D, std::sqrt (4.0 / 3.0) / std::sqrt (5.0) * kSqrt2 },
    { "N3D to N2D (2,1)", 2, 1, N::N3D, N::N2D, 0.0 },
    { "N3D to N2D (17,17)", 17, 17, N::N3D, N::N2D, sn3dToSn2dSectoral (17) / std::sqrt (35.0) * kSqrt2 },
    { "N3D to SN2D (20,-20)", 20, -20, N::N3D, N::SN2D, sn3dToSn2dSectoral (20) / std::sqrt (41.0) },
    { "N2D to N3D (2,2)", 2, 2, N::N2D, N::N3D, std::sqrt (5.0) / std::sqrt (4.0 / 3.0) / kSqrt2 },
    { "N2D to N3D (2,1)", 2, 1, N::N2D, N::N3D, 0.0 },
    { "SN3D to N2D (1,-1)", 1, -1, N::SN3D, N::N2D, kSqrt2 },
    { "SN2D to FuMa (1,1)", 1, 1, N::SN2D, N::FuMa, 1.0 },
    { "SN2D to Unnormalized (2,2)", 2, 2, N::SN2D, N::Unnormalized,
      std::sqrt (5.0) / std::sqrt (4.0 / 3.0) / std::sqrt (8.0 * kPi) },
    { "FuMa to SN3D (2,0)", 2, 0, N::FuMa, N::SN3D, 1.0 },
    { "FuMa to SN3D (0,0)", 0, 0, N::FuMa, N::SN3D, kSqrt2 },
    { "unknown to N3D", 2, 0, static_cast<N> (7), N::N3D, 0.0 },
    { "N3D to unknown", 2, 0, N::N3D, static_cast<N> (9), 0.0 },
    { "unknown to itself", 2, 0, static_cast<N> (7), static_cast<N> (7), 1.0 },
};

TEST (AmbisonicConventions, ConversionFactorsMatchClosedForms)
{
    for (const auto& c : kFactorCases)
    {
        const double d = getNormalizationConversionFactor<double> (c.n, c.m, c.from, c.to);
        const float f = getNormalizationConversionFactor<float> (c.n, c.m, c.from, c.to);
        // The tolerance is relative, so where 0 is expected it is 0 as well and the factor must be
        // exactly 0.
        EXPECT_NEAR (d, c.expected, 1e-13 * std::abs (c.expected)) << c.name;
        // Single precision has a relative step of about 1.2e-7, so this allows for a few
        // roundings.
        EXPECT_NEAR (f, c.expected, 4e-7 * std::abs (c.expected)) << c.name;
    }
}

TEST (AmbisonicConventions, FactorsOfEveryValidPairComposeThroughN3D)
{
    // Order 16 is the last with FuMa and MaxN factors. The degrees -n and n are the ones the 2-D
    // normalisations convert; 0 adds one they do not convert above order 0.
    const N all[] = { N::Unnormalized, N::SN3D, N::SN2D, N::N3D, N::N2D, N::FuMa, N::MaxN };
    for (unsigned n = 0; n <= 16; ++n)
        for (int m : { -static_cast<int> (n), 0, static_cast<int> (n) })
            for (N from : all)
                for (N to : all)
                {
                    const double viaN3D = getNormalizationConversionFactor<double> (n, m, N::N3D, to);
                    // Dividing by this factor undoes the step from N3D to the source. From N2D to
                    // SN2D at (2,2) the common part cancels and 1 / sqrt (2) remains.
                    const double fromN3D = getNormalizationConversionFactor<double> (n, m, N::N3D, from);
                    const double factor = getNormalizationConversionFactor<double> (n, m, from, to);
                    // Catches a division by a zero factor inside the conversion, which would yield
                    // infinity or NaN.
                    ASSERT_TRUE (std::isfinite (factor));
                    // Without this branch the quotient below would divide by zero. It is reached
                    // for SN2D and N2D at degree 0 above order 0.
                    if (fromN3D == 0.0)
                    {
                        // Out of a 2-D normalisation for a non-sectoral harmonic.
                        if (from != to)
                        {
                            // Equal source and target are left out because their factor is 1 even
                            // here.
                            EXPECT_EQ (factor, 0.0) << n << "," << m;
                        }
                        continue;
                    }
                    EXPECT_NEAR (factor, viaN3D / fromN3D, 1e-12 * std::abs (viaN3D / fromN3D))
                        << normalizationToString (from) << " to " << normalizationToString (to) << " (" << n
                        << "," << m << ")";
                }
}

//==============================================================================
TEST (AmbisonicConventions, ConstantTablesHoldExactValues)
{
    for (unsigned n = 0; n < kSqrtTableSize; ++n)
    {
        // Compared without tolerance: the table must hold the very double that std::sqrt returns.
        EXPECT_EQ (kSqrtTwoNPlusOne[n], std::sqrt (2.0 * n + 1.0)) << n;
        EXPECT_EQ (sqrtTwoNPlusOne<float> (n), static_cast<float> (std::sqrt (2.0 * n + 1.0))) << n;
    }
    EXPECT_EQ (sqrtTwoNPlusOne<double> (70), std::sqrt (141.0));

    const auto factorials = olvtest::readCsvFixture (kFixtures + "factorials.csv");
    // An assertion that stops the test, so a fixture of another length is not compared row by row.
    // Each row holds n and n!, and n is used directly as an index into the table.
    ASSERT_EQ (factorials.rows.size(), kFactorialTableSize);
    for (const auto& row : factorials.rows)
    {
        const auto n = static_cast<unsigned> (row[0]);
        EXPECT_EQ (kFactorials[n], row[1]) << n;
        EXPECT_EQ (factorial (n), row[1]) << n;
    }
    // The tolerance is relative, about 1e-14, as this value is not compared for exact equality
    // like the table entries.
    EXPECT_NEAR (factorial (80), 7.156945704626380229e118, 1e-14 * 7.16e118); // 80!, above the table

    const auto fuma = olvtest::readCsvFixture (kFixtures + "fuma_n3d_factors_order16.csv");
    ASSERT_EQ (fuma.rows.size(), kFuMaTableSize);
    for (const auto& row : fuma.rows)
    {
        const auto n = static_cast<unsigned> (row[0]);
        // The fixture lists each degree by its magnitude only. The factor does not depend on the
        // sign, so one row checks both a and -a.
        const auto a = static_cast<int> (row[1]);
        EXPECT_NEAR (getNormalizationConversionFactor<double> (n, a, N::N3D, N::FuMa), row[2], 1e-12 * row[2])
            << n << "," << a;
        EXPECT_NEAR (getNormalizationConversionFactor<double> (n, -a, N::N3D, N::FuMa), row[2], 1e-12 * row[2])
            << n << "," << -a;
    }
}

/** Fully normalised associated Legendre function from libstdc++'s. */
double referencePbar (unsigned n, unsigned a, double x)
{
    // Needs a <= n, because n - a is an unsigned subtraction and would wrap around. The logarithms
    // turn the quotient (n - a)! / (n + a)! into a difference. For n = 1, a = 0 the norm is sqrt
    // (3), and so is the peak, reached at x = 1.
    const double norm = std::sqrt ((a == 0 ? 1.0 : 2.0) * (2.0 * n + 1.0)
                                   * std::exp (std::lgamma (n - a + 1.0) - std::lgamma (n + a + 1.0)));
    return norm * std::assoc_legendre (n, a, x);
}

// The azimuth part of a harmonic peaks at 1, so a search over colatitude alone finds the peak over
// the sphere. The N3D to MaxN factor must be its reciprocal: at (1,0), sqrt (3) times 1 / sqrt (3)
// is 1.
TEST (AmbisonicConventions, MaxNFactorsScaleEveryHarmonicToPeakOne)
{
    // Independent of the fixture: the peak of |Pbar| over a dense colatitude
    // grid, refined by golden-section search around the best grid point.
    const int steps = 20000;
    for (unsigned n = 0; n <= 16; ++n)
        for (unsigned a = 0; a <= n; ++a)
        {
            // The absolute value makes a negative extreme count as a peak too.
            auto value = [&] (double theta) { return std::abs (referencePbar (n, a, std::cos (theta))); };
            int best = 0;
            // Lies below any absolute value, so the first grid point is always taken.
            double bestValue = -1.0;
            for (int i = 0; i <= steps; ++i)
            {
                const double v = value (kPi * i / steps);
                if (v > bestValue)
                {
                    bestValue = v;
                    best = i;
                }
            }
            // One grid step to either side of the best point brackets the peak. The clamps keep
            // the bracket within 0 and pi when the peak is at a pole, as it is for degree 0.
            double lo = kPi * std::max (0, best - 1) / steps, hi = kPi * std::min (steps, best + 1) / steps;
            const double g = (std::sqrt (5.0) - 1.0) / 2.0;
            // Each round keeps about 0.618 of the bracket, so after 80 rounds its width is down to
            // the rounding of a double.
            for (int k = 0; k < 80; ++k)
            {
                const double t1 = hi - g * (hi - lo), t2 = lo + g * (hi - lo);
                // The larger value shows the side on which the peak lies, so the outer piece next
                // to the smaller one is cut off.
                if (value (t1) < value (t2))
                    lo = t1;
                else
                    hi = t2;
            }
            // The grid value stays in the running because a peak exactly on a grid point, such as
            // a pole, can be missed slightly by the midpoint.
            const double peak = std::max (bestValue, value (0.5 * (lo + hi)));
            const double maxN = getNormalizationConversionFactor<double> (n, static_cast<int> (a), N::N3D, N::MaxN);
            EXPECT_NEAR (peak * maxN, 1.0, 1e-11) << n << "," << a;
        }
}

} // namespace
