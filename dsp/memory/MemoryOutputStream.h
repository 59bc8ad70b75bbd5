#pragma once

#include "dsp/common/String.h"
#include "dsp/memory/MemoryBlock.h"

#include <cstddef>
#include <cstdint>

namespace olv {

/** A growable in-memory byte writer. The storage grows by half its size plus
    32 bytes (at most 1 MiB plus 32 bytes at a time), rounded down to a
    multiple of 32. Position and used size never exceed the capacity.
    Integers written by the named big-endian writers are big endian; the
    append operator for ints writes the processor's order (little endian).
    When the storage cannot grow the writers return false and write nothing.
    Allocates; not for the audio thread. */
class MemoryOutputStream
{
public:
    /** An empty stream; a capacity above 0 is allocated at once. */
    explicit MemoryOutputStream (std::size_t initialCapacity = 256);

    /** Reserves numBytes bytes at the position and returns them, advancing the
        position (the used size follows); null when the storage cannot grow. */
    char* prepareToWrite (std::size_t numBytes);

    /** Copies numBytes bytes at the position; true on success (numBytes 0 too). */
    bool write (const void* data, std::size_t numBytes);

    /** One byte. */
    bool writeByte (char byte);
    /** numBytes copies of the byte (numBytes 0 succeeds). */
    bool writeRepeatedByte (uint8_t byte, std::size_t numBytes);
    /** A 32-bit integer, big endian. */
    bool writeIntBigEndian (int32_t value);
    /** A 64-bit integer, big endian. */
    bool writeInt64BigEndian (int64_t value);
    /** A 32-bit float: its bit pattern, big endian. */
    bool writeFloatBigEndian (float value);
    /** The text's characters followed by a zero byte. */
    bool writeString (const String& text);

    /** The text's bytes, no terminator. */
    MemoryOutputStream& operator<< (const String& text);
    /** One byte. */
    MemoryOutputStream& operator<< (char byte);
    /** A 32-bit integer in the processor's order (little endian). */
    MemoryOutputStream& operator<< (int32_t value);
    /** A zero-terminated text without its terminator (nothing for null). */
    MemoryOutputStream& operator<< (const char* text);

    /** The first byte. A zero byte is stored after the used bytes first when
        there is room (not counted in the size), so the data reads as a
        zero-terminated text; null when nothing was ever allocated. */
    const char* getData();

    /** The bytes written so far as a text ("" when none). */
    String toString() const;

    /** The used size: the highest position reached. */
    uint64_t getDataSize() const noexcept { return used; }

    /** The write position. */
    uint64_t getPosition() const noexcept { return position; }

    /** The allocated size. */
    uint64_t getCapacity() const noexcept { return storage.getSize(); }

    /** Moves the write position: false beyond the used size; a negative
        position moves to the end of the used bytes. */
    bool setPosition (int64_t newPosition);

private:
    MemoryBlock storage;
    uint64_t position = 0;
    uint64_t used = 0;
};

} // namespace olv
