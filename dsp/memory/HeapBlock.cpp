#include "dsp/memory/HeapBlock.h"

#include "dsp/common/Alloc.h"
#include "dsp/common/Exception.h"

#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace olv {

namespace {

// The locations of these reports are fixed: log readers match on them.
const char* const kHeapBlockUnit = "memory/OrvelDspHeapBlock.cpp";
constexpr uint64_t kMallocLine = 326;
constexpr uint64_t kAllocateLine = 405;
constexpr uint64_t kReallocLine = 447;

/** In a catch (...) block: "out of memory" for std::bad_alloc, the text of
    another standard exception (both at the caller's location), else
    exceptions::Unknown at the given line of the block unit. */
[[noreturn]] void throwAllocationFailure (uint64_t unknownLine)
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
        throw exceptions::Unknown (SourceLocation (kHeapBlockUnit, unknownLine));
    }
}

/** count * elementSize, or the largest size when that overflows (an
    allocation that then fails). */
std::size_t byteCount (std::size_t count, std::size_t elementSize) noexcept
{
    if (elementSize != 0 && count > std::numeric_limits<std::size_t>::max() / elementSize)
        return std::numeric_limits<std::size_t>::max();
    return count * elementSize;
}

} // namespace

HeapBlock::HeapBlock (HeapBlock&& other) noexcept : data (std::exchange (other.data, nullptr)) {}

HeapBlock& HeapBlock::operator= (HeapBlock&& other) noexcept
{
    if (this != &other)
    {
        free();
        data = std::exchange (other.data, nullptr);
    }
    return *this;
}

HeapBlock::~HeapBlock()
{
    free();
}

void HeapBlock::free() noexcept
{
    freeAligned (data);
    data = nullptr;
}

bool HeapBlock::allocate (std::size_t numBytes, bool zeroFill)
{
    free();
    try
    {
        data = static_cast<char*> (alignedMalloc (numBytes));
    }
    catch (...)
    {
        throwAllocationFailure (kAllocateLine);
    }
    if (data != nullptr && zeroFill)
        std::memset (data, 0, numBytes);
    return data != nullptr || numBytes == 0;
}

bool HeapBlock::malloc (std::size_t count, std::size_t elementSize)
{
    free();
    const std::size_t numBytes = byteCount (count, elementSize);
    try
    {
        data = static_cast<char*> (alignedMalloc (numBytes));
    }
    catch (...)
    {
        throwAllocationFailure (kMallocLine);
    }
    return data != nullptr || numBytes == 0;
}

bool HeapBlock::realloc (std::size_t count, std::size_t elementSize)
{
    const std::size_t numBytes = byteCount (count, elementSize);
    if (numBytes == 0)
    {
        free();
        return true;
    }
    void* grown = nullptr;
    try
    {
        grown = alignedRealloc (data, numBytes);
    }
    catch (...)
    {
        throwAllocationFailure (kReallocLine);
    }
    if (grown == nullptr)
        return false; // the old block stays valid
    data = static_cast<char*> (grown);
    return true;
}

} // namespace olv
