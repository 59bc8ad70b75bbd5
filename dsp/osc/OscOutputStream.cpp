/*
 * Serialises messages and nested bundles into a memory stream. writeBundle calls itself for inner
 * bundles and writeMessage for messages, and a false result is passed straight up, so writing
 * stops at the first failure. Element sizes are filled in afterwards by moving the stream position
 * back, so the stream must be able to overwrite earlier bytes.
 */
#include "dsp/osc/OscOutputStream.h"

#include "dsp/memory/MemoryOutputStream.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace olv
{

namespace
{

bool writePadding (MemoryOutputStream& stream, uint64_t numBytesWritten)
{
    // The outer mask turns 4 into 0: 5 bytes written need 3 zeros, 8 need none.
    const auto pad = (4 - (numBytesWritten & 3)) & 3;
    return stream.writeRepeatedByte (0, (size_t) pad);
}

/** The characters, one zero byte, then zeros up to a multiple of 4. */
bool writeText (MemoryOutputStream& stream, const String& text)
{
    if (text.find ('\0') != String::npos)
        return false;   // would end the text early and break the packet

    // The terminator counts towards the padding: "/abc" takes 4 + 1 bytes and 3 zeros, 8 in all.
    return stream.write (text.data(), text.size())
        && stream.writeByte (0)
        && writePadding (stream, text.size() + 1);
}

bool writeArgument (MemoryOutputStream& stream, const OSCArgument& a)
{
    switch (a.getType())
    {
        case 'i': return stream.writeIntBigEndian (a.getInt32Value());
        case 'h': return stream.writeInt64BigEndian (a.getInt64Value());
        case 'f': return stream.writeFloatBigEndian (a.getFloat32Value());
        case 'd':
        {
            const double v = a.getFloat64Value();
            int64_t bits;
            std::memcpy (&bits, &v, sizeof (bits));
            return stream.writeInt64BigEndian (bits);
        }
        case 's': return writeText (stream, a.getString());
        case 'b':
        {
            const auto& blob = a.getBlob();

            if (blob.getSize() > (uint64_t) std::numeric_limits<int32_t>::max())
                return false;

            // The count excludes the padding, so a 5-byte blob stores 5 and takes 12 bytes in all.
            return stream.writeIntBigEndian ((int32_t) blob.getSize())
                && stream.write (blob.getData(), (size_t) blob.getSize())
                && writePadding (stream, blob.getSize());
        }
        // No bytes follow, since the tag itself carries the value.
        case 'T':
        case 'F': return true;
        default:  return false;
    }
}

} // namespace

bool OscOutputStream::writeMessage (MemoryOutputStream& stream, const OSCMessage& message)
{
    if (! writeText (stream, message.getAddressText()))
        return false;

    String tags (",");

    for (const auto& a : message.getArguments())
        tags.push_back (a.getType());

    if (! writeText (stream, tags))
        return false;

    for (const auto& a : message.getArguments())
        if (! writeArgument (stream, a))
            return false;

    return true;
}

bool OscOutputStream::writeBundle (MemoryOutputStream& stream, const OSCBundle& bundle)
{
    if (! (writeText (stream, "#bundle") && stream.writeInt64BigEndian ((int64_t) bundle.getTimeTag())))
        return false;

    for (const auto& e : bundle.getElements())
    {
        const auto start = stream.getPosition();

        // Holds the place of the byte count, which is known only after the element is written.
        if (! stream.writeIntBigEndian (0))
            return false;

        const bool written = e.isBundle() ? writeBundle (stream, e.getBundle())
                                          : (e.isMessage() && writeMessage (stream, e.getMessage()));

        if (! written)
            return false;

        const auto end = stream.getPosition();
        // Leaves out the count's own 4 bytes: an element from position 16 to 32 stores 12.
        const auto count = end - start - 4;

        if (count > (uint64_t) std::numeric_limits<int32_t>::max())
            return false;

        // Going back to end matters, as the next element would otherwise overwrite this one.
        if (! (stream.setPosition ((int64_t) start)
               && stream.writeIntBigEndian ((int32_t) count)
               && stream.setPosition ((int64_t) end)))
            return false;
    }

    return true;
}

} // namespace olv
