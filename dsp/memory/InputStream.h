#pragma once

#include "dsp/common/String.h"

#include <cstdint>

namespace olv {

class MemoryBlock;

/** An abstract byte reader with typed readers on top. The typed readers all
    go through read(): a short read yields 0 (never a partial value) and
    still consumes the bytes it got. Integers come in either byte order;
    floats are read big-endian (the order of OSC). One thread at a time. */
class InputStream
{
public:
    virtual ~InputStream();

    /** Total number of bytes; negative when unknown. */
    virtual int64_t getTotalLength() = 0;

    /** True when no byte is left. */
    virtual bool isExhausted() = 0;

    /** Copies up to numBytes bytes into buffer, advances, returns the count. */
    virtual int64_t read (void* buffer, int64_t numBytes) = 0;

    /** The read position in bytes. */
    virtual int64_t getPosition() = 0;

    /** Moves the read position; true when done. */
    virtual bool setPosition (int64_t position) = 0;

    //==========================================================================
    /** One byte; 0 at the end. */
    char readByte();
    /** 16-bit integer, little endian. */
    short readShort();
    /** 16-bit integer, big endian. */
    short readShortBigEndian();
    /** 32-bit integer, little endian. */
    int readInt();
    /** 32-bit integer, big endian. */
    int readIntBigEndian();
    /** 64-bit integer, little endian. */
    int64_t readInt64();
    /** 64-bit integer, big endian. */
    int64_t readInt64BigEndian();
    /** 32-bit float from its big-endian bit pattern. */
    float readFloatBigEndian();
    /** 64-bit float from its big-endian bit pattern. */
    double readDoubleBigEndian();

    /** Total length minus position (a negative total length as it is). */
    int64_t getNumBytesRemaining();

    /** Reads and drops numBytes bytes (nothing below 1). */
    void skipNextBytes (int64_t numBytes);

    /** The bytes up to a zero byte or the end, without the zero. Allocates. */
    String readString();

    /** Reads up to numBytes bytes (everything left when negative or more than
        is left) into the block, resized to that count, and returns the count
        read; 0 without touching the block when there is nothing to read.
        Allocates. */
    int64_t readIntoMemoryBlock (MemoryBlock& block, int64_t numBytes = -1);
};

} // namespace olv
