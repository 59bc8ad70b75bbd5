// Records of the SDIF reader: signatures, data types, error levels and the
// plain structures that an open file holds. Included through libsdif/sdif.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

/** Four ASCII characters, the first one in the most significant byte. 0 = none. */
using SdifSignature = uint32_t;

/** Builds a signature from its four characters. */
constexpr SdifSignature SdifSignatureOf (char a, char b, char c, char d) noexcept
{
    return (uint32_t (uint8_t (a)) << 24) | (uint32_t (uint8_t (b)) << 16)
         | (uint32_t (uint8_t (c)) << 8) | uint32_t (uint8_t (d));
}

/** Matrix element data types; the low byte is the element width in bytes. */
namespace SdifDataType
{
enum : uint32_t
{
    Float4 = 0x0004,
    Float8 = 0x0008,
    Int1 = 0x0101,
    Int2 = 0x0102,
    Int4 = 0x0104,
    Int8 = 0x0108,   // not handled
    UInt1 = 0x0201,
    UInt2 = 0x0202,
    UInt4 = 0x0204,
    UInt8 = 0x0208,  // not handled
    Char = 0x0301
};
}

/** Modes of SdifOpen. The system uses Read and PredefinedTypes. */
enum SdifFileMode : int
{
    SdifModeWrite = 1,
    SdifModeRead = 2,
    SdifModeUpdate = 3,
    SdifModePredefinedTypes = 4
};

/** Error levels; their names appear in messages. */
enum SdifErrorLevel : int
{
    SdifLevelFatal = 0,   // "Fatal Error"
    SdifLevelError = 1,   // "Error"
    SdifLevelWarning = 2, // "Warning"
    SdifLevelRemark = 3,  // "Remark"
    SdifLevelMessage = 4  // "Message"
};
constexpr int SdifNumErrorLevels = 5;

/** Error codes of the central error routine (0 to 32). */
namespace SdifErr
{
enum : int
{
    WarningUnknown = 0, NoError = 1, DataTypeNotSupported = 2, BadString = 3, EndOfFile = 4,
    Redefined = 5, Undefined = 6, Syntax = 7, NotTypesFile = 8, BadTypeUsed = 9,
    BadHeader = 10, RecursiveDeclaration = 11, InterpretFailed = 12, OnlyOneChunk = 13,
    CompletedYet = 14, BadMode = 15, BadStandardFile = 16, SameReadWriteFile = 17,
    BadFormatVersion = 18, MatrixUsedYet = 19, MatrixNotInFrame = 20, FreeNull = 21,
    AllocFailed = 22, ArrayIndex = 23, FileNotFound = 24, InvalidPredefinedType = 25,
    AffectationOrder = 26, TypeDefinedYet = 27, NotInDataTypeUnion = 28, NotFound = 29,
    ObjectExistsYet = 30, WordCut = 31, TokenTooLong = 32
};
constexpr int Count = 33;
}

struct SdifFile;
struct SdifList;
struct SdifHashTable;

/** One recorded error: code, level and the text it was reported with. */
struct SdifError
{
    int code = 0;
    int level = 0;
    std::string message;
};

/** One name-value entry. */
struct SdifNameValue
{
    std::string name;
    std::string value;
};

/** A name-value table: entries keyed by name, numbered from 1 in its file. */
struct SdifNameValueTable
{
    SdifHashTable* entries = nullptr; // of SdifNameValue, 31 buckets
    uint32_t tableNumber = 0;
    uint32_t streamID = 0xFFFFFFFDu;
};

/** The name-value tables of a file, with the current one. */
struct SdifNameValues
{
    SdifList* tables = nullptr; // of SdifNameValueTable
    SdifNameValueTable* current = nullptr;
    uint32_t hashSize = 31;
};

/** A column of a matrix type, numbered from 1. */
struct SdifColumnDef
{
    std::string name;
    uint32_t number = 0;
};

/** A matrix type: its columns declared here over those of its predefined type. */
struct SdifMatrixType
{
    SdifSignature signature = 0;
    SdifMatrixType* predefined = nullptr;
    SdifList* columns = nullptr; // of SdifColumnDef
    uint32_t numUserColumns = 0;
    uint32_t numColumns = 0;
    int open = 1;
};

/** A frame-type component: a matrix signature with its name. */
struct SdifComponent
{
    SdifSignature matrixSignature = 0;
    std::string name;
    uint32_t number = 0;
};

/** A frame type: its components declared here over those of its predefined type. */
struct SdifFrameType
{
    SdifSignature signature = 0;
    SdifFrameType* predefined = nullptr;
    SdifHashTable* components = nullptr; // of SdifComponent keyed by matrix signature, 13 buckets
    uint32_t numUserComponents = 0;
    uint32_t numComponents = 0;
    int open = 1;
};

/** One stream ID entry. */
struct SdifStreamID
{
    uint32_t numID = 0;
    std::string source;
    std::string treeWay;
};

/** The stream IDs of a file, ascending by number. */
struct SdifStreamIDTable
{
    std::vector<SdifStreamID*> ids;
    uint32_t streamID = 0xFFFFFFFDu;
    double time = 0.0;
};

/** The current frame header (Size counts the bytes after the Size field). */
struct SdifFrameHeader
{
    SdifSignature signature = 0;
    uint32_t size = 0;
    uint32_t nbMatrix = 0;
    uint32_t numID = 0;
    double time = 0.0;
};

/** The current matrix header. */
struct SdifMatrixHeader
{
    SdifSignature signature = 0;
    uint32_t dataType = SdifDataType::Float4;
    uint32_t rows = 0;
    uint32_t columns = 0;
};

/** The buffer of the current row: whole granules of 1024 bytes that only grow. */
struct SdifOneRow
{
    uint32_t dataType = SdifDataType::Float4;
    uint32_t numColumns = 0;
    uint32_t nbGranuleAlloc = 0;
    unsigned char* data = nullptr;
};

/** How a selection element is written: single value, a-b range or a+d delta. */
enum SdifSelectKind : int
{
    SdifSelectSingle = 0,
    SdifSelectRange = 1,
    SdifSelectDelta = 2
};

/** One element of a selection list. */
struct SdifSelectElement
{
    uint32_t value = 0;       // stream IDs, columns, rows; signatures for frames and matrices
    uint32_t value2 = 0;
    double time = 0.0;        // times
    double time2 = 0.0;
    SdifSelectKind kind = SdifSelectSingle;
};

/** Marks of the selected indices 0 to SdifSelectMaskLimit. */
struct SdifSelectMask
{
    uint32_t numSelected = 0;      // distinct marked indices
    uint32_t max = 0;              // largest selected index (saturates at 0xFFFFFFFF)
    std::vector<unsigned char> marks;
    bool all = true;               // the list is empty: everything is selected
};

/** Largest index that a selection mask marks; larger values stay in the lists only. */
constexpr uint32_t SdifSelectMaskLimit = 65535;

/** The selection parsed from the text after the last "::" of a file name. */
struct SdifSelection
{
    std::string fileName;
    std::string baseName;
    std::vector<SdifSelectElement> stream, frame, matrix, column, row, time;
    SdifSelectMask streamMask, rowMask, columnMask;
};

/** One open SDIF file. */
struct SdifFile
{
    std::string name;
    int mode = SdifModeRead;
    bool seekable = false;
    uint32_t formatVersion = 3;
    uint32_t typesVersion = 1;
    SdifNameValues* nameValues = nullptr;
    SdifHashTable* matrixTypesTable = nullptr; // of SdifMatrixType, 127 buckets
    SdifHashTable* frameTypesTable = nullptr;  // of SdifFrameType, 127 buckets
    SdifStreamIDTable* streamIDsTable = nullptr;
    SdifSelection* selection = nullptr;
    FILE* stream = nullptr;
    bool standardStream = false;
    uint64_t fileSize = 0;                     // of a regular file, at open
    SdifSignature currSignature = 0;
    SdifFrameHeader* currFramH = nullptr;
    SdifMatrixHeader* currMtrxH = nullptr;
    SdifFrameType* currFramT = nullptr;
    SdifMatrixType* currMtrxT = nullptr;
    SdifOneRow* currOneRow = nullptr;
    uint32_t chunkSize = 0;
    uint64_t startChunkPos = 0;
    uint64_t pos = 0;                          // bytes consumed from the stream
    bool typeDefPass = false;
    bool streamIDPass = false;
    std::string textStreamName;
    FILE* textStream = nullptr;
    uint32_t errorCount[SdifNumErrorLevels] = {};
    SdifList* errors = nullptr;                // of SdifError
};

/** Error, warning and exit hooks: code, level, formatted message, file (or none),
    the file's last error record (or none), source unit and line. */
using SdifExceptionHook = void (*) (int code, int level, const char* message, SdifFile* file,
                                    SdifError* lastError, const char* sourceUnit, int sourceLine);
