// Messages from the scheduler thread: nothing reaches the panel before the
// main thread drains its queue, the order is kept, and a filter record is
// never read half-written while another thread keeps sending.

#include "tests/externals/orvelverbcontrol/ControlPanelFixture.h"

#include "platform/maxhost/Host.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <set>
#include <thread>

namespace
{
/** Stops JUCE's own threads (its timer thread) before the program's static
    objects go, as a host does when it quits. */
class JuceShutdown : public ::testing::Environment
{
public:
    void TearDown() override
    {
        maxhost::test::reset();
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }
};
const ::testing::Environment* const juceShutdown = ::testing::AddGlobalTestEnvironment (new JuceShutdown);

class ControlThreads : public ControlPanelTest
{
};

void sendFromScheduler (t_orvelverb_control* x, const std::vector<std::string>& messages)
{
    maxhost::test::onSchedulerThread ([&] {
        for (const std::string& m : messages)
            maxhost::sendText (&x->ob, 0, m);
    });
}

TEST_F (ControlThreads, NothingReachesThePanelBeforeTheDrain)
{
    t_orvelverb_control* x = make();
    sendFromScheduler (x, { "reverb tr0 2", "direct G0 -6", "early start 10" });
    EXPECT_TRUE (reported().empty());
    EXPECT_FLOAT_EQ (x->panel->getTr0(), 1.995f);
    EXPECT_EQ (x->panel->getDirectFilter(), olv::HLShelfParameters());
    EXPECT_EQ (x->directParameters, olv::HLShelfParameters()); // the work record waits too
    EXPECT_GE (maxhost::test::queuedWork(), 3u);

    maxhost::runUntilIdle();
    EXPECT_FLOAT_EQ (x->panel->getTr0(), 2.0f);
    EXPECT_EQ (x->panel->getDirectFilter(), olv::HLShelfParameters (-6, 0, 0, 0, 250, 4000));
    EXPECT_FLOAT_EQ (x->panel->getEarlyStart(), 10.0f);
    EXPECT_TRUE (errors().empty());
}

TEST_F (ControlThreads, OrderIsKeptAndTwoValuesGiveOneReport)
{
    t_orvelverb_control* x = make();
    sendFromScheduler (x, { "direct G0 -1", "direct Gl -2", "direct G0 -3", "reverb tr0 2", "reverb tr0 3" });
    maxhost::runUntilIdle();
    // Filter reports come as each block is applied; the slider reports its
    // last value once, later.
    const std::vector<std::string> expected = { "direct -1 0 0 0 250 4000", "direct -1 -2 0 0 250 4000",
                                                "direct -3 -2 0 0 250 4000", "tr0 3" };
    EXPECT_EQ (reported(), expected);
}

TEST_F (ControlThreads, EveryAppliedBlockIsOneThatWasSent)
{
    t_orvelverb_control* x = make();
    constexpr int kMessages = 200;
    std::set<std::string> sent;
    std::vector<std::string> messages;
    for (int k = 1; k <= kMessages; ++k)
    {
        // Six different values per block: a torn record would mix two blocks.
        const std::string v = std::to_string (-(k % 29) - 1);
        const std::string block = v + " " + std::to_string (-(k % 23) - 1) + " " + std::to_string (k % 19 + 1) + " "
                                  + std::to_string (k % 17 + 1) + " " + std::to_string (100 + k) + " "
                                  + std::to_string (5000 + k);
        messages.push_back ("direct " + block);
        sent.insert ("direct " + block);
    }
    std::atomic<bool> done { false };
    std::thread sender ([&] {
        sendFromScheduler (x, messages);
        done = true;
    });
    while (! done)
        maxhost::runUntilIdle();
    sender.join();
    maxhost::runUntilIdle();

    ASSERT_EQ (reported().size(), static_cast<size_t> (kMessages));
    for (size_t i = 0; i < reported().size(); ++i)
    {
        EXPECT_EQ (sent.count (reported()[i]), 1u) << reported()[i];
        EXPECT_EQ (reported()[i], messages[i]) << i; // in the order sent
    }
    EXPECT_EQ (x->directParameters, x->panel->getDirectFilter());
    EXPECT_TRUE (errors().empty());
}

// open from the scheduler thread queues the window step with the object;
// freeing the object drops it, so nothing runs on the freed host.
TEST_F (ControlThreads, OpenThenFreeWithTheStepQueued)
{
    t_orvelverb_control* x = make();
    maxhost::test::onSchedulerThread ([x] { maxhost::sendText (&x->ob, 0, "open"); });
    EXPECT_GE (maxhost::test::queuedWork(), 1u);
    reports.clear();
    object_free (&x->ob);
    EXPECT_EQ (maxhost::test::queuedWork(), 0u);
    maxhost::runUntilIdle();
    EXPECT_TRUE (errors().empty()); // no step ran: not even a failed window creation
}
} // namespace
