// Internals shared by the units of the SDIF reader: containers, globals, the
// text input of the chunk grammar and the low-level binary reads.
#pragma once

#include "libsdif/sdif.h"

#include <cstdarg>
#include <string>
#include <vector>

#define SDIF_REPORT(file, code, text) SdifReportError ((file), (code), (text), __FILE__, __LINE__)

// ---------------------------------------------------------------------------
// Lists: singly linked, nodes from a process-wide pool allocated in blocks of
// 1024 nodes and recycled on release.
struct SdifListNode
{
    void* data = nullptr;
    SdifListNode* next = nullptr;
};

using SdifKillFun = void (*) (void*);

struct SdifList
{
    SdifListNode* head = nullptr;
    SdifListNode* tail = nullptr;
    SdifListNode* curr = nullptr;
    size_t nbData = 0;
    SdifKillFun kill = nullptr;
};

SdifList* SdifCreateList (SdifKillFun kill);
void SdifKillList (SdifList* list);
bool SdifListPutTail (SdifList* list, void* data);
void* SdifListGetTail (SdifList* list);
void SdifInitListNodeStock();

// ---------------------------------------------------------------------------
// Hash tables: chained buckets keyed by a 32-bit number or by a text.
enum SdifHashKind { SdifHashIntKey, SdifHashStringKey };

struct SdifHashEntry
{
    uint32_t intKey = 0;
    std::string strKey;
    void* data = nullptr;
};

struct SdifHashTable
{
    std::vector<std::vector<SdifHashEntry>> buckets;
    SdifHashKind kind = SdifHashIntKey;
    SdifKillFun kill = nullptr;
    size_t nbData = 0;
};

struct SdifHashTableIterator
{
    SdifHashTable* table = nullptr;
    size_t bucket = 0;
    size_t index = 0;
};

SdifHashTable* SdifCreateHashTable (size_t numBuckets, SdifHashKind kind, SdifKillFun kill);
void SdifKillHashTable (SdifHashTable* table);
void* SdifHashTableSearchInt (SdifHashTable* table, uint32_t key);
void* SdifHashTableSearchString (SdifHashTable* table, const char* key);
bool SdifHashTablePutInt (SdifHashTable* table, uint32_t key, void* data);
bool SdifHashTablePutString (SdifHashTable* table, const char* key, void* data);

// ---------------------------------------------------------------------------
// Growable text with a read position.
struct SdifString
{
    std::string str;
    size_t pos = 0;
};

SdifString* SdifStringNew();
void SdifStringFree (SdifString* s);
bool SdifStringAppendBytes (SdifString* s, const char* bytes, size_t n);

// ---------------------------------------------------------------------------
// Records
SdifNameValues* SdifCreateNameValues (uint32_t hashSize);
void SdifKillNameValues (SdifNameValues* nv);
SdifNameValueTable* SdifNameValuesLNewTable (SdifNameValues* nv, uint32_t streamID);
/** Adds a pair to the current table; an existing name is error 5 and keeps the first value. */
bool SdifNameValuesLPutCurrNVT (SdifFile* file, const char* name, const char* value);

SdifMatrixType* SdifCreateMatrixType (SdifSignature signature, SdifMatrixType* predefined);
void SdifKillMatrixType (void* type);
SdifMatrixType* SdifMatrixTypeInsertTailColumnDef (SdifFile* file, SdifMatrixType* type, const char* name);
SdifMatrixType* SdifPutMatrixType (SdifHashTable* table, SdifMatrixType* type);

SdifFrameType* SdifCreateFrameType (SdifSignature signature, SdifFrameType* predefined);
void SdifKillFrameType (void* type);
SdifFrameType* SdifFrameTypePutComponent (SdifFile* file, SdifFrameType* type, SdifSignature matrixSignature, const char* name);
SdifFrameType* SdifPutFrameType (SdifHashTable* table, SdifFrameType* type);

SdifStreamIDTable* SdifCreateStreamIDTable();
void SdifKillStreamIDTable (SdifStreamIDTable* table);
/** Adds in ascending order; false when the number is already there. */
bool SdifStreamIDTablePutSID (SdifStreamIDTable* table, uint32_t numID, const char* source, const char* treeWay);

SdifList* SdifCreateErrorList();
SdifOneRow* SdifCreateOneRow (uint32_t dataType, uint32_t numGranules);
void SdifKillOneRow (SdifOneRow* row);

// ---------------------------------------------------------------------------
// Globals
struct SdifGlobals
{
    FILE* messageStream = nullptr;
    bool initialised = false;
    int machineLittleEndian = 1;
    bool printFlag = true;
    SdifExceptionHook errorHook = nullptr;
    SdifExceptionHook warningHook = nullptr;
    SdifExceptionHook exitHook = nullptr;
    SdifFile* predefined = nullptr;
};

SdifGlobals& SdifGlobalState();
FILE* SdifMessageOut();

/** Bounded printf into a std::string: file texts are arguments, never formats. */
std::string SdifFormat (const char* format, ...)
#if defined(__GNUC__)
    __attribute__ ((format (printf, 1, 2)))
#endif
    ;

/** Prints "*Sdif* " and a text to the message stream (honours the print flag). */
void SdifPrintMessage (const char* text);

// ---------------------------------------------------------------------------
// Low-level binary reads (counting file->pos; short reads are error 4).
size_t SdifFReadRaw (SdifFile* file, void* out, size_t n);
size_t SdifFReadUInt4 (SdifFile* file, uint32_t* out);
size_t SdifFReadFloat8 (SdifFile* file, double* out);
void SdifSwapBytes (unsigned char* p, size_t width, size_t count);
uint64_t SdifRemainingBytes (SdifFile* file);
/** Skips n bytes (seek on a regular file, else read and discard); stops at the end of the file. */
size_t SdifSkipBytes (SdifFile* file, uint64_t n);
/** The same without reporting a short skip (the caller reports it). */
size_t SdifSkipBytesQuiet (SdifFile* file, uint64_t n);
/** Reads and discards n bytes in blocks of 1024; a short block is error 4. */
size_t SdifDiscardBytes (SdifFile* file, uint64_t n);

/** Largest allocation for data of unknown length read from a stream. */
constexpr uint64_t SdifStreamAllocLimit = 64u * 1024u * 1024u;

// ---------------------------------------------------------------------------
// Text input of the chunk grammar: a binary or text stream, or an SdifString.
struct SdifTextIn
{
    SdifFile* file = nullptr;     // errors and counts
    FILE* stream = nullptr;       // when reading a stream
    SdifString* text = nullptr;   // when reading a compliant chunk's text
    bool textFile = false;        // a text types file (line rule differs)
    bool ids = false;             // 1IDS: white space also ends tokens
};

constexpr int SdifEofChar = 4;
constexpr size_t SdifMaxToken = 1024;

int SdifTextGetc (SdifTextIn& in);
void SdifTextUngetc (SdifTextIn& in, int c);
bool SdifIsReserved (int c);
bool SdifIsSpace (int c);
/** Skips white space; returns the next character without consuming it. */
int SdifTextSkipSpace (SdifTextIn& in);
/** Reads a token; returns its end character (SdifEofChar at end of input). */
int SdifTextGetToken (SdifTextIn& in, std::string& token);
/** Reads a signature token; error 3 gives 0. *endChar gets the character after it. */
SdifSignature SdifTextGetSignature (SdifTextIn& in, int* endChar, const char* context);
/** Reads a token that must end with expected; else error 7 with the context. */
bool SdifTextExpect (SdifTextIn& in, int expected, const char* context);
/** Error 7 "In %s, Attempt to read ..." */
void SdifReportWrongDelimiter (SdifTextIn& in, const char* context, int expected, const std::string& token, int got);
/** Skips up to and past the next c; error 7 with the context at end of input. */
bool SdifTextSkipTo (SdifTextIn& in, int c, const char* context, bool printableOnly);

// Grammar (SdifFScan)
void SdifParseNameValueText (SdifFile* file, const std::string& text);
size_t SdifFScanNameValueLCurrNVT (SdifTextIn& in);
void SdifParseTypes (SdifTextIn& in, bool textForm);
void SdifParseStreamIDs (SdifTextIn& in, bool textForm);
