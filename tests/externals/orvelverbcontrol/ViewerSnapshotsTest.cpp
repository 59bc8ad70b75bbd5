// The snapshot messages with files, in a temporary home folder set before
// any test runs (the home folder is looked up once per process): a round
// trip through a file checked by xmllint, hostile and broken files, a
// missing folder, the dialogs and a relative path that leaves home.

#include "ViewerFixture.h"

#include "platform/maxhost/Host.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{
std::string gRoot; // the temporary folder; home is gRoot + "/home"

struct HomeEnvironment : ::testing::Environment
{
    void SetUp() override
    {
        char pattern[] = "/tmp/viewer-snapshots-XXXXXX";
        const char* made = mkdtemp (pattern);
        ASSERT_NE (made, nullptr);
        gRoot = made;
        juce::File (gRoot + "/home").createDirectory();
        setenv ("HOME", (gRoot + "/home").c_str(), 1);
    }
    void TearDown() override { juce::File (gRoot).deleteRecursively(); }
};
[[maybe_unused]] ::testing::Environment* const gHome = ::testing::AddGlobalTestEnvironment (new HomeEnvironment);

std::string home() { return gRoot + "/home"; }

void writeText (const std::string& path, const std::string& text)
{
    std::ofstream out (path, std::ios::binary);
    out << text;
}

std::vector<std::string> filesIn (const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& f : juce::File (folder).findChildFiles (juce::File::findFiles, false))
        names.push_back (f.getFileName().toStdString());
    std::sort (names.begin(), names.end());
    return names;
}

std::vector<std::string> snapshotNames (kelo::PlaneComponent& p)
{
    std::vector<std::string> names;
    p.getSnapshotNames (names);
    return names;
}

bool anyLineContains (const std::string& text)
{
    for (const auto& line : maxhost::test::console())
        if (line.text.find (text) != std::string::npos)
            return true;
    return false;
}
} // namespace

TEST_F (ViewerHostTest, SnapshotsRoundTripThroughAFile)
{
    t_orvelverb_control* x = make();
    send (x, "store a");
    send (x, "source 1 xyz 0 3 0");
    send (x, "store 3");
    maxhost::test::clearRecords();
    send (x, "writesnapshot snap.xml");
    const std::string file = home() + "/snap.xml";
    EXPECT_EQ (posts(), (std::vector<std::string> { "file " + file + " properly written" }));
    EXPECT_TRUE (errors().empty());
    EXPECT_EQ (std::system (("xmllint --noout '" + file + "'").c_str()), 0);
    EXPECT_EQ (filesIn (home()), (std::vector<std::string> { "snap.xml" })); // no temporary left

    send (x, "clearsnapshot");
    EXPECT_TRUE (snapshotNames (plane (x)).empty());
    maxhost::test::clearRecords();
    send (x, "readsnapshot snap.xml");
    EXPECT_EQ (posts(), (std::vector<std::string> { "file " + file + " properly loaded" }));
    EXPECT_EQ (snapshotNames (plane (x)), (std::vector<std::string> { "a", "3" }));

    send (x, "recall a");
    expectNear (viewSource (x, 0), { 0.0f, 1.0f, 0.0f }, 1e-6, "source 1 back in front");
    send (x, "recall 3");
    expectNear (viewSource (x, 0), { 0.0f, 3.0f, 0.0f }, 1e-6, "source 1 at 3 m");

    // Through the dialogs: a reply, then a cancel.
    maxhost::pushDialogReply (home() + "/chosen.xml");
    maxhost::test::clearRecords();
    send (x, "writesnapshot");
    EXPECT_EQ (posts(), (std::vector<std::string> { "file " + home() + "/chosen.xml properly written" }));
    maxhost::pushDialogCancel();
    maxhost::test::clearRecords();
    send (x, "readsnapshot");
    EXPECT_TRUE (posts().empty());
    EXPECT_TRUE (errors().empty());
    maxhost::pushDialogReply (home() + "/chosen.xml");
    send (x, "clearsnapshot a");
    send (x, "readsnapshot");
    EXPECT_EQ (snapshotNames (plane (x)), (std::vector<std::string> { "3", "a" }));
}

TEST_F (ViewerHostTest, HostileAndBrokenSnapshotFiles)
{
    t_orvelverb_control* x = make();
    // An external entity naming a sibling file: the document is refused and
    // the sibling's text never shows.
    writeText (home() + "/secret.txt", "TOPSECRETWORD");
    writeText (home() + "/entity.xml",
               "<?xml version=\"1.0\"?>\n<!DOCTYPE vort.viewer [ <!ENTITY s SYSTEM \"secret.txt\"> ]>\n"
               "<vort.viewer><snapshot name=\"&s;\"><source index=\"1\" x=\"0\" y=\"1\" z=\"0\"/></snapshot></vort.viewer>\n");
    writeText (home() + "/broken.xml", "<vort.viewer><snapshot name=\"a\">");
    struct Case { const char* message; std::string error; };
    const Case cases[] = {
        { "readsnapshot entity.xml", "error parsing file \"" + home() + "/entity.xml\"" },
        { "readsnapshot broken.xml", "error parsing file \"" + home() + "/broken.xml\"" },
        { "readsnapshot missing.xml", "Could not find file \"" + home() + "/missing.xml\"" },
        { "readsnapshot nofolder/x.xml", "Could not find file \"" + home() + "/nofolder/x.xml\"" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.message);
        maxhost::test::clearRecords();
        send (x, c.message);
        EXPECT_EQ (errors(), (std::vector<std::string> { c.error }));
        EXPECT_TRUE (posts().empty());
        EXPECT_FALSE (anyLineContains ("TOPSECRETWORD"));
        EXPECT_TRUE (snapshotNames (plane (x)).empty());
    }

    // Writing: nothing stored yet, then below a file (no folder can be made there).
    maxhost::test::clearRecords();
    send (x, "writesnapshot out.xml");
    EXPECT_EQ (errors(), (std::vector<std::string> { "no snapshot" }));
    send (x, "store a");
    maxhost::test::clearRecords();
    send (x, "writesnapshot secret.txt/x.xml");
    EXPECT_EQ (errors(), (std::vector<std::string> { "error writing file " + home() + "/secret.txt/x.xml" }));

    // A relative name that leaves home: written there, reported normalised.
    maxhost::test::clearRecords();
    send (x, "writesnapshot ../up.xml");
    EXPECT_EQ (posts(), (std::vector<std::string> { "file " + gRoot + "/up.xml properly written" }));
    EXPECT_TRUE (juce::File (gRoot + "/up.xml").existsAsFile());

    // A folder where the file should go: nothing replaced, no temporary left.
    juce::File (home() + "/taken.xml").createDirectory();
    writeText (home() + "/taken.xml/inside.txt", "kept");
    const std::vector<std::string> before = filesIn (home());
    maxhost::test::clearRecords();
    send (x, "writesnapshot taken.xml");
    EXPECT_EQ (errors(), (std::vector<std::string> { "error writing file " + home() + "/taken.xml" }));
    EXPECT_TRUE (juce::File (home() + "/taken.xml").isDirectory());
    EXPECT_TRUE (juce::File (home() + "/taken.xml/inside.txt").existsAsFile());
    EXPECT_EQ (filesIn (home()), before);
}
