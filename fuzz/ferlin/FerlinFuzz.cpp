// Fuzz targets of the ferlin~ parsers, one per FERLIN_FUZZ_TARGET: the MARK
// chunk (1), the WAVE chunk walk and its markers (2), the 'sdML' and 'STR '
// resources (3). Every result must stay inside the input.
#include "FerlinReaders.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
#if FERLIN_FUZZ_TARGET == 1
    for (bool peak : { false, true })
    {
        const auto out = ferlin::aiffMarkers (data, size, peak);
        if (out.count != long (out.markers.size()) || out.markers.size() > size / 7)
            std::abort();
    }
#elif FERLIN_FUZZ_TARGET == 2
    ferlin::MemorySource source (data, size);
    ferlin::WaveHeader header;
    std::vector<std::string> errors;
    ferlin::loadWaveHeader (source, header, errors);
    const auto out = ferlin::waveMarkers (header);
    if (out.markers.size() > size_t (out.count) || header.cue.size() > ferlin::kMaxChunkBytes
        || header.smpl.size() > ferlin::kMaxChunkBytes)
        std::abort();
    if (header.haveFmt && ferlin::isValidRate (header.sampleRate))
        for (const auto& m : out.markers)
            (void) ferlin::waveTimeMs (m.position, header.sampleRate);
#else
    const auto out = ferlin::sdmlMarkers (data, size);
    for (const auto& m : out.markers)
        if (m.name.size() > 255)
            std::abort();
    int rate = 0;
    if (ferlin::strSampleRate (data, size, rate) && rate < 1)
        std::abort();
#endif
    return 0;
}
