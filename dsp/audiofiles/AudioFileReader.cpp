/*
 * Holds what the file readers share: choosing a reader for a file, reading into float buffers and
 * decoding interleaved bytes. A call to read checks its ranges and calls the format's readSamples,
 * which can hand its converter to readBlocks; that writes 32-bit words into the float storage, and
 * read then scales integer words to floats in place. readIntoChannel goes through read block by
 * block to extract one channel. The stream position, destTable and scratch belong to the reader,
 * so calls on one reader must not overlap.
 */
#include "dsp/audiofiles/AudioFileReader.h"

#include "dsp/audiofiles/AiffFileReader.h"
#include "dsp/audiofiles/MP3FileReader.h"
#include "dsp/audiofiles/WavFileReader.h"
#include "dsp/common/Exception.h"
#include "dsp/files/FileReader.h"
#include "dsp/text/StringHelper.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace olv
{
// The marker list holds owning raw pointers, which are released here.
AudioFilesMetadata::~AudioFilesMetadata()
{
    for (auto*& m : markers)
    {
        delete m;
        m = nullptr;
    }
}

// Stores a heap copy, so the caller's marker need not outlive the call.
void AudioFilesMetadata::addMarker (const Marker& marker)
{
    Marker* copy = nullptr;
    try
    {
        copy = new Marker (marker);
        markers.push_back (copy);
    }
    catch (...)
    {
        // If push_back fails, the copy is not in the list yet and must be freed here; if new
        // itself failed, the pointer is still null and delete does nothing.
        delete copy;
        OLV_THROW ("out of memory");
    }
}

AudioFilesManager::~AudioFilesManager() = default;

AudioFileReader::AudioFileReader (const File& file)
    : input (new FileReader (file)), path (file.getFullPathName())
{
}

// Takes a stream in place of a file; the name serves as the path in the messages built by refuse.
AudioFileReader::AudioFileReader (InputStream* ownedInput, const String& name)
    : input (ownedInput), path (name)
{
}

AudioFileReader::~AudioFileReader() = default;

// Does not return: callers rely on the exception to abandon the header. The text has the form file
// "p" + what, followed by a colon and the reason if there is one.
void AudioFileReader::refuse (const char* what, const String& reason, const SourceLocation& location) const
{
    String message = "file " + StringHelper::quoted (path) + what;
    if (! reason.empty())
        message += ": " + reason;
    throw Exception (message, location);
}

// Readers must replace the format name "unknown" and fill in rate, sample size and channels to
// pass. The length is not tested, so a file with no frames can be valid.
bool AudioFileReader::isValid() const noexcept
{
    return metadata.formatName != "unknown" && metadata.sampleRate > 0.0 && metadata.bitsPerSample != 0
           && metadata.numChannels != 0;
}

// The first four bytes take precedence over the extension: a file that starts with RIFF counts as
// WAV even if it is named .mp3. The extension decides when the bytes match none of the known ids.
String AudioFileReader::getFileType (const File& file)
{
    // The inner scope closes the file before the function goes on, so it is not still open here
    // when createReader opens it again.
    char magic[4] = {};
    {
        FileReader reader (file);
        // A file shorter than four bytes may have filled part of the array; clearing it makes the
        // id comparisons fail and leaves the choice to the extension.
        if (reader.read (magic, 4) != 4)
            std::memset (magic, 0, sizeof (magic));
    }
    const String m (magic, 4);
    if (m == "FORM")
        return "AIFF File";
    if (m == "RIFF" || m == "RF64" || m == "BW64")
        return "WAV File";

    String ext = file.getExtension();
    StringHelper::toLowerCaseInPlace (ext);
    if (ext == ".aiff" || ext == ".aif")
        return "AIFF File";
    if (ext == ".wav" || ext == ".bwf" || ext == ".bw64" || ext == ".amb" || ext == ".uhj")
        return "WAV File";
    if (ext == ".mp3")
        return "MP3 File";
    return "unknown";
}

// Returns a new object that the caller owns, or null for an empty path. A missing file or an
// unknown type throws, and so can the constructor of the chosen reader.
AudioFileReader* AudioFileReader::createReader (const File& file)
{
    if (file.getFullPathName().empty())
        return nullptr;
    if (! file.existsAsFile())
        throw exceptions::NoSuchFile (file.getFullPathName(), OLV_LOCATION);

    const String type = getFileType (file);
    if (type == "AIFF File")
        return new AiffFileReader (file);
    if (type == "WAV File")
        return new WavFileReader (file);
    if (type == "MP3 File")
        return new MP3FileReader (file);
    OLV_THROW ("File " + StringHelper::quoted (file.getFullPathName()) + " is not a valid audio file.");
}

// Fills the first numChannels channels of the buffer and leaves further ones untouched. It returns
// false without writing when the arguments do not fit; a false result from readSamples still
// leaves converted floats behind.
bool AudioFileReader::read (AudioBufferBase<float>& buffer, std::size_t destStartSample, std::size_t numSamples,
                            std::size_t fileStartSample)
{
    if (numSamples == 0)
        return true;
    const std::size_t bufferSamples = buffer.getNumSamples();
    // Subtracting after the first test avoids an overflow in destStartSample + numSamples. With
    // 100 samples and a start of 60, 50 is refused because only 40 remain.
    if (destStartSample > bufferSamples || numSamples > bufferSamples - destStartSample)
        return false;
    const uint32_t numFileChannels = metadata.numChannels;
    if (numFileChannels > buffer.getNumChannels() || numFileChannels == 0)
        return false;
    // Keeps the total sample count within size_t and makes the conversion of numSamples to int64_t
    // below exact.
    if (numSamples > std::numeric_limits<std::size_t>::max() / numFileChannels
        || numSamples > static_cast<std::size_t> (std::numeric_limits<int64_t>::max()))
        return false;

    try
    {
        destTable.resize (numFileChannels);
    }
    catch (...)
    {
        OLV_THROW ("out of memory");
    }
    // A missing channel stays null in the table instead of becoming null plus an offset; the
    // converters and the scaling loop skip such entries.
    for (uint32_t c = 0; c < numFileChannels; ++c)
        destTable[c] = buffer.getChannel (c) != nullptr ? buffer.getChannel (c) + destStartSample : nullptr;

    // A file position beyond every frame reads as zeros.
    const int64_t start = fileStartSample > static_cast<std::size_t> (std::numeric_limits<int64_t>::max())
                              ? std::numeric_limits<int64_t>::max()
                              : static_cast<int64_t> (fileStartSample);

    // The readers write 32-bit words into the float storage.
    static_assert (sizeof (float) == sizeof (int32_t), "32-bit samples");
    const bool complete =
        readSamples (reinterpret_cast<int32_t* const*> (destTable.data()), static_cast<int64_t> (numSamples), start);

    // Also after a failed read: the buffer holds floats, never raw words.
    if (! metadata.usesFloatingPointData)
    {
        // Dividing by 2^31 maps the lowest word to -1.0 and 0x40000000 to 0.5. The highest word
        // rounds up to 2^31 as a float and gives 1.0.
        const float scale = 1.0f / 2147483648.0f;
        for (uint32_t c = 0; c < numFileChannels; ++c)
        {
            float* p = destTable[c];
            if (p == nullptr)
                continue;
            for (std::size_t i = 0; i < numSamples; ++i)
            {
                int32_t v;
                // The word lies in float storage; copying its bytes avoids reading a float object
                // through an int pointer.
                std::memcpy (&v, p + i, sizeof (v));
                p[i] = static_cast<float> (v) * scale;
            }
        }
    }
    return complete;
}

// Decodes all file channels into scratch, because read needs a buffer with at least as many
// channels as the file, and copies out the wanted one. On failure the blocks finished before stay
// in the destination.
bool AudioFileReader::readIntoChannel (AudioBufferBase<float>& buffer, unsigned destChannel,
                                       std::size_t destStartSample, std::size_t numSamples, unsigned sourceChannel,
                                       std::size_t fileStartSample)
{
    if (destChannel >= buffer.getNumChannels() || sourceChannel >= metadata.numChannels)
        return false;
    const std::size_t bufferSamples = buffer.getNumSamples();
    if (destStartSample > bufferSamples || numSamples > bufferSamples - destStartSample)
        return false;
    float* dest = buffer.getChannel (destChannel);
    if (dest == nullptr)
        return false;

    // Limits the scratch memory: 32 channels of 65536 floats take 8 MiB, and files with more
    // channels use shorter blocks. A request for 150000 samples from a stereo file runs as 65536,
    // 65536 and 18928.
    const std::size_t blockSize = metadata.numChannels <= 32 ? 65536 : 8192;
    std::size_t done = 0;
    while (done < numSamples)
    {
        const std::size_t count = std::min (blockSize, numSamples - done);
        scratch.resize (metadata.numChannels, count);
        // Saturates instead of wrapping around, since a wrapped position would return samples from
        // the start of the file.
        const std::size_t position = fileStartSample > std::numeric_limits<std::size_t>::max() - done
                                         ? std::numeric_limits<std::size_t>::max()
                                         : fileStartSample + done;
        if (! read (scratch, 0, count, position))
            return false;
        std::memcpy (dest + destStartSample + done, scratch.getChannel (sourceChannel), count * sizeof (float));
        done += count;
    }
    return true;
}

// Decodes the frames that exist and zeroes the rest of the request. Reading past the end is not a
// failure; false means the stream delivered fewer bytes than the header implied. destChannels
// needs numChannels entries, of which some may be null.
bool AudioFileReader::readBlocks (int32_t* const* destChannels, int64_t numSamples, int64_t fileStartSample,
                                  uint8_t* readBuffer, Converter convert)
{
    const uint32_t numChannels = metadata.numChannels;
    const int64_t length = metadata.lengthInSamples;
    int64_t available = 0;
    // With 1000 frames in the file, a request for 300 from 900 has 100 available and the other 200
    // are zeroed. A negative start has none.
    if (fileStartSample >= 0 && fileStartSample < length)
        available = std::min (numSamples, length - fileStartSample);

    bool complete = true;
    if (available > 0 && bytesPerFrame > 0 && convert != nullptr)
    {
        input->setPosition (dataStart + static_cast<int64_t> (bytesPerFrame) * fileStartSample);
        // Whole frames only, so no frame is split between passes. A frame must fit into
        // readBufferSize, or the loop would not advance.
        const int framesPerPass = readBufferSize / bytesPerFrame;
        int64_t done = 0;
        while (done < available)
        {
            const int frames = static_cast<int> (std::min<int64_t> (framesPerPass, available - done));
            const int64_t bytes = static_cast<int64_t> (frames) * bytesPerFrame;
            int64_t got = input->read (readBuffer, bytes);
            if (got < 0)
                got = 0;
            if (got < bytes)
            {
                // The file is shorter than its header promised when it was opened.
                std::memset (readBuffer + got, 0, static_cast<std::size_t> (bytes - got));
                complete = false;
            }
            convert (destChannels, done, numChannels, readBuffer, numChannels, frames);
            done += frames;
        }
    }
    else
    {
        // Nothing was decoded, so the fill below must cover the whole request.
        available = 0;
    }

    if (available < numSamples)
        for (uint32_t c = 0; c < numChannels; ++c)
            if (destChannels[c] != nullptr)
                std::memset (destChannels[c] + available, 0,
                             static_cast<std::size_t> (numSamples - available) * sizeof (int32_t));
    return complete;
}

namespace
{
// Copies the bits through memcpy, as the destination may really be float storage and v may exceed
// the int32_t range.
inline void store (int32_t* p, uint32_t v) noexcept
{
    int32_t s;
    std::memcpy (&s, &v, sizeof (s));
    std::memcpy (p, &s, sizeof (s));
}

// Each converter turns byte b of a sample (most significant first for big
// endian) into a full-range 32-bit word.
template <int Bytes, bool BigEndian, bool Unsigned8>
void convertFrames (int32_t* const* dest, int64_t destOffset, uint32_t numDestChannels, const uint8_t* source,
                    uint32_t numSourceChannels, int numFrames)
{
    // Source samples are interleaved: channel c starts c samples into the first frame, and the
    // pointer moves on by one whole frame each time.
    const std::size_t frameBytes = static_cast<std::size_t> (Bytes) * numSourceChannels;
    for (uint32_t c = 0; c < numDestChannels; ++c)
    {
        int32_t* d = dest[c];
        if (d == nullptr)
            continue;
        d += destOffset;
        // Destination channels the source does not have are zeroed.
        if (c >= numSourceChannels)
        {
            std::memset (d, 0, static_cast<std::size_t> (numFrames) * sizeof (int32_t));
            continue;
        }
        const uint8_t* s = source + static_cast<std::size_t> (Bytes) * c;
        for (int i = 0; i < numFrames; ++i, s += frameBytes)
        {
            uint32_t v = 0;
            for (int b = 0; b < Bytes; ++b)
            {
                const uint32_t byte = BigEndian ? s[b] : s[Bytes - 1 - b];
                v = (v << 8) | byte;
            }
            // Moves the sample to the top of the word, so different sample sizes share one full
            // scale. Little-endian bytes 01 02 03 give 0x030201 and then 0x03020100; four-byte
            // samples are not shifted.
            v <<= 8 * (4 - Bytes);
            if (Bytes == 1 && Unsigned8)
                v ^= 0x80000000u; // (value - 128) << 24
            store (d + i, v);
        }
    }
}
} // namespace

namespace audioconverters
{
// Returns null for other sample sizes, which readBlocks answers with zeros. Eight-bit samples are
// treated as signed.
AudioFileReader::Converter bigEndian (int bits)
{
    switch (bits)
    {
        case 8: return &convertFrames<1, true, false>;
        case 16: return &convertFrames<2, true, false>;
        case 24: return &convertFrames<3, true, false>;
        case 32: return &convertFrames<4, true, false>;
        default: return nullptr;
    }
}

// The unsigned8 flag matters for 8 bits alone: there 0x80 becomes 0 and 0xFF becomes 0x7F000000.
// Wider samples are signed either way.
AudioFileReader::Converter littleEndian (int bits, bool unsigned8)
{
    switch (bits)
    {
        case 8: return unsigned8 ? &convertFrames<1, false, true> : &convertFrames<1, false, false>;
        case 16: return &convertFrames<2, false, false>;
        case 24: return &convertFrames<3, false, false>;
        case 32: return &convertFrames<4, false, false>;
        default: return nullptr;
    }
}
} // namespace audioconverters

} // namespace olv
