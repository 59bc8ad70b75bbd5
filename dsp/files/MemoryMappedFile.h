#pragma once

#include <cstddef>
#include <cstdint>

namespace olv {

/** Holder of a memory-mapped view of a file: the view's address, the mapped
    range and the mapping handle. Nothing in the library creates a mapping;
    readers hold an empty one and close it. */
class MemoryMappedFile
{
public:
    /** The part of the file that is mapped. */
    struct Range
    {
        int64_t start = 0;
        std::size_t size = 0;
    };

    MemoryMappedFile() = default;
    ~MemoryMappedFile();

    MemoryMappedFile (const MemoryMappedFile&) = delete;
    MemoryMappedFile& operator= (const MemoryMappedFile&) = delete;

    /** The mapped range (empty when nothing is mapped). */
    Range getRange() const noexcept { return range; }

    /** The view, null when nothing is mapped. */
    const void* getData() const noexcept { return view; }

    /** Unmaps the view when there is one and closes the handle when there is one. */
    void close() noexcept;

private:
    void* view = nullptr;
    Range range;
    int handle = -1;
};

} // namespace olv
