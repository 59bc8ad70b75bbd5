// Fuzz target: bytes as a aiff file, read whole and by channel.
#include "AudioReaderFuzz.h"

#include "dsp/audiofiles/AiffFileReader.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    return audiofilefuzz::readAll<olv::AiffFileReader> (data, size);
}
