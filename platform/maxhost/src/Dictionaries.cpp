// Dictionaries, their registry by name, and the box dictionary helpers.

#include "HostInternal.h"

#include <algorithm>
#include <cstring>

namespace maxhost::detail
{
namespace
{
// Stores key and value entries in insertion order behind a host object, and finds dictionaries by
// registered name. Keys are compared as symbol pointers in a linear scan. The append calls wrap
// their value in an atom and go through put, which replaces an existing key or adds a new one, and
// which takes over atom arrays and objects. References are counted: finding a dictionary by name
// adds one, releasing drops one, and the last release goes through object_free.
struct Entry
{
    t_symbol* key;
    t_atom value;
    bool owned; // an atom array or object the dictionary frees
};

struct DictData
{
    std::vector<Entry> entries;
    long refs = 1;            // the creator's reference plus one per retain
    t_symbol* name = nullptr; // registered name
};

// The header must stay first, since one address is cast between t_object, t_dictionary and this
// type.
struct DictRec
{
    t_object header;
    DictData* d;
};

std::map<t_symbol*, t_object*>& registered()
{
    static auto* m = new std::map<t_symbol*, t_object*>;
    return *m;
}

void unregister (DictData* d)
{
    if (d->name != nullptr)
    {
        auto it = registered().find (d->name);
        // Erases the name only while it still leads to this dictionary. Clearing d->name
        // afterwards makes a second call do nothing, which matters because both
        // dictionaryReleaseOnFree and freeDict call this.
        if (it != registered().end() && reinterpret_cast<DictRec*> (it->second)->d == d)
            registered().erase (it);
        d->name = nullptr;
    }
}

// Values the dictionary does not own are left alone. Clearing the flag keeps a second call from
// freeing the object again.
void freeEntry (Entry& e)
{
    if (e.owned && e.value.a_type == A_OBJ)
        object_free (e.value.a_w.w_obj);
    e.owned = false;
}

void freeDict (t_object* x)
{
    DictData* d = reinterpret_cast<DictRec*> (x)->d;
    // The name goes first, so that nothing can find the dictionary by name while its entries are
    // being freed.
    unregister (d);
    for (Entry& e : d->entries)
        freeEntry (e);
    delete d;
}

t_class* dictClass()
{
    static t_class* c = hostClass ("dictionary", sizeof (DictRec), freeDict);
    return c;
}

// Checks the class before reading d, so a null or foreign pointer gives null; the public calls use
// this as their argument check.
DictData* dict (const void* x)
{
    return isDictionary (x) ? reinterpret_cast<const DictRec*> (x)->d : nullptr;
}

// With owned set, put takes the value over whatever the outcome: on a bad dictionary or null key
// it frees the object, so callers have nothing to clean up.
t_max_err put (t_dictionary* dx, t_symbol* key, const t_atom& value, bool owned)
{
    DictData* d = dict (dx);
    if (d == nullptr || key == nullptr)
    {
        if (owned)
            object_free (value.a_w.w_obj);
        return MAX_ERR_INVALID_PTR;
    }
    if (owned)
        if (ObjectRec* r = objectRec (value.a_w.w_obj))
            r->owner = reinterpret_cast<t_object*> (dx);
    for (Entry& e : d->entries)
        if (e.key == key)
        {
            // Storing the same object again under its key must not free it, or the entry would
            // point at a dead object. A replaced entry keeps its place in the order.
            if (! (e.owned && value.a_type == A_OBJ && e.value.a_w.w_obj == value.a_w.w_obj))
                freeEntry (e);
            e.value = value;
            e.owned = owned;
            return MAX_ERR_NONE;
        }
    d->entries.push_back ({ key, value, owned });
    return MAX_ERR_NONE;
}

// An empty dictionary is a success with a count of 0 and a null array. Otherwise the caller gets
// an array from sysmem_newptr, to be returned through dictionary_freekeys.
t_max_err keys (const t_dictionary* dx, long* numkeys, t_symbol*** out, bool sorted)
{
    DictData* d = dict (dx);
    if (d == nullptr || numkeys == nullptr || out == nullptr)
        return MAX_ERR_INVALID_PTR;
    *numkeys = 0;
    *out = nullptr;
    std::vector<t_symbol*> k;
    for (const Entry& e : d->entries)
        k.push_back (e.key);
    // strcmp sorts by bytes: "10" comes before "2", and "B" before "a".
    if (sorted)
        std::sort (k.begin(), k.end(), [] (t_symbol* a, t_symbol* b) { return std::strcmp (a->s_name, b->s_name) < 0; });
    if (k.empty())
        return MAX_ERR_NONE;
    auto* p = reinterpret_cast<t_symbol**> (sysmem_newptr (static_cast<long> (k.size() * sizeof (t_symbol*))));
    if (p == nullptr)
        return MAX_ERR_OUT_OF_MEM;
    std::memcpy (p, k.data(), k.size() * sizeof (t_symbol*));
    *numkeys = static_cast<long> (k.size());
    *out = p;
    return MAX_ERR_NONE;
}
} // namespace

bool isDictionary (const void* x)
{
    ObjectRec* r = objectRec (x);
    // Compares the address of the class, not its name; dictClass creates that class once, at first
    // use.
    return r != nullptr && &r->cls->pub == dictClass();
}

// Takes one reference and says whether the memory may go. With one retain refs is 2: object_free
// brings it to 1 and the record stays, then dictobj_release calls object_free again and it reaches
// 0. x must be a dictionary, since the result of dict is used unchecked.
bool dictionaryReleaseOnFree (t_object* x)
{
    DictData* d = dict (x);
    unregister (d); // freeing unregisters at once; the memory waits for the last release
    return --d->refs <= 0;
}
} // namespace maxhost::detail

using namespace maxhost::detail;

extern "C" {

t_dictionary* dictionary_new (void)
{
    auto* x = static_cast<DictRec*> (object_alloc (dictClass()));
    if (x == nullptr)
        return nullptr;
    x->d = new DictData;
    return reinterpret_cast<t_dictionary*> (x);
}

t_max_err dictionary_appendlong (t_dictionary* d, t_symbol* key, t_atom_long value)
{
    t_atom a;
    atom_setlong (&a, value);
    return put (d, key, a, false);
}

t_max_err dictionary_appendfloat (t_dictionary* d, t_symbol* key, double value)
{
    t_atom a;
    atom_setfloat (&a, value);
    return put (d, key, a, false);
}

t_max_err dictionary_appendsym (t_dictionary* d, t_symbol* key, t_symbol* value)
{
    t_atom a;
    atom_setsym (&a, value);
    return put (d, key, a, false);
}

t_max_err dictionary_appendatoms (t_dictionary* d, t_symbol* key, long ac, const t_atom* av)
{
    // Checked before the array is made, so a bad dictionary costs no allocation. A null key is
    // caught later by put, which frees the array.
    if (dict (d) == nullptr)
        return MAX_ERR_INVALID_PTR;
    t_atomarray* arr = atomarray_new (ac, av);
    if (arr == nullptr)
        return MAX_ERR_OUT_OF_MEM;
    t_atom a;
    atom_setobj (&a, arr);
    return put (d, key, a, true);
}

t_max_err dictionary_appendobject (t_dictionary* d, t_symbol* key, t_object* value)
{
    // A value that is not a live object is refused here, before put could take it over.
    if (objectRec (value) == nullptr)
        return MAX_ERR_INVALID_PTR;
    t_atom a;
    atom_setobj (&a, value);
    return put (d, key, a, true);
}

// A missing key gives MAX_ERR_GENERIC, bad pointers MAX_ERR_INVALID_PTR. Values stored by
// dictionary_appendatoms come out as one object atom, and the dictionary still owns that object.
t_max_err dictionary_getatom (const t_dictionary* dx, t_symbol* key, t_atom* value)
{
    DictData* d = dict (dx);
    if (d == nullptr || value == nullptr)
        return MAX_ERR_INVALID_PTR;
    for (const Entry& e : d->entries)
        if (e.key == key)
        {
            *value = e.value;
            return MAX_ERR_NONE;
        }
    return MAX_ERR_GENERIC;
}

long dictionary_hasentry (const t_dictionary* dx, t_symbol* key)
{
    DictData* d = dict (dx);
    if (d != nullptr)
        for (const Entry& e : d->entries)
            if (e.key == key)
                return 1;
    return 0;
}

t_max_err dictionary_getkeys (const t_dictionary* d, long* numkeys, t_symbol*** k)
{
    return keys (d, numkeys, k, true);
}

t_max_err dictionary_getkeys_ordered (const t_dictionary* d, long* numkeys, t_symbol*** k)
{
    return keys (d, numkeys, k, false);
}

void dictionary_freekeys (const t_dictionary* d, long numkeys, t_symbol** k)
{
    (void) d, (void) numkeys;
    sysmem_freeptr (k);
}

t_max_err dictionary_clear (t_dictionary* dx)
{
    DictData* d = dict (dx);
    if (d == nullptr)
        return MAX_ERR_INVALID_PTR;
    std::vector<Entry> old;
    // Emptied before anything is freed: a free routine that comes back to this dictionary finds no
    // entries instead of changing the vector under the loop. Name and references stay as they are.
    old.swap (d->entries);
    for (Entry& e : old)
        freeEntry (e);
    return MAX_ERR_NONE;
}

t_dictionary* dictobj_register (t_dictionary* dx, t_symbol** name)
{
    DictData* d = dict (dx);
    if (d == nullptr)
        return nullptr;
    t_symbol* wanted = name != nullptr ? *name : nullptr;
    auto& reg = registered();
    // A missing, empty or taken name is replaced by a unique one, and the caller reads the result
    // back through name. The count test comes first because reg[wanted] would insert an absent
    // key.
    if (wanted == nullptr || wanted->s_name[0] == '\0'
        || (reg.count (wanted) != 0 && reg[wanted] != reinterpret_cast<t_object*> (dx)))
        wanted = symbol_unique();
    // Must come before the insertion: a dictionary registered again under its own name would
    // otherwise erase the new entry.
    unregister (d);
    reg[wanted] = reinterpret_cast<t_object*> (dx);
    d->name = wanted;
    if (name != nullptr)
        *name = wanted;
    return dx;
}

t_dictionary* dictobj_findregistered_retain (t_symbol* name)
{
    auto it = registered().find (name);
    if (it == registered().end())
        return nullptr;
    // No null check on dict: freeing a dictionary takes its name out of the registry at once.
    ++dict (it->second)->refs;
    return reinterpret_cast<t_dictionary*> (it->second);
}

t_max_err dictobj_release (t_dictionary* dx)
{
    DictData* d = dict (dx);
    if (d == nullptr)
        return MAX_ERR_INVALID_PTR;
    if (d->refs <= 1)
        return object_free (dx); // the last reference: object_free takes it
    --d->refs;
    return MAX_ERR_NONE;
}

// Looks at the last argument only.
t_dictionary* object_dictionaryarg (long ac, t_atom* av)
{
    if (ac < 1 || av == nullptr || av[ac - 1].a_type != A_OBJ || ! isDictionary (av[ac - 1].a_w.w_obj))
        return nullptr;
    return reinterpret_cast<t_dictionary*> (av[ac - 1].a_w.w_obj);
}

// Reports each unknown key as an error on x and goes on to the next, changing no attribute.
t_max_err attr_dictionary_check (void* x, t_dictionary* dx)
{
    ObjectRec* r = objectRec (x);
    DictData* d = dict (dx);
    if (r == nullptr || d == nullptr)
        return MAX_ERR_INVALID_PTR;
    t_max_err result = MAX_ERR_NONE;
    for (const Entry& e : d->entries)
        if (object_attr_get (x, e.key) == nullptr)
        {
            object_error (static_cast<t_object*> (x), "%s: \"%s\" is not an attribute", r->cls->name.c_str(),
                          e.key->s_name);
            result = MAX_ERR_GENERIC;
        }
    return result;
}

t_max_err attr_dictionary_process (void* x, t_dictionary* dx)
{
    DictData* d = dict (dx);
    if (objectRec (x) == nullptr || d == nullptr)
        return MAX_ERR_INVALID_PTR;
    const std::vector<Entry> entries = d->entries; // a setter may touch the dictionary
    for (const Entry& e : entries)
    {
        // Unknown keys are passed over in silence here; attr_dictionary_check is the call that
        // reports them.
        if (object_attr_get (x, e.key) == nullptr)
            continue;
        if (e.value.a_type == A_OBJ && object_classname (e.value.a_w.w_obj) == gensym ("atomarray"))
        {
            long ac = 0;
            t_atom* av = nullptr;
            atomarray_getatoms (reinterpret_cast<t_atomarray*> (e.value.a_w.w_obj), &ac, &av);
            // The setter gets a copy, so it may replace or free the array while it still reads the
            // atoms. An array of three atoms arrives as one call with three values.
            const std::vector<t_atom> copy (av, av + ac);
            object_attr_setvalueof (x, e.key, ac, copy.data());
        }
        else
            object_attr_setvalueof (x, e.key, 1, &e.value);
    }
    return MAX_ERR_NONE;
}

} // extern "C"
