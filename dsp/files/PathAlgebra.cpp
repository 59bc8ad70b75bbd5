/*
 * Computes on path texts alone, for either separator style. makeAbsolute and resolve call each
 * other through normalise: a relative text is joined to the working folder by resolve, which hands
 * the joined path back for a final tidy-up. The remaining functions split a path at its last
 * separator and last dot, and expect a path that already uses the separator of its style.
 */
#include "dsp/files/PathAlgebra.h"

#include "dsp/text/StringHelper.h"

namespace olv {
namespace paths {

namespace {

bool isAbsoluteText (const String& text, PathStyle style)
{
    if (style == PathStyle::posix)
        return ! text.empty() && text[0] == '/';
    // A colon at any place is enough, not just one after a drive letter.
    return (! text.empty() && text[0] == '\\') || text.find (':') != String::npos;
}

void removeTrailingSeparators (String& text, char sep)
{
    // Stopping at one character keeps the root "/" from becoming empty.
    while (text.size() > 1 && text.back() == sep)
        text.pop_back();
}

/** makeAbsolute; a relative text is resolved against the working folder only
    when allowRelative (so a working folder that is itself relative can not
    send the two functions round in circles). */
String normalise (const String& text, PathStyle style, const String& workingFolder, bool allowRelative)
{
    if (text.empty())
        return String();
    const char sep = separatorOf (style);
    String s = StringHelper::trimmedCopy (text);
    if (style == PathStyle::windows)
        StringHelper::replaceCharacter (s, '/', '\\');
    // Tested again because a text of blanks is empty only after trimming.
    if (s.empty())
        return String();

    if (! isAbsoluteText (s, style))
    {
        if (allowRelative)
            return resolve (workingFolder, s, style, workingFolder);
    }
    else if (style == PathStyle::windows && s[0] == '\\' && (s.size() < 2 || s[1] != '\\'))
    {
        // The first two characters of the working folder are its drive: with "D:\work", "\a"
        // becomes "D:\a". A text starting with two backslashes is a network path and is left
        // alone.
        s = workingFolder.substr (0, 2) + s;
    }
    removeTrailingSeparators (s, sep);
    return s;
}

} // namespace

String makeAbsolute (const String& text, PathStyle style, const String& workingFolder)
{
    return normalise (text, style, workingFolder, true);
}

String resolve (const String& base, const String& relativeText, PathStyle style, const String& workingFolder)
{
    const char sep = separatorOf (style);
    String relative = relativeText;
    if (style == PathStyle::windows)
    {
        // A rooted text or one with a drive ignores the base altogether.
        if ((! relative.empty() && relative[0] == '\\') || (relative.size() >= 2 && relative[1] == ':'))
            return makeAbsolute (relative, style, workingFolder);
        StringHelper::replaceCharacter (relative, '/', '\\');
    }
    else if (! relative.empty() && relative[0] == '/')
    {
        return makeAbsolute (relative, style, workingFolder);
    }

    String path = base;
    std::size_t i = 0;
    const std::size_t n = relative.size();
    // Consumes leading "." and ".." components only; later ones, as in "x/../y", stay in the text.
    // With base "/a/b", "../c" cuts the path to "/a", skips the separator and ends as "/a/c".
    for (;;)
    {
        // The dot must be a whole component, so a name such as ".hidden" ends the loop and is
        // kept.
        if (i < n && relative[i] == '.' && (i + 1 == n || relative[i + 1] == sep))
        {
            i += 1;
        }
        else if (i + 1 < n && relative[i] == '.' && relative[i + 1] == '.' && (i + 2 == n || relative[i + 2] == sep))
        {
            const std::size_t last = path.rfind (sep);
            if (last != String::npos)
                path.erase (last);
            i += 2;
        }
        else
            break;
        while (i < n && relative[i] == sep)
            ++i;
    }

    // Enough ".." components can empty a posix path; the separator added here then makes it the
    // root again.
    if (path.empty() || path.back() != sep)
        path += sep;
    path += relative.substr (i);
    // Passing false ends the mutual calls: a path still relative is returned as it is.
    return normalise (path, style, workingFolder, false);
}

String parentFolder (const String& path, PathStyle style)
{
    const std::size_t i = path.rfind (separatorOf (style));
    if (i == String::npos)
        return path;
    // For "/a" the text before the separator is empty, so the root is returned instead.
    if (i == 0)
        return String (1, separatorOf (style));
    return path.substr (0, i);
}

String fileName (const String& path, PathStyle style)
{
    const std::size_t i = path.rfind (separatorOf (style));
    return i == String::npos ? path : path.substr (i + 1);
}

String extension (const String& path, PathStyle style)
{
    const std::size_t dot = path.rfind ('.');
    const std::size_t sep = path.rfind (separatorOf (style));
    // A dot before the last separator belongs to a folder: "/v1.2/readme" has no extension.
    if (dot == String::npos || (sep != String::npos && dot < sep))
        return String();
    return path.substr (dot);
}

String nameWithoutExtension (const String& path, PathStyle style)
{
    const String name = fileName (path, style);
    const std::size_t dot = name.rfind ('.');
    // A leading dot marks no extension here, so ".profile" stays whole, while "a.tar.gz" gives
    // "a.tar".
    if (dot == String::npos || dot == 0)
        return name;
    return name.substr (0, dot);
}

bool hasFileExtension (const String& path, const String& extensions, PathStyle style)
{
    if (extensions.empty())
    {
        const std::size_t dot = path.rfind ('.');
        const std::size_t sep = path.rfind (separatorOf (style));
        return dot == String::npos || (sep != String::npos && dot < sep);
    }

    String own = extension (path, style);
    if (! own.empty())
        own.erase (0, 1);
    StringHelper::toLowerCaseInPlace (own);

    // Both sides lose their dot and case before comparing, so "/a/Take.wav" matches ".WAV aiff"
    // through "wav".
    for (String piece : StringHelper::split (extensions, ' '))
    {
        if (! piece.empty() && piece[0] == '.')
            piece.erase (0, 1);
        StringHelper::toLowerCaseInPlace (piece);
        if (piece == own)
            return true;
    }
    return false;
}

} // namespace paths
} // namespace olv
