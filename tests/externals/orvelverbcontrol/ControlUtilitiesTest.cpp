// The helpers of the control external and the olv helpers it relies on:
// integer arrays, texts, colours, the four-point layout, the home folder
// (each environment in a child process: the folder is found once per
// process) and the snapshot paths built on it.

#include "externals/orvelverbcontrol/ViewerFiles.h"

#include "dsp/common/Exception.h"
#include "dsp/files/File.h"
#include "dsp/geometry/Point3Array.h"
#include "dsp/graphics/Colour.h"
#include "dsp/math/IntArrays.h"
#include "dsp/math/Sorting.h"
#include "dsp/osc/OscMessage.h"
#include "dsp/text/StringHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace olv;

// Checks small helpers against tables of inputs and expected results, and the integer helpers also
// against the standard library's sorting of the same data. The home folder tests take a longer
// path: inChild forks, changes the environment and the working folder in the child alone, and gets
// the answers back as text through a pipe. ControlUtilitiesHome supplies a new temporary folder
// for this, which is also the expected answer when no variable names a home.
TEST (ControlUtilities, IntegerArrays)
{
    // sorted is the caller's promise, handed on as the third argument. The rows that set it do
    // hold ascending values.
    struct Case { std::vector<int32_t> values; bool sorted; bool duplicates; int32_t min, max; };
    const Case cases[] = {
        { { 3, 1, 3 }, false, true, 1, 3 },
        { { 1, 2, 3 }, true, false, 1, 3 },
        { { 5 }, false, false, 5, 5 },
        { { 5 }, true, false, 5, 5 },
        { { 7, 7 }, true, true, 7, 7 },
        // Equal values far apart: found only through the sorted copy.
        { { 9, -4, 0, INT_MAX, INT_MIN, 12, 30, 1, 2, 3, 4, 5, 6, 8, 10, 11, 13, 14, 15, -4 }, false, true, INT_MIN, INT_MAX },
        { { 4, 3, 2, 1 }, false, false, 1, 4 },
    };
    for (const Case& c : cases)
    {
        const int n = static_cast<int> (c.values.size());
        EXPECT_EQ (containsDuplicates (c.values.data(), n, c.sorted), c.duplicates) << n;
        EXPECT_EQ (getMinValue (c.values.data(), n), c.min) << n;
        EXPECT_EQ (getMaxValue (c.values.data(), n), c.max) << n;
    }
    // A count below 2 reads the first value only.
    const int32_t pair[] = { 2, 1 };
    // The 1 behind the first value is not seen. Even a count of 0 gives 2 below, so the pointer
    // must lead to at least one value.
    EXPECT_EQ (getMinValue (pair, 1), 2);
    EXPECT_EQ (getMaxValue (pair, 0), 2);
    EXPECT_FALSE (containsDuplicates (pair, 0, false));

    // Random arrays against a set-based reference.
    std::mt19937 rng (7);
    for (int trial = 0; trial < 200; ++trial)
    {
        // Lengths run from 1 to 60 and values from -250 to 249, so short arrays are mostly free of
        // duplicates and long ones mostly have some.
        std::vector<int32_t> v (1 + rng() % 60);
        for (int32_t& x : v)
            x = static_cast<int32_t> (rng() % 500) - 250;
        std::vector<int32_t> s = v;
        std::sort (s.begin(), s.end());
        // Sorting puts equal values side by side, so looking at neighbours is enough.
        const bool expected = std::adjacent_find (s.begin(), s.end()) != s.end();
        EXPECT_EQ (containsDuplicates (v.data(), static_cast<int> (v.size()), false), expected);
    }
}

TEST (ControlUtilities, SortAscendingInts)
{
    const std::vector<int> source { 5, -2, 9, 9, 0, 3, -7, 1, 8, 2, 6, 4, 11, -1, 10, 12, 13, 7, -3, 14 };
    std::vector<int> expected = source;
    std::sort (expected.begin(), expected.end());
    // The order must not depend on the algorithm asked for: each number gets the same input and
    // the same expected result.
    for (int algorithm : { 0, 1, 2, 3, 7 })
    {
        const auto a = static_cast<VectorOps::SortAlgorithm> (algorithm);
        // 99 does not occur in the source, so an element that was never written shows up.
        std::vector<int> out (source.size(), 99);
        VectorOps::sortAscending (out.data(), source.data(), source.size(), &a);
        EXPECT_EQ (out, expected) << algorithm;
        std::vector<int> inPlace = source; // same buffer: no copy, sorted in place
        VectorOps::sortAscending (inPlace.data(), inPlace.data(), inPlace.size(), &a);
        EXPECT_EQ (inPlace, expected) << algorithm;
    }
    const auto quick = VectorOps::quicksortAlgorithm;
    int one = 99;
    const int src = -5;
    // A single value needs no sorting but still has to be copied to the output.
    VectorOps::sortAscending (&one, &src, 1, &quick);
    EXPECT_EQ (one, -5);
}

TEST (ControlUtilities, Texts)
{
    // The text has neither a prefix nor leading zeros: 0x10 gives 10, and zero gives one digit.
    struct Hex { uint32_t value; bool upper; const char* text; };
    const Hex hex[] = {
        { 255, false, "ff" }, { 255, true, "FF" }, { 0, false, "0" }, { 0, true, "0" },
        { 0xdeadBEEF, false, "deadbeef" }, { 0xdeadBEEF, true, "DEADBEEF" }, { 0x10, true, "10" },
    };
    for (const Hex& h : hex)
        EXPECT_EQ (StringHelper::toHex (h.value, h.upper), h.text) << h.value;

    // A count at or past the length empties the text: 3 and 40 both leave nothing of abc.
    struct Cut { const char* text; uint64_t n; const char* left; };
    const Cut cuts[] = { { "abcdef", 2, "cdef" }, { "abc", 0, "abc" }, { "abc", 3, "" }, { "abc", 40, "" }, { "", 1, "" } };
    for (const Cut& c : cuts)
    {
        String t = c.text;
        StringHelper::removeFirstCharacters (t, c.n);
        EXPECT_EQ (t, c.left) << c.text << " " << c.n;
    }
}

TEST (ControlUtilities, Colours)
{
    // Three decimals, rounded: 158 / 255 is 0.6196 and prints as 0.620.
    EXPECT_EQ (Colour (1, 1, 1, 158.0f / 255.0f).toString(), "1.000 1.000 1.000 0.620");
    EXPECT_EQ (Colour (0, 0.5f, 0.0004f, 1).toString(), "0.000 0.500 0.000 1.000");
    // Alpha is left out, and channels are cut rather than rounded: 0.5 * 255 is 127.5, which gives
    // 7f and not 80.
    EXPECT_EQ (Colour (1, 0.5f, 0, 0.02f).toRgbHexText(), "ff7f00");

    OSCMessage clamped ("/c");
    clamped.addFloat (2.0f);
    clamped.addInt (-1);
    // 2 is clamped to 1 and -1 to 0; the missing blue becomes 0 and the missing alpha 1.
    EXPECT_EQ (Colour::fromOscArguments (clamped), Colour (1, 0, 0, 1));
    OSCMessage withText ("/c");
    withText.addFloat (0.5f);
    withText.addString ("red");
    // One argument that is not a number discards the whole colour: the 0.5 before it is dropped
    // too, leaving opaque black.
    EXPECT_EQ (Colour::fromOscArguments (withText), Colour (0, 0, 0, 1));

    const Colour d = Colour (1, 0.5f, 0.25f, 0.3f).darker (0.9f);
    // darker divides red, green and blue by 1 + amount, here 1.9, so red goes from 1 to about
    // 0.526. Alpha stays at 0.3.
    const float f = 1.0f / 1.9f;
    EXPECT_EQ (d, Colour (f, 0.5f * f, 0.25f * f, 0.3f));
}

TEST (ControlUtilities, FourPointLayout)
{
    // The empty tag selects the constructor that fills in the corners, going round a rectangle 3
    // wide and 2 high from its upper left.
    const Point3Array p { Point3Array::FourPoints {} };
    ASSERT_EQ (p.size(), 4u);
    const float expected[4][3] = { { -1, 1, 0 }, { 2, 1, 0 }, { 2, -1, 0 }, { -1, -1, 0 } };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (p[i].x, expected[i][0]) << i;
        EXPECT_EQ (p[i].y, expected[i][1]) << i;
        EXPECT_EQ (p[i].z, expected[i][2]) << i;
    }
}

TEST (ControlUtilities, JoinPathAndVersion)
{
    // The style is an argument, so Windows paths can be tested on any system. A folder that
    // already ends in a separator gets no second one.
    struct Case { const char* folder; const char* name; PathStyle style; const char* path; };
    const Case cases[] = {
        { "/home/u", "snap.xml", PathStyle::posix, "/home/u/snap.xml" },
        { "/", "snap.xml", PathStyle::posix, "/snap.xml" },
        { "/home/u/", "a/b.xml", PathStyle::posix, "/home/u/a/b.xml" },
        { "C:\\Users\\u", "snap.xml", PathStyle::windows, "C:\\Users\\u\\snap.xml" },
        { "C:\\", "snap.xml", PathStyle::windows, "C:\\snap.xml" },
    };
    for (const Case& c : cases)
        EXPECT_EQ (File::joinPath (c.folder, c.name, c.style), c.path) << c.folder << " + " << c.name;
    EXPECT_EQ (viewer_getversiontext(), "4.9.2");
}

namespace
{
struct Env { const char* name; const char* value; }; // value NULL: unset

/** Runs the lookup in a child process with the variables changed and the
    working folder set; returns what the child found (the home folder, then
    the snapshot path of each name, one a line). */
std::string inChild (const std::vector<Env>& env, const std::string& cwd, const std::vector<std::string>& names,
                     bool changeHomeBetween = false)
{
    int fds[2];
    if (::pipe (fds) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close (fds[0]);
        // Clears what the child inherited, so that only the variables of the case count.
        for (const char* v : { "HOME", "home", "HOMEDRIVE", "HOMEPATH" })
            ::unsetenv (v);
        for (const Env& e : env)
            ::setenv (e.name, e.value, 1);
        // _exit skips the exit handlers and unflushed output that the child copied from the test
        // program.
        if (::chdir (cwd.c_str()) != 0)
            ::_exit (2);
        // This first call fixes the folder for the child's lifetime, so the change of HOME below
        // must come after it.
        std::string out = File::getUserHomeDirectory() + "\n";
        if (changeHomeBetween)
            ::setenv ("HOME", "/elsewhere", 1);
        for (const std::string& n : names)
            out += viewer_getsnapshotpath (n) + "\n";
        const bool written = ::write (fds[1], out.data(), out.size()) == static_cast<ssize_t> (out.size());
        ::_exit (written ? 0 : 3);
    }
    ::close (fds[1]);
    std::string got;
    char buffer[256];
    // Ends when the child has exited, which works only because the parent closed its own write end
    // first. Reading before waiting also keeps a child from blocking on a full pipe.
    for (ssize_t n; (n = ::read (fds[0], buffer, sizeof (buffer))) > 0;)
        got.append (buffer, static_cast<size_t> (n));
    ::close (fds[0]);
    int status = 0;
    ::waitpid (pid, &status, 0);
    // A signal or a non-zero exit code gives this text, which matches no expected result.
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return "child failed";
    return got;
}

class ControlUtilitiesHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char tmpl[] = "/tmp/controlhome-XXXXXX";
        ASSERT_NE (::mkdtemp (tmpl), nullptr);
        char* real = ::realpath (tmpl, nullptr); // getcwd reports the real path
        ASSERT_NE (real, nullptr);
        cwd = real;
        std::free (real);
    }
    // rmdir removes only an empty folder, so a test must leave nothing in it.
    void TearDown() override { ::rmdir (cwd.c_str()); }

    std::string cwd;
};
} // namespace

TEST_F (ControlUtilitiesHome, HomeFolderAndSnapshotPaths)
{
    struct Case { const char* name; std::vector<Env> env; std::string home; };
    // The rows fix the order of the sources: HOME, home, HOMEDRIVE joined with HOMEPATH, then the
    // working folder. HOMEDRIVE may be empty but must be set: without it HOMEPATH is ignored.
    const Case cases[] = {
        { "HOME", { { "HOME", "/home/u" }, { "home", "/other" } }, "/home/u" },
        { "HOME trimmed, trailing separator gone", { { "HOME", " /home/u/ " } }, "/home/u" },
        { "relative HOME", { { "HOME", "rel" } }, cwd + "/rel" },
        { "home", { { "home", "/h2" }, { "HOMEDRIVE", "/d" }, { "HOMEPATH", "/p" } }, "/h2" },
        { "HOMEDRIVE and HOMEPATH", { { "HOMEDRIVE", "/drive" }, { "HOMEPATH", "/users/me" } }, "/drive/users/me" },
        { "empty HOMEDRIVE", { { "HOMEDRIVE", "" }, { "HOMEPATH", "/users/me" } }, "/users/me" },
        { "HOMEPATH alone", { { "HOMEPATH", "/users/me" } }, cwd },
        { "nothing set", {}, cwd },
        // An empty HOME is no home folder: the next source is used, so a
        // bare snapshot name never lands in the root.
        { "empty HOME", { { "HOME", "" } }, cwd },
        { "empty HOME, home set", { { "HOME", "" }, { "home", "/h3" } }, "/h3" },
        { "empty home", { { "home", "" } }, cwd },
    };
    for (const Case& c : cases)
    {
        const std::string joined = (c.home == "/" ? "" : c.home);
        // The three names cover a bare name and one with a subfolder, which both go under the home
        // folder, and an absolute path, which stays as it is.
        EXPECT_EQ (inChild (c.env, cwd, { "snap.xml", "/abs/snap.xml", "dir/s.xml" }),
                   c.home + "\n" + joined + "/snap.xml\n/abs/snap.xml\n" + joined + "/dir/s.xml\n")
            << c.name;
    }
}

TEST_F (ControlUtilitiesHome, RootHomeAndAFolderFoundOnce)
{
    // A root home must give one slash before the name, not two.
    EXPECT_EQ (inChild ({ { "HOME", "/" } }, cwd, { "snap.xml" }), "/\n/snap.xml\n");
    // The folder is read once: a later change of HOME does not move it.
    EXPECT_EQ (inChild ({ { "HOME", "/home/u" } }, cwd, { "snap.xml" }, true), "/home/u\n/home/u/snap.xml\n");
}
