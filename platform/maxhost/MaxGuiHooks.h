#pragma once
/** Hooks of a user interface that shares the host's main thread.

    An external that runs its own event loop (a window toolkit) registers
    idle hooks and file descriptors instead of blocking the main thread.
    runUntilIdle calls the idle hooks after the queues, again and again until
    no hook did work and the queues are empty. The patch statement `wait
    SECONDS` (maxhost::waitRealTime) runs the main thread in real time: it
    polls the registered descriptors, calls the callback of each readable one
    (data waiting, hang-up or error) and runs runUntilIdle between polls.

    All four calls are for the main thread only: from another thread they
    change nothing, post an error and return MAX_ERR_GENERIC. A hook or a
    callback may register and unregister (itself too) while it runs; one
    unregistered during a round is not called again. Registrations outlive
    the objects (an external makes them once, when it loads). */

#include "platform/maxhost/MaxTypes.h"

MAXAPI_BEGIN

/** An idle hook: returns nonzero when it did some work. */
typedef long (*t_host_idlefn)(void* ctx);
/** A descriptor callback, called with the readable descriptor. */
typedef void (*t_host_fdfn)(int fd, void* ctx);

/** Adds an idle hook, called after the hooks registered before it.
    MAX_ERR_INVALID_PTR for a NULL fn, MAX_ERR_DUPLICATE when (fn, ctx) is
    registered already. */
MAXAPI_EXPORT t_max_err host_register_idle_hook(t_host_idlefn fn, void* ctx);
/** Removes the hook (fn, ctx); MAX_ERR_GENERIC when it is not registered. */
MAXAPI_EXPORT t_max_err host_unregister_idle_hook(t_host_idlefn fn, void* ctx);

/** Watches fd for reading. MAX_ERR_INVALID_PTR for a NULL fn, MAX_ERR_GENERIC
    for a negative fd, MAX_ERR_DUPLICATE when fd is watched already. */
MAXAPI_EXPORT t_max_err host_register_fd(int fd, t_host_fdfn fn, void* ctx);
/** Stops watching fd; MAX_ERR_GENERIC when it is not watched. */
MAXAPI_EXPORT t_max_err host_unregister_fd(int fd);

MAXAPI_END
