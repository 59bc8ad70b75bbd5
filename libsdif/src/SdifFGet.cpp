// The lexer of the chunk grammar: characters from a stream or a text (a
// carriage return reads as a line feed), tokens ended by the reserved
// characters , ; { } : and signatures of exactly four characters.
#include "libsdif/src/SdifInternal.h"

#include <cctype>

namespace
{
// End of file is negative and has no character, so SdifEofChar takes its place in messages.
int printable (int c)
{
    return c < 0 ? SdifEofChar : c;
}
}

// Reads from the text when there is one, else from the stream. Only stream reads move the file's
// pos; a text keeps its own.
int SdifTextGetc (SdifTextIn& in)
{
    int c;
    if (in.text != nullptr)
    {
        if (in.text->pos >= in.text->str.size())
            return EOF;
        // The cast keeps byte 0xFF at 255; as a signed char it would be -1 and look like EOF.
        c = static_cast<unsigned char> (in.text->str[in.text->pos++]);
    }
    else
    {
        if (in.stream == nullptr)
            return EOF;
        c = std::getc (in.stream);
        if (c == EOF)
            return EOF;
        if (in.file != nullptr)
            ++in.file->pos;
    }
    // A CR LF pair therefore arrives as two line feeds, which count as plain white space.
    return c == '\r' ? '\n' : c;
}

void SdifTextUngetc (SdifTextIn& in, int c)
{
    if (c == EOF)
        return;
    if (in.text != nullptr)
    {
        if (in.text->pos > 0)
            --in.text->pos;
        return;
    }
    // pos steps back only if the stream took the character, so it stays level with the read
    // position.
    if (in.stream != nullptr && std::ungetc (c, in.stream) != EOF && in.file != nullptr)
        --in.file->pos;
}

bool SdifIsReserved (int c)
{
    return c == ',' || c == ';' || c == '{' || c == '}' || c == ':';
}

bool SdifIsSpace (int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '\v';
}

// Returns the first character that is not white space but leaves it unread, so callers can look
// ahead by one.
int SdifTextSkipSpace (SdifTextIn& in)
{
    int c;
    do
        c = SdifTextGetc (in);
    while (SdifIsSpace (c));
    SdifTextUngetc (in, c);
    return c;
}

// Returns the character that ended the token, which has been consumed. "abc ;" gives "abc" and
// ';', while "abc def" gives "abc" and the blank, with 'd' next to be read.
int SdifTextGetToken (SdifTextIn& in, std::string& token)
{
    token.clear();
    SdifTextSkipSpace (in);
    bool tooLong = false;
    int end;
    for (;;)
    {
        const int c = SdifTextGetc (in);
        if (c == EOF || SdifIsReserved (c))
        {
            end = c;
            break;
        }
        if (SdifIsSpace (c))
        {
            // In ids mode the token ends at the white space itself, and a reserved character after
            // it is left for the next read.
            if (in.ids)
            {
                end = c;
                break;
            }
            const int next = SdifTextSkipSpace (in);
            if (SdifIsReserved (next))
                end = SdifTextGetc (in);
            else
                end = c;
            break;
        }
        // Characters past the limit are still consumed, so reading resumes after the whole token
        // and not in its middle.
        if (token.size() < SdifMaxToken)
            token += char (c);
        else
            tooLong = true;
    }
    if (tooLong)
        SDIF_REPORT (nullptr, SdifErr::TokenTooLong, token.c_str());
    return end;
}

// Needs four characters in a row and also consumes the one after them: "1TYP{" gives the signature
// 1TYP and '{' in *endChar. On failure it returns 0, with *endChar set to the character that
// stopped it.
SdifSignature SdifTextGetSignature (SdifTextIn& in, int* endChar, const char* context)
{
    SdifTextSkipSpace (in);
    char s[5] = {};
    int n = 0;
    int c = 0;
    while (n < 4)
    {
        c = SdifTextGetc (in);
        if (c == EOF || SdifIsReserved (c) || SdifIsSpace (c))
            break;
        s[n++] = char (c);
    }
    if (n == 0)
    {
        // End of file before any character is a normal end and is not reported.
        if (c != EOF)
            SDIF_REPORT (in.file, SdifErr::BadString,
                         "Empty Signature (probably there are two consecutive reserved characters ,;{}: )");
        *endChar = c;
        return 0;
    }
    if (n < 4)
    {
        SDIF_REPORT (in.file, SdifErr::BadString,
                     SdifFormat ("%s Invalid character in signature : '%s'. Last char read : '%c' (hex: %x)",
                                 context, s, printable (c), printable (c)).c_str());
        *endChar = c;
        return 0;
    }
    *endChar = SdifTextGetc (in);
    return SdifStringToSignature (s);
}

void SdifReportWrongDelimiter (SdifTextIn& in, const char* context, int expected, const std::string& token, int got)
{
    SDIF_REPORT (in.file, SdifErr::Syntax,
                 SdifFormat ("In %s, Attempt to read '%c' (%d): actually read '%s%c' (%d) ", context, expected, expected,
                             token.c_str(), printable (got), printable (got)).c_str());
}

// Succeeds only when nothing but white space comes before the delimiter: for ';' the text "  ;"
// passes, but "x;" fails because the token is not empty.
bool SdifTextExpect (SdifTextIn& in, int expected, const char* context)
{
    std::string token;
    const int got = SdifTextGetToken (in, token);
    if (got == expected && token.empty())
        return true;
    SdifReportWrongDelimiter (in, context, expected, token, got);
    // Leave a closing brace for the caller: it ends the declaration.
    if (got == '}' && expected != '}')
        SdifTextUngetc (in, got);
    return false;
}

// Consumes everything up to and including the target. With printableOnly, a character that is
// neither printable nor white space stops the search, so binary data is not scanned to its end.
bool SdifTextSkipTo (SdifTextIn& in, int target, const char* context, bool printableOnly)
{
    for (;;)
    {
        const int c = SdifTextGetc (in);
        if (c == target)
            return true;
        if (c == EOF || (printableOnly && ! SdifIsSpace (c) && ! std::isprint (c)))
        {
            SdifReportWrongDelimiter (in, context, target, std::string(), c);
            return false;
        }
    }
}
