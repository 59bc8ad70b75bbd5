#pragma once
#include "space/hrtf/HrtfData.h"
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Vort {

/** The one thread that loads HRTF sets for the panners, so that a request
    made on the audio thread (an OSC "/hrtf" or "/load" message delivered at
    the start of a block) never reads a file there.

    request() copies the name into a fixed slot without allocating, locking
    or blocking; the thread makes a new set (never one in use), loads it and
    hands it, or the error text, to the client on the loader thread. The
    client swaps the set in under its engine lock and frees the old one. A
    client calls cancel() in its destructor: queued requests are dropped and
    a running one is waited for, so nothing is delivered afterwards. */
class HrtfLoader
{
public:
    enum class Kind { hrtf, nearfield };

    class Client
    {
    public:
        virtual ~Client() = default;
        /** A new set, loaded. Thread: the loader's. */
        virtual void hrtfLoaded (std::unique_ptr<HrtfData> set, Kind kind) = 0;
        /** The load failed with the message. Thread: the loader's. */
        virtual void hrtfLoadFailed (const std::string& message, Kind kind) = 0;
    };

    static constexpr int numSlots = 8;
    static constexpr std::size_t maxNameLength = 1023;

    /** The process-wide loader; its thread starts with the first call. Call
        it once off the audio thread (a client's constructor) before any
        request. */
    static HrtfLoader& instance();

    /** Queues a load: false when every slot is taken or the name is longer
        than maxNameLength. Never allocates, locks or blocks. */
    bool request (Client* client, const char* name, Kind kind) noexcept;

    /** Drops the client's queued requests and waits for its running one. */
    void cancel (Client* client);

    ~HrtfLoader();
    HrtfLoader (const HrtfLoader&) = delete;
    HrtfLoader& operator= (const HrtfLoader&) = delete;

private:
    HrtfLoader();
    void run();

    enum : int { slotFree = 0, slotWriting = 1, slotQueued = 2, slotRunning = 3 };
    struct Slot
    {
        std::atomic<int> state { slotFree };
        std::atomic<Client*> client { nullptr };
        Kind kind = Kind::hrtf;
        char name[maxNameLength + 1] = {};
    };

    Slot slots[numSlots];
    std::atomic<bool> stopping { false };
    std::mutex mutex;
    std::condition_variable wake, done;
    std::thread thread;
};

} // namespace Vort
