#pragma once

// Reading of audio files: the description of an opened file, the reader
// bases, the factory that picks a reader for a file and the two operations
// that copy samples into an audio buffer. The formats are AIFF/AIFC
// (AiffFileReader.h), WAV/BWF/RF64/BW64 (WavFileReader.h) and MP3
// (MP3FileReader.h). Nothing here writes audio files.

#include "dsp/common/Exception.h"
#include "dsp/common/String.h"
#include "dsp/containers/AudioBuffer.h"
#include "dsp/containers/Vector.h"
#include "dsp/files/File.h"
#include "dsp/memory/InputStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace olv
{
/** What a reader learnt from the header of its file. */
class AudioFilesMetadata
{
public:
    /** A named position of the file (AIFF "MARK" chunks). */
    struct Marker
    {
        uint16_t identifier = 0;
        uint32_t position = 0; ///< sample frame
        String name;
    };

    AudioFilesMetadata() = default;
    /** Deletes every marker. */
    virtual ~AudioFilesMetadata();

    AudioFilesMetadata (const AudioFilesMetadata&) = delete;
    AudioFilesMetadata& operator= (const AudioFilesMetadata&) = delete;

    /** Appends a copy of the marker. Throws "out of memory". */
    void addMarker (const Marker& marker);

    double sampleRate = 0.0;
    int32_t bitsPerSample = 0;
    int64_t lengthInSamples = 0; ///< sample frames, never negative
    uint32_t numChannels = 0;
    bool usesFloatingPointData = false;
    String formatName = "unknown";
    bool isRF64 = false;
    bool hasBroadcastExtension = false;
    Vector<Marker*> markers;
};

/** Base of every audio-file class: owns the description of the file. */
class AudioFilesManager
{
public:
    AudioFilesManager() = default;
    virtual ~AudioFilesManager();

    /** The extension of the format, dot included (".wav"). */
    virtual String getDefaultExtension() const = 0;

    const AudioFilesMetadata& getMetadata() const noexcept { return metadata; }

protected:
    AudioFilesMetadata metadata;
};

/** A reader of one opened audio file. One caller at a time (it keeps a read
    position, a scratch buffer and a pointer table). Reading allocates only
    the scratch buffer of readIntoChannel and the pointer table. */
class AudioFileReader : public AudioFilesManager
{
public:
    ~AudioFileReader() override;

    /** A new reader for the file (the caller owns it), null when the path is
        empty. Throws exceptions::NoSuchFile for a missing file (or a folder),
        the file reader's exception when it cannot be opened,
        "File \"p\" is not a valid audio file." for an unknown type and the
        reader's own exception when its header is refused. */
    static AudioFileReader* createReader (const File& file);

    /** "AIFF File", "WAV File", "MP3 File" or "unknown": the first four bytes
        first, then the extension (case-insensitive). Throws as FileReader. */
    static String getFileType (const File& file);

    /** True when the format is known, the rate above 0, the sample size and
        the channel count not 0. */
    bool isValid() const noexcept;

    double getSampleRate() const noexcept { return metadata.sampleRate; }
    int32_t getBitsPerSample() const noexcept { return metadata.bitsPerSample; }
    /** Number of sample frames (one sample of every channel each). */
    int64_t getLengthInSamples() const noexcept { return metadata.lengthInSamples; }
    uint32_t getNumChannels() const noexcept { return metadata.numChannels; }
    bool usesFloatingPointData() const noexcept { return metadata.usesFloatingPointData; }
    const String& getFormatName() const noexcept { return metadata.formatName; }
    const Vector<AudioFilesMetadata::Marker*>& getMarkers() const noexcept { return metadata.markers; }

    /** Copies numSamples frames from file frame fileStartSample into buffer
        channels 0 .. getNumChannels() - 1 from sample destStartSample, as
        floats. true at once for numSamples 0; false, buffer untouched, when
        the range does not fit the buffer or the buffer has fewer channels;
        otherwise the success of readSamples. Frames past the end are 0. */
    bool read (AudioBufferBase<float>& buffer, std::size_t destStartSample, std::size_t numSamples,
               std::size_t fileStartSample);

    /** Copies one file channel into one buffer channel, in blocks of 65536
        frames (8192 above 32 file channels). false, buffer untouched, on a
        channel or range mismatch; false at the first failed block. */
    bool readIntoChannel (AudioBufferBase<float>& buffer, unsigned destChannel, std::size_t destStartSample,
                          std::size_t numSamples, unsigned sourceChannel, std::size_t fileStartSample);

    /** Fills one pointer per file channel with numSamples samples from file
        frame fileStartSample: full-range 32-bit signed integers, or the bit
        patterns of 32-bit floats when usesFloatingPointData(). A null pointer
        is skipped. */
    virtual bool readSamples (int32_t* const* destChannels, int64_t numSamples, int64_t fileStartSample) = 0;

    /** Turns numFrames interleaved frames of the source into one 32-bit word
        per sample in the destination channels (null ones skipped, those at or
        beyond the source channels zeroed), from dest offset destOffset. */
    using Converter = void (*) (int32_t* const* dest, int64_t destOffset, uint32_t numDestChannels,
                                const uint8_t* source, uint32_t numSourceChannels, int numFrames);

    /** The path (or name) used in messages. */
    const String& getPath() const noexcept { return path; }

protected:
    /** Opens a FileReader on the file. */
    explicit AudioFileReader (const File& file);
    /** Reads from the given stream (owned); the name stands for the path in
        messages. */
    AudioFileReader (InputStream* ownedInput, const String& name);

    /** Throws "file \"p\"" + what (+ ": " + reason when given). */
    [[noreturn]] void refuse (const char* what, const String& reason, const SourceLocation& location) const;

    /** The block reader of the uncompressed formats: frames from dataStart in
        passes of at most readBufferSize bytes, converted by convert. Frames
        past the length are 0; false when the input delivers fewer bytes than
        the length promises. */
    bool readBlocks (int32_t* const* destChannels, int64_t numSamples, int64_t fileStartSample,
                     uint8_t* readBuffer, Converter convert);

    static constexpr int readBufferSize = 5760;

    std::unique_ptr<InputStream> input;
    String path;
    AudioBuffer<float> scratch { 1, 512 };
    Vector<float*> destTable;
    int32_t bytesPerFrame = 0;
    int64_t dataStart = 0;
};

/** Most channels and the sample sizes a reader accepts; a frame of the
    largest channel count at 32 bits fits one pass of the block reader. */
namespace audiofilelimits
{
constexpr int maxChannels = 1024;
inline bool isAcceptedSampleSize (int bits, bool isFloat) noexcept
{
    return isFloat ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
}
} // namespace audiofilelimits

/** The sample converters of the block reader. */
namespace audioconverters
{
/** Big-endian sources (AIFF): 8 signed, 16, 24, 32 bits (integer or float bits). */
AudioFileReader::Converter bigEndian (int bits);
/** Little-endian sources: 8 bits unsigned (WAV) or signed (AIFC "sowt"). */
AudioFileReader::Converter littleEndian (int bits, bool unsigned8);
} // namespace audioconverters

} // namespace olv
