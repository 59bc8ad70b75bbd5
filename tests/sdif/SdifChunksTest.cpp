// Header chunks: name-value tables, type declarations and stream IDs in both
// forms, the predefined types and the types file of the working folder.
#include "tests/sdif/SdifTestSupport.h"

#include <filesystem>
#include <unistd.h>
#include <map>
#include <set>

using namespace sdiftest;

namespace
{
// Runs while namespace-scope objects are initialised, so the environment is registered before main
// starts the tests. googletest takes ownership of the pointer, so nothing here deletes it.
const auto* const gEnv = ::testing::AddGlobalTestEnvironment (new LibraryEnvironment);

// Plain copy of one table, so a test can compare it with literals and needs no library calls for
// that. The map sorts the pairs by name, which keeps the order of the hash table out of the
// comparison.
struct Table
{
    uint32_t number;
    uint32_t streamID;
    std::map<std::string, std::string> entries;
};

// Walks the tables with the list and hash iterators, as the HRTF loader does.
std::vector<Table> tablesOf (SdifFile* f)
{
    std::vector<Table> out;
    SdifList* l = SdifNameValueTableList (f);
    // The loop calls take nothing but the list, so the position belongs to the list and has to be
    // reset before the first SdifListIsNext. A second walk of the same list inside this one would
    // disturb it.
    SdifListInitLoop (l);
    while (SdifListIsNext (l))
    {
        auto* t = static_cast<SdifNameValueTable*> (SdifListGetNext (l));
        Table tab { SdifNameValueTableGetNumTable (t), SdifNameValueTableGetStreamID (t), {} };
        // Unlike the list, a hash table is walked with a separate iterator object. It is created
        // for each table, set to its start, and has to be killed before the next turn of the loop,
        // or one iterator leaks per table.
        SdifHashTableIterator* it = SdifCreateHashTableIterator (SdifNameValueTableGetHashTable (t));
        SdifHashTableIteratorInitLoop (it, SdifNameValueTableGetHashTable (t));
        while (SdifHashTableIteratorIsNext (it))
        {
            auto* nv = static_cast<SdifNameValue*> (SdifHashTableIteratorGetNext (it));
            // Assigning through operator[] keeps the last pair visited for a name. A table holding
            // the same name twice would therefore show up here as one entry with the later value,
            // not as two entries.
            tab.entries[SdifNameValueGetName (nv)] = SdifNameValueGetValue (nv);
        }
        SdifKillHashTableIterator (it);
        out.push_back (tab);
    }
    return out;
}

// Owns an open file whose header chunks have been read. Tests declare it after their HookRecorder
// or MessageCapture, so those are already in place during opening and reading, and still there
// when the destructor closes the file.
struct Opened
{
    SdifFile* f;
    explicit Opened (const char* name)
    {
        f = SdifOpen (fixture (name).c_str(), SdifModeRead);
        // EXPECT is used since the fatal ASSERT macros return from the enclosing function and do
        // not compile in a constructor.
        EXPECT_NE (f, nullptr);
        EXPECT_EQ (SdifReadFileHeader (f), 16u);
        // Ends with the signature of the first frame already taken from the file and left in
        // currSignature. A frame header can be read next without reading a signature first.
        SdifReadHeaderChunks (f);
    }
    ~Opened() { SdifClose (f); }
};

std::vector<std::string> columnsOf (SdifMatrixType* t)
{
    std::vector<std::string> out;
    // Column numbers start at 1, hence the inclusive upper bound. A column without a name gives
    // "?", because building a std::string from a null pointer is undefined; the "?" then shows up
    // in the failed comparison.
    for (uint32_t i = 1; i <= t->numColumns; ++i)
        out.push_back (SdifMatrixTypeGetColumnName (t, i) ? SdifMatrixTypeGetColumnName (t, i) : "?");
    return out;
}

TEST (SdifChunks, TwoTablesAreNumberedFromOne)
{
    HookRecorder hooks;
    MessageCapture messages;
    Opened o ("nvt_two_tables.sdif");
    const auto tables = tablesOf (o.f);
    ASSERT_EQ (tables.size(), 2u);
    // The numbers follow the order of the chunks in the file, and the list keeps that order, so
    // index 0 holds table 1 and index 1 holds table 2.
    EXPECT_EQ (tables[0].number, 1u);
    EXPECT_EQ (tables[1].number, 2u);
    EXPECT_EQ (tables[0].streamID, 0xFFFFFFFDu);
    EXPECT_EQ (tables[1].streamID, 0xFFFFFFFDu);
    EXPECT_EQ (tables[0].entries, (std::map<std::string, std::string> { { "TableName", "HrtfInfos" }, { "NumPoints", "2" } }));
    EXPECT_EQ (tables[1].entries, (std::map<std::string, std::string> { { "TableName", "Other" }, { "Author", "Tester X" } }));
    EXPECT_EQ (o.f->currSignature, sig ("XFRM"));
    EXPECT_TRUE (hooks.calls().empty());
    EXPECT_EQ (messages.text(), ""); // sizes agree: no size line
}

TEST (SdifChunks, NameTwiceKeepsTheFirstValue)
{
    HookRecorder hooks;
    Opened o ("nvt_name_twice.sdif");
    const auto tables = tablesOf (o.f);
    ASSERT_EQ (tables.size(), 1u);
    EXPECT_EQ (tables[0].entries, (std::map<std::string, std::string> { { "Name", "first" } }));
    // The second pair is dropped and not merged, and the loss is counted once at level Error. The
    // table itself stays usable, with the value that came first.
    EXPECT_EQ (SdifErrorCount (o.f, SdifLevelError), 1u);
}

TEST (SdifChunks, TwoColumnTextMatrixIsStillParsed)
{
    HookRecorder hooks;
    Opened o ("nvt_two_columns.sdif");
    const auto tables = tablesOf (o.f);
    ASSERT_EQ (tables.size(), 1u);
    // at() throws when the key is missing, which googletest reports as a failure of this test;
    // operator[] would add an empty value instead.
    EXPECT_EQ (tables[0].entries.at ("Key"), "Value");
    // The extra column is reported as a syntax problem, but the text is parsed all the same. Both
    // effects are checked, since a reader that stopped at the report would lose the table.
    EXPECT_NE (findError (o.f, SdifErr::Syntax), nullptr);
}

TEST (SdifChunks, TextFormTablePrintsTheWarning)
{
    MessageCapture messages;
    Opened o ("nvt_text_form.sdif");
    const auto tables = tablesOf (o.f);
    ASSERT_EQ (tables.size(), 1u);
    EXPECT_EQ (tables[0].entries, (std::map<std::string, std::string> { { "Key", "Value one" }, { "Other", "Two" } }));
    // Compared as a whole, down to the spelling, the double spaces and the absence of a final line
    // feed. A change to the library's wording has to be repeated here. Nothing else may be printed
    // while the file is read.
    EXPECT_EQ (messages.text(),
               "*Sdif* Warning, this file uses an intermediate format for the Name-Value Table.  Portablity with "
               "programs not using the ORVEL SDIF library is not guaranteed.  Tip: Use 'conformer file newfile' to "
               "convert to compliant format.");
    EXPECT_EQ (o.f->currSignature, sig ("XFRM"));
}

TEST (SdifChunks, SizeDisagreementPrintsTheSizeLine)
{
    MessageCapture messages;
    Opened o ("nvt_wrong_size.sdif");
    EXPECT_EQ (tablesOf (o.f)[0].entries.at ("A"), "B");
    // Read after the Size field: Time, NumID, NbMatrix (16) and 7 text bytes.
    const std::string text = messages.text();
    // 16 bytes of fixed fields and 7 of text make the 23 that were read; 100 is the size the chunk
    // declares. The pair is still parsed, as the check of "A" above shows.
    const std::string line = "*Sdif* erreur size 1NVT: lu: 23  Attendu: 100\n";
    // Stops the test before the subtraction below. Both sizes are unsigned, so a shorter text
    // would wrap to a huge offset and make substr throw.
    ASSERT_GE (text.size(), line.size());
    // Only the end of the output is compared, so other text printed before the size line does not
    // matter.
    EXPECT_EQ (text.substr (text.size() - line.size()), line);
}

TEST (SdifChunks, FileTypesAndColumnsOverPredefinedOnes)
{
    HookRecorder hooks;
    Opened o ("typ_declares.sdif");
    EXPECT_TRUE (hooks.calls().empty());
    // Looks in the table of the file itself. A type that the file declares is found there with the
    // columns in the order of the declaration.
    SdifMatrixType* val = SdifGetMatrixType (o.f->matrixTypesTable, sig ("XVAL"));
    ASSERT_NE (val, nullptr);
    EXPECT_EQ (columnsOf (val), (std::vector<std::string> { "v1", "v2", "v3" }));
    // Zero means closed: the type takes no further columns. The error table test for a redeclared
    // closed matrix type relies on the same state.
    EXPECT_EQ (val->open, 0);
    // 1TRC: four predefined columns, then the file's column as number 5.
    SdifMatrixType* trc = SdifGetMatrixType (o.f->matrixTypesTable, sig ("1TRC"));
    ASSERT_NE (trc, nullptr);
    EXPECT_EQ (trc->numColumns, 5u);
    EXPECT_EQ (columnsOf (trc), (std::vector<std::string> { "Index", "Frequency", "Amplitude", "Phase", "Extra" }));
    // The lookup by name has to agree with the position. "Phase" keeps number 4, so a file's
    // addition is appended and does not shift the predefined columns.
    EXPECT_EQ (SdifMatrixTypeGetNumColumnDef (trc, "Extra"), 5u);
    EXPECT_EQ (SdifMatrixTypeGetNumColumnDef (trc, "Phase"), 4u);
    SdifFrameType* frm = SdifGetFrameType (o.f->frameTypesTable, sig ("XFRM"));
    ASSERT_NE (frm, nullptr);
    ASSERT_NE (SdifFrameTypeGetComponent (frm, sig ("XWID")), nullptr);
    EXPECT_EQ (SdifFrameTypeGetComponent (frm, sig ("XWID"))->name, "Wide");
    // Components are numbered from 1 in the order of declaration, so "Wide" with number 2 is the
    // second one of XFRM.
    EXPECT_EQ (SdifFrameTypeGetComponent (frm, sig ("XWID"))->number, 2u);
    EXPECT_EQ (SdifFrameTypeGetComponentByName (frm, "Values")->matrixSignature, sig ("XVAL"));
    // The predefined record is untouched.
    EXPECT_EQ (SdifGetMatrixType (SdifPredefinedTypes()->matrixTypesTable, sig ("1TRC"))->numColumns, 4u);
}

TEST (SdifChunks, StreamIDsAscend)
{
    HookRecorder hooks;
    Opened o ("ids_compliant.sdif");
    EXPECT_TRUE (hooks.calls().empty());
    // Indexed directly, so the order of the entries is part of the check: number 2 has to come
    // before number 5.
    const auto& ids = o.f->streamIDsTable->ids;
    ASSERT_EQ (ids.size(), 2u);
    EXPECT_EQ (ids[0]->numID, 2u);
    EXPECT_EQ (ids[0]->source, "left");
    EXPECT_EQ (ids[0]->treeWay, "hrtf/0");
    EXPECT_EQ (ids[1]->numID, 5u);
    EXPECT_EQ (ids[1]->source, "right");
    EXPECT_EQ (ids[1]->treeWay, "hrtf/1");
    EXPECT_TRUE (o.f->streamIDPass);
}

TEST (SdifChunks, SecondTextFormChunkIsReportedAndRead)
{
    // "text" is the signature carried by the error message. "second" names a matrix type declared
    // in the second chunk, and is null in the stream ID case, where "types" is false and it is not
    // used.
    struct Case { const char* fixture; const char* text; const char* second; bool types; } cases[] = {
        { "typ_text_twice.sdif", "1TYP", "XTWO", true },
        { "ids_text_twice.sdif", "1IDS", nullptr, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fixture);
        HookRecorder hooks;
        MessageCapture messages;
        Opened o (c.fixture);
        // The repeated chunk is reported, yet its content must still arrive. For 1TYP that means
        // the type XTWO exists; for 1IDS it means the table holds two entries after both chunks.
        const SdifError* e = findError (o.f, SdifErr::OnlyOneChunk);
        ASSERT_NE (e, nullptr);
        EXPECT_EQ (e->message, c.text);
        if (c.types)
            EXPECT_NE (SdifGetMatrixType (o.f->matrixTypesTable, sig (c.second)), nullptr);
        else
            EXPECT_EQ (o.f->streamIDsTable->ids.size(), 2u);
        // Reading has to go on past the repeated chunk and end at the first frame, as it does in a
        // file without the repetition.
        EXPECT_EQ (o.f->currSignature, sig ("XFRM"));
    }
}

// The predefined types, copied from the list of the built-in declarations.
struct BuiltinMatrix { const char* sig; std::vector<std::string> columns; };
// Each pair is the matrix signature followed by the component name. The order matters: the
// position in the list, counted from 1, is the component number the library must give.
struct BuiltinFrame { const char* sig; std::vector<std::pair<std::string, std::string>> components; };

// Has to list the built-in matrix types completely, as its length is compared with the number of
// entries in the library's table. A new built-in type needs a row here, with its columns in
// declaration order.
const BuiltinMatrix kMatrices[] = {
    { "1NVT", { "NVTText" } }, { "1TYP", { "TYPText" } }, { "1IDS", { "IDSText" } },
    { "1GAI", { "Gain" } }, { "IWIN", { "WindowIdentifier", "WindowSize" } }, { "1WIN", { "Samples" } },
    { "1CHA", { "Channel1", "Channel2" } },
    { "1FQ0", { "Frequency", "Confidence", "Score", "RealAmplitude" } },
    { "1PIC", { "Frequency", "Amplitude", "Phase", "Confidence" } },
    { "1TRC", { "Index", "Frequency", "Amplitude", "Phase" } },
    { "1HRM", { "Index", "Frequency", "Amplitude", "Phase" } },
    { "1HRE", { "MeanDeltaFrequency", "Harmonicity", "WeightedHarmonicity" } },
    { "IENV", { "HighestBinFrequency", "ScaleType", "BreakFrequency" } }, { "1ENV", { "Env" } },
    { "ITFC", { "SamplingRate", "Order" } }, { "1CEC", { "CepstralCoefficients" } },
    { "1ARA", { "AutoRegressiveCoefficients" } }, { "1ARK", { "ReflectionCoefficients" } },
    { "1ARR", { "AutoCorrelationCoefficients" } },
    { "1FOF", { "Frequency", "Amplitude", "BandWidth", "Tex", "DebAtt", "Atten", "Phase" } },
    { "2RES", { "Frequency", "Amplitude", "DecayRate", "Phase" } },
    { "1RES", { "Frequency", "Amplitude", "BandWidth", "Saliance", "Correction" } },
    { "1DIS", { "Distribution", "Amplitude" } },
    { "ISTF", { "DFTPeriod", "WindowDuration", "FFTSize" } }, { "1STF", { "Real", "Imaginary" } },
    { "INRG", { "Scale", "NormalisationFactor" } }, { "1NRG", { "Energy" } },
    { "1BND", { "LowerFrequencyLimit", "UpperFrequencyLimit" } },
    { "ITDS", { "SamplingRate" } }, { "1TDS", { "Sample" } },
    { "1PEM", { "Identifier", "Parameter1", "Parameter2", "Parameter3" } },
    { "ITMR", { "Index", "Frequency", "Amplitude", "Phase" } }, { "ITMI", { "Index" } },
    { "1BEG", { "Id" } }, { "1END", { "Id" } }, { "1SEG", { "Confidence" } }, { "1LAB", { "Chars" } },
    { "1VUN", { "VoicingCoefficient" } }, { "1VUF", { "CuttingFrequency" } },
    { "1MID", { "Status", "Data1", "Data2" } }, { "1SYX", { "Data" } },
    { "EMPM", { "Value", "Index" } }, { "EMJR", { "Record" } },
};

// Complete like the matrix list above. The matrix signatures repeat across frames: 1GAI is
// component 1 of 1ARA but component 3 of 1ENV, so numbers are counted per frame.
const BuiltinFrame kFrames[] = {
    { "1NVT", { { "1NVT", "NameValueTable" } } }, { "1TYP", { { "1TYP", "TypeDefinitions" } } },
    { "1IDS", { { "1IDS", "StreamInfo" } } }, { "1GAI", { { "1GAI", "Gain" } } },
    { "1WIN", { { "IWIN", "WindowInfo" }, { "1WIN", "Window" } } },
    { "1FQ0", { { "1FQ0", "FundamentalFrequencyEstimate" } } },
    { "1PIC", { { "1PIC", "PickedPeaks" } } }, { "1TRC", { { "1TRC", "SinusoidalTracks" } } },
    { "1HRM", { { "1HRM", "HarmonicPartials" } } }, { "1HRE", { { "1HRE", "HarmonicityEstimate" } } },
    { "1ENV", { { "IENV", "SpectralEnvelopeInfo" }, { "1ENV", "SpectralEnvelope" }, { "1GAI", "Gain" } } },
    { "1CEC", { { "1CEC", "CepstralCoefs" } } },
    { "1ARA", { { "1GAI", "Gain" }, { "1ARA", "ARACoefs" } } },
    { "1ARK", { { "1GAI", "Gain" }, { "1ARK", "ARKCoefs" } } }, { "1ARR", { { "1ARR", "ARRCoefs" } } },
    { "1NOI", { { "1DIS", "NoiseDistribution" } } },
    { "1FOB", { { "1FQ0", "FundamentalFrequencyEstimate" }, { "1FOF", "Formants" }, { "1CHA", "Channels" } } },
    { "1REB", { { "1RES", "Filters" }, { "1CHA", "Channels" } } },
    { "ISTF", { { "ISTF", "FourierTransformInfo" } } },
    { "1STF", { { "ISTF", "FourierTransformInfo" }, { "1STF", "FourierTransform" }, { "1WIN", "Window" } } },
    { "1NRG", { { "INRG", "ScaleAndFactor" }, { "1NRG", "Energy" }, { "IWIN", "WindowInfo" }, { "1WIN", "Window" } } },
    { "1BND", { { "1BND", "Bands" } } }, { "1SEG", { { "1SEG", "Segmentation" } } },
    { "1MRK", { { "1BEG", "SegmentStart" }, { "1END", "SegmentEnd" }, { "1SEG", "Segmentation" }, { "1LAB", "Label" },
                { "1PEM", "PeriodMarker" }, { "ITMR", "TransientMarkerRepresentation" }, { "ITMI", "TransientMarkerIdentifier" } } },
    { "1VUV", { { "1VUN", "VoicedUnvoicedNorm" }, { "1VUF", "VoicedUnvoicedFreq" } } },
    { "1MID", { { "1MID", "MIDIEvent" }, { "1SYX", "MIDISystemExclusive" } } },
    { "EFPM", { { "EMPM", "Tableau" }, { "EMJR", "EndRecording" } } },
};

TEST (SdifChunks, BuiltinTypesMatchTheList)
{
    SdifFile* pre = SdifPredefinedTypes();
    ASSERT_NE (pre, nullptr);
    // The built-in declarations go through the same error counting as a file does. A typing
    // mistake in them would be counted on this record, so the sum of both levels has to be zero.
    EXPECT_EQ (SdifErrorCount (pre, SdifLevelWarning) + SdifErrorCount (pre, SdifLevelError), 0u);
    // Equal counts together with the lookups below rule out both missing and additional types,
    // since no signature appears twice in the lists. The lookups alone would not notice an
    // additional one.
    EXPECT_EQ (SdifHashTableGetNbData (pre->matrixTypesTable), std::size (kMatrices));
    EXPECT_EQ (SdifHashTableGetNbData (pre->frameTypesTable), std::size (kFrames));
    for (const auto& m : kMatrices)
    {
        SdifMatrixType* t = SdifGetMatrixType (pre->matrixTypesTable, sig (m.sig));
        ASSERT_NE (t, nullptr) << m.sig;
        EXPECT_EQ (columnsOf (t), m.columns) << m.sig;
        EXPECT_EQ (t->open, 0) << m.sig;
    }
    for (const auto& fr : kFrames)
    {
        SdifFrameType* t = SdifGetFrameType (pre->frameTypesTable, sig (fr.sig));
        ASSERT_NE (t, nullptr) << fr.sig;
        EXPECT_EQ (t->numComponents, fr.components.size()) << fr.sig;
        // Starts again for each frame type. For 1ENV the loop expects IENV as 1, 1ENV as 2 and
        // 1GAI as 3.
        uint32_t number = 1;
        for (const auto& [msig, name] : fr.components)
        {
            SdifComponent* c = SdifFrameTypeGetComponent (t, sig (msig.c_str()));
            ASSERT_NE (c, nullptr) << fr.sig << " " << msig;
            EXPECT_EQ (c->name, name);
            EXPECT_EQ (c->number, number++);
        }
    }
}

// Start-up again in a scratch working folder; the built-in types are loaded
// back at the end.
struct ScratchFolder
{
    // Has to be the first local of a test. Locals are destroyed in reverse order, so the hook
    // recorder and message capture are gone by the time the destructor starts the library again.
    std::filesystem::path previous, scratch;
    ScratchFolder()
    {
        // Taken before the working folder changes, as the destructor needs it to get back.
        previous = std::filesystem::current_path();
        // One folder per test process: ctest runs the tests side by side.
        scratch = std::filesystem::path (ORVEL_TEST_BINARY_DIR)
                / ("startup_scratch_" + std::to_string (getpid()));
        // Clears what an earlier process with the same ID may have left behind. A folder that does
        // not exist is no error for remove_all.
        std::filesystem::remove_all (scratch);
        std::filesystem::create_directories (scratch);
        std::filesystem::current_path (scratch);
    }
    ~ScratchFolder()
    {
        // The working folder is left before it is deleted. Start-up looks for a types file in the
        // working folder, so the restart below must not run in the scratch folder either.
        std::filesystem::current_path (previous);
        std::filesystem::remove_all (scratch);
        // Swallows the line that start-up prints when it falls back to the built-in types, so that
        // it does not end up in the test output.
        MessageCapture quiet;
        SdifLibraryInit ("");
    }
};

TEST (SdifChunks, TypesFileInTheWorkingFolderReplacesTheBuiltins)
{
    ScratchFolder folder;
    // Copied under the name start-up looks for, and before SdifLibraryInit, which reads the file
    // from the working folder during the call.
    std::filesystem::copy_file (fixture ("SdifTypes.STYP"), "SdifTypes.STYP");
    MessageCapture messages;
    HookRecorder hooks;
    SdifLibraryInit ("");
    SdifFile* pre = SdifPredefinedTypes();
    ASSERT_NE (pre, nullptr);
    EXPECT_TRUE (hooks.calls().empty());
    SdifMatrixType* t = SdifGetMatrixType (pre->matrixTypesTable, sig ("XONL"));
    ASSERT_NE (t, nullptr);
    EXPECT_EQ (columnsOf (t), (std::vector<std::string> { "Only" }));
    EXPECT_NE (SdifGetFrameType (pre->frameTypesTable, sig ("XONL")), nullptr);
    // The types file takes the place of the built-in list and is not added to it: 1TRC is built in
    // but not declared in the file, so it must be gone.
    EXPECT_EQ (SdifGetMatrixType (pre->matrixTypesTable, sig ("1TRC")), nullptr);
    // The fallback line would mean that the file was not found and the built-in types were used.
    EXPECT_EQ (messages.text().find ("Load Coded"), std::string::npos);
}

// One types file and what start-up has to make of it. A null "type" means more than a missing
// type: the matrix table then has to be empty.
struct TypesFileCase
{
    const char* name;
    const char* content;       // written to the named types file ("" = none)
    const char* fileName;
    int code;                  // error expected on the Predefined record, -1 none
    const char* text;
    const char* type;          // a matrix type expected afterwards
};

TEST (SdifChunks, TypesFilesInTextForm)
{
    // Most of these errors do not stop the reading: after 'XXXX' or 'ABCD' the 1TYP chunk is still
    // found and XONE declared. ENDC does stop it, so XONE is lost and the built-in types do not
    // step in. The name "stdout" is refused, and there the built-in types stay, as 1TRC shows.
    const TypesFileCase cases[] = {
        { "NotSdif", "XXXX\n1TYP\n{\n1MTD XONE {a}\n}\nENDF\n", "t.STYP", SdifErr::BadHeader,
          "'SDIF' not correctly read\t: 'XXXX'.", "XONE" },
        { "NotAChunk", "SDIF\nABCD\n1TYP\n{\n1MTD XONE {a}\n}\nSDFC\n", "t.STYP", SdifErr::Syntax,
          "It is not a chunk name : 'ABCD'", "XONE" },
        { "EndcStops", "SDIF\nENDC\n1TYP\n{\n1MTD XONE {a}\n}\n", "t.STYP", SdifErr::Syntax,
          "Attempt to read 'SDFC' failed", nullptr },
        { "UnknownTypeSkipped", "SDIF\n1TYP\n{\n1ABC XNOT {a}\n1MTD XONE {a}\n}\nENDF\n", "t.STYP",
          SdifErr::Syntax, "Wait '1MTD' or '1FTD' : '1ABC'", "XONE" },
        { "StdoutIsNoTypesFile", "", "stdout", SdifErr::BadStandardFile, "stdout", "1TRC" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Made anew for each case. Its destructor loads the built-in types again, so no case
        // starts with the types of the one before.
        ScratchFolder folder;
        if (*c.content != 0)
        {
            FILE* out = std::fopen (c.fileName, "w");
            std::fputs (c.content, out);
            // Closing flushes the text to disk; the library opens the file by name right after
            // this.
            std::fclose (out);
        }
        MessageCapture messages;
        HookRecorder hooks;
        SdifLibraryInit (c.fileName);
        SdifFile* pre = SdifPredefinedTypes();
        const SdifError* e = findError (pre, c.code);
        ASSERT_NE (e, nullptr);
        EXPECT_EQ (e->message, c.text);
        if (c.type != nullptr)
            EXPECT_NE (SdifGetMatrixType (pre->matrixTypesTable, sig (c.type)), nullptr);
        else
            EXPECT_EQ (SdifHashTableGetNbData (pre->matrixTypesTable), 0u);
        // Checked in every case, though just one file mentions XNOT, behind the unknown keyword
        // 1ABC. The whole line has to be skipped, so that the name after the keyword is not taken
        // for a type.
        EXPECT_EQ (SdifGetMatrixType (pre->matrixTypesTable, sig ("XNOT")), nullptr);
    }
}

TEST (SdifChunks, TypesFileNameValueLines)
{
    ScratchFolder folder;
    FILE* out = std::fopen ("nv.STYP", "w");
    // "Author\tSomeone;  \r" loses its blanks and carriage return, then the ";", and splits at the
    // tab into Author and Someone. The line holding nothing but a carriage return gives no pair.
    std::fputs ("SDIF\n1NVT\n{\r\nAuthor\tSomeone;  \r\n\r\nPlace\tHere\n}\nENDF\n", out);
    std::fclose (out);
    HookRecorder hooks;
    SdifLibraryInit ("nv.STYP");
    const auto tables = tablesOf (SdifPredefinedTypes());
    ASSERT_EQ (tables.size(), 1u);
    // Trailing white space goes and a final ";" ends the line; a line
    // without one has no line feed and is not a pair.
    EXPECT_EQ (tables[0].entries, (std::map<std::string, std::string> { { "Author", "Someone" } }));
    // Neither the empty line nor the line without ";" is reported; they are passed over in
    // silence.
    EXPECT_TRUE (hooks.calls().empty());
}

TEST (SdifChunks, StartUpWithoutTypesFilePrintsTheLine)
{
    ScratchFolder folder;
    MessageCapture messages;
    SdifLibraryInit ("");
    // The whole output is compared, so start-up may print this line once and nothing else. Finding
    // 1TRC afterwards shows that the built-in types were really loaded.
    EXPECT_EQ (messages.text(), "*Sdif* Load Coded Predefinied Types, it can be incomplete (file not found)\n");
    EXPECT_NE (SdifGetMatrixType (SdifPredefinedTypes()->matrixTypesTable, sig ("1TRC")), nullptr);
}

TEST (SdifChunks, MissingNamedTypesFileFallsBackToBuiltins)
{
    ScratchFolder folder;
    MessageCapture messages;
    HookRecorder hooks;
    SdifLibraryInit ("absent.STYP");
    const HookCall* h = hooks.find (SdifErr::FileNotFound);
    ASSERT_NE (h, nullptr);
    // The error is raised without a file record, so it reaches the hooks but is not counted on the
    // predefined types. Start-up then goes on as if no name had been given, with the same fallback
    // line.
    EXPECT_FALSE (h->withFile);
    EXPECT_EQ (messages.text(), "*Sdif* Load Coded Predefinied Types, it can be incomplete (file not found)\n");
    EXPECT_NE (SdifGetMatrixType (SdifPredefinedTypes()->matrixTypesTable, sig ("1TRC")), nullptr);
}
}
