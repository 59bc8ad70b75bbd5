#pragma once

#include <cstddef>

namespace olv {

/** One pointer to a raw 16-byte-aligned block (alignedMalloc), released with
    freeAligned; empty when null. It does not know its size: its owner does.
    Move-only. Allocation failures never throw here (the aligned allocation
    returns null): the pointer is then null. */
class HeapBlock
{
public:
    /** An empty block. */
    HeapBlock() noexcept = default;

    /** Takes over the other's block; the other becomes empty. */
    HeapBlock (HeapBlock&& other) noexcept;
    HeapBlock& operator= (HeapBlock&& other) noexcept;

    HeapBlock (const HeapBlock&) = delete;
    HeapBlock& operator= (const HeapBlock&) = delete;

    /** Releases the block. */
    ~HeapBlock();

    /** Releases the old block, then takes one of numBytes bytes, zero-filled
        when zeroFill; true when it was allocated (or numBytes is 0). Allocates. */
    bool allocate (std::size_t numBytes, bool zeroFill);

    /** Releases the old block, then takes count * elementSize bytes (not
        zeroed); true when it was allocated (or the size is 0). Allocates. */
    bool malloc (std::size_t count, std::size_t elementSize);

    /** Resizes to count * elementSize bytes keeping the content up to the
        smaller size (a plain allocation when empty). When the allocation
        fails the old block stays as it was and false is returned. Allocates. */
    bool realloc (std::size_t count, std::size_t elementSize);

    /** Releases the block; the pointer becomes null. */
    void free() noexcept;

    /** The block (null when empty). */
    char* get() const noexcept { return data; }

    /** True when there is no block. */
    bool isNull() const noexcept { return data == nullptr; }

private:
    char* data = nullptr;
};

} // namespace olv
