// Leak-check counts of the test API (HostCounts.h).

#include "platform/maxhost/HostCounts.h"

#include "HostInternal.h"

namespace maxhost::test
{
using namespace detail;

// Counts live objects for leak checks by walking the host's list; the object count leaves out
// persistent ones, while the dictionary count does not.
std::size_t liveObjectCount()
{
    std::size_t n = 0;
    for (t_object* x : liveObjects())
        if (ObjectRec* r = objectRec (x); r != nullptr && ! r->persistent)
            ++n;
    return n;
}

std::size_t liveDictionaryCount()
{
    std::size_t n = 0;
    for (t_object* x : liveObjects())
        if (isDictionary (x))
            ++n;
    return n;
}
} // namespace maxhost::test
