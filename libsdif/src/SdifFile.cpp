// Start-up of the library (globals, the Predefined record and its types), and
// the file record: opening with a selection after "::", closing, and the
// quiet SDIF test.
#include "libsdif/src/SdifInternal.h"

#include <mutex>
#include <new>
#include <sys/stat.h>

namespace
{
// One process-wide record shared by the functions below: SdifLibraryInit sets the byte order and
// the Predefined record, the small setters change the message stream and the print flag, and other
// units reach the same object through SdifGlobalState.
SdifGlobals gSdif;

// Written in the grammar that SdifParseTypes reads: a 1MTD line gives a matrix signature and its
// column names, a 1FTD line gives a frame signature and its components as matrix signature plus
// name. For example, 1MTD 1TRC declares four columns, and 1FTD 1TRC declares one component named
// SinusoidalTracks that holds a 1TRC matrix. Each matrix signature used in a frame line is
// declared by an earlier 1MTD line; keep that order when adding types.
const char kBuiltinTypes[] =
    "1MTD 1NVT {NVTText}\n"
    "1MTD 1TYP {TYPText}\n"
    "1MTD 1IDS {IDSText}\n"
    "1FTD 1NVT {1NVT NameValueTable;  }\n"
    "1FTD 1TYP {1TYP TypeDefinitions;  }\n"
    "1FTD 1IDS {1IDS StreamInfo;  }\n"
    "\n"
    "1MTD 1GAI {Gain}\n"
    "1FTD 1GAI {1GAI Gain;  }\n"
    "1MTD IWIN {WindowIdentifier, WindowSize}\n"
    "1MTD 1WIN {Samples}\n"
    "1FTD 1WIN {IWIN WindowInfo; 1WIN Window;  }\n"
    "1MTD 1CHA {Channel1, Channel2}\n"
    "\n"
    "1MTD 1FQ0 {Frequency, Confidence, Score, RealAmplitude}\n"
    "1FTD 1FQ0 {1FQ0 FundamentalFrequencyEstimate;  }\n"
    "\n"
    "1MTD 1PIC {Frequency, Amplitude, Phase, Confidence}\n"
    "1MTD 1TRC {Index, Frequency, Amplitude, Phase}\n"
    "1MTD 1HRM {Index, Frequency, Amplitude, Phase}\n"
    "1FTD 1PIC {1PIC PickedPeaks;  }\n"
    "1FTD 1TRC {1TRC SinusoidalTracks;  }\n"
    "1FTD 1HRM {1HRM HarmonicPartials;  }\n"
    "1MTD 1HRE {MeanDeltaFrequency, Harmonicity, WeightedHarmonicity}\n"
    "1FTD 1HRE {1HRE HarmonicityEstimate;  }\n"
    "\n"
    "1MTD IENV {HighestBinFrequency, ScaleType, BreakFrequency}\n"
    "1MTD 1ENV {Env}\n"
    "1FTD 1ENV {IENV SpectralEnvelopeInfo; 1ENV SpectralEnvelope; 1GAI Gain;  }\n"
    "1MTD ITFC {SamplingRate, Order}\n"
    "1MTD 1CEC {CepstralCoefficients}\n"
    "1FTD 1CEC {1CEC CepstralCoefs;  }\n"
    "1MTD 1ARA {AutoRegressiveCoefficients}\n"
    "1MTD 1ARK {ReflectionCoefficients}\n"
    "1MTD 1ARR {AutoCorrelationCoefficients}\n"
    "1FTD 1ARA {1GAI Gain; 1ARA ARACoefs;  }\n"
    "1FTD 1ARK {1GAI Gain; 1ARK ARKCoefs;  }\n"
    "1FTD 1ARR {1ARR ARRCoefs;  }\n"
    "\n"
    "1MTD 1FOF {Frequency, Amplitude, BandWidth, Tex, DebAtt, Atten, Phase}\n"
    "1MTD 2RES {Frequency, Amplitude, DecayRate, Phase}\n"
    "1MTD 1RES {Frequency, Amplitude, BandWidth, Saliance, Correction}\n"
    "1MTD 1DIS {Distribution, Amplitude}\n"
    "1FTD 1NOI {1DIS NoiseDistribution;  }\n"
    "1FTD 1FOB {1FQ0 FundamentalFrequencyEstimate; 1FOF Formants; 1CHA Channels;  }\n"
    "1FTD 1REB {1RES Filters; 1CHA Channels;  }\n"
    "\n"
    "1MTD ISTF {DFTPeriod, WindowDuration, FFTSize}\n"
    "1MTD 1STF {Real, Imaginary}\n"
    "1FTD ISTF {ISTF FourierTransformInfo;  }\n"
    "1FTD 1STF {ISTF FourierTransformInfo; 1STF FourierTransform; 1WIN Window;  }\n"
    "\n"
    "1MTD INRG {Scale, NormalisationFactor}\n"
    "1MTD 1NRG {Energy}\n"
    "1FTD 1NRG {INRG ScaleAndFactor; 1NRG Energy; IWIN WindowInfo; 1WIN Window;  }\n"
    "1MTD 1BND {LowerFrequencyLimit, UpperFrequencyLimit}\n"
    "1FTD 1BND {1BND Bands;  }\n"
    "\n"
    "1MTD ITDS {SamplingRate}\n"
    "1MTD 1TDS {Sample}\n"
    "\n"
    "1MTD 1PEM {Identifier, Parameter1, Parameter2, Parameter3}\n"
    "1MTD ITMR {Index, Frequency, Amplitude, Phase}\n"
    "1MTD ITMI {Index}\n"
    "1MTD 1BEG {Id}\n"
    "1MTD 1END {Id}\n"
    "1MTD 1SEG {Confidence}\n"
    "1FTD 1SEG {1SEG Segmentation;  }\n"
    "1MTD 1LAB {Chars}\n"
    "1FTD 1MRK {1BEG SegmentStart; 1END SegmentEnd; 1SEG Segmentation; 1LAB Label; 1PEM PeriodMarker; ITMR TransientMarkerRepresentation; ITMI TransientMarkerIdentifier;  }\n"
    "\n"
    "1MTD 1VUN {VoicingCoefficient}\n"
    "1MTD 1VUF {CuttingFrequency}\n"
    "1FTD 1VUV {1VUN VoicedUnvoicedNorm; 1VUF VoicedUnvoicedFreq;  }\n"
    "\n"
    "1MTD 1MID {Status, Data1, Data2}\n"
    "1MTD 1SYX {Data}\n"
    "1FTD 1MID {1MID MIDIEvent; 1SYX MIDISystemExclusive;  }\n"
    "\n"
    "1MTD EMPM {Value, Index}\n"
    "1MTD EMJR {Record}\n"
    "1FTD EFPM {EMPM Tableau; EMJR EndRecording;  }\n";

bool isLittleEndianMachine()
{
    // The two-byte value 1 is stored as 01 00 on a little-endian machine and 00 01 on a big-endian
    // one, so its first byte tells them apart.
    const uint16_t one = 1;
    return *reinterpret_cast<const unsigned char*> (&one) == 1;
}

// Each part is tested before its release, so this also works on a record that openFile gives up
// halfway. The record itself is deleted last, and no pointer to it or to its tables may be used
// afterwards.
void freeFileParts (SdifFile* f)
{
    if (f->nameValues != nullptr) SdifKillNameValues (f->nameValues);
    if (f->matrixTypesTable != nullptr) SdifKillHashTable (f->matrixTypesTable);
    if (f->frameTypesTable != nullptr) SdifKillHashTable (f->frameTypesTable);
    if (f->streamIDsTable != nullptr) SdifKillStreamIDTable (f->streamIDsTable);
    if (f->selection != nullptr) SdifFreeSelection (f->selection);
    if (f->currOneRow != nullptr) SdifKillOneRow (f->currOneRow);
    if (f->errors != nullptr) SdifKillList (f->errors);
    delete f->currFramH;
    delete f->currMtrxH;
    // The standard streams belong to the process and must stay open; only a stream that openFile
    // got from fopen is closed here.
    if (f->stream != nullptr && ! f->standardStream)
        std::fclose (f->stream);
    if (f->textStream != nullptr && f->textStream != stdin)
        std::fclose (f->textStream);
    delete f;
}

// Builds the tables and the selection first, then chooses the stream from the name and the mode.
// Without a stream the whole record is released and the result is null; otherwise the caller owns
// the record and gives it back through SdifClose.
SdifFile* openFile (const char* name, int mode)
{
    auto* f = new (std::nothrow) SdifFile();
    if (f == nullptr)
    {
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "SdifFile");
        return nullptr;
    }
    const char* selectionText = nullptr;
    // The part before the selection becomes the file name, and selectionText stays null when there
    // is nothing to parse.
    f->name = SdifSplitSelection (name, &selectionText);
    f->mode = mode;
    f->nameValues = SdifCreateNameValues (31);
    f->matrixTypesTable = SdifCreateHashTable (127, SdifHashIntKey, SdifKillMatrixType);
    f->frameTypesTable = SdifCreateHashTable (127, SdifHashIntKey, SdifKillFrameType);
    f->streamIDsTable = SdifCreateStreamIDTable();
    f->selection = SdifCreateSelection();
    f->currOneRow = SdifCreateOneRow (SdifDataType::Float4, 1);
    f->errors = SdifCreateErrorList();
    if (f->selection != nullptr)
    {
        f->selection->fileName = f->name;
        const size_t slash = f->name.rfind ('/');
        // For "snd/voice.sdif" the last slash is at 3, so the base name is "voice.sdif"; a name
        // without a slash is used whole.
        f->selection->baseName = slash == std::string::npos ? f->name : f->name.substr (slash + 1);
        if (selectionText != nullptr)
            SdifSelectionParse (f->selection, selectionText);
    }

    const std::string& n = f->name;
    // These flags may overlap: in write mode "-" sets both isStdin and isStdout, and the switch on
    // the mode decides which one counts. In read mode "stdout" is standard but unusable, so it is
    // reported and no stream is set.
    const bool isStdin = n.empty() || n == "-" || n == "stdin";
    const bool isStdout = n == "stdout" || (mode == SdifModeWrite && (n.empty() || n == "-"));
    const bool isStderr = n == "stderr";
    const bool standard = isStdin || isStdout || isStderr;
    switch (mode)
    {
        case SdifModeRead:
            if (isStdin)
                f->stream = stdin;
            else if (standard)
                SDIF_REPORT (f, SdifErr::BadStandardFile, n.c_str());
            else
                f->stream = std::fopen (n.c_str(), "rb");
            break;
        case SdifModeWrite:
            if (isStdout || n.empty() || n == "-")
                f->stream = stdout;
            else if (standard)
                SDIF_REPORT (f, SdifErr::BadStandardFile, n.c_str());
            else
                f->stream = std::fopen (n.c_str(), "wb");
            break;
        case SdifModeUpdate:
            if (standard)
                SDIF_REPORT (f, SdifErr::BadStandardFile, n.c_str());
            else
                f->stream = std::fopen (n.c_str(), "rb+");
            break;
        case SdifModePredefinedTypes:
            // This record has no binary stream, so it must leave before the null test below, which
            // would free it. The name is only a label and no file is opened for it.
            return f;
        default:
            SDIF_REPORT (f, SdifErr::BadMode, "this mode doesn't exist");
            break;
    }
    if (f->stream == nullptr)
    {
        // Reached after a failed fopen, but also after a refused standard name or an unknown mode,
        // which therefore give two reports. The report isn't tied to f because f is freed right
        // after it.
        SDIF_REPORT (nullptr, SdifErr::FileNotFound, name != nullptr ? name : "");
        freeFileParts (f);
        return nullptr;
    }
    // Must be set before the record is handed out, since freeFileParts relies on it to decide
    // whether to close the stream.
    f->standardStream = f->stream == stdin || f->stream == stdout || f->stream == stderr;
    struct stat st;
    // Only a regular file opened by name gets a size and counts as seekable. Pipes, devices and
    // standard streams, even redirected ones, don't, so skipping bytes there has to read and
    // discard them.
    if (! f->standardStream && fstat (fileno (f->stream), &st) == 0 && S_ISREG (st.st_mode))
    {
        f->seekable = true;
        f->fileSize = uint64_t (st.st_size);
    }
    return f;
}
}

SdifGlobals& SdifGlobalState()
{
    return gSdif;
}

// The fallback is resolved at each call, so setting a null message stream brings the output back
// to stderr.
FILE* SdifMessageOut()
{
    return gSdif.messageStream != nullptr ? gSdif.messageStream : stderr;
}

void SdifSetMessageStream (FILE* stream) { gSdif.messageStream = stream; }
FILE* SdifMessageStream() { return SdifMessageOut(); }
void SdifEnableErrorOutput() { gSdif.printFlag = true; }
void SdifDisableErrorOutput() { gSdif.printFlag = false; }
bool SdifErrorOutputEnabled() { return gSdif.printFlag; }
bool SdifLibraryIsInitialised() { return gSdif.initialised; }
// Null until SdifLibraryInit has run, and after an initialisation that couldn't create the record.
// The library keeps ownership.
SdifFile* SdifPredefinedTypes() { return gSdif.predefined; }
const char* SdifBuiltinTypesText() { return kBuiltinTypes; }

// Feeds the built-in text to the same parser that handles type chunks, with the Predefined record
// as the target. Does nothing when that record doesn't exist.
void SdifLoadBuiltinTypes()
{
    SdifFile* pre = gSdif.predefined;
    if (pre == nullptr)
        return;
    SdifString* s = SdifStringNew();
    // The size of the array includes the terminating zero, which must not reach the parser, hence
    // the minus one.
    if (s == nullptr || ! SdifStringAppendBytes (s, kBuiltinTypes, sizeof kBuiltinTypes - 1))
    {
        std::fputs ("CANNOT APPEND THE TYPE DEFINITION STRING !!!! \n", stderr);
        if (s != nullptr)
            SdifStringFree (s);
        return;
    }
    SdifTextIn in;
    in.file = pre;
    // With text set and stream left null, the parser takes its characters from the string instead
    // of a file.
    in.text = s;
    // Exceptions stop here, so the string is freed whether or not the parse succeeds.
    try
    {
        SdifParseTypes (in, false);
    }
    catch (...)
    {
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "SdifString Memory Allocation");
    }
    SdifStringFree (s);
}

// Fills the Predefined record from a types file, or from the built-in text when the name is null
// or empty or when no stream can be had. A refused name such as "stdout" takes the same fallback
// as a missing file.
void SdifLoadPredefinedTypes (const char* typesFileName)
{
    SdifFile* pre = gSdif.predefined;
    if (pre == nullptr)
        return;
    if (typesFileName == nullptr || *typesFileName == 0)
    {
        SdifLoadBuiltinTypes();
        return;
    }
    const std::string name = typesFileName;
    pre->textStreamName = name;
    FILE* stream = nullptr;
    if (name == "stdin")
        stream = stdin;
    else if (name == "stdout" || name == "stderr")
        SDIF_REPORT (pre, SdifErr::BadStandardFile, name.c_str());
    else
    {
        stream = std::fopen (name.c_str(), "rb");
        if (stream == nullptr)
            SDIF_REPORT (nullptr, SdifErr::FileNotFound, name.c_str());
    }
    if (stream != nullptr)
    {
        // The stream is lent to the record only for the time of the read. It is cleared again
        // afterwards because freeFileParts would otherwise close a stream that is already closed.
        pre->textStream = stream;
        pre->pos = 0;
        SdifReadTextChunks (pre);
        if (stream != stdin)
            std::fclose (stream);
        pre->textStream = nullptr;
        pre->pos = 0;
    }
    else
    {
        SdifPrintMessage ("Load Coded Predefinied Types, it can be incomplete (file not found)\n");
        SdifLoadBuiltinTypes();
    }
    pre->textStreamName.clear();
}

// May be called again: the former Predefined record is then freed and rebuilt, so type pointers
// taken from it become invalid.
void SdifLibraryInit (const char* typesFileName)
{
    // Set before the work starts, so SdifLibraryInitOnce doesn't try again even if creating the
    // Predefined record fails.
    gSdif.initialised = true;
    gSdif.machineLittleEndian = isLittleEndianMachine() ? 1 : 0;
    // The standard streams are binary on this platform already.
    SdifInitListNodeStock();
    if (gSdif.predefined != nullptr)
    {
        freeFileParts (gSdif.predefined);
        gSdif.predefined = nullptr;
    }
    gSdif.predefined = SdifOpen ("Predefined", SdifModePredefinedTypes);
    if (gSdif.predefined == nullptr)
        return;
    // A name given by the caller skips the search for the standard types file; if it can't be
    // opened, the built-in types are used.
    if (typesFileName != nullptr && *typesFileName != 0)
    {
        SdifLoadPredefinedTypes (typesFileName);
        return;
    }
    const std::string standardName = "SdifTypes.STYP";
    const size_t slash = standardName.rfind ('/');
    const std::string base = slash == std::string::npos ? standardName : standardName.substr (slash + 1);
    for (const std::string& candidate : { base, standardName })
    {
        // The probe only tests whether the file can be opened. It is closed at once, and
        // SdifLoadPredefinedTypes opens it again in binary mode.
        if (FILE* probe = std::fopen (candidate.c_str(), "r"))
        {
            std::fclose (probe);
            SdifLoadPredefinedTypes (candidate.c_str());
            return;
        }
    }
    SdifPrintMessage ("Load Coded Predefinied Types, it can be incomplete (file not found)\n");
    SdifLoadBuiltinTypes();
}

// The flag is tested under the lock, so a second caller waits until the first has finished
// loading, then returns; its own file name is ignored. Direct calls of SdifLibraryInit don't take
// this lock.
void SdifLibraryInitOnce (const char* typesFileName)
{
    static std::mutex initLock;
    std::lock_guard<std::mutex> guard (initLock);
    if (! gSdif.initialised)
        SdifLibraryInit (typesFileName);
}

SdifFile* SdifOpen (const char* name, int mode)
{
    // Strings and containers used by openFile can throw; callers see a report and a null result
    // instead of an exception.
    try
    {
        return openFile (name, mode);
    }
    catch (...)
    {
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "SdifFile");
        return nullptr;
    }
}

void SdifClose (SdifFile* file)
{
    if (file == nullptr)
        return;
    const struct { const void* part; const char* name; } parts[] = {
        { file->nameValues, "SdifFile->NameValues" },
        { file->matrixTypesTable, "SdifFile->MatrixTypesTable" },
        { file->frameTypesTable, "SdifFile->FrameTypesTable" },
        { file->streamIDsTable, "SdifFile->StreamIDsTable" },
        { file->selection, "SdifFile->Selection" },
        { file->currOneRow, "SdifFile->CurrOneRow" },
        { file->errors, "SdifFile->Errors" },
    };
    // Missing parts are reported while the record still exists, since the report refers to it; the
    // release then skips them.
    for (const auto& p : parts)
        if (p.part == nullptr)
            SDIF_REPORT (file, SdifErr::FreeNull, p.name);
    freeFileParts (file);
}

bool SdifIsSdifFile (const char* name)
{
    const bool previous = gSdif.printFlag;
    // Printing is off during the probe, as a failed open is an ordinary answer here; the caller's
    // setting is put back before returning.
    gSdif.printFlag = false;
    bool result = false;
    if (SdifFile* f = SdifOpen (name, SdifModeRead))
    {
        // The signature is compared only if the read gives 1, so an empty or very short file
        // yields false. The bytes are really read: probing "stdin" consumes them.
        if (SdifReadSignature (f, nullptr) == 1)
            result = f->currSignature == SdifSignatureOf ('S', 'D', 'I', 'F');
        SdifClose (f);
    }
    gSdif.printFlag = previous;
    return result;
}
