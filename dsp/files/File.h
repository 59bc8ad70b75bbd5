#pragma once

#include "dsp/common/String.h"
#include "dsp/containers/Vector.h"
#include "dsp/files/PathAlgebra.h"
#include "dsp/memory/MemoryBlock.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace olv {

/** A path held as a normalised absolute path text (no trailing separator
    except for the root), with the file-system operations the library needs.

    The path algebra follows a PathStyle (the platform's by default, so both
    styles can be tested) and can take an explicit working folder instead of
    the process's. The file-system operations go through
    FileSystemCalls::current(). Main thread; the retrying operations sleep. */
class File
{
public:
    /** The empty path. */
    File() = default;

    /** The text normalised by makeAbsolutePath. */
    explicit File (const String& text, PathStyle style = platformPathStyle(),
                   const String& workingFolder = String());
    explicit File (const char* text, PathStyle style = platformPathStyle(),
                   const String& workingFolder = String());

    /** The normalised absolute path text. */
    const String& getFullPathName() const noexcept { return path; }

    /** The style the path follows. */
    PathStyle getPathStyle() const noexcept { return style; }

    bool operator== (const File& other) const noexcept { return path == other.path; }
    bool operator!= (const File& other) const noexcept { return path != other.path; }

    //==========================================================================
    // Path algebra

    /** The text as a normalised absolute path (see paths::makeAbsolute); an
        empty workingFolder means the process's working folder. */
    static String makeAbsolutePath (const String& text, PathStyle style = platformPathStyle(),
                                    const String& workingFolder = String());

    /** The relative text resolved against this path (see paths::resolve). */
    File resolvePath (const String& relative, const String& workingFolder = String()) const;

    /** The child of this folder with the given name (no normalisation of the name). */
    File getChildFile (const String& name) const;

    /** The process's working folder, normalised (posix style). */
    static String getCurrentWorkingDirectory();

    /** The user's home folder through makeAbsolutePath: the environment
        variable HOME; else home; else HOMEDRIVE followed by HOMEPATH when
        both exist; else the working folder. A variable holding the empty text
        counts as unset (so a bare name never lands in the root). Found at the
        first call; later calls return the same text. Thread: any. */
    static String getUserHomeDirectory();

    /** The folder, the separator unless the folder ends with it, then the
        name, through makeAbsolutePath. */
    static String joinPath (const String& folder, const String& name, PathStyle style = platformPathStyle());

    /** The separator of the style as a text: "/" or "\". */
    static const String& separator (PathStyle style = platformPathStyle());

    /** The path before the last separator: the path itself when there is none,
        the root when it is the first byte. */
    File getParentFolder() const;

    /** The text after the last separator. */
    String getName() const;

    /** The text from the last '.' (included) when it is in the file name, else empty. */
    String getExtension() const;

    /** The file name without its extension (a leading '.' is no extension). */
    String getNameWithoutExtension() const;

    /** True when the extension (dot dropped, case ignored) is one of the
        space-separated extensions, each with or without its dot ("" asks for
        a path without extension). */
    bool hasFileExtension (const String& extensions) const;

    /** True when hasFileExtension holds for any text of the list (false when empty). */
    bool hasAnyFileExtension (const std::vector<String>& extensions) const;
    bool hasAnyFileExtension (const Vector<String>& extensions) const;

    //==========================================================================
    // File system

    /** True when something exists at the path. */
    bool exists() const;

    /** True when a file (not a folder) exists at the path; false for the empty path. */
    bool existsAsFile() const;

    /** True when a folder exists at the path. */
    bool isFolder() const;

    /** The file size in bytes, 0 when it cannot be read. */
    uint64_t getSize() const;

    /** Makes sure the folder exists, creating its parents first. Throws
        olv::Exception "Cannot create directory <path>" when a folder with no
        parent left is missing. */
    bool createFolder() const;

    /** Deletes the file (or the empty folder): up to 5 attempts, 50 ms apart.
        True when done or when nothing exists at the path (returns at once). */
    bool deleteFile() const;

    /** Renames this file over the target in one step (the target, when there
        is one, is replaced atomically; the old one stays when it fails). True
        for the same path; false for an empty or missing source. One attempt. */
    bool moveFileTo (const File& target) const;

    /** Checks the path before a file is written anew there: throws
        "File already exists <path>" for an existing file without overwrite,
        "<path> is a folder" for a folder; true otherwise. Deletes nothing: the
        new file replaces the old one through replaceFile. */
    bool prepareToReplace (bool overwrite) const;

    /** Replaces the file with the bytes (through replaceFile); true when every
        byte was written and the file replaced. Throws as prepareToReplace. */
    bool writeWholeFile (const void* data, std::size_t numBytes, bool overwrite) const;

    /** The whole file, read through a FileReader (its exceptions apply). */
    MemoryBlock readWholeFile() const;

    /** The whole file as a text; empty when it cannot be opened or is not a
        regular file. */
    String readWholeText() const;

    /** The first child of this folder named prefix + suffix, or prefix +
        number + suffix ("report2.txt"; "report(2).txt" with brackets, or when
        the prefix ends with a digit; "report(5)" goes on with "report(6)"),
        at which nothing exists. */
    File findUnusedChildPath (const String& prefix, const String& suffix, bool brackets) const;

private:
    struct Raw {};
    File (Raw, const String& text, PathStyle style) : path (text), style (style) {}

    bool deleteOnce() const;

    String path;
    PathStyle style = platformPathStyle();
};

} // namespace olv
