#pragma once

#include "dsp/memory/InputStream.h"

#include <cstdint>

namespace olv {

/** An InputStream over bytes owned by the caller (not copied, never freed);
    the bytes must outlive the stream. */
class MemoryInputStream : public InputStream
{
public:
    /** Reads numBytes bytes from data, from position 0. */
    MemoryInputStream (const void* data, uint64_t numBytes) noexcept;

    ~MemoryInputStream() override;

    /** The byte count. */
    int64_t getTotalLength() override;
    /** True when the position is not below the size. */
    bool isExhausted() override;
    /** Copies min(numBytes, size - position) bytes; 0 for numBytes below 1 or at the end. */
    int64_t read (void* buffer, int64_t numBytes) override;
    /** The read position. */
    int64_t getPosition() override;
    /** Moves to the position clamped to [0, size]; always true. */
    bool setPosition (int64_t position) override;

private:
    const char* data;
    uint64_t size;
    uint64_t position = 0;
};

} // namespace olv
