// The MP3 reader against sox's decoding of the same files, its lengths and
// its positioning.

#include "AudioFileTestSupport.h"

#include "dsp/audiofiles/MP3FileReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>

using namespace audiofiletest;

namespace
{
// Checks the MP3 reader from two sides: against sox's float dumps of three fixture files, and
// against its own output under changed input or read order. The fixtures are opened through the
// factory, while patched, tagged and invalid streams are built as byte arrays and opened through
// readerFor. Comparison with sox is by signal-to-noise ratio after aligning the two decoders,
// because they need not agree in delay or in the last bits. Comparison of the reader with itself
// is exact. The helpers pull one channel out of a read, load raw file bytes and find the
// alignment.
struct Mp3Case
{
    const char* name;
    double rate;
    unsigned channels;
    int samplesPerFrame;
};

const Mp3Case mp3Cases[] = {
    { "mp3_44100.mp3", 44100, 2, 1152 }, // MPEG-1 Layer III
    { "mp3_22050.mp3", 22050, 1, 576 },  // MPEG-2
    { "mp3_11025.mp3", 11025, 1, 576 },  // MPEG-2.5
};

// A file that cannot be opened gives an empty result and no error, so callers that need a clear
// failure must check for emptiness.
Bytes fileBytes (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return Bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
}

/** Lag of b against a with the largest correlation, within +-maxLag. */
int bestLag (const std::vector<float>& a, const std::vector<float>& b, int maxLag)
{
    int best = 0;
    // The start value lies below any sum met here, so the first lag is always taken, even when its
    // correlation is negative. Later lags must be strictly larger, so an all-zero input returns
    // -maxLag.
    double bestValue = -1e300;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double s = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
        {
            // A positive lag means that b is late: a peak at 100 in a and at 105 in b gives lag 5.
            // The index is signed because it can fall below zero.
            const long j = long (i) + lag;
            if (j >= 0 && j < long (b.size()))
                s += double (a[i]) * b[std::size_t (j)];
        }
        if (s > bestValue)
        {
            bestValue = s;
            best = lag;
        }
    }
    return best;
}

// Reads every channel and copies one out. A failed read is recorded with EXPECT, since ASSERT
// cannot be used in a function that returns a value, and the samples are still returned.
std::vector<float> readChannel (olv::AudioFileReader& reader, unsigned ch, std::size_t start, std::size_t n)
{
    olv::AudioBuffer<float> b (reader.getNumChannels(), n);
    EXPECT_TRUE (reader.read (b, 0, n, start));
    return std::vector<float> (b.getChannel (ch), b.getChannel (ch) + n);
}
} // namespace

TEST (Mp3Reader, DecodesLikeSoxAtEveryRate)
{
    for (const auto& c : mp3Cases)
    {
        SCOPED_TRACE (c.name);
        std::unique_ptr<olv::AudioFileReader> reader (olv::AudioFileReader::createReader (olv::File (fixture (c.name))));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), "MP3 File");
        EXPECT_EQ (reader->getDefaultExtension(), ".mp3");
        EXPECT_EQ (reader->getSampleRate(), c.rate);
        EXPECT_EQ (reader->getNumChannels(), c.channels);
        EXPECT_EQ (reader->getBitsPerSample(), 32);
        EXPECT_TRUE (reader->usesFloatingPointData());
        EXPECT_EQ (static_cast<olv::MP3FileReader&> (*reader).getSamplesPerFrame(), c.samplesPerFrame);

        const std::vector<float> ref = dump (c.name);
        const int64_t refFrames = int64_t (ref.size() / c.channels);
        // Two frames of slack: 2304 samples for the 1152-sample file, 1152 for the 576-sample
        // ones.
        EXPECT_LE (std::llabs (reader->getLengthInSamples() - refFrames), 2 * c.samplesPerFrame)
            << "length " << reader->getLengthInSamples() << " against " << refFrames;

        // The lengths may differ within that slack, so only the part both decodings have is
        // compared.
        const std::size_t n = std::size_t (std::min<int64_t> (reader->getLengthInSamples(), refFrames));
        for (unsigned ch = 0; ch < c.channels; ++ch)
        {
            const std::vector<float> ours = readChannel (*reader, ch, 0, n);
            std::vector<float> theirs (n);
            // The dump is interleaved: in stereo, frame 10 of channel 1 is element 21.
            for (std::size_t i = 0; i < n; ++i)
                theirs[i] = ref[i * c.channels + ch];
            const int lag = bestLag (theirs, ours, 1200);
            double signal = 0, noise = 0;
            // Skip the decoders' start-up and the last frames.
            for (std::size_t i = 2048; i + 2048 < n; ++i)
            {
                // This index needs no bounds check: i stays 2048 or more away from both ends, and
                // the lag is at most 1200 either way.
                const long j = long (i) + lag;
                const double d = double (ours[std::size_t (j)]) - theirs[i];
                signal += double (theirs[i]) * theirs[i];
                noise += d * d;
            }
            // The floor on noise avoids a division by zero for identical signals. 50 dB means an
            // error energy of at most 1/100000 of the signal's. If the loop never ran or the
            // signal is silent, the logarithm is minus infinity and the check fails.
            const double snr = 10.0 * std::log10 (signal / std::max (noise, 1e-30));
            EXPECT_GE (snr, 50.0) << "channel " << ch << " lag " << lag;
        }
    }
}

// Layer III frames depend on the ones before them, so a jump gives the same samples only if the
// decoder state is rebuilt for the new position. One reader does all the reads here, so state left
// by an earlier read would show up as a mismatch.
TEST (Mp3Reader, ReadsAtAnyPositionEqualOneContinuousRead)
{
    for (const auto& c : { mp3Cases[0], mp3Cases[1] })
    {
        SCOPED_TRACE (c.name);
        std::unique_ptr<olv::AudioFileReader> reader (olv::AudioFileReader::createReader (olv::File (fixture (c.name))));
        const std::size_t n = std::size_t (reader->getLengthInSamples());
        const std::vector<float> whole = readChannel (*reader, 0, 0, n);

        // A read at 5000 after one at 0, then reads that continue it.
        readChannel (*reader, 0, 0, 100);
        // 5000 is 4608 + 392, so it is a multiple of neither frame size, 1152 or 576. The next
        // read starts at 5000 + 700 and takes the continuing path.
        std::vector<float> part = readChannel (*reader, 0, 5000, 700);
        for (std::size_t i = 0; i < part.size(); ++i)
            ASSERT_EQ (part[i], whole[5000 + i]) << i;
        part = readChannel (*reader, 0, 5700, 300);
        for (std::size_t i = 0; i < part.size(); ++i)
            ASSERT_EQ (part[i], whole[5700 + i]) << i;

        // The fixed seed gives the same positions on every run, as the standard defines this
        // generator's sequence.
        std::mt19937 random (7);
        for (int k = 0; k < 12; ++k)
        {
            // The start is at most n - 601 and the count at most 600, so each read ends inside the
            // file. This needs a fixture longer than 600 samples.
            const std::size_t start = random() % (n - 600);
            const std::size_t count = 1 + random() % 600;
            part = readChannel (*reader, 0, start, count);
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ (part[i], whole[start + i]) << "start " << start << " at " << i;
        }
    }
}

TEST (Mp3Reader, FramesPastTheLengthAreZerosAndTheReadFails)
{
    std::unique_ptr<olv::AudioFileReader> reader (
        olv::AudioFileReader::createReader (olv::File (fixture ("mp3_22050.mp3"))));
    const std::size_t n = std::size_t (reader->getLengthInSamples());
    olv::AudioBuffer<float> b (1, 400);
    // The value 5 cannot be mistaken for silence, so zeros found later must have been written by
    // the read itself.
    for (std::size_t i = 0; i < 400; ++i)
        b.getChannel (0)[i] = 5.0f;
    // The first 100 frames exist and the other 300 do not. A partly available range still counts
    // as a failed read.
    EXPECT_FALSE (reader->read (b, 0, 400, n - 100));
    for (std::size_t i = 100; i < 400; ++i)
        ASSERT_EQ (b.getChannel (0)[i], 0.0f) << i;
}

TEST (Mp3Reader, SkipsAnId3v2TagAndRefusesNonMpegData)
{
    const Bytes plain = fileBytes (fixture ("mp3_44100.mp3"));
    Bytes tagged;
    appendText (tagged, "ID3");
    tagged.push_back (3);
    tagged.push_back (0);
    tagged.push_back (0);
    // 300 bytes of tag, sizes in 7-bit groups.
    tagged.push_back (0);
    tagged.push_back (0);
    // 300 splits into 2 and 44, as 2 * 128 + 44 = 300. The size leaves out the ten header bytes,
    // so 310 bytes must be skipped in all.
    tagged.push_back (300 >> 7);
    tagged.push_back (300 & 0x7F);
    tagged.insert (tagged.end(), 300, 0xFF); // would pass for frame syncs if not skipped
    append (tagged, plain);

    auto a = readerFor<olv::MP3FileReader> (plain, "a.mp3");
    auto b = readerFor<olv::MP3FileReader> (tagged, "b.mp3");
    ASSERT_EQ (a->getLengthInSamples(), b->getLengthInSamples());
    const std::size_t n = 4000;
    olv::AudioBuffer<float> x (2, n), y (2, n);
    ASSERT_TRUE (a->read (x, 0, n, 0));
    ASSERT_TRUE (b->read (y, 0, n, 0));
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ (x.getChannel (1)[i], y.getChannel (1)[i]) << i;

    // A frame sync needs eleven set bits in a row, which a run of 0x5A never contains.
    const Bytes noise (5000, 0x5A);
    EXPECT_EQ (thrownMessage ([&] { readerFor<olv::MP3FileReader> (noise, "noise.mp3"); }),
               "file \"noise.mp3\" is not a valid MP3 file");
}

TEST (Mp3Reader, AVbrFrameCountBeyondTheStreamIsNotBelieved)
{
    const Bytes plain = fileBytes (fixture ("mp3_44100.mp3"));
    Bytes lying = plain;
    // A Xing header in the first (MPEG-1 stereo) frame: 2^31 - 1 frames.
    const Bytes xing = { 'X', 'i', 'n', 'g', 0, 0, 0, 1, 0x7F, 0xFF, 0xFF, 0xFF };
    // Offset 36 is the 4-byte frame header plus 32 bytes of side information. The bytes are
    // overwritten in place, so the stream keeps its size and later frames their positions.
    std::copy (xing.begin(), xing.end(), lying.begin() + 36);
    auto a = readerFor<olv::MP3FileReader> (plain, "a.mp3");
    auto b = readerFor<olv::MP3FileReader> (lying, "b.mp3");
    EXPECT_LE (std::llabs (b->getLengthInSamples() - a->getLengthInSamples()), 2 * 1152);
}

TEST (Mp3Reader, IntensityStereoFramesNeverReachTheDecoder)
{
    // Fuzzers' inputs on which JUCE's Layer III decoder writes past its
    // buffers (intensity-stereo frames; the second one is cut short and
    // follows a header that only looks valid).
    for (const char* name : { "juce_intensity_stereo_overrun.mp3", "juce_intensity_stereo_truncated.mp3" })
    {
        SCOPED_TRACE (name);
        const Bytes crash =
            fileBytes (std::string (ORVEL_SOURCE_DIR) + "/fuzz/audiofiles/corpus/mp3_reader/" + name);
        // Stops here when the corpus file is missing, as fileBytes would return nothing and the
        // message check below would fail for a misleading reason.
        ASSERT_FALSE (crash.empty());
        EXPECT_EQ (thrownMessage ([&] { readerFor<olv::MP3FileReader> (crash, "x.mp3"); }),
                   "file \"x.mp3\" is not a valid MP3 file: intensity stereo is not supported");
    }
}
