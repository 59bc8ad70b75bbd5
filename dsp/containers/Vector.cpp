#include "dsp/containers/Vector.h"

#include "dsp/common/Exception.h"

#include <new>
#include <string>

namespace olv {
namespace detail {

// The locations of these reports are fixed: log readers and callers match on
// them, so they do not follow this file's own name and lines.
namespace {
const char* const kAllocUnit = "common/OrvelDspAlloc.cpp";
constexpr uint64_t kResizeUnknownLine = 130;
const char* const kVectorUnit = "math/OrvelDspVectorImplementation.cpp";
constexpr uint64_t kPushBackBadAllocLine = 1771;
constexpr uint64_t kPushBackStdLine = 1777;
constexpr uint64_t kPushBackUnknownLine = 1781;
} // namespace

void throwResizeFailure()
{
    try
    {
        throw;
    }
    catch (const std::bad_alloc&)
    {
        throw Exception ("out of memory", SourceLocation (getCallerName()));
    }
    catch (const std::exception& e)
    {
        throw Exception (e, SourceLocation (getCallerName()));
    }
    catch (...)
    {
        throw exceptions::Unknown (SourceLocation (kAllocUnit, kResizeUnknownLine));
    }
}

void throwPushBackFailure()
{
    try
    {
        throw;
    }
    catch (const std::bad_alloc&)
    {
        throw Exception ("out of memory", SourceLocation (kVectorUnit, kPushBackBadAllocLine));
    }
    catch (const std::exception& e)
    {
        throw Exception ("exception " + std::string (e.what()) + " occurred",
                         SourceLocation (kVectorUnit, kPushBackStdLine));
    }
    catch (...)
    {
        throw exceptions::Unknown (SourceLocation (kVectorUnit, kPushBackUnknownLine));
    }
}

} // namespace detail
} // namespace olv
