#pragma once
/** Dictionaries (class "dictionary"), their registry and the box dictionary.
    Keys are symbols; values are atoms, atom arrays or objects the dictionary
    owns. A dictionary is freed with object_free; a registered one may be
    retained by name, and its memory goes at the last release. Thread: main. */

#include "platform/maxhost/MaxTypes.h"

MAXAPI_BEGIN

typedef struct dictionary t_dictionary;

MAXAPI_EXPORT t_dictionary* dictionary_new(void);
/** Appending a key that exists replaces its value in place (same position). */
MAXAPI_EXPORT t_max_err dictionary_appendlong(t_dictionary* d, t_symbol* key, t_atom_long value);
MAXAPI_EXPORT t_max_err dictionary_appendfloat(t_dictionary* d, t_symbol* key, double value);
MAXAPI_EXPORT t_max_err dictionary_appendsym(t_dictionary* d, t_symbol* key, t_symbol* value);
/** Stores copies of the atoms as one atom array. */
MAXAPI_EXPORT t_max_err dictionary_appendatoms(t_dictionary* d, t_symbol* key, long ac, const t_atom* av);
/** Stores an object; the dictionary owns it and frees it with the entry. */
MAXAPI_EXPORT t_max_err dictionary_appendobject(t_dictionary* d, t_symbol* key, t_object* value);
/** The entry as one atom (an atom array or object as A_OBJ); MAX_ERR_GENERIC if none. */
MAXAPI_EXPORT t_max_err dictionary_getatom(const t_dictionary* d, t_symbol* key, t_atom* value);
MAXAPI_EXPORT long dictionary_hasentry(const t_dictionary* d, t_symbol* key);
/** The keys in byte order, in an array freed with dictionary_freekeys. */
MAXAPI_EXPORT t_max_err dictionary_getkeys(const t_dictionary* d, long* numkeys, t_symbol*** keys);
/** The keys in insertion order. */
MAXAPI_EXPORT t_max_err dictionary_getkeys_ordered(const t_dictionary* d, long* numkeys, t_symbol*** keys);
MAXAPI_EXPORT void dictionary_freekeys(const t_dictionary* d, long numkeys, t_symbol** keys);
/** Removes every entry (freeing the objects it owns). */
MAXAPI_EXPORT t_max_err dictionary_clear(t_dictionary* d);

/** Registers d under *name; with no name or a name taken by another
    dictionary, a unique name is chosen and written back. Returns d. */
MAXAPI_EXPORT t_dictionary* dictobj_register(t_dictionary* d, t_symbol** name);
/** The dictionary registered under name, retained (NULL if none). */
MAXAPI_EXPORT t_dictionary* dictobj_findregistered_retain(t_symbol* name);
/** Gives back a retained dictionary. */
MAXAPI_EXPORT t_max_err dictobj_release(t_dictionary* d);

/** The box dictionary among a new routine's atoms (its last atom), or NULL. */
MAXAPI_EXPORT t_dictionary* object_dictionaryarg(long ac, t_atom* av);
/** Posts an error for every key of d that is no attribute of x. */
MAXAPI_EXPORT t_max_err attr_dictionary_check(void* x, t_dictionary* d);
/** Sets every attribute named by a key of d (insertion order). */
MAXAPI_EXPORT t_max_err attr_dictionary_process(void* x, t_dictionary* d);

MAXAPI_END
