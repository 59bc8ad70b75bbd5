/*
 * Turns Max atoms into text, checks them against type patterns and manages the object's dump
 * outlet. Both text forms build on longText and floatText, so they start from the same digits: the
 * value form quotes symbols as JSON, the plain form leaves them bare and shortens floats. The
 * error and post helpers use the plain form. orvelmax_createdumpoutlet has to run before
 * orvelmax_getdumpoutlet, which finds the outlet through the object's obex.
 */
#include "max/OrvelMaxAtoms.h"

#include "max/OrvelMaxSymbols.h"

#include "dsp/text/CLocale.h"

#include <cstdio>
#include <locale>
#include <sstream>

namespace
{
// The classic locale is set on the stream itself, so a global locale with digit grouping or a
// decimal comma has no effect. A float gets the stream's default precision: 1234567 gives
// 1.23457e+06.
template <typename T>
olv::String streamText (T value)
{
    std::ostringstream s;
    s.imbue (std::locale::classic());
    s << value;
    return s.str();
}

// snprintf follows the C locale, so the scope object has to live until the text is written. Text
// beyond 511 characters would be cut; a single-precision value in "%f" stays far below that.
olv::String printfText (const char* format, double value)
{
    olv::CLocaleScope cLocale;
    char buffer[512];
    std::snprintf (buffer, sizeof (buffer), format, value);
    return buffer;
}

olv::String longText (t_atom_long value)
{
    return std::to_string (static_cast<long> (orvelmax_int32 (value)));
}

olv::String floatText (double value)
{
    return printfText ("%f", static_cast<double> (static_cast<float> (value)));
}

olv::String jsonString (const char* text)
{
    olv::String out = "\"";
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p)
    {
        // Unsigned, so bytes from 0x80 up are not taken for control characters and UTF-8 sequences
        // pass through unchanged.
        const unsigned char c = static_cast<unsigned char> (*p);
        switch (c)
        {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20)
                {
                    char u[8];
                    std::snprintf (u, sizeof (u), "\\u%04x", c);
                    out += u;
                }
                else
                    out += static_cast<char> (c);
        }
    }
    return out + "\"";
}

/** Value text of one atom, as a single value or an item of a list. */
olv::String oneValue (const t_atom& a)
{
    switch (a.a_type)
    {
        case A_LONG: return longText (a.a_w.w_long);
        case A_FLOAT: return floatText (a.a_w.w_float);
        case A_SYM: return jsonString (a.a_w.w_sym != nullptr ? a.a_w.w_sym->s_name : "");
        default: return {};
    }
}
} // namespace

olv::String orvelmax_tostring (uint32_t value) { return streamText (value); }
olv::String orvelmax_tostring (int32_t value) { return streamText (value); }
olv::String orvelmax_tostring (float value) { return streamText (value); }

// The detour through unsigned types keeps the low 32 bits and drops the rest: 4294967295 gives -1,
// and 4294967301 gives 5.
int32_t orvelmax_int32 (t_atom_long value)
{
    return static_cast<int32_t> (static_cast<uint32_t> (static_cast<uint64_t> (value) & 0xffffffffu));
}

const char* orvelmax_errorname (t_max_err error)
{
    switch (error)
    {
        case MAX_ERR_GENERIC: return "MAX_ERR_GENERIC";
        case MAX_ERR_INVALID_PTR: return "MAX_ERR_INVALID_PTR";
        case MAX_ERR_DUPLICATE: return "MAX_ERR_DUPLICATE";
        case MAX_ERR_OUT_OF_MEM: return "MAX_ERR_OUT_OF_MEM";
        default: return "unknown MAX_ERR";
    }
}

// A null pattern counts as empty: without exact it accepts whatever follows, with exact it needs
// zero atoms. Without exact, "nn" also accepts three atoms and the third is not looked at, so
// callers that try several patterns must start with the longest.
bool orvelmax_checkatoms (const char* pattern, const t_atom* av, long ac, bool exact)
{
    const long length = pattern != nullptr ? static_cast<long> (std::char_traits<char>::length (pattern)) : 0;
    if (ac < 0)
        ac = 0;
    if (exact ? length != ac : length > ac)
        return false;
    if (length > 0 && av == nullptr)
        return false;
    for (long i = 0; i < length; ++i)
    {
        const short type = av[i].a_type;
        bool fits = false;
        switch (pattern[i])
        {
            case 'f': fits = type == A_FLOAT; break;
            case 'i':
            case 'l': fits = type == A_LONG; break;
            case 'n': fits = type == A_LONG || type == A_FLOAT; break;
            case 's': fits = type == A_SYM; break;
            // An unknown pattern letter fits no atom, so the whole check fails.
            default: fits = false;
        }
        if (! fits)
            return false;
    }
    return true;
}

// No atoms give an empty text rather than "[ ]". The integers 1 and 2 give "[ 1, 2 ]"; a single
// atom comes without brackets.
olv::String orvelmax_atomstovaluetext (long ac, const t_atom* av)
{
    if (ac <= 0 || av == nullptr)
        return {};
    if (ac == 1)
        return oneValue (av[0]);
    olv::String text = "[ ";
    for (long i = 0; i < ac - 1; ++i)
    {
        const short type = av[i].a_type;
        if (type == A_LONG || type == A_FLOAT || type == A_SYM)
            text += oneValue (av[i]) + ", ";
    }
    // The last item is handled outside the loop because no comma follows it. A number is followed
    // by a blank, a symbol directly by the bracket.
    const t_atom& last = av[ac - 1];
    if (last.a_type == A_LONG || last.a_type == A_FLOAT)
        text += oneValue (last) + " ";
    else if (last.a_type == A_SYM)
        text += oneValue (last);
    return text + "]";
}

olv::String orvelmax_atomstotext (long ac, const t_atom* av)
{
    olv::String text;
    if (ac <= 0 || av == nullptr)
        return text;
    for (long i = 0; i < ac; ++i)
    {
        const t_atom& a = av[i];
        if (a.a_type == A_LONG)
            text += longText (a.a_w.w_long) + " ";
        else if (a.a_type == A_FLOAT)
        {
            olv::String f = floatText (a.a_w.w_float);
            // Zeros are cut only when there is a decimal point, which itself stays: 0.500000
            // becomes "0.5" and 2.000000 becomes "2.".
            if (f.find ('.') != olv::String::npos)
                while (! f.empty() && f.back() == '0')
                    f.pop_back();
            text += f + " ";
        }
        else if (a.a_type == A_SYM)
            text += olv::String (a.a_w.w_sym != nullptr ? a.a_w.w_sym->s_name : "") + " ";
    }
    return text;
}

void orvelmax_errorwithatoms (t_object* x, long ac, const t_atom* av, const char* text)
{
    if (ac > 0 && av != nullptr)
        object_error (x, "%s %s", text, orvelmax_atomstotext (ac, av).c_str());
    else
        object_error (x, "%s ", text);
}

void orvelmax_postwithatoms (t_object* x, long ac, const t_atom* av, const char* name)
{
    object_post (x, "%s : %s", name, orvelmax_atomstotext (ac, av).c_str());
}

t_max_err orvelmax_atom_getfloat_array (long ac, const t_atom* av, long count, float* values)
{
    return atom_getfloat_array (ac, av, count, values);
}

t_max_err orvelmax_attr_setfloat (t_object* x, t_symbol* attr, double value)
{
    return object_attr_setfloat (x, attr, value);
}

void* orvelmax_createdumpoutlet (t_object* x)
{
    void* outlet = outlet_new (x, nullptr);
    // Storing the outlet in the obex lets later calls find it from the object pointer alone,
    // without a field in the object's struct.
    object_obex_store (x, orvelmax_common()->s_dumpout, static_cast<t_object*> (outlet));
    return outlet;
}

void* orvelmax_getdumpoutlet (t_object* x)
{
    t_object* outlet = nullptr;
    if (object_obex_lookup (x, orvelmax_common()->s_dumpout, &outlet) != MAX_ERR_NONE || outlet == nullptr)
    {
        object_error (x, "no dump outlet");
        return nullptr;
    }
    return outlet;
}
