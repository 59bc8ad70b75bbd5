#pragma once
/** Deferral, queue elements and clocks.

    defer / defer_medium run fn at once on the main thread; from another
    thread they queue it at the front (defer) or back (defer_medium) of the
    main queue. defer_low always queues at the back of the low queue. The
    atoms are copied; the selector may be NULL. Clocks fire on the scheduler
    thread when the scheduler time (the rendered samples, or a test's advance)
    reaches them; clock calls never block, so perform routines may use them.
    Queued work and clocks of an object go with it when it is freed. */

#include "platform/maxhost/MaxTypes.h"

MAXAPI_BEGIN

/** A deferred function: fn(ob, s, ac, av). */
typedef void (*t_deferfn)(void* ob, t_symbol* s, long ac, t_atom* av);

MAXAPI_EXPORT void* defer(void* ob, method fn, t_symbol* s, short ac, const t_atom* av);
MAXAPI_EXPORT void* defer_medium(void* ob, method fn, t_symbol* s, short ac, const t_atom* av);
MAXAPI_EXPORT void* defer_low(void* ob, method fn, t_symbol* s, short ac, const t_atom* av);

/** A queue element: once set, fn(ob) runs once on the main thread. */
MAXAPI_EXPORT void* qelem_new(void* ob, method fn);
MAXAPI_EXPORT void qelem_set(void* q);
MAXAPI_EXPORT void qelem_unset(void* q);
/** Sets it and moves it ahead of the other set elements. */
MAXAPI_EXPORT void qelem_front(void* q);
MAXAPI_EXPORT void qelem_free(void* q);

/** A clock: fn(ob) runs on the scheduler thread when it is due. Freed with
    object_free (or freeobject). */
MAXAPI_EXPORT void* clock_new(void* ob, method fn);
MAXAPI_EXPORT void clock_delay(void* c, long ms);
MAXAPI_EXPORT void clock_fdelay(void* c, double ms);
MAXAPI_EXPORT void clock_unset(void* c);

/** Whether the caller runs on the main thread. */
MAXAPI_EXPORT long systhread_ismainthread(void);

MAXAPI_END
