// Fuzz target: bytes as an SDIF file, read in the HRTF loader's order (header,
// header chunks, then frames whose matrices are read row by row or skipped by
// turns, whole frames skipped every third time; at most 64 rows and 66
// columns asked; warnings let the reading go on, errors end it).
#include "libsdif/sdif.h"

#include "fuzz/common/ScratchFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
// Errors and fatal errors end the reading, as they end the HRTF loader's.
bool failed (SdifFile* f)
{
    return SdifErrorCount (f, SdifLevelFatal) + SdifErrorCount (f, SdifLevelError) > 0;
}

void readMatrices (SdifFile* f)
{
    const uint32_t count = SdifFrameMatrixCount (f);
    for (uint32_t m = 0; m < count && m < 64; ++m)
    {
        if (SdifReadMatrixHeader (f) < 16 || failed (f))
            return;
        if (m % 2 == 1)
        {
            SdifSkipMatrixData (f);
            continue;
        }
        size_t bytes = 0;
        for (uint32_t r = 0; r < SdifMatrixRows (f) && r < 64; ++r)
        {
            bytes += SdifReadOneRow (f);
            if (failed (f))
                return;
            for (uint32_t c = 1; c <= SdifMatrixColumns (f) && c <= 66; ++c)
                SdifCurrentRowValue (f, c);
            if (failed (f))
                return;
        }
        SdifReadAndDiscard (f, SdifPaddingSize (bytes));
    }
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static bool ready = [] {
        SdifDisableErrorOutput();
        SdifLibraryInitOnce ("");
        return true;
    }();
    (void) ready;

    const fuzzing::ScratchFile file (data, size);
    if (! file.ok())
        return 0;
    const char* path = file.getPath();

    if (SdifFile* f = SdifOpen (path, SdifModeRead))
    {
        if (SdifReadFileHeader (f) != 0)
        {
            SdifReadHeaderChunks (f);
            size_t bytes = 0;
            int frame = 0;
            while (f->currSignature != 0 && ! failed (f) && frame < 256)
            {
                SdifReadFrameHeader (f);
                if (frame++ % 3 == 2)
                    SdifSkipFrameData (f);
                else
                    readMatrices (f);
                if (SdifReadSignature (f, &bytes) == 4)
                    break;
            }
        }
        SdifClose (f);
    }
    return 0;
}
