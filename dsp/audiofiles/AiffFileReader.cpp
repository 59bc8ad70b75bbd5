/*
 * Parses the chunks of an AIFF or AIFC file into the metadata and decodes its samples. Both
 * constructors run readHeader, which walks the chunks from the FORM header, takes the format from
 * COMM, the data position from SSND and markers from MARK, then limits the length to the bytes
 * that are really there. A header it cannot accept ends in refuse, which throws, so a constructed
 * reader has passed isValid. Afterwards readSamples only picks a byte-order converter and leaves
 * positioning, reading and zero filling to readBlocks of the base class.
 */
#include "dsp/audiofiles/AiffFileReader.h"

#include "dsp/audiofiles/HeaderInput.h"
#include "dsp/common/Exception.h"
#include "dsp/text/StringHelper.h"

#include <algorithm>

namespace olv
{
namespace
{
// Begins with a space because refuse appends it directly to the quoted path.
const char* const notValid = " is not a valid AIFF file";
}

// An exception from readHeader leaves the constructor, so no half-initialised reader reaches the
// caller.
AiffFileReader::AiffFileReader (const File& file) : AudioFileReader (file)
{
    readHeader();
}

AiffFileReader::AiffFileReader (InputStream* ownedInput, const String& name) : AudioFileReader (ownedInput, name)
{
    readHeader();
}

AiffFileReader::~AiffFileReader() = default;

// Reads the sign and exponent from the first two bytes and the top 32 mantissa bits from the next
// four; the last four bytes are ignored.
double AiffFileReader::decodeRate (const uint8_t* e) noexcept
{
    // Refuses negative values and exponents outside 0x4000..0x401C, which keeps the shift below
    // between 2 and 30.
    if ((e[0] & 0x80) != 0 || e[0] != 0x40 || e[1] > 0x1C)
        return 0.0;
    const int exponent = (e[0] << 8) | e[1];
    const uint32_t mantissa = (static_cast<uint32_t> (e[2]) << 24) | (static_cast<uint32_t> (e[3]) << 16)
                              | (static_cast<uint32_t> (e[4]) << 8) | e[5];
    // The shift drops the fraction. For 44100 Hz the exponent is 0x400E and the mantissa
    // 0xAC440000; shifting right by 0x401E - 0x400E = 16 leaves 0xAC44 = 44100.
    return static_cast<double> (mantissa >> (0x401E - exponent));
}

// Chunks may come in different orders, so the flags record what was seen and the length is settled
// after the loop. Setting stop ends the walk without throwing by itself; the closing isValid check
// then decides.
void AiffFileReader::readHeader()
{
    metadata.usesFloatingPointData = false;
    metadata.formatName = "AIFF File";

    audiofiles::HeaderInput in (*input);
    bool ok = true;
    char id[5];
    in.readId (id);
    if (! audiofiles::sameId (id, "FORM"))
        refuse (notValid, "", OLV_LOCATION);
    // The FORM size does not count the eight bytes of the id and the size field themselves.
    const int64_t formEnd = 8 + static_cast<int64_t> (in.u32be (ok));
    in.readId (id);
    if (! audiofiles::sameId (id, "AIFF") && ! audiofiles::sameId (id, "AIFC"))
        refuse (notValid, "", OLV_LOCATION);

    bool fverSeen = false, ssndSeen = false, commSeen = false;
    uint32_t commFrames = 0;
    int64_t ssndEnd = 0;

    while (in.getPosition() < formEnd)
    {
        const int64_t headerStart = in.getPosition();
        if (in.isExhausted())
            break;
        bool headerOk = true;
        const bool idOk = in.readId (id);
        const uint32_t size = in.u32be (headerOk);
        if (! idOk || ! headerOk)
        {
            // Trailing bytes too short for a chunk header are tolerated once the sound chunk is
            // known; before that the file cannot be played and is refused.
            if (! ssndSeen)
                refuse (notValid, "truncated chunk header at byte " + StringHelper::toString (static_cast<long long> (headerStart)),
                        OLV_LOCATION);
            break;
        }
        const int64_t chunkStart = in.getPosition();
        const int64_t chunkEnd = chunkStart + size;
        bool stop = false;

        if (audiofiles::sameId (id, "FVER"))
        {
            fverSeen = true;
            bool fok = true;
            const uint32_t timestamp = in.u32be (fok);
            if (timestamp != 0 && timestamp != 0xA2805140u)
                stop = true;
        }
        else if (audiofiles::sameId (id, "COMM"))
        {
            commSeen = true;
            // The basic fields take 2 + 4 + 2 + 10 = 18 bytes. A larger chunk must also hold the
            // four-byte compression type, so sizes 19 to 21 are refused.
            const int64_t needed = size > 18 ? 22 : 18;
            if (size < needed || chunkEnd > in.getSize())
                refuse (notValid, "truncated \"COMM\" chunk", OLV_LOCATION);
            bool cok = true;
            // Read as signed 16-bit, so a count of 0x8000 or more turns negative and fails the
            // range check below.
            const int channels = static_cast<int16_t> (in.u16be (cok));
            commFrames = in.u32be (cok);
            const int bits = static_cast<int16_t> (in.u16be (cok));
            uint8_t rate[10];
            in.read (rate, 10);
            if (channels < 1 || channels > audiofilelimits::maxChannels)
                refuse (notValid, "unsupported number of channels (" + StringHelper::toString (channels) + ")",
                        OLV_LOCATION);
            metadata.numChannels = static_cast<uint32_t> (channels);
            metadata.bitsPerSample = bits;
            metadata.lengthInSamples = commFrames;
            // Bits to bytes for one frame across the channels: 24 bits in stereo give 48 >> 3 = 6.
            bytesPerFrame = static_cast<int32_t> ((static_cast<uint32_t> (bits) * static_cast<uint32_t> (channels)) >> 3);
            metadata.sampleRate = decodeRate (rate);
            if (metadata.sampleRate <= 0.0)
            {
                stop = true;
            }
            else
            {
                littleEndian = false;
                if (size > 18)
                {
                    char type[5];
                    in.readId (type);
                    if (audiofiles::sameId (type, "sowt"))
                        littleEndian = true;
                    else if (audiofiles::sameId (type, "fl32") || audiofiles::sameId (type, "FL32"))
                        metadata.usesFloatingPointData = true;
                    else if (! audiofiles::sameId (type, "NONE") && ! audiofiles::sameId (type, "twos"))
                    {
                        // A zero rate makes isValid fail, so an unsupported compression type is
                        // refused at the end of the header.
                        metadata.sampleRate = 0.0;
                        stop = true;
                    }
                }
                if (! stop && ! audiofilelimits::isAcceptedSampleSize (bits, metadata.usesFloatingPointData))
                    refuse (notValid, "unsupported sample size (" + StringHelper::toString (bits) + " bits)",
                            OLV_LOCATION);
            }
        }
        else if (audiofiles::sameId (id, "SSND"))
        {
            ssndSeen = true;
            bool sok = true;
            const int32_t offset = static_cast<int32_t> (in.u32be (sok));
            // The chunk begins with two 32-bit fields, so the offset may cover at most size - 8
            // bytes.
            if (size < 8 || offset < 0 || static_cast<int64_t> (offset) > static_cast<int64_t> (size) - 8)
                refuse (notValid, "SSND offset outside its chunk", OLV_LOCATION);
            // The offset field has been read; the 4 steps over the second field, and offset then
            // leads to the first frame.
            dataStart = in.getPosition() + 4 + offset;
            ssndEnd = chunkEnd;
            // A provisional limit, since size still includes the eight field bytes and the offset.
            // If COMM comes later, it sets lengthInSamples again, and the clamp after the loop
            // applies in both orders.
            if (bytesPerFrame > 0)
                metadata.lengthInSamples = std::min<int64_t> (commFrames, size / static_cast<uint32_t> (bytesPerFrame));
            else
                metadata.lengthInSamples = 0;
        }
        else
        {
            if (fverSeen && ssndSeen && commSeen)
                break;
            if (chunkEnd < chunkStart || in.isExhausted())
                break;
            if (audiofiles::sameId (id, "MARK"))
            {
                // Only the records wholly inside the chunk and the file.
                const int64_t end = std::min (chunkEnd, in.getSize());
                bool mok = true;
                const uint16_t count = in.u16be (mok);
                for (uint16_t i = 0; i < count && mok; ++i)
                {
                    // The fixed part of a marker record is 2 bytes of identifier, 4 of position
                    // and 1 of name length.
                    if (in.getPosition() + 7 > end)
                        break;
                    AudioFilesMetadata::Marker marker;
                    marker.identifier = in.u16be (mok);
                    marker.position = in.u32be (mok);
                    uint8_t nameLength = 0;
                    in.read (&nameLength, 1);
                    if (in.getPosition() + nameLength > end)
                        break;
                    // A one-byte length is at most 255, so the name fits; it is not terminated and
                    // is assigned with its length.
                    char name[256];
                    in.read (name, nameLength);
                    marker.name.assign (name, nameLength);
                    // The length byte and the name together are padded to an even size: a
                    // 3-character name fills 4 bytes, a 4-character one fills 5 and is followed by
                    // a pad byte.
                    if (nameLength % 2 == 0)
                        in.seek (in.getPosition() + 1);
                    metadata.addMarker (marker);
                }
            }
        }

        if (stop)
            break;
        // Seeks from the chunk's declared end, so it does not matter how much of the chunk was
        // read. An odd end is rounded up: 39 becomes 40.
        in.seek (chunkEnd + (chunkEnd & 1));
    }

    // Only whole frames that lie inside both the sound chunk and the file.
    if (ssndSeen && bytesPerFrame > 0)
    {
        const int64_t dataEnd = std::min (ssndEnd, in.getSize());
        // Integer division drops a partial last frame: 1003 bytes at 4 bytes per frame count as
        // 250 frames. A data start beyond the end counts as none.
        const int64_t present = dataEnd > dataStart ? (dataEnd - dataStart) / bytesPerFrame : 0;
        metadata.lengthInSamples = std::max<int64_t> (0, std::min (metadata.lengthInSamples, present));
    }
    else
    {
        metadata.lengthInSamples = 0;
    }

    // Catches walks that stopped early or never met a usable COMM chunk. The length is not part of
    // the check, so a file without sound data can still open with 0 samples.
    if (! isValid())
        refuse (notValid, "", OLV_LOCATION);
}

// Passes false because 8-bit samples are signed here. Floating-point samples take the same 32-bit
// converters, which reorder the bytes and keep the bit pattern.
bool AiffFileReader::readSamples (int32_t* const* destChannels, int64_t numSamples, int64_t fileStartSample)
{
    const Converter convert = littleEndian ? audioconverters::littleEndian (metadata.bitsPerSample, false)
                                           : audioconverters::bigEndian (metadata.bitsPerSample);
    return readBlocks (destChannels, numSamples, fileStartSample, readBuffer, convert);
}

} // namespace olv
