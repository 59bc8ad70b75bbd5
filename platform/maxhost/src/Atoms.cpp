// Atoms, memory, atom arrays and binbufs.

#include "HostInternal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace maxhost::detail
{
namespace
{
// Number of allocations until one is made to fail; 0 turns this off. Atomic, because allocations
// may come from several threads.
std::atomic<long> failCountdown { 0 };

struct AtomArrayRec
{
    // First member, so that a record pointer and an object pointer can be cast into each other.
    // The vector is held by pointer because object_alloc runs no constructors.
    t_object header;
    std::vector<t_atom>* atoms;
};

struct BinbufRec
{
    t_object header;
    std::vector<std::vector<t_atom>>* records;
};

// Releases only the vector. Objects that A_OBJ atoms point to are left alone, as the array does
// not own them.
void freeAtomArray (t_object* x)
{
    delete reinterpret_cast<AtomArrayRec*> (x)->atoms;
}

void freeBinbuf (t_object* x)
{
    delete reinterpret_cast<BinbufRec*> (x)->records;
}

t_class* atomArrayClass()
{
    // Created on first use; C++ guarantees that a local static is initialised once even if several
    // threads arrive together.
    static t_class* c = hostClass ("atomarray", sizeof (AtomArrayRec), freeAtomArray);
    return c;
}

t_class* binbufClass()
{
    static t_class* c = hostClass ("binbuf", sizeof (BinbufRec), freeBinbuf);
    return c;
}

// Checks a caller's pointer before the cast: it must have a host record and be of exactly this
// class, so a binbuf passed to an atomarray function gives null, not a wrong cast.
AtomArrayRec* atomArray (void* x)
{
    ObjectRec* r = objectRec (x);
    if (r == nullptr || r->self->o_class != atomArrayClass())
        return nullptr;
    return reinterpret_cast<AtomArrayRec*> (x);
}

BinbufRec* binbuf (void* x)
{
    ObjectRec* r = objectRec (x);
    if (r == nullptr || r->self->o_class != binbufClass())
        return nullptr;
    return reinterpret_cast<BinbufRec*> (x);
}
} // namespace

// With a countdown of 3, two calls return true, the third returns false, and from then on all
// succeed, because the count stays at 0.
bool allocationAllowed()
{
    long n = failCountdown.load();
    while (n > 0)
    {
        // A failed exchange reloads n, so the loop tests the current value again. Two threads can
        // therefore not use up the same count or push it below 0.
        if (failCountdown.compare_exchange_weak (n, n - 1))
            return n != 1;
    }
    return true;
}

void setFailCountdown (long n)
{
    failCountdown.store (n < 0 ? 0 : n);
}
} // namespace maxhost::detail

namespace maxhost::test
{
std::vector<std::vector<t_atom>> binbufRecords (void* b)
{
    auto* rec = detail::binbuf (b);
    if (rec == nullptr)
        return {};
    // Returns a copy, so the caller can keep it after the binbuf changes or is freed.
    return *rec->records;
}
} // namespace maxhost::test

using namespace maxhost::detail;

extern "C" {

// ---- atoms -----------------------------------------------------------------

t_max_err atom_setlong (t_atom* a, t_atom_long value)
{
    if (a == nullptr)
        return MAX_ERR_INVALID_PTR;
    a->a_type = A_LONG;
    a->a_w.w_long = value;
    return MAX_ERR_NONE;
}

t_max_err atom_setfloat (t_atom* a, double value)
{
    if (a == nullptr)
        return MAX_ERR_INVALID_PTR;
    a->a_type = A_FLOAT;
    a->a_w.w_float = value;
    return MAX_ERR_NONE;
}

t_max_err atom_setsym (t_atom* a, t_symbol* value)
{
    if (a == nullptr)
        return MAX_ERR_INVALID_PTR;
    a->a_type = A_SYM;
    // A null symbol is stored as the empty one, so code reading w_sym directly from this atom
    // finds a valid pointer.
    a->a_w.w_sym = value != nullptr ? value : gensym ("");
    return MAX_ERR_NONE;
}

t_max_err atom_setobj (t_atom* a, void* value)
{
    if (a == nullptr)
        return MAX_ERR_INVALID_PTR;
    a->a_type = A_OBJ;
    // Stores the bare pointer; the atom does not keep the object alive.
    a->a_w.w_obj = static_cast<t_object*> (value);
    return MAX_ERR_NONE;
}

long atom_gettype (const t_atom* a)
{
    return a != nullptr ? static_cast<long> (a->a_type) : static_cast<long> (A_NOTHING);
}

t_atom_long atom_getlong (const t_atom* a)
{
    if (a == nullptr)
        return 0;
    if (a->a_type == A_LONG)
        return a->a_w.w_long;
    if (a->a_type == A_FLOAT)
    {
        const double f = a->a_w.w_float;
        // NaN and both infinities give 0, so infinity is not clamped like a large finite value.
        if (! std::isfinite (f))
            return 0;
        // The limit is 2^63, which a double represents exactly while INT64_MAX does not. Values at
        // or beyond it are clamped, since casting them would be undefined; -2.7 simply becomes -2.
        if (f >= 9.2233720368547758e18)
            return INT64_MAX;
        if (f <= -9.2233720368547758e18)
            return INT64_MIN;
        return static_cast<t_atom_long> (f); // truncates toward zero
    }
    return 0;
}

t_atom_float atom_getfloat (const t_atom* a)
{
    if (a == nullptr)
        return 0;
    if (a->a_type == A_FLOAT)
        return a->a_w.w_float;
    if (a->a_type == A_LONG)
        return static_cast<double> (a->a_w.w_long);
    return 0;
}

// A null atom or one of another type gives the empty symbol, so callers such as readwavNew can
// read s_name without a null check.
t_symbol* atom_getsym (const t_atom* a)
{
    if (a != nullptr && a->a_type == A_SYM && a->a_w.w_sym != nullptr)
        return a->a_w.w_sym;
    return gensym ("");
}

void* atom_getobj (const t_atom* a)
{
    if (a != nullptr && a->a_type == A_OBJ)
        return a->a_w.w_obj;
    return nullptr;
}

t_max_err atom_getfloat_array (long ac, const t_atom* av, long count, float* vals)
{
    if (ac < 0 || count < 0)
        return MAX_ERR_GENERIC;
    // Converts only as many values as both sides have: with 2 atoms and a count of 4, vals[2] and
    // vals[3] keep their old contents. Atoms that are not numbers become 0.
    const long n = ac < count ? ac : count;
    if (n > 0 && (av == nullptr || vals == nullptr))
        return MAX_ERR_INVALID_PTR;
    for (long i = 0; i < n; ++i)
        vals[i] = static_cast<float> (atom_getfloat (av + i));
    return MAX_ERR_NONE;
}

t_max_err atom_alloc_array (long minsize, long* ac, t_atom** av, char* alloc)
{
    if (alloc != nullptr)
        *alloc = 0;
    if (ac == nullptr || av == nullptr || minsize < 0)
        return MAX_ERR_INVALID_PTR;
    // Reuses the caller's buffer if it is large enough: with 8 atoms offered and 4 wanted, only
    // the count drops to 4 and the contents stay. This reads *ac, so it must be set whenever *av
    // is not null.
    if (*av != nullptr && *ac >= minsize)
    {
        *ac = minsize;
        return MAX_ERR_NONE;
    }
    // At least one atom is allocated, so a null result can only mean failure. A smaller buffer
    // passed in is not freed and still belongs to the caller, who must also free the new one when
    // alloc is 1.
    t_atom* p = reinterpret_cast<t_atom*> (sysmem_newptrclear (
        static_cast<t_ptr_size> (sizeof (t_atom)) * (minsize > 0 ? minsize : 1)));
    if (p == nullptr)
        return MAX_ERR_OUT_OF_MEM;
    *av = p;
    *ac = minsize;
    if (alloc != nullptr)
        *alloc = 1;
    return MAX_ERR_NONE;
}

// ---- memory ----------------------------------------------------------------

char* sysmem_newptr (t_ptr_size size)
{
    // A negative size is refused before allocationAllowed is asked, so it does not use up a step
    // of the failure countdown.
    if (size < 0 || ! allocationAllowed())
        return nullptr;
    // Size 0 asks for one byte, because malloc(0) may return null and look like a failure.
    return static_cast<char*> (std::malloc (size > 0 ? static_cast<size_t> (size) : 1));
}

char* sysmem_newptrclear (t_ptr_size size)
{
    if (size < 0 || ! allocationAllowed())
        return nullptr;
    return static_cast<char*> (std::calloc (size > 0 ? static_cast<size_t> (size) : 1, 1));
}

void sysmem_freeptr (void* ptr)
{
    std::free (ptr);
}

void sysmem_copyptr (const void* src, void* dst, t_ptr_size bytes)
{
    if (src == nullptr || dst == nullptr || bytes <= 0)
        return;
    // Source comes first here, the reverse of memmove. The two areas may overlap.
    std::memmove (dst, src, static_cast<size_t> (bytes));
}

// ---- atom arrays -----------------------------------------------------------

t_atomarray* atomarray_new (long ac, const t_atom* av)
{
    auto* x = static_cast<AtomArrayRec*> (object_alloc (atomArrayClass()));
    if (x == nullptr)
        return nullptr;
    x->atoms = new std::vector<t_atom>();
    if (ac > 0 && av != nullptr)
        x->atoms->assign (av, av + ac);
    return reinterpret_cast<t_atomarray*> (x);
}

t_max_err atomarray_appendatoms (t_atomarray* a, long ac, const t_atom* av)
{
    AtomArrayRec* x = atomArray (a);
    if (x == nullptr)
        return MAX_ERR_INVALID_PTR;
    // Growing may move the storage, so pointers obtained earlier from atomarray_getatoms must not
    // be used after an append.
    if (ac > 0 && av != nullptr)
        x->atoms->insert (x->atoms->end(), av, av + ac);
    return MAX_ERR_NONE;
}

// Hands out the array's own storage: the caller must not free it, and changes made through it
// alter the array. Use atomarray_copyatoms for atoms that have to outlive it.
t_max_err atomarray_getatoms (t_atomarray* a, long* ac, t_atom** av)
{
    AtomArrayRec* x = atomArray (a);
    if (x == nullptr || ac == nullptr || av == nullptr)
        return MAX_ERR_INVALID_PTR;
    *ac = static_cast<long> (x->atoms->size());
    *av = x->atoms->empty() ? nullptr : x->atoms->data();
    return MAX_ERR_NONE;
}

t_max_err atomarray_copyatoms (t_atomarray* a, long* ac, t_atom** av)
{
    AtomArrayRec* x = atomArray (a);
    if (x == nullptr || ac == nullptr || av == nullptr)
        return MAX_ERR_INVALID_PTR;
    *ac = 0;
    *av = nullptr;
    // The outputs were cleared first, so an empty array succeeds with 0 and null, and a failed
    // allocation leaves the same values behind.
    if (x->atoms->empty())
        return MAX_ERR_NONE;
    const long n = static_cast<long> (x->atoms->size());
    // The copy belongs to the caller, to be released with sysmem_freeptr.
    auto* p = reinterpret_cast<t_atom*> (sysmem_newptr (n * static_cast<long> (sizeof (t_atom))));
    if (p == nullptr)
        return MAX_ERR_OUT_OF_MEM;
    std::memcpy (p, x->atoms->data(), sizeof (t_atom) * static_cast<size_t> (n));
    *ac = n;
    *av = p;
    return MAX_ERR_NONE;
}

// ---- binbufs ---------------------------------------------------------------

void* binbuf_new (void)
{
    auto* x = static_cast<BinbufRec*> (object_alloc (binbufClass()));
    if (x == nullptr)
        return nullptr;
    x->records = new std::vector<std::vector<t_atom>>();
    return x;
}

t_max_err binbuf_insert (void* b, t_symbol* s, long argc, const t_atom* argv)
{
    BinbufRec* x = binbuf (b);
    if (x == nullptr)
        return MAX_ERR_INVALID_PTR;
    if (argc < 0 || (argc > 0 && argv == nullptr))
        return MAX_ERR_GENERIC;
    std::vector<t_atom> record;
    // The selector becomes the first atom: foo with 1 and 2 gives a record of three atoms. With no
    // selector and no atoms an empty record is still added and counted.
    if (s != nullptr)
    {
        t_atom a;
        atom_setsym (&a, s);
        record.push_back (a);
    }
    record.insert (record.end(), argv, argv + argc);
    x->records->push_back (std::move (record));
    return MAX_ERR_NONE;
}

long binbuf_getrecordcount (void* b)
{
    BinbufRec* x = binbuf (b);
    // An invalid pointer gives 0 as well, so the result alone does not tell it from an empty
    // binbuf.
    return x != nullptr ? static_cast<long> (x->records->size()) : 0;
}

t_max_err binbuf_getrecord (void* b, long index, long* ac, t_atom** av)
{
    BinbufRec* x = binbuf (b);
    if (x == nullptr || ac == nullptr || av == nullptr)
        return MAX_ERR_INVALID_PTR;
    if (index < 0 || index >= static_cast<long> (x->records->size()))
        return MAX_ERR_GENERIC;
    // Returned by reference into the binbuf, so the caller must not free the atoms or use them
    // after the binbuf is gone.
    auto& r = (*x->records)[static_cast<size_t> (index)];
    *ac = static_cast<long> (r.size());
    *av = r.empty() ? nullptr : r.data();
    return MAX_ERR_NONE;
}

} // extern "C"
