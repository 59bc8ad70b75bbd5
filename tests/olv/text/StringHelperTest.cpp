// Tests of dsp/text/StringHelper.h: conversions, tests, searching, edits,
// splitting and UTF-8 ranges. Expected values are worked out by hand from the
// rules, or come from Python (fixtures/decimal-fallback.csv).

#include "dsp/text/StringHelper.h"

#include "dsp/common/Exception.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace SH = olv::StringHelper;
using Tokens = std::vector<std::string>;

namespace {

/** Switches the C and C++ global locales to a comma-decimal locale while it lives. */
class GermanLocale
{
public:
    GermanLocale()
    {
        // The pointer returned by setlocale may be overwritten by the next call, so the name is
        // copied before the switch.
        previousC = std::setlocale (LC_ALL, nullptr);
        available = std::setlocale (LC_ALL, "de_DE.UTF-8") != nullptr;
        // std::locale throws for a name the system lacks, so the C++ side is switched only after
        // the C call has succeeded.
        if (available)
            previousCpp = std::locale::global (std::locale ("de_DE.UTF-8"));
    }
    ~GermanLocale()
    {
        if (available)
            std::locale::global (previousCpp);
        // Setting a named C++ global locale also sets the C locale, so the C locale has to be
        // restored last; in the other order the C++ call could replace it again.
        std::setlocale (LC_ALL, previousC.c_str());
    }
    // False when the system lacks the locale. The object then changes nothing, so a test that
    // depends on comma decimals has to check this first.
    bool available = false;

private:
    std::string previousC;
    std::locale previousCpp;
};

} // namespace

//==============================================================================
TEST (StringHelper, IntegersToDecimalText)
{
    EXPECT_EQ (SH::toString (0), "0");
    EXPECT_EQ (SH::toString (20), "20");
    EXPECT_EQ (SH::toString (-7), "-7");
    // The minimum has no positive counterpart in its own type, so a conversion that first negates
    // the value would overflow here.
    EXPECT_EQ (SH::toString (std::numeric_limits<int>::min()), "-2147483648");
    EXPECT_EQ (SH::toString (std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ (SH::toString (std::numeric_limits<uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ (SH::toString (static_cast<uint16_t> (65535)), "65535");
    EXPECT_EQ (SH::toString (static_cast<int16_t> (-32768)), "-32768");
    EXPECT_EQ (SH::toString (4000000000u), "4000000000");
    // A bool gives a word, not the 1 or 0 that promotion to int would print.
    EXPECT_EQ (SH::toString (true), "true");
    EXPECT_EQ (SH::toString (false), "false");
}

TEST (StringHelper, HexText)
{
    EXPECT_EQ (SH::toHexString (0), "0");
    EXPECT_EQ (SH::toHexString (255), "ff");
    EXPECT_EQ (SH::toHexString (0x1000), "1000");
    // This literal does not fit a 32-bit int and is therefore unsigned; the text is lower case,
    // without a prefix or sign extension.
    EXPECT_EQ (SH::toHexString (0xdeadbeef), "deadbeef");
}

TEST (StringHelper, FixedDecimalsRoundHalfUp)
{
    struct Case { const char* name; double value; int decimals; const char* expected; };
    // Ties round away from zero: 0.125 scales to 12.5 and gives 0.13, and -2.75 scales to -27.5
    // and gives -2.8. Both values are exact in binary, so they are true ties. A carry can lengthen
    // the integer part, as 9.96 becomes 10.0. A small negative value keeps its minus sign even
    // when its digits all round to zero, while -0.0, which compares equal to 0, prints none.
    const Case cases[] = {
        { "pads zeros", 0.5, 2, "0.50" },
        { "half up", 0.125, 2, "0.13" },
        { "negative tiny keeps its sign", -0.001, 2, "-0.00" },
        { "zero", 0.0, 3, "0.000" },
        { "negative zero has no sign", -0.0, 1, "0.0" },
        { "integer part", 1234.5678, 3, "1234.568" },
        { "negative", -2.75, 1, "-2.8" },
        { "six decimals", 3.14159265, 6, "3.141593" },
        { "one decimal", 9.96, 1, "10.0" },
        // 9e16 * 100 = 9e18 is still below 2^63: the digit path.
        { "largest digit path", 9e16, 2, "90000000000000000.00" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (SH::toString (c.value, c.decimals), c.expected);
    }
    EXPECT_EQ (SH::toString (0.5f, 2), "0.50");
}

TEST (StringHelper, StreamFallbackMatchesPrintfG)
{
    // Values with no decimals, more than 6, beyond 1e20, or whose scaled value
    // reaches 2^63 (1e17 with 2 decimals used to overflow the integer path).
    std::ifstream in (ORVEL_TEST_SOURCE_DIR "/fixtures/decimal-fallback.csv");
    ASSERT_TRUE (in.is_open());
    std::string line;
    // The first line is read and dropped, so a fixture without a heading row would lose one case.
    std::getline (in, line);
    int rows = 0;
    while (std::getline (in, line))
    {
        std::istringstream row (line);
        std::string value, decimals, expected;
        std::getline (row, value, ',');
        std::getline (row, decimals, ',');
        // No delimiter is given for the last field, so the expected text is the whole rest of the
        // line.
        std::getline (row, expected);
        SCOPED_TRACE (line);
        // strtod follows the C locale, so this parse relies on no earlier test having left a
        // comma-decimal locale in force.
        EXPECT_EQ (SH::toString (std::strtod (value.c_str(), nullptr), std::stoi (decimals)), expected);
        ++rows;
    }
    // A fixture with nothing after its first line would compare nothing and still pass without
    // this check.
    EXPECT_GT (rows, 0);
}

TEST (StringHelper, ShortestFormAndPrintfFormats)
{
    EXPECT_EQ (SH::toString (0.1), "0.1");
    // Without a format the text has six significant digits, as with %g, so 1234567 loses its last
    // digit and the text cannot be read back to the same value.
    EXPECT_EQ (SH::toString (1234567.0), "1.23457e+06");
    EXPECT_EQ (SH::toString (0.5f), "0.5");
    EXPECT_EQ (SH::toString (2.5, "%.3f"), "2.500");
    EXPECT_EQ (SH::toString (0.25f, "%.3f"), "0.250");
    EXPECT_EQ (SH::toString (42, "%05d"), "00042");
    EXPECT_EQ (SH::toString (42u, "%x"), "2a");
    // One digit, the point and 300 decimals make 302 characters.
    EXPECT_EQ (SH::toString (1.0, "%.300f").size(), 302u); // longer than any stack buffer
}

TEST (StringHelper, NumbersAndTextIgnoreTheProcessLocale)
{
    GermanLocale german;
    // A failed assertion returns from the test body, and the destructor of german still restores
    // both locales on the way out.
    ASSERT_TRUE (german.available) << "de_DE.UTF-8 is missing: run scripts/install-deps";
    char probe[16];
    std::snprintf (probe, sizeof (probe), "%.1f", 0.5);
    ASSERT_STREQ (probe, "0,5"); // the locale is really in force

    EXPECT_EQ (SH::toString (0.5, "%.2f"), "0.50");
    EXPECT_EQ (SH::toString (1.5f, "%.1f"), "1.5");
    EXPECT_EQ (SH::toString (1.5), "1.5");
    // These two calls leave the digit path, the first by its size and the second by its 7
    // decimals, so the stream fallback is checked under the comma locale as well.
    EXPECT_EQ (SH::toString (1e21, 2), "1e+21");
    EXPECT_EQ (SH::toString (0.0, 7), "0");
    // German number style groups thousands, so a stream using the global C++ locale could print
    // 1.234.567 here.
    EXPECT_EQ (SH::toString (1234567, "%d"), "1234567");
    // A parser that followed the German locale would stop at the point and return 1.
    EXPECT_DOUBLE_EQ (SH::toDouble ("1.5"), 1.5);
    EXPECT_DOUBLE_EQ (SH::toDouble ("-2.25e2"), -225.0);
    EXPECT_TRUE (SH::isInteger ("3.0"));
    EXPECT_FALSE (SH::isInteger ("3.5"));
}

//==============================================================================
TEST (StringHelper, TextToNumbers)
{
    EXPECT_DOUBLE_EQ (SH::toDouble ("0x1A"), 26.0);
    EXPECT_DOUBLE_EQ (SH::toDouble ("  2.5abc"), 2.5);
    EXPECT_DOUBLE_EQ (SH::toDouble ("abc"), 0.0);
    EXPECT_EQ (SH::toInt ("0x10"), 0);
    EXPECT_EQ (SH::toInt ("-42xyz"), -42);
    EXPECT_EQ (SH::toInt ("12.9"), 12);
    EXPECT_EQ (SH::toInt (""), 0);
    // Too large a value is clamped to the int limit; keeping only the low 32 bits would give
    // 1215752191.
    EXPECT_EQ (SH::toInt ("99999999999"), std::numeric_limits<int>::max());
}

TEST (StringHelper, NumberTest)
{
    struct Case { const char* text; bool number; };
    const Case cases[] = {
        { "5", true }, { "-.5", true }, { "+1.25", true }, { "1e5", true }, { "1e-5", true },
        { "1E+5", true }, { ".5e3", true }, { "0x1A", true }, { "0x", true }, { "0xff", true },
        // A sign only first in the mantissa or right after the 'e'.
        { "5-3", false }, { "2024-05", false }, { "5-", false }, { "1e5-", false }, { "--5", false },
        { "+-5", false }, { "1e", false }, { ".", false }, { "+", false }, { "1.2.3", false },
        { "0x1G", false }, { "", false }, { "e5", false }, { "1e2e3", false }, { "1.5e2.5", false },
        { " 5", false }, { "5 ", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (SH::isNumber (c.text), c.number);
    }
}

TEST (StringHelper, IntegerTests)
{
    struct Case { const char* text; bool integer; bool unsignedInteger; };
    // The value decides, not the spelling, so "3.0" and "0x1A" count as integers. Values are
    // compared as doubles, which is why the largest int64 fails isInteger: its digits round up to
    // 2^63. The smallest int64 is exactly -2^63 and passes, and 2^64 is one past the unsigned
    // range.
    const Case cases[] = {
        { "3.0", true, true }, { "3.5", false, false }, { "-3", true, false }, { "0", true, true },
        { "0x1A", true, true }, { "1e30", false, false }, { "-1e30", false, false },
        { "9223372036854775807", false, true },  // 2^63 as a double: beyond int64, within uint64
        { "-9223372036854775808", true, false }, { "18446744073709551616", false, false },
        { "1e300", false, false }, { "abc", false, false }, { "5-3", false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (SH::isInteger (c.text), c.integer);
        EXPECT_EQ (SH::isUnsignedInteger (c.text), c.unsignedInteger);
    }
}

TEST (StringHelper, BoolsHexDigitsAndQuotes)
{
    EXPECT_TRUE (SH::toBool ("TRUE"));
    EXPECT_TRUE (SH::toBool ("1"));
    EXPECT_FALSE (SH::toBool ("yes"));
    // The text is compared untrimmed, so one leading space makes it false.
    EXPECT_FALSE (SH::toBool (" true"));
    // toBool returns false for "yes" as well, so a caller needs isBool to tell a real false from
    // text that is no bool.
    EXPECT_TRUE (SH::isBool ("0"));
    EXPECT_TRUE (SH::isBool ("False"));
    EXPECT_FALSE (SH::isBool ("2"));

    EXPECT_EQ (SH::hexDigitValue ('7'), 7);
    EXPECT_EQ (SH::hexDigitValue ('b'), 11);
    EXPECT_EQ (SH::hexDigitValue ('F'), 15);
    EXPECT_EQ (SH::hexDigitValue ('g'), -1);
    EXPECT_EQ (SH::hexPairValue ('f', 'F'), 255);
    EXPECT_EQ (SH::hexPairValue ('1', 'z'), -1);

    EXPECT_TRUE (SH::isQuoted ("\"a\""));
    EXPECT_TRUE (SH::isQuoted ("'a'"));
    // A lone quote passes because it is both the first and the last character.
    EXPECT_TRUE (SH::isQuoted ("'"));
    EXPECT_FALSE (SH::isQuoted ("\"a'"));
    EXPECT_FALSE (SH::isQuoted (""));
    EXPECT_EQ (SH::quoted ("a b"), "\"a b\"");
    // Text already quoted with either kind is returned as it is, whichever quote is asked for, so
    // quoting twice does not nest.
    EXPECT_EQ (SH::quoted ("'a b'"), "'a b'");
    EXPECT_EQ (SH::quoted ("x", '\''), "'x'");
    EXPECT_EQ (SH::quoted ("\"x\"", '\''), "\"x\"");
    std::string q = "v";
    SH::quoteInPlace (q, '\'');
    EXPECT_EQ (q, "'v'");
    SH::unquote (q);
    EXPECT_EQ (q, "v");
    EXPECT_EQ (SH::unquotedCopy ("\"\""), "");
    // A quote at one end only is kept: removal needs the matching pair.
    EXPECT_EQ (SH::unquotedCopy ("x\""), "x\"");
}

TEST (StringHelper, WebAddressTest)
{
    struct Case { const char* text; bool url; };
    // Two routes lead to true. A scheme such as "http:" or "ftp:" is enough by itself, in either
    // letter case. Without one, the part before the '/' decides: here it passes with two or three
    // letters after its last dot, and fails with none or four, or with a space or '@' in it.
    const Case cases[] = {
        { "www.example.com", false },           // no '/' after the host name
        { "www.example.com/index.html", true },
        { "example.de/a", true },
        { "example.info/a", false },            // four letters after the last dot
        { "example./a", false },                // nothing after the dot
        { "HTTPS://x", true },
        { "ftp:anything at all", true },
        { "http://u@h/x", true },               // the scheme decides first
        { "user@example.com/x", false },
        { "exa mple.com/x", false },
        { "noslash", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (SH::isUrl (c.text), c.url);
    }
}

TEST (StringHelper, CaseFoldsAsciiLettersOnly)
{
    EXPECT_TRUE (SH::equals ("ABC", "abc", true));
    EXPECT_FALSE (SH::equals ("ABC", "abc", false));
    // The two bytes of "É" (C3 89) and of "é" (C3 A9) are no ASCII letters.
    EXPECT_FALSE (SH::equals ("\xC3\x89", "\xC3\xA9", true));
    // Bytes outside ASCII pass through unchanged, which keeps the two-byte UTF-8 sequence intact.
    EXPECT_EQ (SH::toLowerCase ("AbC\xC3\x89Z"), "abc\xC3\x89z");
    GermanLocale german;
    // The expected text is the same with or without the German locale, so its availability is not
    // asserted here.
    EXPECT_EQ (SH::toLowerCase ("\xC9"), "\xC9"); // Latin-1 É stays
}

//==============================================================================
TEST (StringHelper, Searching)
{
    EXPECT_EQ (SH::indexOf ("hello", "l"), 2);
    // An empty search text is never found, whereas std::string::find would report 0. The calls to
    // contains, containsAnyOf and endsWith below follow the same rule.
    EXPECT_EQ (SH::indexOf ("hello", ""), -1);
    EXPECT_EQ (SH::indexOf ("HeLLo", "ll", true), 2);
    EXPECT_EQ (SH::indexOf ("HeLLo", "ll"), -1);
    EXPECT_EQ (SH::lastIndexOf ("abcabc", "bc"), 4);
    EXPECT_EQ (SH::lastIndexOf ("aaaa", "aa"), 2);
    EXPECT_EQ (SH::lastIndexOf ("", "a"), -1);
    // An exact search would give 0; folding also accepts the "ab" at 2, which lies further right.
    EXPECT_EQ (SH::lastIndexOf ("ABab", "AB", true), 2);
    EXPECT_EQ (SH::indexOfChar ("a/b/c", '/'), 1);
    EXPECT_EQ (SH::lastIndexOfChar ("a/b/c", '/'), 3);
    EXPECT_EQ (SH::indexOfChar ("abC", 'c', true), 2);
    EXPECT_EQ (SH::lastIndexOfChar ("xyz", 'q'), -1);

    // The search goes on one byte after the start of each match, so matches may overlap.
    // replaceAll differs: it continues behind the match and turns "aaaa" into "bb".
    const auto overlapping = SH::indicesOf ("aaaa", "aa");
    ASSERT_EQ (overlapping.size(), 3u);
    EXPECT_EQ (overlapping[0], 0u);
    EXPECT_EQ (overlapping[1], 1u);
    EXPECT_EQ (overlapping[2], 2u);
    EXPECT_TRUE (SH::indicesOf ("abc", "").empty());
    EXPECT_EQ (SH::indicesOf ("AbAB", "ab", true).size(), 2u);

    EXPECT_TRUE (SH::contains ("abc", "bc"));
    EXPECT_FALSE (SH::contains ("abc", ""));
    EXPECT_TRUE (SH::containsChar ("abc", 'c'));
    EXPECT_TRUE (SH::containsAnyOf ("abc", "xyc"));
    EXPECT_FALSE (SH::containsAnyOf ("abc", ""));
    // Empty text holds no byte outside the set and so passes.
    EXPECT_TRUE (SH::consistsOf ("", "ab"));
    EXPECT_TRUE (SH::consistsOf ("abba", "ab"));
    EXPECT_FALSE (SH::consistsOf ("abc", "ab"));
    EXPECT_FALSE (SH::hasNonSpace (" \t\r\n"));
    EXPECT_FALSE (SH::hasNonSpace (""));
    EXPECT_TRUE (SH::hasNonSpace ("  x "));

    EXPECT_TRUE (SH::endsWith ("file.txt", ".txt"));
    EXPECT_FALSE (SH::endsWith ("file.txt", ""));
    // The suffix is longer than the text, so the lengths have to be compared before they are
    // subtracted: the unsigned difference would wrap.
    EXPECT_FALSE (SH::endsWith ("t", "txt"));
    EXPECT_TRUE (SH::endsWithIgnoreCase ("FILE.TXT", ".txt"));
    EXPECT_FALSE (SH::endsWithIgnoreCase ("a", ""));
    EXPECT_TRUE (SH::endsWithChar ("ab", 'b'));
    EXPECT_FALSE (SH::endsWithChar ("", 'b'));
}

TEST (StringHelper, ListsOfBothKinds)
{
    const std::vector<std::string> names = { "Alpha", "beta", "  " };
    // The same functions are called with standard vectors and with the library's own list and
    // string types, so a change to them has to compile and behave alike for both.
    olv::Vector<olv::String> same;
    for (const auto& n : names)
        same.push_back (n);

    EXPECT_EQ (SH::indexOf (names, "beta"), 1);
    EXPECT_EQ (SH::indexOf (same, "ALPHA", true), 0);
    EXPECT_EQ (SH::indexOf (same, "ALPHA"), -1);
    EXPECT_TRUE (SH::contains (same, "beta"));
    EXPECT_TRUE (SH::containsIgnoreCase (names, "BETA"));
    EXPECT_FALSE (SH::contains (names, "gamma"));
    EXPECT_TRUE (SH::anyHasNonSpace (same));
    EXPECT_FALSE (SH::anyHasNonSpace (std::vector<std::string> { " ", "" }));
    EXPECT_EQ (SH::join (names, ","), "Alpha,beta,  ");
    EXPECT_EQ (SH::join (same, "; "), "Alpha; beta;   ");
    EXPECT_EQ (SH::join (std::vector<std::string>(), ","), "");

    auto copy = names;
    EXPECT_TRUE (SH::removeAt (copy, 0));
    // Two elements are left, so index 2 is one past the end: the call reports false and leaves the
    // list alone.
    EXPECT_FALSE (SH::removeAt (copy, 2));
    EXPECT_EQ (copy, (Tokens { "beta", "  " }));
    EXPECT_TRUE (SH::removeAt (same, 2));
    EXPECT_EQ (same.size(), 2u);
}

TEST (StringHelper, PiecesAndEdits)
{
    // The last argument is an end index, not a length: std::string::substr with the same numbers
    // would give "bcd". An end beyond the text is clamped, and a start equal to the size gives
    // empty text.
    EXPECT_EQ (SH::substring ("abcdef", 1, 3), "bc");
    EXPECT_EQ (SH::substring ("abcdef", 4, 100), "ef");
    EXPECT_EQ (SH::substring ("abcdef", 3, 3), "");
    EXPECT_EQ (SH::substring ("abcdef", 6, 8), "");

    EXPECT_EQ (SH::afterFirst ("a.b.c", "."), "b.c");
    EXPECT_EQ (SH::afterFirst ("a.b.c", ".", true), ".b.c");
    // A missing separator gives empty text, not the whole input, and beforeFirst does the same. A
    // caller who wants the input back has to look for the separator first.
    EXPECT_EQ (SH::afterFirst ("a.b.c", "/"), "");
    EXPECT_EQ (SH::afterLast ("a.b.c", "."), "c");
    // The first flag keeps the separator in the result and the second ignores letter case.
    EXPECT_EQ (SH::afterLast ("aXbxc", "x", false, true), "c");
    EXPECT_EQ (SH::beforeFirst ("a.b.c", "."), "a");
    EXPECT_EQ (SH::beforeFirst ("a.b.c", ".", true), "a.");
    EXPECT_EQ (SH::beforeFirst ("abc", "/"), "");

    // The quotes stay part of the result, and a section that is never closed counts as none.
    EXPECT_EQ (SH::firstQuotedSection ("x 'a b' 'c'", '\''), "'a b'");
    EXPECT_EQ (SH::firstQuotedSection ("x 'a", '\''), "");

    std::string t = "  \t a b \n";
    SH::trimStart (t);
    EXPECT_EQ (t, "a b \n");
    SH::trimEnd (t);
    EXPECT_EQ (t, "a b");
    EXPECT_EQ (SH::trimmedCopy (" \v\f x \r"), "x");

    EXPECT_EQ (SH::prepend ("bc", 'a'), "abc");

    struct Replace { const char* name; const char* text; const char* oldText; const char* newText; const char* expected; };
    // The search resumes behind the inserted text and never inside it, so replacing "a" by "aa" in
    // "aaa" ends at six letters instead of running on. An empty old text would match everywhere,
    // so it changes nothing.
    const Replace replacements[] = {
        { "grows without looping", "aaa", "a", "aa", "aaaaaa" },
        { "left to right", "aaaa", "aa", "b", "bb" },
        { "empty old text", "abc", "", "x", "abc" },
        { "removes", "a-b-c", "-", "", "abc" },
        { "inserted text holds the old one", "xyx", "x", "xx", "xxyxx" },
    };
    for (const auto& r : replacements)
    {
        SCOPED_TRACE (r.name);
        std::string s = r.text;
        SH::replaceAll (s, r.oldText, r.newText);
        EXPECT_EQ (s, r.expected);
    }

    std::string r = "a,b,,c";
    SH::removeCharacter (r, ',');
    EXPECT_EQ (r, "abc");
    r = "one two one";
    SH::removeAll (r, "one");
    EXPECT_EQ (r, " two ");
    r = "a/b/c";
    SH::replaceCharacter (r, '/', '\\');
    EXPECT_EQ (r, "a\\b\\c");
    EXPECT_EQ (SH::replacedCharacter ("a.b", '.', '_'), "a_b");

    r = "abcABCabc";
    SH::removeFirst (r, "abc");
    EXPECT_EQ (r, "ABCabc");
    SH::removeLast (r, "abc", true);
    EXPECT_EQ (r, "ABC");
    SH::removeLast (r, "zz");
    EXPECT_EQ (r, "ABC");
    SH::removeLastBytes (r, 2);
    EXPECT_EQ (r, "A");
    // A count above the length empties the text; subtracting it unchecked from the unsigned size
    // would wrap.
    SH::removeLastBytes (r, 10);
    EXPECT_EQ (r, "");

    EXPECT_EQ (SH::withoutTrailingChar ("path/", '/'), "path");
    EXPECT_EQ (SH::withoutTrailingChar ("path", '/'), "path");
    EXPECT_EQ (SH::stripSuffixes ("a.txt.txt.txt", ".txt"), "a");
    // Suffixes are stripped repeatedly, and an empty one would always match without shortening the
    // text, so it has to be ruled out first.
    EXPECT_EQ (SH::stripSuffixes ("abc", ""), "abc");

    // Only whole copies of the padding are added: two take the length from 2 to 6, and a third
    // would pass 7. The result may therefore stay shorter than the width asked for.
    EXPECT_EQ (SH::paddedRight ("ab", 7, "xy"), "abxyxy");
    EXPECT_EQ (SH::paddedRight ("abcdefgh", 7, "xy"), "abcdefgh");
    // Empty padding can never reach the width, so the text comes back as it is.
    EXPECT_EQ (SH::paddedRight ("ab", 7, ""), "ab");
    EXPECT_EQ (SH::paddedRight ("ab", 2, "x"), "ab");

    EXPECT_EQ (SH::resize ("abcdef", 3), "abc");
    // The default fill is the zero byte. The expected string needs its explicit length, as it
    // would otherwise end at the first zero.
    EXPECT_EQ (SH::resize ("ab", 4), std::string ("ab\0\0", 4));
    EXPECT_EQ (SH::resize ("ab", 4, ' '), "ab  ");
}

TEST (StringHelper, GrowthFailureBecomesLibraryException)
{
    // A text beyond std::string's max_size: length_error, reported as an
    // olv::Exception carrying the standard text.
    const std::string s = "ab";
    EXPECT_THROW (SH::resize (s, std::numeric_limits<uint64_t>::max()), olv::Exception);
    EXPECT_THROW (SH::resize (s, std::numeric_limits<uint64_t>::max(), 'x'), olv::Exception);
    // EXPECT_THROW does not hand over the exception, so the call is repeated to inspect it. If
    // nothing were thrown this block would pass unnoticed, which the checks above rule out.
    try
    {
        SH::resize (s, std::numeric_limits<uint64_t>::max(), 'x');
    }
    catch (const olv::Exception& e)
    {
        // The location is the one recorded where the library throws, so moving that code means
        // updating the expected position.
        EXPECT_EQ (e.getLocation().getFileName(), "OrvelDspString.cpp");
        EXPECT_EQ (e.getLocation().getLine(), 914u);
    }
}

//==============================================================================
TEST (StringHelper, SplitAtByteOrText)
{
    struct Case { const char* name; const char* text; const char* separator; bool keepEmpty; Tokens expected; };
    // With empty tokens kept, k separators give k + 1 pieces, so "//" gives three; an empty source
    // is the exception and gives none. The search resumes behind a whole separator: in "a:::b" the
    // first two colons are used up and ":b" remains.
    const Case cases[] = {
        { "drops empty tokens", "/a//b", "/", false, { "a", "b" } },
        { "keeps empty tokens", "/a//b", "/", true, { "", "a", "", "b" } },
        { "keeps the piece after a final separator", "a\n", "\n", true, { "a", "" } },
        { "drops it otherwise", "a\n", "\n", false, { "a" } },
        { "whole separator text", "a::b:c", "::", false, { "a", "b:c" } },
        { "separator text searched after the previous one", "a:::b", "::", true, { "a", ":b" } },
        { "only separators", "//", "/", true, { "", "", "" } },
        { "no separator", "abc", "/", false, { "abc" } },
        { "empty source", "", "/", true, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (SH::split (c.text, std::string (c.separator), c.keepEmpty), c.expected);
        EXPECT_EQ (SH::split (c.text, c.separator, c.keepEmpty), c.expected);
        // The single-character overload can stand in only for a separator of one byte, so "::"
        // skips this comparison.
        if (std::string (c.separator).size() == 1)
        {
            EXPECT_EQ (SH::split (c.text, c.separator[0], c.keepEmpty), c.expected);
        }
    }
    std::ostringstream separator;
    separator << ", ";
    EXPECT_EQ (SH::split ("x, y, z", separator), (Tokens { "x", "y", "z" }));
}

TEST (StringHelper, SplitQuotedKeepsEveryByte)
{
    struct Case { const char* name; const char* text; Tokens expected; };
    // A quote opens a section only at the start of the text or after a space, and only if it is
    // closed later; otherwise it is an ordinary byte. The closing quote ends the token at once, so
    // "'a b'c" gives two. A tab does not separate words: it stays inside "/a\t'b", though one at
    // the end of a word is dropped. Quotes remain in the tokens.
    const Case cases[] = {
        { "quoted section", "/foo 'a b' 3", { "/foo", "'a b'", "3" } },
        { "quote inside a word is ordinary", "/msg x'y z'", { "/msg", "x'y", "z'" } },
        { "section after a word with a quote", "/name l'a 'b c'", { "/name", "l'a", "'b c'" } },
        { "unclosed quote", "/a 'b c", { "/a", "'b", "c" } },
        { "runs of spaces and tabs", "  /a   b\t ", { "/a", "b" } },
        { "section right after a tab", "/a\t'b c'", { "/a\t'b", "c'" } },
        { "empty section", "/a '' b", { "/a", "''", "b" } },
        { "section glued to the next word", "'a b'c d", { "'a b'", "c", "d" } },
        { "only spaces", "   ", {} },
        { "empty", "", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (SH::splitQuoted (c.text, '\''), c.expected);
    }
    EXPECT_EQ (SH::splitQuoted ("/s \"x y\"", '"'), (Tokens { "/s", "\"x y\"" }));
}

//==============================================================================
TEST (StringHelper, RawAndUtf8Ranges)
{
    const char bytes[] = { 'a', 0, 'b' };
    // The zero byte has to survive, so the count sets the length and not a terminator.
    // fromUtf8Range below differs and stops at a zero byte before its end pointer.
    EXPECT_EQ (SH::fromCharPointer (bytes, 3), std::string (bytes, 3));
    EXPECT_EQ (SH::fromCharPointer (bytes, 0), "");

    const char* text = "a\xC3\xA9z"; // a, é (2 bytes), z
    EXPECT_EQ (SH::fromUtf8Range (text, text + 2), "a\xC3\xA9"); // é begins before the end: taken whole
    EXPECT_EQ (SH::fromUtf8Range (text, text + 4), "a\xC3\xA9z");
    EXPECT_EQ (SH::fromUtf8Range (text, text + 1), "a");
    const char withZero[] = { 'x', 0, 'y' };
    EXPECT_EQ (SH::fromUtf8Range (withZero, withZero + 3), "x");
    const char* euro = "\xE2\x82\xAC!";
    // The end lies after the first of three bytes, and the other two are still read. Memory behind
    // the end pointer must therefore hold the rest of a character that begins before it.
    EXPECT_EQ (SH::fromUtf8Range (euro, euro + 1), "\xE2\x82\xAC");
    EXPECT_EQ (SH::fromUtf8 (text), text);
    EXPECT_EQ (SH::fromUtf8 (nullptr), "");

    std::string s = ">";
    SH::appendUtf8Range (s, euro, euro + 4);
    SH::appendUtf8 (s, "<");
    EXPECT_EQ (s, ">\xE2\x82\xAC!<");
}

TEST (StringHelper, SharedConstants)
{
    EXPECT_EQ (SH::emptyString(), "");
    // Equal addresses show that one shared object is returned by reference, not a new string for
    // each call.
    EXPECT_EQ (&SH::emptyString(), &SH::emptyString());
    EXPECT_TRUE (SH::emptyStringArray().empty());
    EXPECT_EQ (SH::newLine(), "\n");
}

TEST (StringHelper, StackArrayStreamDropsWhatDoesNotFit)
{
    char buffer[8];
    SH::StackArrayStream sink (buffer, sizeof (buffer));
    std::ostream os (&sink);
    // A new stream takes the global locale, so the classic one is set to fix the decimal point and
    // keep digit grouping out.
    os.imbue (std::locale::classic());
    os << 1.5 << "|" << 12345678;
    // One of the 8 bytes is reserved for the terminator: "1.5|" takes four of the other seven,
    // "123" takes three, and the remaining digits are dropped.
    EXPECT_EQ (sink.size(), 7u);
    EXPECT_STREQ (sink.c_str(), "1.5|123");
}
