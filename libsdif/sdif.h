// sdif: a read-only reader of Sound Description Interchange Format files.
//
// Procedural: plain records (libsdif/src/SdifRecords.h), free functions named
// Sdif..., results by return value, failures reported through one central
// error routine (SdifReportError) with numbered codes and levels, recorded on
// the file and handed to settable hooks. No exception leaves the library.
//
// Threads: the library keeps process-wide state without locks. Callers
// serialise all use under one lock; only SdifLibraryInitOnce is safe to call
// from two threads at once.
//
// Depends on the C++ standard library only.
#pragma once

#include "libsdif/src/SdifRecords.h"

// ===========================================================================
// Start-up and predefined types

/** Sets up the globals and loads the predefined types: from the named types file,
    else from "SdifTypes.STYP" in the working folder, else the built-in text.
    Calling it again replaces the predefined types. */
void SdifLibraryInit (const char* typesFileName);
// (No file may be open while it runs again: files refer to the predefined types.)

/** Runs SdifLibraryInit once per process (also when called from two threads). */
void SdifLibraryInitOnce (const char* typesFileName);

/** True once SdifLibraryInit has run. */
bool SdifLibraryIsInitialised();

/** Loads predefined types from a name ("" = built-in types; "stdin" reads the
    standard input) into the Predefined record. */
void SdifLoadPredefinedTypes (const char* typesFileName);

/** Parses the built-in type text into the Predefined record. */
void SdifLoadBuiltinTypes();

/** The built-in type text (compliant 1TYP grammar). */
const char* SdifBuiltinTypesText();

/** The Predefined record (mode 4, no stream), or none before start-up. */
SdifFile* SdifPredefinedTypes();

/** Sets the stream that messages and the default hooks print to (standard error
    when never set). */
void SdifSetMessageStream (FILE* stream);
/** The stream that messages go to now. */
FILE* SdifMessageStream();

/** The print flag: when off, the default hooks and the error routine print nothing. */
void SdifEnableErrorOutput();
void SdifDisableErrorOutput();
bool SdifErrorOutputEnabled();

/** Replace the error (levels 0, 1), warning (level 2) and exit (after level 0)
    hooks; none restores the default. The default exit hook returns. */
void SdifSetErrorFunc (SdifExceptionHook hook);
void SdifSetWarningFunc (SdifExceptionHook hook);
void SdifSetExitFunc (SdifExceptionHook hook);

// ===========================================================================
// Files

/** Opens a file: "name[::selection]", mode 1 to 4. Returns none on failure. */
SdifFile* SdifOpen (const char* name, int mode);

/** Frees the file and everything it holds and closes its streams. Closing none
    does nothing. */
void SdifClose (SdifFile* file);

/** True when the named file opens and begins with "SDIF". Prints nothing. */
bool SdifIsSdifFile (const char* name);

/** Reads the general header. Returns 16, or 0 when the header is wrong. */
size_t SdifReadFileHeader (SdifFile* file);

/** Reads the header chunks (1NVT, 1TYP, 1IDS) and the first frame signature.
    Returns the bytes read. */
size_t SdifReadHeaderChunks (SdifFile* file);

/** Reads a text types file (a "SDIF" token, then 1NVT, 1TYP, 1IDS chunks up to
    "SDFC" or "ENDF") from the file's types stream. Returns the bytes read. */
size_t SdifReadTextChunks (SdifFile* file);

// ===========================================================================
// Signatures and bytes

/** The four characters of a signature in one of eight buffers used in turn. */
const char* SdifSignatureToText (SdifSignature signature);

/** The signature of the first four characters of a text (missing ones are 0). */
SdifSignature SdifStringToSignature (const char* text);

/** Padding that brings n bytes to a multiple of 8. */
size_t SdifPaddingSize (size_t numBytes);

/** Bytes of one element of a data type (its low byte). */
uint32_t SdifSizeofDataType (uint32_t dataType);

/** True for the nine handled data types; Int8 and UInt8 print a line and are false. */
bool SdifDataTypeKnown (uint32_t dataType);

// ===========================================================================
// Frames, matrices and rows

/** Reads four bytes into the current signature; returns 1, or 4 at end of file
    (signature 0). Adds 4 to *bytes when given. */
int SdifReadSignature (SdifFile* file, size_t* bytes);

/** Reads the rest of a frame header after its signature and looks up its type.
    Returns the bytes read (20). */
size_t SdifReadFrameHeader (SdifFile* file);

/** The current frame header's signature, NumID, NbMatrix, Time and Size (0 before any). */
SdifSignature SdifFrameSignature (SdifFile* file);
uint32_t SdifFrameStreamID (SdifFile* file);
uint32_t SdifFrameMatrixCount (SdifFile* file);
double SdifFrameTime (SdifFile* file);
uint32_t SdifFrameSize (SdifFile* file);

/** Reads the next matrix header and prepares the row buffer. Returns 16, or 0
    when no signature could be read. */
size_t SdifReadMatrixHeader (SdifFile* file);

/** The current matrix header's signature, data type, Rows and Columns (0 before any). */
SdifSignature SdifMatrixSignature (SdifFile* file);
uint32_t SdifMatrixDataType (SdifFile* file);
uint32_t SdifMatrixRows (SdifFile* file);
uint32_t SdifMatrixColumns (SdifFile* file);

/** Reads one row of the current matrix. Returns the bytes read. */
size_t SdifReadOneRow (SdifFile* file);

/** The value of a column (from 1) of the current row; 4294967295.0 and error 23
    outside 1 to the column count. */
double SdifCurrentRowValue (SdifFile* file, uint32_t column);

/** Skips the current matrix's data and padding. Returns the bytes skipped. */
size_t SdifSkipMatrixData (SdifFile* file);

/** Skips the rest of the current frame. Returns the bytes skipped, 0 on failure. */
size_t SdifSkipFrameData (SdifFile* file);

/** Reads n bytes and throws them away. Returns the bytes read. */
size_t SdifReadAndDiscard (SdifFile* file, size_t numBytes);

// ===========================================================================
// Name-value tables, types and stream IDs

/** The file's list of name-value tables (walk it with the list iterator). */
SdifList* SdifNameValueTableList (SdifFile* file);

/** List iteration: start, not-at-end test, next element. */
void SdifListInitLoop (SdifList* list);
bool SdifListIsNext (SdifList* list);
void* SdifListGetNext (SdifList* list);
size_t SdifListGetNbData (SdifList* list);

/** A table's entries (of SdifNameValue), its number (from 1) and stream ID. */
SdifHashTable* SdifNameValueTableGetHashTable (SdifNameValueTable* table);
uint32_t SdifNameValueTableGetNumTable (SdifNameValueTable* table);
uint32_t SdifNameValueTableGetStreamID (SdifNameValueTable* table);

/** Looks an entry up by name in a table; none when absent. */
SdifNameValue* SdifNameValueTableGet (SdifNameValueTable* table, const char* name);

/** Hash iteration over a table's entries: create, start, not-at-end, next, free. */
struct SdifHashTableIterator;
SdifHashTableIterator* SdifCreateHashTableIterator (SdifHashTable* table);
void SdifKillHashTableIterator (SdifHashTableIterator* iterator);
void SdifHashTableIteratorInitLoop (SdifHashTableIterator* iterator, SdifHashTable* table);
bool SdifHashTableIteratorIsNext (SdifHashTableIterator* iterator);
void* SdifHashTableIteratorGetNext (SdifHashTableIterator* iterator);
size_t SdifHashTableGetNbData (SdifHashTable* table);

/** An entry's name and value texts. */
const char* SdifNameValueGetName (SdifNameValue* nameValue);
const char* SdifNameValueGetValue (SdifNameValue* nameValue);

/** A type of the file's own table (no predefined lookup); none when absent. */
SdifMatrixType* SdifGetMatrixType (SdifHashTable* table, SdifSignature signature);
SdifFrameType* SdifGetFrameType (SdifHashTable* table, SdifSignature signature);

/** A type of the file, else a copy of the predefined one added to the file;
    else error 6 and none. */
SdifMatrixType* SdifTestMatrixType (SdifFile* file, SdifSignature signature);
SdifFrameType* SdifTestFrameType (SdifFile* file, SdifSignature signature);

/** Column lookup in the type and recursively in its predefined type: its number
    from 1, or 0. */
uint32_t SdifMatrixTypeGetNumColumnDef (SdifMatrixType* type, const char* name);
/** The name of column number n (from 1), or none. */
const char* SdifMatrixTypeGetColumnName (SdifMatrixType* type, uint32_t number);

/** Component lookup in the type and recursively in its predefined type. */
SdifComponent* SdifFrameTypeGetComponent (SdifFrameType* type, SdifSignature matrixSignature);
SdifComponent* SdifFrameTypeGetComponentByName (SdifFrameType* type, const char* name);

/** The stream ID entry of a number, or none. */
SdifStreamID* SdifStreamIDTableGetSID (SdifStreamIDTable* table, uint32_t numID);

// ===========================================================================
// Errors

/** Reports an error (file may be none); returns the count of errors of the
    code's level on the file (0 without a file). */
int SdifReportError (SdifFile* file, int code, const char* text, const char* sourceUnit, int line);

/** Formats the message of an error into out (at most outSize - 1 characters). */
void SdifFormatErrorMessage (char* out, size_t outSize, SdifFile* file, int code, const char* text);

/** Level and format of an error code. */
int SdifErrorLevelOf (int code);
const char* SdifErrorFormatOf (int code);
const char* SdifErrorLevelName (int level);

/** The last error record of the file, or none. */
SdifError* SdifLastError (SdifFile* file);

/** Errors recorded on the file for a level. */
uint32_t SdifErrorCount (SdifFile* file, int level);

/** The file's list of SdifError records, oldest first. */
SdifList* SdifErrorList (SdifFile* file);

// ===========================================================================
// Selection

/** Creates an empty selection (all masks "all"). */
SdifSelection* SdifCreateSelection();
/** Frees a selection made by SdifCreateSelection. */
void SdifFreeSelection (SdifSelection* selection);

/** Splits "name::selection" at its last "::": returns the file name and sets
    *selectionText to the rest (none when absent). */
std::string SdifSplitSelection (const char* name, const char** selectionText);

/** Parses selection text into the lists and builds the masks. Returns true when
    the whole text parsed. Failures print to the standard error stream. */
bool SdifSelectionParse (SdifSelection* selection, const char* text);

/** True when index is marked in the mask (or the mask is "all"). */
bool SdifSelectMaskTest (const SdifSelectMask& mask, uint32_t index);
