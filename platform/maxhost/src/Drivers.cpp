// The pattr and preset drivers of the test API.

#include "HostInternal.h"

#include <cstring>

namespace maxhost::test
{
using namespace detail;

// Stands in for pattr and preset by calling an object's own methods with native arguments. The
// pattr calls read or write one object's value and return MAX_ERR_GENERIC when the method is
// absent. presetStore collects records from the live objects into a binbuf, which presetRecall
// later replays as messages.
t_max_err pattrGet (t_object* x, std::vector<t_atom>& values, long callerAtoms)
{
    values.clear();
    const MethodRec* m = findMethod (x, gensym ("getvalueof"));
    if (m == nullptr)
        return MAX_ERR_GENERIC;
    long ac = callerAtoms > 0 ? callerAtoms : 0;
    t_atom* av = callerAtoms > 0 ? static_cast<t_atom*> (std::calloc (static_cast<size_t> (callerAtoms), sizeof (t_atom))) : nullptr;
    t_atom* given = av;
    // The getter receives the addresses of count and pointer, so it can fill the given atoms or
    // put its own array there.
    void* args[2] = { &ac, &av };
    const auto result = static_cast<t_max_err> (reinterpret_cast<intptr_t> (callNative (m->fn, x, args, 2)));
    if (av != nullptr && ac > 0)
        values.assign (av, av + ac);
    // A changed pointer means two blocks to release, each with the call that matches its
    // allocator.
    if (av != given)
        sysmem_freeptr (av); // the getter allocated
    std::free (given);
    return result;
}

t_max_err pattrSet (t_object* x, const std::vector<t_atom>& values)
{
    const MethodRec* m = findMethod (x, gensym ("setvalueof"));
    if (m == nullptr)
        return MAX_ERR_GENERIC;
    std::vector<t_atom> copy = values;
    // Here the count itself travels in a pointer-sized argument, not its address as in pattrGet.
    void* args[2] = { reinterpret_cast<void*> (static_cast<intptr_t> (copy.size())), copy.empty() ? nullptr : copy.data() };
    return static_cast<t_max_err> (reinterpret_cast<intptr_t> (callNative (m->fn, x, args, 2)));
}

void* presetStore()
{
    void* b = binbuf_new();
    t_symbol* slot = gensym ("_preset");
    // Preset methods can reach the binbuf through this symbol, so it is set before the loop and
    // cleared after it.
    slot->s_thing = static_cast<t_object*> (b);
    for (t_object* x : liveObjects())
        if (const MethodRec* m = findMethod (x, gensym ("preset")))
            callNative (m->fn, x, nullptr, 0);
    slot->s_thing = nullptr;
    return b;
}

void presetRecall (void* b)
{
    for (const auto& record : binbufRecords (b))
    {
        if (record.size() < 3 || record[0].a_type != A_OBJ || record[1].a_type != A_SYM || record[2].a_type != A_SYM)
        {
            object_warn (nullptr, "preset: a record without object, class and selector");
            continue;
        }
        t_object* x = record[0].a_w.w_obj;
        // The stored address may be stale, so it is looked up before its class is read; the class
        // test catches an address now used by another kind of object.
        if (! isLiveObject (x) || object_classname (x) != record[1].a_w.w_sym)
        {
            object_warn (nullptr, "preset: no %s object for a stored record", record[1].a_w.w_sym->s_name);
            continue;
        }
        // Object, class and selector are dropped: a record of five atoms sends two arguments.
        sendMessage (x, 0, record[2].a_w.w_sym, static_cast<long> (record.size() - 3), record.data() + 3);
    }
}
} // namespace maxhost::test
