// Fuzz target: bytes as a wav file, read whole and by channel.
#include "AudioReaderFuzz.h"

#include "dsp/audiofiles/WavFileReader.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    return audiofilefuzz::readAll<olv::WavFileReader> (data, size);
}
