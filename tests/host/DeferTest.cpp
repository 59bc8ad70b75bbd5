// Deferral queues, queue elements, clocks, the scheduler thread and work
// queued for an object that is freed.

#include "HostFixture.h"

#include <cstring>

namespace
{
// Checks when deferred functions, queue elements and clocks run, in which order and on which
// thread. The callbacks add lines to this shared list, and tests compare it before and after
// runUntilIdle empties the queue or test time moves on. The list outlives a single test, so the
// fixture clears it each time. Tests on hostattr objects read the console instead.
std::vector<std::string> ran;

void record (void* ob, t_symbol* s, long ac, t_atom* av)
{
    // A deferral may carry a null symbol, and a std::string must not be built from a null pointer.
    std::string line = s != nullptr ? s->s_name : "(null)";
    if (ac > 0)
        line += " " + maxhost::atomsToText (ac, av);
    line += systhread_ismainthread() ? " main" : " other";
    ran.push_back (line);
}

// Queues more work while the queue is being emptied, to show that one runUntilIdle call also runs
// what was added meanwhile.
void chain (void* ob, t_symbol*, long, t_atom*)
{
    ran.push_back ("first");
    defer_low (ob, reinterpret_cast<method> (record), gensym ("second"), 0, nullptr);
}

// The clock's owner pointer is really a C string here, so it has to stay valid until the last
// tick.
void tick (void* ob)
{
    ran.push_back (std::string ("tick ") + static_cast<const char*> (ob) + (systhread_ismainthread() ? " main" : " scheduler"));
}
} // namespace

class HostDefer : public HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ran.clear();
    }
};

TEST_F (HostDefer, OrderFromTheSchedulerThread)
{
    auto m = reinterpret_cast<method> (record);
    maxhost::test::onSchedulerThread ([m] {
        defer_medium (nullptr, m, gensym ("mediumA"), 0, nullptr);
        defer_low (nullptr, m, gensym ("low"), 0, nullptr);
        defer_medium (nullptr, m, gensym ("mediumB"), 0, nullptr);
        defer (nullptr, m, gensym ("front"), 0, nullptr);
    });
    // Off the main thread even plain defer only queues.
    EXPECT_TRUE (ran.empty());
    EXPECT_EQ (maxhost::test::queuedWork(), 4u);
    maxhost::runUntilIdle();
    // defer was called last but goes to the front; the low entry was queued second but waits for
    // both medium ones.
    EXPECT_EQ (ran, (std::vector<std::string> { "front main", "mediumA main", "mediumB main", "low main" }));
}

TEST_F (HostDefer, MainThreadRunsAtOnceExceptLow)
{
    auto m = reinterpret_cast<method> (record);
    t_atom av[2];
    atom_setlong (av, 1);
    atom_setsym (av + 1, gensym ("b"));
    defer_low (nullptr, m, nullptr, 2, av);
    atom_setlong (av, 99); // the queue holds its own copy
    defer (nullptr, m, gensym ("now"), 0, nullptr);
    defer_medium (nullptr, m, gensym ("alsonow"), 0, nullptr);
    EXPECT_EQ (ran, (std::vector<std::string> { "now main", "alsonow main" }));
    maxhost::runUntilIdle();
    EXPECT_EQ (ran.back(), "(null) 1 b main");
    ran.clear();
    defer_low (nullptr, reinterpret_cast<method> (chain), nullptr, 0, nullptr);
    EXPECT_EQ (maxhost::runUntilIdle(), 2); // work queued by work runs in the same call
    EXPECT_EQ (ran, (std::vector<std::string> { "first", "second main" }));
}

TEST_F (HostDefer, QueueElementsRunOnceInOrder)
{
    // Static, so that the lambda can use it without a capture; only a captureless lambda converts
    // to the function pointer qelem_new needs.
    static std::vector<int> order;
    order.clear();
    auto fn = [] (void* ob) { order.push_back (static_cast<int> (reinterpret_cast<intptr_t> (ob))); };
    using Fn = void (*) (void*);
    void* a = qelem_new (reinterpret_cast<void*> (1), reinterpret_cast<method> (static_cast<Fn> (fn)));
    void* b = qelem_new (reinterpret_cast<void*> (2), reinterpret_cast<method> (static_cast<Fn> (fn)));
    void* c = qelem_new (reinterpret_cast<void*> (3), reinterpret_cast<method> (static_cast<Fn> (fn)));
    qelem_set (a);
    qelem_set (a);
    qelem_set (b);
    qelem_set (c);
    qelem_unset (b);
    qelem_front (c);
    maxhost::runUntilIdle();
    // a was set twice but runs once, b was unset before its turn, and c was moved ahead of a.
    EXPECT_EQ (order, (std::vector<int> { 3, 1 }));
    qelem_free (a);
    qelem_free (b);
    qelem_free (c);
}

TEST_F (HostDefer, ClocksFollowRenderedSamplesAndTestTime)
{
    static char name[] = "c";
    void* c = clock_new (name, reinterpret_cast<method> (tick));
    clock_delay (c, 10);
    maxhost::test::advance (9.5);
    EXPECT_TRUE (ran.empty());
    maxhost::test::advance (0.5);
    EXPECT_EQ (ran, std::vector<std::string> { "tick c scheduler" });

    // 10 ms at 1000 Hz with 4-sample vectors: due after the third vector.
    ran.clear();
    maxhost::setSampleRate (1000);
    maxhost::setVectorSize (4);
    t_object* s = make ("sig~");
    maxhost::test::captureSignal (s, 0);
    clock_fdelay (c, 10.0);
    // One sample lasts 1 ms, so two vectors reach 8 ms, short of the 10 ms delay; the third ends
    // at 12 ms.
    ASSERT_TRUE (maxhost::test::run (8));
    EXPECT_TRUE (ran.empty());
    ASSERT_TRUE (maxhost::test::run (4));
    EXPECT_EQ (ran, std::vector<std::string> { "tick c scheduler" });
    // Checked every third vector: a clock due after the first fires after the third.
    ran.clear();
    maxhost::test::setClockInterval (3);
    clock_fdelay (c, 4.0);
    ASSERT_TRUE (maxhost::test::run (8));
    EXPECT_TRUE (ran.empty());
    ASSERT_TRUE (maxhost::test::run (4));
    EXPECT_EQ (ran.size(), 1u);
    clock_delay (c, 1);
    // Unset before its 1 ms has passed, the clock must stay silent although time then moves 5 ms.
    clock_unset (c);
    maxhost::test::advance (5);
    EXPECT_EQ (ran.size(), 1u);
    object_free (c);
}

TEST_F (HostDefer, WorkQueuedForAFreedObjectIsDropped)
{
    t_object* x = make ("hostattr");
    maxhost::sendText (x, 0, "queue 5"); // a clock, a queue element and a low deferral
    // The count covers the queue element and the low deferral; the clock is not part of it.
    EXPECT_EQ (maxhost::test::queuedWork(), 2u);
    maxhost::sendText (x, 0, "lazy 2");  // a deferred-low setter
    object_free (x);                     // hostattr's free routine leaves its clock and qelem
    EXPECT_EQ (maxhost::test::queuedWork(), 0u);
    maxhost::test::clearRecords();
    // Time goes beyond the clock's delay and the queue is run, so a leftover of either kind would
    // post to the console.
    maxhost::test::advance (10);
    maxhost::runUntilIdle();
    EXPECT_TRUE (maxhost::test::console().empty());
}

TEST_F (HostDefer, LivingObjectsGetTheirQueuedWork)
{
    t_object* x = make ("hostattr");
    maxhost::test::clearRecords();
    maxhost::sendText (x, 0, "queue 5");
    maxhost::runUntilIdle();
    // The low deferral comes before the queue element, and the clock has not fired because no test
    // time has passed.
    EXPECT_EQ (posts (x), (std::vector<std::string> { "deferred low 0", "qelem" }));
    maxhost::test::advance (5);
    // The 0 says that the clock's function ran off the main thread, unlike the queued work.
    EXPECT_EQ (lastPost (x), "tick main 0");
}
