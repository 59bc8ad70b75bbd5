/*
 * Keeps a running allocation tally for each thread and puts counting code in front of both the C
 * allocation functions and operator new. Each entry point raises the tally once, then hands the
 * request to a __real_ function. Releases go straight to std::free and leave the tally alone. An
 * AllocationCounter holds only a snapshot of the tally, so its result is a difference between two
 * readings on the same thread.
 */
#include "tests/olv/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

// With --wrap, the linker binds a __real_ name to the original function. Calling these from the
// code below keeps a wrapper from calling itself and keeps one operator new from being counted a
// second time in __wrap_malloc.
extern "C"
{
void* __real_malloc (std::size_t);
void* __real_calloc (std::size_t, std::size_t);
void* __real_realloc (void*, std::size_t);
void* __real_aligned_alloc (std::size_t, std::size_t);
int __real_posix_memalign (void**, std::size_t, std::size_t);
}

namespace
{
// Being per thread, it needs no lock or atomic, and allocations on other threads do not disturb a
// measurement.
thread_local std::size_t allocationsOnThisThread = 0;

inline void countOne() noexcept { ++allocationsOnThisThread; }

void* allocateOrThrow (std::size_t size)
{
    // Counted before the attempt, so a request that fails and throws is still in the tally.
    countOne();
    // operator new must return a non-null pointer even for size 0, while malloc (0) may return
    // null, which would be taken for a failure here.
    if (size == 0)
        size = 1;
    if (void* p = __real_malloc (size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    countOne();
    // posix_memalign rejects alignments below the size of a pointer. With 8-byte pointers, a
    // requested alignment of 4 is raised to 8, which still satisfies it.
    const std::size_t a = static_cast<std::size_t> (alignment) < sizeof (void*) ? sizeof (void*)
                                                                               : static_cast<std::size_t> (alignment);
    void* p = nullptr;
    if (__real_posix_memalign (&p, a, size == 0 ? 1 : size) == 0)
        return p;
    throw std::bad_alloc();
}
} // namespace

// ---------------------------------------------------------------------------
// The C allocation functions of the objects linked into a test executable are
// redirected here by the linker (--wrap); the real ones do the work.
extern "C"
{
void* __wrap_malloc (std::size_t size)
{
    countOne();
    return __real_malloc (size);
}

void* __wrap_calloc (std::size_t n, std::size_t size)
{
    countOne();
    return __real_calloc (n, size);
}

void* __wrap_realloc (void* p, std::size_t size)
{
    // Counts one per call whatever the outcome: growing, shrinking in place or moving the block.
    countOne();
    return __real_realloc (p, size);
}

void* __wrap_aligned_alloc (std::size_t alignment, std::size_t size)
{
    countOne();
    return __real_aligned_alloc (alignment, size);
}

int __wrap_posix_memalign (void** p, std::size_t alignment, std::size_t size)
{
    countOne();
    return __real_posix_memalign (p, alignment, size);
}
}

// ---------------------------------------------------------------------------
// The replaced global operator new family (malloc/free underneath, so that the
// sanitizers still see every block).
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms must report failure as null, so the bad_alloc from the helper is caught
    // here.
    try { return allocateOrThrow (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocateOrThrow (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAlignedOrThrow (size, a); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAlignedOrThrow (size, a); } catch (...) { return nullptr; }
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
// Memory from posix_memalign is released with plain free, so the aligned forms need no separate
// path and can ignore the alignment.
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

namespace olvtest
{
AllocationCounter::AllocationCounter() noexcept : start (allocationsOnThisThread) {}

// With a snapshot of 7 and a tally of 9 the result is 2. Call it on the thread that constructed or
// last reset the counter, as another thread's tally has no relation to start.
std::size_t AllocationCounter::count() const noexcept { return allocationsOnThisThread - start; }

void AllocationCounter::reset() noexcept { start = allocationsOnThisThread; }

std::size_t AllocationCounter::threadTotal() noexcept { return allocationsOnThisThread; }

} // namespace olvtest
