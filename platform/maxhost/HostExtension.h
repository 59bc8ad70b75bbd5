#pragma once
/** Hooks for API layers built on the host (such as the Max 4 layer).

    A layer registers its classes and objects with the host API and uses
    these hooks only where the host API has no call for what it needs.
    Thread: main. */

#include "platform/maxhost/MaxTypes.h"

namespace maxhost::ext
{
/** Chooses the selector a message arriving at inlet `inlet` is delivered
    with (the host then dispatches it as usual), or NULL to refuse it with
    the host's "no method" error. */
using InletFilter = t_symbol* (*) (t_object* x, long inlet, t_symbol* s);

/** Gives x `inletCount` inlets (at least its signal inlets) and routes every
    message through `filter` first; a NULL filter restores the host's own
    inlets. */
void setInletFilter (t_object* x, long inletCount, InletFilter filter);

/** The class name (the file's stem) while the host runs an external's entry
    point, else NULL. */
const char* loadingClassName();
} // namespace maxhost::ext
