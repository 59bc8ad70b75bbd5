// The AIFF reader on files built here: rates, compression types, the SSND
// offset, markers and where the header reading stops.

#include "AudioFileTestSupport.h"

#include "dsp/audiofiles/AiffFileReader.h"

#include <gtest/gtest.h>

using namespace audiofiletest;
using olv::AiffFileReader;

namespace
{
/** n frames of 16-bit big-endian mono: k * 256 + 1. */
Bytes mono16be (int n)
{
    Bytes b;
    // Frame k has the bytes k and 1, so each frame has its own value. For k = 2 the sample is
    // 0x0201 = 513, while swapped bytes would read as 0x0102 = 258.
    for (int k = 0; k < n; ++k)
        be16 (b, uint16_t (k * 256 + 1));
    return b;
}

float firstSample (olv::AudioFileReader& r, std::size_t at = 0)
{
    // Reads a single frame at position at into a one-frame buffer, so despite the name it can
    // fetch any sample of the first channel.
    olv::AudioBuffer<float> b (r.getNumChannels(), 1);
    EXPECT_TRUE (r.read (b, 0, 1, at));
    return b.getChannel (0)[0];
}

// The default is the timestamp used wherever the chunk has to be accepted. Tests pass another
// value, such as 7, to get a chunk the reader rejects.
Bytes fver (uint32_t timestamp = 0xA2805140u)
{
    Bytes b;
    be32 (b, timestamp);
    return chunkBE ("FVER", b);
}

/** A MARK chunk with markers (id, position, name). */
Bytes mark (const std::vector<std::tuple<uint16_t, uint32_t, std::string>>& markers)
{
    Bytes b;
    be16 (b, uint16_t (markers.size()));
    for (const auto& [id, position, name] : markers)
    {
        be16 (b, id);
        be32 (b, position);
        b.push_back (uint8_t (name.size()));
        appendText (b, name);
        // The length byte and the text together have to fill an even number of bytes. "BC" takes 1
        // + 2 = 3 and gets a pad byte, "A" takes 2 and gets none, and an empty name takes 1 and is
        // padded too.
        if (name.size() % 2 == 0)
            b.push_back (0);
    }
    return chunkBE ("MARK", b);
}
} // namespace

TEST (AiffReader, DecodesTheExtendedRate)
{
    struct Case
    {
        Bytes bytes;
        double rate;
    };
    // The first two bytes hold the sign and an exponent biased by 0x3FFF, the rest is the
    // mantissa. 0x400E means 2^15, so the mantissa's top 16 bits 0xAC44 are the rate itself,
    // 44100. With 0x400D it is halved to 22050. Rates below 2 or from 2^30 upwards come out as 0,
    // which marks them invalid.
    const Case cases[] = {
        { { 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 }, 44100 },
        { { 0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0 }, 48000 },
        { { 0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 }, 22050 },
        { { 0x40, 0x0C, 0xAC, 0x45, 0, 0, 0, 0, 0, 0 }, 11025 }, // 11025.25: whole part
        { { 0x40, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0 }, 2 },
        { { 0x40, 0x1C, 0xFF, 0xFF, 0xFF, 0xFC, 0, 0, 0, 0 }, 1073741823 },
        { { 0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0 }, 0 },   // 1 Hz
        { { 0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 }, 0 }, // negative
        { { 0x40, 0x1D, 0x80, 0, 0, 0, 0, 0, 0, 0 }, 0 },   // 2^30
    };
    for (const auto& c : cases)
        EXPECT_EQ (AiffFileReader::decodeRate (c.bytes.data()), c.rate) << c.rate;

    // A file at 1 Hz is invalid.
    Bytes comm = commBody (1, 4, 16, 2);
    // The rate starts at byte 8 of the COMM body, after channels, frame count and bit depth.
    // Replacing sign and exponent turns the 2 Hz written above into 1 Hz, as the mantissa stays
    // the same.
    comm[8] = 0x3F;
    comm[9] = 0xFF;
    Bytes chunks = chunkBE ("COMM", comm);
    append (chunks, chunkBE ("SSND", ssndBody (mono16be (4))));
    const Bytes file = form (chunks);
    EXPECT_EQ (thrownMessage ([&] { readerFor<AiffFileReader> (file, "x.aif"); }),
               "file \"x.aif\" is not a valid AIFF file");
}

TEST (AiffReader, CompressionTypes)
{
    struct Case
    {
        const char* type;
        bool valid;
        bool isFloat;
        bool littleEndian;
        Bytes sample; // one 16-bit (or 32-bit float) sample
        float expected;
    };
    // "sowt" has the bytes of 0.5 in reverse order to "NONE", so both give 0.5 only if the reader
    // picks the byte order from the type. 0x4000 is 16384, and 16384 / 32768 = 0.5.
    const Case cases[] = {
        { "NONE", true, false, false, { 0x40, 0x00 }, 0.5f },
        { "twos", true, false, false, { 0xC0, 0x00 }, -0.5f },
        { "sowt", true, false, true, { 0x00, 0x40 }, 0.5f },
        { "fl32", true, true, false, { 0x3F, 0x40, 0x00, 0x00 }, 0.75f },
        { "FL32", true, true, false, { 0xBF, 0x40, 0x00, 0x00 }, -0.75f },
        { "ulaw", false, false, false, { 0, 0 }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        // The sample's length selects the bit depth written to COMM: four bytes mean 32 bits, two
        // mean 16.
        const bool isFloat = c.sample.size() == 4;
        Bytes chunks = chunkBE ("COMM", commBody (1, 1, isFloat ? 32 : 16, 44100, c.type));
        append (chunks, chunkBE ("SSND", ssndBody (c.sample)));
        const Bytes file = form (chunks, "AIFC");
        if (! c.valid)
        {
            EXPECT_EQ (thrownMessage ([&] { readerFor<AiffFileReader> (file, "x.aifc"); }),
                       "file \"x.aifc\" is not a valid AIFF file");
            continue;
        }
        auto r = readerFor<AiffFileReader> (file, "x.aifc");
        EXPECT_EQ (r->usesFloatingPointData(), c.isFloat);
        EXPECT_EQ (r->hasLittleEndianSamples(), c.littleEndian);
        EXPECT_EQ (firstSample (*r), c.expected);
    }
}

TEST (AiffReader, EightBitSamplesAreSignedInBothByteOrders)
{
    for (const char* type : { "NONE", "sowt" })
    {
        SCOPED_TRACE (type);
        Bytes chunks = chunkBE ("COMM", commBody (1, 2, 8, 8000, type));
        // Signed, 0x80 is -128 / 128 = -1 and 0x7F is 127 / 128. Read as unsigned with an offset,
        // 0x80 would be silence. Byte order has no meaning for single bytes, so "sowt" must not
        // change the result.
        append (chunks, chunkBE ("SSND", ssndBody ({ 0x80, 0x7F })));
        const Bytes file = form (chunks, "AIFC");
        auto r = readerFor<AiffFileReader> (file, "x.aifc");
        EXPECT_EQ (firstSample (*r, 0), -1.0f);
        EXPECT_EQ (firstSample (*r, 1), 127.0f / 128.0f);
    }
}

TEST (AiffReader, SsndOffsetAndOrderOfCommAndSsnd)
{
    // Offset 8: the first frame is 16 bytes after the start of the SSND data.
    Bytes chunks = chunkBE ("COMM", commBody (1, 3, 16, 44100));
    append (chunks, chunkBE ("SSND", ssndBody (mono16be (3), 8)));
    Bytes file = form (chunks);
    auto r = readerFor<AiffFileReader> (file, "x.aif");
    EXPECT_EQ (r->getLengthInSamples(), 3);
    // Reading the last frame checks the start position and the frame size together: frame 2 is 513
    // / 32768.
    EXPECT_EQ (firstSample (*r, 2), float (2 * 256 + 1) / 32768.0f);

    // SSND before COMM: the COMM frame count stands.
    chunks = chunkBE ("SSND", ssndBody (mono16be (5)));
    // The sample data is met before its format is known, so the reader has to remember where it
    // lies until COMM has been read.
    append (chunks, chunkBE ("COMM", commBody (1, 5, 16, 44100)));
    file = form (chunks);
    r = readerFor<AiffFileReader> (file, "x.aif");
    EXPECT_EQ (r->getLengthInSamples(), 5);
    EXPECT_EQ (firstSample (*r, 4), float (4 * 256 + 1) / 32768.0f);
}

TEST (AiffReader, MarkersAndWhereTheReadingStops)
{
    const auto markers = mark ({ { 1, 10, "A" }, { 2, 20, "BC" }, { 3, 30, "" } });
    struct Case
    {
        const char* what;
        std::vector<Bytes> chunks;
        std::string type;
        std::size_t markers;
        int64_t length;
    };
    const Bytes comm = chunkBE ("COMM", commBody (1, 4, 16, 44100));
    const Bytes ssnd = chunkBE ("SSND", ssndBody (mono16be (4)));
    // In AIFC the reading ends once FVER, COMM and SSND have all been seen, so a MARK after them
    // is not found. Without an FVER it goes on to the last chunk. A bad FVER stops it at once, but
    // the file still opens if COMM and SSND came before.
    const Case cases[] = {
        { "AIFC: FVER, COMM, SSND, then MARK", { fver(), comm, ssnd, markers }, "AIFC", 0, 4 },
        { "AIFC: MARK before SSND", { fver(), comm, markers, ssnd }, "AIFC", 3, 4 },
        { "AIFF without FVER: MARK last", { comm, ssnd, markers }, "AIFF", 3, 4 },
        { "bad FVER timestamp after COMM and SSND", { comm, ssnd, fver (7), markers }, "AIFC", 0, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Bytes chunks;
        for (const auto& chunk : c.chunks)
            append (chunks, chunk);
        const Bytes file = form (chunks, c.type);
        auto r = readerFor<AiffFileReader> (file, "x.aif");
        EXPECT_EQ (r->getLengthInSamples(), c.length);
        // Asserted rather than expected, because the checks below index the marker list.
        ASSERT_EQ (r->getMarkers().size(), c.markers);
        if (c.markers == 3)
        {
            // One-character names have no pad byte, two-character ones do.
            EXPECT_EQ (r->getMarkers()[0]->name, "A");
            EXPECT_EQ (r->getMarkers()[1]->identifier, 2);
            EXPECT_EQ (r->getMarkers()[1]->name, "BC");
            EXPECT_EQ (r->getMarkers()[2]->position, 30u);
            EXPECT_EQ (r->getMarkers()[2]->name, "");
        }
    }

    // A bad FVER before COMM leaves no valid file.
    Bytes chunks = fver (7);
    // The same chunks as in the last case, but the reading now stops at the bad FVER before any
    // format or sample data is known, so opening the file throws.
    append (chunks, comm);
    append (chunks, ssnd);
    const Bytes file = form (chunks, "AIFC");
    EXPECT_EQ (thrownMessage ([&] { readerFor<AiffFileReader> (file, "x.aif"); }),
               "file \"x.aif\" is not a valid AIFF file");
}
