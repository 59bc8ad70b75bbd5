#pragma once
// Atoms and texts for the externals' host tests: atoms as the Max window
// shows them at single precision, and message texts whose NaN, inf and
// -inf words stand for those floats, and such a text sent as a message.

#include "platform/maxhost/Host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace externaltest
{
/** Atoms as text: floats at single precision ("%g"), integers, symbols;
    separated by blanks. */
inline std::string singleText (long ac, const t_atom* av)
{
    std::string out;
    char number[32];
    for (long i = 0; i < ac; ++i)
    {
        if (! out.empty())
            out += ' ';
        const t_atom& v = av[i];
        if (v.a_type == A_FLOAT)
        {
            std::snprintf (number, sizeof number, "%g", static_cast<float> (v.a_w.w_float));
            out += number;
        }
        else if (v.a_type == A_LONG)
            out += std::to_string (v.a_w.w_long);
        else if (v.a_type == A_SYM)
            out += v.a_w.w_sym->s_name;
    }
    return out;
}

/** Parses a message text; the words NaN, inf and -inf become float atoms. */
inline std::vector<t_atom> messageAtoms (const std::string& text)
{
    std::vector<t_atom> a = maxhost::parseAtoms (text).atoms;
    for (t_atom& v : a)
        if (v.a_type == A_SYM)
        {
            const std::string w = v.a_w.w_sym->s_name;
            if (w == "NaN")
                atom_setfloat (&v, std::numeric_limits<double>::quiet_NaN());
            else if (w == "inf")
                atom_setfloat (&v, std::numeric_limits<double>::infinity());
            else if (w == "-inf")
                atom_setfloat (&v, -std::numeric_limits<double>::infinity());
        }
    return a;
}

/** Sends a message text (see messageAtoms) to the left inlet of x. */
inline void sendMessageText (t_object* x, const std::string& text)
{
    std::vector<t_atom> a = messageAtoms (text);
    ASSERT_FALSE (a.empty());
    ASSERT_EQ (a[0].a_type, A_SYM) << text;
    maxhost::sendMessage (x, 0, a[0].a_w.w_sym, static_cast<long> (a.size() - 1),
                          a.size() > 1 ? a.data() + 1 : nullptr);
}
} // namespace externaltest
