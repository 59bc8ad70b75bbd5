// Loading externals: entries, failures and their texts, loading once.

#include "HostFixture.h"

// Creates objects by class name and checks what the host does to find and start the library behind
// each name. Failures leave no object and put their reason into a string, which the tests compare
// in full, or in part where the system supplies some of the words. The remaining tests cover which
// entry point is accepted, how often it runs and how the search path is used.
class HostLoader : public HostTest
{
};

TEST_F (HostLoader, FailuresSayWhy)
{
    const std::string dir = HOST_TEST_EXTERNALS;
    struct Case { const char* box; std::string error; };
    const Case cases[] = {
        { "hostloader.absent", "unknown class hostloader.absent (no hostloader.absent.so on the search path)" },
        { "hostloader.noentry", "no entry point (main or ext_main) in " + dir + "/hostloader.noentry.so" },
        { "hostloader.wrongname", dir + "/hostloader.wrongname.so registered no class hostloader.wrongname" },
        { "hostloader.null", "could not create hostloader.null (new gave no object)" },
        { "hostsig~ 99 1", "could not create hostsig~ (new gave no object)" },
        { "3 hostprobe", "a box starts with a class name" },
        { "hostprobe 1 , 2", "bare , or ; in a box" },
    };
    for (const Case& c : cases)
    {
        // A new string for each case, so a text left over from the case before cannot pass as this
        // one's.
        std::string why;
        EXPECT_EQ (maxhost::createObject (c.box, &why), nullptr) << c.box;
        EXPECT_EQ (why, c.error) << c.box;
    }
}

TEST_F (HostLoader, LoadErrorsCarryTheLinkerText)
{
    const std::string dir = HOST_TEST_EXTERNALS;
    struct Case { const char* box; const char* detail; };
    const Case cases[] = {
        { "hostloader.garbage", "hostloader.garbage.so" },
        { "hostloader.missing", "hostloader_symbol_nobody_defines" },
    };
    for (const Case& c : cases)
    {
        std::string why;
        EXPECT_EQ (maxhost::createObject (c.box, &why), nullptr);
        // Position 0 makes this a prefix test. What follows is written by the dynamic linker and
        // varies between systems, so the next line looks only for the file or symbol name in it.
        EXPECT_EQ (why.rfind ("cannot load " + dir + "/" + c.box + ".so: ", 0), 0u) << why;
        EXPECT_NE (why.find (c.detail), std::string::npos) << why;
    }
}

TEST_F (HostLoader, ExtMainAloneIsAnEntry)
{
    t_object* x = make ("hostloader.extmain");
    ASSERT_NE (x, nullptr);
    EXPECT_STREQ (object_classname (x)->s_name, "hostloader.extmain");
}

TEST_F (HostLoader, EntryRunsOnceAndEarlierFoldersWin)
{
    // hostloader.count is loaded by this test only.
    make ("hostloader.count");
    // The second object uses the library that is already loaded.
    make ("hostloader.count");
    // Counts over the whole console: each comparison adds 1 for the line of the entry point and 0
    // for any other.
    int entries = 0;
    for (const auto& line : maxhost::test::console())
        entries += line.text == "hostloader.count entry ran";
    EXPECT_EQ (entries, 1);
    // A folder without the file does not hide a later one that has it.
    maxhost::clearSearchPath();
    // A folder that does not exist is passed over, and the search goes on with the next one in the
    // order they were added.
    maxhost::addSearchPath ("/nonexistent-folder");
    maxhost::addSearchPath (HOST_TEST_EXTERNALS);
    EXPECT_NE (make ("hostprobe"), nullptr);
}
