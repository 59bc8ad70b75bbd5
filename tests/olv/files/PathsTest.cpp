// The path algebra of dsp/files/File.h in both styles. Windows cases use the
// working folder C:\work, POSIX cases /home/u. Expected paths follow the
// normalisation rules by hand.

#include "dsp/files/File.h"
#include "dsp/files/PathAlgebra.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using olv::File;
using olv::PathStyle;

namespace {

// The working folders are passed in explicitly, so the results do not depend on where the test
// runs, and the Windows rules can be checked on another system.
const std::string kWindowsWork = "C:\\work";
const std::string kPosixWork = "/home/u";

File windowsFile (const std::string& text) { return File (text, PathStyle::windows, kWindowsWork); }
File posixFile (const std::string& text) { return File (text, PathStyle::posix, kPosixWork); }

} // namespace

TEST (Files, WindowsNormalisation)
{
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        { "C:/data//x/", "C:\\data\\\\x" },         // the doubled separator stays, the trailing one goes
        { "\\x", "C:\\x" },                          // the working folder's drive
        { "\\\\server\\share\\", "\\\\server\\share" },
        { "  C:\\a\\b  ", "C:\\a\\b" },
        { "rel\\a", "C:\\work\\rel\\a" },
        { "..\\up", "C:\\up" },
        { ".\\here\\", "C:\\work\\here" },
        { "d:", "d:" },
        { "C:\\\\\\", "C:" },
        { "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The static function and the constructor must agree, so both are checked on the same
        // text.
        EXPECT_EQ (File::makeAbsolutePath (c.text, PathStyle::windows, kWindowsWork), c.expected);
        EXPECT_EQ (windowsFile (c.text).getFullPathName(), c.expected);
    }
}

TEST (Files, WindowsResolve)
{
    const File base = windowsFile ("C:\\a\\b");
    struct Case { const char* relative; const char* expected; };
    // Dots are special just when a separator or the end of the text follows them, so ".hidden" and
    // "..x" are plain names. Three steps up from C:\a\b reach C: after two, and the third stays
    // there, which gives C:\z. A separator doubled right after "." is skipped, while one inside a
    // path is kept.
    const Case cases[] = {
        { "..\\c", "C:\\a\\c" },
        { ".\\c", "C:\\a\\b\\c" },
        { ".hidden", "C:\\a\\b\\.hidden" },
        { "..x", "C:\\a\\b\\..x" },
        { "d:\\x", "d:\\x" },
        { "\\y", "C:\\y" },
        { "../c/d", "C:\\a\\c\\d" },
        { "..\\..\\..\\z", "C:\\z" },
        { ".", "C:\\a\\b" },
        { ".\\\\c", "C:\\a\\b\\c" },
        { "", "C:\\a\\b" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.relative);
        EXPECT_EQ (base.resolvePath (c.relative, kWindowsWork).getFullPathName(), c.expected);
    }
}

TEST (Files, WindowsNamesAndExtensions)
{
    struct Case { const char* path; const char* parent; const char* name; const char* extension; const char* stem; };
    // The drive is its own parent, so a loop that climbs must stop when the parent equals the
    // path. The extension starts at the last dot of the name, and dots in folder names do not
    // count. For ".profile" the whole name is the extension and the stem as well.
    const Case cases[] = {
        { "C:\\a", "C:", "a", "", "a" },
        { "C:", "C:", "C:", "", "C:" },
        { "C:\\a.b\\c", "C:\\a.b", "c", "", "c" },
        { "C:\\a\\c.tar.gz", "C:\\a", "c.tar.gz", ".gz", "c.tar" },
        { "C:\\a\\.profile", "C:\\a", ".profile", ".profile", ".profile" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        const File f = windowsFile (c.path);
        EXPECT_EQ (f.getParentFolder().getFullPathName(), c.parent);
        EXPECT_EQ (f.getName(), c.name);
        EXPECT_EQ (f.getExtension(), c.extension);
        EXPECT_EQ (f.getNameWithoutExtension(), c.stem);
    }
    // Called on the bare text, because File would first put a drive in front of it.
    EXPECT_EQ (olv::paths::parentFolder ("\\x", PathStyle::windows), "\\");
    EXPECT_EQ (File::separator (PathStyle::windows), "\\");
}

TEST (Files, ExtensionLists)
{
    struct Case { const char* path; const char* extensions; bool accepted; };
    // Case is ignored, a leading dot is optional and runs of spaces are skipped. The whole
    // extension has to match, so "xt" does not accept ".txt".
    const Case cases[] = {
        { "C:\\a\\b.Xml", ".txt .XML", true },
        { "C:\\a\\b.Xml", "txt xml", true },
        { "C:\\a\\b.Xml", "txt", false },
        { "C:\\a\\b.Xml", "", false },
        { "C:\\a.b\\c", "", true },          // the empty text asks for no extension
        { "C:\\a\\b.txt", "  wav   txt ", true },
        { "C:\\a\\b.txt", "xt", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.path) + " / " + c.extensions);
        EXPECT_EQ (windowsFile (c.path).hasFileExtension (c.extensions), c.accepted);
    }
    const File f = windowsFile ("C:\\s\\h.SOFA");
    EXPECT_TRUE (f.hasAnyFileExtension (std::vector<std::string> { "wav", "sofa" }));
    // A list without entries accepts nothing for a file that has an extension.
    EXPECT_FALSE (f.hasAnyFileExtension (std::vector<std::string>()));
    olv::Vector<olv::String> list;
    list.push_back (".sdif");
    EXPECT_FALSE (f.hasAnyFileExtension (list));
}

TEST (Files, PosixNormalisationAndResolve)
{
    struct Case { const char* text; const char* expected; };
    // The root is kept when trailing slashes go, so "///" becomes "/" and not an empty text. From
    // /home/u, "../../.." reaches the root in two steps and the third stays there.
    const Case normalised[] = {
        { "a/b/", "/home/u/a/b" },
        { "/x//y/", "/x//y" },
        { "a\\b", "/home/u/a\\b" },           // a back-slash is an ordinary byte
        { "C:\\x", "/home/u/C:\\x" },         // no drives
        { "/", "/" },
        { "///", "/" },
        { "  ./x ", "/home/u/x" },
        { "../../..", "/" },
        { "../v", "/home/v" },
        { "", "" },
    };
    for (const auto& c : normalised)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (posixFile (c.text).getFullPathName(), c.expected);
    }

    const File base = posixFile ("/a/b");
    // An absolute text replaces the base. In "..\c" the back-slash is an ordinary byte, so the
    // dots have no separator after them and the whole text is one name.
    const Case resolved[] = {
        { "../c", "/a/c" }, { "./c", "/a/b/c" }, { ".hidden", "/a/b/.hidden" }, { "/abs/", "/abs" },
        { "..\\c", "/a/b/..\\c" }, { "../../../x", "/x" },
    };
    for (const auto& c : resolved)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (base.resolvePath (c.text, kPosixWork).getFullPathName(), c.expected);
    }

    EXPECT_EQ (posixFile ("/a").getParentFolder().getFullPathName(), "/");
    // The root is its own parent, the case on which createFolder has to stop its climb.
    EXPECT_EQ (posixFile ("/").getParentFolder().getFullPathName(), "/");
    EXPECT_EQ (posixFile ("/a/b.c/d").getExtension(), "");
    EXPECT_EQ (posixFile ("/a/b\\c.txt").getName(), "b\\c.txt");
    EXPECT_EQ (posixFile ("/a/x").getChildFile ("y.txt").getFullPathName(), "/a/x/y.txt");
    // The root already ends in a separator, so no second one is added.
    EXPECT_EQ (posixFile ("/").getChildFile ("y").getFullPathName(), "/y");
    EXPECT_EQ (File::separator(), "/");
}

TEST (Files, RelativePathsUseTheProcessWorkingFolder)
{
    const std::string cwd = File::getCurrentWorkingDirectory();
    ASSERT_FALSE (cwd.empty());
    EXPECT_EQ (cwd[0], '/');
    // When the tests run in the root, joining "/" and "/x.txt" would give two slashes, so the
    // folder is left out of the expected text.
    EXPECT_EQ (File ("x.txt").getFullPathName(), (cwd == "/" ? "" : cwd) + "/x.txt");
}
