// Tests of gui/snapshots: the snapshot list, the XML of one snapshot, and
// the file, written (checked by xmllint and Python's XML parser) and read
// back (hand-written fixtures in fixtures/snapshots, see its README).

#include "dsp/common/Exception.h"
#include "dsp/files/File.h"
#include "gui/snapshots/CoordinatesSnapshot.h"
#include "gui/snapshots/UntrustedXml.h"
#include "tests/olv/files/FailingFileSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

using olv::CoordinatesSnapshot;
using olv::CoordinatesSnapshotList;
using olv::Point3;
using olv::Point3Array;

namespace
{
// Ends in a slash, so that fixture names can be appended as they are.
const std::string kFixtures = std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/snapshots/";

Point3Array points (std::initializer_list<Point3> p)
{
    Point3Array a;
    for (const auto& q : p)
        a.push_back (q);
    return a;
}

// Returns the names in list order, so comparing them with a vector checks the places as well as
// the content.
std::vector<std::string> names (const CoordinatesSnapshotList& list)
{
    std::vector<std::string> out;
    CoordinatesSnapshot::getNames (list, out);
    return out;
}

/** The exception text of a call, "" when it does not throw. */
template <typename F>
std::string messageOf (F&& f)
{
    // The result of f is discarded, so "" says only that nothing was thrown: a call that returned
    // false gives "" too.
    try
    {
        f();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return {};
}

// Runs the path through olv::File, so that the expected text holds the full path in the form the
// messages use.
std::string quotedPath (const std::string& path)
{
    return "\"" + olv::File (path).getFullPathName() + "\"";
}
} // namespace

// Storing under a known name swaps the positions and keeps the place: A is stored first and again
// last, and still comes before B. The empty string is a name like any other.
TEST (Snapshots, StoreReplacesInPlaceAndRecall)
{
    CoordinatesSnapshotList list;
    EXPECT_EQ (CoordinatesSnapshot::find (list, "A"), -1);
    CoordinatesSnapshot::store (list, "A", points ({ { 1, 2, 3 } }));
    CoordinatesSnapshot::store (list, "B", points ({ { 4, 5, 6 } }));
    CoordinatesSnapshot::store (list, "", points ({ { 7, 8, 9 } }));
    CoordinatesSnapshot::store (list, "A", points ({ { -1, -2, -3 }, { 0, 0, 1 } }));

    EXPECT_EQ (names (list), (std::vector<std::string> { "A", "B", "" }));
    EXPECT_EQ (CoordinatesSnapshot::find (list, "B"), 1);
    EXPECT_EQ (CoordinatesSnapshot::find (list, "a"), -1);   // case-sensitive
    EXPECT_EQ (CoordinatesSnapshot::recall (list, "A").size(), 2u);
    EXPECT_EQ (CoordinatesSnapshot::recall (list, "A")[0], Point3 (-1, -2, -3));
    // Compares addresses: an unknown name yields a reference to the shared empty array, not to a
    // temporary that would be gone after the call.
    EXPECT_EQ (&CoordinatesSnapshot::recall (list, "missing"), &CoordinatesSnapshot::getEmptyPositions());
    EXPECT_TRUE (CoordinatesSnapshot::recall (list, "missing").empty());
}

TEST (Snapshots, ClearKeepsTheOrderOfTheOthers)
{
    CoordinatesSnapshotList list;
    for (const char* n : { "one", "two", "three" })
        CoordinatesSnapshot::store (list, n, points ({ { 1, 1, 1 } }));

    // Clearing an unknown name changes nothing and does not throw.
    CoordinatesSnapshot::clear (list, "missing");
    EXPECT_EQ (names (list).size(), 3u);
    CoordinatesSnapshot::clear (list, "two");
    EXPECT_EQ (names (list), (std::vector<std::string> { "one", "three" }));
    CoordinatesSnapshot::clearAll (list);
    EXPECT_TRUE (list.empty());
}

// t is limited to 0..1, and NaN counts as 0. At 0.25 the third point, on its way from (-4, 0, 8)
// to (4, 2, 0), is at -4 + 0.25 * 8 = -2, 0 + 0.25 * 2 = 0.5 and 8 - 0.25 * 8 = 6.
TEST (Snapshots, Interpolation)
{
    CoordinatesSnapshotList list;
    CoordinatesSnapshot::store (list, "a", points ({ { 0, 0, 0 }, { 2, 2, 2 }, { -4, 0, 8 } }));
    CoordinatesSnapshot::store (list, "b", points ({ { 2, 4, 6 }, { 0, 0, 0 }, { 4, 2, 0 }, { 9, 9, 9 }, { 9, 9, 9 } }));

    struct Case { const char* name; float t; Point3 first; Point3 third; };
    const Case cases[] = {
        { "below 0", -1.0f, { 0, 0, 0 }, { -4, 0, 8 } },
        { "above 1", 2.0f, { 2, 4, 6 }, { 4, 2, 0 } },
        { "NaN", std::nanf (""), { 0, 0, 0 }, { -4, 0, 8 } },
        { "half", 0.5f, { 1, 2, 3 }, { 0, 1, 4 } },
        { "quarter", 0.25f, { 0.5f, 1, 1.5f }, { -2, 0.5f, 6 } },
    };
    for (const auto& c : cases)
    {
        Point3Array out;
        CoordinatesSnapshot::interpolate (list, out, "a", "b", c.t);
        ASSERT_EQ (out.size(), 3u) << c.name;   // the shorter of 3 and 5
        EXPECT_EQ (out[0], c.first) << c.name;
        EXPECT_EQ (out[2], c.third) << c.name;
    }

    // If either name is unknown, the output keeps what it held and is not emptied; both sides are
    // tried.
    Point3Array kept = points ({ { 5, 5, 5 } });
    CoordinatesSnapshot::interpolate (list, kept, "a", "missing", 0.5f);
    CoordinatesSnapshot::interpolate (list, kept, "missing", "b", 0.5f);
    ASSERT_EQ (kept.size(), 1u);
    EXPECT_EQ (kept[0], Point3 (5, 5, 5));
}

TEST (Snapshots, ElementOfASnapshot)
{
    // A snapshot without positions has no element, so callers of toXml have to cope with null.
    CoordinatesSnapshot empty;
    EXPECT_EQ (CoordinatesSnapshot::toXml (empty), nullptr);

    // The element holds the name as plain text. Escaping of & and < belongs to the step that
    // writes the file, so the attribute must read back unchanged here.
    CoordinatesSnapshot s ("A & <B>", points ({ { 1.5f, 0, 0 }, { 0.1234567f, 1e6f, -2.5e-7f } }));
    const auto e = CoordinatesSnapshot::toXml (s);
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->getTagName(), "snapshot");
    EXPECT_EQ (e->getStringAttribute ("name"), "A & <B>");
    ASSERT_EQ (e->getNumChildElements(), 2);
    const auto* second = e->getChildElement (1);
    EXPECT_EQ (second->getAttributeName (0), "index");
    EXPECT_EQ (second->getAttributeName (3), "z");
    // Indices in the XML count from 1, so the second position carries 2.
    EXPECT_EQ (second->getStringAttribute ("index"), "2");
    // printf ("%g") of the float values widened to double.
    EXPECT_EQ (second->getStringAttribute ("x"), "0.123457");
    // %g keeps six significant digits and switches to an exponent once that reaches 6, so 1000000
    // becomes 1e+06.
    EXPECT_EQ (second->getStringAttribute ("y"), "1e+06");
    EXPECT_EQ (second->getStringAttribute ("z"), "-2.5e-07");
    EXPECT_EQ (e->getChildElement (0)->getStringAttribute ("x"), "1.5");

    const auto back = CoordinatesSnapshot::fromXml (*e);
    EXPECT_EQ (back->name, "A & <B>");
    // The way through text costs digits: 0.1234567 returns as 0.123457, so the result is compared
    // with the rounded value.
    EXPECT_EQ (back->positions[1], Point3 (0.123457f, 1e6f, -2.5e-7f));
}

TEST (Snapshots, WrittenFileRoundTripsAndPassesXmllintAndPython)
{
    testing_files::ScratchFolder folder;
    CoordinatesSnapshotList list;
    CoordinatesSnapshot::store (list, "front", points ({ { 1.5f, 0, 0 }, { 0, 2, 0.25f } }));
    // Has no positions and is therefore left out of the file. Later entries move up by one: the
    // unnamed snapshot is at 2 in list but at 1 in back.
    CoordinatesSnapshot::store (list, "no positions", Point3Array());
    CoordinatesSnapshot::store (list, "", points ({ { 0.1234567f, -1e6f, 3.14159265f } }));
    CoordinatesSnapshot::store (list, "quotes \" & <tags> é", points ({ { 1e-5f, 123456789.0f, -0.5f } }));

    const std::string path = folder / "snapshots.xml";
    // The false forbids replacing a file, which is no obstacle while the path is still free. The
    // second write to the same path below has to pass true.
    ASSERT_TRUE (CoordinatesSnapshot::writeFile (list, olv::File (path), "1.2.3", false));
    // Nothing may remain beside the target, such as a temporary file.
    EXPECT_EQ (folder.names(), std::vector<std::string> { "snapshots.xml" });

    const auto text = testing_files::readText (path);
    // rfind with a start of 0 can match only at the beginning, so this is a starts-with test. What
    // follows "created from" is not compared.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n\n<!-- created from ", 0), 0u);
    EXPECT_EQ (text.find ('\r'), std::string::npos);
    // The single quotes keep a path with spaces in one shell argument. A missing xmllint also
    // gives a result other than 0 and fails the test.
    EXPECT_EQ (std::system (("xmllint --noout '" + path + "'").c_str()), 0);

    // The snapshots with positions, values as %.9g texts (the exact floats).
    std::ofstream expected (folder / "expected.txt");
    expected << "version\t1.2.3\n";
    for (const auto* s : list)
    {
        if (s->positions.empty())
            continue;
        expected << s->name << "\t";
        for (const auto& p : s->positions)
        {
            char buffer[64];
            // Nine significant digits identify a float uniquely, so the script is given the stored
            // value and not the six-digit form.
            std::snprintf (buffer, sizeof buffer, "%.9g %.9g %.9g ", p.x, p.y, p.z);
            expected << buffer;
        }
        expected << "\n";
    }
    // Closing flushes the text; the script runs as another process and could otherwise read an
    // incomplete file.
    expected.close();
    const std::string check = "/usr/bin/python3 '" + std::string (ORVEL_TEST_SOURCE_DIR) + "/check-snapshot-file.py' '"
                            + path + "' '" + (folder / "expected.txt") + "'";
    EXPECT_EQ (std::system (check.c_str()), 0);

    CoordinatesSnapshotList back;
    ASSERT_TRUE (CoordinatesSnapshot::readFile (back, olv::File (path)));
    EXPECT_EQ (names (back), (std::vector<std::string> { "front", "", "quotes \" & <tags> é" }));
    EXPECT_EQ (back[1]->positions[0], Point3 (0.123457f, -1e6f, 3.14159f));
    EXPECT_EQ (back[2]->positions[0], Point3 (1e-5f, 1.23457e8f, -0.5f));

    // Without a version: no attribute.
    ASSERT_TRUE (CoordinatesSnapshot::writeFile (list, olv::File (path), "", true));
    EXPECT_NE (testing_files::readText (path).find ("\n<vort.viewer>\n"), std::string::npos);
}

// writeFile refuses in two ways: it throws for an empty list or for an existing file that may not
// be replaced, and it returns false when the write or the rename fails. An existing file must
// survive with its old content.
TEST (Snapshots, WriteRefusalsKeepTheFile)
{
    testing_files::ScratchFolder folder;
    const std::string path = folder / "kept.xml";
    CoordinatesSnapshotList empty;

    // Replacing is allowed here, so the refusal can come only from the empty list.
    EXPECT_EQ (messageOf ([&] { CoordinatesSnapshot::writeFile (empty, olv::File (path), "1", true); }), "no snapshot");
    EXPECT_TRUE (folder.names().empty());

    CoordinatesSnapshotList list;
    CoordinatesSnapshot::store (list, "A", points ({ { 1, 2, 3 } }));
    // The CR LF ending also reveals a conversion of line endings, not just a replaced text.
    testing_files::writeText (path, "old bytes\r\n");
    EXPECT_EQ (messageOf ([&] { CoordinatesSnapshot::writeFile (list, olv::File (path), "1", false); }),
               "file " + quotedPath (path) + " already exists");
    EXPECT_EQ (testing_files::readText (path), "old bytes\r\n");

    // A failing write or rename: false, the old file, no temporary.
    for (int failure = 0; failure < 2; ++failure)
    {
        testing_files::FailingCalls calls;
        (failure == 0 ? calls.failWrite : calls.failRename) = true;
        // The first pass fails the write, the second the rename. calls is declared before scoped
        // and so outlives it.
        olv::ScopedFileSystemCalls scoped (calls);
        EXPECT_FALSE (CoordinatesSnapshot::writeFile (list, olv::File (path), "1", true)) << failure;
    }
    EXPECT_EQ (testing_files::readText (path), "old bytes\r\n");
    EXPECT_EQ (folder.names(), std::vector<std::string> { "kept.xml" });
}

TEST (Snapshots, ReadingFixtures)
{
    // stored holds the names left in the list after the call, also when it threw.
    // second_faulty.xml fails at its second snapshot and the first one stays, so reading is not
    // all or nothing.
    struct Case { const char* file; const char* message; std::vector<std::string> stored; };
    const Case cases[] = {
        { "valid_two.xml", "", { "A", "B" } },
        { "other_root.xml", "", { "capital tag" } },
        { "empty_root.xml", "", {} },
        { "not_snapshot.xml", "invalid snapshot", {} },
        { "name_capital.xml", "invalid name", {} },
        { "index_missing.xml", "invalid index in snapshot A", {} },
        { "repeat_11.xml", "index repetitions in snapshot R", {} },
        { "repeat_121.xml", "index repetitions in snapshot R", {} },
        { "range_23.xml", "invalid index range in snapshot G", {} },
        { "range_0.xml", "invalid index range in snapshot G", {} },
        { "range_text.xml", "invalid index range in snapshot G", {} },
        { "no_source.xml", "invalid index range in snapshot G", {} },
        { "missing_z.xml", "invalid x y or z in snapshot Z", {} },
        { "abc_x.xml", "", { "N" } },
        { "second_faulty.xml", "invalid index range in snapshot second", { "first" } },
    };

    for (const auto& c : cases)
    {
        CoordinatesSnapshotList list;
        EXPECT_EQ (messageOf ([&] { CoordinatesSnapshot::readFile (list, olv::File (kFixtures + c.file)); }), c.message)
            << c.file;
        EXPECT_EQ (names (list), c.stored) << c.file;
    }

    CoordinatesSnapshotList list;
    CoordinatesSnapshot::readFile (list, olv::File (kFixtures + "valid_two.xml"));
    EXPECT_EQ (list[0]->positions[1], Point3 (0, 2, 0.25f));
    EXPECT_EQ (list[1]->positions[0], Point3 (7, 8, 9));   // placed by index
    EXPECT_EQ (list[1]->positions[1], Point3 (-3, 4, 5));

    CoordinatesSnapshotList numbers;
    CoordinatesSnapshot::readFile (numbers, olv::File (kFixtures + "abc_x.xml"));
    EXPECT_EQ (numbers[0]->positions[0], Point3 (0, 25, -0.5f));   // leading numbers; none reads 0
}

// A snapshot from the file replaces one of the same name in its place, and new names go to the
// end: B and other in the list, with A and B in the file, give B, other, A.
TEST (Snapshots, ReadingMergesByName)
{
    CoordinatesSnapshotList list;
    CoordinatesSnapshot::store (list, "B", points ({ { 0, 0, 0 } }));
    CoordinatesSnapshot::store (list, "other", points ({ { 1, 1, 1 } }));
    ASSERT_TRUE (CoordinatesSnapshot::readFile (list, olv::File (kFixtures + "valid_two.xml")));
    EXPECT_EQ (names (list), (std::vector<std::string> { "B", "other", "A" }));
    EXPECT_EQ (list[0]->positions.size(), 2u);
    EXPECT_EQ (list[0]->positions[0], Point3 (7, 8, 9));
}

TEST (Snapshots, FilesThatCannotBeReadAreRefused)
{
    testing_files::ScratchFolder folder;
    const std::string missing = folder / "missing.xml";
    CoordinatesSnapshotList list;
    EXPECT_EQ (messageOf ([&] { CoordinatesSnapshot::readFile (list, olv::File (missing)); }),
               "Could not find file " + quotedPath (missing));
    // A folder is refused with the same message as a missing file.
    EXPECT_EQ (messageOf ([&] { CoordinatesSnapshot::readFile (list, olv::File (folder.path)); }),
               "Could not find file " + quotedPath (folder.path));

    // malformed_tags_hang.xml sent JUCE's parser into an endless loop.
    for (const char* file : { "not_xml.xml", "secret.txt", "malformed_tags_hang.xml" })
        EXPECT_EQ (messageOf ([&] { CoordinatesSnapshot::readFile (list, olv::File (kFixtures + file)); }),
                   "error parsing file " + quotedPath (kFixtures + file)) << file;

    // Invalid UTF-8 and a file above 64 MiB.
    const std::string bad = folder / "bad.xml";
    // 0xc3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte.
    testing_files::writeText (bad, "<vort.viewer><snapshot name=\"\xc3\x28\"/></vort.viewer>");
    EXPECT_EQ (messageOf ([&] { CoordinatesSnapshot::readFile (list, olv::File (bad)); }),
               "error parsing file " + quotedPath (bad));
    const std::string big = folder / "big.xml";
    {
        std::ofstream out (big, std::ios::binary);
        out << "<vort.viewer>";
        // Seeking past the end and writing there leaves a gap that reads as zero bytes. The file
        // ends 14 bytes above the limit, the length of the closing tag, without the test having to
        // write all of the content.
        out.seekp ((std::streamoff) kelo::kMaxUntrustedXmlBytes);
        out << "</vort.viewer>";
    }
    EXPECT_EQ (messageOf ([&] { CoordinatesSnapshot::readFile (list, olv::File (big)); }),
               "error parsing file " + quotedPath (big));
    EXPECT_TRUE (list.empty());
}

TEST (Snapshots, DocumentTypeDeclarationsAreRefused)
{
    // The sibling secret.txt must appear nowhere: not in a name, not in a message.
    for (const char* file : { "doctype_system_entity.xml", "doctype_nested_entities.xml", "doctype_self_reference.xml",
                              "doctype_lower_case.xml" })
    {
        CoordinatesSnapshotList list;
        const auto message = messageOf ([&] { CoordinatesSnapshot::readFile (list, olv::File (kFixtures + file)); });
        EXPECT_EQ (message, "error parsing file " + quotedPath (kFixtures + file)) << file;
        EXPECT_EQ (message.find ("TOP-SECRET"), std::string::npos);
        EXPECT_TRUE (list.empty()) << file;

        std::ifstream in (kFixtures + file);
        // The extra parentheses round the first iterator are needed: without them the line would
        // declare a function instead of a string.
        const std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        // Hands the same text straight to the parser, which shows that the refusal does not depend
        // on the checks readFile makes around it.
        EXPECT_EQ (kelo::parseUntrustedXmlText (text), nullptr) << file;
    }
}
