#include "dsp/memory/InputStream.h"

#include "dsp/memory/MemoryBlock.h"

#include <cstring>
#include <vector>

namespace olv {

namespace {

/** The bytes of an unsigned value read in the given order; 0 after a short read. */
template <typename UInt>
UInt readUnsigned (InputStream& in, bool bigEndian)
{
    unsigned char bytes[sizeof (UInt)];
    if (in.read (bytes, static_cast<int64_t> (sizeof (UInt))) != static_cast<int64_t> (sizeof (UInt)))
        return 0;
    UInt v = 0;
    for (std::size_t i = 0; i < sizeof (UInt); ++i)
    {
        const std::size_t k = bigEndian ? i : sizeof (UInt) - 1 - i;
        v = static_cast<UInt> ((v << 8) | bytes[k]);
    }
    return v;
}

} // namespace

InputStream::~InputStream() = default;

char InputStream::readByte()
{
    char c = 0;
    if (read (&c, 1) != 1)
        return 0;
    return c;
}

short InputStream::readShort() { return static_cast<short> (readUnsigned<uint16_t> (*this, false)); }
short InputStream::readShortBigEndian() { return static_cast<short> (readUnsigned<uint16_t> (*this, true)); }
int InputStream::readInt() { return static_cast<int> (readUnsigned<uint32_t> (*this, false)); }
int InputStream::readIntBigEndian() { return static_cast<int> (readUnsigned<uint32_t> (*this, true)); }
int64_t InputStream::readInt64() { return static_cast<int64_t> (readUnsigned<uint64_t> (*this, false)); }
int64_t InputStream::readInt64BigEndian() { return static_cast<int64_t> (readUnsigned<uint64_t> (*this, true)); }

float InputStream::readFloatBigEndian()
{
    const uint32_t bits = readUnsigned<uint32_t> (*this, true);
    float f;
    std::memcpy (&f, &bits, sizeof (f));
    return f;
}

double InputStream::readDoubleBigEndian()
{
    const auto bits = static_cast<uint64_t> (readInt64BigEndian());
    double d;
    std::memcpy (&d, &bits, sizeof (d));
    return d;
}

int64_t InputStream::getNumBytesRemaining()
{
    const int64_t total = getTotalLength();
    if (total < 0)
        return total;
    return total - getPosition();
}

void InputStream::skipNextBytes (int64_t numBytes)
{
    // Stops at the end of the stream: a huge count from untrusted data must
    // not spin on reads that yield nothing.
    char c;
    for (int64_t i = 0; i < numBytes; ++i)
        if (read (&c, 1) != 1)
            break;
}

String InputStream::readString()
{
    std::vector<char> buffer (256);
    std::size_t k = 0;
    for (;;)
    {
        const char c = readByte();
        if (c == 0)
            break;
        if (k == buffer.size())
            buffer.resize (buffer.size() + 512);
        buffer[k++] = c;
    }
    return String (buffer.data(), k);
}

int64_t InputStream::readIntoMemoryBlock (MemoryBlock& block, int64_t numBytes)
{
    const int64_t remaining = getTotalLength() - getPosition();
    if (remaining >= 1 && (numBytes > remaining || numBytes < 0))
        numBytes = remaining;
    if (numBytes <= 0)
        return 0;
    if (! block.setSize (static_cast<uint64_t> (numBytes)))
        return 0;
    // The whole count is handed on: a 32-bit count would stop reads of 2 GiB
    // and more short and leave the rest of the block unfilled.
    return read (block.getData(), numBytes);
}

} // namespace olv
