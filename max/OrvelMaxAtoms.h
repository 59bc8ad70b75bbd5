#pragma once
/** Atom texts, atom patterns and the dump outlet of the Max glue.

    Atoms of three tags are known: A_LONG, A_FLOAT and A_SYM; any other tag
    is unknown. Integers are printed and copied as signed 32-bit values (the
    low 32 bits), floats at single precision. Numbers are written in the "C"
    locale. Thread: main. */

#include "platform/maxhost/MaxApi.h"

#include "dsp/common/String.h"

#include <cstdint>

/** The text an output stream gives for the value (six significant digits). */
olv::String orvelmax_tostring (uint32_t value);
olv::String orvelmax_tostring (int32_t value);
olv::String orvelmax_tostring (float value);

/** The integer of an atom as the glue prints and copies it: the low 32 bits, signed. */
int32_t orvelmax_int32 (t_atom_long value);
/** The name the failure messages print for a Max error code. */
const char* orvelmax_errorname (t_max_err error);

/** True when the atoms fit the pattern of type letters: f float, i or l
    integer, n number, s symbol. With exact, the count must equal the
    pattern's length; otherwise it must be at least that. */
bool orvelmax_checkatoms (const char* pattern, const t_atom* av, long ac, bool exact);
/** The JSON form of a value: one atom as its value, several as "[ a, b ]". */
olv::String orvelmax_atomstovaluetext (long ac, const t_atom* av);
/** The Max-window form: each atom followed by one blank, floats without
    their trailing zeros. */
olv::String orvelmax_atomstotext (long ac, const t_atom* av);
/** Posts object_error "%s %s" with the text and the atoms ("%s " without atoms). */
void orvelmax_errorwithatoms (t_object* x, long ac, const t_atom* av, const char* text);
/** Posts "%s : %s" with the name and the atoms' plain text. */
void orvelmax_postwithatoms (t_object* x, long ac, const t_atom* av, const char* name);
/** Forwards to atom_getfloat_array. */
t_max_err orvelmax_atom_getfloat_array (long ac, const t_atom* av, long count, float* values);
/** Forwards to object_attr_setfloat. */
t_max_err orvelmax_attr_setfloat (t_object* x, t_symbol* attr, double value);

/** Creates the dump outlet (any message) and stores it in the obex under
    the common symbol dumpout. */
void* orvelmax_createdumpoutlet (t_object* x);
/** The stored dump outlet; posts "no dump outlet" and gives null without one. */
void* orvelmax_getdumpoutlet (t_object* x);
