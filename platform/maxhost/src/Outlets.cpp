// Outlets and patch cords: synchronous delivery with a depth limit, records.

#include "HostInternal.h"

namespace maxhost::detail
{
namespace
{
// Carries messages from an object's outlets along its patch cords to the receiving inlets, and
// keeps a log that tests can read. The public outlet calls choose a selector and atoms and then
// meet in send, which logs the message and dispatches it to the cords in turn before returning. A
// receiver may send again from inside its method, so deliveries nest, and per-thread counters stop
// endless loops. The log is shared between threads behind its own mutex.
constexpr int kMaxDepth = 200; // nested deliveries before a loop is assumed

// Counts the sends now active on this thread; each thread has its own count and stop flag.
thread_local int deliveryDepth = 0;
thread_local bool loopStopped = false; // set at the limit, cleared at depth 0

struct Records
{
    std::mutex mutex;
    bool on = false;
    std::vector<test::OutletMessage> outlets;
    std::vector<test::Notification> notifications;
};

Records& records()
{
    static Records* r = new Records;
    return *r;
}

// Accepts an outlet whose owner is still a valid object. The outlet record itself is read first,
// so the pointer must be null or come from newOutlet.
OutletRec* outletRec (void* o)
{
    auto* out = static_cast<OutletRec*> (o);
    if (out == nullptr || objectRec (out->owner) == nullptr)
        return nullptr;
    return out;
}

// Index 0 is the leftmost outlet. The index is searched for, not stored, because adding an outlet
// shifts the others.
long outletIndex (const OutletRec* o)
{
    ObjectRec* r = objectRec (o->owner);
    for (size_t i = 0; r != nullptr && i < r->outlets.size(); ++i)
        if (r->outlets[i] == o)
            return static_cast<long> (i);
    return -1;
}

// The owner holds the record, and releaseObject deletes it. If A is made and then B, B has index 0
// and A has index 1, so externals create their outlets from right to left.
void* newOutlet (void* x, t_symbol* type)
{
    ObjectRec* r = objectRec (x);
    if (r == nullptr)
        return nullptr;
    auto* o = new OutletRec;
    o->owner = static_cast<t_object*> (x);
    o->type = type;
    r->outlets.insert (r->outlets.begin(), o); // the newest outlet is the leftmost
    // Signal outlets alter the audio graph, so the chain is told; message outlets leave it alone.
    if (o->isSignal())
        chainGraphChanged();
    return o;
}

// Delivers before returning, in the order the cords were made, and returns null in every case. The
// outlet's declared type is not compared with the message, so a float can leave an int outlet.
void* send (void* outlet, t_symbol* s, long ac, const t_atom* av)
{
    OutletRec* o = outletRec (outlet);
    if (o == nullptr)
        return nullptr;
    if (ac < 0 || av == nullptr)
        ac = 0;
    // The receivers may change what they are given: each gets its own copy.
    const std::vector<t_atom> atoms (av, av + ac);
    // Logged before the loop checks, so messages that are then dropped still appear in the
    // records.
    recordOutlet (o, s, ac, atoms.data());
    if (loopStopped)
        return nullptr;
    // Sends entered at depths 0 to 199 go through; one nested inside 200 others is refused and
    // raises the flag.
    if (deliveryDepth >= kMaxDepth)
    {
        loopStopped = true;
        object_error (o->owner, "%s: message loop through outlet %ld stopped after %d nested messages",
                      objectRec (o->owner)->cls->name.c_str(), outletIndex (o), kMaxDepth);
        return nullptr;
    }
    ++deliveryDepth;
    const std::vector<Cord> cords = o->cords; // a receiver may patch while we deliver
    for (const Cord& c : cords)
    {
        // Once the limit is hit, the enclosing sends also skip their remaining cords while they
        // unwind. Without this, a loop with fan-out would start again from each level.
        if (loopStopped)
            break;
        if (objectRec (c.to) != nullptr)
            dispatch (c.to, c.inlet, s, ac, atoms.empty() ? nullptr : atoms.data());
    }
    // Only the outermost send clears the flag, so the thread's next message starts fresh.
    if (--deliveryDepth == 0)
        loopStopped = false;
    return nullptr;
}
} // namespace

// Stores the outlet index as it is now and copies selector and atoms, so the entry does not depend
// on the sender's buffers.
void recordOutlet (OutletRec* o, t_symbol* s, long ac, const t_atom* av)
{
    Records& r = records();
    std::lock_guard<std::mutex> lock (r.mutex);
    if (! r.on)
        return;
    test::OutletMessage m;
    m.object = o->owner;
    m.outlet = outletIndex (o);
    m.selector = s != nullptr ? s->s_name : "";
    if (ac > 0)
        m.atoms.assign (av, av + ac);
    r.outlets.push_back (std::move (m));
}

void recordNotification (t_object* x, t_symbol* s, void* data)
{
    Records& r = records();
    std::lock_guard<std::mutex> lock (r.mutex);
    if (r.on)
        r.notifications.push_back ({ x, s != nullptr ? s->s_name : "", data });
}

bool recordingOn()
{
    return records().on;
}

void setRecording (bool on)
{
    std::lock_guard<std::mutex> lock (records().mutex);
    records().on = on;
}

// Empties both logs but leaves recording on or off as it was.
void clearOutletRecords()
{
    std::lock_guard<std::mutex> lock (records().mutex);
    records().outlets.clear();
    records().notifications.clear();
}
} // namespace maxhost::detail

namespace maxhost::test
{
// Returns a copy made under the lock, so later messages do not change what the caller holds.
std::vector<OutletMessage> outletMessages()
{
    std::lock_guard<std::mutex> lock (detail::records().mutex);
    return detail::records().outlets;
}

const std::vector<Notification>& notifications()
{
    return detail::records().notifications;
}
} // namespace maxhost::test

using namespace maxhost::detail;

extern "C" {

// A null type makes an untyped outlet, which does not count as a signal outlet.
void* outlet_new (void* x, const char* type)
{
    return newOutlet (x, type != nullptr ? gensym (type) : nullptr);
}

void* intout (void* x)
{
    return newOutlet (x, commonSymbols().s_int);
}

void* floatout (void* x)
{
    return newOutlet (x, commonSymbols().s_float);
}

void* listout (void* x)
{
    return newOutlet (x, commonSymbols().s_list);
}

void* outlet_bang (void* o)
{
    return send (o, commonSymbols().s_bang, 0, nullptr);
}

// A local atom is enough, since send finishes delivery and copies what it logs before it returns.
void* outlet_int (void* o, t_atom_long n)
{
    t_atom a;
    atom_setlong (&a, n);
    return send (o, commonSymbols().s_int, 1, &a);
}

void* outlet_float (void* o, double f)
{
    t_atom a;
    atom_setfloat (&a, f);
    return send (o, commonSymbols().s_float, 1, &a);
}

// The given symbol is ignored; the selector is "list" even for one atom or none.
void* outlet_list (void* o, t_symbol* s, long ac, const t_atom* av)
{
    (void) s;
    return send (o, commonSymbols().s_list, ac, av);
}

void* outlet_anything (void* o, t_symbol* s, long ac, const t_atom* av)
{
    return send (o, s != nullptr ? s : commonSymbols().s_nothing, ac, av);
}

// Works out the selector from the atoms: none gives bang, a leading symbol becomes the selector,
// one number gives int or float, and more give list. So "set 5" goes out as set with 5, "5" as int
// and "5 6" as list.
void* outlet_atoms (void* o, long ac, const t_atom* av)
{
    const t_common_symbols_table& cs = commonSymbols();
    if (ac <= 0 || av == nullptr)
        return send (o, cs.s_bang, 0, nullptr);
    if (av[0].a_type == A_SYM)
        return send (o, av[0].a_w.w_sym, ac - 1, av + 1);
    if (ac == 1)
        return send (o, av[0].a_type == A_FLOAT ? cs.s_float : cs.s_int, 1, av);
    return send (o, cs.s_list, ac, av);
}

} // extern "C"
