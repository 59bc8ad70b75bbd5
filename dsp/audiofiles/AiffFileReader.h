#pragma once

#include "dsp/audiofiles/AudioFileReader.h"

namespace olv
{
/** Reads AIFF files and AIFC files of the compression types "NONE", "twos",
    "sowt", "fl32" and "FL32", with their markers. */
class AiffFileReader : public AudioFileReader
{
public:
    /** Reads the header; throws "file \"p\" is not a valid AIFF file" (with
        ": " and the reason when a header value is refused). */
    explicit AiffFileReader (const File& file);
    /** The same over an owned stream; name stands for the path. */
    AiffFileReader (InputStream* ownedInput, const String& name);
    ~AiffFileReader() override;

    String getDefaultExtension() const override { return ".aiff"; }

    bool readSamples (int32_t* const* destChannels, int64_t numSamples, int64_t fileStartSample) override;

    /** True for AIFC "sowt" (little-endian samples). */
    bool hasLittleEndianSamples() const noexcept { return littleEndian; }

    /** The 80-bit rate bytes (most significant first) as a whole number of
        Hz, 0 outside 2 .. 2^30 - 1. */
    static double decodeRate (const uint8_t* bytes) noexcept;

private:
    void readHeader();

    bool littleEndian = false;
    uint8_t readBuffer[readBufferSize];
};

} // namespace olv
