/*
 * Reads a file through one handle while keeping its own position. The constructor checks the path,
 * records the size and opens the file; setPosition just notes the new place, and the next read
 * moves the handle there before fetching bytes.
 */
#include "dsp/files/FileReader.h"

#include "dsp/common/Exception.h"
#include "dsp/files/FileSystemCalls.h"

#include <algorithm>
#include <limits>

namespace olv {

FileReader::FileReader (const File& file_) : file (file_)
{
    const String& path = file.getFullPathName();
    auto& calls = FileSystemCalls::current();
    const auto status = path.empty() ? FileSystemCalls::Status() : calls.status (path.c_str());
    if (! status.exists || status.isFolder)
        throw exceptions::NoSuchFile (path, OLV_LOCATION);

    totalLength = static_cast<int64_t> (std::min<uint64_t> (status.size, std::numeric_limits<int64_t>::max()));
    try
    {
        handle = calls.openForReading (path.c_str());
    }
    catch (...)
    {
        OLV_RETHROW_WRAPPED();
    }
    if (handle < 0)
        throw exceptions::UnsupportedFile (path, OLV_LOCATION);
}

FileReader::~FileReader()
{
    if (handle >= 0)
        FileSystemCalls::current().close (handle);
}

int64_t FileReader::getTotalLength() { return totalLength; }
// Reads are not cut off at totalLength, so a file that has grown can take the position past it;
// hence >= and not ==.
bool FileReader::isExhausted() { return position >= totalLength; }
int64_t FileReader::getPosition() { return position; }

bool FileReader::setPosition (int64_t newPosition)
{
    newPosition = std::clamp<int64_t> (newPosition, 0, totalLength);
    if (newPosition != position)
        needsSeek = true;
    position = newPosition;
    return true;
}

int64_t FileReader::read (void* buffer, int64_t numBytes)
{
    if (numBytes < 1)
        return 0;
    auto& calls = FileSystemCalls::current();
    if (needsSeek)
    {
        // After a failed seek needsSeek stays set, so the next read tries again.
        if (calls.seekFromStart (handle, position) != position)
            return 0;
        needsSeek = false;
    }
    int64_t total = 0;
    auto* out = static_cast<char*> (buffer);
    // One call may deliver less than asked, say 60 of 100 bytes; the loop then asks for the other
    // 40 until the end or an error.
    while (total < numBytes)
    {
        const int64_t n = calls.read (handle, out + total, static_cast<std::size_t> (numBytes - total));
        if (n <= 0)
            break;
        total += n;
    }
    position += total;
    return total;
}

} // namespace olv
