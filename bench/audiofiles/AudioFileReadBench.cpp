// Reading speed of the audio-file readers: a one-minute 16-bit stereo WAV
// (written here) and a one-minute MP3 (made by sox), read whole and channel
// by channel.

#include "dsp/audiofiles/AudioFileReader.h"
#include "dsp/containers/AudioBuffer.h"
#include "dsp/files/File.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
// The sox command in longMp3 spells 44100 out, so the two test files only match in length while
// both values agree. With 60 seconds this gives 2,646,000 frames.
const int rate = 44100;
const int seconds = 60;

// The process id keeps two concurrent runs from overwriting each other's files. The same name
// gives the same path for the whole run, which Cleanup relies on to find the files again.
std::string scratchPath (const char* name)
{
    return "/tmp/olv-audiofiles-bench-" + std::to_string (getpid()) + "-" + name;
}

// WAV fields are little-endian, so the low byte goes first: 0x1234 is written as 34 12. Bits above
// the low sixteen are dropped.
void put16 (std::ofstream& out, uint32_t v) { out.put (char (v)); out.put (char (v >> 8)); }
void put32 (std::ofstream& out, uint32_t v) { put16 (out, v & 0xFFFF); put16 (out, v >> 16); }

// The file is written on the first call and the path kept in a static, so both WAV benchmarks
// share one file and the reference stays valid until exit.
const std::string& longWav()
{
    static const std::string path = [] {
        const std::string p = scratchPath ("long.wav");
        std::ofstream out (p, std::ios::binary);
        const uint32_t frames = uint32_t (rate * seconds), dataSize = frames * 4;
        out.write ("RIFF", 4);
        // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
        // for the data header make 36, plus 2,646,000 * 4 bytes of samples gives 10,584,036.
        put32 (out, 36 + dataSize);
        out.write ("WAVEfmt ", 8);
        // Format chunk of 16 bytes: PCM, two channels, frame rate, bytes per second (44100 * 4 =
        // 176,400), bytes per frame, bits per sample. The order is fixed by the format.
        put32 (out, 16);
        put16 (out, 1);
        put16 (out, 2);
        put32 (out, rate);
        put32 (out, rate * 4);
        put16 (out, 4);
        put16 (out, 16);
        out.write ("data", 4);
        put32 (out, dataSize);
        // Two sawtooths of different slope, left then right. Read as signed 16-bit, the left one
        // climbs by 31 a frame and wraps: frame 1058 holds 32798, which reads as -32738.
        for (uint32_t k = 0; k < frames; ++k)
        {
            put16 (out, (k * 31) & 0xFFFF);
            put16 (out, (k * 17) & 0xFFFF);
        }
        return p;
    }();
    return path;
}

// Returns an empty string when sox fails or is missing. That result is kept too, so sox is run at
// most once.
const std::string& longMp3()
{
    static const std::string path = [] {
        const std::string p = scratchPath ("long.mp3");
        const std::string command = "sox -R -D -n -r 44100 -c 2 " + p + " synth " + std::to_string (seconds)
                                    + " sine 440 sine 660 gain -3 2>/dev/null";
        return std::system (command.c_str()) == 0 ? p : std::string();
    }();
    return path;
}

void readWhole (benchmark::State& state, const std::string& path)
{
    // Only longMp3 can hand over an empty path. The return has to come before the timing loop,
    // because a skipped benchmark must not go on to open a reader.
    if (path.empty())
    {
        state.SkipWithError ("no file (sox missing?)");
        return;
    }
    std::unique_ptr<olv::AudioFileReader> reader (olv::AudioFileReader::createReader (olv::File (path)));
    const std::size_t n = std::size_t (reader->getLengthInSamples());
    olv::AudioBuffer<float> buffer (reader->getNumChannels(), n);
    for (auto _ : state)
        benchmark::DoNotOptimize (reader->read (buffer, 0, n, 0));
    // Counts frames, not frames times channels, so the rate can be set beside that of
    // readByChannel.
    state.SetItemsProcessed (int64_t (state.iterations()) * int64_t (n));
}

// Goes through the full length once per channel, so a stereo file takes two calls per iteration.
// Both write to the same one-channel buffer, the second over the first.
void readByChannel (benchmark::State& state, const std::string& path)
{
    if (path.empty())
    {
        state.SkipWithError ("no file (sox missing?)");
        return;
    }
    std::unique_ptr<olv::AudioFileReader> reader (olv::AudioFileReader::createReader (olv::File (path)));
    const std::size_t n = std::size_t (reader->getLengthInSamples());
    olv::AudioBuffer<float> buffer (1, n);
    for (auto _ : state)
        for (unsigned c = 0; c < reader->getNumChannels(); ++c)
            benchmark::DoNotOptimize (reader->readIntoChannel (buffer, 0, 0, n, c, 0));
    state.SetItemsProcessed (int64_t (state.iterations()) * int64_t (n));
}

// The path argument is evaluated before the timing loop starts, so making the file is not timed. A
// run that filters out the MP3 cases never calls sox.
void BM_WavReadWhole (benchmark::State& s) { readWhole (s, longWav()); }
void BM_WavReadByChannel (benchmark::State& s) { readByChannel (s, longWav()); }
void BM_Mp3ReadWhole (benchmark::State& s) { readWhole (s, longMp3()); }
void BM_Mp3ReadByChannel (benchmark::State& s) { readByChannel (s, longMp3()); }

struct Cleanup
{
    // Runs at program exit. It rebuilds the paths instead of calling longWav or longMp3, whose
    // static strings are already destroyed by then if they were made, and which would otherwise
    // create the files. Removing a file that was never made just fails, and the result is ignored.
    ~Cleanup()
    {
        std::remove (scratchPath ("long.wav").c_str());
        std::remove (scratchPath ("long.mp3").c_str());
    }
} cleanup;
} // namespace

BENCHMARK (BM_WavReadWhole)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WavReadByChannel)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Mp3ReadWhole)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Mp3ReadByChannel)->Unit (benchmark::kMillisecond);
