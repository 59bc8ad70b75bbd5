// Parsers of raw resource forks and AppleDouble files; see ResourceFork.h.
#include "platform/resources/ResourceFork.h"

namespace rsrc
{
namespace
{
// Is [offset, offset + length) inside [0, size)? Without overflow.
bool fits (size_t offset, size_t length, size_t size) noexcept
{
    // The subtraction runs only once offset <= size holds, so it can't wrap, as offset + length
    // could. With size 16, offset 10 and length 8 the test is 8 <= 6, which fails.
    return offset <= size && length <= size - offset;
}
}

bool parseResourceFork (const uint8_t* fork, size_t size, std::vector<ResourceEntry>& entries)
{
    entries.clear();
    if (fork == nullptr || size < 16 || size > kMaxForkBytes)
        return false;
    const size_t dataOffset = be32 (fork), mapOffset = be32 (fork + 4);
    const size_t dataLength = be32 (fork + 8), mapLength = be32 (fork + 12);
    // The minimum map length keeps the 2-byte read at map + 24 inside the map.
    if (! fits (dataOffset, dataLength, size) || ! fits (mapOffset, mapLength, size) || mapLength < 30)
        return false;
    const uint8_t* map = fork + mapOffset;
    const size_t typeListOffset = be16 (map + 24);
    if (! fits (typeListOffset, 2, mapLength))
        return false;
    const uint8_t* typeList = map + typeListOffset;
    const size_t typeListBytes = mapLength - typeListOffset;
    // A count of 0xFFFF is an empty list (count minus one).
    const size_t typeCount = size_t (uint16_t (be16 (typeList) + 1));
    // Each type record takes 8 bytes after the 2-byte count, so 3 types need 26 bytes from the
    // start of the list.
    if (! fits (2, typeCount * 8, typeListBytes))
        return false;
    for (size_t t = 0; t < typeCount; ++t)
    {
        const uint8_t* type = typeList + 2 + 8 * t;
        // The addition is done in size_t, so a stored 0 means one resource and 0xFFFF means 65536;
        // unlike the type count, it doesn't wrap to an empty list.
        const size_t count = size_t (be16 (type + 4)) + 1;
        const size_t refOffset = be16 (type + 6);
        // refOffset counts from the type list's own start, its count field included. With a single
        // type, references placed right behind it have offset 2 + 8 = 10.
        if (! fits (refOffset, count * 12, typeListBytes))
            return false;
        for (size_t r = 0; r < count; ++r)
        {
            const uint8_t* ref = typeList + refOffset + 12 * r;
            // Byte 4 holds the attributes, so the 24-bit offset starts at byte 5: bytes 01 02 03
            // give 66051.
            const size_t at = (size_t (ref[5]) << 16) | (size_t (ref[6]) << 8) | ref[7];
            // The 4 length bytes must lie inside the data area before they are read; the length
            // they give is then checked against what follows them.
            if (! fits (at, 4, dataLength))
                return false;
            const size_t length = be32 (fork + dataOffset + at);
            if (! fits (at + 4, length, dataLength))
                return false;
            ResourceEntry e;
            e.type = be32 (type);
            e.id = int16_t (be16 (ref));
            // Made relative to the fork's start: with the data area at 256 and the resource at 16,
            // its bytes begin at 276.
            e.offset = dataOffset + at + 4;
            e.length = length;
            entries.push_back (e);
        }
    }
    return true;
}

bool findAppleDoubleEntry (const uint8_t* file, size_t size, uint32_t entryId,
                           size_t& offset, size_t& length)
{
    // Cleared first, so both outputs are 0 after every false return.
    offset = length = 0;
    // magic (4), version (4), filler (16), entry count (2), then 12-byte entries.
    if (file == nullptr || size < 26 || be32 (file) != 0x00051607u)
        return false;
    const size_t count = be16 (file + 24);
    if (! fits (26, count * 12, size))
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* e = file + 26 + 12 * i;
        // The first entry with the id decides: if its range lies outside the file the search
        // fails, without trying a later duplicate.
        if (be32 (e) != entryId)
            continue;
        const size_t at = be32 (e + 4), len = be32 (e + 8);
        if (! fits (at, len, size))
            return false;
        offset = at;
        length = len;
        return true;
    }
    return false;
}
}
