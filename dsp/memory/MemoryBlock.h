#pragma once

#include "dsp/common/String.h"
#include "dsp/memory/HeapBlock.h"

#include <cstdint>

namespace olv {

/** A sized, copyable block of bytes (16-byte aligned). The size is 0 exactly
    when there is no data. Allocation failures leave the block as it was (see
    setSize). Not for the audio thread: most members allocate. */
class MemoryBlock
{
public:
    /** An empty block: no data, size 0. */
    MemoryBlock() noexcept = default;

    /** A block of numBytes bytes, zero-filled when zeroFill. Allocates. */
    explicit MemoryBlock (uint64_t numBytes, bool zeroFill = false);

    /** Copies the other's bytes. Allocates. */
    MemoryBlock (const MemoryBlock& other);

    /** Copies the other's bytes (nothing for itself). Allocates. */
    MemoryBlock& operator= (const MemoryBlock& other);

    /** Takes over the other's bytes; the other becomes empty. */
    MemoryBlock (MemoryBlock&& other) noexcept;
    MemoryBlock& operator= (MemoryBlock&& other) noexcept;

    /** Releases the data. */
    ~MemoryBlock();

    /** Sets the size to numBytes keeping the content up to the smaller size;
        with zeroFill the bytes from the old size on are set to 0. 0 releases
        the data. Returns false, changing nothing, when the allocation fails.
        Allocates. */
    bool setSize (uint64_t numBytes, bool zeroFill = false);

    /** The first byte, null when empty. */
    char* getData() noexcept { return data.get(); }
    const char* getData() const noexcept { return data.get(); }

    /** The number of bytes. */
    uint64_t getSize() const noexcept { return size; }

    /** The bytes as a text of exactly getSize() characters. */
    String toString() const;

private:
    HeapBlock data;
    uint64_t size = 0;
};

} // namespace olv
