// Attributes: attribute objects and their properties, the default accessors,
// clip filters, attribute messages, and the box arguments.

#include "HostInternal.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

namespace maxhost::detail
{
namespace
{
// A named value attached to an attribute object. setProp keeps one entry per name in
// AttrData::props, and a second set under the same name replaces type and value in place.
struct Property
{
    t_symbol* name;
    t_symbol* type;
    std::vector<t_atom> value;
};

// The state behind one attribute. A null get or set selects the default accessors, readField and
// writeField, which work on memory at offset inside the object's record. With hostValue set they
// use the value vector here and ignore the offset fields.
struct AttrData
{
    t_symbol* name = nullptr;
    t_symbol* type = nullptr;
    long flags = 0;
    method get = nullptr, set = nullptr;
    long offset = 0;
    bool isArray = false;
    // For an array this is its capacity in elements. The number in use may be smaller when
    // countOffset names a count field.
    long size = 1;
    // Byte offset of a 32-bit count in the object's record. Zero means the array has no count
    // field.
    long countOffset = 0;
    long fieldBytes = 8;       // long fields
    // min and max take effect only when clip is set, and each one only with its own use flag.
    bool clip = false;
    double min = 0, max = 0;
    bool useMin = false, useMax = false;
    bool hostValue = false;    // the value lives here, not in the object record
    std::vector<t_atom> value;
    std::vector<Property> props;
};

// The object that callers hold as a t_object*. The header must stay the first member, because the
// code casts between t_object* and AttrRec*. The data sits behind a pointer so that its vectors
// are constructed in newAttr and destroyed in freeAttr.
struct AttrRec
{
    t_object header;
    AttrData* d;
};

using AttrList = std::vector<t_object*>;

// Registered as the class's free function in attrClass. It releases the data along with the
// property list, but not objects that property atoms point to.
void freeAttr (t_object* x)
{
    delete reinterpret_cast<AttrRec*> (x)->d;
}

void* attrGetName (AttrRec* a) { return a->d->name; }
void* attrGetType (AttrRec* a) { return a->d->type; }
void* attrGetFlags (AttrRec* a) { return reinterpret_cast<void*> (static_cast<intptr_t> (a->d->flags)); }

// Builds the class on first use and returns the same pointer from then on. attrData depends on
// that, since it recognises an attribute by comparing class pointers.
t_class* attrClass()
{
    static t_class* c = [] {
        t_class* k = hostClass ("attr", sizeof (AttrRec), freeAttr);
        class_addmethod (k, reinterpret_cast<method> (attrGetName), "getname", A_CANT, 0);
        class_addmethod (k, reinterpret_cast<method> (attrGetType), "gettype", A_CANT, 0);
        class_addmethod (k, reinterpret_cast<method> (attrGetFlags), "getflags", A_CANT, 0);
        return k;
    }();
    return c;
}

// Returns null for anything that is not an attribute object. The public functions use this as
// their test of whether x is an attribute, whose properties are meant, or an ordinary object,
// whose attributes are meant.
AttrData* attrData (const void* x)
{
    ObjectRec* r = objectRec (x);
    if (r == nullptr || &r->cls->pub != attrClass())
        return nullptr;
    return reinterpret_cast<const AttrRec*> (x)->d;
}

// Makes an attribute that belongs to nobody yet. The caller must hand it to a class or an object
// list. A null type becomes the atom type, so a default accessor then expects whole t_atom values
// in the field.
t_object* newAttr (const char* name, t_symbol* type, long flags)
{
    auto* a = static_cast<AttrRec*> (object_alloc (attrClass()));
    if (a == nullptr)
        return nullptr;
    a->d = new AttrData;
    a->d->name = gensym (name);
    a->d->type = type != nullptr ? type : commonSymbols().s_atom;
    a->d->flags = flags;
    return &a->header;
}

// Lists are made lazily: with create false the result may be null, which findIn accepts as an
// empty list. The record stores the list as an untyped pointer, hence the cast.
AttrList* classAttrs (ClassRec* c, bool create)
{
    if (c->attrs == nullptr && create)
        c->attrs = new AttrList;
    return static_cast<AttrList*> (c->attrs);
}

AttrList* objectAttrs (ObjectRec* r, bool create)
{
    if (r->attrs == nullptr && create)
        r->attrs = new AttrList;
    return static_cast<AttrList*> (r->attrs);
}

// Compares symbol pointers, not text. This works because gensym returns the same symbol for the
// same name.
t_object* findIn (AttrList* list, t_symbol* name)
{
    if (list != nullptr)
        for (t_object* a : *list)
            if (attrData (a)->name == name)
                return a;
    return nullptr;
}

// Looks at the object's own attributes before those of its class, so an instance attribute hides a
// class attribute of the same name.
t_object* findAttr (void* x, t_symbol* name)
{
    ObjectRec* r = objectRec (x);
    if (r == nullptr)
        return nullptr;
    if (t_object* a = findIn (objectAttrs (r, false), name))
        return a;
    return findIn (classAttrs (r->cls, false), name);
}

bool isNumericType (t_symbol* t)
{
    const t_common_symbols_table& cs = commonSymbols();
    return t == cs.s_long || t == cs.s_float32 || t == cs.s_float64 || t == cs.s_char;
}

// Converts one atom to the attribute's type. Numbers go through the atom getters, and a non-symbol
// becomes a symbol from its text, so the long 5 becomes the symbol "5". An object atom has no
// useful text and gives the empty symbol. Other types, such as atom and object, pass through
// unchanged.
t_atom toType (t_symbol* type, const t_atom& in)
{
    const t_common_symbols_table& cs = commonSymbols();
    t_atom a = in;
    if (type == cs.s_long || type == cs.s_char)
        atom_setlong (&a, atom_getlong (&in));
    else if (type == cs.s_float32 || type == cs.s_float64)
        atom_setfloat (&a, atom_getfloat (&in));
    else if (type == cs.s_symbol && in.a_type != A_SYM)
        atom_setsym (&a, in.a_type == A_OBJ ? cs.s_nothing : gensym (atomToText (in).c_str()));
    return a;
}

// ---- the default accessors -------------------------------------------------------

long elementCount (const t_object* x, const AttrData* a)
{
    if (! a->isArray)
        return 1;
    if (a->countOffset == 0)
        return a->size;
    int32_t n;
    std::memcpy (&n, reinterpret_cast<const char*> (x) + a->countOffset, sizeof n);
    // The count lies in the object's own memory and may hold any number, so it is held within 0
    // and the capacity. With size 4, a count of 6 reads as 4 and a count of -1 as 0.
    return n < 0 ? 0 : (n > a->size ? a->size : n);
}

// Gives the stride between array elements. It must agree with the widths that readField and
// writeField copy for each type, or elements after the first would be read from the wrong place.
long elementBytes (const AttrData* a)
{
    const t_common_symbols_table& cs = commonSymbols();
    if (a->type == cs.s_long)
        return a->fieldBytes;
    if (a->type == cs.s_float32)
        return 4;
    if (a->type == cs.s_float64)
        return 8;
    if (a->type == cs.s_char)
        return 1;
    if (a->type == cs.s_atom)
        return static_cast<long> (sizeof (t_atom));
    return static_cast<long> (sizeof (void*)); // symbol, object
}

// The default getter: turns the field into atoms, one per element. A type that matches none of the
// branches is read as a symbol pointer.
std::vector<t_atom> readField (const t_object* x, const AttrData* a)
{
    if (a->hostValue)
        return a->value;
    const t_common_symbols_table& cs = commonSymbols();
    const long n = elementCount (x, a);
    std::vector<t_atom> out (static_cast<size_t> (n));
    const char* base = reinterpret_cast<const char*> (x) + a->offset;
    const long step = elementBytes (a);
    for (long i = 0; i < n; ++i)
    {
        // For a float32 array at offset 40, element 3 is at 40 + 3 * 4 = 52 bytes into the record.
        // Copying with memcpy avoids any demand on the field's alignment.
        const char* p = base + i * step;
        t_atom& v = out[static_cast<size_t> (i)];
        if (a->type == cs.s_long && a->fieldBytes == 4)
        {
            int32_t k;
            std::memcpy (&k, p, 4);
            atom_setlong (&v, k);
        }
        else if (a->type == cs.s_long)
        {
            int64_t k;
            std::memcpy (&k, p, 8);
            atom_setlong (&v, k);
        }
        else if (a->type == cs.s_char)
            atom_setlong (&v, static_cast<unsigned char> (*p));
        else if (a->type == cs.s_float32)
        {
            float f;
            std::memcpy (&f, p, 4);
            atom_setfloat (&v, f);
        }
        else if (a->type == cs.s_float64)
        {
            double f;
            std::memcpy (&f, p, 8);
            atom_setfloat (&v, f);
        }
        else if (a->type == cs.s_atom)
            std::memcpy (&v, p, sizeof (t_atom));
        else if (a->type == cs.s_object)
        {
            t_object* o;
            std::memcpy (&o, p, sizeof o);
            atom_setobj (&v, o);
        }
        else
        {
            t_symbol* s;
            std::memcpy (&s, p, sizeof s);
            atom_setsym (&v, s);
        }
    }
    return out;
}

// The default setter and the counterpart of readField. It converts each atom to the field's type
// while storing it, so callers need not convert first.
void writeField (t_object* x, AttrData* a, long ac, const t_atom* av)
{
    if (a->hostValue)
    {
        // A value held by the host takes the new atoms as they are, with no type conversion, and
        // an empty list empties it.
        a->value.assign (av, av + ac);
        return;
    }
    // Without this test a single-value attribute set with no atoms would read av[0], which does
    // not exist. The field keeps its old value. An array goes on, because zero elements is a valid
    // content for it.
    if (! a->isArray && ac < 1)
        return; // nothing to set
    const t_common_symbols_table& cs = commonSymbols();
    // Atoms beyond the capacity are dropped, so the write stays inside the array. A single value
    // uses the first atom and ignores the rest.
    const long n = a->isArray ? (ac < a->size ? ac : a->size) : 1;
    char* base = reinterpret_cast<char*> (x) + a->offset;
    const long step = elementBytes (a);
    for (long i = 0; i < n; ++i)
    {
        char* p = base + i * step;
        const t_atom& v = av[i];
        if (a->type == cs.s_long && a->fieldBytes == 4)
        {
            const int32_t k = static_cast<int32_t> (atom_getlong (&v));
            std::memcpy (p, &k, 4);
        }
        else if (a->type == cs.s_long)
        {
            const int64_t k = atom_getlong (&v);
            std::memcpy (p, &k, 8);
        }
        else if (a->type == cs.s_char)
            *p = static_cast<char> (atom_getlong (&v));
        else if (a->type == cs.s_float32)
        {
            const float f = static_cast<float> (atom_getfloat (&v));
            std::memcpy (p, &f, 4);
        }
        else if (a->type == cs.s_float64)
        {
            const double f = atom_getfloat (&v);
            std::memcpy (p, &f, 8);
        }
        else if (a->type == cs.s_atom)
            std::memcpy (p, &v, sizeof (t_atom));
        else if (a->type == cs.s_object)
        {
            // Only the pointer is stored. No reference is taken and the object that was there
            // before is not freed.
            t_object* o = static_cast<t_object*> (atom_getobj (&v));
            std::memcpy (p, &o, sizeof o);
        }
        else
        {
            t_symbol* s = toType (cs.s_symbol, v).a_w.w_sym;
            std::memcpy (p, &s, sizeof s);
        }
    }
    // The count records what was stored: three atoms sent to an array of size 8 write three
    // elements and a count of 3, and leave the other five as they were. Sending no atoms sets the
    // count to 0.
    if (a->isArray && a->countOffset != 0)
    {
        const int32_t count = static_cast<int32_t> (n);
        std::memcpy (reinterpret_cast<char*> (x) + a->countOffset, &count, sizeof count);
    }
}

/** Hands atoms to a getter's caller: allocated when *av is NULL (or *ac < 1),
    else at most *ac of them into the caller's memory. */
t_max_err deliver (const std::vector<t_atom>& v, long* ac, t_atom** av)
{
    if (ac == nullptr || av == nullptr)
        return MAX_ERR_INVALID_PTR;
    const long n = static_cast<long> (v.size());
    if (*av == nullptr || *ac < 1)
    {
        *av = nullptr;
        *ac = 0;
        // An empty value is a success with a null pointer and a zero count, so callers must check
        // the count before they read the first atom.
        if (n == 0)
            return MAX_ERR_NONE;
        // This block passes to the caller, who releases it with sysmem_freeptr, as
        // dispatchAttributeMessage and object_attr_getobj do.
        auto* p = reinterpret_cast<t_atom*> (sysmem_newptr (n * static_cast<long> (sizeof (t_atom))));
        if (p == nullptr)
            return MAX_ERR_OUT_OF_MEM;
        std::memcpy (p, v.data(), sizeof (t_atom) * v.size());
        *av = p;
        *ac = n;
        return MAX_ERR_NONE;
    }
    // In the caller's own memory *ac goes in as the room and comes out as the number copied. Five
    // values with room for two give 2, and two values with room for five also give 2.
    const long k = n < *ac ? n : *ac;
    if (k > 0)
        std::memcpy (*av, v.data(), sizeof (t_atom) * static_cast<size_t> (k));
    *ac = k;
    return MAX_ERR_NONE;
}

// Returns a copy of the atoms with the clip filter applied, so the caller's atoms are left alone.
// Without a filter, or for a type that is not numeric, the copy is unconverted.
std::vector<t_atom> clipAtoms (const AttrData* a, long ac, const t_atom* av)
{
    std::vector<t_atom> out (av, av + ac);
    if (! a->clip || ! isNumericType (a->type))
        return out;
    for (t_atom& v : out)
    {
        // A number that is not finite reaches a custom setter as it is, so
        // that the object can refuse it rather than receive a bound.
        if (a->set != nullptr && v.a_type == A_FLOAT && ! std::isfinite (v.a_w.w_float))
            continue;
        v = toType (a->type, v); // "tr0 0" is 0. before it meets a bound of 0.1
        if (v.a_type == A_FLOAT)
        {
            if (a->useMin && v.a_w.w_float < a->min)
                v.a_w.w_float = a->min;
            if (a->useMax && v.a_w.w_float > a->max)
                v.a_w.w_float = a->max;
        }
        else
        {
            const double d = static_cast<double> (v.a_w.w_long);
            // Integers are moved to the nearest whole number inside the range. With a minimum of
            // 0.5 a 0 becomes 1, and with a maximum of 10.7 a 12 becomes 10. Plain truncation of
            // 0.5 would give 0, which is below the minimum.
            if (a->useMin && d < a->min)
                v.a_w.w_long = static_cast<t_atom_long> (std::ceil (a->min));
            if (a->useMax && d > a->max)
                v.a_w.w_long = static_cast<t_atom_long> (std::floor (a->max));
        }
    }
    return out;
}

// The last step of a set, reached directly or from the deferred call. A custom setter replaces
// writeField entirely, so it must store the value itself, and its error code is passed back. The
// atoms are not const because the setter takes a mutable pointer.
t_max_err applySetter (t_object* x, t_object* attr, std::vector<t_atom>& atoms)
{
    AttrData* a = attrData (attr);
    const long n = static_cast<long> (atoms.size());
    t_atom* av = atoms.empty() ? nullptr : atoms.data();
    if (a->set != nullptr)
        return reinterpret_cast<t_attr_setter> (a->set) (x, attr, n, av);
    writeField (x, a, n, av);
    return MAX_ERR_NONE;
}

// A custom getter must follow the same contract for ac and av as deliver, because callers treat
// both results alike and free what was allocated.
t_max_err getValue (t_object* x, t_object* attr, long* ac, t_atom** av)
{
    AttrData* a = attrData (attr);
    if (a->get != nullptr)
        return reinterpret_cast<t_attr_getter> (a->get) (x, attr, ac, av);
    return deliver (readField (x, a), ac, av);
}

// ---- properties ------------------------------------------------------------------

Property* findProp (AttrData* a, t_symbol* name)
{
    for (Property& p : a->props)
        if (p.name == name)
            return &p;
    return nullptr;
}

// Adds or replaces a property, taking the value by copy so that it can be moved into place.
// classOwned says that the attribute belongs to a class, in which case objects inside the value
// are marked persistent.
t_max_err setProp (t_object* attr, const char* name, t_symbol* type, std::vector<t_atom> value, bool classOwned)
{
    AttrData* a = attrData (attr);
    if (a == nullptr || name == nullptr)
        return MAX_ERR_INVALID_PTR;
    for (const t_atom& v : value)
        if (v.a_type == A_OBJ && classOwned)
            if (ObjectRec* o = objectRec (v.a_w.w_obj))
                o->persistent = true; // lives with the class
    t_symbol* s = gensym (name);
    if (Property* p = findProp (a, s))
    {
        p->type = type;
        p->value = std::move (value);
    }
    else
        a->props.push_back ({ s, type, std::move (value) });
    return MAX_ERR_NONE;
}

// Builds one atom for each known format letter, so "sl" with a symbol and a number gives two
// atoms. The argument types must match exactly: integers have to be passed as t_atom_long, because
// va_arg reads that type and variadic calls do not convert to it.
std::vector<t_atom> formatAtoms (const char* fmt, va_list args)
{
    std::vector<t_atom> out;
    for (const char* f = fmt; f != nullptr && *f != '\0'; ++f)
    {
        t_atom a;
        switch (*f)
        {
            case 's': atom_setsym (&a, va_arg (args, t_symbol*)); break;
            case 'l': case 'i': atom_setlong (&a, va_arg (args, t_atom_long)); break;
            case 'f': case 'd': atom_setfloat (&a, va_arg (args, double)); break;
            case 'o': atom_setobj (&a, va_arg (args, t_object*)); break;
            // Unknown letters, spaces included, go on to the next letter without taking an
            // argument or adding an atom.
            default: continue;
        }
        out.push_back (a);
    }
    return out;
}

// A lone "@" counts as a name too. prepareBoxArguments then refuses it, because the key after the
// "@" is empty.
bool isAttrName (const t_atom& a)
{
    return a.a_type == A_SYM && a.a_w.w_sym->s_name[0] == '@';
}
} // namespace

// ---- host hooks ------------------------------------------------------------------

bool dispatchAttributeMessage (t_object* x, t_symbol* s, long ac, const t_atom* av)
{
    ObjectRec* r = objectRec (x);
    // The whole selector is tried first, so an attribute whose own name starts with "get" can
    // still be set.
    if (t_object* attr = findAttr (x, s))
    {
        if (attrData (attr)->flags & ATTR_SET_OPAQUE_USER)
        {
            object_error (x, "%s: attribute \"%s\" cannot be set by a message", r->cls->name.c_str(), s->s_name);
            return true;
        }
        object_attr_setvalueof (x, s, ac, av);
        return true;
    }
    // The word "get" alone names no attribute and is left to the caller.
    if (std::strncmp (s->s_name, "get", 3) != 0 || s->s_name[3] == '\0')
        return false;
    // Skips the three letters of "get", so "getsize" looks up "size".
    t_symbol* name = gensym (s->s_name + 3);
    t_object* attr = findAttr (x, name);
    if (attr == nullptr)
        return false;
    if (attrData (attr)->flags & ATTR_GET_OPAQUE_USER)
    {
        object_error (x, "%s: attribute \"%s\" cannot be read by a message", r->cls->name.c_str(), name->s_name);
        return true;
    }
    // The answer leaves through the object's dump outlet, so a read without one is reported as an
    // error instead of being dropped silently.
    t_object* dumpout = nullptr;
    if (object_obex_lookup (x, commonSymbols().s_dumpout, &dumpout) != MAX_ERR_NONE || dumpout == nullptr)
    {
        object_error (x, "%s: no dump outlet to answer %s", r->cls->name.c_str(), s->s_name);
        return true;
    }
    long n = 0;
    // The null pointer asks the getter to allocate, so the reply can have any length. The block is
    // released below once the outlet call has returned.
    t_atom* v = nullptr;
    if (getValue (x, attr, &n, &v) == MAX_ERR_NONE)
        outlet_anything (dumpout, name, n, v);
    sysmem_freeptr (v);
    return true;
}

// Frees the attributes that belong to this object alone. Those of its class are shared with other
// instances and stay.
void freeObjectAttributes (ObjectRec* r)
{
    auto* list = objectAttrs (r, false);
    if (list == nullptr)
        return;
    // Detached before the loop, so that a lookup through the record during the frees finds no list
    // instead of one with freed entries.
    r->attrs = nullptr;
    for (t_object* a : *list)
        object_free (a);
    delete list;
}

// For classes with the dictionary flag, moves the "@name value" part of the arguments into a
// dictionary placed last. "3 foo @size 5 @pos 1 2" becomes 3, foo and a dictionary with size 5 and
// pos 1 2. The dictionary is added even when there are no attributes. After a success,
// finishBoxArguments must be called to free it.
bool prepareBoxArguments (ClassRec* c, std::vector<t_atom>& args, std::string* error)
{
    if ((c->pub.c_flags & CLASS_FLAG_NEWDICTIONARY) == 0)
        return true;
    size_t first = 0;
    while (first < args.size() && ! isAttrName (args[first]))
        ++first;
    t_dictionary* d = dictionary_new();
    if (d == nullptr)
    {
        if (error != nullptr)
            *error = "out of memory";
        return false;
    }
    for (size_t i = first; i < args.size();)
    {
        if (! isAttrName (args[i]))
        {
            ++i;
            continue;
        }
        t_symbol* key = gensym (args[i].a_w.w_sym->s_name + 1);
        size_t j = i + 1;
        // The values of one attribute run up to the next "@" name or the end.
        while (j < args.size() && ! isAttrName (args[j]))
            ++j;
        const long n = static_cast<long> (j - i - 1);
        // "@a @b 1" fails on @a, because the next name follows directly. args is not changed until
        // all attributes have been read, so on failure the caller still has the original list.
        if (n == 0 || key->s_name[0] == '\0')
        {
            object_free (d);
            if (error != nullptr)
                *error = "box attribute @" + std::string (key->s_name) + " has no value";
            return false;
        }
        const t_atom& v = args[i + 1];
        // A single value is stored with its own type, and several are stored together as an atom
        // array under one key.
        if (n > 1)
            dictionary_appendatoms (d, key, n, &args[i + 1]);
        else if (v.a_type == A_LONG)
            dictionary_appendlong (d, key, v.a_w.w_long);
        else if (v.a_type == A_FLOAT)
            dictionary_appendfloat (d, key, v.a_w.w_float);
        else
            dictionary_appendsym (d, key, atom_getsym (&v));
        i = j;
    }
    args.resize (first);
    t_atom a;
    atom_setobj (&a, d);
    args.push_back (a);
    return true;
}

// Frees the dictionary that prepareBoxArguments appended, recognised as a dictionary object in
// last place. The atom stays in args with a pointer that is no longer valid, so it must not be
// followed afterwards.
void finishBoxArguments (std::vector<t_atom>& args)
{
    if (! args.empty() && args.back().a_type == A_OBJ && isDictionary (args.back().a_w.w_obj))
        object_free (args.back().a_w.w_obj);
}
} // namespace maxhost::detail

namespace maxhost::test
{
// Gives one object an attribute with no field in its record. hostValue makes the default accessors
// use the parsed atoms kept in the attribute itself. Text that does not parse gives an empty
// value, because parseAtoms clears its atoms on error.
bool addInstanceAttribute (t_object* x, const std::string& name, const std::string& valueText)
{
    using namespace detail;
    ObjectRec* r = objectRec (x);
    if (r == nullptr)
        return false;
    t_object* a = newAttr (name.c_str(), commonSymbols().s_atom, 0);
    if (a == nullptr)
        return false;
    attrData (a)->hostValue = true;
    attrData (a)->value = parseAtoms (valueText).atoms;
    objectAttrs (r, true)->push_back (a);
    objectRec (a)->owner = x;
    return true;
}
} // namespace maxhost::test

using namespace maxhost::detail;

extern "C" {

// Describes a field for the default accessors, or wraps custom ones. Nothing here checks offset
// against the record, so it must point at a field of the width that elementBytes gives for the
// type.
t_object* attr_offset_new (const char* name, t_symbol* type, long flags, method mget, method mset, long offset)
{
    t_object* a = newAttr (name, type, flags);
    if (a == nullptr)
        return nullptr;
    AttrData* d = attrData (a);
    d->get = mget;
    d->set = mset;
    d->offset = offset;
    return a;
}

// size is the capacity and a negative one becomes 0. offsetcount must point to a 32-bit integer in
// the record, or be 0 for an array that is always read at full size.
t_object* attr_offset_array_new (const char* name, t_symbol* type, long size, long flags, method mget,
                                 method mset, long offsetcount, long offset)
{
    t_object* a = attr_offset_new (name, type, flags, mget, mset, offset);
    if (a == nullptr)
        return nullptr;
    AttrData* d = attrData (a);
    d->isArray = true;
    d->size = size > 0 ? size : 0;
    d->countOffset = offsetcount;
    return a;
}

// Tells the default accessors how wide a long field is. The default is 8 bytes, so a 32-bit field
// needs 4 here, or a set would also overwrite the four bytes after it.
t_max_err attr_setfieldsize (t_object* attr, long bytes)
{
    AttrData* d = attrData (attr);
    if (d == nullptr || d->type != commonSymbols().s_long || (bytes != 4 && bytes != 8))
        return MAX_ERR_GENERIC;
    d->fieldBytes = bytes;
    return MAX_ERR_NONE;
}

t_max_err class_addattr (t_class* cls, t_object* attr)
{
    ClassRec* c = classRec (cls);
    AttrData* d = attrData (attr);
    if (c == nullptr || d == nullptr)
        return MAX_ERR_INVALID_PTR;
    // Marks the attribute as belonging to the class. object_addattr_format later reads this mark
    // to decide whether objects in a property are class owned.
    objectRec (attr)->persistent = true;
    AttrList* list = classAttrs (c, true);
    // Iterates by reference so that a replacement takes over the slot, which keeps its position in
    // the order that object_attr_getnames reports.
    for (t_object*& existing : *list)
        if (attrData (existing)->name == d->name)
        {
            existing = attr; // a later attribute of the same name replaces the earlier
            return MAX_ERR_NONE;
        }
    list->push_back (attr);
    return MAX_ERR_NONE;
}

// Only stores the bounds. clipAtoms applies them when object_attr_setvalueof runs, so values
// already in the object and values being read are not clipped. A second call replaces the first.
t_max_err attr_addfilter_clip (t_object* attr, double min, double max, long usemin, long usemax)
{
    AttrData* d = attrData (attr);
    if (d == nullptr)
        return MAX_ERR_INVALID_PTR;
    d->clip = true;
    d->min = min;
    d->max = max;
    d->useMin = usemin != 0;
    d->useMax = usemax != 0;
    return MAX_ERR_NONE;
}

t_object* class_attr_get (t_class* cls, t_symbol* attrname)
{
    ClassRec* c = classRec (cls);
    return c != nullptr ? findIn (classAttrs (c, false), attrname) : nullptr;
}

// An attribute object has properties rather than attributes of its own, so asking one for an
// attribute gives null.
t_object* object_attr_get (void* x, t_symbol* attrname)
{
    return attrData (x) != nullptr ? nullptr : findAttr (x, attrname);
}

// Sets a property from text. The atoms are converted to the given type, so "1 2" becomes two
// symbols for the symbol type and two floats for a float type. With other types they stay as
// parsed. Null text gives an empty value.
t_max_err class_attr_addattr_parse (t_class* c, const char* attrname, const char* propname, t_symbol* type,
                                    long flags, const char* parsestr)
{
    t_object* attr = class_attr_get (c, gensym (attrname));
    if (attr == nullptr)
        return MAX_ERR_GENERIC;
    const t_common_symbols_table& cs = commonSymbols();
    std::vector<t_atom> v = maxhost::parseAtoms (parsestr != nullptr ? parsestr : "").atoms;
    for (t_atom& a : v)
        if (type == cs.s_long || type == cs.s_float32 || type == cs.s_float64 || type == cs.s_symbol || type == cs.s_char)
            a = toType (type, a);
    return setProp (attr, propname, type, std::move (v), true);
}

// The atoms take their types from the format letters. type is recorded with the property but
// converts nothing.
t_max_err class_attr_addattr_format (t_class* c, const char* attrname, const char* propname, t_symbol* type,
                                     long flags, const char* fmt, ...)
{
    t_object* attr = class_attr_get (c, gensym (attrname));
    if (attr == nullptr)
        return MAX_ERR_GENERIC;
    va_list args;
    va_start (args, fmt);
    std::vector<t_atom> v = formatAtoms (fmt, args);
    va_end (args);
    return setProp (attr, propname, type, std::move (v), true);
}

t_max_err class_attr_addattr_atoms (t_class* c, const char* attrname, const char* propname, t_symbol* type,
                                    long flags, long ac, const t_atom* av)
{
    t_object* attr = class_attr_get (c, gensym (attrname));
    if (attr == nullptr)
        return MAX_ERR_GENERIC;
    std::vector<t_atom> v;
    if (ac > 0 && av != nullptr)
        v.assign (av, av + ac);
    return setProp (attr, propname, type, std::move (v), true);
}

// Works on an attribute object directly instead of finding it by class and name. x must be an
// attribute, and any other object is refused.
t_max_err object_addattr_format (void* x, const char* name, t_symbol* type, long flags, const char* fmt, ...)
{
    if (attrData (x) == nullptr)
        return MAX_ERR_INVALID_PTR;
    va_list args;
    va_start (args, fmt);
    std::vector<t_atom> v = formatAtoms (fmt, args);
    va_end (args);
    return setProp (static_cast<t_object*> (x), name, type, std::move (v), objectRec (x)->persistent);
}

// Reads a property when x is an attribute, otherwise an attribute of the object x. An unknown name
// gives MAX_ERR_GENERIC, while a null argument or an x that is no object gives
// MAX_ERR_INVALID_PTR.
t_max_err object_attr_getvalueof (void* x, t_symbol* s, long* ac, t_atom** av)
{
    if (ac == nullptr || av == nullptr || s == nullptr)
        return MAX_ERR_INVALID_PTR;
    if (AttrData* a = attrData (x))
    {
        Property* p = findProp (a, s);
        if (p == nullptr)
            return MAX_ERR_GENERIC;
        return deliver (p->value, ac, av);
    }
    if (objectRec (x) == nullptr)
        return MAX_ERR_INVALID_PTR;
    t_object* attr = findAttr (x, s);
    if (attr == nullptr)
        return MAX_ERR_GENERIC;
    return getValue (static_cast<t_object*> (x), attr, ac, av);
}

// Sets an existing property or attribute and never creates one. For an attribute the order is
// clip, then defer if the flag asks for it, then the setter.
t_max_err object_attr_setvalueof (void* x, t_symbol* s, long ac, const t_atom* av)
{
    if (s == nullptr || (ac > 0 && av == nullptr))
        return MAX_ERR_INVALID_PTR;
    if (ac < 0)
        ac = 0;
    if (AttrData* a = attrData (x))
    {
        Property* p = findProp (a, s);
        if (p == nullptr)
            return MAX_ERR_GENERIC;
        // A property takes the atoms as given. Its recorded type stays and is not used to convert
        // them.
        p->value.assign (av, av + ac);
        return MAX_ERR_NONE;
    }
    if (objectRec (x) == nullptr)
        return MAX_ERR_INVALID_PTR;
    t_object* attr = findAttr (x, s);
    if (attr == nullptr)
        return MAX_ERR_GENERIC;
    auto* ob = static_cast<t_object*> (x);
    // Copied and clipped now, so a deferred set does not depend on the caller's av, which may be
    // gone by the time it runs.
    std::vector<t_atom> atoms = clipAtoms (attrData (attr), ac, av);
    if (attrData (attr)->flags & ATTR_SET_DEFER_LOW)
    {
        // The success returned here means only that the call was queued. An error from the setter
        // is not reported back. The lambda is mutable because applySetter takes its atoms by
        // non-const reference.
        deferLowCall (ob, [ob, attr, atoms]() mutable { applySetter (ob, attr, atoms); });
        return MAX_ERR_NONE;
    }
    return applySetter (ob, attr, atoms);
}

// Sends a long atom whatever the attribute's type. The default setter or a clip filter converts
// it, but a custom setter with no filter receives the long as it is.
t_max_err object_attr_setlong (void* x, t_symbol* s, t_atom_long value)
{
    t_atom a;
    atom_setlong (&a, value);
    return object_attr_setvalueof (x, s, 1, &a);
}

t_max_err object_attr_setfloat (void* x, t_symbol* s, t_atom_float value)
{
    t_atom a;
    atom_setfloat (&a, value);
    return object_attr_setvalueof (x, s, 1, &a);
}

t_object* object_attr_getobj (void* x, t_symbol* attrname)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (object_attr_getvalueof (x, attrname, &ac, &av) != MAX_ERR_NONE)
        return nullptr;
    t_object* o = ac > 0 ? static_cast<t_object*> (atom_getobj (av)) : nullptr;
    // Frees the array of atoms only. The object it referred to is not touched, and the pointer
    // returned carries no new reference.
    sysmem_freeptr (av);
    return o;
}

// Lists property names for an attribute and attribute names for an object, those of the class
// first. A name present in both lists appears twice. The caller frees the array with
// sysmem_freeptr, and no names is a success with a null array.
t_max_err object_attr_getnames (void* x, long* ac, t_symbol*** av)
{
    if (ac == nullptr || av == nullptr)
        return MAX_ERR_INVALID_PTR;
    *ac = 0;
    *av = nullptr;
    std::vector<t_symbol*> names;
    if (AttrData* a = attrData (x))
    {
        for (const Property& p : a->props)
            names.push_back (p.name);
    }
    else if (ObjectRec* r = objectRec (x))
    {
        for (AttrList* list : { classAttrs (r->cls, false), objectAttrs (r, false) })
            if (list != nullptr)
                for (t_object* attr : *list)
                    names.push_back (attrData (attr)->name);
    }
    else
        return MAX_ERR_INVALID_PTR;
    if (names.empty())
        return MAX_ERR_NONE;
    auto* p = reinterpret_cast<t_symbol**> (sysmem_newptr (static_cast<long> (names.size() * sizeof (t_symbol*))));
    if (p == nullptr)
        return MAX_ERR_OUT_OF_MEM;
    std::memcpy (p, names.data(), names.size() * sizeof (t_symbol*));
    *ac = static_cast<long> (names.size());
    *av = p;
    return MAX_ERR_NONE;
}

} // extern "C"
