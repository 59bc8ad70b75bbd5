// Binary reads with byte swapping, padding, skipping and discarding. Every read
// counts the bytes consumed in file->pos; a short read inside a header or data
// is error 4 ("Sdiffread <position>").
#include "libsdif/src/SdifInternal.h"

#include <cstring>
#include <limits>

namespace
{
void reportShortRead (SdifFile* file)
{
    SDIF_REPORT (file, SdifErr::EndOfFile, SdifFormat ("Sdiffread %ld", (long) file->pos).c_str());
}
}

// Bytes needed to reach the next multiple of 8: 13 bytes leave a remainder of 5 and need 3 more,
// while 16 need none.
size_t SdifPaddingSize (size_t numBytes)
{
    const size_t r = numBytes % 8;
    return r != 0 ? 8 - r : 0;
}

// Reverses each of count elements in place, on little-endian machines only, since the file stores
// the most significant byte first. Elements of one byte have nothing to swap.
void SdifSwapBytes (unsigned char* p, size_t width, size_t count)
{
    if (! SdifGlobalState().machineLittleEndian || width < 2)
        return;
    for (size_t i = 0; i < count; ++i, p += width)
        for (size_t a = 0, b = width - 1; a < b; ++a, --b)
            std::swap (p[a], p[b]);
}

size_t SdifFReadRaw (SdifFile* file, void* out, size_t n)
{
    if (file == nullptr || file->stream == nullptr || n == 0)
        return 0;
    const size_t got = std::fread (out, 1, n, file->stream);
    // Advances by what really arrived, even on a short read, so a position reported afterwards is
    // where the data ended.
    file->pos += got;
    return got;
}

// Returns the bytes consumed, and success is exactly 4. With 2 bytes left at position 10 it sets
// *out to 0, reports "Sdiffread 12" and returns 2.
size_t SdifFReadUInt4 (SdifFile* file, uint32_t* out)
{
    unsigned char b[4] = {};
    const size_t got = SdifFReadRaw (file, b, 4);
    if (got < 4)
    {
        reportShortRead (file);
        *out = 0;
        return got;
    }
    SdifSwapBytes (b, 4, 1);
    std::memcpy (out, b, 4);
    return 4;
}

size_t SdifFReadFloat8 (SdifFile* file, double* out)
{
    unsigned char b[8] = {};
    const size_t got = SdifFReadRaw (file, b, 8);
    if (got < 8)
    {
        reportShortRead (file);
        *out = 0.0;
        return got;
    }
    SdifSwapBytes (b, 8, 1);
    std::memcpy (out, b, 8);
    return 8;
}

// Returns a status, not a byte count: 1 when a signature was read, 4 when it was not. A short read
// is not reported here; it clears currSignature and leaves *bytes alone, although file->pos still
// counts the partial bytes.
int SdifReadSignature (SdifFile* file, size_t* bytes)
{
    if (file == nullptr)
        return 4;
    unsigned char b[4] = {};
    const size_t got = SdifFReadRaw (file, b, 4);
    if (got < 4)
    {
        file->currSignature = 0;
        return 4;
    }
    SdifSwapBytes (b, 4, 1);
    uint32_t s;
    std::memcpy (&s, b, 4);
    // The number in memory is now in machine order: rebuild the signature
    // value independently of that order.
    if (SdifGlobalState().machineLittleEndian)
        file->currSignature = s;
    else
        file->currSignature = (uint32_t (b[0]) << 24) | (uint32_t (b[1]) << 16) | (uint32_t (b[2]) << 8) | b[3];
    if (bytes != nullptr)
        *bytes += 4;
    return 1;
}

// An unseekable stream has no known end, so the largest value is returned and a size compared with
// it never looks too big. The comparison before subtracting keeps a position past fileSize from
// wrapping round.
uint64_t SdifRemainingBytes (SdifFile* file)
{
    if (file == nullptr || file->stream == nullptr)
        return 0;
    if (! file->seekable)
        return std::numeric_limits<uint64_t>::max();
    return file->fileSize > file->pos ? file->fileSize - file->pos : 0;
}

size_t SdifDiscardBytes (SdifFile* file, uint64_t n)
{
    if (file == nullptr || file->stream == nullptr)
        return 0;
    char block[1024];
    uint64_t done = 0;
    while (done < n)
    {
        // Reads at most one block at a time: 2500 bytes go as 1024, 1024 and 452.
        const size_t want = size_t (std::min<uint64_t> (sizeof block, n - done));
        const size_t got = SdifFReadRaw (file, block, want);
        done += got;
        if (got < want)
        {
            reportShortRead (file);
            break;
        }
    }
    return size_t (done);
}

namespace
{
// Unseekable streams are skipped by reading; the quiet case has its own loop because
// SdifDiscardBytes reports short reads.
size_t skipBytes (SdifFile* file, uint64_t n, bool report)
{
    if (file == nullptr || file->stream == nullptr || n == 0)
        return 0;
    if (! file->seekable)
    {
        if (report)
            return SdifDiscardBytes (file, n);
        char block[1024];
        uint64_t done = 0;
        while (done < n)
        {
            const size_t want = size_t (std::min<uint64_t> (sizeof block, n - done));
            const size_t got = SdifFReadRaw (file, block, want);
            done += got;
            if (got < want)
                break;
        }
        return size_t (done);
    }
    const uint64_t remaining = SdifRemainingBytes (file);
    // Seeking past the end of a file can succeed, so the step is cut to the bytes remaining; this
    // is how a truncated file is noticed.
    const uint64_t step = std::min (n, remaining);
    if (step > 0 && fseeko (file->stream, off_t (step), SEEK_CUR) != 0)
        return 0;
    // Updated before the report so that the message shows the end position.
    file->pos += step;
    if (step < n && report)
        reportShortRead (file);
    return size_t (step);
}
}

size_t SdifSkipBytes (SdifFile* file, uint64_t n)
{
    return skipBytes (file, n, true);
}

size_t SdifSkipBytesQuiet (SdifFile* file, uint64_t n)
{
    return skipBytes (file, n, false);
}

size_t SdifReadAndDiscard (SdifFile* file, size_t numBytes)
{
    return SdifDiscardBytes (file, numBytes);
}
