// The central error routine: the table of codes with their levels and texts,
// the message assembled piece by piece, the records kept on the file and the
// hooks called by level.
#include "libsdif/src/SdifInternal.h"

#include <clocale>
#include <cstring>
#include <locale.h>
#include <new>

namespace
{
// One row of kErrors. The error code is the row's index, so the order of the rows must match the
// SdifErr values.
struct ErrorDef
{
    // 0 to 4, an index into kLevelNames and into the file's errorCount.
    int level;
    // A printf format that takes one %s, except for the first two rows, which take nothing, and
    // the two bad-mode rows, which take an int and then a %s. SdifFormatErrorMessage picks the
    // arguments to match.
    const char* format;
};

// Codes 0 to 32 with their level and format. Code 24 is written out in
// SdifFormatErrorMessage (its text goes between double quotes).
const ErrorDef kErrors[SdifErr::Count] = {
    { 4, "Warning unknown" },
    { 4, "No Error" },
    { 2, "Type of data not actualy supported : %s\n" },
    { 2, "Badly formatted string : '%s'\n" },
    { 0, "End of file : %s\n" },
    { 1, "%s redefined\n" },
    { 1, "%s undefined\n" },
    { 2, "Syntax error: %s\n" },
    { 2, "%s is not a Types Definitions file\n" },
    { 2, "Bad Type used : %s\n" },
    { 1, "Bad Sdif Header : %s\n" },
    { 2, "Recursive declaration detected : %s\n" },
    { 2, "Attempt to interpret %s failed\n" },
    { 2, "There can be only 0 or 1 '%s' chunk.\n" },
    { 2, "%s has been completed in this file yet\n" },
    { 1, "Bad mode at sdif file opening (%d), %s\n" },
    { 1, "Bad standart file or bad mode (%d), %s\n" },
    { 1, "Read file and Write file are the same file : %s" },
    { 1, "Bad Format Version : %s" },
    { 2, "Matrix has been used in this frame yet : %s\n" },
    { 2, "Matrix is not in frames components : %s\n" },
    { 0, "Attempt to free a NULL pointer : '%s'\n" },
    { 0, "Attempt to allocate memory : '%s'\n" },
    { 0, "Attempt to access to a non-existing square in an array : '%s'\n" },
    { 2, "File not found or permission denied: \"%s\"\n" },
    { 2, "Invalid Predefined Type : %s\n" },
    { 2, "Affectation must be in order : '%s'\n" },
    { 2, "Type has been defined yet: '%s'\n" },
    { 0, "Type of data Not in DataTypeUnion  : '%s'\n" },
    { 2, "Not Find : '%s'\n" },
    { 2, "Object Exists Yet : '%s'\n" },
    { 2, "Word cut read : '%s'\n" },
    { 0, "Token too long : '%s'\n" },
};

const char* const kLevelNames[SdifNumErrorLevels] = { "Fatal Error", "Error", "Warning", "Remark", "Message" };

constexpr size_t kMessageSize = 4096;

// Made on first use and kept for the life of the process, as SdifFormat needs it on each call.
locale_t cLocale()
{
    static locale_t loc = newlocale (LC_ALL_MASK, "C", (locale_t) 0);
    return loc;
}

// Deleter handed to SdifCreateList; it restores the record's real type from void* before deleting
// it.
void killError (void* e)
{
    delete static_cast<SdifError*> (e);
}

// Stands in for both the error and the warning hook when none is set. The print flag is tested
// here and not before the dispatch, so a hook set by the caller still runs with printing off.
void defaultHook (int, int, const char* message, SdifFile*, SdifError*, const char*, int)
{
    if (! SdifGlobalState().printFlag)
        return;
    FILE* out = SdifMessageOut();
    std::fputs (message, out);
    std::fflush (out);
}

void defaultExitHook (int, int, const char*, SdifFile*, SdifError*, const char*, int)
{
    // The error is recorded; the caller sees the short count and carries on.
}

// Maps a code outside the table, such as -1, to WarningUnknown, so that indexing kErrors stays in
// range.
int validCode (int code)
{
    return (code >= 0 && code < SdifErr::Count) ? code : SdifErr::WarningUnknown;
}

void append (std::string& out, const std::string& piece)
{
    out += piece;
}
}

std::string SdifFormat (const char* format, ...)
{
    char buf[kMessageSize];
    // uselocale switches the calling thread only. Under the C locale a time prints as 0.5 even
    // where the user's locale would write 0,5. The previous locale must be put back before any
    // return.
    locale_t previous = uselocale (cLocale());
    va_list args;
    va_start (args, format);
    int n = std::vsnprintf (buf, sizeof buf, format, args);
    va_end (args);
    uselocale (previous);
    if (n < 0)
        return std::string();
    // vsnprintf returns the length the full text would have had, not what it stored: for 5000
    // characters buf holds 4095 and the terminator, so the length is capped at 4095.
    return std::string (buf, std::min (size_t (n), sizeof buf - 1));
}

void SdifPrintMessage (const char* text)
{
    if (! SdifGlobalState().printFlag)
        return;
    FILE* out = SdifMessageOut();
    std::fputs ("*Sdif* ", out);
    std::fputs (text, out);
    std::fflush (out);
}

// An unknown code gives the level of WarningUnknown, which is 4.
int SdifErrorLevelOf (int code)
{
    return kErrors[validCode (code)].level;
}

const char* SdifErrorFormatOf (int code)
{
    return kErrors[validCode (code)].format;
}

const char* SdifErrorLevelName (int level)
{
    return (level >= 0 && level < SdifNumErrorLevels) ? kLevelNames[level] : "Unknown";
}

void SdifFormatErrorMessage (char* out, size_t outSize, SdifFile* file, int code, const char* text)
{
    // A zero size must be refused here, because outSize - 1 below would wrap around to a huge
    // value.
    if (out == nullptr || outSize == 0)
        return;
    code = validCode (code);
    // Passing null for a %s is undefined, so a missing text becomes an empty one.
    if (text == nullptr)
        text = "";
    const int level = kErrors[code].level;
    std::string m;
    // The message grows piece by piece: level and file, byte position, text stream, current frame,
    // current matrix, then the error's own text after the arrow. Each part about the file is added
    // only when that state exists, so an error raised before any frame is read has no frame line.
    try
    {
        append (m, SdifFormat ("*Sdif* %s %d:\n  SdifFile: %s", kLevelNames[level], code,
                               file != nullptr ? file->name.c_str() : "(no sdiffile)"));
        if (file != nullptr && file->pos != 0)
        {
            const unsigned long p = (unsigned long) file->pos;
            // The position is given in decimal, hexadecimal and octal: byte 16 prints as 16,
            // 0x0010 and 0000020, the decimal padded with blanks to six places.
            append (m, SdifFormat (" (byte:%6lu=0x%04lx=0%06lo)", p, p, p));
        }
        if (file != nullptr && file->textStream != nullptr)
            append (m, SdifFormat (", TextFile: %s\n", file->textStreamName.c_str()));
        if (file != nullptr && file->currFramH != nullptr)
        {
            const SdifFrameHeader* h = file->currFramH;
            append (m, SdifFormat ("  FramH : %s   Size: 0x%04x   NbMatrix: %u   NumID: %u   Time: %g\n",
                                   SdifSignatureToText (h->signature), h->size, h->nbMatrix, h->numID, h->time));
        }
        // A signature of 0 means that no matrix header has been read, so the line is left out.
        if (file != nullptr && file->currMtrxH != nullptr && file->currMtrxH->signature != 0)
        {
            const SdifMatrixHeader* h = file->currMtrxH;
            append (m, SdifFormat ("  MtrxH :   %s   DataWidth: %04x   Rows: %d   Columns: %d\n",
                                   SdifSignatureToText (h->signature), h->dataType, (int) h->rows, (int) h->columns));
        }
        append (m, "--> ");
        switch (code)
        {
            case SdifErr::WarningUnknown:
            case SdifErr::NoError:
                append (m, kErrors[code].format);
                break;
            case SdifErr::BadMode:
            case SdifErr::BadStandardFile:
                // These two formats begin with %d, so the mode must come before the text. Without
                // a file the value converts to -1.
                append (m, SdifFormat (kErrors[code].format, file != nullptr ? file->mode : (int) 0xFFFFFFFFu, text));
                break;
            default:
                append (m, SdifFormat (kErrors[code].format, text));
                break;
        }
        append (m, "\n");
    }
    catch (...)
    {
        // Out of memory while formatting: keep what was assembled.
    }
    // Cuts the message to leave room for the terminator: with a 4096-byte buffer at most 4095
    // characters are copied.
    const size_t n = std::min (m.size(), outSize - 1);
    std::memcpy (out, m.data(), n);
    out[n] = 0;
}

// Counts the error on the file, appends a record to its list, formats the message and then calls
// the hook for its level. The count covers that level only: a second warning after one error
// returns 2 for the warning and leaves the error's count at 1.
int SdifReportError (SdifFile* file, int code, const char* text, const char* sourceUnit, int line)
{
    code = validCode (code);
    const int level = kErrors[code].level;
    int count = 0;
    SdifError* last = nullptr;
    if (file != nullptr)
    {
        // Counted before the record is made, so the count stays right even when there is no list
        // or memory runs out.
        count = int (++file->errorCount[level]);
        if (file->errors != nullptr)
        {
            // The nothrow form and the catch below keep an allocation failure from leaving the
            // library as an exception; a record whose text could not be copied is kept with an
            // empty message.
            auto* e = new (std::nothrow) SdifError();
            if (e != nullptr)
            {
                e->code = code;
                e->level = level;
                try { e->message = text != nullptr ? text : ""; }
                catch (...) {}
                // The list owns the record once it is stored; if storing fails it is still ours to
                // delete.
                if (! SdifListPutTail (file->errors, e))
                    delete e;
            }
            last = static_cast<SdifError*> (SdifListGetTail (file->errors));
        }
    }

    char message[kMessageSize];
    SdifFormatErrorMessage (message, sizeof message, file, code, text);

    SdifGlobals& g = SdifGlobalState();
    switch (level)
    {
        case SdifLevelFatal:
        case SdifLevelError:
            (g.errorHook != nullptr ? g.errorHook : defaultHook) (code, level, message, file, last, sourceUnit, line);
            // Runs after the error hook, so a fatal error has been reported before an exit hook
            // gets the chance to end the process. When the hook returns, as the default does, the
            // caller gets the count and must stop by itself.
            if (level == SdifLevelFatal)
                (g.exitHook != nullptr ? g.exitHook : defaultExitHook) (code, level, message, file, last, sourceUnit, line);
            break;
        case SdifLevelWarning:
            (g.warningHook != nullptr ? g.warningHook : defaultHook) (code, level, message, file, last, sourceUnit, line);
            break;
        // Remarks and messages have no hook, so the print flag is tested here.
        default:
            if (g.printFlag)
            {
                std::fputs (message, SdifMessageOut());
                std::fflush (SdifMessageOut());
            }
            break;
    }
    return count;
}

SdifError* SdifLastError (SdifFile* file)
{
    if (file == nullptr || file->errors == nullptr)
        return nullptr;
    // The record still belongs to the file's list; the caller must not delete it.
    return static_cast<SdifError*> (SdifListGetTail (file->errors));
}

uint32_t SdifErrorCount (SdifFile* file, int level)
{
    // The level is checked because it indexes errorCount directly.
    if (file == nullptr || level < 0 || level >= SdifNumErrorLevels)
        return 0;
    return file->errorCount[level];
}

SdifList* SdifErrorList (SdifFile* file)
{
    return file != nullptr ? file->errors : nullptr;
}

// Only stores the pointer. Null is resolved to the default when SdifReportError dispatches, and
// the same holds for the two setters below.
void SdifSetErrorFunc (SdifExceptionHook hook) { SdifGlobalState().errorHook = hook; }
void SdifSetWarningFunc (SdifExceptionHook hook) { SdifGlobalState().warningHook = hook; }
void SdifSetExitFunc (SdifExceptionHook hook) { SdifGlobalState().exitHook = hook; }

// Ties killError to the list, so the list can free the records that SdifReportError allocates.
SdifList* SdifCreateErrorList()
{
    return SdifCreateList (killError);
}
