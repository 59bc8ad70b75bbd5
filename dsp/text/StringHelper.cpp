/*
 * Byte-based text helpers: number formatting and parsing, searching, cutting, quoting, replacing,
 * splitting and UTF-8 copying. Templates in the unnamed namespace hold the code shared by the
 * StringArray and Vector<String> overloads, and the public functions build on one another, so a
 * change to indexOf, isQuoted or endsWith reaches the functions that cut, quote or strip. Searches
 * report absence as -1 and treat an empty search text as absent. Case folding touches ASCII
 * letters only and keeps the length, so a position found in a lowered copy also fits the original.
 * Floating-point conversions run inside a CLocaleScope, which keeps the decimal point a '.'.
 */
#include "dsp/text/StringHelper.h"

#include "dsp/common/Exception.h"
#include "dsp/text/CLocale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>

namespace olv {
namespace StringHelper {

namespace {

// The locations of the growth reports are fixed: log readers match on them.
const char* const kStringUnit = "text/OrvelDspString.cpp";
// These numbers go into the SourceLocation of the exceptions thrown by resize and prepend; they do
// not follow the position of the code, so moving it must leave them alone.
constexpr uint64_t kResizeZeroFillLine = 886;
constexpr uint64_t kResizeFillLine = 914;
constexpr uint64_t kPrependLine = 1057;

// Bytes outside 'A' to 'Z' come back unchanged, so the bytes of multi-byte UTF-8 characters
// survive lowering.
constexpr char asciiLower (char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char> (c - 'A' + 'a') : c;
}

// A fixed set rather than std::isspace, whose answer depends on the locale and which is undefined
// for negative char values.
constexpr bool isSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool asciiEqualsIgnoreCase (const String& a, const String& b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower (a[i]) != asciiLower (b[i]))
            return false;
    return true;
}

String lowered (const String& text)
{
    String s (text);
    toLowerCaseInPlace (s);
    return s;
}

// Returns the first match, so with duplicates the lowest index wins.
template <typename List>
int indexOfInList (const List& list, const String& text, bool ignoreCase)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (equals (list[i], text, ignoreCase))
            return static_cast<int> (i);
    return -1;
}

template <typename List>
bool anyHasNonSpaceInList (const List& list)
{
    for (const auto& s : list)
        if (hasNonSpace (s))
            return true;
    return false;
}

// Separators go between elements only, and empty elements still count: "a", "" and "b" joined with
// "," give "a,,b".
template <typename List>
String joinList (const List& list, const String& separator)
{
    String result;
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        if (i > 0)
            result += separator;
        result += list[i];
    }
    return result;
}

// An index past the end leaves the list as it is and returns false; the check must come first
// because erase needs a valid iterator.
template <typename List>
bool removeAtInList (List& list, uint64_t i)
{
    if (i >= list.size())
        return false;
    list.erase (list.begin() + static_cast<std::ptrdiff_t> (i));
    return true;
}

/** Position of sub in text at or after from, honouring ignoreCase; npos when absent. */
std::size_t find (const String& text, const String& sub, std::size_t from, bool ignoreCase)
{
    if (! ignoreCase)
        return text.find (sub, from);
    // Lowering maps byte to byte, so both from and the position found mean the same in the lowered
    // copy as in text.
    return lowered (text).find (lowered (sub), from);
}

int toIndex (std::size_t pos) noexcept
{
    return pos == String::npos ? -1 : static_cast<int> (pos);
}

// The longest 64-bit value takes 20 characters with its sign, so 24 are enough. to_chars writes no
// terminator; the end of the text is r.ptr.
template <typename Int>
String integerText (Int value)
{
    char buffer[24];
    const auto r = std::to_chars (buffer, buffer + sizeof (buffer), value);
    return String (buffer, r.ptr);
}

/** printf formatting of one value in the "C" locale. */
template <typename Value>
String formatWith (const char* format, Value value)
{
    if (format == nullptr)
        return String();
    const CLocaleScope cLocale;
    char buffer[128];
    // snprintf returns the length the whole text needs, even when it had to cut it. A length equal
    // to the buffer size is already too long, because the terminator takes one byte.
    const int n = std::snprintf (buffer, sizeof (buffer), format, value);
    if (n < 0)
        return String();
    if (static_cast<std::size_t> (n) < sizeof (buffer))
        return String (buffer, static_cast<std::size_t> (n));
    // The second pass needs one byte more for the terminator that snprintf writes; the resize
    // below takes it off again, so it does not count in the string's size.
    String big (static_cast<std::size_t> (n) + 1, '\0');
    std::snprintf (&big[0], big.size(), format, value);
    big.resize (static_cast<std::size_t> (n));
    return big;
}

/** printf formatting of a precision and a value in the "C" locale. */
String formatWith (const char* format, int precision, double value)
{
    const CLocaleScope cLocale;
    // A call with no buffer only measures; the text is then written into a string of exactly that
    // length plus the terminator.
    const int n = std::snprintf (nullptr, 0, format, precision, value);
    if (n < 0)
        return String();
    String text (static_cast<std::size_t> (n) + 1, '\0');
    std::snprintf (&text[0], text.size(), format, precision, value);
    text.resize (static_cast<std::size_t> (n));
    return text;
}

/** The stream form of a value: the default floating-point notation of an
    output stream in the "C" locale, with the given precision (6 when
    precision is 0 or below), which is printf's "%.{precision}g". Written into
    a stack buffer of 48 characters. */
String streamForm (double value, int precision)
{
    const CLocaleScope cLocale;
    char buffer[48];
    const int n = std::snprintf (buffer, sizeof (buffer), "%.*g", precision > 0 ? precision : 6, value);
    if (n < 0)
        return String();
    if (static_cast<std::size_t> (n) < sizeof (buffer))
        return String (buffer, static_cast<std::size_t> (n));
    // Reached only with a precision large enough to overrun 48 characters, so it is positive here
    // and the default of 6 no longer matters. The nested CLocaleScope restores the outer one's
    // locale when it ends.
    return formatWith ("%.*g", precision, value);
}

} // namespace

//==============================================================================
const String& emptyString()
{
    static const String s;
    return s;
}

const StringArray& emptyStringArray()
{
    static const StringArray a;
    return a;
}

const String& newLine()
{
    static const String s ("\n");
    return s;
}

//==============================================================================
String toString (short value) { return integerText (value); }
String toString (unsigned short value) { return integerText (value); }
String toString (int value) { return integerText (value); }
String toString (unsigned int value) { return integerText (value); }
String toString (long value) { return integerText (value); }
String toString (unsigned long value) { return integerText (value); }
String toString (long long value) { return integerText (value); }
String toString (unsigned long long value) { return integerText (value); }

String toString (bool value) { return value ? "true" : "false"; }

// Fixed-point text for 1 to 6 decimals, built from integer digits and rounded half away from zero
// by the added 0.5. For 3.14159 and 2 decimals, scaled is 314.659, v is 314 and the result is
// "3.14". With any other count, or a value out of range, decimals becomes the number of
// significant digits of the stream form instead: 1234567.0 with 0 decimals gives "1.23457e+06".
String toString (double value, int decimals)
{
    static constexpr double kPowersOfTen[] = { 1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6 };
    // The digit path converts the scaled value to a 64-bit integer, so it is
    // taken only while that value stays below 2^63; larger values use the
    // stream form, as values from 1e20 up always do.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    // NaN fails both comparisons and infinities fail one, so they go to the stream form and never
    // reach the integer cast.
    if (decimals >= 1 && decimals <= 6 && value > -1e20 && value < 1e20)
    {
        const double scaled = kPowersOfTen[decimals] * std::fabs (value) + 0.5;
        if (scaled < kTwoTo63)
        {
            auto v = static_cast<uint64_t> (static_cast<int64_t> (scaled));
            // Filled from the back, as the digits come out lowest first. Below 2^63 there are at
            // most 19 digits, plus point and sign, so 48 characters are ample.
            char buffer[48];
            char* p = buffer + sizeof (buffer);
            int written = 0;
            // Runs until decimals + 1 digits are written even when v is used up, which supplies
            // the zeros of small values: 0.05 with 2 decimals has v = 5 and writes '5', '0', '.',
            // '0' backwards, giving "0.05".
            do
            {
                if (written == decimals)
                    *--p = '.';
                *--p = static_cast<char> ('0' + v % 10);
                v /= 10;
                ++written;
            } while (v != 0 || written <= decimals);
            // The digits come from the absolute value, so the sign is added last. It follows the
            // unrounded value: -0.001 with 2 decimals gives "-0.00".
            if (value < 0)
                *--p = '-';
            return String (p, buffer + sizeof (buffer));
        }
    }
    return streamForm (value, decimals);
}

String toString (float value, int decimals) { return toString (static_cast<double> (value), decimals); }

String toString (double value) { return streamForm (value, 0); }
String toString (float value) { return streamForm (static_cast<double> (value), 0); }

String toString (unsigned int value, const char* format) { return formatWith (format, value); }
String toString (int value, const char* format) { return formatWith (format, value); }
// Widened to double, the type printf's floating-point conversions expect.
String toString (float value, const char* format) { return formatWith (format, static_cast<double> (value)); }
String toString (double value, const char* format) { return formatWith (format, value); }

// Takes four bits at a time from the low end, so 32 bits fill at most the 8 characters. There are
// no leading zeros, 0x1f gives "1f", and the do-while still writes one digit for 0.
String toHexString (uint32_t value)
{
    static const char digits[] = "0123456789abcdef";
    char buffer[8];
    char* p = buffer + sizeof (buffer);
    do
    {
        *--p = digits[value & 0xf];
        value >>= 4;
    } while (value != 0);
    return String (p, buffer + sizeof (buffer));
}

String toHex (uint32_t value, bool uppercase)
{
    return uppercase ? formatWith ("%X", static_cast<unsigned int> (value)) : toHexString (value);
}

//==============================================================================
double toDouble (const String& text)
{
    const CLocaleScope cLocale;
    return std::strtod (text.c_str(), nullptr);
}

// Parsed in 64 bits and then clamped, so text beyond the int range saturates: "3000000000" gives
// 2147483647. Trailing text is ignored, "12abc" gives 12, and text without a leading number gives
// 0.
int toInt (const String& text)
{
    const long long v = std::strtoll (text.c_str(), nullptr, 10);
    return static_cast<int> (std::clamp<long long> (v, std::numeric_limits<int>::min(),
                                                        std::numeric_limits<int>::max()));
}

// Checks the whole text by its form, without converting it; surrounding spaces make it fail.
// Hexadecimal is accepted only with a lowercase "0x" and no sign.
bool isNumber (const String& text)
{
    if (text.empty())
        return false;

    if (text.size() >= 2 && text[0] == '0' && text[1] == 'x')
    {
        // When a byte is no hex digit, control falls through to the decimal scan, which rejects
        // the text at its 'x'.
        bool allHex = true;
        for (std::size_t i = 2; i < text.size(); ++i)
            allHex = allHex && hexDigitValue (text[i]) >= 0;
        if (allHex)
            return true;
    }

    // A sign is accepted only as the first byte of the mantissa and as the
    // first byte after the 'e': "5-3" and "2024-05" are no numbers.
    int digits = 0;
    // The scan has two parts, mantissa and exponent. The 'e' resets digits and moves partStart, so
    // each part needs a digit of its own: "1e5" ends with digits = 1 and passes, while "1e" ends
    // with 0 and fails.
    bool point = false;
    bool exponent = false;
    std::size_t partStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '+' || c == '-')
        {
            if (i != partStart)
                return false;
        }
        else if (c == '.')
        {
            if (point || exponent)
                return false;
            point = true;
        }
        else if (c == 'e' || c == 'E')
        {
            if (exponent || digits == 0)
                return false;
            exponent = true;
            digits = 0;
            partStart = i + 1;
        }
        else
            return false;
    }
    return digits > 0;
}

// Judges the value, not the spelling: "2.0" and "1e3" are integers, "2.5" is not. A hexadecimal
// text such as "0x10" passes as well, since strtod reads that form.
bool isInteger (const String& text)
{
    if (! isNumber (text))
        return false;
    const double v = toDouble (text);
    // The range is checked before the cast: converting a double outside the
    // 64-bit range to an integer is undefined ("1e30" is no integer).
    constexpr double kTwoTo63 = 9223372036854775808.0;
    // The upper bound is exclusive because 2^63 itself does not fit, while -2^63 does. Overflowing
    // text, which strtod turns into infinity, is rejected here too.
    if (! (v >= -kTwoTo63 && v < kTwoTo63))
        return false;
    return static_cast<double> (static_cast<int64_t> (v)) == v;
}

// Works like isInteger with the range 0 up to, but not including, 2^64, so "-5" fails and
// "18446744073709551616" does too.
bool isUnsignedInteger (const String& text)
{
    if (! isNumber (text))
        return false;
    const double v = toDouble (text);
    constexpr double kTwoTo64 = 18446744073709551616.0;
    if (! (v >= 0.0 && v < kTwoTo64))
        return false;
    return static_cast<double> (static_cast<uint64_t> (v)) == v;
}

// Only "true" in any case and "1" are true. Spaces are not trimmed, and any other text, "2"
// included, counts as false; isBool tells a real false from unknown text.
bool toBool (const String& text)
{
    const String s = lowered (text);
    return s == "true" || s == "1";
}

bool isBool (const String& text)
{
    const String s = lowered (text);
    return s == "true" || s == "false" || s == "0" || s == "1";
}

int hexDigitValue (char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Combines two digits into a byte value, '1' and 'f' giving 16 * 1 + 15 = 31. Since valid results
// run from 0 to 255, -1 is free to mark a bad digit.
int hexPairValue (char high, char low) noexcept
{
    const int h = hexDigitValue (high);
    const int l = hexDigitValue (low);
    if (h < 0 || l < 0)
        return -1;
    return 16 * h + l;
}

// The first and last byte must be the same kind of quote. A text of a single quote character
// passes, as both ends are then the same byte, and callers that cut off the ends must allow for
// it.
bool isQuoted (const String& text)
{
    if (text.empty())
        return false;
    const char first = text.front();
    const char last = text.back();
    return (first == '"' && last == '"') || (first == '\'' && last == '\'');
}

// A guess from the form of the text. Without a known scheme it needs a slash, and the part before
// the first one must end in a dot and 1 to 3 bytes: "example.com/x" passes, "example.com" and
// "example.info/x" do not.
bool isUrl (const String& text)
{
    const String lower = lowered (text);
    if (lower.rfind ("http:", 0) == 0 || lower.rfind ("ftp:", 0) == 0 || lower.rfind ("https:", 0) == 0)
        return true;
    // Tested after the schemes, so a text starting with "http:" may contain '@' or spaces.
    if (containsChar (text, '@') || containsChar (text, ' '))
        return false;
    const std::size_t slash = text.find ('/');
    const String host = slash == String::npos ? String() : text.substr (0, slash);
    const std::size_t dot = host.rfind ('.');
    const String last = dot == String::npos ? String() : host.substr (dot + 1);
    return last.size() >= 1 && last.size() <= 3;
}

bool equals (const String& a, const String& b, bool ignoreCase)
{
    return ignoreCase ? asciiEqualsIgnoreCase (a, b) : a == b;
}

//==============================================================================
int indexOf (const String& text, const String& sub, bool ignoreCase)
{
    // std::string's find would report an empty text at position 0; here it counts as absent, and
    // afterFirst, beforeFirst and removeFirst rely on that.
    if (sub.empty())
        return -1;
    return toIndex (find (text, sub, 0, ignoreCase));
}

int lastIndexOf (const String& text, const String& sub, bool ignoreCase)
{
    if (text.empty() || sub.empty())
        return -1;
    const String t = ignoreCase ? lowered (text) : text;
    const String s = ignoreCase ? lowered (sub) : sub;
    return toIndex (t.rfind (s));
}

int indexOfChar (const String& text, char c, bool ignoreCase)
{
    if (! ignoreCase)
        return toIndex (text.find (c));
    const char lc = asciiLower (c);
    for (std::size_t i = 0; i < text.size(); ++i)
        if (asciiLower (text[i]) == lc)
            return static_cast<int> (i);
    return -1;
}

int lastIndexOfChar (const String& text, char c, bool ignoreCase)
{
    if (! ignoreCase)
        return toIndex (text.rfind (c));
    const char lc = asciiLower (c);
    // The index is tested before it is decremented, so the body sees size - 1 down to 0 and the
    // unsigned counter ends the loop without wrapping in the body.
    for (std::size_t i = text.size(); i-- > 0;)
        if (asciiLower (text[i]) == lc)
            return static_cast<int> (i);
    return -1;
}

Vector<uint64_t> indicesOf (const String& text, const String& sub, bool ignoreCase)
{
    Vector<uint64_t> result;
    if (sub.empty())
        return result;
    const String t = ignoreCase ? lowered (text) : text;
    const String s = ignoreCase ? lowered (sub) : sub;
    // Moves on by one byte, not by the length of s, so overlapping matches count: "aa" in "aaa"
    // gives 0 and 1.
    for (std::size_t pos = t.find (s); pos != String::npos; pos = t.find (s, pos + 1))
        result.push_back (pos);
    return result;
}

int indexOf (const StringArray& list, const String& text, bool ignoreCase) { return indexOfInList (list, text, ignoreCase); }
int indexOf (const Vector<String>& list, const String& text, bool ignoreCase) { return indexOfInList (list, text, ignoreCase); }

bool contains (const String& text, const String& sub)
{
    return ! sub.empty() && text.find (sub) != String::npos;
}

bool contains (const StringArray& list, const String& text, bool ignoreCase) { return indexOf (list, text, ignoreCase) >= 0; }
bool contains (const Vector<String>& list, const String& text, bool ignoreCase) { return indexOf (list, text, ignoreCase) >= 0; }
bool containsIgnoreCase (const StringArray& list, const String& text) { return contains (list, text, true); }
bool containsIgnoreCase (const Vector<String>& list, const String& text) { return contains (list, text, true); }

bool containsChar (const String& text, char c)
{
    return text.find (c) != String::npos;
}

bool containsAnyOf (const String& text, const String& set)
{
    return ! set.empty() && text.find_first_of (set) != String::npos;
}

// An empty text consists of any set, so the result is true even when set is empty.
bool consistsOf (const String& text, const String& set)
{
    for (char c : text)
        if (set.find (c) == String::npos)
            return false;
    return true;
}

bool hasNonSpace (const String& text)
{
    for (char c : text)
        if (! isSpace (c))
            return true;
    return false;
}

bool anyHasNonSpace (const StringArray& list) { return anyHasNonSpaceInList (list); }
bool anyHasNonSpace (const Vector<String>& list) { return anyHasNonSpaceInList (list); }

// The length check must come before compare, as the unsigned subtraction would wrap for a longer
// suffix. An empty suffix never matches, and the loop in stripSuffixes depends on that to end.
bool endsWith (const String& text, const String& suffix)
{
    return ! suffix.empty() && suffix.size() <= text.size()
           && text.compare (text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool endsWithChar (const String& text, char c)
{
    return ! text.empty() && text.back() == c;
}

bool endsWithIgnoreCase (const String& text, const String& suffix)
{
    return endsWith (lowered (text), lowered (suffix));
}

//==============================================================================
String substring (const String& text, int64_t start, int64_t end)
{
    if (start < 0)
        start = 0;
    const auto length = static_cast<int64_t> (text.size());
    end = std::min (end, length);
    if (end <= start || start >= length)
        return String();
    return text.substr (static_cast<std::size_t> (start), static_cast<std::size_t> (end - start));
}

// An absent sub gives an empty string, the same result as a sub at the very end. For "key=value"
// and "=", i is 3 and the result is "value", or "=value" with includeSub.
String afterFirst (const String& text, const String& sub, bool includeSub, bool ignoreCase)
{
    const int i = indexOf (text, sub, ignoreCase);
    if (i < 0)
        return String();
    return text.substr (static_cast<std::size_t> (i) + (includeSub ? 0 : sub.size()));
}

String afterLast (const String& text, const String& sub, bool includeSub, bool ignoreCase)
{
    const int i = lastIndexOf (text, sub, ignoreCase);
    if (i < 0)
        return String();
    return text.substr (static_cast<std::size_t> (i) + (includeSub ? 0 : sub.size()));
}

// An absent sub gives an empty string, not the whole text, so callers that want the whole text
// must test for sub themselves.
String beforeFirst (const String& text, const String& sub, bool includeSub, bool ignoreCase)
{
    const int i = indexOf (text, sub, ignoreCase);
    if (i < 0)
        return String();
    return text.substr (0, static_cast<std::size_t> (i) + (includeSub ? sub.size() : 0));
}

// The result includes both quote characters; without a second one it is empty.
String firstQuotedSection (const String& text, char quote)
{
    const std::size_t first = text.find (quote);
    if (first == String::npos)
        return String();
    const std::size_t second = text.find (quote, first + 1);
    if (second == String::npos)
        return String();
    return text.substr (first, second - first + 1);
}

String join (const StringArray& list, const String& separator) { return joinList (list, separator); }
String join (const Vector<String>& list, const String& separator) { return joinList (list, separator); }

String toLowerCase (const String& text) { return lowered (text); }

void toLowerCaseInPlace (String& text)
{
    for (char& c : text)
        c = asciiLower (c);
}

// Cutting the end first leaves fewer bytes for trimStart to move, and none at all when the text is
// only white space.
void trim (String& text)
{
    trimEnd (text);
    trimStart (text);
}

void trimStart (String& text)
{
    std::size_t i = 0;
    while (i < text.size() && isSpace (text[i]))
        ++i;
    text.erase (0, i);
}

void trimEnd (String& text)
{
    std::size_t n = text.size();
    while (n > 0 && isSpace (text[n - 1]))
        --n;
    text.resize (n);
}

String trimmedCopy (const String& text)
{
    String s (text);
    trim (s);
    return s;
}

String quoted (const String& text) { return quoted (text, '"'); }

// Text already in quotes of either kind comes back unchanged, even if quote is the other kind, so
// repeated calls add nothing. Quote characters inside the text are not escaped.
String quoted (const String& text, char quote)
{
    if (isQuoted (text))
        return text;
    String s;
    s.reserve (text.size() + 2);
    s += quote;
    s += text;
    s += quote;
    return s;
}

void quoteInPlace (String& text, char q)
{
    if (! isQuoted (text))
        text = quoted (text, q);
}

// Takes off one pair of quotes only, so a doubly quoted text stays quoted once.
void unquote (String& text)
{
    if (! isQuoted (text))
        return;
    // A text of one quote character counts as quoted: it becomes empty.
    if (text.size() < 2)
        text.clear();
    else
        text = text.substr (1, text.size() - 2);
}

String unquotedCopy (const String& text)
{
    String s (text);
    unquote (s);
    return s;
}

// Standard exceptions, such as a failed allocation, leave as Exception with the fixed location
// that log readers match on; resize does the same with its own lines.
String prepend (const String& text, char c)
{
    try
    {
        String s;
        s.reserve (text.size() + 1);
        s += c;
        s += text;
        return s;
    }
    catch (const std::exception& e)
    {
        throw Exception (e, SourceLocation (kStringUnit, kPrependLine));
    }
}

void replaceAll (String& text, const String& oldText, const String& newText)
{
    if (oldText.empty())
        return;
    // The search goes on behind the inserted text, so replacing "a" with "aa" ends. Matches formed
    // by a replacement across its left edge stay: removing "ab" from "aabb" leaves "ab".
    for (std::size_t pos = text.find (oldText); pos != String::npos;
         pos = text.find (oldText, pos + newText.size()))
        text.replace (pos, oldText.size(), newText);
}

void removeAll (String& text, const String& sub) { replaceAll (text, sub, String()); }
void removeCharacter (String& text, char c) { replaceAll (text, String (1, c), String()); }

void replaceCharacter (String& text, char a, char b)
{
    std::replace (text.begin(), text.end(), a, b);
}

String replacedCharacter (const String& text, char a, char b)
{
    String s (text);
    replaceCharacter (s, a, b);
    return s;
}

void removeFirst (String& text, const String& sub, bool ignoreCase)
{
    const int i = indexOf (text, sub, ignoreCase);
    if (i >= 0)
        text.erase (static_cast<std::size_t> (i), sub.size());
}

void removeLast (String& text, const String& sub, bool ignoreCase)
{
    const int i = lastIndexOf (text, sub, ignoreCase);
    if (i >= 0)
        text.erase (static_cast<std::size_t> (i), sub.size());
}

void removeLastBytes (String& text, uint64_t n)
{
    // Capping n at the size keeps the unsigned subtraction from wrapping; a larger n empties the
    // text.
    text.resize (text.size() - static_cast<std::size_t> (std::min<uint64_t> (n, text.size())));
}

void removeFirstCharacters (String& text, uint64_t n)
{
    text.erase (0, static_cast<std::size_t> (std::min<uint64_t> (n, text.size())));
}

String withoutTrailingChar (const String& text, char c)
{
    if (endsWithChar (text, c))
        return text.substr (0, text.size() - 1);
    return text;
}

String stripSuffixes (const String& text, const String& suffix)
{
    String s (text);
    while (endsWith (s, suffix))
        s.resize (s.size() - suffix.size());
    return s;
}

// Adds whole copies of pad only, so the result can stay shorter than maxLength: "ab" padded to 7
// with "xyz" gets (7 - 2) / 3 = 1 copy and becomes "abxyz".
String paddedRight (const String& text, uint64_t maxLength, const String& pad)
{
    // The size test also protects the unsigned subtraction below, and the empty test the division.
    if (pad.empty() || text.size() > maxLength)
        return text;
    String s (text);
    const uint64_t copies = (maxLength - text.size()) / pad.size();
    for (uint64_t i = 0; i < copies; ++i)
        s += pad;
    return s;
}

// Growing appends zero bytes, which count in the size; a smaller n cuts the text.
String resize (const String& text, uint64_t n)
{
    try
    {
        String s (text);
        s.resize (static_cast<std::size_t> (n));
        return s;
    }
    catch (const std::exception& e)
    {
        throw Exception (e, SourceLocation (kStringUnit, kResizeZeroFillLine));
    }
}

String resize (const String& text, uint64_t n, char fill)
{
    try
    {
        String s (text);
        s.resize (static_cast<std::size_t> (n), fill);
        return s;
    }
    catch (const std::exception& e)
    {
        throw Exception (e, SourceLocation (kStringUnit, kResizeFillLine));
    }
}

bool removeAt (StringArray& list, uint64_t i) { return removeAtInList (list, i); }
bool removeAt (Vector<String>& list, uint64_t i) { return removeAtInList (list, i); }

//==============================================================================
StringArray split (const String& text, char c, bool keepEmpty)
{
    return split (text, String (1, c), keepEmpty);
}

// An empty text gives an empty list even with keepEmpty, and an empty separator gives the whole
// text as one piece.
StringArray split (const String& text, const String& separator, bool keepEmpty)
{
    StringArray result;
    if (text.empty())
        return result;
    if (separator.empty())
    {
        result.push_back (text);
        return result;
    }
    std::size_t start = 0;
    // The last piece is handled inside the loop, before the break, so with keepEmpty a trailing
    // separator yields a final empty piece: "a,,b," gives "a", "", "b" and "".
    for (;;)
    {
        const std::size_t pos = text.find (separator, start);
        const std::size_t end = pos == String::npos ? text.size() : pos;
        if (keepEmpty || end > start)
            result.push_back (text.substr (start, end - start));
        if (pos == String::npos)
            break;
        start = pos + separator.size();
    }
    return result;
}

StringArray split (const String& text, const char* separator, bool keepEmpty)
{
    return split (text, String (separator != nullptr ? separator : ""), keepEmpty);
}

StringArray split (const String& text, const std::ostringstream& separator, bool keepEmpty)
{
    return split (text, separator.str(), keepEmpty);
}

// Splits at spaces but keeps a quoted section whole, with its quotes: a "b c" d gives three
// tokens. A quote counts only at the start of a token; one without a partner is read as ordinary
// text.
StringArray splitQuoted (const String& text, char quote)
{
    StringArray result;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n)
    {
        while (i < n && isSpace (text[i]))
            ++i;
        if (i >= n)
            break;

        if (text[i] == quote)
        {
            const std::size_t close = text.find (quote, i + 1);
            if (close != String::npos)
            {
                result.push_back (text.substr (i, close - i + 1));
                i = close + 1;
                continue;
            }
        }

        // Only ' ' ends a token, although any white space is skipped before one, so a tab between
        // two words keeps them together.
        const std::size_t space = text.find (' ', i);
        const std::size_t end = space == String::npos ? n : space;
        String token = text.substr (i, end - i);
        trim (token);
        if (hasNonSpace (token))
            result.push_back (token);
        i = space == String::npos ? n : space + 1;
    }
    return result;
}

//==============================================================================
String fromCharPointer (const char* pointer, uint64_t n)
{
    if (pointer == nullptr || n == 0)
        return String();
    return String (pointer, static_cast<std::size_t> (n));
}

String fromUtf8Range (const char* start, const char* end)
{
    String s;
    appendUtf8Range (s, start, end);
    return s;
}

String fromUtf8 (const char* text)
{
    return text == nullptr ? String() : String (text);
}

void appendUtf8Range (String& text, const char* start, const char* end)
{
    if (start == nullptr)
        return;
    for (const char* p = start; p < end && *p != 0;)
    {
        // The lead byte tells how many bytes the character has, 0xe2 for example meaning 3. The
        // copy loop stops early at a byte not of the form 10xxxxxx, so a broken sequence does not
        // swallow the next character.
        const auto lead = static_cast<unsigned char> (*p);
        int length = 1;
        if (lead >= 0xf0)
            length = 4;
        else if (lead >= 0xe0)
            length = 3;
        else if (lead >= 0xc0)
            length = 2;
        text += *p++;
        for (int k = 1; k < length && (static_cast<unsigned char> (*p) & 0xc0) == 0x80; ++k)
            text += *p++;
    }
}

void appendUtf8 (String& text, const char* utf8)
{
    if (utf8 != nullptr)
        text += utf8;
}

//==============================================================================
StackArrayStream::StackArrayStream (char* buffer, std::size_t capacity) noexcept
    : begin (buffer)
{
    // The put area leaves out the last byte of the array, which is where c_str can put its
    // terminator when the stream is full.
    setp (buffer, buffer + (capacity > 0 ? capacity - 1 : 0));
}

std::size_t StackArrayStream::size() const noexcept
{
    return static_cast<std::size_t> (pptr() - pbase());
}

// Terminates the text at the current write position without moving it, so writing can go on
// afterwards and overwrites the zero; call it again after further output.
const char* StackArrayStream::c_str() noexcept
{
    *pptr() = 0;
    return begin;
}

// Returning eof tells the writing stream that the character was not stored. A call with eof itself
// carries no character, so it reports success.
StackArrayStream::int_type StackArrayStream::overflow (int_type c)
{
    // The array is full: the character is dropped.
    return traits_type::eq_int_type (c, traits_type::eof()) ? traits_type::not_eof (c) : traits_type::eof();
}

} // namespace StringHelper
} // namespace olv
