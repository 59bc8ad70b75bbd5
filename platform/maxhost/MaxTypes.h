#pragma once
/** Basic types of the host API: atoms, symbols, objects, classes, error codes.

    The layout is the one the externals are written against: an atom is 16
    bytes (a 16-bit tag and an 8-byte value), integers in atoms are 64-bit,
    floats in atoms are doubles. Every function of the API has C linkage and
    is exported from libmaxapi.so. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define MAXAPI_BEGIN extern "C" {
#define MAXAPI_END }
#else
#define MAXAPI_BEGIN
#define MAXAPI_END
#endif

/** Marks a function exported from libmaxapi.so (or an external's entry). */
#define MAXAPI_EXPORT __attribute__((visibility("default")))
/** Lets the compiler check printf-style formats of the console functions. */
#define MAXAPI_PRINTF(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))

MAXAPI_BEGIN

typedef int64_t t_atom_long;   /**< integer in atoms and long attributes */
typedef double t_atom_float;   /**< float in atoms */
typedef t_atom_long t_max_err; /**< result code: MAX_ERR_NONE or a negative code */
typedef uint32_t t_fourcc;     /**< four-character file type code, e.g. 'JSON' */
typedef long t_ptr_size;       /**< byte counts of the memory functions */

/** Result codes. */
enum {
    MAX_ERR_NONE = 0,
    MAX_ERR_GENERIC = -1,
    MAX_ERR_INVALID_PTR = -2,
    MAX_ERR_DUPLICATE = -3,
    MAX_ERR_OUT_OF_MEM = -4
};

/** Atom tags and method argument types. */
enum e_max_atomtypes {
    A_NOTHING = 0, /**< end of an argument-type list */
    A_LONG = 1,    /**< integer (t_atom_long) */
    A_FLOAT = 2,   /**< float (double) */
    A_SYM = 3,     /**< symbol */
    A_OBJ = 4,     /**< object pointer */
    A_DEFLONG = 5, /**< integer argument, 0 when missing */
    A_DEFFLOAT = 6,/**< float argument, 0 when missing */
    A_DEFSYM = 7,  /**< symbol argument, the empty symbol when missing */
    A_GIMME = 8,   /**< the selector and the whole atom list */
    A_CANT = 9,    /**< native arguments; never reachable by a message */
    A_SEMI = 10,
    A_COMMA = 11
};

typedef struct object t_object;
typedef struct maxclass t_class;

/** An interned text: gensym gives the same pointer for the same bytes. */
typedef struct symbol {
    const char* s_name;  /**< the text, never freed */
    t_object* s_thing;   /**< a value slot any code may use (e.g. "_preset") */
} t_symbol;

/** The value of an atom. */
union word {
    t_atom_long w_long;
    t_atom_float w_float;
    t_symbol* w_sym;
    t_object* w_obj;
};

/** One typed value of a message. */
typedef struct atom {
    short a_type;   /**< A_LONG, A_FLOAT, A_SYM or A_OBJ */
    union word a_w;
} t_atom;

/** Header of every object. The host fills it; externals do not touch it. */
struct object {
    t_class* o_class;   /**< the object's class */
    void* o_host;       /**< the host's record of the object */
    t_atom_long o_magic;/**< set while the object is alive */
};

/** A class. Only c_flags is meant for externals. */
struct maxclass {
    t_symbol* c_sym;    /**< the class name */
    long c_flags;       /**< CLASS_FLAG_... bits */
    void* c_host;       /**< the host's record of the class */
};

/** Class flag: the new routine receives the box dictionary as its last atom. */
#define CLASS_FLAG_NEWDICTIONARY 4L

/** Generic method pointer; the host calls it with the real signature. */
typedef void* (*method)(void*, ...);

/** The symbols the host predefines. */
typedef struct _common_symbols_table {
    t_symbol* s_nothing;      /**< "" */
    t_symbol* s_bang;
    t_symbol* s_int;
    t_symbol* s_float;
    t_symbol* s_list;
    t_symbol* s_anything;
    t_symbol* s_signal;
    t_symbol* s_dumpout;
    t_symbol* s_dictionary;
    t_symbol* s_modified;
    t_symbol* s_attr_modified;
    t_symbol* s_getname;
    t_symbol* s_gettype;
    t_symbol* s_getflags;
    t_symbol* s_long;         /**< attribute type: 64-bit integer field */
    t_symbol* s_float32;      /**< attribute type: float field */
    t_symbol* s_float64;      /**< attribute type: double field */
    t_symbol* s_symbol;       /**< attribute type: symbol pointer field */
    t_symbol* s_atom;         /**< attribute type: atom field */
    t_symbol* s_object;       /**< attribute type: object pointer field */
    t_symbol* s_char;         /**< attribute type: byte field */
    t_symbol* s_box;          /**< class name space of object boxes */
} t_common_symbols_table;

#ifdef __cplusplus
static_assert(sizeof(t_atom) == 16, "atoms are 16 bytes");
#else
_Static_assert(sizeof(t_atom) == 16, "atoms are 16 bytes");
#endif

MAXAPI_END
