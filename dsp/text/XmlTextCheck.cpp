#include "dsp/text/XmlTextCheck.h"

#include <string>
#include <vector>

namespace olv
{

namespace
{

/** Element nesting accepted when reading; presets are a few levels deep, and
    the XML parser recurses once per level. */
constexpr int kMaxXmlDepth = 256;

bool startsWith (const String& text, size_t at, const char* prefix)
{
    return text.compare (at, std::char_traits<char>::length (prefix), prefix) == 0;
}

bool isNameCharacter (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '_' || c == '-' || c == ':' || c == '.';
}

bool isSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

/** True for well-formed UTF-8 without zero bytes (the XML parser walks
    malformed sequences past the end of its text). */
bool isValidUtf8 (const String& text)
{
    const auto* p = reinterpret_cast<const unsigned char*> (text.data());
    const size_t n = text.size();
    size_t i = 0;

    while (i < n)
    {
        const unsigned c = p[i];

        if (c == 0)
            return false;

        if (c < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra;
        unsigned low = 0x80, high = 0xbf;   // range of the first continuation byte

        if (c >= 0xc2 && c <= 0xdf)       extra = 1;
        else if (c == 0xe0)               { extra = 2; low = 0xa0; }
        else if (c == 0xed)               { extra = 2; high = 0x9f; }
        else if (c >= 0xe1 && c <= 0xef)  extra = 2;
        else if (c == 0xf0)               { extra = 3; low = 0x90; }
        else if (c == 0xf4)               { extra = 3; high = 0x8f; }
        else if (c >= 0xf1 && c <= 0xf3)  extra = 3;
        else                              return false;

        if (i + extra >= n)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned b = p[i + k];

            if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xbf))
                return false;
        }

        i += extra + 1;
    }

    return true;
}

/** Checks the markup before the XML parser sees it, which is lenient in ways
    that hurt: it expands entities of a document type declaration and reads
    the files it names, accepts closing tags that do not match, and loops
    forever or reads out of step on some malformed tags. Accepted here are
    only: comments, CDATA sections, processing instructions before the root,
    and tags of ASCII names with name="value" attributes (no '<' inside a
    value), properly nested, at most kMaxXmlDepth deep. */
bool isAcceptableXmlText (const String& text)
{
    std::vector<String> open;
    bool seenRoot = false;
    size_t i = 0;
    const size_t n = text.size();

    auto skipPast = [&] (const char* end, size_t from) -> bool
    {
        const auto at = text.find (end, from);

        if (at == String::npos)
            return false;

        i = at + std::char_traits<char>::length (end);
        return true;
    };

    auto readName = [&] (size_t& k) -> String
    {
        const size_t from = k;

        while (k < n && isNameCharacter (text[k]))
            ++k;

        return text.substr (from, k - from);
    };

    auto skipSpaces = [&] (size_t& k)
    {
        while (k < n && isSpace (text[k]))
            ++k;
    };

    while (i < n)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        if (startsWith (text, i, "<!--"))
        {
            if (! skipPast ("-->", i + 4))
                return false;
        }
        else if (startsWith (text, i, "<![CDATA["))
        {
            if (open.empty() || ! skipPast ("]]>", i + 9))
                return false;
        }
        else if (startsWith (text, i, "<!"))
        {
            return false;   // <!DOCTYPE, <!ENTITY and the like
        }
        else if (startsWith (text, i, "<?"))
        {
            if (seenRoot || ! skipPast ("?>", i + 2))
                return false;
        }
        else if (startsWith (text, i, "</"))
        {
            size_t k = i + 2;
            const auto name = readName (k);
            skipSpaces (k);

            if (open.empty() || name != open.back() || k >= n || text[k] != '>')
                return false;

            open.pop_back();
            i = k + 1;
        }
        else
        {
            size_t k = i + 1;
            const auto name = readName (k);

            if (name.empty() || (seenRoot && open.empty()))
                return false;   // no name, or a second root

            seenRoot = true;
            bool closed = false, selfClosing = false;

            while (! closed)
            {
                skipSpaces (k);

                if (k >= n)
                    return false;

                if (text[k] == '>')
                {
                    closed = true;
                }
                else if (text[k] == '/' && k + 1 < n && text[k + 1] == '>')
                {
                    closed = selfClosing = true;
                    ++k;
                }
                else
                {
                    if (readName (k).empty())
                        return false;

                    skipSpaces (k);

                    if (k >= n || text[k] != '=')
                        return false;

                    ++k;
                    skipSpaces (k);

                    if (k >= n || (text[k] != '"' && text[k] != '\''))
                        return false;

                    const char quote = text[k];
                    const auto end = text.find (quote, k + 1);

                    if (end == String::npos || text.find ('<', k + 1) < end)
                        return false;

                    k = end + 1;

                    if (k < n && ! isSpace (text[k]) && text[k] != '>' && text[k] != '/')
                        return false;
                }
            }

            if (! selfClosing)
            {
                if (open.size() >= (size_t) kMaxXmlDepth)
                    return false;

                open.push_back (name);
            }

            i = k + 1;
        }
    }

    return seenRoot && open.empty();
}

} // namespace olv
