// Max 4 classes, methods, objects and inlets on the host's classes.

#include "Layer4.h"

#include <cstdarg>
#include <mutex>

namespace max4
{
namespace
{
// Links host classes and objects to their Max 4 records. Keys are pointers, which works for names
// because gensym gives one pointer per text.
struct Registry4
{
    std::unordered_map<t_symbol*, Class4*> classes; // by name, for the process
    std::unordered_map<t_object*, Object4*> objects;
    // Set by max4_setup and read by the calls that add methods, so those must follow the setup of
    // their own class.
    Class4* current = nullptr; // the class of the last setup
};

Registry4& reg()
{
    // Allocated once and never deleted, so it remains usable for objects freed while the process
    // exits.
    static Registry4* r = new Registry4;
    return *r;
}

// Collects the types up to the terminating 0, at most eight. Callers may only call va_end on their
// list afterwards.
std::vector<short> readTypes (va_list args, short first)
{
    std::vector<short> types;
    // A short passed through an ellipsis is promoted to int, so it has to be read as int.
    for (short t = first; t != A_NOTHING && types.size() < 8; t = static_cast<short> (va_arg (args, int)))
        types.push_back (t);
    return types;
}

// A typed argument of a Max 4 method: long, double or symbol.
struct Arg
{
    char kind;
    long l;
    double f;
    t_symbol* s;
};

// Builds a call with the exact native signature, adding one argument to the pack per recursion.
// For a long and a float, Done grows from nothing to long, then to long and double, and fn is
// called as (void*, long, double). Longs, doubles and pointers may travel in different registers,
// so a generic argument list would not do. n must be 0 to 4.
template <typename... Done>
void* callTyped (method fn, void* x, const Arg* a, int n, Done... done)
{
    constexpr int k = static_cast<int> (sizeof...(Done));
    if (k == n)
        return reinterpret_cast<void* (*) (void*, Done...)> (fn) (x, done...);
    // Ends the compile-time recursion at four arguments; without it the templates would expand
    // without limit.
    if constexpr (k < 4)
    {
        switch (a[k].kind)
        {
            case 'l': return callTyped (fn, x, a, n, done..., a[k].l);
            case 'f': return callTyped (fn, x, a, n, done..., a[k].f);
            default: return callTyped (fn, x, a, n, done..., a[k].s);
        }
    }
    return nullptr;
}

// Converts host atoms to the typed arguments of a method; false on a type
// the method does not take.
bool typedArgs (const std::vector<short>& types, long ac, const t_atom* av, Arg* out, int* n)
{
    int k = 0;
    for (short t : types)
    {
        if (k >= 4)
            return false;
        // Null marks an argument missing from the message: the A_DEF types then take their
        // default, the others fail. Atoms beyond the declared types are ignored.
        const t_atom* a = k < ac ? av + k : nullptr;
        Arg& g = out[k];
        g = Arg { 'l', 0, 0.0, gensym ("") };
        switch (t)
        {
            case A_LONG:
            case A_DEFLONG:
                if (a == nullptr && t == A_LONG)
                    return false;
                g.kind = 'l';
                if (a != nullptr && a->a_type != A_LONG && a->a_type != A_FLOAT)
                    return false;
                g.l = a != nullptr ? static_cast<long> (atom_getlong (a)) : 0;
                break;
            case A_FLOAT:
            case A_DEFFLOAT:
                if (a == nullptr && t == A_FLOAT)
                    return false;
                g.kind = 'f';
                if (a != nullptr && a->a_type != A_LONG && a->a_type != A_FLOAT)
                    return false;
                // Passes through float because Max 4 atoms hold floats: 0.1 arrives as about
                // 0.10000000149.
                g.f = a != nullptr ? static_cast<double> (static_cast<float> (atom_getfloat (a))) : 0.0;
                break;
            default:
                if (a == nullptr && t == A_SYM)
                    return false;
                g.kind = 's';
                if (a != nullptr && a->a_type != A_SYM)
                    return false;
                if (a != nullptr)
                    g.s = a->a_w.w_sym;
                break;
        }
        ++k;
    }
    *n = k;
    // The count is written only on success; callers must not use it after false.
    return true;
}

// Every message method of a Max 4 class reaches the host as A_GIMME here.
void messageTrampoline (t_object* x, t_symbol* s, long ac, t_atom* av)
{
    Class4* c = classOf (x);
    if (c == nullptr)
        return;
    // The host registers every such method as A_GIMME, so the selector is what finds the real
    // function and its declared types.
    auto it = c->methods.find (s);
    if (it == c->methods.end())
        return;
    const Method4& m = it->second;
    if (! m.types.empty() && m.types[0] == A_GIMME)
    {
        // The converted atoms live only until the handler returns, so a handler must copy what it
        // keeps.
        std::vector<max4_atom> atoms = fromHost (ac, av);
        using Gimme = void (*) (void*, t_symbol*, short, max4_atom*);
        reinterpret_cast<Gimme> (m.fn) (x, s, static_cast<short> (atoms.size()), atoms.empty() ? nullptr : atoms.data());
        return;
    }
    Arg args[4];
    int n = 0;
    if (! typedArgs (m.types, ac, av, args, &n))
    {
        object_error (x, "%s: bad arguments for message \"%s\"", object_classname (x)->s_name, s->s_name);
        return;
    }
    callTyped (m.fn, x, args, n);
}

// Creation routine shared by all Max 4 classes; the class name passed by the host selects the
// record. A null result means that no object is created.
void* newTrampoline (t_symbol* name, long ac, t_atom* av)
{
    auto it = reg().classes.find (name);
    if (it == reg().classes.end())
        return nullptr;
    Class4* c = it->second;
    if (c->makefun == nullptr)
        return nullptr;
    if (! c->newTypes.empty() && c->newTypes[0] == A_GIMME)
    {
        std::vector<max4_atom> atoms = fromHost (ac, av);
        using Gimme = void* (*) (t_symbol*, short, max4_atom*);
        return reinterpret_cast<Gimme> (c->makefun) (name, static_cast<short> (atoms.size()),
                                                     atoms.empty() ? nullptr : atoms.data());
    }
    if (c->newTypes.empty())
        return reinterpret_cast<void* (*)()> (c->makefun)();
    Arg args[4];
    int n = 0;
    if (! typedArgs (c->newTypes, ac, av, args, &n))
    {
        max4_error ("%s: bad arguments", name->s_name);
        return nullptr;
    }
    // Typed creation takes exactly one argument; any other count becomes 'x' and ends in null.
    // With A_DEFLONG and an empty box, makefun receives 0.
    switch (n == 1 ? args[0].kind : 'x')
    {
        case 'l': return reinterpret_cast<void* (*) (long)> (c->makefun) (args[0].l);
        case 'f': return reinterpret_cast<void* (*) (double)> (c->makefun) (args[0].f);
        case 's': return reinterpret_cast<void* (*) (t_symbol*)> (c->makefun) (args[0].s);
        default: return nullptr;
    }
}

// The class's free function runs first, while the object's record still exists; only then are the
// record and its chain deleted.
void freeTrampoline (t_object* x)
{
    Class4* c = classOf (x);
    if (c != nullptr && c->freefun != nullptr)
        reinterpret_cast<void (*) (void*)> (c->freefun) (x);
    forgetObject (x);
}

// Decides what a message becomes at an inlet: s passes it unchanged, another symbol renames it,
// null drops it.
t_symbol* inletFilter (t_object* x, long inlet, t_symbol* s)
{
    auto it = reg().objects.find (x);
    if (it == reg().objects.end())
        return s;
    const Object4& o = *it->second;
    // The leftmost inlet counts even without signals, so added inlets start at 1 or later.
    // updateInlets must use the same base.
    const long base = o.signals > 1 ? o.signals : 1;
    if (inlet < base)
        return s;
    // Inlets are stored in creation order but appear newest first. With base 1 and three added
    // inlets, inlet 1 maps to k = 2, the newest, and inlet 3 to k = 0, the oldest.
    const long k = static_cast<long> (o.inlets.size()) - 1 - (inlet - base); // newest leftmost
    if (k < 0)
        return nullptr;
    t_symbol* name = o.inlets[static_cast<size_t> (k)];
    if (name == nullptr || s == name)
        return s;
    // An inlet named ft1 turns a float into the message ft1, whereas a bang there is dropped.
    if (s == gensym ("list") || s == gensym ("int") || s == gensym ("float"))
        return name;
    return nullptr;
}

void addMethod (const char* name, method f, std::vector<short> types)
{
    Class4* c = reg().current;
    if (c == nullptr || f == nullptr || name == nullptr)
    {
        max4_error ("addmess: no class being set up");
        return;
    }
    t_symbol* s = gensym (name);
    // A_CANT methods take native arguments and go straight to the host, except dsp, which is kept
    // here and reached through dsp64.
    if (! types.empty() && types[0] == A_CANT)
    {
        if (s == gensym ("dsp"))
        {
            c->dsp = f;
            class_addmethod (c->host, reinterpret_cast<method> (&dsp64), "dsp64", A_CANT, 0);
        }
        else
            class_addmethod (c->host, f, name, A_CANT, 0);
        return;
    }
    // Adding the same name again replaces the earlier function and types.
    c->methods[s] = Method4 { f, std::move (types) };
    class_addmethod (c->host, reinterpret_cast<method> (&messageTrampoline), name, A_GIMME, 0);
}
} // namespace

Class4* classOf (t_object* x)
{
    auto it = reg().classes.find (object_classname (x));
    return it != reg().classes.end() ? it->second : nullptr;
}

// Creates the record on first use. The map holds pointers, so the returned reference survives
// rehashing and stays valid until forgetObject.
Object4& objectOf (t_object* x)
{
    Object4*& o = reg().objects[x];
    if (o == nullptr)
    {
        o = new Object4;
        o->cls = classOf (x);
    }
    return *o;
}

void forgetObject (t_object* x)
{
    auto it = reg().objects.find (x);
    if (it == reg().objects.end())
        return;
    Object4* o = it->second;
    delete o->chain;
    delete o;
    // The entry must go, since a later object may get the same address and would otherwise inherit
    // these inlets.
    reg().objects.erase (it);
}

void updateInlets (t_object* x)
{
    const Object4& o = objectOf (x);
    const long base = o.signals > 1 ? o.signals : 1;
    // Must be repeated whenever signals or inlets change: two signals and three added inlets give
    // five in total.
    maxhost::ext::setInletFilter (x, base + static_cast<long> (o.inlets.size()), &inletFilter);
}
} // namespace max4

using namespace max4;

extern "C" {

void max4_setup (max4_messlist** ident, method makefun, method freefun, short size, method menufun,
                 short type, ...)
{
    (void) menufun;
    const char* name = maxhost::ext::loadingClassName();
    if (name == nullptr)
    {
        max4_error ("setup: no external is being loaded");
        return;
    }
    t_symbol* sym = gensym (name);
    Class4* c = reg().classes.count (sym) != 0 ? reg().classes[sym] : nullptr;
    // A repeated setup under the same name keeps the host class, its record size and its methods;
    // only the creation function, free function and types are replaced.
    if (c == nullptr)
    {
        t_class* h = class_new (name, reinterpret_cast<method> (&newTrampoline),
                                reinterpret_cast<method> (&freeTrampoline), size, nullptr, A_GIMME, 0);
        if (h == nullptr)
            return;
        c = new Class4; // classes live for the process
        c->host = h;
        reg().classes[sym] = c;
        class_register (CLASS_BOX, h);
    }
    c->makefun = makefun;
    c->freefun = freefun;
    va_list args;
    va_start (args, type);
    c->newTypes = readTypes (args, type);
    va_end (args);
    reg().current = c;
    // The handle is the host class itself, which max4_newobject casts back.
    if (ident != nullptr)
        *ident = reinterpret_cast<max4_messlist*> (c->host);
}

void max4_addmess (method f, const char* name, short type, ...)
{
    va_list args;
    va_start (args, type);
    std::vector<short> types = readTypes (args, type);
    va_end (args);
    addMethod (name, f, std::move (types));
}

void max4_addbang (method f)
{
    addMethod ("bang", f, {});
}

void max4_addint (method f)
{
    addMethod ("int", f, { A_LONG });
}

void max4_addfloat (method f)
{
    addMethod ("float", f, { A_FLOAT });
}

void max4_z_add_signalmethod (void)
{
    if (reg().current != nullptr)
        class_dspinit (reg().current->host);
}

void* max4_newobject (max4_messlist* c)
{
    t_object* x = static_cast<t_object*> (object_alloc (reinterpret_cast<t_class*> (c)));
    // Installs the filter at once, so an object that adds no inlets still has its record and one
    // inlet.
    if (x != nullptr)
        updateInlets (x);
    return x;
}

void max4_freeobject (t_object* x)
{
    object_free (x);
}

void* max4_inlet_new (void* x, const char* s)
{
    auto* o = static_cast<t_object*> (x);
    if (maxhost::getInletCount (o) == 0)
        return nullptr;
    Object4& r = objectOf (o);
    r.inlets.push_back (s != nullptr ? gensym (s) : nullptr);
    updateInlets (o);
    // The handle is the count after adding, 1 for the first inlet, and must not be dereferenced or
    // freed.
    return reinterpret_cast<void*> (static_cast<intptr_t> (r.inlets.size())); // an opaque handle
}

void max4_z_dsp_setup (t_pxobject* x, short nsignals)
{
    z_dsp_setup (x, nsignals);
    if (maxhost::getInletCount (&x->z_ob) == 0)
        return;
    // A negative count is stored as 0. The filter is then refreshed because the signal count moves
    // the base of the added inlets.
    objectOf (&x->z_ob).signals = nsignals > 0 ? nsignals : 0;
    updateInlets (&x->z_ob);
}

void max4_z_dsp_free (t_pxobject* x)
{
    z_dsp_free (x);
}

} // extern "C"
