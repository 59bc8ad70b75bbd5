#pragma once
/** Attributes: typed values of an object, stored in its record (offset
    attributes) and reached by message (`NAME values` sets, `getNAME` answers
    on the obex "dumpout" outlet), by object_attr_* and by the box.

    An attribute is itself an object: it answers the A_CANT methods getname,
    gettype and getflags through object_method, and its properties (label,
    default, order, ...) are attributes of it, read with object_attr_getvalueof.
    Types: the common symbols long (64-bit field unless attr_setfieldsize
    says 4), float32, float64, symbol, atom, object. Array counts are 32-bit
    fields. Thread: main, unless ATTR_SET_DEFER_LOW moves the setter there. */

#include "platform/maxhost/MaxTypes.h"

MAXAPI_BEGIN

/** Flags of an attribute. */
enum {
    ATTR_FLAGS_NONE = 0,
    ATTR_GET_OPAQUE_USER = 0x100,   /**< no getNAME message */
    ATTR_SET_OPAQUE_USER = 0x200,   /**< no NAME message (nor box value) */
    ATTR_SET_DEFER_LOW = 0x4000000  /**< every setter call goes to the low queue */
};

/** Custom setter: (x, attr, ac, av) -> error code. */
typedef t_max_err (*t_attr_setter)(t_object* x, t_object* attr, long ac, t_atom* av);
/** Custom getter: (x, attr, &ac, &av) -> error code; allocates *av
    (sysmem_newptr) when it is NULL. */
typedef t_max_err (*t_attr_getter)(t_object* x, t_object* attr, long* ac, t_atom** av);

/** A single-value attribute stored at a byte offset of the object record.
    mget / mset NULL mean the default accessors. */
MAXAPI_EXPORT t_object* attr_offset_new(const char* name, t_symbol* type, long flags, method mget,
                                         method mset, long offset);
/** An array attribute of up to size elements at offset; its element count is
    the 32-bit field at offsetcount (0: a fixed array of size elements). */
MAXAPI_EXPORT t_object* attr_offset_array_new(const char* name, t_symbol* type, long size, long flags,
                                               method mget, method mset, long offsetcount, long offset);
/** Declares the byte width (4 or 8) of a long attribute's field (default 8). */
MAXAPI_EXPORT t_max_err attr_setfieldsize(t_object* attr, long bytes);
/** Adds an attribute to a class (attributes keep their registration order). */
MAXAPI_EXPORT t_max_err class_addattr(t_class* c, t_object* attr);
/** Clips every number set through the attribute (converted to the attribute's
    type first) to [min, max]; each bound only when its flag is non-zero. */
MAXAPI_EXPORT t_max_err attr_addfilter_clip(t_object* attr, double min, double max, long usemin,
                                            long usemax);

/** The attribute object of a class / of an object (NULL when none). */
MAXAPI_EXPORT t_object* class_attr_get(t_class* c, t_symbol* attrname);
MAXAPI_EXPORT t_object* object_attr_get(void* x, t_symbol* attrname);

/** Sets a property: the words of parsestr, each read in the given type. */
MAXAPI_EXPORT t_max_err class_attr_addattr_parse(t_class* c, const char* attrname, const char* propname,
                                                 t_symbol* type, long flags, const char* parsestr);
/** Sets a property from values: fmt letters s (t_symbol*), l or i (long),
    f or d (double), o (t_object*), one value each. */
MAXAPI_EXPORT t_max_err class_attr_addattr_format(t_class* c, const char* attrname, const char* propname,
                                                  t_symbol* type, long flags, const char* fmt, ...);
/** Sets a property from atoms. */
MAXAPI_EXPORT t_max_err class_attr_addattr_atoms(t_class* c, const char* attrname, const char* propname,
                                                 t_symbol* type, long flags, long ac, const t_atom* av);
/** Sets a property of an attribute object (or an attribute of any object
    that holds its own value), from values as class_attr_addattr_format. */
MAXAPI_EXPORT t_max_err object_addattr_format(void* x, const char* name, t_symbol* type, long flags,
                                              const char* fmt, ...);

/** Reads an attribute's value (or, for an attribute object, a property's).
    *av NULL: the host allocates (sysmem_freeptr it); else at most *ac atoms
    are written to the caller's memory. A missing property or attribute gives
    MAX_ERR_GENERIC. */
MAXAPI_EXPORT t_max_err object_attr_getvalueof(void* x, t_symbol* s, long* ac, t_atom** av);
/** Sets an attribute: clip filter, then the setter (deferred with
    ATTR_SET_DEFER_LOW). */
MAXAPI_EXPORT t_max_err object_attr_setvalueof(void* x, t_symbol* s, long ac, const t_atom* av);
MAXAPI_EXPORT t_max_err object_attr_setlong(void* x, t_symbol* s, t_atom_long value);
MAXAPI_EXPORT t_max_err object_attr_setfloat(void* x, t_symbol* s, t_atom_float value);
/** The object held by an attribute or property whose value is an object. */
MAXAPI_EXPORT t_object* object_attr_getobj(void* x, t_symbol* attrname);
/** The names of an object's attributes (an attribute object's properties), in
    registration order, in an array the caller frees with sysmem_freeptr. */
MAXAPI_EXPORT t_max_err object_attr_getnames(void* x, long* ac, t_symbol*** av);

MAXAPI_END
