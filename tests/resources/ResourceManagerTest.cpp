// The Resource Manager calls over AppleDouble siblings and raw forks.
#include "platform/resources/ResourceManager.h"
#include "platform/resources/ResourceFork.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace
{
std::string path (const std::string& name) { return std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/" + name; }

// Runs the same checks on a fork inside an AppleDouble sibling and on a raw fork file, so both
// forms must behave alike.
TEST (ResourceManager, ReadsResourcesOfBothFormsAndRestoresTheChain)
{
    for (const char* name : { "markers.sd2", "rawfork.sd2" })
    {
        // Closing the file must make this one current again, whatever it was.
        const ResFileRefNum before = CurResFile();
        const ResFileRefNum ref = OpenResForkOfFile (path (name).c_str());
        ASSERT_GT (ref, 0) << name << " " << ResError();
        EXPECT_EQ (CurResFile(), ref);
        Handle str = GetResource (rsrc::fourCC ("STR "), 1001);
        ASSERT_NE (str, nullptr);
        ASSERT_EQ (GetHandleSize (str), 6);
        EXPECT_EQ (std::memcmp (*str, "\x05" "44100", 6), 0);
        // Detaching hands the handle to the test, which therefore disposes of it below. The handle
        // in kept stays attached and must not be used after CloseResFile.
        DetachResource (str);
        EXPECT_EQ (ResError(), noErr);
        Handle kept = GetResource (rsrc::fourCC ("sdML"), 1000);
        ASSERT_NE (kept, nullptr);
        EXPECT_EQ (GetResource (rsrc::fourCC ("sdML"), 999), nullptr);
        EXPECT_EQ (ResError(), resNotFound);
        CloseResFile (ref);
        EXPECT_EQ (CurResFile(), before);
        // The detached handle outlives its file; the other one went with it.
        EXPECT_EQ ((*str)[1], '4');
        DisposeHandle (str);
    }
}

TEST (ResourceManager, SearchesOlderFilesAndUseResFileSwitches)
{
    const ResFileRefNum a = OpenResForkOfFile (path ("markers.sd2").c_str());
    // Opened last, b becomes the current file, and searches start there before going on to a.
    const ResFileRefNum b = OpenResForkOfFile (path ("nosdml.sd2").c_str());
    ASSERT_GT (a, 0);
    ASSERT_GT (b, 0);
    Handle h = GetResource (rsrc::fourCC ("sdML"), 1000); // only in a
    EXPECT_NE (h, nullptr);
    // Both files have this resource; the newer one wins, giving 48000.
    Handle rate = GetResource (rsrc::fourCC ("STR "), 1001);
    ASSERT_NE (rate, nullptr);
    EXPECT_EQ (std::string (*rate + 1, 5), "48000");
    // The search now starts at a and skips the newer b, so the same request gives 44100.
    UseResFile (a);
    EXPECT_EQ (CurResFile(), a);
    Handle older = GetResource (rsrc::fourCC ("STR "), 1001);
    ASSERT_NE (older, nullptr);
    EXPECT_EQ (std::string (*older + 1, 5), "44100");
    // An unknown reference number sets the error and leaves the current file as it was.
    UseResFile (12345);
    EXPECT_EQ (ResError(), resFNotFound);
    EXPECT_EQ (CurResFile(), a);
    CloseResFile (b);
    CloseResFile (a);
    // The current file is state shared between tests, and the next test expects to find none open.
    EXPECT_EQ (CurResFile(), 0);
}

TEST (ResourceManager, MissingOrDamagedForksFailWithTheirCodes)
{
    struct Case { const char* name; OSErr expected; };
    // A fork that is found but refused by the parser gives mapReadErr. In badentry.sd2 the
    // AppleDouble table itself is bad, so no fork is found at all.
    const Case cases[] = {
        { "nofork.sd2", resFNotFound },
        { "no-such-file.sd2", resFNotFound },
        { "badmap.sd2", mapReadErr },
        { "badref.sd2", mapReadErr },
        { "badentry.sd2", resFNotFound },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (OpenResForkOfFile (path (c.name).c_str()), -1) << c.name;
        EXPECT_EQ (ResError(), c.expected) << c.name;
        // A failed open must not change the current file.
        EXPECT_EQ (CurResFile(), 0) << c.name;
    }
    EXPECT_EQ (OpenResForkOfFile (""), -1);
    // A folder named like a fork is no fork.
    char tmpl[] = "/tmp/orvel_rsrc_XXXXXX";
    // mkdtemp replaces the X characters in place, so the template has to be a writable array.
    const std::string folder = mkdtemp (tmpl);
    const std::string dirFork = folder + "/x.sd2.rsrc";
    ASSERT_EQ (mkdir (dirFork.c_str(), 0700), 0);
    EXPECT_EQ (OpenResForkOfFile ((folder + "/x.sd2").c_str()), -1);
    EXPECT_EQ (ResError(), resFNotFound);
    // rmdir removes only empty folders, so the inner one goes first.
    rmdir (dirFork.c_str());
    rmdir (folder.c_str());
}

TEST (ResourceManager, FinderTypeComesFromTheAppleDoubleSibling)
{
    ResType type = 0;
    EXPECT_EQ (GetFinderTypeOfFile (path ("markers.sd2").c_str(), &type), noErr);
    EXPECT_EQ (type, rsrc::fourCC ("Sd2f"));
    // This file's fork opens in the first test, but a raw fork carries no Finder info, so the type
    // is not found.
    EXPECT_EQ (GetFinderTypeOfFile (path ("rawfork.sd2").c_str(), &type), resFNotFound);
}
}
