#pragma once

// Byte reading for the header parsers: an explicit position that may lie past
// the end of the input (a chunk size can point there), reads that report
// whether every byte came, and both byte orders.

#include "dsp/memory/InputStream.h"

#include <cstdint>
#include <cstring>

namespace olv
{
namespace audiofiles
{
class HeaderInput
{
public:
    explicit HeaderInput (InputStream& in) : stream (in)
    {
        const int64_t total = in.getTotalLength();
        size = total > 0 ? total : 0;
        in.setPosition (0);
    }

    int64_t getSize() const noexcept { return size; }
    int64_t getPosition() const noexcept { return position; }
    /** Bytes between the position and the end of the input (0 past it). */
    int64_t remaining() const noexcept { return position < size ? size - position : 0; }
    bool isExhausted() const noexcept { return position >= size; }

    void seek (int64_t p) noexcept { position = p < 0 ? 0 : p; }

    /** Reads n bytes at the position and advances by n; the bytes not
        delivered are 0. true when all came. */
    bool read (void* dest, int64_t n)
    {
        int64_t got = 0;
        if (position < size)
        {
            stream.setPosition (position);
            got = stream.read (dest, n);
            if (got < 0)
                got = 0;
        }
        if (got < n)
            std::memset (static_cast<uint8_t*> (dest) + got, 0, static_cast<std::size_t> (n - got));
        position += n;
        return got == n;
    }

    bool readId (char (&id)[5])
    {
        id[4] = 0;
        return read (id, 4);
    }

    template <int N, bool BigEndian>
    uint64_t readUnsigned (bool& ok)
    {
        uint8_t b[N];
        ok = read (b, N) && ok;
        uint64_t v = 0;
        for (int i = 0; i < N; ++i)
            v = (v << 8) | (BigEndian ? b[i] : b[N - 1 - i]);
        return v;
    }

    uint16_t u16be (bool& ok) { return static_cast<uint16_t> (readUnsigned<2, true> (ok)); }
    uint32_t u32be (bool& ok) { return static_cast<uint32_t> (readUnsigned<4, true> (ok)); }
    uint16_t u16le (bool& ok) { return static_cast<uint16_t> (readUnsigned<2, false> (ok)); }
    uint32_t u32le (bool& ok) { return static_cast<uint32_t> (readUnsigned<4, false> (ok)); }
    uint64_t u64le (bool& ok) { return readUnsigned<8, false> (ok); }

private:
    InputStream& stream;
    int64_t size = 0;
    int64_t position = 0;
};

inline bool sameId (const char* a, const char* b) noexcept { return std::memcmp (a, b, 4) == 0; }

} // namespace audiofiles
} // namespace olv
