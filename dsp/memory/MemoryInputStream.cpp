/*
 * Serves reads from a caller's bytes by moving one position through them. The position never
 * passes size, so size - position cannot wrap.
 */
#include "dsp/memory/MemoryInputStream.h"

#include <algorithm>
#include <cstring>

namespace olv {

MemoryInputStream::MemoryInputStream (const void* data_, uint64_t numBytes) noexcept
    : data (static_cast<const char*> (data_)), size (data_ != nullptr ? numBytes : 0)
{
}

MemoryInputStream::~MemoryInputStream() = default;

int64_t MemoryInputStream::getTotalLength() { return static_cast<int64_t> (size); }

bool MemoryInputStream::isExhausted() { return position >= size; }

int64_t MemoryInputStream::read (void* buffer, int64_t numBytes)
{
    if (numBytes < 1 || position >= size)
        return 0;
    // With size 10 and position 8, a request for 5 copies 2 bytes and ends at position 10.
    const uint64_t n = std::min (static_cast<uint64_t> (numBytes), size - position);
    std::memcpy (buffer, data + position, static_cast<std::size_t> (n));
    position += n;
    return static_cast<int64_t> (n);
}

int64_t MemoryInputStream::getPosition() { return static_cast<int64_t> (position); }

bool MemoryInputStream::setPosition (int64_t newPosition)
{
    // The sign is tested before the cast, which would turn -1 into a huge value and land at the
    // end.
    position = newPosition < 0 ? 0 : std::min (static_cast<uint64_t> (newPosition), size);
    return true;
}

} // namespace olv
