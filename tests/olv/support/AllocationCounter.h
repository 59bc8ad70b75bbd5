#pragma once

// Counts heap allocations made on the calling thread, to check that audio
// code allocates nothing. The support library replaces the global operator
// new family and wraps the C allocation functions (malloc, calloc, realloc,
// aligned_alloc, posix_memalign) at link time, so that both `new` and the
// library's aligned storage (olv::Vector) are counted.
//
//     olvtest::AllocationCounter counter;
//     processor.processWithFlags (...);
//     EXPECT_EQ (counter.count(), 0u);

#include <cstddef>

namespace olvtest
{
class AllocationCounter
{
public:
    /** Starts counting from now on this thread. */
    AllocationCounter() noexcept;

    /** Allocations on this thread since construction (or the last reset). */
    std::size_t count() const noexcept;

    /** Starts again from 0. */
    void reset() noexcept;

    /** Total allocations seen on this thread since it started. */
    static std::size_t threadTotal() noexcept;

private:
    std::size_t start;
};

} // namespace olvtest
