// Tests of space/hrtf/HrtfData.h and space/hrtf/HrtfTypes.h.

#include "space/hrtf/HrtfData.h"
#include "space/hrtf/HrtfTypes.h"

#include "dsp/common/Exception.h"
#include "dsp/text/StringHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace
{
using namespace Vort;

// Concrete set for the tests: load does nothing, so a test fills the set itself. The copy
// constructor forwards to HrtfData, whose copying is under test; declaring it suppresses the
// implicit default constructor, hence the explicit one.
struct TestSet : HrtfData
{
    TestSet() = default;
    TestSet (const TestSet& other) : HrtfData (other) {}
    void load (const olv::String&) override {}
};

// A cell holds offset + 100 * row + column, so (3, 7) is 307 with offset 0. Up to 100 columns the
// values are distinct, and a swapped or shifted cell shows up as a wrong number.
olv::Matrix<float> rampMatrix (unsigned rows, unsigned columns, float offset)
{
    olv::Matrix<float> m (rows, columns);
    for (unsigned r = 0; r < rows; ++r)
        for (unsigned c = 0; c < columns; ++c)
            m (r, c) = offset + (float) (r * 100 + c);
    return m;
}

// Points of radius 1 in the horizontal plane, counter-clockwise from +x. For n = 4 that is +x, +y,
// -x, -y, apart from float rounding.
olv::Point3Array ring (unsigned n)
{
    olv::Point3Array points (n);
    for (unsigned i = 0; i < n; ++i)
    {
        const double a = 2.0 * M_PI * i / n;
        points[i] = olv::Point3 ((float) std::cos (a), (float) std::sin (a), 0.0f);
    }
    return points;
}

// A set of n points on a ring, 12 coefficients (two sections) per ear.
void fill (TestSet& set, unsigned n)
{
    // The itd identifies the point, 0.1 * i, and the two ears differ by 0.5 in each coefficient,
    // so a mix-up of points or ears is visible in the checks.
    olv::Vector<float> itds (n);
    for (unsigned i = 0; i < n; ++i)
        itds[i] = 0.1f * (float) i;
    // true makes the keys ignore case; the tests look the name up as databasename and
    // DATABASENAME.
    olv::StringDictionary meta (true);
    meta.set ("DatabaseName", "ring");
    set.setData (rampMatrix (n, 12, 0.0f), rampMatrix (n, 12, 0.5f), itds, ring (n), 48000.0f, meta);
    set.buildSearchTree();
}

//==============================================================================
TEST (HrtfData, ArchitectureNamesMatchWithoutCase)
{
    struct Case { const char* text; Hrtfs::Architecture expected; };
    // Text that names no architecture falls back to Binaural, as the empty string does, and not to
    // unspecified. transaural alone is such a text although longer names contain it.
    const Case cases[] = {
        { "binaural", Hrtfs::Binaural },
        { "UNSPECIFIED", Hrtfs::unspecified },
        { "transaural", Hrtfs::Binaural },
        { "nearfieldcompensationfilter", Hrtfs::NearfieldCompensationFilter },
        { "BinauralToTransauralLeastSquares", Hrtfs::BinauralToTransauralLeastSquares },
        { "", Hrtfs::Binaural },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Hrtfs::architectureFromString (c.text), c.expected) << c.text;

    EXPECT_EQ (Hrtfs::architectureToString (Hrtfs::unspecified), "");
    EXPECT_EQ (Hrtfs::architectureToString ((Hrtfs::Architecture) 42), "");
    EXPECT_EQ (Hrtfs::architectureToString (Hrtfs::BinauralToTransauralShufflerAsymmetric),
               "BinauralToTransauralShufflerAsymmetric");
    // The round trip covers the values 0 to 8. unspecified cannot be among them: its text is empty
    // and reads back as Binaural.
    for (int v = 0; v <= 8; ++v)
        EXPECT_EQ (Hrtfs::architectureFromString (Hrtfs::architectureToString ((Hrtfs::Architecture) v)), v);
}

TEST (HrtfData, FilterTypeNamesMatchWithoutCase)
{
    struct Case { const char* text; Hrtfs::FilterType expected; };
    // iir is no known name and ends at BiquadCells like the empty string, while Unknown is a name
    // of its own.
    const Case cases[] = {
        { "biquads", Hrtfs::BiquadCells }, { "BIQUAD", Hrtfs::BiquadCells }, { "biquadcells", Hrtfs::BiquadCells },
        { "fir", Hrtfs::FIR },             { "sh_coeff", Hrtfs::SH_COEFF },  { "Unknown", Hrtfs::unknown },
        { "", Hrtfs::BiquadCells },        { "iir", Hrtfs::BiquadCells },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Hrtfs::filterTypeFromString (c.text), c.expected) << c.text;

    EXPECT_EQ (Hrtfs::filterTypeToString (Hrtfs::BiquadCells), "BiquadCells");
    EXPECT_EQ (Hrtfs::filterTypeToString (Hrtfs::FIR), "FIR");
    EXPECT_EQ (Hrtfs::filterTypeToString (Hrtfs::SH_COEFF), "SH_COEFF");
    // unknown is written as an empty text, which would read back as BiquadCells, so this value
    // does not survive a round trip.
    EXPECT_EQ (Hrtfs::filterTypeToString (Hrtfs::unknown), "");
}

TEST (HrtfData, DefaultInfoLinesArePaddedAndEndEmpty)
{
    const auto lines = HrtfData::getInfoLines (HrtfInfos::getDefault());
    const std::string pad (40, ' ');
    // Fills the label with blanks to 40 characters before the separator. substr would throw for a
    // label longer than that.
    auto label = [&pad] (const std::string& l) { return l + pad.substr (l.size()) + " : "; };
    // Type and filter stay blank since the defaults have no text for them, and with no name-value
    // pairs the empty line follows the points directly.
    const std::vector<std::string> expected {
        label ("hrtf type"), label ("filter type"),   label ("coefficients") + "0", label ("channels") + "0",
        label ("sampling rate") + "0", label ("points") + "0", "",
    };
    EXPECT_EQ (lines, expected);
    EXPECT_EQ (&HrtfInfos::getDefault(), &HrtfInfos::getDefault());
}

TEST (HrtfData, InfoLinesOfAFilledSetListEveryPair)
{
    TestSet set;
    fill (set, 4);
    set.getInfos().samplingRate = 44100.0f;
    const auto lines = HrtfData::getInfoLines (set.getInfos());
    // Six fixed lines, one for the DatabaseName pair and the empty line at the end.
    ASSERT_EQ (lines.size(), 8u);
    EXPECT_EQ (lines[0], "hrtf type" + std::string (31, ' ') + " : Binaural");
    EXPECT_EQ (lines[1], "filter type" + std::string (29, ' ') + " : BiquadCells");
    EXPECT_EQ (lines[2], "coefficients" + std::string (28, ' ') + " : 12");
    EXPECT_EQ (lines[4], "sampling rate" + std::string (27, ' ') + " : 44100");
    EXPECT_EQ (lines[5], "points" + std::string (34, ' ') + " : 4");
    EXPECT_EQ (lines[6], "DatabaseName" + std::string (28, ' ') + " : ring");
    EXPECT_EQ (lines[7], "");
}

TEST (HrtfData, GainFirstListsBecomeCascades)
{
    // g, then b1 b2 a1 a2 per section; b0 = a0 = 1; g scales the first numerator.
    const float values[] = { 0.5f, 0.1f, 0.2f, -0.3f, 0.4f, -1.0f, 2.0f, 0.25f, -0.125f };
    // Starts with three sections so that the calls below must shrink it: 9 values give (9 - 1) / 4
    // = 2 sections, 1 value gives 0.
    olv::BiquadCascade cascade (3);
    Hrtfs::toBiquadCoefficients (cascade, values, 9);
    ASSERT_EQ (cascade.getNumSections(), 2u);
    // Only the first numerator takes the gain: 0.5 * 1, 0.5 * 0.1 = 0.05, 0.5 * 0.2 = 0.1. Its
    // denominator and the second section stay as listed.
    const double expected[2][6] = { { 0.5, 0.05, 0.1, 1.0, -0.3, 0.4 }, { 1.0, -1.0, 2.0, 1.0, 0.25, -0.125 } };
    for (unsigned s = 0; s < 2; ++s)
    {
        const olv::BiquadCoefficients& c = *cascade[s];
        const double got[6] = { c.b0, c.b1, c.b2, c.a0, c.a1, c.a2 };
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR (got[k], expected[s][k], 1e-7) << s << " " << k;
    }
    Hrtfs::toBiquadCoefficients (cascade, values, 1); // a gain alone: no section
    EXPECT_EQ (cascade.getNumSections(), 0u);
}

//==============================================================================
TEST (HrtfData, SetDataRefusesInconsistentArraysAndKeepsTheSet)
{
    struct Case
    {
        const char* name;
        unsigned leftRows, leftColumns, rightRows, rightColumns, numItds, numPositions;
        float rate;
        const char* message;
    };
    // The NaN rate needs its own row because a comparison such as rate <= 0 is false for NaN. Six
    // values make a section, so 0 and 5 columns are refused.
    const Case cases[] = {
        { "rightRows", 3, 12, 2, 12, 3, 3, 48000.0f, "left and right data must have the same dimensions" },
        { "rightColumns", 3, 12, 3, 6, 3, 3, 48000.0f, "left and right data must have the same dimensions" },
        { "positions", 2, 12, 2, 12, 3, 3, 48000.0f, "the number of positions must match the number of rows" },
        { "itds", 3, 12, 3, 12, 2, 3, 48000.0f, "invalid itd size" },
        { "rateZero", 3, 12, 3, 12, 3, 3, 0.0f, "invalid samplerate" },
        { "rateNaN", 3, 12, 3, 12, 3, 3, std::numeric_limits<float>::quiet_NaN(), "invalid samplerate" },
        { "zeroColumns", 3, 0, 3, 0, 3, 3, 48000.0f, "invalid number of sos coefficients" },
        { "fiveColumns", 3, 5, 3, 5, 3, 3, 48000.0f, "invalid number of sos coefficients" },
        // The order of the checks: a bad rate loses to a bad shape.
        { "shapeFirst", 3, 5, 2, 5, 3, 3, 0.0f, "left and right data must have the same dimensions" },
    };
    for (const auto& c : cases)
    {
        TestSet set;
        // Five points against the two or three of the bad input: a setData that wrote before its
        // checks were done would change one of the values read after the catch.
        fill (set, 5);
        try
        {
            set.setData (rampMatrix (c.leftRows, c.leftColumns, 0.0f), rampMatrix (c.rightRows, c.rightColumns, 0.0f),
                         olv::Vector<float> (c.numItds, 0.0f), ring (c.numPositions), c.rate,
                         olv::StringDictionary (true));
            ADD_FAILURE() << c.name << ": no exception";
        }
        catch (const olv::Exception& e)
        {
            EXPECT_EQ (e.getMessage(), c.message) << c.name;
        }
        // getNumPoints reads the infos and size counts the points themselves, so both parts of the
        // state are held to the old values.
        EXPECT_EQ (set.getNumPoints(), 5u) << c.name;
        EXPECT_EQ (set.size(), 5u) << c.name;
        EXPECT_EQ (set.getNumCoefficients(), 12u) << c.name;
        EXPECT_FLOAT_EQ (set.getPoint (4).itd, 0.4f) << c.name;
    }
}

TEST (HrtfData, SetDataFillsPointsAndInfos)
{
    TestSet set;
    // A name left from before must not outlive new data: setData starts the infos afresh, so a
    // name has to be set after it.
    set.getInfos().name = "old";
    fill (set, 3);
    EXPECT_EQ (set.getInfos().name, "");
    EXPECT_EQ (set.getArchitecture(), Hrtfs::Binaural);
    EXPECT_EQ (set.getFilterType(), Hrtfs::BiquadCells);
    EXPECT_EQ (set.getNumChannels(), 2u);
    EXPECT_EQ (set.getNumCoefficients(), 12u);
    EXPECT_EQ (set.getNumPoints(), 3u);
    EXPECT_FLOAT_EQ (set.getInfos().samplingRate, 48000.0f);
    EXPECT_TRUE (set.getInfos().nameValues.contains ("databasename"));
    for (unsigned i = 0; i < 3; ++i)
    {
        const HrtfPoint& p = set.getPoint (i);
        EXPECT_EQ (p.index, i);
        EXPECT_FLOAT_EQ (p.itd, 0.1f * (float) i);
        // Row 0 is the left ear and row 1 the right; row i of each input matrix ends up in point
        // i. Point 2 therefore has 207 and 207.5 in column 7.
        ASSERT_EQ (p.coefficients.rows, 2u);
        ASSERT_EQ (p.coefficients.columns, 12u);
        EXPECT_FLOAT_EQ (p.coefficients (0, 7), (float) (i * 100 + 7));
        EXPECT_FLOAT_EQ (p.coefficients (1, 7), 0.5f + (float) (i * 100 + 7));
    }
    EXPECT_TRUE (set.hasItd());
}

TEST (HrtfData, HasItdIgnoresValuesWithinEpsilon)
{
    TestSet set;
    EXPECT_FALSE (set.hasItd());
    // 1e-8 lies below the float epsilon of about 1.2e-7 and counts as no delay. Further down a
    // single point at -1e-6 is enough, so the magnitude matters and not the sign.
    set.setData (rampMatrix (2, 6, 0.0f), rampMatrix (2, 6, 0.0f), olv::Vector<float> (2, 1e-8f), ring (2),
                 44100.0f, olv::StringDictionary (true));
    EXPECT_FALSE (set.hasItd());
    set.getPoint (1).itd = -1e-6f;
    EXPECT_TRUE (set.hasItd());
}

TEST (HrtfData, SetNumPointsAndSetSize)
{
    TestSet set;
    set.setNumPoints (3);
    ASSERT_EQ (set.size(), 3u);
    for (unsigned i = 0; i < 3; ++i)
    {
        // New points face the front, (0, 1, 0) in the navigation axes, and hold an empty matrix
        // until setSize or setData gives it a shape.
        EXPECT_EQ (set.getPoint (i).position, olv::Point3 (0.0f, 1.0f, 0.0f));
        EXPECT_EQ (set.getPoint (i).coefficients.rows, 0u);
        EXPECT_EQ (set.getPoint (i).coefficients.columns, 0u);
    }
    EXPECT_EQ (set.getNumPoints(), 0u); // the infos are not touched
    set.setNumPoints (1);
    EXPECT_EQ (set.size(), 1u);

    // Flat-order resize: the first elements stay in place, new ones are 0.
    set.getPoint (0).coefficients = rampMatrix (2, 3, 1.0f); // 1 2 3 / 101 102 103
    // The arguments are points, rows and columns. Going from 2 x 3 to 3 x 4 keeps the flat order
    // and not the cells: 101, once at (1, 0), is now at (0, 3).
    set.setSize (2, 3, 4);
    const auto& m = set.getPoint (0).coefficients;
    ASSERT_EQ (m.rows, 3u);
    ASSERT_EQ (m.columns, 4u);
    const float expected[] = { 1, 2, 3, 101, 102, 103, 0, 0, 0, 0, 0, 0 };
    for (unsigned k = 0; k < 12; ++k)
        EXPECT_FLOAT_EQ (m.data[k], expected[k]) << k;
    EXPECT_EQ (set.getPoint (1).coefficients.count, 12u);
    // A matrix of the right shape keeps its contents.
    set.getPoint (1).coefficients (2, 3) = 7.0f;
    set.setSize (2, 3, 4);
    EXPECT_FLOAT_EQ (set.getPoint (1).coefficients (2, 3), 7.0f);
}

TEST (HrtfData, SearchTreeFollowsBuildAndClear)
{
    TestSet set;
    // Searching without a tree gives null, so callers must check the result before using it.
    EXPECT_EQ (set.getNearestPoint (olv::Point3 (1, 0, 0)), nullptr);
    fill (set, 4); // ring: +x, +y, -x, -y
    const HrtfPoint* nearest = set.getNearestPoint (olv::Point3 (-0.9f, 0.2f, 0.1f));
    ASSERT_NE (nearest, nullptr);
    EXPECT_EQ (nearest->index, 2u);

    // With no points buildSearchTree leaves the previous tree; clear empties it.
    set.setNumPoints (0);
    set.setNumPoints (4);
    set.buildSearchTree(); // positions are all (0, 1, 0) now: rebuilt
    EXPECT_NE (set.getNearestPoint (olv::Point3 (-1, 0, 0)), nullptr);
    set.clear();
    EXPECT_EQ (set.size(), 0u);
    EXPECT_EQ (set.getInfos().architecture, Hrtfs::unspecified);
    EXPECT_EQ (set.getInfos().nameValues.size(), 0u);
    EXPECT_EQ (set.getNearestPoint (olv::Point3 (1, 0, 0)), nullptr);
    // Building over no points must neither fail nor bring the old tree back.
    set.buildSearchTree();
    EXPECT_EQ (set.getNearestPoint (olv::Point3 (1, 0, 0)), nullptr);
}

TEST (HrtfData, NearestPointMatchesBruteForceOnEqualAreaSphere)
{
    const olv::Point3Array sphere = olv::Point3Array::makeEqualAreaSphere (710);
    ASSERT_EQ (sphere.size(), 710u);
    TestSet set;
    set.setData (olv::Matrix<float> (710, 6), olv::Matrix<float> (710, 6), olv::Vector<float> (710, 0.0f), sphere,
                 44100.0f, olv::StringDictionary (true));
    set.buildSearchTree();
    // Points on a unit sphere have distance 1 from the origin; the widest gap between two of them
    // would be near 2.
    EXPECT_NEAR (set.getMaxDistance(), 1.0f, 1e-5f);

    // The fixed seed repeats the same queries in each run. They come from a cube of side 4, so
    // they lie inside as well as outside the sphere.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> u (-2.0f, 2.0f);
    for (int q = 0; q < 2000; ++q)
    {
        const olv::Point3 d (u (random), u (random), u (random));
        double best = 1e30;
        for (const auto& p : sphere)
        {
            const double dx = p.x - d.x, dy = p.y - d.y, dz = p.z - d.z;
            best = std::min (best, dx * dx + dy * dy + dz * dz);
        }
        const HrtfPoint* found = set.getNearestPoint (d);
        ASSERT_NE (found, nullptr);
        const double fx = found->position.x - d.x, fy = found->position.y - d.y, fz = found->position.z - d.z;
        // Compares distances, not indices: two points can be equally near, and either is a right
        // answer. 1e-5 absorbs the float rounding of the search.
        EXPECT_NEAR (fx * fx + fy * fy + fz * fz, best, 1e-5) << q;
    }
}

TEST (HrtfData, CopyIsIndependentAndSearchesTheSame)
{
    TestSet original;
    fill (original, 8);
    original.getInfos().name = "ring8";
    // buildSearchTree is not called on the copy, so the queries below work only if copying brings
    // a usable tree along.
    TestSet copy (original);

    EXPECT_EQ (copy.getInfos().name, "ring8");
    EXPECT_EQ (copy.getNumPoints(), 8u);
    EXPECT_TRUE (copy.getInfos().nameValues.ignoresCase());
    EXPECT_TRUE (copy.getInfos().nameValues.contains ("DATABASENAME"));
    for (int k = 0; k < 16; ++k)
    {
        const float a = 0.4f * (float) k;
        const olv::Point3 d (std::cos (a), std::sin (a), 0.3f);
        EXPECT_EQ (copy.getNearestPoint (d)->index, original.getNearestPoint (d)->index);
    }

    // Changing the itd, the matrix and the position of the copy shows that no storage is shared;
    // the original still has itd 0.1 * 3 and coefficient 3 * 100.
    copy.getPoint (3).itd = 9.0f;
    copy.getPoint (3).coefficients (0, 0) = -1.0f;
    copy.getPoint (3).position = olv::Point3 (5, 5, 5);
    EXPECT_FLOAT_EQ (original.getPoint (3).itd, 0.3f);
    EXPECT_FLOAT_EQ (original.getPoint (3).coefficients (0, 0), 300.0f);
    EXPECT_EQ (original.getPoint (3).position, ring (8)[3]);
    EXPECT_NE (&copy.getPoint (0), &original.getPoint (0));

    // A case-sensitive dictionary stays case-sensitive in the copy.
    TestSet exact;
    exact.getInfos().nameValues = olv::StringDictionary (false);
    exact.getInfos().nameValues.set ("Key", "v");
    TestSet exactCopy (exact);
    EXPECT_FALSE (exactCopy.getInfos().nameValues.ignoresCase());
    EXPECT_FALSE (exactCopy.getInfos().nameValues.contains ("key"));
}
} // namespace
