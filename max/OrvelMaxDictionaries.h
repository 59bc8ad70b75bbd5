#pragma once
/** The state of an object as a dictionary, a JSON file, a pattr value list
    and a preset record, and the readers of the box dictionary.

    The state is the list of stored attributes (orvelmax_statenames) in
    alphabetical order; single integers travel as signed 32-bit values and
    floats at single precision. Thread: main. */

#include "platform/maxhost/MaxApi.h"

#include "dsp/common/String.h"

/** A new dictionary holding the state (the caller frees it with object_free). */
t_dictionary* orvelmax_statetodictionary (t_object* x);
/** Appends the attribute's current value under its name. */
void AppendAttributeToDictionary (t_object* x, t_dictionary* d, t_symbol* name);
/** Sends the dictionary out of the dump outlet (see orvelmax_senddictionary).
    Takes the dictionary: it is released on every path. */
void orvelmax_outletdictionary (t_object* x, t_dictionary* d);
/** Registers the dictionary under a unique name, sends "dictionary NAME",
    then clears and releases it, so that it leaves the registry once no
    receiver retains it. Takes the dictionary (also when nothing is sent).
    False for a null outlet or dictionary. */
bool orvelmax_senddictionary (void* outlet, t_dictionary* d);
/** Sets every entry as an attribute value (keys in byte order); false for a
    null dictionary or when its keys cannot be had. */
bool orvelmax_applydictionary (t_object* x, t_dictionary* d);
/** The JSON text of a dictionary (LF line ends, "C" locale). */
olv::String orvelmax_jsontext (t_object* x, t_dictionary* d, bool& ok);
/** Writes the dictionary as a JSON file through a temporary sibling renamed
    over the target; posts "could not write %s" and leaves an old file as
    it was on failure. True when written. */
bool orvelmax_writejsonfile (t_object* x, t_dictionary* d, const olv::String& path);
/** The full path chosen in the save dialog (proposing "file.json"), or "". */
olv::String orvelmax_savejsondialog();

/** pattr's getter (getvalueof, A_CANT). With memory passed in, writes at most
    *ac atoms there. Always MAX_ERR_NONE. */
t_max_err orvelmax_getvalueof (t_object* x, long* ac, t_atom** av);
/** pattr's setter (setvalueof, A_CANT). Always MAX_ERR_NONE. */
t_max_err orvelmax_setvalueof (t_object* x, long ac, t_atom* av);
/** preset's collection: adds the object's record to the "_preset" binbuf. */
void orvelmax_preset (t_object* x);
/** preset's recall: orvelmax_setvalueof with the atoms. */
void orvelmax_recallpreset (t_object* x, t_symbol* s, long ac, t_atom* av);

/** Sets each named attribute (count names as const char*) from the box
    dictionary among the creation atoms (a list entry with all its atoms,
    for the attribute's setter to judge); true when every entry was found. */
bool orvelmax_readattributesfromdictionary (t_object* x, long ac, t_atom* av, long count, ...);
/** Applies the whole box dictionary to the attributes (checked first when
    check is 1); false without a box dictionary. */
bool orvelmax_processdictionaryarg (t_object* x, long ac, t_atom* av, long check);
