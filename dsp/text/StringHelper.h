#pragma once

#include "dsp/common/String.h"
#include "dsp/containers/Vector.h"

#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace olv {

/** Free functions over 8-bit texts (std::string): numbers to text and back
    with fixed rules, searching, case-insensitive comparison, trimming,
    splitting (with a quote-aware tokenizer for the text form of OSC
    messages), quoting, UTF-8 ranges, date texts and a web-address test.

    Conventions: positions are byte indices, -1 when absent. Case-insensitive
    operations fold the ASCII letters A-Z only; white space is the ASCII set
    " \t\n\v\f\r"; every conversion between numbers and text uses the "C"
    locale whatever the process locale is. Functions return copies unless
    their name or comment says "in place". None allocates on a hot path the
    audio thread uses; none is meant for the audio thread. */
namespace StringHelper {

/** A list of texts. Functions over lists accept this and olv::Vector<String>. */
using StringArray = std::vector<String>;

//==============================================================================
// Shared constants (built on first use, thread-safe)

/** The shared empty text. */
const String& emptyString();

/** The shared empty list of texts. */
const StringArray& emptyStringArray();

/** The shared text holding one line feed. */
const String& newLine();

//==============================================================================
// Numbers to text

/** Decimal digits, a leading '-' for negatives, no padding or grouping. */
String toString (short value);
String toString (unsigned short value);
String toString (int value);
String toString (unsigned int value);
String toString (long value);
String toString (unsigned long value);
String toString (long long value);
String toString (unsigned long long value);

/** "true" or "false". */
String toString (bool value);

/** Fixed decimals: for 1 to 6 decimals the value rounded half up to that many
    decimals ("0.50", "-0.00" for -0.001); otherwise, or when the scaled value
    does not fit a 64-bit integer, the stream form with that precision (the
    "%.{decimals}g" form; decimals 0 or below means precision 6). */
String toString (double value, int decimals);

/** As toString (double, decimals), the float promoted to double. */
String toString (float value, int decimals);

/** Six significant digits in the shorter of fixed and exponent notation
    (the "%g" form). */
String toString (double value);

/** As toString (double), the float promoted to double. */
String toString (float value);

/** The printf formatting of the value with the format text, in the "C"
    locale (the decimal point is always '.'). The format must take exactly
    one argument of the value's type (a double for the float form). */
String toString (unsigned int value, const char* format);
String toString (int value, const char* format);
String toString (float value, const char* format);
String toString (double value, const char* format);

/** Lower-case hexadecimal digits, no prefix, no leading zeros ("0" for 0). */
String toHexString (uint32_t value);

/** The value as printf writes it with "%X" (uppercase true) or "%x". */
String toHex (uint32_t value, bool uppercase);

//==============================================================================
// Text to numbers, tests

/** The leading number of the text as strtod reads it in the "C" locale
    (hexadecimal "0x1A" included); 0 when nothing numeric leads the text. */
double toDouble (const String& text);

/** The leading decimal integer of the text (sign and digits, "0x10" gives 0);
    0 when there is none; clamped to the int range. */
int toInt (const String& text);

/** A decimal number (one sign first in the mantissa and one right after the
    'e', at most one '.' before the exponent, digits in the mantissa and
    after an 'e') or "0x" followed by hexadecimal digits. */
bool isNumber (const String& text);

/** isNumber, and the value is a whole number within the 64-bit range. */
bool isInteger (const String& text);

/** isNumber, and the value is a whole number within the unsigned 64-bit range
    (negative values fail). */
bool isUnsignedInteger (const String& text);

/** True for "true" or "1", case ignored. */
bool toBool (const String& text);

/** True for "true", "false", "0" or "1", case ignored. */
bool isBool (const String& text);

/** '0'-'9' give 0-9, 'a'-'f' and 'A'-'F' 10-15, anything else -1. */
int hexDigitValue (char c) noexcept;

/** 16 high + low for two hexadecimal characters; -1 when either is not one. */
int hexPairValue (char high, char low) noexcept;

/** True when the text begins and ends with a double quote, or begins and ends
    with a single quote (a text of one quote character counts). */
bool isQuoted (const String& text);

/** The web-address test: true for a text beginning with "http:", "ftp:" or
    "https:" (case ignored); false for one holding '@' or a space; otherwise
    true when the part before the first '/', after its last '.', has 1 to 3
    characters. */
bool isUrl (const String& text);

/** Byte equality, or ASCII case-insensitive equality. */
bool equals (const String& a, const String& b, bool ignoreCase = false);

//==============================================================================
// Searching

/** First position of sub; -1 when absent or when sub is empty. */
int indexOf (const String& text, const String& sub, bool ignoreCase = false);

/** Last position of sub; -1 when absent or when either text is empty. */
int lastIndexOf (const String& text, const String& sub, bool ignoreCase = false);

/** First position of the byte c, -1 when absent. */
int indexOfChar (const String& text, char c, bool ignoreCase = false);

/** Last position of the byte c, -1 when absent. */
int lastIndexOfChar (const String& text, char c, bool ignoreCase = false);

/** Start positions of every occurrence of sub, overlapping ones included
    (each search starts one byte after the previous find); empty for an
    empty sub. Allocates. */
Vector<uint64_t> indicesOf (const String& text, const String& sub, bool ignoreCase = false);

/** Index of the first element equal to text, -1 when absent. */
int indexOf (const StringArray& list, const String& text, bool ignoreCase = false);
int indexOf (const Vector<String>& list, const String& text, bool ignoreCase = false);

/** True when sub is not empty and occurs in the text (case-sensitive). */
bool contains (const String& text, const String& sub);

/** True when some element equals text. */
bool contains (const StringArray& list, const String& text, bool ignoreCase = false);
bool contains (const Vector<String>& list, const String& text, bool ignoreCase = false);

/** True when some element equals text, case ignored. */
bool containsIgnoreCase (const StringArray& list, const String& text);
bool containsIgnoreCase (const Vector<String>& list, const String& text);

/** True when the byte occurs in the text. */
bool containsChar (const String& text, char c);

/** True when some byte of the set occurs in the text (false for an empty set). */
bool containsAnyOf (const String& text, const String& set);

/** True when every byte of the text is in the set (true for an empty text). */
bool consistsOf (const String& text, const String& set);

/** True when some byte is not white space (false for an empty text). */
bool hasNonSpace (const String& text);

/** True when some element has a byte that is not white space. */
bool anyHasNonSpace (const StringArray& list);
bool anyHasNonSpace (const Vector<String>& list);

/** True when suffix is not empty, not longer than the text and equal to its end. */
bool endsWith (const String& text, const String& suffix);

/** True when the text is not empty and its last byte is c. */
bool endsWithChar (const String& text, char c);

/** As endsWith, case ignored; false for an empty suffix. */
bool endsWithIgnoreCase (const String& text, const String& suffix);

//==============================================================================
// Pieces and edits

/** Bytes [start, min(end, length)); empty when end is not above start or
    start is past the last byte. */
String substring (const String& text, int64_t start, int64_t end);

/** The text after the first sub (from it when includeSub); empty when absent. */
String afterFirst (const String& text, const String& sub, bool includeSub = false, bool ignoreCase = false);

/** The text after the last sub (from it when includeSub); empty when absent. */
String afterLast (const String& text, const String& sub, bool includeSub = false, bool ignoreCase = false);

/** The text before the first sub (through it when includeSub); empty when absent. */
String beforeFirst (const String& text, const String& sub, bool includeSub = false, bool ignoreCase = false);

/** From the first quote character through the second one, both included;
    empty when there are fewer than two. */
String firstQuotedSection (const String& text, char quote);

/** The elements with the separator between them. */
String join (const StringArray& list, const String& separator);
String join (const Vector<String>& list, const String& separator);

/** A copy with the ASCII letters lowered. */
String toLowerCase (const String& text);

/** Lowers the ASCII letters, in place. */
void toLowerCaseInPlace (String& text);

/** Removes white space at both ends, in place. */
void trim (String& text);

/** Removes white space at the start, in place. */
void trimStart (String& text);

/** Removes white space at the end, in place. */
void trimEnd (String& text);

/** A copy without white space at both ends. */
String trimmedCopy (const String& text);

/** A copy between double quotes, unless isQuoted already. */
String quoted (const String& text);

/** A copy wrapped in the quote character, unless isQuoted already. */
String quoted (const String& text, char quote);

/** Wraps the text in the character q unless isQuoted, in place. */
void quoteInPlace (String& text, char q);

/** Removes the first and the last byte when isQuoted, in place. */
void unquote (String& text);

/** A copy without its quotes when isQuoted. */
String unquotedCopy (const String& text);

/** A copy with the byte c in front. Throws olv::Exception when the text
    cannot grow. */
String prepend (const String& text, char c);

/** Replaces every occurrence of oldText, left to right, by newText, going on
    after each inserted text; nothing when oldText is empty. In place. */
void replaceAll (String& text, const String& oldText, const String& newText);

/** Removes every occurrence of sub, in place. */
void removeAll (String& text, const String& sub);

/** Removes every byte c, in place. */
void removeCharacter (String& text, char c);

/** Every byte a becomes b, in place. */
void replaceCharacter (String& text, char a, char b);

/** A copy in which every byte a is b. */
String replacedCharacter (const String& text, char a, char b);

/** Removes the first occurrence of sub, in place; nothing when absent. */
void removeFirst (String& text, const String& sub, bool ignoreCase = false);

/** Removes the last occurrence of sub, in place; nothing when absent. */
void removeLast (String& text, const String& sub, bool ignoreCase = false);

/** Removes the last min(n, length) bytes, in place. */
void removeLastBytes (String& text, uint64_t n);

/** Removes the first min(n, length) bytes, in place. */
void removeFirstCharacters (String& text, uint64_t n);

/** A copy without its last byte when that byte is c. */
String withoutTrailingChar (const String& text, char c);

/** A copy from which, while it ends with the suffix, the suffix is removed. */
String stripSuffixes (const String& text, const String& suffix);

/** The text followed by floor((maxLength - length) / pad length) copies of
    pad; the text alone when it is longer than maxLength or pad is empty. */
String paddedRight (const String& text, uint64_t maxLength, const String& pad);

/** A copy truncated to n bytes, or extended with copies of fill (the zero
    byte by default). Throws olv::Exception when the text cannot grow. */
String resize (const String& text, uint64_t n);
String resize (const String& text, uint64_t n, char fill);

/** Removes element i; false when i is out of range. */
bool removeAt (StringArray& list, uint64_t i);
bool removeAt (Vector<String>& list, uint64_t i);

//==============================================================================
// Splitting (each gives a list; the empty text gives an empty list)

/** The tokens between occurrences of the byte c; empty tokens are dropped
    unless keepEmpty (then the one after a final separator stays too). */
StringArray split (const String& text, char c, bool keepEmpty = false);

/** The tokens between occurrences of the separator text (searched as a whole,
    the next search starting after it); as split (text, c, keepEmpty). An
    empty separator gives the text as its only token. */
StringArray split (const String& text, const String& separator, bool keepEmpty = false);
StringArray split (const String& text, const char* separator, bool keepEmpty = false);
StringArray split (const String& text, const std::ostringstream& separator, bool keepEmpty = false);

/** Splits at spaces, keeping quoted sections whole. A quote character opens a
    section only where a token starts and the section runs to the next quote
    character (both kept); anywhere else a quote is an ordinary byte. Tokens
    are trimmed of white space; empty ones are dropped. No byte is lost:
    "/msg x'y z'" gives "/msg", "x'y", "z'". */
StringArray splitQuoted (const String& text, char quote);

//==============================================================================
// UTF-8 and raw characters

/** A text of exactly n bytes (zero bytes included). */
String fromCharPointer (const char* pointer, uint64_t n);

/** The bytes from start up to end, stopping early at a zero byte; a
    multi-byte character that begins before end is taken whole (its
    continuation bytes are read while they are continuation bytes). */
String fromUtf8Range (const char* start, const char* end);

/** The bytes of a zero-terminated UTF-8 text (null gives the empty text). */
String fromUtf8 (const char* text);

/** Appends fromUtf8Range (start, end) to the text. */
void appendUtf8Range (String& text, const char* start, const char* end);

/** Appends fromUtf8 (utf8) to the text. */
void appendUtf8 (String& text, const char* utf8);

//==============================================================================
// Dates and clocks (local time)

/** Milliseconds since 1970 (UTC): the library's millisecond counter plus an
    offset from the system clock, taken at the first call and again when the
    counter wraps. */
int64_t currentTimeInMilliseconds();

/** The date and time text of a time in ms since 1970, broken down in local
    time from 2 January 1970 to the end of 2037 and as universal time by the
    Julian day number outside. With the date: [weekday "_" or " - "] day
    "_" or "/" month "_" or "/" year; then "_" or " - " when the time follows.
    With the time: hh:mm, or hh"h"mm"m"ss"s" with seconds. Two digits for all
    but the year, e.g. "05/03/2024 - 14h07m09s". */
String formatTime (int64_t timeMs, bool withDate, bool withTime, bool withSeconds,
                   bool withWeekday, bool underscores);

/** "Sun" to "Sat" for a time in ms since 1970 (same breakdown as formatTime). */
String getWeekdayName (int64_t timeMs);

/** Milliseconds since 1970 of a local date and time (month 1-12): years 1971
    to 2037 through mktime (0 when it fails), other years as universal time
    by the Julian day number. */
int64_t timeFromDate (int year, int month, int day, int hours, int minutes,
                      int seconds, int milliseconds);

//==============================================================================
/** A stream buffer writing into a caller's fixed character array (output
    only); what does not fit is dropped. Use it with a std::ostream imbued
    with the classic locale. */
class StackArrayStream : public std::streambuf
{
public:
    /** Writes into buffer[0 .. capacity - 1], keeping one byte for a final zero. */
    StackArrayStream (char* buffer, std::size_t capacity) noexcept;

    /** Number of characters written so far. */
    std::size_t size() const noexcept;

    /** Stores the final zero after the written characters and returns the buffer. */
    const char* c_str() noexcept;

protected:
    int_type overflow (int_type c) override;

private:
    char* begin;
};

} // namespace StringHelper
} // namespace olv
