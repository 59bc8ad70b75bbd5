// Binary reading: the general header, the header chunks (1NVT, 1TYP, 1IDS) in
// both forms, the text types file, frame and matrix headers, rows and values,
// and skipping.
#include "libsdif/src/SdifInternal.h"

#include <cstring>
#include <new>

namespace
{
const SdifSignature kSDIF = SdifSignatureOf ('S', 'D', 'I', 'F');
const SdifSignature k1NVT = SdifSignatureOf ('1', 'N', 'V', 'T');
const SdifSignature k1TYP = SdifSignatureOf ('1', 'T', 'Y', 'P');
const SdifSignature k1IDS = SdifSignatureOf ('1', 'I', 'D', 'S');
const SdifSignature kSDFC = SdifSignatureOf ('S', 'D', 'F', 'C');
const SdifSignature kENDF = SdifSignatureOf ('E', 'N', 'D', 'F');
const SdifSignature kENDC = SdifSignatureOf ('E', 'N', 'D', 'C');

constexpr uint32_t kUnknownSize = 0xFFFFFFFFu;

SdifFrameHeader* frameHeader (SdifFile* file)
{
    if (file->currFramH == nullptr)
    {
        file->currFramH = new (std::nothrow) SdifFrameHeader();
        if (file->currFramH == nullptr)
            SDIF_REPORT (nullptr, SdifErr::AllocFailed, "FrameHeader allocation");
    }
    return file->currFramH;
}

SdifMatrixHeader* matrixHeader (SdifFile* file)
{
    if (file->currMtrxH == nullptr)
    {
        file->currMtrxH = new (std::nothrow) SdifMatrixHeader();
        if (file->currMtrxH == nullptr)
            SDIF_REPORT (nullptr, SdifErr::AllocFailed, "MatrixHeader allocation");
    }
    return file->currMtrxH;
}

// Size, Time, NumID, NbMatrix of the frame whose signature was just read.
size_t readFrameFields (SdifFile* file, SdifFrameHeader* h)
{
    size_t n = SdifFReadUInt4 (file, &h->size);
    if (n < 4) return n;
    size_t m = SdifFReadFloat8 (file, &h->time);
    n += m;
    if (m < 8) return n;
    m = SdifFReadUInt4 (file, &h->numID);
    n += m;
    if (m < 4) return n;
    n += SdifFReadUInt4 (file, &h->nbMatrix);
    return n;
}

// Signature, data type, Rows, Columns; 0 when no signature could be read.
size_t readMatrixFields (SdifFile* file, SdifMatrixHeader* h)
{
    unsigned char b[4];
    if (SdifFReadRaw (file, b, 4) < 4)
        return 0;
    h->signature = (uint32_t (b[0]) << 24) | (uint32_t (b[1]) << 16) | (uint32_t (b[2]) << 8) | b[3];
    size_t n = 4, m;
    m = SdifFReadUInt4 (file, &h->dataType); n += m; if (m < 4) return n;
    m = SdifFReadUInt4 (file, &h->rows); n += m; if (m < 4) return n;
    n += SdifFReadUInt4 (file, &h->columns);
    return n;
}

// Reads the text of a text matrix (Rows bytes), never allocating more than
// what is left of a regular file, or 64 MiB on a stream.
bool readChunkText (SdifFile* file, uint64_t numBytes, SdifString* s)
{
    if (! file->seekable && numBytes > SdifStreamAllocLimit)
    {
        SDIF_REPORT (file, SdifErr::AllocFailed, "SdifString Memory Allocation");
        SdifDiscardBytes (file, numBytes);
        return false;
    }
    const uint64_t want = std::min (numBytes, SdifRemainingBytes (file));
    char block[1024];
    uint64_t done = 0;
    while (done < want)
    {
        const size_t step = size_t (std::min<uint64_t> (sizeof block, want - done));
        const size_t got = SdifFReadRaw (file, block, step);
        if (! SdifStringAppendBytes (s, block, got))
            return false;
        done += got;
        if (got < step)
            break;
    }
    if (done < numBytes)
    {
        SDIF_REPORT (file, SdifErr::EndOfFile, SdifFormat ("Sdiffread %ld", (long) file->pos).c_str());
        return false;
    }
    return true;
}

void parseNvtMatrices (SdifFile* file, uint32_t nbMatrix)
{
    for (uint32_t i = 0; i < nbMatrix; ++i)
    {
        SdifMatrixHeader* h = matrixHeader (file);
        if (h == nullptr)
            return;
        if (readMatrixFields (file, h) < 16)
            return;
        if (h->columns != 1)
            SDIF_REPORT (file, SdifErr::Syntax, "Name-Value Table text matrix must have exactly one column!");
        SdifString* s = SdifStringNew();
        if (s == nullptr)
            return;
        const bool ok = readChunkText (file, h->rows, s);
        if (ok)
        {
            SdifDiscardBytes (file, SdifPaddingSize (16 + size_t (h->rows)));
            SdifParseNameValueText (file, s->str);
        }
        SdifStringFree (s);
        if (! ok)
            return;
    }
}

// The first text matrix of a compliant 1TYP or 1IDS chunk.
void parseFirstTextMatrix (SdifFile* file, bool types)
{
    SdifMatrixHeader* h = matrixHeader (file);
    if (h == nullptr || readMatrixFields (file, h) < 16)
        return;
    SdifString* s = SdifStringNew();
    if (s == nullptr)
        return;
    if (readChunkText (file, h->rows, s))
    {
        SdifDiscardBytes (file, SdifPaddingSize (16 + size_t (h->rows)));
        SdifTextIn in;
        in.file = file;
        in.text = s;
        if (types)
            SdifParseTypes (in, false);
        else
            SdifParseStreamIDs (in, false);
    }
    SdifStringFree (s);
}

// One header chunk whose signature was just read. Returns the bytes read
// after the signature.
size_t readHeaderChunk (SdifFile* file, SdifSignature sig)
{
    const uint64_t afterSignature = file->pos;
    file->startChunkPos = file->seekable ? file->pos - 4 : 0;
    SdifFrameHeader* h = frameHeader (file);
    if (h == nullptr)
        return 0;
    h->signature = sig;
    if (readFrameFields (file, h) < 20)
        return size_t (file->pos - afterSignature);
    file->chunkSize = h->size;

    const char* name = sig == k1NVT ? "1NVT" : sig == k1TYP ? "1TYP" : "1IDS";
    if (h->nbMatrix > 0)
    {
        if (sig == k1NVT)
            parseNvtMatrices (file, h->nbMatrix);
        else
            parseFirstTextMatrix (file, sig == k1TYP);
        if (sig == k1IDS)
            file->streamIDPass = true;
    }
    else
    {
        SdifTextIn in;
        in.file = file;
        in.stream = file->stream;
        if (sig == k1NVT)
        {
            SdifPrintMessage ("Warning, this file uses an intermediate format for the Name-Value Table.  Portablity with programs not using the ORVEL SDIF library is not guaranteed.  Tip: Use 'conformer file newfile' to convert to compliant format.");
            SdifFScanNameValueLCurrNVT (in);
        }
        else if (sig == k1TYP)
        {
            SdifPrintMessage ("Warning, this file uses an intermediate format for the user defined types.  Portablity with programs not using the ORVEL SDIF library is not guaranteed.");
            if (file->typeDefPass)
                SDIF_REPORT (file, SdifErr::OnlyOneChunk, "1TYP");
            SdifParseTypes (in, true);
            file->typeDefPass = true;
        }
        else
        {
            SdifPrintMessage ("Warning, this file uses an intermediate format for the stream ID table.  Portablity with programs not using the ORVEL SDIF library is not guaranteed.");
            if (file->streamIDPass)
                SDIF_REPORT (file, SdifErr::OnlyOneChunk, "1IDS");
            SdifParseStreamIDs (in, true);
            file->streamIDPass = true;
        }
    }

    const uint64_t bytes = file->pos - afterSignature;
    if (bytes != uint64_t (h->size) + 4 && h->size != kUnknownSize)
        SdifPrintMessage (SdifFormat ("erreur size %s: lu: %lu  Attendu: %lu\n", name,
                                      (unsigned long) (bytes - 4), (unsigned long) h->size).c_str());
    return size_t (bytes);
}

bool validRowType (uint32_t t)
{
    switch (t)
    {
        case SdifDataType::Float4: case SdifDataType::Float8: case SdifDataType::Int1:
        case SdifDataType::Int2: case SdifDataType::Int4: case SdifDataType::UInt1:
        case SdifDataType::UInt2: case SdifDataType::UInt4: case SdifDataType::Char:
            return true;
        default:
            return false;
    }
}

// Sets the row buffer to a layout; its data grows in whole granules of 1024
// bytes. Returns false (layout kept) when the data cannot be had.
bool prepareRow (SdifFile* file, uint32_t dataType, uint32_t columns)
{
    SdifOneRow* row = file->currOneRow;
    if (row == nullptr)
        return false;
    const uint64_t need = uint64_t (columns) * SdifSizeofDataType (dataType);
    const uint64_t granules = (need + 1023) / 1024;
    if (granules > row->nbGranuleAlloc)
    {
        if (! file->seekable && need > SdifStreamAllocLimit)
        {
            SDIF_REPORT (file, SdifErr::AllocFailed, "OneRow->Data RE-allocation");
            return false;
        }
        if (file->seekable && need > SdifRemainingBytes (file))
        {
            // No row of this layout fits in the rest of the file (a matrix of
            // no rows): take the layout without growing; SdifReadOneRow
            // reports the end of the file.
            row->dataType = dataType;
            row->numColumns = columns;
            return true;
        }
        auto* data = new (std::nothrow) unsigned char[size_t (granules * 1024)];
        if (data == nullptr)
        {
            SDIF_REPORT (nullptr, SdifErr::AllocFailed, "OneRow->Data RE-allocation");
            return false;
        }
        delete[] row->data;
        row->data = data;
        row->nbGranuleAlloc = uint32_t (granules);
    }
    row->dataType = dataType;
    row->numColumns = columns;
    return true;
}
}

SdifOneRow* SdifCreateOneRow (uint32_t dataType, uint32_t numGranules)
{
    auto* row = new (std::nothrow) SdifOneRow();
    if (row == nullptr)
    {
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "OneRow allocation");
        return nullptr;
    }
    row->dataType = dataType;
    row->data = new (std::nothrow) unsigned char[size_t (numGranules) * 1024];
    if (row->data == nullptr)
    {
        delete row;
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "OneRow->Data allocation");
        return nullptr;
    }
    std::memset (row->data, 0, size_t (numGranules) * 1024);
    row->nbGranuleAlloc = numGranules;
    return row;
}

void SdifKillOneRow (SdifOneRow* row)
{
    if (row == nullptr)
        return;
    delete[] row->data;
    delete row;
}

size_t SdifReadFileHeader (SdifFile* file)
{
    if (file == nullptr || file->stream == nullptr)
        return 0;
    file->startChunkPos = file->pos;
    size_t bytes = 0;
    const bool signatureRead = SdifReadSignature (file, &bytes) == 1;
    const bool complete = signatureRead
                       && SdifFReadUInt4 (file, &file->chunkSize) == 4
                       && SdifFReadUInt4 (file, &file->formatVersion) == 4
                       && SdifFReadUInt4 (file, &file->typesVersion) == 4;
    if (file->currSignature != kSDIF)
    {
        SDIF_REPORT (file, SdifErr::BadHeader, SdifFormat ("%s not correctly read", "SDIF").c_str());
        return 0;
    }
    if (! complete)
        return 0;
    if (file->chunkSize > 8 && SdifDiscardBytes (file, uint64_t (file->chunkSize) - 8) < file->chunkSize - 8)
        return 0;
    const int version = 3;
    if (file->formatVersion < uint32_t (version))
    {
        SDIF_REPORT (file, SdifErr::BadFormatVersion,
                     SdifFormat ("File is in an old SDIF format version (%d).  The library (version %d) is not backwards compatible.",
                                 (int) file->formatVersion, version).c_str());
        return 0;
    }
    if (file->formatVersion > uint32_t (version))
    {
        SDIF_REPORT (file, SdifErr::BadFormatVersion,
                     SdifFormat ("file is in a newer SDIF format version (%d) than the library (%d)",
                                 (int) file->formatVersion, version).c_str());
        return 0;
    }
    return 16;
}

size_t SdifReadHeaderChunks (SdifFile* file)
{
    if (file == nullptr || file->stream == nullptr)
        return 0;
    size_t total = 0;
    try
    {
        for (;;)
        {
            if (SdifReadSignature (file, &total) != 1)
                break;
            const SdifSignature sig = file->currSignature;
            if (sig == k1NVT)
            {
                if (SdifNameValuesLNewTable (file->nameValues, 0xFFFFFFFDu) == nullptr)
                    break;
            }
            else if (sig != k1TYP && sig != k1IDS)
                break;
            total += readHeaderChunk (file, sig);
        }
    }
    catch (...)
    {
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "NameValue allocation");
    }
    return total;
}

size_t SdifReadTextChunks (SdifFile* file)
{
    if (file == nullptr || file->textStream == nullptr)
        return 0;
    const uint64_t start = file->pos;
    SdifTextIn in;
    in.file = file;
    in.stream = file->textStream;
    in.textFile = true;
    try
    {
        int end = 0;
        SdifSignature sig = SdifTextGetSignature (in, &end, "SDIF");
        if (sig != kSDIF)
        {
            const std::string read = SdifSignatureToText (sig);
            SDIF_REPORT (file, SdifErr::BadHeader,
                         SdifFormat ("'%s' not correctly read\t: '%s'.", "SDIF", read.c_str()).c_str());
        }
        for (;;)
        {
            if (SdifTextSkipSpace (in) == EOF)
                break;
            sig = SdifTextGetSignature (in, &end, "Chunk");
            if (sig == 0)
            {
                if (end == EOF)
                    break;
                continue;
            }
            if (end != EOF && ! SdifIsSpace (end))
                SdifTextUngetc (in, end);
            if (sig == k1NVT)
            {
                if (SdifNameValuesLNewTable (file->nameValues, 0xFFFFFFFDu) == nullptr)
                    break;
                SdifFScanNameValueLCurrNVT (in);
            }
            else if (sig == k1TYP)
                SdifParseTypes (in, true);
            else if (sig == k1IDS)
                SdifParseStreamIDs (in, true);
            else if (sig == kSDFC || sig == kENDF)
                break;
            else if (sig == kENDC)
            {
                SDIF_REPORT (file, SdifErr::Syntax, "Attempt to read 'SDFC' failed");
                break;
            }
            else
                SDIF_REPORT (file, SdifErr::Syntax,
                             SdifFormat ("It is not a chunk name : '%s'", SdifSignatureToText (sig)).c_str());
        }
    }
    catch (...)
    {
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "SdifString Memory Allocation");
    }
    return size_t (file->pos - start);
}

size_t SdifReadFrameHeader (SdifFile* file)
{
    if (file == nullptr || file->stream == nullptr)
        return 0;
    file->startChunkPos = file->seekable ? file->pos - 4 : 0;
    SdifFrameHeader* h = frameHeader (file);
    if (h == nullptr)
        return 0;
    h->signature = file->currSignature;
    const size_t n = readFrameFields (file, h);
    file->chunkSize = h->size;
    file->currFramT = SdifTestFrameType (file, h->signature);
    return n;
}

SdifSignature SdifFrameSignature (SdifFile* file) { return file != nullptr && file->currFramH != nullptr ? file->currFramH->signature : 0; }
uint32_t SdifFrameStreamID (SdifFile* file) { return file != nullptr && file->currFramH != nullptr ? file->currFramH->numID : 0; }
uint32_t SdifFrameMatrixCount (SdifFile* file) { return file != nullptr && file->currFramH != nullptr ? file->currFramH->nbMatrix : 0; }
double SdifFrameTime (SdifFile* file) { return file != nullptr && file->currFramH != nullptr ? file->currFramH->time : 0.0; }
uint32_t SdifFrameSize (SdifFile* file) { return file != nullptr && file->currFramH != nullptr ? file->currFramH->size : 0; }

size_t SdifReadMatrixHeader (SdifFile* file)
{
    if (file == nullptr || file->stream == nullptr)
        return 0;
    SdifMatrixHeader* h = matrixHeader (file);
    if (h == nullptr)
        return 0;
    const size_t n = readMatrixFields (file, h);
    if (n < 16)
        return n;

    // Data that cannot be in the rest of a regular file: the file is cut.
    const uint64_t width = validRowType (h->dataType) ? SdifSizeofDataType (h->dataType) : 4;
    const uint64_t dataBytes = uint64_t (h->rows) * h->columns * width;
    const bool beyondEnd = file->seekable && dataBytes > SdifRemainingBytes (file);
    if (beyondEnd)
        SDIF_REPORT (file, SdifErr::EndOfFile,
                     SdifFormat ("Matrix %s data (%llu bytes) past the end of the file", SdifSignatureToText (h->signature),
                                 (unsigned long long) dataBytes).c_str());

    file->currMtrxT = SdifTestMatrixType (file, h->signature);
    if (file->currMtrxT == nullptr)
        return n;
    if (file->currFramT != nullptr && SdifFrameTypeGetComponent (file->currFramT, h->signature) == nullptr)
        SDIF_REPORT (file, SdifErr::MatrixNotInFrame, SdifSignatureToText (h->signature));

    if (SdifDataTypeKnown (h->dataType))
    {
        if (! beyondEnd)
            prepareRow (file, h->dataType, h->columns);
    }
    else
    {
        SDIF_REPORT (file, SdifErr::DataTypeNotSupported, SdifFormat (" 0x%04x, then Float4 used", h->dataType).c_str());
        h->dataType = SdifDataType::Float4;
        if (! beyondEnd)
            prepareRow (file, SdifDataType::Float4, h->columns);
    }
    return n;
}

SdifSignature SdifMatrixSignature (SdifFile* file) { return file != nullptr && file->currMtrxH != nullptr ? file->currMtrxH->signature : 0; }
uint32_t SdifMatrixDataType (SdifFile* file) { return file != nullptr && file->currMtrxH != nullptr ? file->currMtrxH->dataType : 0; }
uint32_t SdifMatrixRows (SdifFile* file) { return file != nullptr && file->currMtrxH != nullptr ? file->currMtrxH->rows : 0; }
uint32_t SdifMatrixColumns (SdifFile* file) { return file != nullptr && file->currMtrxH != nullptr ? file->currMtrxH->columns : 0; }

size_t SdifReadOneRow (SdifFile* file)
{
    if (file == nullptr || file->currOneRow == nullptr)
        return 0;
    SdifOneRow* row = file->currOneRow;
    if (! validRowType (row->dataType))
    {
        SDIF_REPORT (file, SdifErr::DataTypeNotSupported, SdifFormat ("OneRow 0x%04x, then Float4 used", row->dataType).c_str());
        row->dataType = SdifDataType::Float4;
    }
    const size_t width = SdifSizeofDataType (row->dataType);
    const size_t want = size_t (row->numColumns) * width;
    if (want > size_t (row->nbGranuleAlloc) * 1024)
    {
        SDIF_REPORT (file, SdifErr::EndOfFile, SdifFormat ("Sdiffread %ld", (long) file->pos).c_str());
        return 0;
    }
    const size_t got = SdifFReadRaw (file, row->data, want);
    SdifSwapBytes (row->data, width, got / width);
    if (got < want)
        SDIF_REPORT (file, SdifErr::EndOfFile, SdifFormat ("Sdiffread %ld", (long) file->pos).c_str());
    return got;
}

double SdifCurrentRowValue (SdifFile* file, uint32_t column)
{
    if (file == nullptr || file->currOneRow == nullptr)
        return 4294967295.0;
    SdifOneRow* row = file->currOneRow;
    if (column == 0 || column > row->numColumns)
    {
        SDIF_REPORT (file, SdifErr::ArrayIndex, SdifFormat ("OneRow Get Value Col : %d ", (int) column).c_str());
        return 4294967295.0;
    }
    const unsigned char* p = row->data + size_t (column - 1) * SdifSizeofDataType (row->dataType);
    switch (row->dataType)
    {
        case SdifDataType::Float8: { double v; std::memcpy (&v, p, 8); return v; }
        case SdifDataType::Int1: case SdifDataType::Char: return double (int8_t (p[0]));
        case SdifDataType::Int2: { int16_t v; std::memcpy (&v, p, 2); return v; }
        case SdifDataType::Int4: { int32_t v; std::memcpy (&v, p, 4); return v; }
        case SdifDataType::UInt1: return double (p[0]);
        case SdifDataType::UInt2: { uint16_t v; std::memcpy (&v, p, 2); return v; }
        case SdifDataType::UInt4: { uint32_t v; std::memcpy (&v, p, 4); return v; }
        default: { float v; std::memcpy (&v, p, 4); return v; }
    }
}

size_t SdifSkipMatrixData (SdifFile* file)
{
    if (file == nullptr || file->currMtrxH == nullptr)
        return 0;
    const SdifMatrixHeader* h = file->currMtrxH;
    const uint64_t data = uint64_t (h->rows) * h->columns * SdifSizeofDataType (h->dataType);
    return SdifSkipBytes (file, data + SdifPaddingSize (size_t (data % 8)));
}

size_t SdifSkipFrameData (SdifFile* file)
{
    if (file == nullptr || file->currFramH == nullptr)
        return 0;
    const SdifFrameHeader h = *file->currFramH;
    if (h.size != kUnknownSize)
    {
        // Size counts Time, NumID and NbMatrix (16 bytes) before the matrices.
        const uint64_t n = h.size >= 16 ? uint64_t (h.size) - 16 : 0;
        const size_t got = h.size >= 16 ? SdifSkipBytesQuiet (file, n) : 0;
        if (h.size < 16 || got < n)
        {
            SDIF_REPORT (file, SdifErr::EndOfFile,
                         SdifFormat ("Skip  FrameData %s ID:%u T:%g\n", SdifSignatureToText (h.signature), h.numID, h.time).c_str());
            return 0;
        }
        return got;
    }
    size_t total = 0;
    for (uint32_t i = 0; i < h.nbMatrix; ++i)
    {
        const size_t b = SdifReadMatrixHeader (file);
        if (b == 0)
        {
            SDIF_REPORT (file, SdifErr::EndOfFile,
                         SdifFormat ("Skip Matrix %d in FrameData %s ID:%u T:%g\n", (int) i, SdifSignatureToText (h.signature),
                                     h.numID, h.time).c_str());
            return 0;
        }
        total += b;
        if (b < 16)
            return total;
        total += SdifSkipMatrixData (file);
    }
    return total;
}
