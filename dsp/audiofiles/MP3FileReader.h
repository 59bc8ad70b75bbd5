#pragma once

#include "dsp/audiofiles/AudioFileReader.h"

namespace olv
{
/** Reads MPEG audio (MP3) files through JUCE's decoder, as 32-bit floats of
    at most two channels. The length is the decoder's frame count times the
    samples per frame of the first frame (1152, 576 for MPEG-2/2.5 Layer
    III, 384 for Layer I). Frames past the length read as 0 and make the read
    fail; an input that ends inside the length reads as 0. */
class MP3FileReader : public AudioFileReader
{
public:
    /** Opens the decoder; throws "file \"p\" is not a valid MP3 file". */
    explicit MP3FileReader (const File& file);
    /** The same over an owned stream; name stands for the path. */
    MP3FileReader (InputStream* ownedInput, const String& name);
    ~MP3FileReader() override;

    String getDefaultExtension() const override { return ".mp3"; }

    bool readSamples (int32_t* const* destChannels, int64_t numSamples, int64_t fileStartSample) override;

    /** Samples per frame of the first frame header. */
    int getSamplesPerFrame() const noexcept { return samplesPerFrame; }

    struct Decoder;

private:
    void open();
    bool decode (int32_t* const* dest, int64_t numSamples, int64_t start);

    std::unique_ptr<Decoder> decoder;
    int samplesPerFrame = 1152;
    int64_t currentPosition = 0; ///< where the decoder continues; -1 when unknown
};

} // namespace olv
