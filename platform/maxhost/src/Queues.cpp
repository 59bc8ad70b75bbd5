// Deferral queues, queue elements, clocks and the scheduler thread.

#include "HandOff.h"
#include "HostInternal.h"

#include <condition_variable>
#include <deque>
#include <limits>
#include <thread>

namespace maxhost::detail
{
namespace
{
// One postponed call. The owner lets dropQueuedWork find and remove the entries of one object
// before they run.
struct Deferred
{
    t_object* owner; // NULL when the target is no host object
    std::function<void()> work;
};

// The header must stay the first member: the same address is used as an object, in hostRecord and
// object_free, and as a QelemRec.
struct QelemRec
{
    t_object header;
    void* ob;
    method fn;
    // True while the element sits in qelems, which keeps it from being queued twice; changed under
    // the queue mutex.
    bool set;
};

struct ClockRec
{
    t_object header;
    void* ob;
    method fn;
    // Atomic, like dueMs, because clock_fdelay and clock_unset write them without taking
    // clockMutex.
    std::atomic<bool> armed;
    std::atomic<double> dueMs;
};

struct QueueState
{
    std::mutex mutex;
    std::deque<Deferred> mainQueue, lowQueue;
    std::deque<QelemRec*> qelems; // set elements in run order
    std::vector<std::function<bool()>> idleHooks;
    std::atomic<size_t> waiting { 0 }; ///< the three queues' lengths, kept under mutex
    std::atomic<bool> hooks { false };  ///< idle hooks are registered
    // Recursive because runDueClocks holds it while clock functions run, and such a function may
    // create or free clocks, which locks it again on the same thread.
    std::recursive_mutex clockMutex;    // main and scheduler threads only
    std::vector<ClockRec*> clocks;
    std::atomic<double> nowMs { 0.0 };
    /** No armed clock is due before this time; it may be earlier than the
        earliest armed clock (one unset or re-armed later), never later. */
    std::atomic<double> earliestDueMs { std::numeric_limits<double>::infinity() };
    long clockInterval = 1;
};

QueueState& queues()
{
    // Never deleted, so the state stays valid for the detached scheduler thread until the process
    // ends.
    static QueueState* q = new QueueState;
    return *q;
}

// Runs posted work on its own thread, one piece at a time; the poster waits.
class SchedulerThread
{
public:
    // The thread member is declared after the hand-offs and job, so these are built before loop()
    // starts using them.
    SchedulerThread() : thread ([this] { loop(); })
    {
        // Must be read before detach(), after which the std::thread object no longer reports an
        // id.
        id = thread.get_id();
        thread.detach(); // lives as long as the process
    }

    void run (const std::function<void()>& work)
    {
        // Work posted from the scheduler thread itself runs directly; handing it over would make
        // the thread wait for itself forever.
        if (std::this_thread::get_id() == id)
        {
            work();
            return;
        }
        std::lock_guard<std::mutex> lock (callers);
        // Storing only the address is enough, since run() does not return before the work is done.
        job = &work;
        posted.signal();
        done.wait();
    }

private:
    void loop()
    {
        for (;;)
        {
            posted.wait();
            (*job)();
            done.signal();
        }
    }

    std::mutex callers; // one poster at a time
    HandOff posted, done;
    const std::function<void()>* job = nullptr; // set before posted, read after
    std::thread thread;
    std::thread::id id;
};

/** Call with q.mutex held after the queues changed. */
void countWaiting (QueueState& q)
{
    // The sum is taken afresh rather than adjusted, so one call after several changes is enough.
    // It lets workWaiting test for work without the mutex.
    q.waiting.store (q.mainQueue.size() + q.lowQueue.size() + q.qelems.size());
}

/** Lowers the earliest due time to t (lock-free: clocks are armed on any thread). */
void lowerEarliestDue (double t)
{
    std::atomic<double>& earliest = queues().earliestDueMs;
    double e = earliest.load();
    // A failed exchange reloads e, so the loop ends once another thread has stored something as
    // early. With 20 stored and t = 15, a rival storing 10 first makes 15 < 10 false, and 10
    // stays.
    while (t < e && ! earliest.compare_exchange_weak (e, t))
    {
    }
}

/** Recomputes the earliest due time from the armed clocks (call with clockMutex held). */
void recomputeEarliestDue (QueueState& q)
{
    // Reset first, then lower: a clock armed meanwhile lowers it on its own.
    q.earliestDueMs.store (std::numeric_limits<double>::infinity());
    for (ClockRec* c : q.clocks)
        if (c->armed.load())
            lowerEarliestDue (c->dueMs.load());
}

SchedulerThread& scheduler()
{
    static SchedulerThread* s = new SchedulerThread;
    return *s;
}

// Takes a dying element out of the run order, so that runQelem cannot pop it later. It can stop at
// the first match because the set flag allows one entry per element.
void freeQelem (t_object* x)
{
    QueueState& q = queues();
    std::lock_guard<std::mutex> lock (q.mutex);
    for (auto it = q.qelems.begin(); it != q.qelems.end(); ++it)
        if (&(*it)->header == x)
        {
            q.qelems.erase (it);
            break;
        }
    countWaiting (q);
}

void freeClock (t_object* x)
{
    QueueState& q = queues();
    std::lock_guard<std::recursive_mutex> lock (q.clockMutex);
    for (auto it = q.clocks.begin(); it != q.clocks.end(); ++it)
        if (&(*it)->header == x)
        {
            q.clocks.erase (it);
            break;
        }
    // Ends the lifetime of the members that clock_new built in place; this routine does not
    // release the memory itself.
    reinterpret_cast<ClockRec*> (x)->~ClockRec();
}

t_class* qelemClass()
{
    static t_class* c = hostClass ("qelem", sizeof (QelemRec), freeQelem);
    return c;
}

t_class* clockClass()
{
    static t_class* c = hostClass ("clock", sizeof (ClockRec), freeClock);
    return c;
}

// Returns x as a T only when it has an object record of exactly class c, otherwise NULL, so
// callers can ignore foreign pointers.
template <typename T>
T* hostRecord (void* x, t_class* c)
{
    ObjectRec* r = objectRec (x);
    return r != nullptr && &r->cls->pub == c ? static_cast<T*> (x) : nullptr;
}

// Shared body of the three defer calls: where is 0 for the front of the main queue, 1 for its back
// and 2 for the low queue. The result is NULL in every case, so it says nothing about success.
void* enqueue (void* ob, method fn, t_symbol* s, short ac, const t_atom* av, int where)
{
    if (fn == nullptr)
        return nullptr;
    // The atoms are copied because the caller's array may be gone by the time the work runs.
    std::vector<t_atom> atoms;
    if (ac > 0 && av != nullptr)
        atoms.assign (av, av + ac);
    auto work = [ob, fn, s, atoms]() mutable {
        reinterpret_cast<t_deferfn> (fn) (ob, s, static_cast<long> (atoms.size()),
                                          atoms.empty() ? nullptr : atoms.data());
    };
    // On the main thread the two main-queue variants run at once and jump ahead of anything
    // queued; only the low variant still waits its turn.
    if (where != 2 && onMainThread())
    {
        work();
        return nullptr;
    }
    t_object* owner = isLiveObject (ob) ? static_cast<t_object*> (ob) : nullptr;
    QueueState& q = queues();
    std::lock_guard<std::mutex> lock (q.mutex);
    if (where == 0)
        q.mainQueue.push_front ({ owner, std::move (work) });
    else if (where == 1)
        q.mainQueue.push_back ({ owner, std::move (work) });
    else
        q.lowQueue.push_back ({ owner, std::move (work) });
    countWaiting (q);
    return nullptr;
}

// Takes one entry off under the mutex but runs it after unlocking, since the work may queue more
// and the mutex is not recursive. Returns false when the queue was empty.
bool popAndRun (std::deque<Deferred>& queue)
{
    Deferred d;
    {
        std::lock_guard<std::mutex> lock (queues().mutex);
        if (queue.empty())
            return false;
        d = std::move (queue.front());
        queue.pop_front();
        countWaiting (queues());
    }
    d.work();
    return true;
}

bool runQelem()
{
    QelemRec* e = nullptr;
    {
        std::lock_guard<std::mutex> lock (queues().mutex);
        if (queues().qelems.empty())
            return false;
        e = queues().qelems.front();
        queues().qelems.pop_front();
        countWaiting (queues());
        // Cleared before the function is called, so the function can set its own element again and
        // get another run.
        e->set = false;
    }
    reinterpret_cast<void (*) (void*)> (e->fn) (e->ob);
    return true;
}
} // namespace

void advanceSchedulerTime (double ms)
{
    std::atomic<double>& now = queues().nowMs;
    double t = now.load();
    // A failed exchange reloads t, so the step is added to the newest time and no concurrent
    // advance is lost.
    while (! now.compare_exchange_weak (t, t + ms))
    {
    }
}

// Two atomic reads, cheap enough for the audio thread. True may be a false alarm, which
// runDueClocks sorts out; with no clock armed the earliest time settles at infinity and the answer
// is false.
bool clocksMayBeDue()
{
    QueueState& q = queues();
    return q.earliestDueMs.load() <= q.nowMs.load();
}

// A registered idle hook counts as waiting work all the time, because only calling it shows
// whether it has something to do.
bool workWaiting()
{
    QueueState& q = queues();
    return q.waiting.load() > 0 || q.hooks.load() || guiIdleHooksRegistered();
}

/** Fires each due clock once, earliest first, on the scheduler thread. The
    scheduler thread is woken only when some armed clock is due (with the
    test switch of one vector per hand-off, at every call). */
long runDueClocks()
{
    QueueState& q = queues();
    if (! oneVectorPerHandOff())
    {
        if (! clocksMayBeDue())
            return 0;
        // Weeds out false alarms. If a clock due at 10 was re-armed for 50, the stored time is
        // still 10, so at 12 the first test passes; recomputing gives 50 and the scheduler thread
        // is left asleep. The lock must be released before the hand-off, because the scheduler
        // thread takes it while this thread waits.
        std::lock_guard<std::recursive_mutex> lock (q.clockMutex);
        recomputeEarliestDue (q);
        if (! clocksMayBeDue())
            return 0;
    }
    long fired = 0;
    scheduler().run ([&fired, &q] {
        std::lock_guard<std::recursive_mutex> lock (q.clockMutex);
        // Read once, so the whole pass judges clocks against the same time. A clock that re-arms
        // itself during the pass is not collected again, even with no delay.
        const double now = q.nowMs.load();
        std::vector<ClockRec*> due;
        for (ClockRec* c : q.clocks)
            if (c->armed.load() && c->dueMs.load() <= now)
                due.push_back (c);
        // Stable, so clocks due at the same time fire in the order they were created.
        std::stable_sort (due.begin(), due.end(), [] (ClockRec* a, ClockRec* b) { return a->dueMs.load() < b->dueMs.load(); });
        for (ClockRec* c : due)
        {
            bool still = false;
            for (ClockRec* k : q.clocks)
                still = still || k == c; // an earlier clock may have freed it
            // Disarms before the call, so the function may re-arm its own clock; a clock that an
            // earlier function unset is skipped here.
            if (! still || ! c->armed.exchange (false))
                continue;
            reinterpret_cast<void (*) (void*)> (c->fn) (c->ob);
            ++fired;
        }
        recomputeEarliestDue (q);
    });
    return fired;
}

long clockInterval()
{
    return queues().clockInterval;
}

// Unlike defer, this queues even on the main thread and takes the owner as given.
void deferLowCall (t_object* owner, std::function<void()> work)
{
    QueueState& q = queues();
    std::lock_guard<std::mutex> lock (q.mutex);
    q.lowQueue.push_back ({ owner, std::move (work) });
    countWaiting (q);
}

void dropQueuedWork (t_object* x)
{
    QueueState& q = queues();
    {
        // This lock ends before the objects below are freed, because freeQelem takes the same
        // non-recursive mutex.
        std::lock_guard<std::mutex> lock (q.mutex);
        for (auto* queue : { &q.mainQueue, &q.lowQueue })
            for (auto it = queue->begin(); it != queue->end();)
                it = it->owner == x ? queue->erase (it) : std::next (it);
        countWaiting (q);
    }
    // Clocks and queue elements whose free routine forgot them go now.
    for (t_object* o : liveObjects())
        if (ObjectRec* r = objectRec (o); r != nullptr && r->owner == x
            && (&r->cls->pub == clockClass() || &r->cls->pub == qelemClass()))
            object_free (o);
}

// Drops deferred work and hooks and restarts time at zero. Queue elements stay queued, and clocks
// stay armed with their old due times, hence the recomputation at the end.
void resetQueues()
{
    QueueState& q = queues();
    {
        std::lock_guard<std::mutex> lock (q.mutex);
        q.mainQueue.clear();
        q.lowQueue.clear();
        q.idleHooks.clear();
        q.hooks = false;
        countWaiting (q);
    }
    q.nowMs = 0.0;
    q.clockInterval = 1;
    std::lock_guard<std::recursive_mutex> lock (q.clockMutex);
    recomputeEarliestDue (q);
}
} // namespace maxhost::detail

namespace maxhost
{
// Each round fires due clocks, empties the main queue, the low queue and the queue elements, then
// calls the hooks. It returns the number of pieces run. The limit counts rounds, not pieces, so
// one round can run any amount of work.
long runUntilIdle (long limit)
{
    using namespace detail;
    long ran = 0;
    for (long round = 0; round < limit; ++round)
    {
        long before = ran;
        ran += runDueClocks();
        while (popAndRun (queues().mainQueue))
            ++ran;
        while (popAndRun (queues().lowQueue))
        {
            ++ran;
            while (popAndRun (queues().mainQueue)) // the main queue goes before the low one
                ++ran;
        }
        while (runQelem())
            ++ran;
        std::vector<std::function<bool()>> hooks;
        {
            std::lock_guard<std::mutex> lock (queues().mutex);
            // Copied so the hooks run without the mutex and may queue work or add hooks; a hook
            // added now is first called in the next round.
            hooks = queues().idleHooks;
        }
        for (auto& h : hooks)
            ran += h() ? 1 : 0;
        ran += runGuiIdleHooks();
        // A hook may queue work and say it did none: that work runs too.
        if (ran == before && queues().waiting.load() == 0)
            break;
    }
    return ran;
}
} // namespace maxhost

namespace maxhost::test
{
using namespace detail;

// Moves time in one step, so a clock fires at most once per call. Armed for 10 ms at time 0, it
// fires once in advance (100); if it re-arms itself for 10 ms it is then due at 110, not at 20.
void advance (double ms)
{
    advanceSchedulerTime (ms);
    runDueClocks();
}

double schedulerTimeMs()
{
    return queues().nowMs.load();
}

void onSchedulerThread (const std::function<void()>& work)
{
    scheduler().run (work);
}

void setClockInterval (long vectors)
{
    // At least 1, so that a clock check always follows a whole number of vectors.
    queues().clockInterval = vectors < 1 ? 1 : vectors;
}

void addIdleHook (std::function<bool()> hook)
{
    std::lock_guard<std::mutex> lock (queues().mutex);
    queues().idleHooks.push_back (std::move (hook));
    queues().hooks = true;
}

size_t queuedWork()
{
    std::lock_guard<std::mutex> lock (queues().mutex);
    return queues().mainQueue.size() + queues().lowQueue.size() + queues().qelems.size();
}
} // namespace maxhost::test

using namespace maxhost::detail;

extern "C" {

// Queued calls go to the front, so from another thread A then B run as B then A if neither has
// started; defer_medium keeps their order.
void* defer (void* ob, method fn, t_symbol* s, short ac, const t_atom* av)
{
    return enqueue (ob, fn, s, ac, av, 0);
}

void* defer_medium (void* ob, method fn, t_symbol* s, short ac, const t_atom* av)
{
    return enqueue (ob, fn, s, ac, av, 1);
}

void* defer_low (void* ob, method fn, t_symbol* s, short ac, const t_atom* av)
{
    return enqueue (ob, fn, s, ac, av, 2);
}

void* qelem_new (void* ob, method fn)
{
    auto* q = static_cast<QelemRec*> (object_alloc (qelemClass()));
    if (q == nullptr)
        return nullptr;
    q->ob = ob;
    q->fn = fn;
    // Recording the owner lets dropQueuedWork free the element along with the object it serves.
    if (isLiveObject (ob))
        objectRec (q)->owner = static_cast<t_object*> (ob);
    return q;
}

void qelem_set (void* x)
{
    QelemRec* e = hostRecord<QelemRec> (x, qelemClass());
    if (e == nullptr)
        return;
    std::lock_guard<std::mutex> lock (queues().mutex);
    if (! e->set)
    {
        e->set = true;
        queues().qelems.push_back (e);
        countWaiting (queues());
    }
}

void qelem_unset (void* x)
{
    QelemRec* e = hostRecord<QelemRec> (x, qelemClass());
    if (e == nullptr)
        return;
    std::lock_guard<std::mutex> lock (queues().mutex);
    e->set = false;
    auto& list = queues().qelems;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (*it == e)
        {
            list.erase (it);
            break;
        }
    countWaiting (queues());
}

void qelem_front (void* x)
{
    QelemRec* e = hostRecord<QelemRec> (x, qelemClass());
    if (e == nullptr)
        return;
    // Removes any queued entry first, so the element moves to the front instead of appearing
    // twice. It must come before the lock below, which qelem_unset takes itself.
    qelem_unset (x);
    std::lock_guard<std::mutex> lock (queues().mutex);
    e->set = true;
    queues().qelems.push_front (e);
    countWaiting (queues());
}

void qelem_free (void* x)
{
    if (hostRecord<QelemRec> (x, qelemClass()) != nullptr)
        object_free (x);
}

void* clock_new (void* ob, method fn)
{
    auto* c = static_cast<ClockRec*> (object_alloc (clockClass()));
    if (c == nullptr)
        return nullptr;
    // The atomics are constructed in place because object_alloc hands back memory on which no
    // ClockRec constructor has run.
    new (&c->armed) std::atomic<bool> (false);
    new (&c->dueMs) std::atomic<double> (0.0);
    c->ob = ob;
    c->fn = fn;
    if (isLiveObject (ob))
        objectRec (c)->owner = static_cast<t_object*> (ob);
    QueueState& q = queues();
    std::lock_guard<std::recursive_mutex> lock (q.clockMutex);
    q.clocks.push_back (c);
    return c;
}

void clock_fdelay (void* x, double ms)
{
    // Lock-free: perform routines call this on the audio thread.
    auto* c = static_cast<ClockRec*> (x);
    // Checks only the header's live mark, not the class as the qelem calls do, so x must really
    // come from clock_new.
    if (c == nullptr || c->header.o_magic != kLiveMagic)
        return;
    // Zero, negative and NaN delays all count as 0, making the clock due at the next check.
    const double due = queues().nowMs.load() + (ms > 0 ? ms : 0.0);
    // The order matters: the due time is in place before the clock shows as armed, and the
    // earliest time is lowered last. If recomputeEarliestDue resets it in between, the lowering
    // still follows; if it resets afterwards, its scan already sees the armed clock.
    c->dueMs.store (due);
    c->armed.store (true);
    lowerEarliestDue (due);
}

void clock_delay (void* x, long ms)
{
    clock_fdelay (x, static_cast<double> (ms));
}

void clock_unset (void* x)
{
    auto* c = static_cast<ClockRec*> (x);
    // Leaves earliestDueMs alone, which may then be too early until the next recomputation.
    if (c != nullptr && c->header.o_magic == kLiveMagic)
        c->armed.store (false);
}

long systhread_ismainthread (void)
{
    return onMainThread() ? 1 : 0;
}

} // extern "C"
