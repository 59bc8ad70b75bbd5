// Classes, objects, methods, obex, notifications and message dispatch.

#include "HostInternal.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace maxhost::detail
{
namespace
{
// Keeps the host's classes and live objects and turns a selector with atoms into a native call. A
// class gets its method table before objects of it receive messages; an object then ties plain
// calloc memory to a host record through a mark and a pointer in its header, which is how later
// calls recognise it. Messages run from dispatch, which picks the method, through invoke, which
// checks and converts arguments, to callTyped, which makes the call. The registry and its one
// mutex are shared state; the mutex is not recursive, so code holding it must not call a helper
// that locks it again.
struct Registry
{
    std::mutex mutex; // guards live (objects are created on the main thread)
    // Keyed by serial, so a walk goes from the oldest object to the newest; freeAllObjects relies
    // on that order.
    std::map<unsigned long long, t_object*> live;
    unsigned long long nextSerial = 1;
    std::map<t_symbol*, std::map<t_symbol*, t_class*>> nameSpaces;
};

// The registry lives on the heap and is not destroyed at exit, so static destructors that still
// free objects find it intact.
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

// Raises a size below the header's to sizeof (t_object), because object_alloc writes the header
// fields into every block it allocates. The c_host link set here is what classRec follows back
// from the public struct.
ClassRec* newClassRec (const char* name, long size)
{
    auto* c = new ClassRec; // classes live for the process
    c->name = name != nullptr ? name : "";
    c->size = size < static_cast<long> (sizeof (t_object)) ? static_cast<long> (sizeof (t_object)) : size;
    c->pub.c_sym = gensym (c->name.c_str());
    c->pub.c_flags = 0;
    c->pub.c_host = c;
    return c;
}

// A typed method argument: an integer, a double or a symbol.
struct TypedArg
{
    char kind; // 'l', 'f' or 's'
    t_atom_long l;
    double f;
    t_symbol* s;
};

// Builds the call one argument per recursion: each level reads a[k].kind and appends that value,
// with its real type, to the pack. With kinds 'l' and 'f' the third level has k == n == 2 and
// calls fn as void (*) (void*, t_atom_long, double). The exact signature matters because integers
// and doubles are commonly passed in different registers.
template <typename... Done>
void callTyped (method fn, void* x, const TypedArg* a, int n, Done... done)
{
    constexpr int k = static_cast<int> (sizeof...(Done));
    if (k == n)
    {
        reinterpret_cast<void (*) (void*, Done...)> (fn) (x, done...);
        return;
    }
    // Ends the template recursion at four arguments; without it the compiler would instantiate
    // ever longer signatures.
    if constexpr (k < 4)
    {
        switch (a[k].kind)
        {
            case 'l': callTyped (fn, x, a, n, done..., a[k].l); return;
            case 'f': callTyped (fn, x, a, n, done..., a[k].f); return;
            default: callTyped (fn, x, a, n, done..., a[k].s); return;
        }
    }
}

// The first declared type selects the calling form: none passes just the object, A_GIMME passes
// selector and raw atoms, and other lists are converted one by one. True means the method was
// called, not that it succeeded, since its result is not read.
bool invoke (t_object* x, ObjectRec* r, const MethodRec& m, t_symbol* s, long ac, t_atom* av)
{
    if (m.types.empty())
    {
        reinterpret_cast<void (*) (void*)> (m.fn) (x);
        return true;
    }
    if (m.types[0] == A_GIMME)
    {
        reinterpret_cast<void (*) (void*, t_symbol*, long, t_atom*)> (m.fn) (x, s, ac, av);
        return true;
    }
    if (m.types[0] == A_CANT)
    {
        object_error (x, "%s: method \"%s\" cannot be called by a message", r->cls->name.c_str(),
                      s->s_name);
        return false;
    }
    // Four slots suffice because class_addmethod refuses longer typed lists.
    TypedArg args[4] {};
    const int n = static_cast<int> (m.types.size());
    for (int i = 0; i < n; ++i)
    {
        const short type = m.types[static_cast<size_t> (i)];
        // Atoms beyond the declared types are ignored, and missing ones become 0, 0.0 or the empty
        // symbol, for the required types as well as the A_DEF ones. A method declared A_LONG,
        // A_FLOAT that receives just 7 is called with 7 and 0.0.
        const t_atom* a = i < ac ? av + i : nullptr;
        TypedArg& t = args[i];
        const bool wantsSymbol = type == A_SYM || type == A_DEFSYM;
        // Just the split between symbol and number is checked; an integer atom for a float
        // argument, or the reverse, is converted below.
        if (a != nullptr && (a->a_type == A_SYM) != wantsSymbol)
        {
            object_error (x, "%s: bad argument %d for message \"%s\"", r->cls->name.c_str(), i + 1,
                          s->s_name);
            return false;
        }
        if (wantsSymbol)
        {
            t.kind = 's';
            t.s = a != nullptr ? atom_getsym (a) : gensym ("");
        }
        else if (type == A_LONG || type == A_DEFLONG)
        {
            t.kind = 'l';
            t.l = a != nullptr ? atom_getlong (a) : 0;
        }
        else
        {
            t.kind = 'f';
            t.f = a != nullptr ? atom_getfloat (a) : 0.0;
        }
    }
    callTyped (m.fn, x, args, n);
    return true;
}
} // namespace

// Symbols are compared by address, so the type has to come from gensym or the common symbol table.
bool OutletRec::isSignal() const
{
    return type == commonSymbols().s_signal;
}

ClassRec* classRec (t_class* c)
{
    return c != nullptr ? static_cast<ClassRec*> (c->c_host) : nullptr;
}

// Compares addresses without reading through x, so it can be asked about an object that may
// already be freed. It is a linear search, unlike objectRec, which reads the header.
bool isLiveObject (const void* x)
{
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock (reg.mutex);
    for (auto& [serial, o] : reg.live)
        if (o == x)
            return true;
    return false;
}

// Reads the header, so x must be null or point to readable memory at least as large as t_object.
// The mark tells host objects from other memory.
ObjectRec* objectRec (const void* x)
{
    if (x == nullptr)
        return nullptr;
    const auto* o = static_cast<const t_object*> (x);
    if (o->o_magic != kLiveMagic || o->o_host == nullptr)
        return nullptr;
    return static_cast<ObjectRec*> (o->o_host);
}

// Returns a snapshot so that callers can free objects while walking it: releaseObject takes the
// same mutex and changes the map. Entries can go stale during such a walk.
std::vector<t_object*> liveObjects()
{
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock (reg.mutex);
    std::vector<t_object*> out;
    for (auto& [serial, x] : reg.live)
        out.push_back (x);
    return out;
}

// Peeks at the next serial without using it up. If it returns 12, the next object allocated gets
// 12, and discardObjectsSince (12, c) includes that object.
unsigned long long nextObjectSerial()
{
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock (reg.mutex);
    return reg.nextSerial;
}

// Makes a class whose objects are freed through hostFree, which object_free prefers to mfree. The
// class is not entered in a name space here.
t_class* hostClass (const char* name, long size, void (*hostFree) (t_object*))
{
    ClassRec* c = newClassRec (name, size);
    c->hostFree = hostFree;
    return &c->pub;
}

t_class* findBoxClass (t_symbol* name)
{
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock (reg.mutex);
    auto ns = reg.nameSpaces.find (commonSymbols().s_box);
    if (ns == reg.nameSpaces.end())
        return nullptr;
    auto it = ns->second.find (name);
    return it != ns->second.end() ? it->second : nullptr;
}

// Releases an object's host record and memory without calling its free
// routine (used for records that a failed new routine left behind).
void releaseObject (t_object* x)
{
    ObjectRec* r = objectRec (x);
    if (r == nullptr)
        return;
    // Cords are stored at the sending end, so finding those that lead to x means looking through
    // the outlets of all live objects. Going backwards keeps the remaining indices valid: with
    // targets x, y, x, entry 2 is erased, 1 stays and 0 is erased.
    for (t_object* other : liveObjects())
        if (ObjectRec* o = objectRec (other))
            for (OutletRec* out : o->outlets)
                for (size_t i = out->cords.size(); i-- > 0;)
                    if (out->cords[i].to == x)
                        out->cords.erase (out->cords.begin() + static_cast<long> (i));
    freeObjectAttributes (r); // before the outlets go: freeing them walks every object
    for (OutletRec* out : r->outlets)
        delete out;
    r->outlets.clear();
    // Runs while x is still registered and its record can still be read, but after its outlets are
    // gone.
    chainObjectFreed (x);
    {
        // The block ends the lock before the memory is released.
        Registry& reg = registry();
        std::lock_guard<std::mutex> lock (reg.mutex);
        reg.live.erase (r->serial);
    }
    x->o_magic = 0;
    x->o_host = nullptr;
    delete r;
    std::free (x);
}

// Cleans up after a failed new routine: createObject notes the serial before the call and passes
// it here. The class test spares objects of other classes made in the meantime.
void discardObjectsSince (unsigned long long serial, t_class* c)
{
    for (t_object* x : liveObjects())
        if (ObjectRec* r = objectRec (x))
            if (r->serial >= serial && &r->cls->pub == c)
                releaseObject (x);
}

// An object has at least one inlet, and a filter can add inlets but not take signal inlets away.
// With 3 signal inlets, a filter count of 2 gives 3 and a count of 5 gives 5.
long inletCount (const ObjectRec* r)
{
    const long own = r->isSignal && r->signalInlets > 1 ? r->signalInlets : 1;
    return r->inletFilter != nullptr && r->filteredInlets > own ? r->filteredInlets : own;
}

bool chainBeforeFree (t_object* x);
void chainAfterFree (bool restart);

// Tries an exact method first, then the int/float counterpart, then attributes, then the
// "anything" method. That order lets a method win over an attribute message with the same
// selector. False means nothing was run: a dead object, a bad inlet, no taker or refused
// arguments.
bool dispatch (t_object* x, long inlet, t_symbol* s, long ac, const t_atom* av)
{
    ObjectRec* r = objectRec (x);
    if (r == nullptr)
        return false;
    if (s == nullptr)
        s = commonSymbols().s_nothing;
    if (inlet < 0 || inlet >= inletCount (r))
    {
        object_error (x, "%s: no inlet %ld", r->cls->name.c_str(), inlet);
        return false;
    }
    // Methods take writable atoms, so they work on a copy and the sender's array stays unchanged.
    // A positive count with a null array is treated as no arguments.
    std::vector<t_atom> copy;
    if (ac > 0 && av != nullptr)
        copy.assign (av, av + ac);
    else
        ac = 0;
    t_atom* args = copy.empty() ? nullptr : copy.data();
    if (r->inletFilter != nullptr)
    {
        // The filter can rename a message per inlet, and the lookups below then use the new
        // selector; null rejects the message.
        t_symbol* as = r->inletFilter (x, inlet, s);
        if (as == nullptr)
        {
            object_error (x, "%s: no method for message \"%s\"", r->cls->name.c_str(), s->s_name);
            return false;
        }
        s = as;
    }
    const auto& methods = r->cls->methods;
    auto it = methods.find (s);
    if (it != methods.end())
        return invoke (x, r, it->second, s, ac, args);

    const t_common_symbols_table& cs = commonSymbols();
    if (s == cs.s_int || s == cs.s_float)
    {
        // A number reaches an object that handles just the other kind: int 5 sent to a class with
        // a float method and no int method runs that method, with its own selector, and an A_FLOAT
        // argument arrives as 5.0.
        auto other = methods.find (s == cs.s_int ? cs.s_float : cs.s_int);
        if (other != methods.end())
            return invoke (x, r, other->second, other->first, ac, args);
    }
    if (dispatchAttributeMessage (x, s, ac, args))
        return true;
    auto any = methods.find (cs.s_anything);
    // Requires A_GIMME, because the method must be told which selector it is standing in for.
    if (any != methods.end() && ! any->second.types.empty() && any->second.types[0] == A_GIMME)
        return invoke (x, r, any->second, s, ac, args);
    object_error (x, "%s: no method for message \"%s\"", r->cls->name.c_str(), s->s_name);
    return false;
}

// Calls fn with the object and four pointer slots, null where count falls short, and without
// looking at declared types. The array is not read when count is 0, so a may then be null.
void* callNative (method fn, void* x, void* const* a, int count)
{
    void* p[4] = { nullptr, nullptr, nullptr, nullptr };
    for (int i = 0; i < count && i < 4; ++i)
        p[i] = a[i];
    using Native = void* (*) (void*, void*, void*, void*, void*);
    return reinterpret_cast<Native> (fn) (x, p[0], p[1], p[2], p[3]);
}

// Ignores the argument types, so A_CANT methods, which invoke refuses, can be reached by the host
// this way. The result points into the class's table, not to a copy.
const MethodRec* findMethod (void* x, t_symbol* s)
{
    ObjectRec* r = objectRec (x);
    if (r == nullptr)
        return nullptr;
    auto it = r->cls->methods.find (s);
    return it != r->cls->methods.end() ? &it->second : nullptr;
}

// Files the class under its own symbol; a second class with the same symbol in that name space
// takes the first one's place for later lookups.
void registerBoxClass (t_symbol* nameSpace, t_class* c)
{
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock (reg.mutex);
    reg.nameSpaces[nameSpace][c->c_sym] = c;
}
} // namespace maxhost::detail

using namespace maxhost::detail;

extern "C" {

// Keeps just the first argument type, which createObject compares with A_GIMME to choose how to
// call mnew. The class cannot be found by name until class_register is called.
t_class* class_new (const char* name, method mnew, method mfree, long size, method mmenu,
                    short type, ...)
{
    (void) mmenu;
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    ClassRec* c = newClassRec (name, size);
    c->mnew = mnew;
    c->mfree = mfree;
    c->newType = type;
    return &c->pub;
}

// Reads types until A_NOTHING, so the list must end with it. Everything is checked before the
// table is touched, so a refused list leaves an earlier method of that name in place.
t_max_err class_addmethod (t_class* cls, method m, const char* name, ...)
{
    ClassRec* c = classRec (cls);
    if (c == nullptr || m == nullptr || name == nullptr)
        return MAX_ERR_INVALID_PTR;
    MethodRec rec;
    rec.fn = m;
    va_list args;
    va_start (args, name);
    for (;;)
    {
        const int t = va_arg (args, int);
        if (t == A_NOTHING)
            break;
        rec.types.push_back (static_cast<short> (t));
        // Bounds the reading of a list without an end mark: it stops at nine types, which the
        // checks below reject.
        if (rec.types.size() > 8)
            break;
    }
    va_end (args);
    const bool special = ! rec.types.empty() && (rec.types[0] == A_GIMME || rec.types[0] == A_CANT);
    if (special && rec.types.size() != 1)
        return MAX_ERR_GENERIC;
    if (! special)
    {
        // The limit matches the argument array in invoke and the recursion depth of callTyped.
        if (rec.types.size() > 4)
            return MAX_ERR_GENERIC;
        for (short t : rec.types)
            if (t != A_LONG && t != A_FLOAT && t != A_SYM && t != A_DEFLONG && t != A_DEFFLOAT
                && t != A_DEFSYM)
                return MAX_ERR_GENERIC;
    }
    c->methods[gensym (name)] = rec; // a later method of the same name replaces the earlier
    return MAX_ERR_NONE;
}

t_max_err class_register (t_symbol* name_space, t_class* c)
{
    if (name_space == nullptr || classRec (c) == nullptr)
        return MAX_ERR_INVALID_PTR;
    registerBoxClass (name_space, c);
    return MAX_ERR_NONE;
}

// Returns zeroed memory of the class's size, so the fields an external adds after the header start
// at zero. No C++ constructor runs on it.
void* object_alloc (t_class* cls)
{
    ClassRec* c = classRec (cls);
    if (c == nullptr || ! allocationAllowed())
        return nullptr;
    auto* x = static_cast<t_object*> (std::calloc (1, static_cast<size_t> (c->size)));
    if (x == nullptr)
        return nullptr;
    auto* r = new ObjectRec;
    r->self = x;
    r->cls = c;
    x->o_class = cls;
    x->o_host = r;
    x->o_magic = kLiveMagic;
    Registry& reg = registry();
    // Taking the serial and inserting under one lock keeps serial order equal to registration
    // order.
    std::lock_guard<std::mutex> lock (reg.mutex);
    r->serial = reg.nextSerial++;
    reg.live[r->serial] = x;
    return x;
}

t_max_err object_free (void* p)
{
    ObjectRec* r = objectRec (p);
    if (r == nullptr)
        return MAX_ERR_INVALID_PTR;
    auto* x = static_cast<t_object*> (p);
    // MAX_ERR_NONE therefore does not prove that the object is gone.
    if (isDictionary (x) && ! dictionaryReleaseOnFree (x))
        return MAX_ERR_NONE; // still retained: the last release frees it
    // The free routine runs while the record, outlets and registration are intact, so it can still
    // use the object. Its memory goes later, in releaseObject.
    const bool restart = chainBeforeFree (x);
    if (r->cls->hostFree != nullptr)
        r->cls->hostFree (x);
    else if (r->cls->mfree != nullptr)
        reinterpret_cast<void (*) (void*)> (r->cls->mfree) (x);
    // Placed after the free routine, which might still queue work, and before the memory goes.
    dropQueuedWork (x);
    releaseObject (x);
    // x is dangling by now, so just the flag from chainBeforeFree is passed on.
    chainAfterFree (restart);
    return MAX_ERR_NONE;
}

void freeobject (t_object* x)
{
    object_free (x);
}

t_symbol* object_classname (void* x)
{
    ObjectRec* r = objectRec (x);
    return r != nullptr ? r->cls->pub.c_sym : gensym ("");
}

// Null can mean a dead object, an unknown method or a method that returned null; callers cannot
// tell these apart. Declared types are not consulted.
void* object_method (void* x, t_symbol* s, ...)
{
    const MethodRec* m = findMethod (x, s);
    if (m == nullptr)
        return nullptr;
    void* a[4];
    va_list args;
    va_start (args, s);
    for (void*& p : a)
        p = va_arg (args, void*);
    va_end (args);
    return callNative (m->fn, x, a, 4);
}

// Stores the bare pointer: a value that gets replaced is not freed here. Storing null keeps the
// key, and a later lookup then succeeds with null.
t_max_err object_obex_store (void* x, t_symbol* key, t_object* val)
{
    ObjectRec* r = objectRec (x);
    if (r == nullptr || key == nullptr)
        return MAX_ERR_INVALID_PTR;
    for (auto& kv : r->obex)
        if (kv.first == key)
        {
            kv.second = val;
            return MAX_ERR_NONE;
        }
    r->obex.emplace_back (key, val);
    return MAX_ERR_NONE;
}

// Clears *val first, so a failed lookup leaves null there. A missing key gives MAX_ERR_GENERIC, a
// bad object or null val gives MAX_ERR_INVALID_PTR.
t_max_err object_obex_lookup (void* x, t_symbol* key, t_object** val)
{
    if (val != nullptr)
        *val = nullptr;
    ObjectRec* r = objectRec (x);
    if (r == nullptr || val == nullptr)
        return MAX_ERR_INVALID_PTR;
    for (auto& kv : r->obex)
        if (kv.first == key)
        {
            *val = kv.second;
            return MAX_ERR_NONE;
        }
    return MAX_ERR_GENERIC;
}

// Just records the notification; no method of another object is called. It reports success even
// while recording is off.
t_max_err object_notify (void* x, t_symbol* s, void* data)
{
    if (objectRec (x) == nullptr)
        return MAX_ERR_INVALID_PTR;
    recordNotification (static_cast<t_object*> (x), s, data);
    return MAX_ERR_NONE;
}

} // extern "C"
