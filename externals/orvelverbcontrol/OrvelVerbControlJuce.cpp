// JUCE's message dispatch and event-loop descriptors handed to the host.

#include "externals/orvelverbcontrol/OrvelVerbControlJuce.h"

#include "platform/maxhost/MaxApi.h"
#include "platform/maxhost/MaxGuiHooks.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <algorithm>
#include <vector>

namespace juce
{
// JUCE's own dispatcher of the system queue (its message loop's step).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
/** A round of the host never runs more than this many JUCE messages, so a
    message that posts another cannot hold the main thread. */
constexpr int kMaxMessagesPerRound = 256;

void onReadable (int fd, void* context)
{
    (void) context;
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

/** Mirrors JUCE's registered descriptors into the host's watch list. */
class DescriptorMirror : public juce::LinuxEventLoopInternal::Listener
{
public:
    void fdCallbacksChanged() override { update(); }

    /** Main thread only (the host's watch list is); a change seen on another
        thread is picked up by the next idle round. */
    void update()
    {
        if (systhread_ismainthread() == 0)
            return;
        std::vector<int> now = juce::LinuxEventLoopInternal::getRegisteredFds();
        std::sort (now.begin(), now.end());
        for (int fd : watched)
            if (! std::binary_search (now.begin(), now.end(), fd))
                host_unregister_fd (fd);
        for (int fd : now)
            if (! std::binary_search (watched.begin(), watched.end(), fd))
                host_register_fd (fd, onReadable, nullptr);
        watched = now;
    }

private:
    std::vector<int> watched; ///< sorted
};

bool started = false;
DescriptorMirror* mirror = nullptr;
} // namespace

long orvelverb_control_juceidle (void* context)
{
    (void) context;
    if (mirror != nullptr)
        mirror->update();
    int ran = 0;
    while (ran < kMaxMessagesPerRound && juce::dispatchNextMessageOnSystemQueue (true))
        ++ran;
    return ran > 0 ? 1 : 0;
}

void orvelverb_control_startjuceidle()
{
    if (started)
        return;
    started = true;
    // Lives for the process, as the registrations do.
    mirror = new DescriptorMirror;
    juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*mirror);
    mirror->update();
    host_register_idle_hook (orvelverb_control_juceidle, nullptr);
}
