// The fork and AppleDouble parsers on script-made forks and damaged copies.
#include "platform/resources/ResourceFork.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace
{
// Reads a whole file as raw bytes. A file that cannot be opened gives an empty vector, not an
// error, so check the size before relying on the contents.
std::vector<uint8_t> fixture (const std::string& name)
{
    std::ifstream in (std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/" + name, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), {} };
}

// Overwrites four bytes in big-endian order, the order of the fork's fields: 20 becomes 00 00 00
// 14. There is no bounds check, so at + 3 must lie inside the vector.
void put32 (std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t (i)] = uint8_t (v >> (24 - 8 * i));
}

TEST (ResourceFork, ListsEveryResourceOfTheScriptMadeFork)
{
    const auto fork = fixture ("markers.rsrc.bin");
    ASSERT_FALSE (fork.empty());
    std::vector<rsrc::ResourceEntry> entries;
    ASSERT_TRUE (rsrc::parseResourceFork (fork.data(), fork.size(), entries));
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries[0].type, rsrc::fourCC ("STR "));
    EXPECT_EQ (entries[0].id, 1001);
    ASSERT_EQ (entries[0].length, 6u); // "\x05" "44100"
    // The first byte of the resource is its length, 5, so the digits are the five bytes after it.
    EXPECT_EQ (std::string (fork.begin() + long (entries[0].offset) + 1, fork.begin() + long (entries[0].offset) + 6), "44100");
    EXPECT_EQ (entries[1].type, rsrc::fourCC ("sdML"));
    EXPECT_EQ (entries[1].id, 1000);
    // Ids are signed 16-bit values, and a resource without data is still listed, with length 0.
    EXPECT_EQ (entries[2].id, -5);
    EXPECT_EQ (entries[2].length, 0u);
}

TEST (ResourceFork, RefusesEveryOffsetOutsideTheFork)
{
    const auto good = fixture ("markers.rsrc.bin");
    ASSERT_GT (good.size(), 300u);
    // The map's position is read from the intact fork, since the cases below address fields
    // relative to it.
    const uint32_t mapOffset = rsrc::be32 (good.data() + 4);
    struct Case { const char* name; size_t at; uint32_t value; };
    // Each case damages one field. The lengths near 2^32 also catch sums that wrap: 256 +
    // 0xFFFFFFF8 is 248 in 32 bits and would look valid. The type list offset and type count are
    // only 16 bits wide, so their cases put the following 16 bits back unchanged in the lower
    // half.
    const Case cases[] = {
        { "data offset past end", 0, uint32_t (good.size()) },
        { "data length past end", 8, 0xFFFFFFF8u },
        { "map offset past end", 4, uint32_t (good.size()) + 1 },
        { "map length past end", 12, 0xFFFFFFF8u },
        { "map too short", 12, 20 },
        { "type list offset past map", mapOffset + 24, 0xFFFF0000u | rsrc::be16 (good.data() + mapOffset + 26) },
        { "type count past map", mapOffset + 28, 0x7FFF0000u | rsrc::be16 (good.data() + mapOffset + 30) },
        { "resource length past data", 256, 0xFFFFFFF0u },
    };
    for (const auto& c : cases)
    {
        auto bad = good;
        put32 (bad, c.at, c.value);
        std::vector<rsrc::ResourceEntry> entries;
        EXPECT_FALSE (rsrc::parseResourceFork (bad.data(), bad.size(), entries)) << c.name;
        // A refused fork must leave no partial list, even when the fault shows up late, in a
        // single resource.
        EXPECT_TRUE (entries.empty()) << c.name;
    }
    // Only the length passed in shrinks, from 0 up to just below the full size; no prefix may pass
    // as a whole fork.
    for (size_t cut = 0; cut < good.size(); cut += 7)
    {
        std::vector<rsrc::ResourceEntry> entries;
        EXPECT_FALSE (rsrc::parseResourceFork (good.data(), cut, entries)) << "cut at " << cut;
    }
    std::vector<rsrc::ResourceEntry> entries;
    const auto badRef = fixture ("badref.sd2.rsrc");
    EXPECT_FALSE (rsrc::parseResourceFork (badRef.data(), badRef.size(), entries));
}

TEST (AppleDouble, FindsTheForkAndFinderInfoAndRefusesBadTables)
{
    const auto file = fixture ("._markers.sd2");
    size_t at = 0, length = 0;
    // Entry id 9 is the Finder info, whose first four bytes are the file type; id 2 is the
    // resource fork.
    ASSERT_TRUE (rsrc::findAppleDoubleEntry (file.data(), file.size(), 9, at, length));
    EXPECT_EQ (length, 32u);
    EXPECT_EQ (rsrc::be32 (file.data() + at), rsrc::fourCC ("Sd2f"));
    ASSERT_TRUE (rsrc::findAppleDoubleEntry (file.data(), file.size(), 2, at, length));
    EXPECT_EQ (length, fixture ("markers.rsrc.bin").size());
    EXPECT_FALSE (rsrc::findAppleDoubleEntry (file.data(), file.size(), 3, at, length));

    auto badMagic = file;
    badMagic[3] = 0x00;
    EXPECT_FALSE (rsrc::findAppleDoubleEntry (badMagic.data(), badMagic.size(), 2, at, length));
    auto badCount = file;
    // This is the high byte of the 16-bit entry count, which now announces at least 65280 entries
    // of 12 bytes each.
    badCount[24] = 0xFF;
    EXPECT_FALSE (rsrc::findAppleDoubleEntry (badCount.data(), badCount.size(), 2, at, length));
    const auto badEntry = fixture ("._badentry.sd2");
    EXPECT_FALSE (rsrc::findAppleDoubleEntry (badEntry.data(), badEntry.size(), 2, at, length));
    // The header takes 26 bytes, so 25 cut the entry count in half.
    EXPECT_FALSE (rsrc::findAppleDoubleEntry (file.data(), 25, 2, at, length));
}
}
