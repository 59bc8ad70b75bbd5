// Hooks for API layers built on the host.

#include "platform/maxhost/HostExtension.h"

#include "HostInternal.h"

namespace maxhost::detail
{
namespace
{
const char*& loadingName()
{
    static const char* name = nullptr;
    return name;
}
} // namespace

void setLoadingClassName (const char* name)
{
    loadingName() = name;
}
} // namespace maxhost::detail

namespace maxhost::ext
{
void setInletFilter (t_object* x, long inletCount, InletFilter filter)
{
    if (detail::ObjectRec* r = detail::objectRec (x))
    {
        r->inletFilter = filter;
        r->filteredInlets = filter != nullptr ? inletCount : 0;
    }
}

const char* loadingClassName()
{
    return detail::loadingName();
}
} // namespace maxhost::ext
