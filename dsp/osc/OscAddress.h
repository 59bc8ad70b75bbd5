#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace olv
{

//==============================================================================
/** A handler address: the address an endpoint answers, such as "/preset/load".

    The text is normalised when the address is built: a leading "/" is added
    when missing and one trailing "/" is removed; the parts are the non-empty
    texts between slashes. The stored text is not rebuilt from the parts, so
    "//a//b/" keeps the text "//a//b" with the parts a and b.

    Handler addresses accept the printable ASCII characters (32 to 126) except
    space, '#', '*', ',', '/', '?', '[', ']', '{' and '}'.
*/
class OscAddress
{
public:
    /** The root address "/" with no parts. */
    OscAddress();

    /** Normalises and checks the text.
        Throws olv::Exception "OSC format error: encountered characters not
        allowed in address string : " and the text when a part holds a
        forbidden character. */
    explicit OscAddress (std::string_view text);
    explicit OscAddress (const char* text);
    explicit OscAddress (const std::string& text);

    /** The normalised text. */
    const std::string& getText() const noexcept                { return text; }

    /** The non-empty texts between slashes, in order. */
    const std::vector<std::string>& getParts() const noexcept  { return parts; }

    /** The number of parts. */
    size_t getNumParts() const noexcept                        { return parts.size(); }

private:
    std::vector<std::string> parts;
    std::string text;
};

//==============================================================================
/** A message address: the address pattern an OSC message carries.

    Normalised like OscAddress, but with the pattern character rule: printable
    ASCII except space, '#' and '/'. The wildcard flag is set when the stored
    text holds any of "*?{}[]"; such a message is matched against handler
    addresses with matchOscPattern, part by part.
*/
class OscPatternAddress
{
public:
    /** No parts, an empty text, the wildcard flag false. */
    OscPatternAddress() = default;

    /** Normalises and checks the text (pattern character rule).
        Throws olv::Exception "OSC format error: encountered characters not
        allowed in address string : " and the text on a forbidden character. */
    OscPatternAddress (std::string_view text);
    OscPatternAddress (const char* text);
    OscPatternAddress (const std::string& text);

    /** The normalised text. */
    const std::string& getText() const noexcept                { return text; }

    /** The non-empty texts between slashes, in order. */
    const std::vector<std::string>& getParts() const noexcept  { return parts; }

    /** The number of parts. */
    size_t getNumParts() const noexcept                        { return parts.size(); }

    /** True when the text holds any of the wildcard characters "*?{}[]". */
    bool hasWildcards() const noexcept                         { return wildcards; }

    /** Removes the first part: "/a/b/c" becomes "/b/c", "/gain" becomes "/".
        An address without parts is unchanged; the wildcard flag is kept. */
    void removeFirstPart();

    /** Applies removeFirstPart n times. */
    void removeFirstParts (size_t n);

    /** Whether one pattern part matches one handler part (matchOscPattern). */
    static bool matchPart (std::string_view patternPart, std::string_view handlerPart);

    /** Full match against a handler address: with wildcards, equal part counts
        and every part matching; without, the two texts equal. */
    bool matches (const OscAddress& handler) const;

    /** Prefix match against a handler address: with wildcards, the handler's
        parts are matched by the first parts of this address; without, the
        first min(count, count) parts are equal texts (so "/preset" is a
        prefix match of the handler "/preset/load" and the other way round). */
    bool matchesPrefix (const OscAddress& handler) const;

private:
    std::vector<std::string> parts;
    std::string text;
    bool wildcards = false;
};

//==============================================================================
/** OSC 1.0 wildcard match of one whole target part against one whole pattern
    part: '?' one character, '*' any run, "[...]" a set ('!' negates, '-'
    ranges), "{a,b}" literal alternatives (an empty one consumes nothing).

    The work is bounded by the product of the two lengths; hostile patterns
    neither recurse nor read past the pattern. A malformed set or group (no
    closing bracket, a bad range) makes the match fail. A '*' reached when
    the target is used up matches only when it ends the pattern.
    Thread: any; allocates only for patterns longer than a few dozen
    characters. */
bool matchOscPattern (std::string_view pattern, std::string_view target);

/** The handler address parsed from a text, from this thread's cache of
    parsed handler addresses (filled on first use, never shrinking).
    Throws like OscAddress for a text with forbidden characters, which is
    then not cached. */
const OscAddress& getCachedOscAddress (std::string_view handlerText);

} // namespace olv
