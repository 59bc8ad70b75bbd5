// Message-box text: parsing into atoms and formatting atoms, "C" locale.

#include "HostInternal.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace maxhost
{
namespace
{
// Created once and kept for the life of the process. Parsing with it makes "1.5" mean the same
// when the process locale uses a decimal comma.
locale_t cLocale()
{
    static locale_t loc = newlocale (LC_ALL_MASK, "C", static_cast<locale_t> (0));
    return loc;
}

// Tests the half-open range from..to. An empty range is false, which keeps a lone "+" or "-" from
// counting as a number in classify.
bool allDigits (const std::string& s, size_t from, size_t to)
{
    if (from >= to)
        return false;
    for (size_t i = from; i < to; ++i)
        if (! std::isdigit (static_cast<unsigned char> (s[i])))
            return false;
    return true;
}

// sign? (digits ('.' digits?)? | '.' digits) ([eE] sign? digits)?
bool looksLikeFloat (const std::string& s)
{
    size_t i = 0;
    const size_t n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t intDigits = 0, fracDigits = 0;
    while (i < n && std::isdigit (static_cast<unsigned char> (s[i])))
        ++i, ++intDigits;
    bool point = false;
    if (i < n && s[i] == '.')
    {
        point = true;
        ++i;
        while (i < n && std::isdigit (static_cast<unsigned char> (s[i])))
            ++i, ++fracDigits;
    }
    // Rejects "." and "-.", which have a point but no digit on either side.
    if (intDigits + fracDigits == 0)
        return false;
    bool exponent = false;
    if (i < n && (s[i] == 'e' || s[i] == 'E'))
    {
        size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-'))
            ++j;
        // The exponent digits must reach the end of the text, so "1e" and "1e5x" are not floats.
        if (! allDigits (s, j, n))
            return false;
        exponent = true;
        i = n;
    }
    // Digits alone are not enough: "12" has neither point nor exponent and is an integer, which
    // classify has already taken.
    return i == n && (point || exponent);
}

// Decides the type of an unquoted token: "12" is a long, "12." and "1e3" are floats, the rest are
// symbols. "inf", "nan" and "0x10" stay symbols because the grammar is checked before strtod_l,
// which would accept them.
t_atom classify (const std::string& tok)
{
    t_atom a;
    const size_t start = (! tok.empty() && (tok[0] == '+' || tok[0] == '-')) ? 1 : 0;
    if (allDigits (tok, start, tok.size()))
    {
        // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE
        // would be mistaken for one from this call.
        errno = 0;
        const long long v = std::strtoll (tok.c_str(), nullptr, 10);
        if (errno != ERANGE)
        {
            atom_setlong (&a, v);
            return a;
        }
        // An integer too large for 64 bits becomes a float: 9223372036854775808 is one past the
        // largest long.
        atom_setfloat (&a, strtod_l (tok.c_str(), nullptr, cLocale()));
        return a;
    }
    if (looksLikeFloat (tok))
    {
        atom_setfloat (&a, strtod_l (tok.c_str(), nullptr, cLocale()));
        return a;
    }
    atom_setsym (&a, gensym (tok.c_str()));
    return a;
}

// True when parseAtoms would not read the bare text back as the same single symbol. The symbol
// "12" needs quotes, because without them it would come back as a long.
bool needsQuotes (const std::string& s)
{
    if (s.empty())
        return true;
    const t_atom a = classify (s);
    if (a.a_type != A_SYM)
        return true;
    for (char c : s)
        if (std::isspace (static_cast<unsigned char> (c)) || c == '"' || c == '\\' || c == ',' || c == ';')
            return true;
    return false;
}
} // namespace

// Splits text into atoms, so foo "a b" 3, 4 gives foo, the symbol a b, 3, a comma atom and 4.
ParsedAtoms parseAtoms (const std::string& text, bool stopAtComment)
{
    ParsedAtoms out;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n)
    {
        const unsigned char c = static_cast<unsigned char> (text[i]);
        if (std::isspace (c))
        {
            ++i;
            continue;
        }
        // Tested only where a token starts, so "a#b" remains one symbol.
        if (stopAtComment && c == '#')
            break;
        if (c == ',' || c == ';')
        {
            t_atom a;
            a.a_type = c == ',' ? A_COMMA : A_SEMI;
            a.a_w.w_sym = gensym (c == ',' ? "," : ";");
            out.atoms.push_back (a);
            ++i;
            continue;
        }
        std::string tok;
        bool literal = false, inQuote = false;
        // Quotes may open and close inside a token: ab"c d"e is the single symbol abc de.
        while (i < n)
        {
            const char d = text[i];
            if (inQuote)
            {
                if (d == '"')
                    inQuote = false, ++i;
                else if (d == '\\' && i + 1 < n)
                    tok += text[i + 1], i += 2;
                else
                    tok += d, ++i;
                continue;
            }
            if (std::isspace (static_cast<unsigned char> (d)) || d == ',' || d == ';')
                break;
            if (d == '"')
                inQuote = true, literal = true, ++i;
            else if (d == '\\' && i + 1 < n)
                tok += text[i + 1], literal = true, i += 2;
            else
                tok += d, ++i;
        }
        if (inQuote)
        {
            // An error discards the atoms already read, so callers never see half a message.
            out.error = "unterminated quote";
            out.atoms.clear();
            return out;
        }
        // A quote or an escape anywhere makes the token a symbol without classifying it, so "12"
        // in quotes is not a number and an empty pair of quotes is the empty symbol.
        if (literal)
        {
            t_atom a;
            atom_setsym (&a, gensym (tok.c_str()));
            out.atoms.push_back (a);
        }
        else
            out.atoms.push_back (classify (tok));
    }
    return out;
}

// Writes numbers and symbols so that parseAtoms can read them back with the same type.
std::string atomToText (const t_atom& a)
{
    switch (a.a_type)
    {
        case A_LONG: return detail::formatC ("%lld", static_cast<long long> (a.a_w.w_long));
        case A_FLOAT:
        {
            const double f = a.a_w.w_float;
            if (std::isfinite (f) && std::fabs (f) < 1e16 && f == std::floor (f))
                return detail::formatC ("%.0f.", f); // whole numbers as 2000.
            std::string s;
            // Takes the fewest digits that read back as the same double: 0.1 needs one. Seventeen
            // are enough for any finite double.
            for (int digits = 1; digits <= 17; ++digits)
            {
                s = detail::formatC ("%.*g", digits, f);
                if (strtod_l (s.c_str(), nullptr, cLocale()) == f)
                    break;
            }
            // Keeps a float from looking like an integer: 12345678901234568 needs all 17 digits
            // and prints without a point, so one is added. The "n" leaves "inf" and "nan" alone.
            if (s.find_first_of (".en") == std::string::npos)
                s += '.';
            return s;
        }
        case A_SYM:
        {
            const std::string s = a.a_w.w_sym != nullptr ? a.a_w.w_sym->s_name : "";
            if (! needsQuotes (s))
                return s;
            std::string q = "\"";
            for (char c : s)
            {
                if (c == '"' || c == '\\')
                    q += '\\';
                q += c;
            }
            return q + "\"";
        }
        case A_OBJ: return "<object>";
        case A_COMMA: return ",";
        case A_SEMI: return ";";
        default: return "<?>";
    }
}

// Puts one space between atoms, before commas as well, which parseAtoms skips. A null av gives
// empty text.
std::string atomsToText (long ac, const t_atom* av)
{
    std::string s;
    for (long i = 0; i < ac && av != nullptr; ++i)
    {
        if (i > 0)
            s += ' ';
        s += atomToText (av[i]);
    }
    return s;
}
} // namespace maxhost
