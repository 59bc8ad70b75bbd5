#pragma once
/** Symbols, atoms, memory, the console, atom arrays and binbufs.
    Thread: gensym and the console may be called from any thread; the rest
    from the thread that owns the data. */

#include "platform/maxhost/MaxTypes.h"
#include <stdarg.h>

MAXAPI_BEGIN

// ---- symbols ---------------------------------------------------------------

/** Interns a text (any bytes, "" and "," included) and returns its symbol. */
MAXAPI_EXPORT t_symbol* gensym(const char* text);
/** gensym of the translated text; the host has no translations (identity). */
MAXAPI_EXPORT t_symbol* gensym_tr(const char* text);
/** The translated text; the host has no translations (returns its argument). */
MAXAPI_EXPORT const char* str_tr(const char* text);
/** A symbol whose text no symbol had before the call. */
MAXAPI_EXPORT t_symbol* symbol_unique(void);
/** Sorts symbols by the bytes of their names (unsigned, then length). */
MAXAPI_EXPORT t_max_err symbolarray_sort(long ac, t_symbol** av);
/** The table of the host's predefined symbols (never freed). */
MAXAPI_EXPORT t_common_symbols_table* common_symbols_gettable(void);

// ---- atoms -----------------------------------------------------------------

MAXAPI_EXPORT t_max_err atom_setlong(t_atom* a, t_atom_long value);
MAXAPI_EXPORT t_max_err atom_setfloat(t_atom* a, double value);
MAXAPI_EXPORT t_max_err atom_setsym(t_atom* a, t_symbol* value);
MAXAPI_EXPORT t_max_err atom_setobj(t_atom* a, void* value);
/** The tag of the atom (A_NOTHING for NULL). */
MAXAPI_EXPORT long atom_gettype(const t_atom* a);
/** The integer of an A_LONG, a truncated A_FLOAT, else 0. */
MAXAPI_EXPORT t_atom_long atom_getlong(const t_atom* a);
/** The value of an A_FLOAT or A_LONG, else 0. */
MAXAPI_EXPORT t_atom_float atom_getfloat(const t_atom* a);
/** The symbol of an A_SYM, else the empty symbol. */
MAXAPI_EXPORT t_symbol* atom_getsym(const t_atom* a);
/** The object of an A_OBJ, else NULL. */
MAXAPI_EXPORT void* atom_getobj(const t_atom* a);
/** Writes min(ac, count) atoms as floats into vals (other tags give 0). */
MAXAPI_EXPORT t_max_err atom_getfloat_array(long ac, const t_atom* av, long count, float* vals);
/** Makes *av hold at least minsize atoms: allocates (sysmem_newptr) when *av
    is NULL or *ac is below minsize, then sets *ac = minsize. *alloc (may be
    NULL) tells whether it allocated. The caller frees with sysmem_freeptr. */
MAXAPI_EXPORT t_max_err atom_alloc_array(long minsize, long* ac, t_atom** av, char* alloc);

// ---- memory ----------------------------------------------------------------

/** Allocates size bytes (NULL on failure). */
MAXAPI_EXPORT char* sysmem_newptr(t_ptr_size size);
/** Allocates size zeroed bytes (NULL on failure). */
MAXAPI_EXPORT char* sysmem_newptrclear(t_ptr_size size);
/** Frees memory of sysmem_newptr, sysmem_newptrclear or a host getter. */
MAXAPI_EXPORT void sysmem_freeptr(void* ptr);
/** Copies bytes from src to dst (regions may overlap). */
MAXAPI_EXPORT void sysmem_copyptr(const void* src, void* dst, t_ptr_size bytes);

// ---- console ---------------------------------------------------------------
// Texts are formatted in the "C" locale and kept byte for byte. The object
// (or NULL) names the class in the console line. Never blocks on the caller.

MAXAPI_EXPORT void object_post(t_object* x, const char* fmt, ...) MAXAPI_PRINTF(2, 3);
MAXAPI_EXPORT void object_warn(t_object* x, const char* fmt, ...) MAXAPI_PRINTF(2, 3);
MAXAPI_EXPORT void object_error(t_object* x, const char* fmt, ...) MAXAPI_PRINTF(2, 3);
MAXAPI_EXPORT void object_bug(t_object* x, const char* fmt, ...) MAXAPI_PRINTF(2, 3);
MAXAPI_EXPORT void post(const char* fmt, ...) MAXAPI_PRINTF(1, 2);
MAXAPI_EXPORT void error(const char* fmt, ...) MAXAPI_PRINTF(1, 2);
/** An alert; the headless host writes it to the console and goes on. */
MAXAPI_EXPORT void ouchstring(const char* fmt, ...) MAXAPI_PRINTF(1, 2);

// ---- atom arrays (class "atomarray", freed with object_free) ---------------

typedef struct atomarray t_atomarray;

/** A new array holding copies of the ac atoms (ac may be 0). */
MAXAPI_EXPORT t_atomarray* atomarray_new(long ac, const t_atom* av);
/** Appends copies of the atoms. */
MAXAPI_EXPORT t_max_err atomarray_appendatoms(t_atomarray* x, long ac, const t_atom* av);
/** The array's own storage (valid until the array changes). */
MAXAPI_EXPORT t_max_err atomarray_getatoms(t_atomarray* x, long* ac, t_atom** av);
/** A copy of the atoms in new memory (sysmem_freeptr); NULL when empty. */
MAXAPI_EXPORT t_max_err atomarray_copyatoms(t_atomarray* x, long* ac, t_atom** av);

// ---- binbufs (class "binbuf", freed with object_free) ----------------------

/** A new empty binbuf: a list of records of atoms. */
MAXAPI_EXPORT void* binbuf_new(void);
/** Appends one record: the selector (when s is not NULL) then the atoms. */
MAXAPI_EXPORT t_max_err binbuf_insert(void* x, t_symbol* s, long argc, const t_atom* argv);
/** Number of records in the binbuf. */
MAXAPI_EXPORT long binbuf_getrecordcount(void* x);
/** Points *av at record index (its *ac atoms, owned by the binbuf). */
MAXAPI_EXPORT t_max_err binbuf_getrecord(void* x, long index, long* ac, t_atom** av);

MAXAPI_END
