#include "dsp/audiofiles/MP3FileReader.h"

#include "dsp/common/Exception.h"
#include "dsp/text/StringHelper.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace olv
{
namespace
{
const char* const notValid = " is not a valid MP3 file";

/** JUCE's view of the reader's input. Does not own it. */
class StreamAdapter : public juce::InputStream
{
public:
    explicit StreamAdapter (olv::InputStream& in) : source (in) {}

    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return source.isExhausted(); }
    int read (void* dest, int numBytes) override
    {
        if (numBytes <= 0)
            return 0;
        const int64_t got = source.read (dest, numBytes);
        return got > 0 ? static_cast<int> (got) : 0;
    }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition (juce::int64 p) override { return source.setPosition (p); }

private:
    olv::InputStream& source;
};

/** What a frame header tells. */
struct FrameHeader
{
    bool valid = false;
    int samplesPerFrame = 0;
    int frameBytes = 0; ///< 0 for free-format frames
    bool intensityStereo = false; ///< Layer III joint stereo with intensity coding
    int layer = 0;
};

FrameHeader parseHeader (const uint8_t* p) noexcept
{
    static const int bitRates[2][3][16] = {
        // MPEG-1: layers I, II, III
        { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0 },
          { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0 },
          { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 } },
        // MPEG-2 and 2.5
        { { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0 },
          { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 },
          { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 } }
    };
    static const int rates[4][3] = { { 11025, 12000, 8000 }, { 0, 0, 0 }, { 22050, 24000, 16000 }, { 44100, 48000, 32000 } };

    FrameHeader f;
    const uint32_t h = (static_cast<uint32_t> (p[0]) << 24) | (static_cast<uint32_t> (p[1]) << 16)
                       | (static_cast<uint32_t> (p[2]) << 8) | p[3];
    if ((h & 0xFFE00000u) != 0xFFE00000u)
        return f;
    // The headers JUCE's decoder accepts: the reserved version counts as
    // MPEG-2.5 there, and emphasis 2 is refused.
    int version = (h >> 19) & 3; // 3: MPEG-1, 2: MPEG-2, 0 (and 1): MPEG-2.5
    if (version == 1)
        version = 0;
    const int layerBits = (h >> 17) & 3; // 3: I, 2: II, 1: III
    const int bitRateIndex = (h >> 12) & 15;
    const int rateIndex = (h >> 10) & 3;
    if (layerBits == 0 || bitRateIndex == 15 || rateIndex == 3 || (h & 3) == 2)
        return f;
    const int layer = 4 - layerBits;
    const bool mpeg1 = version == 3;
    const int rate = rates[version][rateIndex];
    const int padding = (h >> 9) & 1;
    const int mode = (h >> 6) & 3;
    const int modeExtension = (h >> 4) & 3;
    const int bitRate = bitRates[mpeg1 ? 0 : 1][layer - 1][bitRateIndex] * 1000;
    f.valid = true;
    f.layer = layer;
    f.intensityStereo = layer == 3 && mode == 1 && (modeExtension & 1) != 0;
    if (layer == 1)
    {
        f.samplesPerFrame = 384;
        f.frameBytes = bitRate > 0 ? (12 * bitRate / rate + padding) * 4 : 0;
    }
    else if (layer == 2 || mpeg1)
    {
        f.samplesPerFrame = 1152;
        f.frameBytes = bitRate > 0 ? 144 * bitRate / rate + padding : 0;
    }
    else
    {
        f.samplesPerFrame = 576;
        f.frameBytes = bitRate > 0 ? 72 * bitRate / rate + padding : 0;
    }
    return f;
}

/** Random access to the input through one 64 KiB window. */
class ByteWindow
{
public:
    explicit ByteWindow (olv::InputStream& in) : stream (in), size (std::max<int64_t> (0, in.getTotalLength())) {}

    int64_t getSize() const noexcept { return size; }

    /** Copies n bytes at p (n at most 16); false past the end. */
    bool get (int64_t p, uint8_t* dest, int n)
    {
        if (p < 0 || p + n > size)
            return false;
        if (p < start || p + n > start + filled)
        {
            start = p;
            stream.setPosition (p);
            const int64_t got = stream.read (block, static_cast<int64_t> (sizeof (block)));
            filled = got > 0 ? got : 0;
            if (p + n > start + filled)
                return false;
        }
        std::memcpy (dest, block + (p - start), static_cast<std::size_t> (n));
        return true;
    }

private:
    olv::InputStream& stream;
    int64_t size;
    int64_t start = 0;
    int64_t filled = 0;
    uint8_t block[1 << 16];
};

/** Where the stream starts after an ID3v2 tag (skipped as JUCE's reader
    skips it). */
int64_t streamStart (ByteWindow& w)
{
    uint8_t tag[10];
    if (w.get (0, tag, 10) && tag[0] == 'I' && tag[1] == 'D' && tag[2] == '3' && tag[3] != 0xFF
        && ((tag[6] | tag[7] | tag[8] | tag[9]) & 0x80) == 0)
        return 10 + ((static_cast<int64_t> (tag[6]) << 21) | (tag[7] << 14) | (tag[8] << 7) | tag[9]);
    return 0;
}

/** JUCE's Layer III decoder writes past its spectrum buffers on some
    intensity-stereo frames. Such frames are looked for where the decoder
    would meet them: along the chain of frames from the first header (with a
    byte-wise search where the chain breaks), and anywhere a header is
    followed by another at its frame length. The walk accepts the headers
    the decoder accepts, so that it meets the frames the decoder meets. */
bool hasIntensityStereoFrame (ByteWindow& w, int64_t from)
{
    uint8_t h[4], next[4];
    int64_t p = from;
    int layer = 0; // the decoder keeps to the layer of its first frame
    while (w.get (p, h, 4))
    {
        const FrameHeader f = parseHeader (h);
        const bool accepted = f.valid && (layer == 0 || f.layer == layer);
        if (accepted && f.intensityStereo)
            return true;
        if (accepted)
            layer = f.layer;
        p += accepted && f.frameBytes > 0 ? f.frameBytes : 1;
    }
    for (p = from; w.get (p, h, 4); ++p)
    {
        const FrameHeader f = parseHeader (h);
        if (f.valid && f.intensityStereo && f.frameBytes > 0 && w.get (p + f.frameBytes, next, 4)
            && parseHeader (next).valid)
            return true;
    }
    return false;
}

/** The first header after the tag, searched within 64 KiB. */
FrameHeader findFirstFrame (ByteWindow& w, int64_t from, int64_t& position)
{
    uint8_t h[4];
    for (int64_t p = from; p < from + (1 << 16) && w.get (p, h, 4); ++p)
    {
        const FrameHeader f = parseHeader (h);
        if (f.valid)
        {
            position = p;
            return f;
        }
    }
    position = -1;
    return FrameHeader();
}

// Longest single request to JUCE's reader, which counts in int.
constexpr int64_t maxDecoderRequest = 1 << 28;
} // namespace

struct MP3FileReader::Decoder
{
    juce::MP3AudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader;
    float drop[2][1152];
};

MP3FileReader::MP3FileReader (const File& file) : AudioFileReader (file)
{
    open();
}

MP3FileReader::MP3FileReader (InputStream* ownedInput, const String& name) : AudioFileReader (ownedInput, name)
{
    open();
}

MP3FileReader::~MP3FileReader()
{
    // JUCE's reader deletes its adapter; the input itself goes with the base.
    decoder.reset();
}

void MP3FileReader::open()
{
    metadata.usesFloatingPointData = false;
    metadata.formatName = "MP3 File";

    int64_t firstPosition = -1;
    FrameHeader first;
    {
        std::unique_ptr<ByteWindow> window (new ByteWindow (*input));
        const int64_t from = streamStart (*window);
        first = findFirstFrame (*window, from, firstPosition);
        if (firstPosition < 0)
            refuse (notValid, "", OLV_LOCATION);
        if (hasIntensityStereoFrame (*window, from))
            refuse (notValid, "intensity stereo is not supported", OLV_LOCATION);
    }
    samplesPerFrame = first.samplesPerFrame;

    decoder.reset (new Decoder());
    input->setPosition (0);
    decoder->reader.reset (decoder->format.createReaderFor (new StreamAdapter (*input), true));
    if (decoder->reader == nullptr)
        refuse (notValid, "", OLV_LOCATION);

    const juce::AudioFormatReader& r = *decoder->reader;
    metadata.bitsPerSample = 32;
    metadata.usesFloatingPointData = true;
    metadata.sampleRate = r.sampleRate;
    metadata.numChannels = r.numChannels;

    // JUCE counts 1152 samples in every frame.
    int64_t frames = r.lengthInSamples / 1152;
    const int64_t total = input->getTotalLength();
    const int64_t streamBytes = total > firstPosition ? total - firstPosition : 0;
    // No frame is shorter than 24 bytes: a larger count (a VBR header's) is
    // not believed.
    if (frames > streamBytes / 24 && first.frameBytes > 0)
        frames = streamBytes / first.frameBytes;
    metadata.lengthInSamples = std::max<int64_t> (0, frames) * samplesPerFrame;

    if (! isValid() || metadata.numChannels > 2)
        refuse (notValid, "", OLV_LOCATION);
}

bool MP3FileReader::decode (int32_t* const* dest, int64_t numSamples, int64_t start)
{
    juce::AudioFormatReader& r = *decoder->reader;
    const int numDest = static_cast<int> (std::min<uint32_t> (metadata.numChannels, 2));
    int* dropTable[2] = { reinterpret_cast<int*> (decoder->drop[0]), reinterpret_cast<int*> (decoder->drop[1]) };

    // A read that does not continue the last one is positioned here:
    // decoding goes on from a position whose first sample is known (the
    // current one, or the start of the stream) and the samples before the
    // target are dropped. JUCE's own seek is not used: it assumes 1152
    // samples a frame and restarts the decoder without its bit reservoir and
    // overlap, so its samples differ from those of a continuous read.
    if (start != currentPosition)
    {
        int64_t position = 0;
        if (currentPosition >= 0 && currentPosition < start)
            position = currentPosition;
        while (position < start)
        {
            const int n = static_cast<int> (std::min<int64_t> (1152, start - position));
            if (! r.readSamples (dropTable, 2, 0, position, n))
            {
                currentPosition = -1;
                for (int c = 0; c < numDest; ++c)
                    if (dest[c] != nullptr)
                        std::memset (dest[c], 0, static_cast<std::size_t> (numSamples) * sizeof (float));
                return false;
            }
            position += n;
        }
        currentPosition = position;
    }

    bool ok = true;
    const bool direct = dest[0] != nullptr;
    int64_t done = 0;
    while (done < numSamples)
    {
        if (direct)
        {
            // JUCE counts in int: long reads go in parts.
            const int n = static_cast<int> (std::min (maxDecoderRequest, numSamples - done));
            int* table[2] = { reinterpret_cast<int*> (dest[0] + done),
                              numDest > 1 && dest[1] != nullptr ? reinterpret_cast<int*> (dest[1] + done) : nullptr };
            ok = r.readSamples (table, numDest, 0, start + done, n) && ok;
            done += n;
        }
        else
        {
            // JUCE always writes the first channel: decode aside.
            const int n = static_cast<int> (std::min<int64_t> (1152, numSamples - done));
            ok = r.readSamples (dropTable, 2, 0, start + done, n) && ok;
            if (numDest > 1 && dest[1] != nullptr)
                std::memcpy (dest[1] + done, decoder->drop[1], static_cast<std::size_t> (n) * sizeof (float));
            done += n;
        }
    }
    currentPosition = ok ? start + numSamples : -1;
    return ok;
}

bool MP3FileReader::readSamples (int32_t* const* destChannels, int64_t numSamples, int64_t fileStartSample)
{
    const uint32_t numChannels = metadata.numChannels;
    auto zeroFrom = [&] (int64_t from) {
        for (uint32_t c = 0; c < numChannels; ++c)
            if (destChannels[c] != nullptr)
                std::memset (destChannels[c] + from, 0, static_cast<std::size_t> (numSamples - from) * sizeof (float));
    };
    if (numSamples <= 0)
        return true;
    if (decoder == nullptr || decoder->reader == nullptr)
    {
        zeroFrom (0);
        return false;
    }

    const int64_t length = metadata.lengthInSamples;
    int64_t available = 0;
    if (fileStartSample >= 0 && fileStartSample < length)
        available = std::min (numSamples, length - fileStartSample);

    bool ok = true;
    if (available > 0 && ! decode (destChannels, available, fileStartSample))
        ok = false; // the decoder set the rest to 0
    if (available < numSamples)
    {
        // Frames past the length: zeros, and the read fails.
        zeroFrom (available);
        return false;
    }
    return ok;
}

} // namespace olv
