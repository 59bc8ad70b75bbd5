// The WAV reader on files built here: the 64-bit forms, the extensible
// sub-formats, the broadcast, "chna" and "axml" chunks and the chunk walk.

#include "AudioFileTestSupport.h"

#include "dsp/audiofiles/WavFileReader.h"

#include <gtest/gtest.h>

using namespace audiofiletest;
using olv::WavFileReader;

namespace
{
// Builds WAV files in memory, chunk by chunk, and checks what the reader reports and decodes from
// them. Each test assembles a format chunk, sample data and further chunks, wraps them in a RIFF
// or RF64 header and opens the bytes through readerFor. Chunk order matters and is itself tested,
// as the reader walks the file from front to back. Sample data mostly comes from stereo16, whose
// values follow from the frame number, so a test can name the exact float to expect. Refused files
// are checked by their full message.
const Bytes pcmGuid = guidBytes (1, 0, 0x10, { 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71 });
const Bytes floatGuid = guidBytes (3, 0, 0x10, { 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71 });
const Bytes ambiPcmGuid = guidBytes (1, 0x0721, 0x11D3, { 0x86, 0x44, 0xC8, 0xC1, 0xCA, 0, 0, 0 });
const Bytes ambiFloatGuid = guidBytes (3, 0x0721, 0x11D3, { 0x86, 0x44, 0xC8, 0xC1, 0xCA, 0, 0, 0 });

/** n frames of 16-bit stereo: left k * 100, right -k * 100. */
Bytes stereo16 (int n)
{
    // Each frame takes 4 bytes. The values fit 16 bits up to k = 327, which gives 32700. The cast
    // through int16_t keeps the two's complement bits of the negative side.
    Bytes b;
    for (int k = 0; k < n; ++k)
    {
        le16 (b, uint16_t (int16_t (k * 100)));
        le16 (b, uint16_t (int16_t (-k * 100)));
    }
    return b;
}

// Decodes all channels and returns a copy of one. Without the ok pointer a failed read goes
// unreported, so a test that cares about the result has to pass it.
std::vector<float> channel (olv::AudioFileReader& r, unsigned ch, std::size_t start, std::size_t n, bool* ok = nullptr)
{
    olv::AudioBuffer<float> b (r.getNumChannels(), n);
    const bool done = r.read (b, 0, n, start);
    if (ok)
        *ok = done;
    return std::vector<float> (b.getChannel (ch), b.getChannel (ch) + n);
}

/** An RF64/BW64 file: ds64 with the given data size, then fmt and data
    whose own size field is 0xFFFFFFFF, then a chunk that must not be read. */
Bytes rf64File (const std::string& id, int frames)
{
    const Bytes samples = stereo16 (frames);
    Bytes ds64;
    // The ds64 body is three 64-bit sizes and a 32-bit table length, 28 bytes in all. The reader
    // accepts no less, as the test with 27 shows.
    le64 (ds64, 0); // RIFF size: set below
    le64 (ds64, samples.size());
    le64 (ds64, uint64_t (frames));
    le32 (ds64, 0);
    Bytes chunks = chunkLE ("fmt ", fmtBody (1, 2, 44100, 16));
    // The data chunk is put together by hand because its size field must hold the 0xFFFFFFFF
    // marker and not the real byte count.
    Bytes data;
    appendText (data, "data");
    le32 (data, 0xFFFFFFFFu);
    append (data, samples);
    append (chunks, data);
    append (chunks, chunkLE ("axml", Bytes { 'n', 'o' }));
    Bytes b;
    appendText (b, id);
    le32 (b, 0xFFFFFFFFu);
    appendText (b, "WAVE");
    append (b, chunkLE ("ds64", ds64));
    append (b, chunks);
    // The RIFF size leaves out the first 8 bytes of the file and is known only once everything is
    // appended.
    const uint64_t riffSize = b.size() - 8;
    // Offset 20 is the 12-byte file header plus the 8-byte header of the ds64 chunk. The size is
    // stored low byte first.
    for (int i = 0; i < 8; ++i)
        b[20 + std::size_t (i)] = uint8_t (riffSize >> (8 * i));
    return b;
}
} // namespace

TEST (WavReader, Rf64AndBw64TakeTheirSizesFromDs64)
{
    for (const char* id : { "RF64", "BW64" })
    {
        SCOPED_TRACE (id);
        const Bytes file = rf64File (id, 50);
        auto r = readerFor<WavFileReader> (file, "x.wav");
        EXPECT_TRUE (r->getMetadata().isRF64);
        EXPECT_EQ (r->getLengthInSamples(), 50);
        // 50 frames of 2 channels with 2 bytes each.
        EXPECT_EQ (r->getDataSize(), 200);
        // The data chunk's own size places the next chunk beyond the file.
        EXPECT_EQ (r->getAxml(), "");
        const std::vector<float> right = channel (*r, 1, 0, 50);
        EXPECT_EQ (right[49], -4900.0f / 32768.0f);
    }
}

TEST (WavReader, Rf64WithoutLeadingDs64OrWithAShortOneIsInvalid)
{
    // The file is complete apart from ds64, so the refusal comes from the missing chunk alone.
    Bytes noDs64;
    appendText (noDs64, "RF64");
    le32 (noDs64, 0xFFFFFFFFu);
    appendText (noDs64, "WAVE");
    append (noDs64, chunkLE ("fmt ", fmtBody (1, 2, 44100, 16)));
    append (noDs64, chunkLE ("data", stereo16 (4)));
    EXPECT_EQ (thrownMessage ([&] { readerFor<WavFileReader> (noDs64, "x.wav"); }),
               "file \"x.wav\" is not a valid WAV file");

    Bytes shortDs64 = rf64File ("RF64", 4);
    // Byte 16 is the low byte of the size field, after the 12-byte file header and the chunk id.
    // Only the stated size drops from 28 to 27; the body keeps its length.
    shortDs64[16] = 27; // ds64 size field
    EXPECT_EQ (thrownMessage ([&] { readerFor<WavFileReader> (shortDs64, "x.wav"); }),
               "file \"x.wav\" is not a valid WAV file");
}

TEST (WavReader, ExtensibleSubFormats)
{
    struct Case
    {
        const char* what;
        Bytes guid;
        int bits;
        int64_t length;
        bool isFloat;
        bool bFormat;
    };
    // The same 40 data bytes serve each case: 4-byte frames give 10 frames, 8-byte float frames
    // give 5. Only the length and the format flags are checked, as the bytes are not meaningful
    // floats.
    const Case cases[] = {
        { "PCM", pcmGuid, 16, 10, false, false },
        { "float", floatGuid, 32, 5, true, false },
        { "B-format PCM", ambiPcmGuid, 16, 10, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Bytes chunks = chunkLE ("fmt ", extensibleFmtBody (2, 48000, c.bits, c.guid));
        append (chunks, chunkLE ("data", stereo16 (10)));
        const Bytes wav = riff (chunks);
        auto r = readerFor<WavFileReader> (wav, "x.wav");
        EXPECT_EQ (r->getLengthInSamples(), c.length);
        EXPECT_EQ (r->usesFloatingPointData(), c.isFloat);
        EXPECT_EQ (r->isAmbisonicBFormat(), c.bFormat);
        EXPECT_EQ (r->getSampleRate(), 48000.0);
    }

}

TEST (WavReader, EncodingsNotReadAreRefused)
{
    // Format tags and extensible sub-formats the reader does not decode.
    Bytes shortExtensible = extensibleFmtBody (2, 48000, 16, pcmGuid);
    // An extensible format body has 40 bytes. Cutting the last one leaves the sub-format GUID
    // incomplete, so the outer tag 65534 is reported.
    shortExtensible.resize (39);
    // Shares its tail with the PCM GUID, so the reader can take the leading 6 as the format tag
    // and names it in the message.
    const Bytes aLawGuid = guidBytes (6, 0, 0x10, { 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71 });
    // The leading 1 matches PCM but the rest does not, which shows that the reader must compare
    // the whole GUID.
    const Bytes otherGuid = guidBytes (1, 2, 3, { 4, 5, 6, 7, 8, 9, 10, 11 });
    struct Case { const char* what; Bytes fmt; unsigned tag; };
    // The last column is the tag in the message. An extensible file reports the GUID's own code
    // only where the tail is the standard one; otherwise it reports 65534 (0xFFFE). The B-format
    // float case is refused although B-format PCM is read.
    const Case cases[] = {
        { "tag 0", fmtBody (0, 2, 44100, 16), 0 },
        { "MS ADPCM", fmtBody (2, 2, 44100, 4), 2 },
        { "A-law", fmtBody (6, 2, 8000, 8), 6 },
        { "mu-law", fmtBody (7, 2, 8000, 8), 7 },
        { "IMA ADPCM", fmtBody (0x11, 2, 44100, 4), 17 },
        { "MPEG layer 3", fmtBody (0x55, 2, 44100, 0), 85 },
        { "tag 0xFFFF", fmtBody (0xFFFF, 2, 44100, 16), 65535 },
        { "extensible A-law", extensibleFmtBody (2, 8000, 8, aLawGuid), 6 },
        { "extensible B-format float", extensibleFmtBody (2, 48000, 32, ambiFloatGuid), 65534 },
        { "extensible, other GUID", extensibleFmtBody (2, 48000, 16, otherGuid), 65534 },
        { "extensible chunk of 39 bytes", shortExtensible, 65534 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Bytes chunks = chunkLE ("fmt ", c.fmt);
        append (chunks, chunkLE ("data", stereo16 (10)));
        EXPECT_EQ (thrownMessage ([&] { readerFor<WavFileReader> (riff (chunks), "x.wav"); }),
                   "file \"x.wav\" is not a valid WAV file: unsupported WAV encoding (format tag "
                       + std::to_string (c.tag) + ")");
    }
}

TEST (WavReader, DataBeforeFmtReadsAsZeros)
{
    // When the walk meets the data chunk, no format is known yet, so no frame size exists to turn
    // its 40 bytes into a length.
    Bytes early = chunkLE ("data", stereo16 (10));
    append (early, chunkLE ("fmt ", fmtBody (1, 2, 44100, 16)));
    auto r = readerFor<WavFileReader> (riff (early), "x.wav");
    EXPECT_EQ (r->getLengthInSamples(), 0);
    bool ok = false;
    const std::vector<float> left = channel (*r, 0, 0, 4, &ok);
    // Reading 4 frames from a file of length 0 still succeeds here, unlike the MP3 reader's read
    // past its length, which reports failure.
    EXPECT_TRUE (ok);
    EXPECT_EQ (left, std::vector<float> (4, 0.0f));
}

TEST (WavReader, EmptyAndSkippedChunksBeforeTheData)
{
    // An empty unknown chunk, then chunks of the skip list, then the data.
    Bytes chunks = chunkLE ("fmt ", fmtBody (1, 2, 44100, 16));
    // A size of zero must still move the walk past the 8 header bytes.
    append (chunks, chunkLE ("junk", {}));
    // Three is an odd size, so chunkLE and the reader must agree about padding six times in a row
    // for the data chunk to be found.
    for (const char* id : { "smpl", "inst", "INST", "cue ", "LIST", "acid" })
        append (chunks, chunkLE (id, Bytes (3, 0x11)));
    append (chunks, chunkLE ("data", stereo16 (6)));
    const Bytes wav = riff (chunks);
    auto r = readerFor<WavFileReader> (wav, "x.wav");
    EXPECT_EQ (r->getLengthInSamples(), 6);
    EXPECT_EQ (channel (*r, 0, 0, 6)[5], 500.0f / 32768.0f);
}

TEST (WavReader, EightAndSixteenAndTwentyFourBitValues)
{
    struct Case
    {
        int bits;
        Bytes sample;
        float expected;
    };
    // 8-bit samples are unsigned around 128, so 255 becomes 127/128. The wider ones are signed,
    // low byte first, and divided by 2^(bits - 1): 0xC0000000 is -2^30, and over 2^31 that is
    // -0.5. Each expected value is exact in a float, so the comparison needs no tolerance.
    const Case cases[] = {
        { 8, { 128 }, 0.0f },
        { 8, { 0 }, -1.0f },
        { 8, { 255 }, 127.0f / 128.0f },
        { 16, { 0xFF, 0x7F }, 32767.0f / 32768.0f },
        { 16, { 0x00, 0x80 }, -1.0f },
        { 24, { 0x00, 0x00, 0x80 }, -1.0f },
        { 24, { 0x01, 0x00, 0x00 }, 1.0f / 8388608.0f },
        { 32, { 0x00, 0x00, 0x00, 0xC0 }, -0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bits);
        Bytes chunks = chunkLE ("fmt ", fmtBody (1, 1, 8000, c.bits));
        append (chunks, chunkLE ("data", c.sample));
        const Bytes wav = riff (chunks);
        auto r = readerFor<WavFileReader> (wav, "x.wav");
        ASSERT_EQ (r->getLengthInSamples(), 1);
        EXPECT_EQ (channel (*r, 0, 0, 1)[0], c.expected);
    }
}

TEST (WavReader, BroadcastExtensionKeepsFullWidthFields)
{
    Bytes bext;
    // Pads a text with NULs to its fixed width. The text must not be longer than the width, or the
    // copy would run past the field.
    auto field = [&] (const std::string& text, std::size_t width) {
        Bytes f (width, 0);
        std::copy (text.begin(), text.end(), f.begin());
        append (bext, f);
    };
    field ("A short description", 256);
    field ("sox", 32);
    field ("ref-1", 32);
    field ("2026-12-19", 10);
    field ("06:20:00", 8);
    // The time reference is a 64-bit count stored as two words, low word first: 4294967296 + 16 =
    // 4294967312.
    le32 (bext, 0x00000010); // low word
    le32 (bext, 0x00000001); // high word: 2^32 + 16
    le16 (bext, 2);
    Bytes umid (64, 0);
    umid[0] = 6;
    umid[1] = 10;
    umid[2] = 43;
    append (bext, umid);
    bext.insert (bext.end(), 190, 0);
    // Adds up as 256 + 32 + 32 + 10 + 8 + 8 + 2 + 64 + 190. The coding history is whatever follows
    // these fixed bytes, so a wrong sum would shift its start.
    ASSERT_EQ (bext.size(), 602u);

    // With an empty history the chunk ends right at the fixed part, and the key must still be
    // present with an empty value.
    for (const std::string history : { std::string(), std::string ("A=PCM,F=44100\r\n") })
    {
        SCOPED_TRACE (history.size());
        Bytes body = bext;
        appendText (body, history);
        Bytes chunks = chunkLE ("bext", body);
        append (chunks, chunkLE ("fmt ", fmtBody (1, 2, 44100, 16)));
        append (chunks, chunkLE ("data", stereo16 (2)));
        const Bytes wav = riff (chunks);
        auto r = readerFor<WavFileReader> (wav, "x.wav");
        EXPECT_TRUE (r->getMetadata().hasBroadcastExtension);
        const olv::StringDictionary& t = r->getBroadcastTexts();
        const std::vector<std::string> keys = { "bwav description",      "bwav originator",
                                                "bwav originator ref",   "bwav origination date",
                                                "bwav origination time", "bwav time reference",
                                                "bwav smpte umid",       "bwav bwf version",
                                                "bwav coding history" };
        // Compares the order as well as the names. As an ASSERT it also guarantees that the keys
        // looked up below exist.
        ASSERT_EQ (t.getAllKeys(), keys);
        // Keys and values are parallel lists, joined by index. The upper-case lookup below shows
        // that indexOf ignores case.
        auto value = [&] (const char* key) { return t.getAllValues()[std::size_t (t.indexOf (key))]; };
        EXPECT_EQ (value ("BWAV DESCRIPTION").size(), 256u); // NUL padding kept
        EXPECT_EQ (value ("bwav description").substr (0, 19), "A short description");
        EXPECT_EQ (value ("bwav originator"), std::string ("sox") + std::string (29, '\0'));
        EXPECT_EQ (value ("bwav origination date"), "2026-12-19");
        EXPECT_EQ (value ("bwav time reference"), "4294967312");
        EXPECT_EQ (value ("bwav bwf version"), "2");
        // Each UMID byte is written as a plain decimal number with no separator: 6, 10 and 43 give
        // 61043, and the 61 zero bytes add one character each.
        EXPECT_EQ (value ("bwav smpte umid").substr (0, 5), "61043");
        EXPECT_EQ (value ("bwav smpte umid").size(), 5u + 61u);
        EXPECT_EQ (value ("bwav coding history"), history);
    }
}

TEST (WavReader, ChannelAllocationAndAxml)
{
    Bytes chna;
    // The header holds the track count, then the UID count.
    le16 (chna, 2);
    le16 (chna, 2);
    // One entry has 40 bytes: 2 + 12 + 14 + 11 and a padding byte, so the header and two entries
    // make 84. Texts that fill their field have no terminating NUL, so the reader must stop at the
    // field's width.
    auto entry = [&] (uint16_t track, const std::string& uid, const std::string& trackRef, const std::string& packRef) {
        le16 (chna, track);
        for (auto [text, width] : { std::pair<const std::string&, std::size_t> (uid, 12),
                                    std::pair<const std::string&, std::size_t> (trackRef, 14),
                                    std::pair<const std::string&, std::size_t> (packRef, 11) })
        {
            Bytes f (width, 0);
            std::copy (text.begin(), text.end(), f.begin());
            append (chna, f);
        }
        chna.push_back (0);
    };
    entry (1, "ATU_00000001", "AT_00031001_01", "AP_00031001");
    // A UID field of only NULs reads as an empty text, and the entry keeps its place in the lists.
    entry (2, "", "AT_00031002_01", "AP_00031002");
    ASSERT_EQ (chna.size(), 84u);

    const std::string xml = "<ebuCoreMain/>";
    Bytes chunks = chunkLE ("fmt ", fmtBody (1, 2, 44100, 16));
    append (chunks, chunkLE ("chna", chna));
    append (chunks, chunkLE ("axml", Bytes (xml.begin(), xml.end())));
    append (chunks, chunkLE ("data", stereo16 (2)));
    const Bytes wav = riff (chunks);
    auto r = readerFor<WavFileReader> (wav, "x.wav");
    const auto& a = r->getChannelAllocation();
    EXPECT_EQ (a.numTracks, 2);
    EXPECT_EQ (a.numUids, 2);
    ASSERT_EQ (a.trackIndices.size(), 2u);
    EXPECT_EQ (a.trackIndices[1], 2);
    EXPECT_EQ (a.uids[0], "ATU_00000001");
    EXPECT_EQ (a.uids[1], "");
    EXPECT_EQ (a.trackRefs[1], "AT_00031002_01");
    EXPECT_EQ (a.packRefs[0], "AP_00031001");
    EXPECT_EQ (r->getAxml(), xml);
}

TEST (WavReader, SampleSizesAbove64BitsComeFromTheByteRate)
{
    // bits 100: bytes per frame = bytes per second / rate = 4, bits = 4 * 8 / 2.
    Bytes fmt = fmtBody (1, 2, 44100, 16);
    // Offset 14 is the low byte of the bits-per-sample field; the high byte is already 0. The byte
    // rate stays at 176400, and 176400 / 44100 gives the 4 bytes per frame.
    fmt[14] = 100;
    Bytes chunks = chunkLE ("fmt ", fmt);
    append (chunks, chunkLE ("data", stereo16 (8)));
    const Bytes wav = riff (chunks);
    auto r = readerFor<WavFileReader> (wav, "x.wav");
    EXPECT_EQ (r->getBitsPerSample(), 16);
    EXPECT_EQ (r->getLengthInSamples(), 8);
    EXPECT_EQ (channel (*r, 1, 0, 8)[7], -700.0f / 32768.0f);
}
