/*
 * Moves HRTF loads onto one worker thread through a fixed array of slots, whose atomic state goes
 * from free to writing, queued, running and back to free. request() fills a slot without waiting,
 * run() loads a new set and calls the client back, and cancel() frees queued slots and waits out
 * running ones. The mutex is not held during the load or the callback.
 */
#include "space/hrtf/HrtfLoader.h"
#include "space/hrtf/Hrtf.h"
#include "space/hrtf/NearfieldCompensationFilters.h"
#include <chrono>
#include <cstring>

namespace Vort {

HrtfLoader& HrtfLoader::instance()
{
    static HrtfLoader loader;
    return loader;
}

// The thread is the last member declared, so the slots, mutex and condition variables exist before
// run() touches them.
HrtfLoader::HrtfLoader() : thread ([this] { run(); }) {}

HrtfLoader::~HrtfLoader()
{
    // run() tests this only between passes over the slots, so a load in progress and queued slots
    // later in that pass still finish before the join returns.
    stopping.store (true);
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

bool HrtfLoader::request (Client* client, const char* name, Kind kind) noexcept
{
    if (client == nullptr || name == nullptr)
        return false;
    const std::size_t length = strnlen (name, maxNameLength + 1);
    if (length > maxNameLength)
        return false;
    for (Slot& slot : slots)
    {
        int expected = slotFree;
        if (! slot.state.compare_exchange_strong (expected, slotWriting, std::memory_order_acquire))
            continue;
        std::memcpy (slot.name, name, length);
        slot.name[length] = '\0';
        slot.kind = kind;
        slot.client.store (client, std::memory_order_relaxed);
        // The release store publishes the name and kind written above to the loader, whose
        // exchange acquires them.
        slot.state.store (slotQueued, std::memory_order_release);
        // No lock: the thread also wakes by itself every few milliseconds.
        wake.notify_one();
        return true;
    }
    return false;
}

void HrtfLoader::cancel (Client* client)
{
    std::unique_lock<std::mutex> lock (mutex);
    for (;;)
    {
        bool running = false;
        for (Slot& slot : slots)
        {
            if (slot.client.load() != client)
                continue;
            int expected = slotQueued;
            if (slot.state.compare_exchange_strong (expected, slotFree))
                continue;
            // The failed exchange has put the state it found into expected.
            if (expected == slotRunning)
                running = true;
        }
        if (! running)
            return;
        // Waiting releases the mutex, which run() needs in order to free the slot.
        done.wait_for (lock, std::chrono::milliseconds (5));
    }
}

void HrtfLoader::run()
{
    while (! stopping.load())
    {
        bool any = false;
        for (Slot& slot : slots)
        {
            // cancel() holds this mutex while it scans, so no queued slot can start running
            // halfway through its scan.
            std::unique_lock<std::mutex> lock (mutex);
            int expected = slotQueued;
            if (! slot.state.compare_exchange_strong (expected, slotRunning, std::memory_order_acquire))
                continue;
            any = true;
            Client* client = slot.client.load();
            const std::string name (slot.name);
            const Kind kind = slot.kind;
            lock.unlock();

            std::unique_ptr<HrtfData> set;
            std::string error;
            try
            {
                if (kind == Kind::hrtf)
                    set = std::make_unique<Hrtf> (name);
                else
                {
                    auto near = std::make_unique<NearfieldCompensationFilters>();
                    near->load (name);
                    set = std::move (near);
                }
            }
            catch (const std::exception& e)
            {
                error = e.what();
            }
            catch (...)
            {
                error = "unknown exception while loading " + name;
            }
            // The client cannot go away meanwhile: its cancel() waits for
            // this slot to leave the running state.
            if (set != nullptr)
                client->hrtfLoaded (std::move (set), kind);
            else
                client->hrtfLoadFailed (error, kind);

            lock.lock();
            // Cleared before the slot is freed; the other way round could wipe the client of a new
            // request.
            slot.client.store (nullptr);
            slot.state.store (slotFree, std::memory_order_release);
            done.notify_all();
        }
        if (! any)
        {
            std::unique_lock<std::mutex> lock (mutex);
            wake.wait_for (lock, std::chrono::milliseconds (10));
        }
    }
}

} // namespace Vort
