#pragma once

#include "dsp/common/Alloc.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>

namespace olv {

/** The std::bad_alloc the aligned allocator throws: what() is "bad allocation". */
class BadAllocation : public std::bad_alloc
{
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

/** A stateless standard allocator whose blocks are 16-byte aligned
    (alignedMalloc / freeAligned). Its largest count is the largest size
    value divided by the element size. */
template <typename T>
class AlignedAllocator
{
public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::true_type;

    template <typename U>
    struct rebind { using other = AlignedAllocator<U>; };

    AlignedAllocator() noexcept = default;
    template <typename U>
    AlignedAllocator (const AlignedAllocator<U>&) noexcept {}

    /** The largest element count allocate accepts. */
    static constexpr size_type maxCount() noexcept
    {
        return std::numeric_limits<size_type>::max() / sizeof (T);
    }

    size_type max_size() const noexcept { return maxCount(); }

    /** A 16-byte-aligned block for n elements; null for n = 0. Throws
        std::length_error "allocation overflow." when n is above maxCount()
        (without trying to allocate) and BadAllocation ("bad allocation")
        when the allocation fails. */
    T* allocate (size_type n)
    {
        if (n == 0)
            return nullptr;
        if (n > maxCount())
            throw std::length_error ("allocation overflow.");
        void* block = alignedMalloc (n * sizeof (T));
        if (block == nullptr)
            throw BadAllocation();
        return static_cast<T*> (block);
    }

    /** Releases a block from allocate; null is allowed. */
    void deallocate (T* block, size_type) noexcept { freeAligned (block); }

    template <typename U>
    bool operator== (const AlignedAllocator<U>&) const noexcept { return true; }
    template <typename U>
    bool operator!= (const AlignedAllocator<U>&) const noexcept { return false; }
};

} // namespace olv
