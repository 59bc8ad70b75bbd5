/*
 * Parses the header of a RIFF, RF64 or BW64 wave file and reads its samples as 32-bit words. Both
 * constructors run the chunk walk, which leaves bytesPerFrame, dataStart and the metadata in the
 * base class; the sample read at the end hands these to the shared block reader. The walk keeps an
 * explicit position, so a chunk may claim more bytes than the file holds without breaking the
 * arithmetic. Encodings other than integer PCM and float are refused by exception during
 * construction. Broadcast texts, "axml" text and channel allocation are kept as side data that
 * sample reading does not use.
 */
#include "dsp/audiofiles/WavFileReader.h"

#include "dsp/audiofiles/HeaderInput.h"
#include "dsp/common/Exception.h"
#include "dsp/text/StringHelper.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace olv
{
namespace
{
// Starts with a space because refuse() puts the quoted path directly before it.
const char* const notValid = " is not a valid WAV file";

// A GUID as the format chunk stores it: three little-endian integers, then eight bytes in file
// order. It is filled field by field, so the comparison does not depend on the byte order of the
// machine.
struct Guid
{
    uint32_t a;
    uint16_t b, c;
    uint8_t d[8];
    bool operator== (const Guid& o) const noexcept
    {
        return a == o.a && b == o.b && c == o.c && std::memcmp (d, o.d, 8) == 0;
    }
};

const Guid pcmGuid { 0x00000001, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 } };
const Guid floatGuid { 0x00000003, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 } };
// Its first field is 1, as in pcmGuid, but the rest differs, so the whole GUID has to be compared.
// The samples are read as plain integer PCM; the match just sets ambisonicBFormat.
const Guid ambisonicPcmGuid { 0x00000001, 0x0721, 0x11D3, { 0x86, 0x44, 0xC8, 0xC1, 0xCA, 0x00, 0x00, 0x00 } };
constexpr uint16_t extensibleTag = 0xFFFE;

/** The format tag a sub-format GUID stands for: its first field when it is
    one of the GUIDs made from a format tag (as pcmGuid and floatGuid are),
    else the extensible tag itself. */
uint32_t tagOf (const Guid& g) noexcept
{
    // Rebuilds the GUID that tag g.a would have and compares it with g. A first field of 6 with
    // the common tail gives 6; the same field with another tail gives 65534. The result is used
    // for the refusal message alone.
    const Guid fromTag { g.a, pcmGuid.b, pcmGuid.c, { 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 } };
    return g == fromTag && g.a <= 0xFFFF ? g.a : extensibleTag;
}

// Adds without signed overflow, which would be undefined behaviour: the limit is tested by
// subtraction before the sum is formed. Needed because the 64-bit RIFF size comes straight from
// the file; 8 plus the largest int64_t stays at the largest int64_t.
int64_t saturatingAdd (int64_t a, int64_t b) noexcept
{
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b)
        return std::numeric_limits<int64_t>::max();
    if (b < 0 && a < std::numeric_limits<int64_t>::min() - b)
        return std::numeric_limits<int64_t>::min();
    return a + b;
}

uint32_t le32 (const uint8_t* p) noexcept
{
    // The casts come before the shifts because a byte promotes to int, where a value of 0x80 or
    // more shifted by 24 would not fit.
    return static_cast<uint32_t> (p[0]) | (static_cast<uint32_t> (p[1]) << 8) | (static_cast<uint32_t> (p[2]) << 16)
           | (static_cast<uint32_t> (p[3]) << 24);
}

// Treats a field of nothing but zero bytes as absent. As soon as one byte is set, the String is
// built from the full width n, zero padding included, so a comparison with a shorter literal has
// to allow for that.
String fullWidthOrEmpty (const char* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != 0)
            return String (p, n);
    return String();
}
} // namespace

WavFileReader::WavFileReader (const File& file) : AudioFileReader (file)
{
    readHeader();
}

WavFileReader::WavFileReader (InputStream* ownedInput, const String& name) : AudioFileReader (ownedInput, name)
{
    readHeader();
}

WavFileReader::~WavFileReader() = default;

// Walks the chunks once, from front to back, and throws through refuse() on a header it cannot
// accept, so a constructed reader has a usable description. "fmt " has to come before "data",
// because the frame count is computed with the bytesPerFrame known when "data" is met.
void WavFileReader::readHeader()
{
    metadata.usesFloatingPointData = false;
    metadata.formatName = "WAV File";
    metadata.isRF64 = false;

    audiofiles::HeaderInput in (*input);
    bool ok = true;
    char id[5];
    int64_t riffEnd = 0;
    // The result can be ignored: bytes that did not come are 0, which matches none of the ids and
    // ends in the refusal below.
    in.readId (id);
    if (audiofiles::sameId (id, "RF64") || audiofiles::sameId (id, "BW64"))
    {
        metadata.isRF64 = true;
        // Skips the 32-bit size field, which is not used for these types; the end comes from
        // "ds64". Either branch leaves the position at 8, which base relies on.
        in.seek (8);
    }
    else if (audiofiles::sameId (id, "RIFF"))
    {
        // The size field counts from byte 8: a 44-byte header with 1000 bytes of samples stores
        // 1036, giving an end at 1044. The cast widens before the addition, so a size near 4 GiB
        // does not wrap.
        riffEnd = 8 + static_cast<int64_t> (in.u32le (ok));
    }
    else
    {
        refuse (notValid, "", OLV_LOCATION);
    }

    const int64_t base = in.getPosition();
    in.readId (id);
    if (! audiofiles::sameId (id, "WAVE"))
        refuse (notValid, "", OLV_LOCATION);

    // "ds64" is looked for only directly after "WAVE". If another chunk stands there, riffEnd
    // stays 0, the chunk loop is not entered and isValid() fails at the end.
    if (metadata.isRF64)
    {
        bool dok = true;
        const bool idOk = in.readId (id);
        const uint32_t size = in.u32le (dok);
        if (idOk && dok && audiofiles::sameId (id, "ds64"))
        {
            // 28 bytes hold three 64-bit values and a 32-bit table length. The first two are read;
            // the seek below steps over the rest, whatever its size.
            if (size < 28)
                refuse (notValid, "", OLV_LOCATION);
            if (in.getPosition() + size > in.getSize())
                refuse (notValid, "truncated \"ds64\" chunk", OLV_LOCATION);
            const int64_t chunkStart = in.getPosition();
            const int64_t riffSize = static_cast<int64_t> (in.u64le (dok));
            dataSize = static_cast<int64_t> (in.u64le (dok));
            riffEnd = saturatingAdd (base, riffSize);
            in.seek (chunkStart + size + (size & 1));
        }
        else if (! idOk || ! dok)
        {
            refuse (notValid, "truncated \"ds64\" chunk", OLV_LOCATION);
        }
    }

    bool fmtSeen = false, dataSeen = false;
    if (in.getPosition() < riffEnd)
    {
        while (! in.isExhausted())
        {
            const int64_t headerStart = in.getPosition();
            bool hok = true;
            const bool idOk = in.readId (id);
            const uint32_t size = in.u32le (hok);
            if (! idOk || ! hok)
            {
                // A few stray bytes after the samples are tolerated, since the audio is already
                // located. Before "data" the same condition means that there is nothing to play,
                // so it is an error.
                if (! dataSeen)
                    refuse (notValid,
                            "truncated chunk header at byte " + StringHelper::toString (static_cast<long long> (headerStart)),
                            OLV_LOCATION);
                break;
            }
            const int64_t chunkStart = in.getPosition();
            // Chunks are padded to an even length: a size of 5 takes 6 bytes. The seek at the end
            // of the loop goes here whatever the handlers read, so a handler may stop early. The
            // sum is 64-bit and may lie past the end of the file, which then ends the loop.
            const int64_t chunkEnd = chunkStart + size + (size & 1);
            // The bytes of the chunk the file actually holds.
            const int64_t held = std::min<int64_t> (size, in.remaining());

            if (audiofiles::sameId (id, "fmt "))
            {
                fmtSeen = true;
                // 16 bytes are the fields common to every encoding. Unlike the text chunks, a
                // format chunk cut off by the end of the file is refused, not read in part.
                if (size < 16 || chunkStart + size > in.getSize())
                    refuse (notValid, "truncated \"fmt \" chunk", OLV_LOCATION);
                bool fok = true;
                const uint16_t formatTag = in.u16le (fok);
                // Read as signed, so 0xFFFF becomes -1 and fails the range check. That check must
                // stay ahead of the code below, which divides by channels and multiplies by it.
                const int channels = static_cast<int16_t> (in.u16le (fok));
                const int32_t rate = static_cast<int32_t> (in.u32le (fok));
                const int32_t bytesPerSecond = static_cast<int32_t> (in.u32le (fok));
                in.u16le (fok); // block align
                int bits = static_cast<int16_t> (in.u16le (fok));
                if (channels < 1 || channels > audiofilelimits::maxChannels)
                    refuse (notValid, "unsupported number of channels (" + StringHelper::toString (channels) + ")",
                            OLV_LOCATION);
                metadata.numChannels = static_cast<uint32_t> (channels);
                metadata.sampleRate = rate;
                // The cast turns a negative size into a huge one, so a single comparison covers
                // both ends. 24 bits in 2 channels give 48 >> 3 = 6 bytes per frame.
                if (static_cast<uint32_t> (bits) <= 64)
                {
                    bytesPerFrame = static_cast<int32_t> ((static_cast<uint32_t> (bits) * static_cast<uint32_t> (channels)) >> 3);
                }
                else if (rate != 0)
                {
                    // With an implausible sample size the frame is derived from the byte rate:
                    // 176400 bytes per second at 44100 Hz give 4 bytes, and 4 * 8 / 2 channels
                    // give 16 bits. The result still has to pass the sample size check.
                    bytesPerFrame = bytesPerSecond / rate;
                    bits = static_cast<int> (static_cast<uint32_t> (bytesPerFrame) * 8u / static_cast<uint32_t> (channels));
                }
                else
                {
                    // Nothing to derive from; 0 bits are refused by the sample size check below.
                    bytesPerFrame = 0;
                    bits = 0;
                }
                metadata.bitsPerSample = bits;

                // Any encoding but integer PCM and float is refused here,
                // before anything is sized from the header.
                uint32_t refusedTag = 0;
                bool accepted = true;
                metadata.usesFloatingPointData = false;
                ambisonicBFormat = false;
                if (formatTag == 3)
                {
                    metadata.usesFloatingPointData = true;
                }
                else if (formatTag == extensibleTag)
                {
                    // 16 common bytes, 2 for the extension size, 2 for the valid bits, 4 for the
                    // channel mask and 16 for the GUID make 40.
                    if (size < 40)
                    {
                        accepted = false;
                        refusedTag = extensibleTag;
                    }
                    else
                    {
                        in.u16le (fok); // extension size
                        // Read to advance the position and then dropped: samples are converted at
                        // their container size, so 24 valid bits in a 32-bit container are read as
                        // 32 bits.
                        in.u16le (fok); // valid bits
                        in.u32le (fok); // channel mask
                        Guid g;
                        g.a = in.u32le (fok);
                        g.b = in.u16le (fok);
                        g.c = in.u16le (fok);
                        in.read (g.d, 8);
                        if (g == floatGuid)
                            metadata.usesFloatingPointData = true;
                        else if (g == ambisonicPcmGuid)
                            ambisonicBFormat = true;
                        else if (! (g == pcmGuid))
                        {
                            accepted = false;
                            refusedTag = tagOf (g);
                        }
                    }
                }
                else if (formatTag != 1)
                {
                    accepted = false;
                    refusedTag = formatTag;
                }

                if (! accepted)
                    refuse (notValid,
                            "unsupported WAV encoding (format tag " + StringHelper::toString (refusedTag) + ")",
                            OLV_LOCATION);
                // Comes after the encoding is settled because the accepted sizes depend on it:
                // float allows 32 bits alone, integer 8, 16, 24 or 32.
                if (! audiofilelimits::isAcceptedSampleSize (bits, metadata.usesFloatingPointData))
                    refuse (notValid, "unsupported sample size (" + StringHelper::toString (bits) + " bits)",
                            OLV_LOCATION);
            }
            else if (audiofiles::sameId (id, "data"))
            {
                dataSeen = true;
                // For RF64 and BW64 the size from "ds64" stays in force, as the 32-bit field
                // cannot express a large one.
                if (! metadata.isRF64)
                    dataSize = size;
                dataStart = chunkStart;
                // A negative size (unknown in some RF64 writers) stands for
                // the rest of the file; the clamp below sets it.
                const uint64_t bytes = static_cast<uint64_t> (dataSize);
                // The division is unsigned, so a size of -1 counts as 2^64 - 1 bytes. With 1 byte
                // per frame that quotient exceeds int64_t, hence the limit before the cast.
                metadata.lengthInSamples =
                    bytesPerFrame > 0 ? static_cast<int64_t> (std::min<uint64_t> (bytes / static_cast<uint32_t> (bytesPerFrame),
                                                                                  std::numeric_limits<int64_t>::max()))
                                      : 0;
            }
            else if (audiofiles::sameId (id, "bext"))
            {
                // Sized by held, not by the claimed size, so a short file with a huge size field
                // does not cause a huge allocation.
                std::vector<uint8_t> bytes (static_cast<std::size_t> (held));
                in.read (bytes.data(), held);
                BroadcastExtension bext;
                const uint8_t* p = bytes.data();
                const int64_t n = held;
                // A field counts only when it lies wholly inside the held bytes: the time
                // reference at 338 with width 8 needs at least 346.
                auto has = [n] (int64_t offset, int64_t width) { return offset + width <= n; };
                StringDictionary texts (true);
                // Copies one fixed-width field and records its text. A missing field still sets
                // its key, with an empty text, because the reordering below looks up each key
                // without checking that it was found.
                auto textField = [&] (const char* key, char* field, int64_t offset, int64_t width) {
                    if (has (offset, width))
                    {
                        std::memcpy (field, p + offset, static_cast<std::size_t> (width));
                        texts.set (key, String (field, static_cast<std::size_t> (width)));
                    }
                    else
                    {
                        texts.set (key, String());
                    }
                };
                textField ("bwav description", bext.description, 0, 256);
                textField ("bwav originator", bext.originator, 256, 32);
                textField ("bwav originator ref", bext.originatorRef, 288, 32);
                textField ("bwav origination date", bext.originationDate, 320, 10);
                textField ("bwav origination time", bext.originationTime, 330, 8);
                if (has (338, 8))
                {
                    bext.timeRefLow = le32 (p + 338);
                    bext.timeRefHigh = le32 (p + 342);
                    const uint64_t t = (static_cast<uint64_t> (bext.timeRefHigh) << 32) | bext.timeRefLow;
                    texts.set ("bwav time reference", StringHelper::toString (static_cast<long long> (t)));
                }
                else
                {
                    texts.set ("bwav time reference", String());
                }
                if (has (348, 64))
                {
                    std::memcpy (bext.umid, p + 348, 64);
                    String umid;
                    // Decimal values are joined without separator or padding, so bytes 1 and 23
                    // give "123" and the bytes cannot be recovered from the text.
                    for (uint8_t b : bext.umid)
                        umid += StringHelper::toString (static_cast<unsigned> (b));
                    texts.set ("bwav smpte umid", umid);
                }
                else
                {
                    texts.set ("bwav smpte umid", String());
                }
                if (has (346, 2))
                {
                    bext.version = static_cast<uint16_t> (p[346] | (p[347] << 8));
                    texts.set ("bwav bwf version", StringHelper::toString (static_cast<unsigned> (bext.version)));
                }
                else
                {
                    texts.set ("bwav bwf version", String());
                }
                // The fixed part of the chunk ends at byte 602; what follows, of whatever length,
                // is the coding history.
                if (n > 602)
                    bext.codingHistory.assign (reinterpret_cast<const char*> (p + 602), static_cast<std::size_t> (n - 602));
                texts.set ("bwav coding history", bext.codingHistory);

                // Keys in their documented order.
                static const char* const order[] = { "bwav description",      "bwav originator",
                                                     "bwav originator ref",   "bwav origination date",
                                                     "bwav origination time", "bwav time reference",
                                                     "bwav smpte umid",       "bwav bwf version",
                                                     "bwav coding history" };
                StringDictionary ordered (true);
                // A key added to order must also be set in texts on every path above, or indexOf()
                // has no valid index to give.
                for (const char* key : order)
                    ordered.set (key, texts.getAllValues()[static_cast<std::size_t> (texts.indexOf (key))]);
                broadcastTexts = ordered;
                metadata.hasBroadcastExtension = true;
            }
            else if (audiofiles::sameId (id, "axml"))
            {
                String text (static_cast<std::size_t> (held), '\0');
                in.read (&text[0], held);
                axml.swap (text);
            }
            else if (audiofiles::sameId (id, "chna"))
            {
                ChannelAllocation allocation;
                bool cok = true;
                allocation.numTracks = in.u16le (cok);
                allocation.numUids = in.u16le (cok);
                // Counts whole 40-byte entries after the 4 bytes of counters, so a 44-byte chunk
                // gives one. The smaller of the claimed and held counts is used, and a chunk under
                // 4 bytes ends at 0 through the lower clamp. numUids is stored but does not steer
                // the loop.
                int64_t entries = (static_cast<int64_t> (size) - 4) / 40;
                entries = std::min<int64_t> (entries, (held - 4) / 40);
                entries = std::max<int64_t> (0, std::min<int64_t> (entries, 65535));
                for (int64_t e = 0; e < entries; ++e)
                {
                    uint8_t entry[40];
                    in.read (entry, 40);
                    // Entry layout: track index at 0 (2 bytes), uid at 2 (12), track reference at
                    // 14 (14), pack reference at 28 (11). Byte 39 is not used. The four lists grow
                    // together, so one index addresses the same entry in each.
                    allocation.trackIndices.push_back (static_cast<uint16_t> (entry[0] | (entry[1] << 8)));
                    allocation.uids.push_back (fullWidthOrEmpty (reinterpret_cast<const char*> (entry + 2), 12));
                    allocation.trackRefs.push_back (fullWidthOrEmpty (reinterpret_cast<const char*> (entry + 14), 14));
                    allocation.packRefs.push_back (fullWidthOrEmpty (reinterpret_cast<const char*> (entry + 28), 11));
                }
                channelAllocation = std::move (allocation);
            }
            // "smpl", "inst", "INST", "cue ", "LIST", "acid" and unknown
            // chunks (empty ones included) are skipped.

            in.seek (chunkEnd);
            // Bytes beyond the size stated by the RIFF header or "ds64" are not parsed as chunks,
            // even if the file goes on.
            if (in.getPosition() >= riffEnd)
                break;
        }
    }
    (void) fmtSeen;

    // Only whole frames between the data start and the end of the file.
    if (dataSeen && bytesPerFrame > 0)
    {
        // With data at byte 44 and 4 bytes per frame, a 1048-byte file holds 1004 / 4 = 251
        // frames; a header that promises 300 is cut to 251. A trailing partial frame is dropped by
        // the division.
        const int64_t present = in.getSize() > dataStart ? (in.getSize() - dataStart) / bytesPerFrame : 0;
        metadata.lengthInSamples = std::max<int64_t> (0, std::min (metadata.lengthInSamples, present));
    }
    else
    {
        metadata.lengthInSamples = 0;
    }

    // Catches what the walk lets through, such as a file without "fmt " or a sample rate of 0 or
    // below. A length of 0 is not refused.
    if (! isValid())
        refuse (notValid, "", OLV_LOCATION);
}

bool WavFileReader::readSamples (int32_t* const* destChannels, int64_t numSamples, int64_t fileStartSample)
{
    // The flag true selects unsigned 8-bit samples, as WAV stores them; it matters for that size
    // alone. readBuffer is a member shared between calls, so two reads on one reader must not
    // overlap.
    return readBlocks (destChannels, numSamples, fileStartSample, readBuffer,
                       audioconverters::littleEndian (metadata.bitsPerSample, true));
}

} // namespace olv
