// Max 4 atoms, outlets, symbols, the console, memory and deferral.

#include "Layer4.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace max4
{
// Converts atoms between the Max 4 and host layouts and carries Max 4 calls over to the host's.
// Outgoing lists pass through toHost into a temporary array, and deferred arguments come back
// through fromHost when the queue runs. A negative count or a NULL array yields an empty vector,
// which callers pass on as a NULL pointer. Unsupported atom types keep their place in the list as
// A_NOTHING, so positions do not shift.
std::vector<t_atom> toHost (long ac, const max4_atom* av)
{
    std::vector<t_atom> out (ac > 0 && av != nullptr ? static_cast<size_t> (ac) : 0);
    for (size_t i = 0; i < out.size(); ++i)
    {
        const max4_atom& a = av[i];
        switch (a.a_type)
        {
            case A_LONG: atom_setlong (&out[i], a.a_w.w_long); break;
            case A_FLOAT: atom_setfloat (&out[i], a.a_w.w_float); break;
            case A_SYM: atom_setsym (&out[i], a.a_w.w_sym); break;
            case A_OBJ: atom_setobj (&out[i], a.a_w.w_obj); break;
            // The setter also writes the type, so A_NOTHING has to be stored after it.
            default: atom_setlong (&out[i], 0); out[i].a_type = A_NOTHING; break;
        }
    }
    return out;
}

std::vector<max4_atom> fromHost (long ac, const t_atom* av)
{
    std::vector<max4_atom> out (ac > 0 && av != nullptr ? static_cast<size_t> (ac) : 0);
    for (size_t i = 0; i < out.size(); ++i)
    {
        max4_atom& a = out[i];
        a.a_type = av[i].a_type;
        // Gives an A_NOTHING atom a null word; the supported types overwrite it below.
        a.a_w.w_obj = nullptr;
        switch (av[i].a_type)
        {
            case A_LONG: a.a_w.w_long = static_cast<long> (av[i].a_w.w_long); break;
            // Host floats are rounded to single precision here.
            case A_FLOAT: a.a_w.w_float = static_cast<float> (av[i].a_w.w_float); break;
            case A_SYM: a.a_w.w_sym = av[i].a_w.w_sym; break;
            case A_OBJ: a.a_w.w_obj = av[i].a_w.w_obj; break;
            default: a.a_type = A_NOTHING; break;
        }
    }
    return out;
}

namespace
{
// Measures first, then writes. The measuring pass uses up its va_list, hence the copy. For "%d"
// with 42 it reports 2, the buffer takes 3 with the terminator, and the string is cut back to 2.
// An error or an empty result gives an empty string.
std::string format (const char* fmt, va_list args)
{
    va_list copy;
    va_copy (copy, args);
    const int n = std::vsnprintf (nullptr, 0, fmt, copy);
    va_end (copy);
    if (n <= 0)
        return {};
    std::string s (static_cast<size_t> (n) + 1, '\0');
    std::vsnprintf (s.data(), s.size(), fmt, args);
    s.resize (static_cast<size_t> (n));
    return s;
}

// The low queue calls fn(ob, s, ac, av): av[0] carries the Max 4 routine.
void deferTrampoline (void* ob, t_symbol* s, long ac, t_atom* av)
{
    // Requires the leading routine atom that max4_defer_low puts there.
    if (ac < 1 || av == nullptr || av[0].a_type != A_OBJ)
        return;
    auto fn = reinterpret_cast<void (*) (void*, t_symbol*, short, max4_atom*)> (av[0].a_w.w_obj);
    // Drops the routine atom, so fn sees just the arguments it was deferred with. The array lives
    // only until fn returns, so fn must copy atoms it wants to keep.
    std::vector<max4_atom> atoms = fromHost (ac - 1, av + 1);
    fn (ob, s, static_cast<short> (atoms.size()), atoms.empty() ? nullptr : atoms.data());
}
} // namespace
} // namespace max4

using namespace max4;

extern "C" {

void* max4_outlet_new (void* x, const char* type)
{
    return outlet_new (x, type);
}

void* max4_intout (void* x)
{
    return intout (x);
}

void* max4_listout (void* x)
{
    return listout (x);
}

void* max4_bangout (void* x)
{
    return outlet_new (x, "bang");
}

void* max4_floatout (void* x)
{
    return floatout (x);
}

void* max4_outlet_bang (void* o)
{
    return outlet_bang (o);
}

void* max4_outlet_int (void* o, long n)
{
    return outlet_int (o, n);
}

void* max4_outlet_float (void* o, double f)
{
    return outlet_float (o, f);
}

// The converted atoms are a local array that ends with this call.
void* max4_outlet_list (void* o, t_symbol* s, short ac, const max4_atom* av)
{
    std::vector<t_atom> a = toHost (ac, av);
    return outlet_list (o, s, static_cast<long> (a.size()), a.empty() ? nullptr : a.data());
}

void* max4_outlet_anything (void* o, t_symbol* s, short ac, const max4_atom* av)
{
    std::vector<t_atom> a = toHost (ac, av);
    return outlet_anything (o, s, static_cast<long> (a.size()), a.empty() ? nullptr : a.data());
}

t_symbol* max4_gensym (const char* s)
{
    return gensym (s != nullptr ? s : "");
}

void max4_post (const char* fmt, ...)
{
    va_list args;
    va_start (args, fmt);
    const std::string text = format (fmt, args);
    va_end (args);
    // The expanded text goes in as an argument, not as the format, so a percent sign in it is
    // printed instead of being read as a conversion.
    post ("%s", text.c_str());
}

void max4_error (const char* fmt, ...)
{
    va_list args;
    va_start (args, fmt);
    const std::string text = format (fmt, args);
    va_end (args);
    error ("%s", text.c_str());
}

// Zero and negative sizes give NULL, and the short limits one block to 32767 bytes.
char* max4_getbytes (short size)
{
    return size > 0 ? sysmem_newptr (size) : nullptr;
}

// The size is ignored because the host frees by pointer alone.
void max4_freebytes (void* p, short size)
{
    (void) size;
    sysmem_freeptr (p);
}

char* max4_sysmem_newptrclear (long size)
{
    return size > 0 ? sysmem_newptrclear (size) : nullptr;
}

void max4_sysmem_freeptr (void* p)
{
    sysmem_freeptr (p);
}

// A NULL routine queues nothing.
void max4_defer_low (void* ob, method fn, t_symbol* s, short ac, const max4_atom* av)
{
    if (fn == nullptr)
        return;
    // The host queue calls a routine with host atoms, so the trampoline is queued instead and the
    // real routine travels in front as an A_OBJ atom. Two arguments become three host atoms, and
    // the trampoline hands two back.
    std::vector<t_atom> a (1);
    atom_setobj (&a[0], reinterpret_cast<void*> (fn));
    std::vector<t_atom> rest = toHost (ac, av);
    a.insert (a.end(), rest.begin(), rest.end());
    defer_low (ob, reinterpret_cast<method> (&deferTrampoline), s, static_cast<short> (a.size()), a.data());
}

} // extern "C"
