// The reader factory, file types, and the two buffer reads shared by every
// reader.

#include "AudioFileTestSupport.h"

#include "dsp/audiofiles/AiffFileReader.h"
#include "dsp/audiofiles/WavFileReader.h"
#include "dsp/files/File.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace audiofiletest;
using olv::AudioFileReader;

namespace
{
/** A 16-bit WAV of n frames and c channels; sample (k, ch) = (k * 7 + ch * 1000) mod 32768. */
Bytes wav16 (unsigned channels, uint32_t frames)
{
    Bytes data;
    data.reserve (std::size_t (frames) * channels * 2);
    // The remainder keeps each value within 0 to 32767, so it is never negative as a signed 16-bit
    // sample. Channel 0 wraps between frames 4681 (32767) and 4682 (6).
    for (uint32_t k = 0; k < frames; ++k)
        for (unsigned ch = 0; ch < channels; ++ch)
            le16 (data, uint16_t ((k * 7 + ch * 1000) % 32768));
    Bytes chunks = chunkLE ("fmt ", fmtBody (1, int (channels), 44100, 16));
    append (chunks, chunkLE ("data", data));
    return riff (chunks);
}

// Repeats the formula of wav16 and scales it to float: frame 20 of channel 1 is 1140 / 32768.
// Dividing by a power of two is exact, so tests can compare for equality. A change to one formula
// needs the same change in the other.
float expected16 (uint32_t k, unsigned ch) { return float ((k * 7 + ch * 1000) % 32768) / 32768.0f; }

// One mono frame of 0x4000, half of full scale, is enough for the AIFF reader to open the file.
Bytes tinyAiff()
{
    Bytes chunks = chunkBE ("COMM", commBody (1, 1, 16, 44100));
    Bytes s;
    be16 (s, 0x4000);
    append (chunks, chunkBE ("SSND", ssndBody (s)));
    return form (chunks);
}
} // namespace

TEST (AudioFileFactory, MagicFirstThenExtension)
{
    Scratch scratch;
    const Bytes wav = wav16 (1, 4);
    const Bytes aiff = tinyAiff();
    Bytes rf64 = wav;
    // Only the id changes and no ds64 chunk is added. That is enough for the type check; this test
    // creates no reader for the RF64 and BW64 files.
    std::copy_n ("RF64", 4, rf64.begin());
    Bytes bw64 = wav;
    std::copy_n ("BW64", 4, bw64.begin());
    // Sixteen bytes without a known magic, so the extension has to decide.
    const Bytes other (16, 'x');
    struct Case
    {
        const char* name;
        const Bytes* bytes;
        const char* type;
    };
    // The mixed-case names show that the case of the extension does not matter.
    const Case cases[] = {
        { "riff.aif", &wav, "WAV File" }, // the magic wins over the extension
        { "form.wav", &aiff, "AIFF File" },
        { "rf64.dat", &rf64, "WAV File" },
        { "bw64.dat", &bw64, "WAV File" },
        { "other.UHJ", &other, "WAV File" },
        { "other.Amb", &other, "WAV File" },
        { "other.bwf", &other, "WAV File" },
        { "other.bw64", &other, "WAV File" },
        { "other.AIF", &other, "AIFF File" },
        { "other.aiff", &other, "AIFF File" },
        { "other.MP3", &other, "MP3 File" },
        { "other.flac", &other, "unknown" },
        { "noextension", &other, "unknown" },
    };
    // The files stay in the scratch folder, and the checks below open three of them again by name.
    for (const auto& c : cases)
        EXPECT_EQ (AudioFileReader::getFileType (olv::File (scratch.write (c.name, *c.bytes))), c.type) << c.name;

    const std::string flac = scratch.path ("other.flac");
    // The delete frees the reader should the call return one instead of throwing.
    EXPECT_EQ (thrownMessage ([&] { delete AudioFileReader::createReader (olv::File (flac)); }),
               "File \"" + flac + "\" is not a valid audio file.");
    std::unique_ptr<AudioFileReader> r (AudioFileReader::createReader (olv::File (scratch.path ("riff.aif"))));
    // The content picked the class, although the name ends in .aif.
    EXPECT_NE (dynamic_cast<olv::WavFileReader*> (r.get()), nullptr);
    EXPECT_TRUE (r->isValid());
    r.reset (AudioFileReader::createReader (olv::File (scratch.path ("form.wav"))));
    EXPECT_NE (dynamic_cast<olv::AiffFileReader*> (r.get()), nullptr);
}

TEST (AudioFileFactory, EmptyMissingAndFolderPaths)
{
    Scratch scratch;
    // An empty path gives a null reader without an exception, unlike a missing file.
    EXPECT_EQ (AudioFileReader::createReader (olv::File ("")), nullptr);
    const std::string missing = scratch.path ("missing.wav");
    EXPECT_EQ (thrownMessage ([&] { delete AudioFileReader::createReader (olv::File (missing)); }),
               "Could not find file \"" + missing + "\"");
    // path ("") is the scratch folder itself with a trailing slash, and a folder counts as no such
    // file.
    EXPECT_THROW (delete AudioFileReader::createReader (olv::File (scratch.path (""))), olv::exceptions::NoSuchFile);

    // A header the reader refuses reaches the caller with the reader's text.
    const std::string bad = scratch.write ("bad.wav", Bytes (20, 0));
    // Twenty zero bytes carry no magic, so the extension selects the WAV reader, which then
    // refuses them.
    EXPECT_EQ (thrownMessage ([&] { delete AudioFileReader::createReader (olv::File (bad)); }),
               "file \"" + bad + "\" is not a valid WAV file");
}

TEST (AudioFileFactory, FifoIsRefusedAtOnce)
{
    // A FIFO that no one writes would block the open for ever; the alarm ends
    // the test instead if that comes back.
    Scratch scratch;
    ::alarm (120);
    // One extension for each of the three file types, so the refusal has to come before the open
    // whichever type is picked.
    for (const char* name : { "fifo.wav", "fifo.aif", "fifo.mp3" })
    {
        const std::string fifo = scratch.path (name);
        ASSERT_EQ (::mkfifo (fifo.c_str(), 0600), 0);
        EXPECT_EQ (thrownMessage ([&] { delete AudioFileReader::createReader (olv::File (fifo)); }),
                   "\"" + fifo + "\" is not a regular file") << name;
    }
    ::alarm (0);
}

TEST (AudioFileFactory, ReadChecksRangesAndChannels)
{
    const Bytes file = wav16 (2, 100);
    auto r = readerFor<olv::WavFileReader> (file, "x.wav");

    olv::AudioBuffer<float> empty;
    // Zero frames succeed even for a default-made buffer, while the mono buffer below is refused
    // for having fewer channels than the file.
    EXPECT_TRUE (r->read (empty, 0, 0, 0));

    olv::AudioBuffer<float> mono (1, 10);
    // 9.0 lies outside the range of decoded samples, so finding it again proves that the refused
    // read wrote nothing.
    mono.getChannel (0)[0] = 9.0f;
    EXPECT_FALSE (r->read (mono, 0, 10, 0));
    EXPECT_EQ (mono.getChannel (0)[0], 9.0f);

    olv::AudioBuffer<float> b (3, 10);
    b.getChannel (2)[0] = 9.0f;
    // 5 + 6 = 11 is one sample more than the buffer holds.
    EXPECT_FALSE (r->read (b, 5, 6, 0));
    // SIZE_MAX + 2 wraps to 1, which a plain check of the sum against the length would let
    // through.
    EXPECT_FALSE (r->read (b, SIZE_MAX, 2, 0)); // no wrap-around of the range
    EXPECT_TRUE (r->read (b, 5, 5, 20));
    // Buffer sample 5 receives file frame 20, the first one asked for.
    EXPECT_EQ (b.getChannel (1)[5], expected16 (20, 1));
    EXPECT_EQ (b.getChannel (2)[0], 9.0f); // extra channels untouched

    // Each call breaks one bound: destination channel 3 of 3, source channel 2 of 2, then samples
    // 9 and 10 of a 10-sample buffer.
    EXPECT_FALSE (r->readIntoChannel (b, 3, 0, 1, 0, 0));
    EXPECT_FALSE (r->readIntoChannel (b, 0, 0, 1, 2, 0));
    EXPECT_FALSE (r->readIntoChannel (b, 0, 9, 2, 0, 0));
}

TEST (AudioFileFactory, FramesPastTheEndAreZeros)
{
    const Bytes wav = wav16 (2, 100);
    Bytes aiffChunks = chunkBE ("COMM", commBody (2, 100, 16, 44100));
    Bytes samples;
    // The same values as in wav16 but big-endian, so expected16 serves for both readers.
    for (uint32_t k = 0; k < 100; ++k)
        for (unsigned ch = 0; ch < 2; ++ch)
            be16 (samples, (k * 7 + ch * 1000) % 32768);
    append (aiffChunks, chunkBE ("SSND", ssndBody (samples)));
    const Bytes aiff = form (aiffChunks);

    std::unique_ptr<AudioFileReader> readers[] = { readerFor<olv::WavFileReader> (wav, "x.wav"),
                                                   readerFor<olv::AiffFileReader> (aiff, "x.aif") };
    for (auto& r : readers)
    {
        SCOPED_TRACE (r->getFormatName());
        olv::AudioBuffer<float> b (2, 100);
        // Filling with 3.0 first means that zeros found later were written by the read and not
        // left over from a fresh buffer.
        for (unsigned ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 100; ++i)
                b.getChannel (ch)[i] = 3.0f;
        // Starting at frame 60 of 100, the first 40 samples come from the file and the other 60
        // must be zero.
        EXPECT_TRUE (r->read (b, 0, 100, 60));
        for (unsigned ch = 0; ch < 2; ++ch)
            for (uint32_t i = 0; i < 100; ++i)
                ASSERT_EQ (b.getChannel (ch)[i], i < 40 ? expected16 (60 + i, ch) : 0.0f) << ch << " " << i;
        // The largest start position must count as past the end and not turn into -1. Sample 0
        // held 420 / 32768 from the read before, so the zero is newly written.
        EXPECT_TRUE (r->read (b, 0, 10, SIZE_MAX));
        EXPECT_EQ (b.getChannel (0)[0], 0.0f);
    }
}

TEST (AudioFileFactory, ReadIntoChannelAcrossBlocks)
{
    struct Case
    {
        unsigned channels;
        uint32_t frames;
    };
    // 200000 frames of 2 channels take four blocks; 40 channels blocks of 8192.
    const Case cases[] = { { 2, 200000 }, { 40, 20000 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channels);
        const Bytes file = wav16 (c.channels, c.frames);
        auto r = readerFor<olv::WavFileReader> (file, "x.wav");
        // The last channel has the largest offset inside a frame, so a wrong interleaving step
        // shows up.
        const unsigned source = c.channels - 1;
        olv::AudioBuffer<float> b (2, c.frames + 3);
        // The buffer offset 3 and the file offset 5 differ, so a mix-up of the two would shift the
        // values. The range ends five samples before the end of the buffer.
        ASSERT_TRUE (r->readIntoChannel (b, 1, 3, c.frames - 5, source, 5));
        for (uint32_t i = 0; i < c.frames - 5; ++i)
            ASSERT_EQ (b.getChannel (1)[3 + i], expected16 (5 + i, source)) << i;
        // The sample just before the range keeps its initial zero.
        EXPECT_EQ (b.getChannel (1)[2], 0.0f);
    }
}
