#pragma once
// Parsers of the two on-disk forms of a classic Mac resource fork: the raw
// fork (a "NAME.rsrc" file) and the AppleDouble sibling ("._NAME") that holds
// the fork and the Finder info as entries. Pure functions over bytes; every
// offset and length is checked against the bytes given, nothing is trusted.
//
// Raw fork layout (big-endian): header of data offset, map offset, data
// length, map length (4 bytes each); the data area holds each resource as a
// 4-byte length then its bytes; the map holds at 24 the type-list offset and
// at 26 the name-list offset (from the map start); the type list is a count
// minus one (2 bytes), then per type: code (4), resource count minus one (2),
// reference-list offset from the type list (2); each reference is 12 bytes:
// id (2), name offset (2), attributes (1), data offset from the data area (3),
// reserved (4).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rsrc
{
/** One resource found in a fork: where its bytes lie in the fork. */
struct ResourceEntry
{
    uint32_t type = 0;
    int16_t id = 0;
    size_t offset = 0; ///< first byte of the resource data (after its length)
    size_t length = 0;
};

/** Reads the map of a raw fork. Returns false (and no entries) when any
    offset or length of the header, map, type list or references lies outside
    the bytes or overlaps what it must not; entries whose data run past the
    data area make the whole fork invalid. */
bool parseResourceFork (const uint8_t* fork, size_t size, std::vector<ResourceEntry>& entries);

/** Where an AppleDouble file keeps one entry (2 the resource fork, 9 the
    Finder info). Returns false for a bad magic (0x00051607), a header that
    does not fit, an entry table past the end or the entry absent or outside
    the file. */
bool findAppleDoubleEntry (const uint8_t* file, size_t size, uint32_t entryId,
                           size_t& offset, size_t& length);

/** Reads a big-endian number; the caller has checked the bounds. */
inline uint32_t be32 (const uint8_t* p) noexcept
{
    return (uint32_t (p[0]) << 24) | (uint32_t (p[1]) << 16) | (uint32_t (p[2]) << 8) | p[3];
}
inline uint16_t be16 (const uint8_t* p) noexcept { return uint16_t ((p[0] << 8) | p[1]); }

/** Four-character code from its text, e.g. fourCC ("STR "). */
constexpr uint32_t fourCC (const char (&c)[5]) noexcept
{
    return (uint32_t (uint8_t (c[0])) << 24) | (uint32_t (uint8_t (c[1])) << 16)
           | (uint32_t (uint8_t (c[2])) << 8) | uint32_t (uint8_t (c[3]));
}

/** Largest fork read: the 3-byte data offsets of the map reach 16 MiB. */
constexpr size_t kMaxForkBytes = size_t (16) << 20;
}
