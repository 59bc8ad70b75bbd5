/*
 * Pairs a HeapBlock, which does not know its size, with a byte count, and keeps the two in step.
 * The sized constructor and copy assignment go through setSize, which stores the new count only
 * once the memory is there. Constructors cannot report a null allocation, so getSize tells whether
 * one succeeded.
 */
#include "dsp/memory/MemoryBlock.h"

#include "dsp/text/StringHelper.h"

#include <cstring>
#include <utility>

namespace olv {

MemoryBlock::MemoryBlock (uint64_t numBytes, bool zeroFill)
{
    setSize (numBytes, zeroFill);
}

MemoryBlock::MemoryBlock (const MemoryBlock& other)
{
    if (other.size > 0 && data.malloc (static_cast<std::size_t> (other.size), 1) && ! data.isNull())
    {
        std::memcpy (data.get(), other.data.get(), static_cast<std::size_t> (other.size));
        size = other.size;
    }
}

MemoryBlock& MemoryBlock::operator= (const MemoryBlock& other)
{
    if (this == &other)
        return *this;
    // When setSize fails, the old bytes and size stay and nothing is copied.
    if (setSize (other.size) && size > 0)
        std::memcpy (data.get(), other.data.get(), static_cast<std::size_t> (size));
    return *this;
}

MemoryBlock::MemoryBlock (MemoryBlock&& other) noexcept
    : data (std::move (other.data)), size (std::exchange (other.size, 0))
{
}

MemoryBlock& MemoryBlock::operator= (MemoryBlock&& other) noexcept
{
    if (this != &other)
    {
        data = std::move (other.data);
        size = std::exchange (other.size, 0);
    }
    return *this;
}

MemoryBlock::~MemoryBlock() = default;

bool MemoryBlock::setSize (uint64_t numBytes, bool zeroFill)
{
    if (numBytes == size)
        return true;
    if (numBytes == 0)
    {
        data.free();
        size = 0;
        return true;
    }
    // Where size_t has 32 bits, the cast would turn 2^32 + 16 into 16, so such a count is refused.
    if (static_cast<uint64_t> (static_cast<std::size_t> (numBytes)) != numBytes)
        return false;
    const bool done = data.isNull() ? data.malloc (static_cast<std::size_t> (numBytes), 1)
                                    : data.realloc (static_cast<std::size_t> (numBytes), 1);
    if (! done || data.isNull())
        return false;
    // Needs the old size, so size is updated afterwards: growing from 16 to 48 clears bytes 16 to
    // 47.
    if (zeroFill && numBytes > size)
        std::memset (data.get() + size, 0, static_cast<std::size_t> (numBytes - size));
    size = numBytes;
    return true;
}

String MemoryBlock::toString() const
{
    if (size == 0)
        return StringHelper::emptyString();
    return StringHelper::fromCharPointer (data.get(), size);
}

} // namespace olv
