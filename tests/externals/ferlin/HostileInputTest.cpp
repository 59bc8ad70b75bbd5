// Hand-made hostile chunks: counts past their chunk, names past it, label
// searches inside text, and the text helpers.
#include "FerlinReaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// The strings passed in are built with an explicit length where they hold zero bytes, since a
// plain literal would end at the first one.
std::vector<uint8_t> bytes (const std::string& s) { return { s.begin(), s.end() }; }

TEST (FerlinText, NtostrHasNoZeroAndNoLeadingZeros)
{
    struct Case { uint32_t n; const char* text; };
    // Zero gives an empty text, 10 and 1000 keep their inner and final zeros, and the last row is
    // the largest uint32_t.
    const Case cases[] = { { 0, "" }, { 7, "7" }, { 10, "10" }, { 1000, "1000" }, { 4294967295u, "4294967295" } };
    for (const auto& c : cases)
        EXPECT_EQ (ferlin::ntostr (c.n), c.text) << c.n;
}

TEST (FerlinAiffHostile, CountsAndNamesStopAtTheChunk)
{
    // MARK, size, count 3; marker 1 fits; marker 2's name claims 200 bytes.
    const std::string mark = std::string ("MARK\0\0\0\x1A\0\x03", 10)
                             + std::string ("\0\x01\0\0\0\x10\x02" "ab\0", 10)
                             + std::string ("\0\x02\0\0\0\x20\xC8" "cd", 9);
    // The header claims 26 bytes but only 21 follow it. Marker 1 takes ten: id 1, position 0x10 =
    // 16, length 2, "ab" and a pad. Marker 2 has two name bytes for a claimed 200 (0xC8), so the
    // count comes back as the one marker read, not the 3 in the chunk.
    auto b = bytes (mark);
    const auto out = ferlin::aiffMarkers (b.data(), b.size(), false);
    ASSERT_EQ (out.count, 1);
    ASSERT_EQ (out.markers.size(), 1u);
    EXPECT_EQ (out.markers[0].name, "ab");
    EXPECT_EQ (out.markers[0].position, 16);
    // A chunk size smaller than the copy bounds the walk as well.
    b[7] = 4;
    // Two of those four bytes are the count; the two left cannot hold a marker.
    EXPECT_EQ (ferlin::aiffMarkers (b.data(), b.size(), false).count, 0);
    for (size_t cut = 0; cut < b.size(); ++cut)
        EXPECT_LE (ferlin::aiffMarkers (b.data(), cut, true).markers.size(), 1u);
}

TEST (FerlinAdtl, LabelsAreFoundBySubChunkNotBySearch)
{
    // An ltxt whose text holds "labl", then a real labl; an INFO list gives none.
    std::string list = std::string ("adtl") + "ltxt" + std::string ("\x10\0\0\0", 4) + std::string ("labl\x05\0\0\0\x09\0\0\0zzzz", 16)
                       + "labl" + std::string ("\x06\0\0\0\x02\0\0\0hi", 10);
    // The ltxt holds 16 bytes, which include a fake labl with cue id 9. Stepping over its 8-byte
    // header and those 16 reaches the real labl, of size 6: four bytes of cue id 2 and "hi", with
    // no terminator.
    auto b = bytes (list);
    auto labels = ferlin::adtlLabels (b.data(), b.size());
    ASSERT_EQ (labels.size(), 1u);
    EXPECT_EQ (labels[0].cueId, 2u);
    EXPECT_EQ (labels[0].text, "hi");
    b[0] = 'I';
    EXPECT_TRUE (ferlin::adtlLabels (b.data(), b.size()).empty());
}

TEST (FerlinWaveHostile, WalkAlwaysEndsOnAnyTruncationAndZeroSizes)
{
    // Chunks of size 0 advance by their header; every prefix of a file ends.
    std::string riff = std::string ("junk\0\0\0\0", 8) + std::string ("fmt \x10\0\0\0\1\0\1\0\x44\xAC\0\0\x88\x58\1\0\2\0\x10\0", 24)
                       + std::string ("cue \x1C\0\0\0\1\0\0\0\1\0\0\0\x10\0\0\0", 20) + std::string (16, '\0')
                       + std::string ("LIST\x10\0\0\0adtllabl\x04\0\0\0\1\0\0\0", 24);
    // The cue entry has 16 in its second field and zeros after it, and the label's size of 4
    // leaves room for the cue id alone.
    const auto b = bytes (riff);
    for (size_t cut = 0; cut <= b.size(); ++cut)
    {
        ferlin::MemorySource source (b.data(), cut);
        ferlin::WaveHeader header;
        std::vector<std::string> errors;
        ferlin::loadWaveHeader (source, header, errors);
        const auto out = ferlin::waveMarkers (header);
        EXPECT_LE (out.markers.size(), 1u) << cut;
        if (cut == b.size())
        {
            EXPECT_TRUE (errors.empty());
            EXPECT_EQ (header.sampleRate, 44100u);
            ASSERT_EQ (out.count, 1);
            ASSERT_EQ (out.markers.size(), 1u);
            EXPECT_EQ (out.markers[0].name, "1"); // empty label: the cue id
            EXPECT_EQ (out.markers[0].position, 16);
        }
    }
}

TEST (FerlinWaveHostile, TimesDoNotOverflow)
{
    // 4294967295 * 1000 needs more than 32 bits; the product is still exact in a double.
    EXPECT_DOUBLE_EQ (ferlin::waveTimeMs (4294967295LL, 1), 4294967295000.0);
    EXPECT_FALSE (ferlin::isValidRate (0.0));
    EXPECT_FALSE (ferlin::isValidRate (-1.0));
    EXPECT_FALSE (ferlin::isValidRate (std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE (ferlin::isValidRate (std::numeric_limits<double>::infinity()));
    EXPECT_TRUE (ferlin::isValidRate (44100.0));
}

TEST (FerlinSd2Hostile, RatesThatFailAndRecordsThatStop)
{
    struct Case { const char* text; size_t size; bool ok; int rate; };
    // The first byte is the text's length. It stands in a literal of its own because a hex escape
    // would take the digits after it as its own. A fraction is dropped, 44100.9 to 44100, while
    // 0.5, which is below one, fails.
    const Case cases[] = {
        { "\x05" "44100", 6, true, 44100 },
        { "\x07" "44100.9", 8, true, 44100 },
        { "\x01" "0", 2, false, 0 },
        { "\x03" "abc", 4, false, 0 },
        { "\x03" "nan", 4, false, 0 },
        { "\x03" "inf", 4, false, 0 },
        { "\x04" "1e30", 5, false, 0 },
        { "\x03" "0.5", 4, false, 0 },
        { "\x00", 1, false, 0 },
        { "\xFF" "48000", 6, true, 48000 }, // length past the handle: cut at it
    };
    for (const auto& c : cases)
    {
        int rate = -1;
        EXPECT_EQ (ferlin::strSampleRate (reinterpret_cast<const uint8_t*> (c.text), c.size, rate), c.ok) << c.text + 1;
        if (c.ok)
        {
            EXPECT_EQ (rate, c.rate) << c.text + 1;
        }
    }
    int rate = -1;
    EXPECT_FALSE (ferlin::strSampleRate (nullptr, 0, rate));
    // Count 2 but the second record's name runs past the handle.
    std::string sdml = std::string ("\0\0\0\0\0\0\0\x02", 8)
                       + std::string ("\0\0\0\0\0\0\0\x64\0\0\0\0\0\0\0\x03\0\0\0\x02", 20) + "ok"
                       + std::string ("\0\0\0\0\0\0\0\x65\0\0\0\0\0\0\0\x04\0\0\0\x40", 20) + "short";
    // Each record has 20 bytes before its name: the position, 0x64 = 100, in the second group of
    // four and the name length in the fifth. The second record claims 64 characters and has five.
    auto b = bytes (sdml);
    auto out = ferlin::sdmlMarkers (b.data(), b.size());
    ASSERT_EQ (out.count, 1);
    EXPECT_EQ (out.markers[0].name, "ok");
    EXPECT_EQ (out.markers[0].position, 100);
    // The count is a signed 16-bit number at byte 6, and a negative one gives no markers.
    b[6] = b[7] = 0xFF; // count -1
    EXPECT_EQ (ferlin::sdmlMarkers (b.data(), b.size()).count, 0);
    for (size_t cut = 0; cut < b.size(); ++cut)
        EXPECT_LE (ferlin::sdmlMarkers (b.data(), cut).markers.size(), 1u);
}
}
