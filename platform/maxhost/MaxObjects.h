#pragma once
/** Classes, objects, methods, obex, notifications and outlets.
    Thread: the main thread, except outlet calls, which any thread may make
    (they deliver synchronously on the calling thread). */

#include "platform/maxhost/MaxTypes.h"

MAXAPI_BEGIN

// ---- classes ---------------------------------------------------------------

/** Creates a class. mnew is called as mnew(t_symbol* s, long ac, t_atom* av)
    when type is A_GIMME, as mnew() for A_NOTHING; mfree as mfree(x). size is
    the byte size of the object record (at least sizeof(t_object)). The
    type list ends with 0. */
MAXAPI_EXPORT t_class* class_new(const char* name, method mnew, method mfree, long size,
                                 method mmenu, short type, ...);
/** Adds a method: the argument types follow the name and end with 0.
    A later method of the same name replaces the earlier one. Supported:
    none; A_GIMME (x, s, ac, av); A_CANT (native, never by message); up to
    four of A_LONG, A_FLOAT, A_SYM, A_DEFLONG, A_DEFFLOAT, A_DEFSYM. */
MAXAPI_EXPORT t_max_err class_addmethod(t_class* c, method m, const char* name, ...);
/** Registers a class in a name space (CLASS_BOX for object boxes). */
MAXAPI_EXPORT t_max_err class_register(t_symbol* name_space, t_class* c);

/** The name space of object boxes. */
#define CLASS_BOX gensym("box")

// ---- objects ---------------------------------------------------------------

/** A new object of the class: its whole record zero-filled, the header set. */
MAXAPI_EXPORT void* object_alloc(t_class* c);
/** Frees an object: the class's free routine first, then the host's record
    (outlets, cords, obex); also frees host objects (dictionaries, arrays). */
MAXAPI_EXPORT t_max_err object_free(void* x);
/** Same as object_free. */
MAXAPI_EXPORT void freeobject(t_object* x);
/** The name of the object's class. */
MAXAPI_EXPORT t_symbol* object_classname(void* x);
/** Calls the method named s with up to seven pointer-sized native arguments
    and returns its result (NULL when the object has no such method). */
MAXAPI_EXPORT void* object_method(void* x, t_symbol* s, ...);
/** Stores a value in the object's obex under a key. */
MAXAPI_EXPORT t_max_err object_obex_store(void* x, t_symbol* key, t_object* val);
/** Looks a key up in the obex; MAX_ERR_GENERIC (and *val NULL) when missing. */
MAXAPI_EXPORT t_max_err object_obex_lookup(void* x, t_symbol* key, t_object** val);
/** Tells the object's observers that something changed (recorded by the
    host; the test API reads the records). */
MAXAPI_EXPORT t_max_err object_notify(void* x, t_symbol* s, void* data);

// ---- outlets ---------------------------------------------------------------
// Each new outlet becomes the object's leftmost one. Messages go through every
// cord, in connection order, before the call returns; the atoms are copied.

/** A new outlet: type NULL sends any message, "signal" carries audio. */
MAXAPI_EXPORT void* outlet_new(void* x, const char* type);
MAXAPI_EXPORT void* intout(void* x);
MAXAPI_EXPORT void* floatout(void* x);
MAXAPI_EXPORT void* listout(void* x);
MAXAPI_EXPORT void* outlet_bang(void* o);
MAXAPI_EXPORT void* outlet_int(void* o, t_atom_long n);
MAXAPI_EXPORT void* outlet_float(void* o, double f);
/** Sends a list (s is ignored; the selector is "list"). */
MAXAPI_EXPORT void* outlet_list(void* o, t_symbol* s, long ac, const t_atom* av);
/** Sends a message with selector s. */
MAXAPI_EXPORT void* outlet_anything(void* o, t_symbol* s, long ac, const t_atom* av);
/** Sends atoms as a message: a leading symbol is the selector, one number
    is int or float, several atoms are a list. */
MAXAPI_EXPORT void* outlet_atoms(void* o, long ac, const t_atom* av);

MAXAPI_END
