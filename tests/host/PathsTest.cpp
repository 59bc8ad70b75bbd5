// Path ids, file lookup, full names and the scripted dialogs.

#include "HostFixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

// Checks how the host finds files, turns a path id and a name into a full name, and answers file
// dialogs from a queue of scripted replies. Each test works on a temporary tree with a patch
// folder and a lib folder, which SetUp makes known to the host and TearDown deletes. A lookup or
// dialog yields a path id, and the tests turn it back into a full name to see which folder was
// meant. The last test drives the dialogs through the maxhost program instead.
class HostPaths : public HostTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it prepares a fresh host; the two folders are
        // registered with that host below.
        HostTest::SetUp();
        char tmpl[] = "/tmp/hostpaths-XXXXXX";
        ASSERT_NE (::mkdtemp (tmpl), nullptr);
        dir = tmpl;
        ::mkdir ((dir + "/patch").c_str(), 0755);
        ::mkdir ((dir + "/lib").c_str(), 0755);
        // both.json is in both folders, so only the search order decides which one is found;
        // only.txt can be reached through the search path alone.
        std::ofstream (dir + "/patch/both.json") << "{}";
        std::ofstream (dir + "/lib/both.json") << "{}";
        std::ofstream (dir + "/lib/only.txt") << "x";
        maxhost::setPatchFolder (dir + "/patch");
        maxhost::addSearchPath (dir + "/lib");
    }

    void TearDown() override
    {
        maxhost::setPatchFolder ("");
        std::system (("rm -rf '" + dir + "'").c_str());
        HostTest::TearDown();
    }

    // Packs four characters with the first in the highest byte: "JSON" becomes 0x4A534F4E. The
    // string must have at least four characters.
    static t_fourcc code (const char* s)
    {
        return (t_fourcc (s[0]) << 24) | (t_fourcc (s[1]) << 16) | (t_fourcc (s[2]) << 8) | t_fourcc (s[3]);
    }

    std::string dir;
};

TEST_F (HostPaths, LocateSearchesPatchFolderThenSearchPath)
{
    struct Case { std::string name; short result; std::string folder; const char* type; std::vector<t_fourcc> filter; };
    const Case cases[] = {
        { "both.json", 0, "/patch", "JSON", {} },                   // the patch folder first
        { "only.txt", 0, "/lib", "TEXT", {} },
        { dir + "/lib/both.json", 0, "/lib", "JSON", {} },          // absolute as is
        { "only.txt", 1, "", "", { code ("JSON") } },               // filtered out by type
        { "absent.json", 1, "", "", {} },
    };
    for (const Case& c : cases)
    {
        char name[MAX_PATH_CHARS];
        std::snprintf (name, sizeof name, "%s", c.name.c_str());
        short vol = 0;
        t_fourcc type = 0;
        // With no filter the call gets a null pointer and a count of 0, and files of either type
        // are found.
        const short r = locatefile_extended (name, &vol, &type, c.filter.empty() ? nullptr : c.filter.data(),
                                             static_cast<short> (c.filter.size()));
        ASSERT_EQ (r, c.result) << c.name;
        if (r != 0)
            continue;
        EXPECT_EQ (type, code (c.type)) << c.name;
        char full[MAX_PATH_CHARS];
        ASSERT_EQ (path_topathname (vol, name, full), 0) << c.name;
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so a plain name is
        // kept whole.
        const std::string file = c.name.substr (c.name.find_last_of ('/') + 1);
        EXPECT_EQ (std::string (full), dir + c.folder + "/" + file) << c.name;
    }
}

TEST_F (HostPaths, FullNamesAreCheckedAndBounded)
{
    char name[MAX_PATH_CHARS] = "only.txt";
    short vol = 0;
    ASSERT_EQ (locatefile_extended (name, &vol, nullptr, nullptr, 0), 0);
    char full[MAX_PATH_CHARS];
    // path_topathname wants the file to exist; path_topotentialname also builds the name of a file
    // yet to be written.
    EXPECT_EQ (path_topathname (vol, "nothere.txt", full), 1);
    EXPECT_EQ (path_topotentialname (vol, "nothere.txt", full, 0), 0);
    EXPECT_EQ (std::string (full), dir + "/lib/nothere.txt");
    // This name alone fills MAX_PATH_CHARS, leaving no room for the folder or the final zero.
    const std::string longName (MAX_PATH_CHARS, 'n');
    EXPECT_EQ (path_topotentialname (vol, longName.c_str(), full, 0), 1);
    EXPECT_EQ (path_topotentialname (999, "x", full, 0), 1); // no such path id
}

// Replies are used up in the order they were pushed, one for each dialog call, whether the call
// accepts or refuses them.
TEST_F (HostPaths, DialogsTakeTheScriptedReplies)
{
    maxhost::pushDialogReply (dir + "/patch/out.json");              // save: the folder exists
    maxhost::pushDialogReply (dir + "/nofolder/out.json");           // save: cancelled
    maxhost::pushDialogReply (dir + "/patch/" + std::string (600, 'x')); // overlong: cancelled
    maxhost::pushDialogCancel();
    char name[MAX_FILENAME_CHARS] = "file.json";
    short vol = 0;
    t_fourcc type = 0, types[1] = { code ("JSON") };
    ASSERT_EQ (saveasdialog_extended (name, &vol, &type, types, 1), 0);
    // The reply was a full path: the bare name comes back here and the folder comes back as the
    // path id in vol.
    EXPECT_STREQ (name, "out.json");
    EXPECT_EQ (type, code ("JSON"));
    char full[MAX_PATH_CHARS];
    ASSERT_EQ (path_topotentialname (vol, name, full, 0), 0);
    EXPECT_EQ (std::string (full), dir + "/patch/out.json");
    for (int i = 0; i < 4; ++i) // three refused replies, then none left
        EXPECT_EQ (saveasdialog_extended (name, &vol, &type, types, 1), 1) << i;

    maxhost::pushDialogReply (dir + "/lib/missing.txt");
    maxhost::pushDialogReply (dir + "/lib/only.txt");
    EXPECT_EQ (open_dialog (name, &vol, &type, nullptr, 0), 1); // a missing file cancels
    ASSERT_EQ (open_dialog (name, &vol, &type, nullptr, 0), 0);
    EXPECT_STREQ (name, "only.txt");
    EXPECT_EQ (type, code ("TEXT"));
}

TEST_F (HostPaths, PatchDialogStatementScriptsASavePath)
{
    const std::string patch = dir + "/patch/save.patch";
    std::ofstream (patch) << "dialog " << dir << "/patch/state.json\n"
                          << "obj a hostattr\nsend a saveas\ndialog cancel\nsend a saveas\nsend a saveas\n";
    const std::string cmd = "'" MAXHOST_EXE "' --path '" HOST_TEST_EXTERNALS "' '" + patch + "' 2> '" + dir + "/err.txt'";
    // Cancelled dialogs do not fail the run, so the exit code is 0.
    ASSERT_EQ (std::system (cmd.c_str()), 0);
    std::ifstream in (dir + "/err.txt");
    // The extra parentheses keep this from being parsed as the declaration of a function.
    std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    // The third saveas finds no reply left and is cancelled like the second. Searching for the
    // three lines as one text also checks their order.
    const std::string expected = "hostattr: save " + dir + "/patch/state.json type JSON\n"
                                 "hostattr: save cancelled\nhostattr: save cancelled\n";
    EXPECT_NE (text.find (expected), std::string::npos) << text;
}
