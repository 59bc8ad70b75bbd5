// Loading audio files into buffers and saving buffers as MAT files (read back
// by scipy).

#include "AudioFileTestSupport.h"

#include "dsp/containers/AudioBuffer.h"
#include "dsp/containers/AudioBufferReference.h"
#include "dsp/files/File.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

using namespace audiofiletest;

// Checks file loading against float dumps kept beside the fixtures, and MAT output by having a
// second program parse it. The loading tests start from a buffer of another shape, so a passing
// size check proves that the load resized it. Refused loads must leave the shape as it was. Saved
// files go to a Scratch folder that disappears with the test.
TEST (AudioBufferFiles, LoadTakesTheFileShape)
{
    const std::vector<float> ref = dump ("wav_s16_6ch.wav");
    olv::AudioBuffer<float> b (1, 3);
    ASSERT_TRUE (b.load (olv::File (fixture ("wav_s16_6ch.wav"))));
    ASSERT_EQ (b.getNumChannels(), 6u);
    ASSERT_EQ (b.getNumSamples() * 6, ref.size());
    // The dump is interleaved: frame i of channel ch sits at i * 6 + ch, so frame 97 of channel 2
    // is ref[584].
    for (unsigned ch = 0; ch < 6; ++ch)
        for (std::size_t i = 0; i < b.getNumSamples(); i += 97)
            ASSERT_EQ (b.getChannel (ch)[i], ref[i * 6 + ch]);
}

TEST (AudioBufferFiles, LoadChannelTakesOneChannel)
{
    const std::vector<float> ref = dump ("aiff_s16_2ch.aiff");
    const olv::File file (fixture ("aiff_s16_2ch.aiff"));
    olv::AudioBuffer<float> b (4, 10);
    ASSERT_TRUE (b.loadChannel (file, 1));
    ASSERT_EQ (b.getNumChannels(), 1u);
    ASSERT_EQ (b.getNumSamples() * 2, ref.size());
    // File channel 1 lands in buffer channel 0, so it matches the odd entries of the stereo dump.
    for (std::size_t i = 0; i < b.getNumSamples(); ++i)
        ASSERT_EQ (b.getChannel (0)[i], ref[i * 2 + 1]);

    EXPECT_EQ (thrownMessage ([&] { b.loadChannel (file, 2); }),
               "Invalid channel index 2 for file \"" + fixture ("aiff_s16_2ch.aiff") + "\"");
    EXPECT_EQ (b.getNumSamples() * 2, ref.size()); // unchanged by the refusal
}

TEST (AudioBufferFiles, EmptyAndMissingPaths)
{
    Scratch scratch;
    olv::AudioBuffer<float> b (2, 5);
    EXPECT_FALSE (b.load (olv::File ("")));
    EXPECT_FALSE (b.loadChannel (olv::File (""), 0));
    EXPECT_EQ (b.getNumChannels(), 2u);
    EXPECT_THROW (b.load (olv::File (scratch.path ("none.wav"))), olv::exceptions::NoSuchFile);
    EXPECT_THROW (b.loadChannel (olv::File (scratch.path ("none.wav")), 0), olv::exceptions::NoSuchFile);
}

TEST (AudioBufferFiles, SaveAsMatFileReadsBackInScipy)
{
    Scratch scratch;
    olv::AudioBuffer<float> b (3, 5);
    // Steps of 0.25 are exact in binary, so the values survive the trip through text and can be
    // compared for equality. Channel 2, sample 4 is 20.
    for (unsigned ch = 0; ch < 3; ++ch)
        for (std::size_t i = 0; i < 5; ++i)
            b.getChannel (ch)[i] = float (ch) * 10.0f + float (i) * 0.25f - 1.0f;
    const std::string path = scratch.path ("buffer.mat");
    ASSERT_TRUE (b.saveAsMatFile (olv::File (path), "ir"));
    ASSERT_TRUE (b.saveAsMatFile (olv::File (path), "ir")); // overwrites

    // flatten goes row by row, and rows are channels, so the values come out channel after
    // channel.
    const std::string command = "/usr/bin/python3 -c \"import scipy.io; m = scipy.io.loadmat('" + path
                                + "')['ir']; print(m.shape[0], m.shape[1]); print(' '.join(repr(float(v)) for v in m.flatten()))\"";
    FILE* pipe = popen (command.c_str(), "r");
    ASSERT_NE (pipe, nullptr);
    std::string out;
    char chunk[256];
    while (size_t n = fread (chunk, 1, sizeof (chunk), pipe))
        out.append (chunk, n);
    // A failure of Python or scipy shows as a non-zero status.
    ASSERT_EQ (pclose (pipe), 0) << out;
    std::istringstream in (out);
    int rows = 0, columns = 0;
    in >> rows >> columns;
    ASSERT_EQ (rows, 3);
    ASSERT_EQ (columns, 5);
    for (unsigned ch = 0; ch < 3; ++ch)
        for (std::size_t i = 0; i < 5; ++i)
        {
            double v = 0;
            in >> v;
            EXPECT_EQ (v, double (b.getChannel (ch)[i])) << ch << " " << i;
        }
}
