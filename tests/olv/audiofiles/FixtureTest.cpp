// The readers against sox: every PCM fixture equals sox's float dump bit for
// bit (32-bit words: within sox's own rounding), the float ones within 1e-7, read whole and channel by channel.

#include "AudioFileTestSupport.h"

#include "dsp/audiofiles/AiffFileReader.h"
#include "dsp/audiofiles/WavFileReader.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace audiofiletest;

namespace
{
struct FixtureCase
{
    const char* name;
    const char* type;
    unsigned channels;
    double rate;
    int bits;
    bool isFloat;
};

const FixtureCase fixtureCases[] = {
    { "wav_u8_1ch.wav", "WAV File", 1, 44100, 8, false },
    { "wav_s16_2ch.wav", "WAV File", 2, 44100, 16, false },
    { "wav_s24_2ch.wav", "WAV File", 2, 48000, 24, false },
    { "wav_s32_1ch.wav", "WAV File", 1, 44100, 32, false },
    { "wav_f32_2ch.wav", "WAV File", 2, 44100, 32, true },
    { "wav_s16_6ch.wav", "WAV File", 6, 44100, 16, false },
    { "wav_s16_40ch.wav", "WAV File", 40, 44100, 16, false },
    { "aiff_s16_2ch.aiff", "AIFF File", 2, 44100, 16, false },
    { "aifc_none_s24.aifc", "AIFF File", 1, 44100, 24, false },
    { "aifc_fl32_2ch.aifc", "AIFF File", 2, 44100, 32, true },
};

void expectMatchesDump (const FixtureCase& c)
{
    SCOPED_TRACE (c.name);
    const std::vector<float> ref = dump (c.name);
    std::unique_ptr<olv::AudioFileReader> reader (olv::AudioFileReader::createReader (olv::File (fixture (c.name))));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), c.type);
    ASSERT_EQ (reader->getNumChannels(), c.channels);
    EXPECT_EQ (reader->getSampleRate(), c.rate);
    EXPECT_EQ (reader->getBitsPerSample(), c.bits);
    EXPECT_EQ (reader->usesFloatingPointData(), c.isFloat);
    ASSERT_EQ (reader->getLengthInSamples() * int64_t (c.channels), int64_t (ref.size()));
    const std::size_t n = std::size_t (reader->getLengthInSamples());

    olv::AudioBuffer<float> whole (c.channels, n);
    ASSERT_TRUE (reader->read (whole, 0, n, 0));
    olv::AudioBuffer<float> one (1, n);
    for (unsigned ch = 0; ch < c.channels; ++ch)
    {
        ASSERT_TRUE (reader->readIntoChannel (one, 0, 0, n, ch, 0));
        for (std::size_t i = 0; i < n; ++i)
        {
            const float expected = ref[i * c.channels + ch];
            if (c.isFloat)
                ASSERT_NEAR (whole.getChannel (ch)[i], expected, 1e-7) << "channel " << ch << " frame " << i;
            else if (c.bits == 32)
                // sox rounds 32-bit words to 128 units before its float
                // conversion: both results lie within 64 units plus one
                // float rounding of the exact value.
                ASSERT_NEAR (whole.getChannel (ch)[i], expected, 64.0 / 2147483648.0 + 3e-8)
                    << "channel " << ch << " frame " << i;
            else
                ASSERT_EQ (whole.getChannel (ch)[i], expected) << "channel " << ch << " frame " << i;
            ASSERT_EQ (one.getChannel (0)[i], whole.getChannel (ch)[i]);
        }
    }
}
} // namespace

TEST (WavReader, SoxFixturesEqualTheirDumps)
{
    for (const auto& c : fixtureCases)
        if (std::string (c.type) == "WAV File")
            expectMatchesDump (c);
}

TEST (AiffReader, SoxFixturesEqualTheirDumps)
{
    for (const auto& c : fixtureCases)
        if (std::string (c.type) == "AIFF File")
            expectMatchesDump (c);
}

TEST (AiffReader, SoxAifcFilesStopAtTheChunkAfterFverCommAndSsnd)
{
    // sox writes FVER, COMM, SSND: the header reading ends with SSND.
    std::unique_ptr<olv::AudioFileReader> reader (
        olv::AudioFileReader::createReader (olv::File (fixture ("aifc_fl32_2ch.aifc"))));
    EXPECT_EQ (reader->getDefaultExtension(), ".aiff");
    EXPECT_TRUE (reader->getMarkers().empty());
}

TEST (WavReader, SoxEncodingsNotReadAreRefusedByTheFactory)
{
    // sox's A-law, mu-law and ADPCM files: the factory hands over the WAV
    // reader's refusal with the quoted path and the file's format tag.
    struct Case { const char* name; int tag; };
    const Case cases[] = {
        { "wav_alaw_1ch.wav", 6 }, { "wav_ulaw_1ch.wav", 7 },
        { "wav_msadpcm_1ch.wav", 2 }, { "wav_imaadpcm_1ch.wav", 17 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const olv::File file (fixture (c.name));
        EXPECT_EQ (thrownMessage ([&] { std::unique_ptr<olv::AudioFileReader> r (olv::AudioFileReader::createReader (file)); }),
                   "file \"" + file.getFullPathName() + "\" is not a valid WAV file: unsupported WAV encoding (format tag "
                       + std::to_string (c.tag) + ")");
    }
}
