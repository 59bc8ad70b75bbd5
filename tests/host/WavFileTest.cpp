// writewav~'s files: WAVE format 3 (32-bit float) with the 18-byte fmt chunk,
// a fact chunk and the data, nothing else; read back by libsndfile; a file
// that cannot be written is an error that leaves nothing behind.

#include "HostFixture.h"

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace
{
struct Chunk
{
    std::string id;
    std::string body;
};

uint32_t le (const std::string& s, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int b = 0; b < bytes; ++b)
        v |= static_cast<uint32_t> (static_cast<unsigned char> (s[at + static_cast<size_t> (b)])) << (8 * b);
    return v;
}

class HostWavFile : public HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        char tmpl[] = "/tmp/hostwav-XXXXXX";
        ASSERT_NE (::mkdtemp (tmpl), nullptr);
        dir = tmpl;
    }

    void TearDown() override
    {
        HostTest::TearDown();
        std::system (("rm -rf '" + dir + "'").c_str());
    }

    /** sig~ 0.5 into inlet 1 of a writewav~ of 3 channels for `frames`
        frames at 48 kHz / 64, then the stop that writes the file. */
    void record (const std::string& path, long frames)
    {
        maxhost::setSampleRate (48000.0);
        t_object* s = make ("sig~ 0.5");
        t_object* w = make ("writewav~ " + path + " 3");
        ASSERT_TRUE (maxhost::connect (s, 0, w, 1));
        maxhost::setPlannedFrames (frames);
        ASSERT_TRUE (maxhost::startChain());
        ASSERT_TRUE (maxhost::test::run (frames));
        maxhost::stopChain();
    }

    /** The file's RIFF chunks, after checking the RIFF header. */
    std::vector<Chunk> chunks (const std::string& path)
    {
        std::ifstream in (path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string file = ss.str();
        std::vector<Chunk> out;
        EXPECT_GE (file.size(), 12u);
        if (file.size() < 12)
            return out;
        EXPECT_EQ (file.substr (0, 4), "RIFF");
        EXPECT_EQ (le (file, 4, 4), file.size() - 8);
        EXPECT_EQ (file.substr (8, 4), "WAVE");
        for (size_t at = 12; at + 8 <= file.size();)
        {
            const uint32_t size = le (file, at + 4, 4);
            out.push_back ({ file.substr (at, 4), file.substr (at + 8, size) });
            at += 8 + size + (size & 1);
        }
        return out;
    }

    std::string dir;
};
} // namespace

TEST_F (HostWavFile, FloatFormatWithExtensionSizeFactAndDataOnly)
{
    for (long frames : { 512L, 0L })
    {
        const std::string path = dir + "/out" + std::to_string (frames) + ".wav";
        record (path, frames);
        const auto c = chunks (path);
        ASSERT_EQ (c.size(), 3u) << frames;
        EXPECT_EQ (c[0].id, "fmt ");
        ASSERT_EQ (c[0].body.size(), 18u);
        const std::string& f = c[0].body;
        // tag, channels, rate, bytes per second, block, bits, extension size
        EXPECT_EQ (le (f, 0, 2), 3u);
        EXPECT_EQ (le (f, 2, 2), 3u);
        EXPECT_EQ (le (f, 4, 4), 48000u);
        EXPECT_EQ (le (f, 8, 4), 48000u * 12);
        EXPECT_EQ (le (f, 12, 2), 12u);
        EXPECT_EQ (le (f, 14, 2), 32u);
        EXPECT_EQ (le (f, 16, 2), 0u);
        EXPECT_EQ (c[1].id, "fact");
        ASSERT_EQ (c[1].body.size(), 4u);
        EXPECT_EQ (le (c[1].body, 0, 4), static_cast<uint32_t> (frames));
        EXPECT_EQ (c[2].id, "data");
        ASSERT_EQ (c[2].body.size(), static_cast<size_t> (frames) * 12);
        for (long k = 0; k < frames; ++k)
            for (int ch = 0; ch < 3; ++ch)
            {
                float v;
                std::memcpy (&v, c[2].body.data() + 12 * k + 4 * ch, 4);
                ASSERT_EQ (v, ch == 1 ? 0.5f : 0.0f) << k << " " << ch;
            }

        SF_INFO info {};
        SNDFILE* s = sf_open (path.c_str(), SFM_READ, &info);
        ASSERT_NE (s, nullptr) << sf_strerror (nullptr);
        EXPECT_EQ (info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        EXPECT_EQ (info.channels, 3);
        EXPECT_EQ (info.samplerate, 48000);
        EXPECT_EQ (info.frames, frames);
        sf_close (s);
    }
}

// writewav~'s audio-thread step goes four frames at a time (AVX2), then two,
// for one and two channels: every channel count and length must give each
// sample's own conversion, bit for bit (signed zeros, NaN, out-of-range
// values), in frame order, and write nothing past the frames.
TEST (WavInterleave, EachSampleIsItsOwnConversionInFrameOrder)
{
    const double values[] = { 0.1, -0.0, 1e300, -1e-320, std::nan (""), -0.75, 3.4028235677973366e38, 1.0 / 3.0 };
    const long kinds = static_cast<long> (sizeof (values) / sizeof (values[0]));
    for (long channels = 1; channels <= 3; ++channels)
        for (long frames = 0; frames <= 15; ++frames)
        {
            std::vector<std::vector<double>> in (static_cast<size_t> (channels));
            std::vector<const double*> ins;
            for (long c = 0; c < channels; ++c)
            {
                for (long k = 0; k < frames; ++k)
                    in[static_cast<size_t> (c)].push_back (values[(3 * k + c) % kinds]);
                in[static_cast<size_t> (c)].push_back (0.0);
                ins.push_back (in[static_cast<size_t> (c)].data());
            }
            std::vector<float> out (static_cast<size_t> (channels * frames + 1), 7.0f);
            maxhost::interleaveAsFloats (out.data(), ins.data(), channels, frames);
            for (long k = 0; k < frames; ++k)
                for (long c = 0; c < channels; ++c)
                {
                    const float expected = static_cast<float> (in[static_cast<size_t> (c)][static_cast<size_t> (k)]);
                    ASSERT_EQ (std::memcmp (&out[static_cast<size_t> (k * channels + c)], &expected, 4), 0)
                        << channels << " " << frames << " " << k << " " << c;
                }
            ASSERT_EQ (out.back(), 7.0f);
        }
}

TEST_F (HostWavFile, UnwritableFileIsAnErrorAndLeavesNothing)
{
    const std::string path = dir + "/missing/out.wav";
    record (path, 64);
    EXPECT_EQ (errors(), std::vector<std::string> { "cannot write " + path + ": No such file or directory" });
    EXPECT_NE (::access ((dir + "/missing").c_str(), F_OK), 0);
    EXPECT_NE (::access ((path + ".part").c_str(), F_OK), 0);
}
