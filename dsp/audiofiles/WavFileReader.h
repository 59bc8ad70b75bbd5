#pragma once

#include "dsp/audiofiles/AudioFileReader.h"
#include "dsp/text/StringDictionary.h"

namespace olv
{
/** Reads WAVE files: RIFF, broadcast wave ("bext"), RF64 and BW64, with
    integer PCM, 32-bit float and ambisonic B-format PCM samples; keeps the
    broadcast texts, the "axml" text and the "chna" channel allocation. */
class WavFileReader : public AudioFileReader
{
public:
    /** The "bext" record. */
    struct BroadcastExtension
    {
        char description[256] = {};
        char originator[32] = {};
        char originatorRef[32] = {};
        char originationDate[10] = {};
        char originationTime[8] = {};
        uint32_t timeRefLow = 0;
        uint32_t timeRefHigh = 0;
        uint16_t version = 0;
        uint8_t umid[64] = {};
        String codingHistory;
    };

    /** The "chna" chunk: one element per entry in each list. */
    struct ChannelAllocation
    {
        uint16_t numTracks = 0;
        uint16_t numUids = 0;
        Vector<uint16_t> trackIndices;
        Vector<String> uids;
        Vector<String> trackRefs;
        Vector<String> packRefs;
    };

    /** Reads the header; throws "file \"p\" is not a valid WAV file" (with
        ": " and the reason when a header value is refused; any other
        encoding, A-law, mu-law or ADPCM among them, gives
        "unsupported WAV encoding (format tag N)", N the tag of the "fmt "
        chunk or of its extensible sub-format). */
    explicit WavFileReader (const File& file);
    /** The same over an owned stream; name stands for the path. */
    WavFileReader (InputStream* ownedInput, const String& name);
    ~WavFileReader() override;

    String getDefaultExtension() const override { return ".wav"; }

    bool readSamples (int32_t* const* destChannels, int64_t numSamples, int64_t fileStartSample) override;

    /** The broadcast texts ("bwav description", ...), case-insensitive keys. */
    const StringDictionary& getBroadcastTexts() const noexcept { return broadcastTexts; }
    const String& getAxml() const noexcept { return axml; }
    const ChannelAllocation& getChannelAllocation() const noexcept { return channelAllocation; }
    bool isAmbisonicBFormat() const noexcept { return ambisonicBFormat; }
    /** Bytes of sample data the header gives. */
    int64_t getDataSize() const noexcept { return dataSize; }

private:
    void readHeader();

    int64_t dataSize = 0;
    uint8_t readBuffer[readBufferSize];
    String axml;
    StringDictionary broadcastTexts { true };
    ChannelAllocation channelAllocation;
    bool ambisonicBFormat = false;
};

} // namespace olv
