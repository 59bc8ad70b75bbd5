#pragma once
// A signal from one thread to one waiting thread. The signaller calls into
// the system only when the waiter sleeps already.

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace maxhost::detail
{
class HandOff
{
public:
    /** Makes the current or the next wait return. Any thread. */
    void signal()
    {
        ready.store (true);
        if (sleeping.load())
        {
            // Once the lock was free, the sleeper waits on the condition (or
            // has seen the signal): notified outside the lock, it does not
            // wake into a held mutex.
            mutex.lock();
            mutex.unlock();
            wake.notify_one();
        }
    }

    /** Waits for a signal and takes it. One waiting thread at a time. */
    void wait()
    {
        if (ready.load())
        {
            ready.store (false);
            return;
        }
        std::unique_lock<std::mutex> lock (mutex);
        // Either the signaller sees this flag, or this thread sees its signal.
        sleeping.store (true);
        wake.wait (lock, [this] { return ready.load(); });
        sleeping.store (false);
        ready.store (false);
    }

private:
    std::atomic<bool> ready { false };
    std::atomic<bool> sleeping { false };
    std::mutex mutex;
    std::condition_variable wake;
};
} // namespace maxhost::detail
