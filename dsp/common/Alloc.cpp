/*
 * Hands out 16-byte-aligned blocks from the C heap, so std::free can release them and
 * malloc_usable_size can tell their size without a stored header.
 */
#include "dsp/common/Alloc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <malloc.h>

namespace olv {

void* alignedMalloc (std::size_t numBytes) noexcept
{
    if (numBytes == 0)
        return nullptr;
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t rounded = (numBytes + kAlignmentBytes - 1) & ~(kAlignmentBytes - 1);
    // For the top 15 values of size_t the addition wraps and rounded comes out as 0.
    if (rounded < numBytes)
        return nullptr;
    return std::aligned_alloc (kAlignmentBytes, rounded);
}

void* alignedRealloc (void* block, std::size_t numBytes) noexcept
{
    if (block == nullptr)
        return alignedMalloc (numBytes);
    if (numBytes == 0)
    {
        freeAligned (block);
        return nullptr;
    }
    const std::size_t oldBytes = malloc_usable_size (block);
    if (numBytes <= oldBytes)
        return block;
    void* grown = alignedMalloc (numBytes);
    if (grown == nullptr)
        return nullptr;
    // oldBytes is below numBytes here, so the copy fits the new block.
    std::memcpy (grown, block, oldBytes);
    std::free (block);
    return grown;
}

void freeAligned (void* block) noexcept
{
    std::free (block);
}

} // namespace olv
