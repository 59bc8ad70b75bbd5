#pragma once
/** The Max 4 programming interface, for the older externals.

    An external includes only this header and links libmax4api.so (which
    runs on libmaxapi.so). Records begin with the host's t_object or
    t_pxobject; classes, symbols, inlets, outlets and the signal chain are
    the host's own. Max 4 atoms hold a C long or a float; they are converted
    to and from the host's atoms at every boundary (doubles rounded to
    float). Every call has a link name of its own (max4_...), and the short
    names below map onto them, so that none binds to a function of the host
    API or of the C library.

    A class is declared with setup() inside main(); it takes the name of the
    file it was loaded from. Thread: the main thread, except the perform
    routines (audio thread), post, error and gensym (any thread). */

// The host's object, symbol and signal-object layouts; its atom type is
// kept under another name here.
#define atom maxhost_atom_
#define t_atom maxhost_t_atom_
#define word maxhost_word_
#include "platform/maxhost/MaxTypes.h"
#include "platform/maxhost/MaxSignal.h"
#undef atom
#undef t_atom
#undef word

#include <stdint.h>

MAXAPI_BEGIN

/** Pointer-sized integer of the signal chain. */
typedef intptr_t max4_int;

/** The value of a Max 4 atom. */
union max4_word {
    long w_long;
    float w_float;
    t_symbol* w_sym;
    t_object* w_obj;
};

/** One typed value of a Max 4 message (a_type: A_LONG, A_FLOAT, A_SYM, A_OBJ). */
struct max4_atom {
    short a_type;
    union max4_word a_w;
};

/** A signal of the chain: the object's own float vector of s_n samples. */
struct max4_signal {
    long s_n;
    float* s_vec;
    float s_sr;
};

/** A Max 4 class (the host's class). */
typedef struct max4_messlist max4_messlist;

/** A perform routine: w[0] is the routine, w[1..n] the arguments given to
    dsp_add; it returns w + n + 1. */
typedef max4_int* (*max4_perfroutine)(max4_int* w);

// ---- classes and objects -------------------------------------------------------

/** Declares the class being loaded. type is A_GIMME (makefun(s, short ac,
    atoms)), A_DEFSYM or A_SYM (makefun(symbol)), A_LONG / A_DEFLONG
    (makefun(long)), A_FLOAT / A_DEFFLOAT (makefun(double)) or 0 (makefun()).
    The list of types ends with 0. *ident receives the class. */
MAXAPI_EXPORT void max4_setup(max4_messlist** ident, method makefun, method freefun, short size,
                              method menufun, short type, ...);
/** Adds a method to the class of the last setup: A_CANT (native arguments;
    "dsp" is the signal method), A_GIMME (x, s, short ac, atoms), or up to
    four of A_LONG (long), A_FLOAT (double), A_SYM, A_DEFLONG, A_DEFFLOAT,
    A_DEFSYM; the list ends with 0. */
MAXAPI_EXPORT void max4_addmess(method f, const char* name, short type, ...);
MAXAPI_EXPORT void max4_addbang(method f);
MAXAPI_EXPORT void max4_addint(method f);
/** f(x, double). */
MAXAPI_EXPORT void max4_addfloat(method f);
/** Makes the class of the last setup a signal class. */
MAXAPI_EXPORT void max4_z_add_signalmethod(void);
/** A new object of the class, its record zero-filled. */
MAXAPI_EXPORT void* max4_newobject(max4_messlist* c);
/** Frees an object (its free function first). */
MAXAPI_EXPORT void max4_freeobject(t_object* x);
/** A new inlet right of the signal inlets and left of older ones: s NULL
    passes every message; a name S delivers list, int, float and S as S. */
MAXAPI_EXPORT void* max4_inlet_new(void* x, const char* s);

// ---- outlets -------------------------------------------------------------------

MAXAPI_EXPORT void* max4_outlet_new(void* x, const char* type);
MAXAPI_EXPORT void* max4_intout(void* x);
MAXAPI_EXPORT void* max4_listout(void* x);
MAXAPI_EXPORT void* max4_bangout(void* x);
MAXAPI_EXPORT void* max4_floatout(void* x);
MAXAPI_EXPORT void* max4_outlet_bang(void* o);
MAXAPI_EXPORT void* max4_outlet_int(void* o, long n);
MAXAPI_EXPORT void* max4_outlet_float(void* o, double f);
MAXAPI_EXPORT void* max4_outlet_list(void* o, t_symbol* s, short ac, const struct max4_atom* av);
MAXAPI_EXPORT void* max4_outlet_anything(void* o, t_symbol* s, short ac, const struct max4_atom* av);

// ---- signal objects --------------------------------------------------------------

MAXAPI_EXPORT void max4_z_dsp_setup(t_pxobject* x, short nsignals);
MAXAPI_EXPORT void max4_z_dsp_free(t_pxobject* x);
/** Inside the dsp method: adds f with n pointer-sized arguments. */
MAXAPI_EXPORT void max4_dsp_add(max4_perfroutine f, int n, ...);
MAXAPI_EXPORT float max4_sys_getsr(void);
MAXAPI_EXPORT int max4_sys_getblksize(void);

// ---- symbols, console, memory, deferral --------------------------------------------

MAXAPI_EXPORT t_symbol* max4_gensym(const char* s);
MAXAPI_EXPORT void max4_post(const char* fmt, ...) MAXAPI_PRINTF(1, 2);
MAXAPI_EXPORT void max4_error(const char* fmt, ...) MAXAPI_PRINTF(1, 2);
/** NULL for a size <= 0. */
MAXAPI_EXPORT char* max4_getbytes(short size);
MAXAPI_EXPORT void max4_freebytes(void* p, short size);
MAXAPI_EXPORT char* max4_sysmem_newptrclear(long size);
MAXAPI_EXPORT void max4_sysmem_freeptr(void* p);
/** Queues fn(ob, s, ac, atoms) at the back of the low queue (atoms copied). */
MAXAPI_EXPORT void max4_defer_low(void* ob, method fn, t_symbol* s, short ac, const struct max4_atom* av);

// ---- files, sound-file info, resource forks -------------------------------------------

/** An open file of the sysfile calls. */
typedef struct max4_sysfile* max4_filehandle;

/** What sndfile_info gives of an AIFF or AIFC file: the COMM chunk's fields
    (the rate rounded from its 80-bit value) and a copy of the MARK chunk with
    its 8-byte header (getbytes, released by the caller with freebytes of
    sf_markersize bytes), or null and 0 without one. */
struct max4_sfinfo {
    t_fourcc sf_type;      ///< 'AIFF' or 'AIFC'
    short sf_chans;
    long sf_frames;
    short sf_samplebits;
    long sf_samplerate;
    char* sf_markers;
    short sf_markersize;
};

enum { SYSFILE_ATMARK = 0, SYSFILE_FROMSTART = 1, SYSFILE_FROMLEOF = 2, SYSFILE_FROMMARK = 3 };
enum { READ_PERM = 1 };

/** Finds name (absolute as is, else the patch folder, then the search path)
    among files of the listed types ('AIFF', 'AIFC', 'WAVE', 'Sd2f', ...):
    the type is the Finder type of an AppleDouble sibling, else the magic
    bytes, else the extension. 0 with name, *outvol and *outtype set. */
MAXAPI_EXPORT short max4_locatefile_extended(char* name, short* outvol, t_fourcc* outtype,
                                             const t_fourcc* typelist, short numtypes);
/** The host's scripted open dialog, typed as locatefile_extended; 0 when a
    file of a listed type was chosen, else 1 (cancel). */
MAXAPI_EXPORT short max4_open_dialog(char* name, short* volptr, t_fourcc* typeptr, const t_fourcc* types,
                                     short ntypes);
/** Reads the COMM and MARK chunks of an AIFF or AIFC file; non-zero (info
    zeroed) when the file is not one, is damaged, has no valid COMM, or its
    MARK chunk does not fit the 32767 bytes of getbytes. */
MAXAPI_EXPORT short max4_sndfile_info(const char* name, short path, struct max4_sfinfo* info);
/** Opens a file of a folder for reading; non-zero on failure. */
MAXAPI_EXPORT short max4_path_opensysfile(const char* name, short path, max4_filehandle* ref, short perm);
/** Moves the position; non-zero (position unchanged) outside the file. */
MAXAPI_EXPORT short max4_sysfile_setpos(max4_filehandle ref, short mode, long offset);
/** Reads *count bytes; a short read sets *count to what was read and is an error. */
MAXAPI_EXPORT short max4_sysfile_read(max4_filehandle ref, long* count, void* buffer);
/** The file's size in bytes. */
MAXAPI_EXPORT short max4_sysfile_geteof(max4_filehandle ref, long* size);
/** The position from the start. */
MAXAPI_EXPORT short max4_sysfile_getpos(max4_filehandle ref, long* pos);
MAXAPI_EXPORT short max4_sysfile_close(max4_filehandle ref);
/** Opens the resource fork of a file of a folder (OpenResForkOfFile) and
    makes it current; its reference, or -1. */
MAXAPI_EXPORT short max4_path_openresfile(const char* name, short path);
/** Disposes of a Resource Manager handle (null is ignored). */
MAXAPI_EXPORT void max4_disposhandle(char** h);
/** Copies a length-prefixed text (at most 255 characters) zero-terminated into dst. */
MAXAPI_EXPORT void max4_ptoccpy(char* dst, const unsigned char* src);

MAXAPI_END

#ifndef MAX4_NO_SHORT_NAMES
typedef union max4_word t_word4;
typedef struct max4_atom t_atom;
typedef struct max4_signal t_signal;
typedef max4_messlist t_messlist;
typedef max4_int t_int;
typedef max4_perfroutine t_perfroutine;
typedef float t_sample;
#define setup max4_setup
#define addmess max4_addmess
#define addbang max4_addbang
#define addint max4_addint
#define addfloat max4_addfloat
#define z_add_signalmethod max4_z_add_signalmethod
#define newobject max4_newobject
#define freeobject max4_freeobject
#define inlet_new max4_inlet_new
#define outlet_new max4_outlet_new
#define intout max4_intout
#define listout max4_listout
#define bangout max4_bangout
#define floatout max4_floatout
#define outlet_bang max4_outlet_bang
#define outlet_int max4_outlet_int
#define outlet_float max4_outlet_float
#define outlet_list max4_outlet_list
#define outlet_anything max4_outlet_anything
#define z_dsp_setup max4_z_dsp_setup
#define z_dsp_free max4_z_dsp_free
#define dsp_add max4_dsp_add
#define sys_getsr max4_sys_getsr
#define sys_getblksize max4_sys_getblksize
#define gensym max4_gensym
#define post max4_post
#define error max4_error
#define getbytes max4_getbytes
#define freebytes max4_freebytes
#define sysmem_newptrclear max4_sysmem_newptrclear
#define sysmem_freeptr max4_sysmem_freeptr
#define defer_low max4_defer_low
typedef struct max4_sfinfo SFInfo;
typedef max4_filehandle t_filehandle;
#define locatefile_extended max4_locatefile_extended
#define open_dialog max4_open_dialog
#define sndfile_info max4_sndfile_info
#define path_opensysfile max4_path_opensysfile
#define sysfile_setpos max4_sysfile_setpos
#define sysfile_read max4_sysfile_read
#define sysfile_geteof max4_sysfile_geteof
#define sysfile_getpos max4_sysfile_getpos
#define sysfile_close max4_sysfile_close
#define path_openresfile max4_path_openresfile
#define disposhandle max4_disposhandle
#define ptoccpy max4_ptoccpy
#endif
