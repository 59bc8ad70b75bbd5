/*
 * Writes bytes to a file through the current FileSystemCalls, keeping its own count of the
 * position beside the handle. The constructor prepares the folder, opens the file and seeks to its
 * end. The typed writers and the stream overload pass through the raw write, the one place where
 * written bytes are added to the position. A handle of -1 is the closed state, which every path to
 * the handle tests first.
 */
#include "dsp/files/FileWriter.h"

#include "dsp/common/Exception.h"
#include "dsp/files/FileSystemCalls.h"
#include "dsp/memory/MemoryOutputStream.h"
#include "dsp/text/StringHelper.h"

#include <algorithm>
#include <cstring>

namespace olv {

FileWriter::FileWriter (const File& file_) : file (file_)
{
    if (! file.isFolder())
    {
        const File parent = file.getParentFolder();
        if (! parent.createFolder())
            throw Exception ("Couldnt create or write in folder " + StringHelper::quoted (parent.getFullPathName()),
                             OLV_LOCATION);
    }

    auto& calls = FileSystemCalls::current();
    try
    {
        handle = calls.openForWriting (file.getFullPathName().c_str());
    }
    catch (...)
    {
        OLV_RETHROW_WRAPPED();
    }
    // A failed open is not an exception: the object exists without a handle, so callers have to
    // ask isOpen.
    if (handle < 0)
        return;
    const int64_t end = calls.seekToEnd (handle);
    if (end < 0)
    {
        // Without a known end the position would be wrong, so the file counts as not opened.
        calls.close (handle);
        handle = -1;
        return;
    }
    position = static_cast<uint64_t> (end);
}

FileWriter::~FileWriter()
{
    close();
}

bool FileWriter::close()
{
    if (handle < 0)
        return false;
    const int result = FileSystemCalls::current().close (handle);
    // Reset even when the close failed, so the destructor can't close the same descriptor twice.
    handle = -1;
    return result == 0;
}

bool FileWriter::write (const void* data, std::size_t numBytes)
{
    // Tested before the handle, so an empty write succeeds even on a closed writer.
    if (numBytes == 0)
        return true;
    if (handle < 0)
        return false;
    auto& calls = FileSystemCalls::current();
    const auto* p = static_cast<const char*> (data);
    std::size_t done = 0;
    // A call may take fewer bytes than offered: if 6 of 10 are taken, the next round offers 4 from
    // p + 6.
    while (done < numBytes)
    {
        const int64_t n = calls.write (handle, p + done, numBytes - done);
        // Zero also ends the loop, which would otherwise repeat without progress.
        if (n <= 0)
            break;
        done += static_cast<std::size_t> (n);
    }
    // A partial write still moves the handle, so its bytes count even when the result is false.
    position += done;
    return done == numBytes;
}

bool FileWriter::write (MemoryOutputStream& stream)
{
    return write (stream.getData(), static_cast<std::size_t> (stream.getDataSize()));
}

bool FileWriter::writeByte (char byte) { return write (&byte, 1); }
bool FileWriter::writeShort (int16_t value) { return write (&value, sizeof (value)); }
bool FileWriter::writeInt (int32_t value) { return write (&value, sizeof (value)); }
bool FileWriter::writeDouble (double value) { return write (&value, sizeof (value)); }

bool FileWriter::writeRepeatedByte (uint8_t byte, std::size_t numBytes)
{
    char block[4096];
    std::memset (block, byte, sizeof (block));
    // 10000 bytes go out as 4096, 4096 and 1808.
    while (numBytes > 0)
    {
        const std::size_t n = std::min (numBytes, sizeof (block));
        if (! write (block, n))
            return false;
        numBytes -= n;
    }
    return true;
}

bool FileWriter::setPosition (uint64_t newPosition)
{
    // No seek is made here, so asking for the current position succeeds even without a handle.
    if (newPosition == position)
        return true;
    if (handle < 0)
        return false;
    const int64_t result = FileSystemCalls::current().seekFromStart (handle, static_cast<int64_t> (newPosition));
    if (result < 0)
        return false;
    position = static_cast<uint64_t> (result);
    return position == newPosition;
}

} // namespace olv
