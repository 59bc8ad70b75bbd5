/*
 * Keeps a path as text together with its style, derives other paths from it and runs file-system
 * operations on it. The public constructors normalise their text through makeAbsolutePath, while
 * the path methods build their results with the Raw constructor, which stores the text as given.
 * Queries such as exists and isFolder ask the file system again at each call, so their answers can
 * change between two calls. Reading a whole file into a block goes through FileReader and writing
 * one through replaceFile; the other disk operations call FileSystemCalls directly.
 */
#include "dsp/files/File.h"

#include "dsp/common/Clock.h"
#include "dsp/common/Exception.h"
#include "dsp/files/FileReader.h"
#include "dsp/files/FileSystemCalls.h"
#include "dsp/files/FileWriter.h"
#include "dsp/files/ReplaceFile.h"
#include "dsp/text/StringHelper.h"

#include <cstdlib>
#include <unistd.h>

namespace olv {

namespace {

constexpr int kDeleteAttempts = 5;
constexpr int kDeletePauseMs = 50;

// Looked up at each use rather than stored, so a replacement installed by ScopedFileSystemCalls
// takes effect at once.
FileSystemCalls& fs() noexcept { return FileSystemCalls::current(); }

String workingFolderOr (const String& workingFolder)
{
    return workingFolder.empty() ? File::getCurrentWorkingDirectory() : workingFolder;
}

bool isDecimalDigits (const String& text)
{
    // Eighteen digits at most keep the value below 10^18, which fits int64_t with room to count
    // on, so the strtoll in findUnusedChildPath cannot overflow.
    if (text.empty() || text.size() > 18)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

File::File (const String& text, PathStyle style_, const String& workingFolder)
    : path (makeAbsolutePath (text, style_, workingFolder)), style (style_)
{
}

File::File (const char* text, PathStyle style_, const String& workingFolder)
    : File (String (text != nullptr ? text : ""), style_, workingFolder)
{
}

String File::makeAbsolutePath (const String& text, PathStyle style, const String& workingFolder)
{
    // The working folder is asked for only when the text needs it.
    String trimmed = StringHelper::trimmedCopy (text);
    if (style == PathStyle::windows)
        StringHelper::replaceCharacter (trimmed, '/', '\\');
    // Decides whether the text is relative. In posix style "a/b" needs the working folder and "/a"
    // does not. In windows style "a\b" and "\a" need it, while a text starting with two
    // backslashes or containing a colon, such as "C:\a", does not. The trimmed copy serves this
    // test alone; paths::makeAbsolute gets the original text.
    const bool needsWorkingFolder = ! trimmed.empty()
        && (style == PathStyle::posix ? trimmed[0] != '/'
                                      : (trimmed[0] != '\\' || trimmed.size() < 2 || trimmed[1] != '\\')
                                            && trimmed.find (':') == String::npos);
    return paths::makeAbsolute (text, style, needsWorkingFolder ? workingFolderOr (workingFolder) : workingFolder);
}

File File::resolvePath (const String& relative, const String& workingFolder) const
{
    return File (Raw {}, paths::resolve (path, relative, style, workingFolderOr (workingFolder)), style);
}

File File::getChildFile (const String& name) const
{
    String child = path;
    // The root already ends with its separator, so the child "a" of "/" becomes "/a" and not
    // "//a". An empty path gets a separator too, which puts its child in the root.
    if (child.empty() || child.back() != paths::separatorOf (style))
        child += paths::separatorOf (style);
    return File (Raw {}, child + name, style);
}

namespace
{
/** The variable's text when it exists and is not empty. */
bool nonEmptyVariable (const char* name, String& value)
{
    const char* v = std::getenv (name);
    if (v == nullptr || *v == 0)
        return false;
    value = v;
    return true;
}

String findUserHomeDirectory()
{
    String home;
    if (nonEmptyVariable ("HOME", home) || nonEmptyVariable ("home", home))
        return File::makeAbsolutePath (home);
    const char* drive = std::getenv ("HOMEDRIVE");
    const char* path = std::getenv ("HOMEPATH");
    // Both variables must exist, but one of them may be empty: "C:" and "\Users\me" join to
    // "C:\Users\me".
    if (drive != nullptr && path != nullptr && (*drive != 0 || *path != 0))
        return File::makeAbsolutePath (String (drive) + path);
    return File::makeAbsolutePath (File::getCurrentWorkingDirectory());
}
} // namespace

String File::getUserHomeDirectory()
{
    // A function-local static is initialised once even when several threads arrive together, and
    // later changes to the environment have no effect on it.
    static const String home = findUserHomeDirectory();
    return home;
}

String File::joinPath (const String& folder, const String& name, PathStyle style)
{
    const String& sep = separator (style);
    const bool endsWithSeparator = StringHelper::endsWith (folder, sep);
    return makeAbsolutePath (endsWithSeparator ? folder + name : folder + sep + name, style);
}

String File::getCurrentWorkingDirectory()
{
    char buffer[8192];
    // getcwd also fails when the path does not fit the buffer; the result is then empty.
    if (::getcwd (buffer, sizeof (buffer)) == nullptr)
        return String();
    return paths::makeAbsolute (buffer, PathStyle::posix, String ("/"));
}

const String& File::separator (PathStyle style)
{
    static const String posix ("/");
    static const String windows ("\\");
    return style == PathStyle::windows ? windows : posix;
}

File File::getParentFolder() const { return File (Raw {}, paths::parentFolder (path, style), style); }
String File::getName() const { return paths::fileName (path, style); }
String File::getExtension() const { return paths::extension (path, style); }
String File::getNameWithoutExtension() const { return paths::nameWithoutExtension (path, style); }
bool File::hasFileExtension (const String& extensions) const { return paths::hasFileExtension (path, extensions, style); }

bool File::hasAnyFileExtension (const std::vector<String>& extensions) const
{
    for (const auto& e : extensions)
        if (hasFileExtension (e))
            return true;
    return false;
}

bool File::hasAnyFileExtension (const Vector<String>& extensions) const
{
    for (const auto& e : extensions)
        if (hasFileExtension (e))
            return true;
    return false;
}

//==============================================================================
bool File::exists() const { return ! path.empty() && fs().status (path.c_str()).exists; }

bool File::existsAsFile() const
{
    if (path.empty())
        return false;
    const auto s = fs().status (path.c_str());
    return s.exists && ! s.isFolder;
}

bool File::isFolder() const
{
    if (path.empty())
        return false;
    const auto s = fs().status (path.c_str());
    return s.exists && s.isFolder;
}

uint64_t File::getSize() const
{
    return path.empty() ? 0 : fs().status (path.c_str()).size;
}

// Works upwards by recursion until it meets a folder that exists, then creates the missing ones on
// the way back. With only "/a" present, "/a/b/c" first makes "/a/b" and then "/a/b/c". If one
// level fails, the levels below it are not tried, and the folders already made stay.
bool File::createFolder() const
{
    if (isFolder())
        return true;
    const File parent = getParentFolder();
    // A path with no parent left is its own parent. Without this check the recursion would never
    // end.
    if (parent.path == path)
        throw Exception ("Cannot create directory " + StringHelper::quoted (path), OLV_LOCATION);
    if (! parent.createFolder())
        return false;
    // Trailing separators are dropped before the folder is made; the size test keeps a lone "/"
    // from becoming empty.
    String folder = path;
    while (folder.size() > 1 && folder.back() == paths::separatorOf (style))
        folder.pop_back();
    return fs().makeFolder (folder.c_str()) == 0;
}

// One attempt for deleteFile. A path at which nothing exists counts as success, so a file that
// disappears between two attempts ends the retries with true. A folder goes through rmdir, which
// refuses one that still has content.
bool File::deleteOnce() const
{
    if (path.empty())
        return true;
    const auto s = fs().status (path.c_str());
    if (! s.exists)
        return true;
    if (s.isFolder)
        return fs().removeFolder (path.c_str()) == 0;
    return fs().removeFile (path.c_str()) == 0;
}

bool File::deleteFile() const
{
    for (int attempt = 0; attempt < kDeleteAttempts; ++attempt)
    {
        if (deleteOnce())
            return true;
        // The pause follows each failed attempt, so a call that never succeeds blocks its thread
        // for 5 x 50 = 250 ms.
        Clock::sleepMilliseconds (kDeletePauseMs);
    }
    return false;
}

bool File::moveFileTo (const File& target) const
{
    // Compares the path texts, so two different paths to the same file still go on to the rename.
    if (path == target.path)
        return true;
    if (! exists())
        return false;
    // One rename: the target is replaced in one step, never deleted first,
    // so a failed move leaves both files as they were.
    return fs().rename (path.c_str(), target.path.c_str()) == 0;
}

bool File::prepareToReplace (bool overwrite) const
{
    const auto s = fs().status (path.c_str());
    // An existing file is accepted with overwrite and left in place. A folder is refused whatever
    // overwrite says, and a missing path passes.
    if (s.exists && ! s.isFolder)
    {
        if (! overwrite)
            throw Exception ("File already exists " + StringHelper::quoted (path), OLV_LOCATION);
        return true;
    }
    if (s.exists)
        throw Exception (StringHelper::quoted (path) + " is a folder", OLV_LOCATION);
    return true;
}

bool File::writeWholeFile (const void* data, std::size_t numBytes, bool overwrite) const
{
    return replaceFile (*this, overwrite, [&] (FileWriter& writer) { return writer.write (data, numBytes); });
}

MemoryBlock File::readWholeFile() const
{
    MemoryBlock block;
    FileReader reader (*this);
    reader.readIntoMemoryBlock (block, -1);
    return block;
}

String File::readWholeText() const
{
    if (! existsAsFile())
        return String();
    int fd = -1;
    // existsAsFile rules out folders but lets a FIFO or a device through; openForReading throws
    // for those, and here that becomes an empty text.
    try
    {
        fd = fs().openForReading (path.c_str());
    }
    catch (const Exception&)
    {
        return String(); // not a regular file
    }
    if (fd < 0)
        return String();
    String text;
    char buffer[65536];
    // Reads until a call returns no bytes instead of relying on the size from stat, so a file that
    // reports size 0 but has content is still read.
    for (;;)
    {
        const int64_t n = fs().read (fd, buffer, sizeof (buffer));
        if (n <= 0)
            break;
        text.append (buffer, static_cast<std::size_t> (n));
    }
    fs().close (fd);
    return text;
}

File File::findUnusedChildPath (const String& prefixText, const String& suffix, bool brackets) const
{
    File candidate = getChildFile (prefixText + suffix);
    if (! candidate.exists())
        return candidate;

    // The plain name is taken, so a number is added. The prefix may already carry one in brackets:
    // in "report(5)" the bracket is at 6 and the length is 9, so substr (7, 1) gives "5". The
    // count goes on from 5, the prefix shrinks to "report" and the next candidate is "report(6)".
    // A prefix that is nothing but "(5)" is kept whole, because open must be above 0.
    String prefix = prefixText;
    // The loop adds one before its first use, so numbering starts at 2.
    int64_t number = 1;
    const std::size_t open = prefix.rfind ('(');
    if (StringHelper::endsWithChar (prefix, ')') && open != String::npos && open > 0
        && isDecimalDigits (prefix.substr (open + 1, prefix.size() - open - 2)))
    {
        // strtoll stops by itself at the closing bracket.
        number = std::strtoll (prefix.c_str() + open + 1, nullptr, 10);
        prefix.erase (open);
        brackets = true;
    }
    else if (! prefix.empty() && prefix.back() >= '0' && prefix.back() <= '9')
    {
        // Brackets keep the new number apart from the digit before it: "take2" becomes "take2(2)",
        // not "take22".
        brackets = true;
    }

    // Returns the first name at which nothing exists, without creating anything there.
    for (;;)
    {
        ++number;
        const String numberText = StringHelper::toString (static_cast<long long> (number));
        candidate = getChildFile (prefix + (brackets ? "(" + numberText + ")" : numberText) + suffix);
        if (! candidate.exists())
            return candidate;
    }
}

} // namespace olv
