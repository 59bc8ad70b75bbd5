// Fuzz target: bytes as a mp3 file, read whole and by channel.
#include "AudioReaderFuzz.h"

#include "dsp/audiofiles/MP3FileReader.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    return audiofilefuzz::readAll<olv::MP3FileReader> (data, size);
}
