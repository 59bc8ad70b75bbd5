/*
 * Collects written bytes in a MemoryBlock that grows on demand. The writers reach the storage
 * through prepareToWrite, which checks the range, grows the block, and advances position and used;
 * the caller then fills the returned bytes. The named writers report a failed growth, while the <<
 * operators drop that result so that they can be chained.
 */
#include "dsp/memory/MemoryOutputStream.h"

#include "dsp/text/StringHelper.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace olv {

namespace {

constexpr uint64_t kGrowthStepLimit = 1048576;

} // namespace

MemoryOutputStream::MemoryOutputStream (std::size_t initialCapacity)
{
    if (initialCapacity > 0)
        storage.setSize (initialCapacity);
}

char* MemoryOutputStream::prepareToWrite (std::size_t numBytes)
{
    // Compared by subtraction, because position + numBytes could wrap to a small end that seems to
    // fit.
    if (numBytes > std::numeric_limits<uint64_t>::max() - 64 - position)
        return nullptr;
    const uint64_t end = position + numBytes;
    // An exact fit also grows, so after each successful reservation at least one byte stays free
    // behind the used bytes for the zero that getData stores.
    if (end >= storage.getSize())
    {
        // For end = 256 this is 256 + 32 + 128 = 416, already a multiple of 32. Adding 32 before
        // rounding down keeps the result above end.
        const uint64_t grown = (end + 32 + std::min (end / 2, kGrowthStepLimit)) & ~static_cast<uint64_t> (31);
        if (storage.getSize() < grown && ! storage.setSize (grown))
            return nullptr;
    }
    // Taken after the growth, which may move the block; a pointer from an earlier call may be
    // stale by now.
    char* p = storage.getData() + position;
    position = end;
    // Overwriting earlier bytes does not shrink the data: with used 100 and position 20, writing 4
    // bytes gives position 24 and used still 100.
    used = std::max (used, position);
    return p;
}

bool MemoryOutputStream::write (const void* data, std::size_t numBytes)
{
    if (numBytes == 0)
        return true;
    char* p = prepareToWrite (numBytes);
    if (p == nullptr)
        return false;
    std::memcpy (p, data, numBytes);
    return true;
}

bool MemoryOutputStream::writeByte (char byte)
{
    return write (&byte, 1);
}

bool MemoryOutputStream::writeRepeatedByte (uint8_t byte, std::size_t numBytes)
{
    if (numBytes == 0)
        return true;
    char* p = prepareToWrite (numBytes);
    if (p == nullptr)
        return false;
    std::memset (p, byte, numBytes);
    return true;
}

bool MemoryOutputStream::writeIntBigEndian (int32_t value)
{
    const auto v = static_cast<uint32_t> (value);
    const unsigned char bytes[4] = { static_cast<unsigned char> (v >> 24), static_cast<unsigned char> (v >> 16),
                                     static_cast<unsigned char> (v >> 8), static_cast<unsigned char> (v) };
    return write (bytes, 4);
}

bool MemoryOutputStream::writeInt64BigEndian (int64_t value)
{
    const auto v = static_cast<uint64_t> (value);
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char> (v >> (56 - 8 * i));
    return write (bytes, 8);
}

bool MemoryOutputStream::writeFloatBigEndian (float value)
{
    uint32_t bits;
    // Copies the bits without converting the value: 1.0f is 0x3F800000 and is stored as 3F 80 00
    // 00.
    std::memcpy (&bits, &value, sizeof (bits));
    return writeIntBigEndian (static_cast<int32_t> (bits));
}

bool MemoryOutputStream::writeString (const String& text)
{
    return write (text.c_str(), text.size() + 1);
}

MemoryOutputStream& MemoryOutputStream::operator<< (const String& text)
{
    write (text.data(), text.size());
    return *this;
}

MemoryOutputStream& MemoryOutputStream::operator<< (char byte)
{
    writeByte (byte);
    return *this;
}

MemoryOutputStream& MemoryOutputStream::operator<< (int32_t value)
{
    const auto v = static_cast<uint32_t> (value);
    // Low byte first, the reverse of writeIntBigEndian: the value 1 is stored as 01 00 00 00.
    const unsigned char bytes[4] = { static_cast<unsigned char> (v), static_cast<unsigned char> (v >> 8),
                                     static_cast<unsigned char> (v >> 16), static_cast<unsigned char> (v >> 24) };
    write (bytes, 4);
    return *this;
}

MemoryOutputStream& MemoryOutputStream::operator<< (const char* text)
{
    if (text != nullptr)
        write (text, std::strlen (text));
    return *this;
}

const char* MemoryOutputStream::getData()
{
    // The zero lies at the next append position, so a later append overwrites it; call getData
    // again after writing.
    if (used < storage.getSize())
        storage.getData()[used] = 0;
    return storage.getData();
}

String MemoryOutputStream::toString() const
{
    if (used == 0)
        return StringHelper::emptyString();
    return StringHelper::fromCharPointer (storage.getData(), used);
}

bool MemoryOutputStream::setPosition (int64_t newPosition)
{
    if (newPosition < 0)
    {
        position = used;
        return true;
    }
    // Position equal to used is allowed, for appending; going further would leave a gap of
    // unwritten bytes counted as data.
    if (static_cast<uint64_t> (newPosition) > used)
        return false;
    position = static_cast<uint64_t> (newPosition);
    return true;
}

} // namespace olv
