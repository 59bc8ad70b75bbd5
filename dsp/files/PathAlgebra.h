#pragma once

#include "dsp/common/String.h"

namespace olv {

/** The rules a path text follows.
    - posix: '/' separates; '\' is an ordinary byte; a path is absolute only
      with a leading '/'; there are no drives.
    - windows: '\' separates and '/' is read as '\'; a path holding ':' or
      starting with '\' is absolute; a single leading '\' takes the working
      folder's drive; "\\server\share" is a network path. */
enum class PathStyle
{
    posix,
    windows
};

/** The style of the running platform (posix here). */
constexpr PathStyle platformPathStyle() noexcept { return PathStyle::posix; }

/** Pure functions over path texts: no file-system access. The working folder
    handed to them must be an absolute, normalised path of the same style. */
namespace paths {

/** The separator byte of the style. */
constexpr char separatorOf (PathStyle style) noexcept { return style == PathStyle::windows ? '\\' : '/'; }

/** The text as a normalised absolute path: trimmed, (windows) '/' read as
    '\', a relative text resolved against the working folder, (windows) a
    single leading '\' given the working folder's drive, trailing separators
    removed except for the root. The empty text gives the empty path. */
String makeAbsolute (const String& text, PathStyle style, const String& workingFolder);

/** The relative text resolved against the base path: an absolute text stands
    alone; leading "." components are skipped and ".." ones remove the base's
    last component; the rest is appended and normalised. */
String resolve (const String& base, const String& relative, PathStyle style, const String& workingFolder);

/** The text before the last separator: the path itself when there is none,
    the root when it is the first byte. */
String parentFolder (const String& path, PathStyle style);

/** The text after the last separator (the whole path when there is none). */
String fileName (const String& path, PathStyle style);

/** The text from the last '.' (included) when it comes after the last
    separator, else empty. */
String extension (const String& path, PathStyle style);

/** The file name up to its last '.' when that is not its first byte, else the
    whole name. */
String nameWithoutExtension (const String& path, PathStyle style);

/** True when the path's extension (without its dot, case ignored) is one of
    the space-separated extensions (each with or without its dot); the empty
    text asks for a path without extension. */
bool hasFileExtension (const String& path, const String& extensions, PathStyle style);

} // namespace paths
} // namespace olv
