// Position messages: formats, the source, speaker and speakers parsers.
#include "GlueConsole.h"

#include "max/OrvelMaxCoordinates.h"

#include <cmath>
#include <fstream>
#include <sstream>

using olv::Coordinates::Format;

namespace
{
constexpr float kTol = 1.0e-5f; // single precision trigonometry on unit-size values

// Turns message text into atoms, so that the cases can be written as a user would type them.
// Numbers without a point become integers.
std::vector<t_atom> atoms (const std::string& text)
{
    return maxhost::parseAtoms (text).atoms;
}

// A tolerance of 0 demands that the point is exactly unchanged; the tests use it after refused
// messages.
void expectPoint (const olv::Point3& p, float x, float y, float z, const std::string& what, float tol = kTol)
{
    EXPECT_NEAR (p.x, x, tol) << what;
    EXPECT_NEAR (p.y, y, tol) << what;
    EXPECT_NEAR (p.z, z, tol) << what;
}

// One message applied to a start position. The start matters for formats that replace or move only
// part of the position, such as "x 5" or "dist++ 1".
struct ReadCase
{
    const char* message; // format symbol and numbers
    olv::Point3 start;
    float x, y, z;
};
} // namespace

class MaxCoordinates : public GlueConsoleTest
{
};

TEST_F (MaxCoordinates, FormatSymbolsMapToTheirValues)
{
    // The order is part of the test: the index of each name must equal the number of its Format
    // value.
    const char* names[] = { "xyz",    "xy",   "x++",  "y++",    "z++",      "ade",  "aed",    "ae",
                            "ad",     "az",   "azim", "azim++", "elev",     "elev++", "azimelev", "dist",
                            "dist++", "dist*=", "vort3", "wfs",  "x",        "y",    "z" };
    for (int i = 0; i < 23; ++i)
    {
        // Reset for each name, so that a value left from the previous pass cannot satisfy the
        // check.
        Format f = Format::none;
        EXPECT_TRUE (orvelmax_getcoordinatesformat (gensym (names[i]), f)) << names[i];
        EXPECT_EQ (static_cast<int> (f), i) << names[i];
    }
    Format f = Format::xy;
    // Format has a sofacartesian value, but no symbol leads to it. Symbols are case sensitive, and
    // a failed lookup leaves f as it was.
    EXPECT_FALSE (orvelmax_getcoordinatesformat (gensym ("sofacartesian"), f));
    EXPECT_FALSE (orvelmax_getcoordinatesformat (gensym ("XYZ"), f));
    EXPECT_EQ (f, Format::xy);
}

TEST_F (MaxCoordinates, ReadsEveryFormat)
{
    // Azimuth 0 points along +y, azimuth 90 along +x and elevation 90 along +z, so this start has
    // azimuth 0, elevation 0 and distance 1.
    const olv::Point3 front (0.0f, 1.0f, 0.0f);
    const olv::Point3 some (1.0f, 2.0f, 3.0f);
    const float s2 = std::sqrt (2.0f) / 2.0f;
    // A distance never becomes 0, which would lose the direction: it stops at 0.00001. "dist -2"
    // uses the absolute value and gives 2, but "dist++ -5" gives 1 - 5 = -4 and stops at the
    // minimum. vort3 and wfs count azimuth the other way round, so 90 lands at x = -1. "xy" sets z
    // to 0, and atoms beyond those needed are ignored.
    const ReadCase cases[] = {
        { "xyz 1 2 3", front, 1, 2, 3 },
        { "xy 1 2", some, 1, 2, 0 },
        { "x++ 1", some, 2, 2, 3 },
        { "y++ -1", some, 1, 1, 3 },
        { "z++ 0.5", some, 1, 2, 3.5f },
        { "aed 90 0 2", front, 2, 0, 0 },
        { "ade 0 1 0", some, 0, 1, 0 },
        { "ae 0 90", some, 0, 0, 1 },
        { "ad -90 3", some, -3, 0, 0 },
        { "az 45", some, s2, s2, 0 },
        { "azim 90", olv::Point3 (0, 2, 0), 2, 0, 0 },
        { "azim++ 90", front, 1, 0, 0 },
        { "elev 90", olv::Point3 (0, 2, 0), 0, 0, 2 },
        { "elev++ 90", front, 0, 0, 1 },
        { "azimelev -90 0", olv::Point3 (0, 3, 0), -3, 0, 0 },
        { "dist 0", front, 0, 0.00001f, 0 },
        { "dist -2", front, 0, 2, 0 },
        { "dist++ 1", front, 0, 2, 0 },
        { "dist++ -5", front, 0, 0.00001f, 0 },
        { "dist*= 0", front, 0, 0.00001f, 0 },
        { "dist*= 3", front, 0, 3, 0 },
        { "vort3 90 1 0", front, -1, 0, 0 },
        { "wfs 90 1", front, -1, 0, 0 },
        { "x 5", some, 5, 2, 3 },
        { "y 5", some, 1, 5, 3 },
        { "z 5", some, 1, 2, 5 },
        { "xyz 1 2 3 4", front, 1, 2, 3 },
    };
    for (const ReadCase& c : cases)
    {
        std::vector<t_atom> a = atoms (c.message);
        Format f;
        ASSERT_TRUE (orvelmax_getcoordinatesformat (a[0].a_w.w_sym, f)) << c.message;
        olv::Point3 p = c.start;
        // The first atom is the format symbol; the reader gets the numbers after it.
        EXPECT_TRUE (orvelmax_readcoordinates (p, f, static_cast<long> (a.size()) - 1, a.data() + 1)) << c.message;
        expectPoint (p, c.x, c.y, c.z, c.message);
    }
}

// 10 degrees are added to azimuth 0. The angle has a wider tolerance because it is in degrees,
// computed back from the coordinates.
TEST_F (MaxCoordinates, AzimIncrementKeepsTheDistance)
{
    olv::Point3 p (0.0f, 1.0f, 0.0f);
    const t_atom ten = longAtom (10);
    ASSERT_TRUE (orvelmax_readcoordinates (p, Format::azimIncrement, 1, &ten));
    EXPECT_NEAR (p.getAzimuth(), 10.0f, 1.0e-3f);
    EXPECT_NEAR (p.getDistance(), 1.0f, kTol);
}

TEST_F (MaxCoordinates, FailedReadsLeaveThePositionAlone)
{
    // "xyz 1 two 3" fails after a valid first number, so the reader must check all its values
    // before it changes the point.
    const char* messages[] = { "xyz 1 2", "xyz 1 two 3", "aed 1", "dist" };
    for (const char* m : messages)
    {
        std::vector<t_atom> a = atoms (m);
        Format f;
        ASSERT_TRUE (orvelmax_getcoordinatesformat (a[0].a_w.w_sym, f));
        olv::Point3 p (1.0f, 2.0f, 3.0f);
        EXPECT_FALSE (orvelmax_readcoordinates (p, f, static_cast<long> (a.size()) - 1, a.data() + 1)) << m;
        expectPoint (p, 1, 2, 3, m, 0.0f);
    }
    olv::Point3 p (1.0f, 2.0f, 3.0f);
    const t_atom one = longAtom (1);
    // These formats have no symbol and can reach the reader only through a direct call.
    EXPECT_FALSE (orvelmax_readcoordinates (p, Format::sofacartesian, 1, &one));
    EXPECT_FALSE (orvelmax_readcoordinates (p, Format::none, 1, &one));
    expectPoint (p, 1, 2, 3, "formats without a symbol", 0.0f);
}

// Each row of the grid holds a format symbol, as many numbers as that format takes, and the
// expected x, y and z. Empty lines and lines starting with # are skipped.
TEST_F (MaxCoordinates, SphericalFormatsMatchTheReferenceGrid)
{
    std::ifstream file (GLUE_FIXTURES "/coordinates-grid.txt");
    ASSERT_TRUE (file.good());
    std::string line;
    int rows = 0;
    while (std::getline (file, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in (line);
        std::string name;
        in >> name;
        Format f;
        ASSERT_TRUE (orvelmax_getcoordinatesformat (gensym (name.c_str()), f));
        // The format decides how many numbers belong to the input; the three after them are the
        // expected point.
        const int n = olv::Coordinates::getNumValues (f);
        std::vector<t_atom> a;
        for (int i = 0; i < n; ++i)
        {
            double v;
            in >> v;
            a.push_back (floatAtom (v));
        }
        double x, y, z;
        in >> x >> y >> z;
        // An unlikely start: a coordinate that the format fails to set would remain at 7 and show
        // up.
        olv::Point3 p (7.0f, 7.0f, 7.0f);
        ASSERT_TRUE (orvelmax_readcoordinates (p, f, n, a.data())) << line;
        expectPoint (p, static_cast<float> (x), static_cast<float> (y), static_cast<float> (z), line, 2.0e-5f);
        ++rows;
    }
    // Without this, a file with no data rows would pass.
    EXPECT_GT (rows, 0);
}

namespace
{
// Messages count sources from 1 and index counts from 0. Index is compared for accepted messages
// only, while the position is also checked after a refusal.
struct SourceCase
{
    const char* message;
    long numSources;
    bool ok;
    long index;
    olv::Point3 position;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};
} // namespace

TEST_F (MaxCoordinates, SourceMessages)
{
    const olv::Point3 start (0.0f, 5.0f, 0.0f);
    // Without a leading number the first source is meant. Without a symbol the format is ade, in
    // the order azimuth, distance, elevation, so "1 0 2 0" puts source 1 at distance 2 in front.
    // "1 2 3" has just two numbers left after the index and is refused. An unknown symbol is
    // refused without a post. vort3 accepts fewer numbers: "vort3 45" keeps the distance of 5 and
    // gives x = -5 * sqrt(0.5), y = 5 * sqrt(0.5).
    const SourceCase cases[] = {
        { "2 xyz 1 2 3", 4, true, 1, { 1, 2, 3 }, {}, {} },
        { "0 xyz 1 2 3", 4, false, -1, start, { "invalid source index 0" }, {} },
        { "5 xyz 1 2 3", 4, false, -1, start, { "invalid source index 5" }, {} },
        { "1 0 2 0", 4, true, 0, { 0, 2, 0 }, {}, { "using default coordinate type (ade)" } },
        { "1 2 3", 4, false, -1, start, { "not enough source coordinates. expected 3 coordinates" },
          { "using default coordinate type (ade)" } },
        { "1", 4, false, -1, start, { "not enough source coordinates. expected 3 coordinates" },
          { "using default coordinate type (ade)" } },
        { "xyz 1 2", 4, false, -1, start, { "not enough source coordinates. expected 3 coordinates" }, {} },
        { "xyz 1 2 3 4", 4, true, 0, { 1, 2, 3 }, {}, { "too many source coordinates. only 3 coordinates will be read" } },
        { "xyz 1 two 3", 4, false, -1, start, { "error reading source coordinates" }, {} },
        { "foo 1 2 3", 4, false, -1, start, {}, {} },
        { "vort3 90 1 0", 1, true, 0, { -1, 0, 0 }, {}, {} },
        { "vort3 90 2", 1, true, 0, { -2, 0, 0 }, {}, {} },
        { "vort3 45", 1, true, 0, { -5.0f * std::sqrt (0.5f), 5.0f * std::sqrt (0.5f), 0 }, {}, {} },
        { "vort3 1 2 3 4 5", 1, true, 0, { 0, 0, 0 }, {}, {} },
        { "vort3 left", 1, false, -1, start, { "error reading source coordinates" }, {} },
        { "aed 90 0 2", 1, true, 0, { 2, 0, 0 }, {}, {} },
    };
    for (const SourceCase& c : cases)
    {
        maxhost::test::clearRecords();
        std::vector<t_atom> a = atoms (c.message);
        olv::Point3 p = start;
        long index = -1;
        Format f = Format::none;
        EXPECT_EQ (orvelmax_parsesourcewithformat (nullptr, c.numSources, static_cast<long> (a.size()), a.data(), index,
                                                   p, f),
                   c.ok)
            << c.message;
        if (c.ok)
        {
            EXPECT_EQ (index, c.index) << c.message;
            // For this message the test checks acceptance, index and an empty console, but not the
            // resulting point.
            if (std::string (c.message) != "vort3 1 2 3 4 5")
                expectPoint (p, c.position.x, c.position.y, c.position.z, c.message);
        }
        else
            expectPoint (p, start.x, start.y, start.z, c.message, 0.0f);
        EXPECT_EQ (errors(), c.errors) << c.message;
        EXPECT_EQ (warnings(), c.warnings) << c.message;
    }
}

// With two numbers vort3 sets azimuth and distance. The start has elevation 45 and distance
// sqrt(2); the result has distance 2 at the same elevation, so x = 2 * cos(45) = 2 * sqrt(0.5),
// positive because -90 in vort3 is +90 here.
TEST_F (MaxCoordinates, SourceKeepsElevationForTwoVort3Numbers)
{
    olv::Point3 p (0.0f, 1.0f, 1.0f); // elevation 45
    std::vector<t_atom> a = atoms ("vort3 -90 2");
    long index = 0;
    ASSERT_TRUE (orvelmax_parsesource (nullptr, 1, 3, a.data(), index, p));
    EXPECT_NEAR (p.getElevation(), 45.0f, 1.0e-3f);
    EXPECT_NEAR (p.getDistance(), 2.0f, kTol);
    EXPECT_NEAR (p.x, 2.0f * std::sqrt (0.5f), kTol);
}

namespace
{
struct SpeakerCase
{
    const char* message;
    bool ok;
    long index;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};
} // namespace

TEST_F (MaxCoordinates, SpeakerMessages)
{
    // The index is optional and counted from 1, so "8 1 2 3 4" means index 7, takes three ade
    // numbers and warns about the fourth. Unlike a source message, an unknown format symbol posts
    // an error here.
    const SpeakerCase cases[] = {
        { "2 xyz 1 2 3", true, 1, {}, {} },
        { "9 xyz 1 2 3", false, 3, { "invalid speaker index 9" }, {} },
        { "0 xyz 1 2 3", false, 3, { "invalid speaker index 0" }, {} },
        { "foo 1 2 3", false, 3, { "unknown coordinate type" }, {} },
        { "xyz 1 2", false, 3, { "invalid speaker message" }, {} },
        { "xyz 1 2 3", true, 3, {}, {} },
        { "8 1 2 3 4", true, 7, {}, { "using default coordinate type (ade)",
                                     "too many loudspeakers positions. only 1 position will be read" } },
        { "xyz 1 b 3", false, 3, { "error reading speaker position" }, {} },
    };
    for (const SpeakerCase& c : cases)
    {
        maxhost::test::clearRecords();
        std::vector<t_atom> a = atoms (c.message);
        olv::Point3 p (4.0f, 4.0f, 4.0f);
        // A marker inside the valid range of 8 speakers. It must survive a refusal as well as a
        // message without an index, such as "xyz 1 2 3".
        long index = 3;
        EXPECT_EQ (orvelmax_parsespeaker (nullptr, 8, static_cast<long> (a.size()), a.data(), p, index), c.ok)
            << c.message;
        EXPECT_EQ (index, c.index) << c.message;
        if (! c.ok)
            expectPoint (p, 4, 4, 4, c.message, 0.0f);
        EXPECT_EQ (errors(), c.errors) << c.message;
        EXPECT_EQ (warnings(), c.warnings) << c.message;
    }
}

// The steps build on each other: points is passed on from one message to the next, so their order
// matters.
TEST_F (MaxCoordinates, SpeakersMessages)
{
    olv::Point3Array points;
    // Two speakers with two numbers each use four of the five; the last one causes the warning
    // only. The array is empty at first and is sized by the parser.
    std::vector<t_atom> a = atoms ("xy 1 2 3 4 5");
    Format f = Format::none;
    ASSERT_TRUE (orvelmax_parsespeakerswithformat (nullptr, 2, static_cast<long> (a.size()), a.data(), points, f));
    EXPECT_EQ (f, Format::xy);
    ASSERT_EQ (points.size(), 2u);
    expectPoint (points[0], 1, 2, 0, "first");
    expectPoint (points[1], 3, 4, 0, "second");
    EXPECT_EQ (warnings(), (std::vector<std::string> { "too many loudspeakers positions. only 2 positions will be read" }));

    maxhost::test::clearRecords();
    // A relative format takes one number per speaker and moves the points left by the message
    // before: x goes from 1 to 2 and from 3 to 4.
    a = atoms ("x++ 1 1");
    ASSERT_TRUE (orvelmax_parsespeakers (nullptr, 2, static_cast<long> (a.size()), a.data(), points));
    expectPoint (points[0], 2, 2, 0, "moved first");
    expectPoint (points[1], 4, 4, 0, "moved second");

    maxhost::test::clearRecords();
    a = atoms ("xy 1 2 3");
    EXPECT_FALSE (orvelmax_parsespeakers (nullptr, 2, static_cast<long> (a.size()), a.data(), points));
    EXPECT_EQ (errors(),
               (std::vector<std::string> { "not enough loudspeakers positions. expected 2 loudspeakers positions" }));

    maxhost::test::clearRecords();
    // Unlike a too short list, a bad atom is found while reading. Speakers before it keep their
    // new positions, the others stay as they were, and the error counts speakers from 1.
    a = atoms ("xyz 1 2 3 4 oops 6");
    EXPECT_FALSE (orvelmax_parsespeakers (nullptr, 2, static_cast<long> (a.size()), a.data(), points));
    EXPECT_EQ (errors(), (std::vector<std::string> { "error reading 2 th speaker position" }));
    expectPoint (points[0], 1, 2, 3, "first kept its new value");
    expectPoint (points[1], 4, 4, 0, "second unchanged");

    maxhost::test::clearRecords();
    // As with source messages, an unknown format symbol is refused without an error.
    a = atoms ("bogus 1 2");
    EXPECT_FALSE (orvelmax_parsespeakers (nullptr, 1, static_cast<long> (a.size()), a.data(), points));
    EXPECT_TRUE (errors().empty());

    maxhost::test::clearRecords();
    // A list for all speakers has no index, so the leading 0 is already an azimuth. Six numbers
    // make two ade triples, both at azimuth 0, distance 1 and elevation 0.
    a = atoms ("0 1 0 0 1 0");
    ASSERT_TRUE (orvelmax_parsespeakers (nullptr, 2, static_cast<long> (a.size()), a.data(), points));
    EXPECT_EQ (warnings(), (std::vector<std::string> { "using default coordinate type (ade)" }));
    expectPoint (points[0], 0, 1, 0, "ade first");
    expectPoint (points[1], 0, 1, 0, "ade second");
}
