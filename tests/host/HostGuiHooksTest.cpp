// The hooks of a user interface on the main thread: idle hooks run by
// runUntilIdle until none works, descriptors polled by the real-time wait
// (and the patch statement wait), unregistering during a round, refusal off
// the main thread.

#include "HostFixture.h"
#include "platform/maxhost/tool/PatchRunner.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace
{
/** An idle hook that reports work a given number of times. */
struct Countdown
{
    int workLeft = 0;
    int calls = 0;

    // The return value tells the host whether the hook did work: nonzero asks for another round.
    // With workLeft 2 the results are 1, 1, 0, and calls ends at 3, because the idle call counts
    // too.
    static long hook (void* ctx)
    {
        auto* c = static_cast<Countdown*> (ctx);
        ++c->calls;
        if (c->workLeft == 0)
            return 0;
        --c->workLeft;
        return 1;
    }
};

/** A pipe whose read end is watched; the callback drains it. */
struct WatchedPipe
{
    int fds[2] = { -1, -1 };
    int calls = 0;
    std::string received;
    bool sawEnd = false;

    WatchedPipe()
    {
        EXPECT_EQ (::pipe (fds), 0);
        // The host keeps this as the context, so the object must stay at its address until the
        // descriptor is unregistered.
        EXPECT_EQ (host_register_fd (fds[0], &WatchedPipe::readable, this), MAX_ERR_NONE);
    }
    ~WatchedPipe()
    {
        // Stops the watch before closing, so the host never polls a closed descriptor or one whose
        // number has been reused. When readable() has already unregistered it, the error returned
        // here is ignored.
        host_unregister_fd (fds[0]);
        for (int fd : fds)
            if (fd >= 0)
                ::close (fd);
    }

    void write (const std::string& bytes) { EXPECT_EQ (::write (fds[1], bytes.data(), bytes.size()), (ssize_t) bytes.size()); }
    void closeWriter()
    {
        ::close (fds[1]);
        // Marks the end as closed, so the destructor skips it and does not close the same number
        // twice.
        fds[1] = -1;
    }

    // Takes at most 64 bytes a call; anything beyond that leaves the pipe readable for a later
    // poll. A read of 0 means that no writer is left. Such a pipe stays readable for good, so the
    // callback has to unregister or it would be called on each poll.
    static void readable (int fd, void* ctx)
    {
        auto* p = static_cast<WatchedPipe*> (ctx);
        ++p->calls;
        char buffer[64];
        const ssize_t n = ::read (fd, buffer, sizeof (buffer));
        if (n > 0)
            p->received.append (buffer, static_cast<size_t> (n));
        else
        {
            p->sawEnd = true; // the writer is gone: stop watching
            host_unregister_fd (fd);
        }
    }
};

long neverWorks (void*)
{
    return 0;
}

// Leaves the descriptor unread, so it suits tests of registering and unregistering, where no wait
// polls it.
void ignoreFd (int, void*) {}

// The object argument is really the address of an int counter, handed through the defer calls
// unchanged.
void deferredCount (void* ob, t_symbol*, long, t_atom*)
{
    ++*static_cast<int*> (ob);
}

class HostGuiHooks : public HostTest
{
};
} // namespace

TEST_F (HostGuiHooks, IdleHookRunsUntilItReportsNoWork)
{
    Countdown c;
    c.workLeft = 5;
    ASSERT_EQ (host_register_idle_hook (&Countdown::hook, &c), MAX_ERR_NONE);
    // The result counts the work done: five rounds in which the hook returned 1.
    EXPECT_EQ (maxhost::runUntilIdle(), 5);
    EXPECT_EQ (c.calls, 6); // five with work, one without
    EXPECT_EQ (maxhost::runUntilIdle(), 0);
    EXPECT_EQ (c.calls, 7);

    ASSERT_EQ (host_unregister_idle_hook (&Countdown::hook, &c), MAX_ERR_NONE);
    // There is work left, but the hook is gone, so both the result and the call count stay where
    // they were.
    c.workLeft = 3;
    EXPECT_EQ (maxhost::runUntilIdle(), 0);
    EXPECT_EQ (c.calls, 7);
}

TEST_F (HostGuiHooks, WorkQueuedByAHookThatReportsNoneStillRuns)
{
    struct Queuer
    {
        int queued = 0, ran = 0;
        static long hook (void* ctx)
        {
            auto* q = static_cast<Queuer*> (ctx);
            // The old value is tested, so only the first call queues something. Queueing on each
            // call would keep runUntilIdle busy forever.
            if (q->queued++ == 0)
                defer_low (&q->ran, (method) deferredCount, nullptr, 0, nullptr);
            // Reports no work although an item was just queued, which is the case under test: the
            // host has to look at its queue again before it stops.
            return 0;
        }
    } q;
    ASSERT_EQ (host_register_idle_hook (&Queuer::hook, &q), MAX_ERR_NONE);
    maxhost::runUntilIdle();
    EXPECT_EQ (q.ran, 1);
    EXPECT_EQ (maxhost::test::queuedWork(), 0u);
    host_unregister_idle_hook (&Queuer::hook, &q);
}

TEST_F (HostGuiHooks, AHookUnregisteredDuringARoundIsNotCalled)
{
    // The first hook removes itself and the second one on its first call.
    struct Pair
    {
        Countdown second;
        int firstCalls = 0;
        static long first (void* ctx)
        {
            auto* p = static_cast<Pair*> (ctx);
            ++p->firstCalls;
            // ctx is the same pointer as p, and a hook is identified by function and context
            // together, so both must match the registration.
            EXPECT_EQ (host_unregister_idle_hook (&Pair::first, ctx), MAX_ERR_NONE);
            EXPECT_EQ (host_unregister_idle_hook (&Countdown::hook, &p->second), MAX_ERR_NONE);
            // Counts as one piece of work, hence the result 1 below, and leads to another round in
            // which neither hook may be called.
            return 1;
        }
    } p;
    ASSERT_EQ (host_register_idle_hook (&Pair::first, &p), MAX_ERR_NONE);
    ASSERT_EQ (host_register_idle_hook (&Countdown::hook, &p.second), MAX_ERR_NONE);
    EXPECT_EQ (maxhost::runUntilIdle(), 1);
    EXPECT_EQ (p.firstCalls, 1);
    // Zero calls shows that the round in progress also respects the removal, not just the next
    // one.
    EXPECT_EQ (p.second.calls, 0);
}

TEST_F (HostGuiHooks, RegistrationErrors)
{
    int a = 0, b = 0;
    ASSERT_EQ (host_register_idle_hook (&neverWorks, &a), MAX_ERR_NONE);
    ASSERT_EQ (host_register_fd (0, &ignoreFd, nullptr), MAX_ERR_NONE);
    struct Case { const char* name; t_max_err got, expected; };
    // The calls run while this array is filled, from top to bottom, and not in the loop below.
    // They rely on the hook with &a and descriptor 0 registered just above.
    const Case cases[] = {
        { "null hook", host_register_idle_hook (nullptr, &a), MAX_ERR_INVALID_PTR },
        { "same hook and context", host_register_idle_hook (&neverWorks, &a), MAX_ERR_DUPLICATE },
        { "unknown hook", host_unregister_idle_hook (&neverWorks, &b), MAX_ERR_GENERIC },
        { "null fd callback", host_register_fd (1, nullptr, nullptr), MAX_ERR_INVALID_PTR },
        { "negative fd", host_register_fd (-1, &ignoreFd, nullptr), MAX_ERR_GENERIC },
        { "fd watched already", host_register_fd (0, &ignoreFd, &a), MAX_ERR_DUPLICATE },
        { "fd not watched", host_unregister_fd (7), MAX_ERR_GENERIC },
    };
    for (const Case& c : cases)
        EXPECT_EQ (c.got, c.expected) << c.name;
    // The same function with another context is another hook.
    EXPECT_EQ (host_register_idle_hook (&neverWorks, &b), MAX_ERR_NONE);
    for (int* ctx : { &a, &b })
        EXPECT_EQ (host_unregister_idle_hook (&neverWorks, ctx), MAX_ERR_NONE);
    // The first call succeeds and the second fails, since the first one ended the watch.
    EXPECT_EQ (host_unregister_fd (0), MAX_ERR_NONE);
    EXPECT_EQ (host_unregister_fd (0), MAX_ERR_GENERIC);
}

TEST_F (HostGuiHooks, RefusedOffTheMainThread)
{
    Countdown c;
    c.workLeft = 1;
    ASSERT_EQ (host_register_fd (0, &ignoreFd, nullptr), MAX_ERR_NONE);
    t_max_err results[4] {};
    bool waited = true;
    // The thread only collects results; they are checked after join, which makes them visible here
    // without a lock.
    std::thread other ([&] {
        results[0] = host_register_idle_hook (&Countdown::hook, &c);
        results[1] = host_unregister_idle_hook (&Countdown::hook, &c);
        results[2] = host_register_fd (1, &ignoreFd, nullptr);
        results[3] = host_unregister_fd (0);
        // A wait of 0 seconds is valid on the main thread, so false here comes from the thread and
        // not from the duration.
        waited = maxhost::waitRealTime (0.0);
    });
    other.join();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (results[i], MAX_ERR_GENERIC) << i;
    EXPECT_FALSE (waited);
    // One line for each of the four register and unregister calls; the refused wait adds none.
    EXPECT_EQ (errors().size(), 4u);
    EXPECT_EQ (errors()[0], "host_register_idle_hook: main thread only");
    // Nothing changed: no hook to run, fd 0 still watched, fd 1 not.
    maxhost::runUntilIdle();
    EXPECT_EQ (c.calls, 0);
    EXPECT_EQ (host_unregister_fd (0), MAX_ERR_NONE);
    EXPECT_EQ (host_unregister_fd (1), MAX_ERR_GENERIC);
}

TEST_F (HostGuiHooks, DescriptorsRunInWaitOnlyWhenReadable)
{
    WatchedPipe p;
    EXPECT_TRUE (maxhost::waitRealTime (0.03));
    // An open pipe with nothing in it is not readable, so the wait passes without a call.
    EXPECT_EQ (p.calls, 0);

    p.write ("ab");
    maxhost::runUntilIdle(); // not polled there
    EXPECT_EQ (p.calls, 0);
    EXPECT_TRUE (maxhost::waitRealTime (0.03));
    // One call is enough: it drains both bytes, and the pipe is no longer readable for the rest of
    // the wait.
    EXPECT_EQ (p.calls, 1);
    EXPECT_EQ (p.received, "ab");

    // The writer's end closing makes it readable once more; the callback
    // unregisters, so later waits leave it alone.
    p.closeWriter();
    EXPECT_TRUE (maxhost::waitRealTime (0.03));
    EXPECT_EQ (p.calls, 2);
    EXPECT_TRUE (p.sawEnd);
    EXPECT_TRUE (maxhost::waitRealTime (0.02));
    // The count stays at 2. If the closed pipe were still watched, it would be readable at once
    // and the count would rise.
    EXPECT_EQ (p.calls, 2);
}

TEST_F (HostGuiHooks, WaitRunsIdleHooksAndQueuedWork)
{
    Countdown c;
    ASSERT_EQ (host_register_idle_hook (&Countdown::hook, &c), MAX_ERR_NONE);
    int ran = 0;
    // Queued from another thread and joined before the wait, so the item is certainly there when
    // the main thread starts.
    std::thread other ([&ran] { defer_medium (&ran, (method) deferredCount, nullptr, 0, nullptr); });
    other.join();
    // Even a wait of 0 seconds runs queued work and idle hooks once.
    EXPECT_TRUE (maxhost::waitRealTime (0.0));
    EXPECT_EQ (ran, 1);
    // Only a lower bound, because the number of rounds in a wait is not fixed.
    EXPECT_GE (c.calls, 1);
    // Negative, not a number and infinite: none of them is a time that can be waited for.
    for (double bad : { -1.0, std::nan (""), HUGE_VAL })
        EXPECT_FALSE (maxhost::waitRealTime (bad)) << bad;
    host_unregister_idle_hook (&Countdown::hook, &c);
}

TEST_F (HostGuiHooks, PatchStatementWaitPollsDescriptors)
{
    // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
    char tmpl[] = "/tmp/hostguihooks-XXXXXX";
    ASSERT_NE (::mkdtemp (tmpl), nullptr);
    const std::string file = std::string (tmpl) + "/wait.patch";
    // The temporary stream is closed at the end of this statement, so the line is on disk before
    // the runner reads it.
    std::ofstream (file) << "wait 0.02\n";

    WatchedPipe p;
    // Written before the run, so the pipe is readable from the start and the short wait in the
    // patch is enough to see it.
    p.write ("x");
    maxhost::PatchRunner runner;
    EXPECT_TRUE (runner.run (file));
    EXPECT_EQ (p.received, "x");
    std::system (("rm -rf '" + std::string (tmpl) + "'").c_str());
}
