#pragma once

// Fuzz body shared by the reader targets: the bytes as a file of one format,
// every frame read whole and channel by channel. Refused headers are fine;
// anything else (a crash, a sanitizer report, another exception) is a fault.

#include "dsp/audiofiles/AudioFileReader.h"
#include "dsp/common/DebugLog.h"
#include "dsp/memory/MemoryInputStream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace audiofilefuzz
{
inline void quiet (const char*) {}

template <typename Reader>
int readAll (const uint8_t* data, size_t size)
{
    olv::setDebugOutputSink (&quiet);
    std::vector<uint8_t> bytes (data, data + size);
    std::unique_ptr<olv::AudioFileReader> reader;
    try
    {
        reader.reset (new Reader (new olv::MemoryInputStream (bytes.data(), bytes.size()), "fuzz"));
    }
    catch (const olv::Exception&)
    {
        return 0;
    }
    const int64_t length = reader->getLengthInSamples();
    const unsigned channels = reader->getNumChannels();
    if (length < 0 || channels == 0)
        std::abort();
    // Bound the work of one input, not the reader's promise.
    const std::size_t frames = std::size_t (std::min<int64_t> (length, 1 << 20)) + 3;
    olv::AudioBuffer<float> whole (channels, frames);
    reader->read (whole, 0, frames, 0);
    olv::AudioBuffer<float> one (1, frames);
    for (unsigned c = 0; c < channels; c += (channels > 4 ? channels / 3 : 1))
    {
        if (! reader->readIntoChannel (one, 0, 0, frames, c, 0) && reader->getFormatName() != "MP3 File")
            std::abort(); // the uncompressed readers fill from memory without fail
        if (reader->getFormatName() != "MP3 File" && length > 0
            && std::memcmp (one.getChannel (0), whole.getChannel (c), std::size_t (length) * sizeof (float)) != 0)
            std::abort();
    }
    // A read in the middle, then one that continues it.
    reader->read (whole, 0, 100 < frames ? 100 : frames, std::size_t (length / 2));
    reader->read (whole, 0, 10 < frames ? 10 : frames, std::size_t (length / 2) + 100);
    return 0;
}
} // namespace audiofilefuzz
