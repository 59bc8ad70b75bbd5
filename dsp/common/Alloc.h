#pragma once

#include <cstddef>

namespace olv {

/** Alignment of every block the library allocates, in bytes. */
constexpr std::size_t kAlignmentBytes = 16;

/** A 16-byte-aligned block of numBytes bytes; null when numBytes is 0 or the
    allocation fails. Release it with freeAligned. Allocates. */
void* alignedMalloc (std::size_t numBytes) noexcept;

/** Resizes a block from alignedMalloc to numBytes, keeping its content up to
    the smaller of the two sizes and the 16-byte alignment. A null block acts
    as alignedMalloc; numBytes 0 frees the block and returns null. On failure
    returns null and leaves the old block untouched. Allocates. */
void* alignedRealloc (void* block, std::size_t numBytes) noexcept;

/** Releases a block from alignedMalloc or alignedRealloc; null is allowed. */
void freeAligned (void* block) noexcept;

} // namespace olv
