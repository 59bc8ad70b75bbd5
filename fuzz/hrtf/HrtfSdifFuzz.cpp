// Fuzz target: bytes as a legacy HRTF file, read as its loader reads it: the
// "HrtfInfos" name-value table, then "HRTF" frames whose matrices go through
// the olv::SdifUtils readers by signature (filter matrices of at most 4096
// values), others skipped; reading stops at the first error record.
#include "space/hrtf/HrtfFileLock.h"
#include "space/sdif/SdifUtils.h"
#include "dsp/common/Exception.h"
#include "libsdif/sdif.h"

#include "fuzz/common/ScratchFile.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <unistd.h>

namespace
{
// Puts the input in a scratch file and walks it with the SDIF library: the entry point handles the
// header and the frame signatures, and readFrame takes the matrices of one frame. The library
// reads sequentially, so each matrix has to be consumed, data and padding, before the next header
// is read. Results are discarded, as only the reading itself is exercised.
void readFrame (SdifFile* f)
{
    const uint32_t count = SdifFrameMatrixCount (f);
    // The count comes from the input, so the cap of 64 bounds the work.
    for (uint32_t m = 0; m < count && m < 64 && SdifLastError (f) == nullptr; ++m)
    {
        // A matrix header is 16 bytes; fewer means the file ended inside it.
        if (SdifReadMatrixHeader (f) < 16 || SdifLastError (f) != nullptr)
            return;
        const std::string s = SdifSignatureToText (SdifMatrixSignature (f));
        size_t bytes = 0;
        try
        {
            olv::Point3Array points;
            float value = 0.0f;
            // Widened before multiplying: 65536 rows by 65536 columns would wrap to 0 in 32 bits
            // and pass the 4096 limit.
            const uint64_t size = uint64_t (SdifMatrixRows (f)) * SdifMatrixColumns (f);
            if (s == "XCAR" && SdifMatrixRows (f) <= 64)
                bytes = olv::SdifUtils::readXyzMatrix (f, points);
            else if (s == "XAED" && SdifMatrixRows (f) <= 64)
                bytes = olv::SdifUtils::readAedMatrix (f, points);
            else if (s == "XITD")
                bytes = olv::SdifUtils::readScalar (f, value);
            else if ((s == "XIIR" || s == "XFIR") && size <= 4096)
            {
                olv::Vector<float> values (static_cast<size_t> (size), 0.0f);
                bytes = olv::SdifUtils::readFloatMatrix (f, values, SdifMatrixRows (f), SdifMatrixColumns (f));
            }
            else
            {
                SdifSkipMatrixData (f);
                continue;
            }
        }
        catch (const olv::Exception&)
        {
            SdifSkipMatrixData (f);
            continue;
        }
        // Matrix data is padded to 8 bytes: 12 bytes read leave 4 to discard.
        SdifReadAndDiscard (f, SdifPaddingSize (bytes));
    }
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // A static initialiser runs once per process, however many inputs follow.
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

    // Declared after the scratch file, so the lock is released before that file is removed.
    std::lock_guard<std::recursive_mutex> lock (Vort::hrtfFileMutex());
    if (olv::SdifUtils::isSdifFile (path))
    {
        if (SdifFile* f = SdifOpen (path, SdifModeRead))
        {
            if (SdifReadFileHeader (f) != 0)
            {
                SdifReadHeaderChunks (f);
                std::string value;
                for (const char* entry : { "Author", "NumPoints", "FiltersLength", "TableName" })
                    olv::SdifUtils::getNameValue (value, f, "HrtfInfos", entry);
                size_t bytes = 0;
                int frame = 0;
                // The header chunks must be read first, as they leave the first frame's signature
                // here. Zero ends the walk, and 256 frames bound it.
                while (f->currSignature != 0 && SdifLastError (f) == nullptr && frame++ < 256)
                {
                    SdifReadFrameHeader (f);
                    if (SdifFrameSignature (f) == SdifSignatureOf ('H', 'R', 'T', 'F'))
                        readFrame (f);
                    else
                        SdifSkipFrameData (f);
                    if (SdifReadSignature (f, &bytes) == 4)
                        break;
                }
            }
            // Reached after a refused file header too, so an opened file does not leak.
            SdifClose (f);
        }
    }
    return 0;
}
