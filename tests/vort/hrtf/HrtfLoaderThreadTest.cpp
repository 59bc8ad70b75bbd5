// The loader thread: requests made inside a driven block load off the audio
// thread, a full queue refuses, a destroyed client gets nothing, and loads of
// every kind from four threads match serial loads.
#include "space/hrtf/Hrtf.h"
#include "space/hrtf/HrtfLoader.h"
#include "space/hrtf/NearfieldCompensationFilters.h"
#include "dsp/dsp/AudioProcessorBase.h"
#include "sofa/SOFAExceptions.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
using Loader = Vort::HrtfLoader;

std::string legacy (const std::string& name)
{
    return std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/" + name;
}

// Records what the loader hands over; can hold the loader thread in its
// callback until released.
class RecordingClient : public Loader::Client
{
public:
    // Calling instance here brings the loader up before any request of this client, so process
    // below is not its first caller.
    explicit RecordingClient (bool holdInCallback = false) : hold (holdInCallback) { Loader::instance(); }
    // Cancelling in the destructor body, while the mutex and the vectors still exist, keeps the
    // loader from calling into a dead object.
    ~RecordingClient() override { Loader::instance().cancel (this); }

    // Runs on the loader thread. The result is recorded and announced before the wait, and the
    // wait gives up the mutex, so the test can read and release while the loader stands still in
    // here.
    void hrtfLoaded (std::unique_ptr<Vort::HrtfData> set, Loader::Kind) override
    {
        std::unique_lock<std::mutex> lock (mutex);
        names.push_back (set->getInfos().name);
        points.push_back (set->getNumPoints());
        thread = std::this_thread::get_id();
        entered = true;
        changed.notify_all();
        changed.wait (lock, [this] { return ! hold; });
    }
    void hrtfLoadFailed (const std::string& message, Loader::Kind) override
    {
        std::lock_guard<std::mutex> lock (mutex);
        errors.push_back (message);
        changed.notify_all();
    }
    bool waitFor (size_t count)
    {
        std::unique_lock<std::mutex> lock (mutex);
        // Successes and failures both count, so a load with the wrong outcome ends the wait at
        // once and the size checks show it. After 20 s the result is false and the test fails
        // instead of hanging.
        return changed.wait_for (lock, std::chrono::seconds (20),
                                 [&] { return names.size() + errors.size() >= count; });
    }
    bool waitEntered()
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::seconds (20), [&] { return entered; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock (mutex);
        // hold changes under the mutex so that the wait in hrtfLoaded cannot miss it between its
        // test and its sleep.
        hold = false;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> names, errors;
    std::vector<unsigned> points;
    std::thread::id thread;
    bool hold = false, entered = false;
};

// Stands for a unit on the audio side: no inlets, one outlet, and a request made from within its
// block. It notes the block's thread so that the test can compare it with the loader's.
class RequestingProcessor : public olv::AudioProcessorBase
{
public:
    RequestingProcessor (Loader::Client& c, std::string n)
        : olv::AudioProcessorBase (0, 1), client (c), name (std::move (n))
    {
        setProcessWhenNoOutletConnected (true);
    }
    void process (float** outputs, float**, unsigned n) override
    {
        for (unsigned i = 0; i < n; ++i)
            outputs[0][i] = 0.0f;
        accepted = Loader::instance().request (&client, name.c_str(), Loader::Kind::hrtf);
        blockThread = std::this_thread::get_id();
    }
    Loader::Client& client;
    std::string name;
    bool accepted = false;
    std::thread::id blockThread;
};

TEST (HrtfThreads, RequestsFromADrivenBlockLoadOffIt)
{
    RecordingClient client;
    RequestingProcessor p (client, legacy ("iir_ok.hrtf"));
    std::vector<double> out (32);
    double* outs[] = { out.data() };
    p.processWithFlags (outs, nullptr, 32, 0, 0, 0);
    std::string error;
    EXPECT_FALSE (p.takeBlockError (error)) << error;
    ASSERT_TRUE (p.accepted);
    ASSERT_TRUE (client.waitFor (1));
    // The only request has reported, so the loader no longer writes to these vectors and they can
    // be read without the mutex.
    ASSERT_EQ (client.names.size(), 1u);
    EXPECT_EQ (client.names[0], legacy ("iir_ok.hrtf"));
    EXPECT_EQ (client.points[0], 3u);
    EXPECT_NE (client.thread, p.blockThread);

    // A failing load hands over its text.
    ASSERT_TRUE (Loader::instance().request (&client, "nothing.txt", Loader::Kind::hrtf));
    // The count runs over the client's whole life: one set from before plus this error makes 2.
    ASSERT_TRUE (client.waitFor (2));
    ASSERT_EQ (client.errors.size(), 1u);
    EXPECT_EQ (client.errors[0], "error loading hrtf from: \"nothing.txt\"");
}

TEST (HrtfThreads, FullQueueAndLongNamesAreRefused)
{
    RecordingClient blocker (true);
    ASSERT_TRUE (Loader::instance().request (&blocker, "kemar", Loader::Kind::hrtf));
    // Needed before filling the queue: only when the loader is inside the callback is it certain
    // that the first request is the running one and that no queued request will be taken up
    // meanwhile.
    ASSERT_TRUE (blocker.waitEntered());
    // One slot runs; the others queue, then the queue is full.
    RecordingClient queued;
    // Starts at 1 because the running load still holds its slot, so numSlots - 1 more fit.
    for (int i = 1; i < Loader::numSlots; ++i)
        EXPECT_TRUE (Loader::instance().request (&queued, "kemar", Loader::Kind::hrtf)) << i;
    EXPECT_FALSE (Loader::instance().request (&queued, "kemar", Loader::Kind::hrtf));
    const std::string longName (Loader::maxNameLength + 1, 'a');
    EXPECT_FALSE (Loader::instance().request (&queued, longName.c_str(), Loader::Kind::hrtf));
    blocker.release();
    ASSERT_TRUE (queued.waitFor (Loader::numSlots - 1));
    EXPECT_EQ (queued.names.size(), size_t (Loader::numSlots - 1));
}

TEST (HrtfThreads, DestroyedClientGetsNothing)
{
    // Holding the loader here keeps both requests of gone in the queue until gone is destroyed;
    // otherwise they might be delivered in time and the count would prove nothing.
    RecordingClient blocker (true);
    std::atomic<int> deliveries { 0 };
    struct Counting : Loader::Client
    {
        explicit Counting (std::atomic<int>& d) : count (d) { Loader::instance(); }
        ~Counting() override { Loader::instance().cancel (this); }
        void hrtfLoaded (std::unique_ptr<Vort::HrtfData>, Loader::Kind) override { ++count; }
        void hrtfLoadFailed (const std::string&, Loader::Kind) override { ++count; }
        std::atomic<int>& count;
    };
    ASSERT_TRUE (Loader::instance().request (&blocker, "kemar", Loader::Kind::hrtf));
    ASSERT_TRUE (blocker.waitEntered());
    {
        Counting gone (deliveries);
        ASSERT_TRUE (Loader::instance().request (&gone, "kemar", Loader::Kind::hrtf));
        ASSERT_TRUE (Loader::instance().request (&gone, legacy ("near_nf.near").c_str(), Loader::Kind::nearfield));
    }
    blocker.release();
    // A later request of another client is served after the dropped ones.
    RecordingClient after;
    ASSERT_TRUE (Loader::instance().request (&after, "kemar", Loader::Kind::hrtf));
    ASSERT_TRUE (after.waitFor (1));
    EXPECT_EQ (deliveries.load(), 0);
}

TEST (HrtfThreads, FourThreadsLoadingEveryKindMatchSerialLoads)
{
    const std::string sofaHrir = std::string (ORVEL_TEST_BINARY_DIR) + "/fixtures/hrir_delay_rows.sofa";
    const std::string sofaSos = std::string (ORVEL_TEST_BINARY_DIR) + "/fixtures/sos_rows.sofa";
    // Flat list of floats taken from a set and compared with ==: parallel loads must give exactly
    // the serial values, with no tolerance.
    struct Summary
    {
        std::vector<float> values;
        bool operator== (const Summary& o) const { return values == o.values; }
    };
    auto summarise = [] (const Vort::HrtfData& set) {
        Summary s;
        for (unsigned p = 0; p < set.size(); ++p)
        {
            const auto& pt = set.getPoint (p);
            s.values.push_back (pt.itd);
            s.values.push_back (pt.position.x);
            for (unsigned c = 0; c < set.getNumChannels(); ++c)
                for (unsigned k = 0; k < set.getNumCoefficients(); ++k)
                    s.values.push_back (pt.coefficients (c, k));
        }
        return s;
    };
    auto loadAll = [&] {
        std::vector<Summary> out;
        out.push_back (summarise (Vort::Hrtf()));
        out.push_back (summarise (Vort::Hrtf (legacy ("iir_ok.hrtf"))));
        out.push_back (summarise (Vort::Hrtf (legacy ("fir_256.hrtf"))));
        out.push_back (summarise (Vort::Hrtf (sofaHrir)));
        out.push_back (summarise (Vort::Hrtf (sofaSos)));
        Vort::NearfieldCompensationFilters near;
        near.load (legacy ("near_nf.near"));
        out.push_back (summarise (near));
        return out;
    };
    const auto serial = loadAll();
    const bool log = sofa::Exception::IsLogEnabled();
    // One element per thread, sized before the threads start, so each thread writes only its own
    // and no lock is needed. The joins must come before the comparison.
    std::vector<std::vector<Summary>> results (4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 4; ++t)
        threads.emplace_back ([&, t] { results[t] = loadAll(); });
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_TRUE (r == serial);
    // The log switch belongs to no single load but is shared by the threads; whatever the loads do
    // with it, it must end as it began.
    EXPECT_EQ (sofa::Exception::IsLogEnabled(), log);
}
} // namespace
