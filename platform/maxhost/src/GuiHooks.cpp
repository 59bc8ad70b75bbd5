// Idle hooks and watched descriptors of a user interface on the main
// thread, and the real-time wait that polls the descriptors.

#include "HostInternal.h"
#include "platform/maxhost/Host.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <poll.h>
#include <thread>
#include <vector>

namespace maxhost::detail
{
namespace
{
struct IdleHook
{
    t_host_idlefn fn;
    void* ctx;
    unsigned long serial;
};

struct WatchedFd
{
    int fd;
    t_host_fdfn fn;
    void* ctx;
    unsigned long serial;
};

// Changed and read on the main thread only; the flag is read by the audio
// thread between vectors.
struct GuiHooks
{
    std::vector<IdleHook> idle;
    std::vector<WatchedFd> fds;
    unsigned long nextSerial = 1;
    std::atomic<bool> anyIdle { false };
};

GuiHooks& hooks()
{
    static GuiHooks* h = new GuiHooks;
    return *h;
}

bool refusedOffMainThread (const char* call)
{
    if (onMainThread())
        return false;
    error ("%s: main thread only", call);
    return true;
}

template <typename List, typename Match>
typename List::iterator findIn (List& list, Match match)
{
    return std::find_if (list.begin(), list.end(), match);
}

/** Seconds of the steady clock, as a double (no overflow for any wait). */
double nowSeconds()
{
    using namespace std::chrono;
    return duration<double> (steady_clock::now().time_since_epoch()).count();
}

/** Polls the watched descriptors up to timeoutMs and calls the callbacks of
    the readable ones. Returns how many callbacks ran. */
long pollDescriptors (int timeoutMs)
{
    GuiHooks& h = hooks();
    const std::vector<WatchedFd> watched = h.fds;
    if (watched.empty())
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (timeoutMs));
        return 0;
    }
    std::vector<pollfd> p;
    for (const WatchedFd& w : watched)
        p.push_back ({ w.fd, POLLIN, 0 });
    const int n = ::poll (p.data(), static_cast<nfds_t> (p.size()), timeoutMs);
    if (n <= 0)
        return 0; // timeout, or a signal (EINTR): the caller polls again
    long ran = 0;
    for (size_t i = 0; i < p.size(); ++i)
    {
        if ((p[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        // An earlier callback may have unregistered this one.
        const unsigned long serial = watched[i].serial;
        if (findIn (h.fds, [serial] (const WatchedFd& w) { return w.serial == serial; }) == h.fds.end())
            continue;
        watched[i].fn (watched[i].fd, watched[i].ctx);
        ++ran;
    }
    // Only closed descriptors (POLLNVAL) were ready: wait out the slice
    // instead of spinning on them.
    if (ran == 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (timeoutMs));
    return ran;
}
} // namespace

long runGuiIdleHooks()
{
    GuiHooks& h = hooks();
    if (h.idle.empty())
        return 0;
    const std::vector<IdleHook> round = h.idle;
    long worked = 0;
    for (const IdleHook& hook : round)
    {
        const unsigned long serial = hook.serial;
        if (findIn (h.idle, [serial] (const IdleHook& k) { return k.serial == serial; }) == h.idle.end())
            continue; // unregistered by an earlier hook of this round
        worked += hook.fn (hook.ctx) != 0 ? 1 : 0;
    }
    return worked;
}

bool guiIdleHooksRegistered()
{
    return hooks().anyIdle.load();
}
} // namespace maxhost::detail

namespace maxhost
{
bool waitRealTime (double seconds)
{
    using namespace detail;
    if (! onMainThread() || ! (seconds >= 0.0) || ! std::isfinite (seconds))
        return false;
    constexpr double kSliceSeconds = 0.01; // idle hooks run at least this often
    const double deadline = nowSeconds() + seconds;
    runUntilIdle();
    for (double left = deadline - nowSeconds(); left > 0.0; left = deadline - nowSeconds())
    {
        const int timeoutMs = static_cast<int> (std::ceil (std::min (left, kSliceSeconds) * 1000.0));
        pollDescriptors (timeoutMs);
        runUntilIdle();
    }
    return true;
}
} // namespace maxhost

using namespace maxhost::detail;

extern "C" {

t_max_err host_register_idle_hook (t_host_idlefn fn, void* ctx)
{
    if (refusedOffMainThread ("host_register_idle_hook"))
        return MAX_ERR_GENERIC;
    if (fn == nullptr)
        return MAX_ERR_INVALID_PTR;
    GuiHooks& h = hooks();
    if (findIn (h.idle, [fn, ctx] (const IdleHook& k) { return k.fn == fn && k.ctx == ctx; }) != h.idle.end())
        return MAX_ERR_DUPLICATE;
    h.idle.push_back ({ fn, ctx, h.nextSerial++ });
    h.anyIdle = true;
    return MAX_ERR_NONE;
}

t_max_err host_unregister_idle_hook (t_host_idlefn fn, void* ctx)
{
    if (refusedOffMainThread ("host_unregister_idle_hook"))
        return MAX_ERR_GENERIC;
    GuiHooks& h = hooks();
    auto it = findIn (h.idle, [fn, ctx] (const IdleHook& k) { return k.fn == fn && k.ctx == ctx; });
    if (it == h.idle.end())
        return MAX_ERR_GENERIC;
    h.idle.erase (it);
    h.anyIdle = ! h.idle.empty();
    return MAX_ERR_NONE;
}

t_max_err host_register_fd (int fd, t_host_fdfn fn, void* ctx)
{
    if (refusedOffMainThread ("host_register_fd"))
        return MAX_ERR_GENERIC;
    if (fn == nullptr)
        return MAX_ERR_INVALID_PTR;
    if (fd < 0)
        return MAX_ERR_GENERIC;
    GuiHooks& h = hooks();
    if (findIn (h.fds, [fd] (const WatchedFd& w) { return w.fd == fd; }) != h.fds.end())
        return MAX_ERR_DUPLICATE;
    h.fds.push_back ({ fd, fn, ctx, h.nextSerial++ });
    return MAX_ERR_NONE;
}

t_max_err host_unregister_fd (int fd)
{
    if (refusedOffMainThread ("host_unregister_fd"))
        return MAX_ERR_GENERIC;
    GuiHooks& h = hooks();
    auto it = findIn (h.fds, [fd] (const WatchedFd& w) { return w.fd == fd; });
    if (it == h.fds.end())
        return MAX_ERR_GENERIC;
    h.fds.erase (it);
    return MAX_ERR_NONE;
}

} // extern "C"
