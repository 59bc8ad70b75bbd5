// Errors: malformed files with their code, level, count and text; the message
// assembled piece by piece; the hooks by level and the print flag; closing
// with missing parts; bounded formatting.
#include "tests/sdif/SdifTestSupport.h"

#include <clocale>
#include <filesystem>

using namespace sdiftest;

namespace
{
// Initialised before main runs, which is early enough for googletest to call the environment's
// SetUp ahead of the first test. The pointer belongs to googletest from here on.
const auto* const gEnv = ::testing::AddGlobalTestEnvironment (new LibraryEnvironment);

// How far a case reads. Chunks ends after the header chunks; the other two go on through the
// frames and differ in how they pass the data, as the same cut file gives different messages when
// it is read and when it is skipped.
enum Walk { Chunks, ReadMatrices, SkipFrames };

// One broken file and the one report expected from it. Code and level are plain numbers and not
// SdifErr names, so renumbering a constant makes a case fail.
struct Malformed
{
    const char* name;
    const char* fixture;
    Walk walk;
    int code;
    int level;
    int count;          // errors of that level on the file; -1: reported without a file
    std::string text;   // "" for texts checked by a rule below
};

// Size of a fixture in decimal. In a file cut inside a frame header the read runs to the end, so
// the position in the message equals the file size and need not be written as a fixed number.
std::string sizeOf (const char* name)
{
    return std::to_string (std::filesystem::file_size (fixture (name)));
}

const std::vector<Malformed>& malformed()
{
    // Built on the first call and kept, so the fixtures have to exist by then for sizeOf. In the
    // texts, 0x584e4f50 is XNOP with one byte per character, first character highest. The
    // 17179869180 bytes of HugeColumns are 4294967295 columns of 4 bytes, which does not fit in 32
    // bits: the size has to be computed in a wider type.
    static const std::vector<Malformed> cases = {
        { "BadSignature", "header_bad_signature.sdif", Chunks, 10, 1, 1, "SDIF not correctly read" },
        { "Version2", "header_version2.sdif", Chunks, 18, 1, 1,
          "File is in an old SDIF format version (2).  The library (version 3) is not backwards compatible." },
        { "Version4", "header_version4.sdif", Chunks, 18, 1, 1, "file is in a newer SDIF format version (4) than the library (3)" },
        { "NameTwice", "nvt_name_twice.sdif", Chunks, 5, 1, 1, "NameValue : Name " },
        { "TwoColumnNvt", "nvt_two_columns.sdif", Chunks, 7, 2, 1, "Name-Value Table text matrix must have exactly one column!" },
        { "RedeclaredClosedMatrixType", "typ_redeclare.sdif", Chunks, 14, 2, 1, "Matrix Type 'XABC' " },
        { "FrameTypeWithUnknownMatrix", "typ_unknown_matrix.sdif", Chunks, 6, 1, 1, "Matrix Type : 'XNOP' (0x584e4f50)" },
        { "UnknownTypeSignature", "typ_unknown_signature.sdif", Chunks, 7, 2, 1,
          "Waiting for signature '1MTD' or '1FTD', read '1XYZ' (end char  =32) at position 5, \nremaining input 'XABC {a}\n'" },
        { "TwoReservedCharacters", "typ_reserved_twice.sdif", Chunks, 3, 2, 1,
          "Empty Signature (probably there are two consecutive reserved characters ,;{}: )" },
        { "WrongDelimiter", "typ_wrong_delimiter.sdif", Chunks, 7, 2, 1,
          "In Matrix Type, Attempt to read '{' (123): actually read '(a}' (125) " },
        { "TokenOf1025Characters", "typ_long_token.sdif", Chunks, 32, 0, -1, std::string (1024, 'c') },
        { "IncompleteComponent", "typ_incomplete_component.sdif", Chunks, 7, 2, 1, "Incomplete Component : '1GAI}'" },
        { "StreamIDTwice", "ids_duplicate.sdif", Chunks, 5, 1, 1, "StreamID : 1 " },
        { "NoSpaceAfterNumId", "ids_no_space.sdif", Chunks, 7, 2, 1, "Wait a space_char after NumId '1', read char: (59) ';'" },
        { "SecondTextFormTypes", "typ_text_twice.sdif", Chunks, 13, 2, 1, "1TYP" },
        { "CutInFrameHeader", "cut_in_frame_header.sdif", ReadMatrices, 4, 0, 1, "Sdiffread " + sizeOf ("cut_in_frame_header.sdif") },
        { "CutInData", "cut_in_data.sdif", ReadMatrices, 4, 0, 1, "Matrix XVAL data (24 bytes) past the end of the file" },
        { "CutInDataSkipped", "cut_in_data.sdif", SkipFrames, 4, 0, 1, "Skip  FrameData XFRM ID:0 T:0\n" },
        { "UnknownSizeMissingMatrix", "size_unknown_matrix_missing.sdif", SkipFrames, 4, 0, 1,
          "Skip Matrix 2 in FrameData XFRM ID:1 T:1\n" },
        { "FrameSize15", "frame_size15.sdif", SkipFrames, 4, 0, 1, "Skip  FrameData XFRM ID:0 T:0\n" },
        { "HugeColumns", "columns_huge.sdif", ReadMatrices, 4, 0, 1, "Matrix XVAL data (17179869180 bytes) past the end of the file" },
        { "LongRemainder", "typ_long_remainder.sdif", Chunks, 7, 2, 1, "" },
    };
    return cases;
}

TEST (SdifErrors, MalformedFilesReportCodeLevelCountAndText)
{
    for (const auto& c : malformed())
    {
        SCOPED_TRACE (c.name);
        HookRecorder hooks;
        MessageCapture messages;
        SdifFile* f = SdifOpen (fixture (c.fixture).c_str(), SdifModeRead);
        ASSERT_NE (f, nullptr);
        if (c.walk == Chunks)
        {
            // A return of 0 means the header was refused, for a wrong signature or version. The
            // chunks are then left alone, so the count below sees just the header error.
            if (SdifReadFileHeader (f) != 0)
                SdifReadHeaderChunks (f);
        }
        else
            walkFrames (f, c.walk == SkipFrames);

        const HookCall* h = hooks.find (c.code);
        ASSERT_NE (h, nullptr);
        EXPECT_EQ (h->level, c.level);
        // The level passed to the hook and the level in the error table have to agree for each
        // code.
        EXPECT_EQ (SdifErrorLevelOf (c.code), c.level);
        if (c.count < 0)
        {
            // This error is raised where no file record is at hand. It reaches the hook but leaves
            // no trace on the file, so searching the file for it has to give null.
            EXPECT_FALSE (h->withFile);
            EXPECT_EQ (findError (f, c.code), nullptr);
            // The token in the fixture has 1025 characters and the message carries 1024 of them.
            // Just the end of the message is compared.
            const std::string want = "--> Token too long : '" + c.text + "'\n\n";
            EXPECT_EQ (h->message.substr (h->message.size() - want.size()), want);
        }
        else
        {
            EXPECT_TRUE (h->withFile);
            // Counts by level, not by code. A second error of the same level would fail the case
            // even if its code were different.
            EXPECT_EQ (SdifErrorCount (f, c.level), uint32_t (c.count));
            const SdifError* e = findError (f, c.code);
            ASSERT_NE (e, nullptr);
            EXPECT_EQ (e->level, c.level);
            if (! c.text.empty())
                EXPECT_EQ (e->message, c.text);
            else
            {
                // The text and the message are both cut at 4095 characters.
                EXPECT_NE (e->message.find (std::string (3900, 'r')), std::string::npos);
                // 4095 characters and the terminator fill a buffer of 4096. The closing quote and
                // line feeds no longer fit, so the message ends inside the run of "r".
                EXPECT_EQ (e->message.size(), 4095u);
                EXPECT_EQ (h->message.size(), 4095u);
                EXPECT_EQ (h->message.back(), 'r');
            }
        }
        // Level 0 is fatal and calls two hooks. The recorder's exit hook comes back, which is why
        // the walk could go on and the file can still be closed below.
        if (c.level == 0)
        {
            // The exit hook ran after the error hook and returned.
            bool exitSeen = false;
            for (const auto& call : hooks.calls())
                exitSeen |= call.hook == "exit" && call.code == c.code;
            EXPECT_TRUE (exitSeen);
        }
        SdifClose (f);
    }
}

TEST (SdifErrors, CutsGiveShortCounts)
{
    HookRecorder hooks;
    {
        SdifFile* f = SdifOpen (fixture ("cut_in_frame_header.sdif").c_str(), SdifModeRead);
        SdifReadFileHeader (f);
        SdifReadHeaderChunks (f);
        // The return value is the number of bytes really read and not the 20 of a whole header, so
        // a caller can tell a cut by comparing.
        EXPECT_EQ (SdifReadFrameHeader (f), 6u); // Size, then 2 of the 8 bytes of Time
        SdifClose (f);
    }
    {
        SdifFile* f = SdifOpen (fixture ("cut_in_data.sdif").c_str(), SdifModeRead);
        SdifReadFileHeader (f);
        SdifReadHeaderChunks (f);
        SdifReadFrameHeader (f);
        EXPECT_EQ (SdifReadMatrixHeader (f), 16u);
        // The matrix announces 24 bytes of data, as the case CutInData shows, but 14 are left. The
        // skip reports those 14 and not the size asked for.
        EXPECT_EQ (SdifSkipMatrixData (f), 14u); // stops at the end of the file
        SdifClose (f);
    }
}

TEST (SdifErrors, MessageWithFrameAndMatrixHeaders)
{
    HookRecorder hooks;
    const std::string path = fixture ("matrix_not_component.sdif");
    SdifFile* f = SdifOpen (path.c_str(), SdifModeRead);
    SdifReadFileHeader (f);
    SdifReadHeaderChunks (f);
    SdifReadFrameHeader (f);
    SdifReadMatrixHeader (f);
    const HookCall* h = hooks.find (SdifErr::MatrixNotInFrame);
    ASSERT_NE (h, nullptr);
    EXPECT_EQ (h->hook, "warning");
    // Position: after the matrix header; the file ends with 4 data bytes, 4
    // padding bytes and the closing frame of 24 bytes. Frame Size: 16 + 16 + 8.
    const unsigned long pos = (unsigned long) std::filesystem::file_size (path) - 32;
    char byte[64];
    // The same position three times: decimal padded with blanks to 6 places, hexadecimal with at
    // least 4 digits and octal with at least 6. Position 300 gives "   300=0x012c=0000454".
    std::snprintf (byte, sizeof byte, " (byte:%6lu=0x%04lx=0%06lo)", pos, pos, pos);
    // Size 0x0028 is 40: 16 bytes for Time, NumID and NbMatrix, 16 for the matrix header and 8 for
    // the value with its padding. The last line feed is separate: the error text brings one and
    // the message adds another.
    const std::string expected = std::string ("*Sdif* Warning 20:\n  SdifFile: ") + path + byte
        + "  FramH : XFRM   Size: 0x0028   NbMatrix: 1   NumID: 0   Time: 0\n"
        + "  MtrxH :   1GAI   DataWidth: 0004   Rows: 1   Columns: 1\n"
        + "--> Matrix is not in frames components : 1GAI\n" + "\n";
    EXPECT_EQ (h->message, expected);
    SdifClose (f);
}

TEST (SdifErrors, NumbersInMessagesIgnoreTheProcessLocale)
{
    // Copied into a string, because the buffer setlocale returns may be overwritten by the next
    // call, and the name is needed at the end.
    const std::string previous = std::setlocale (LC_ALL, nullptr);
    // German writes a decimal comma, so plain printf would give "1,5" and plain strtod would stop
    // at the point in "0.25". Without that locale on the machine the test could not fail, so it is
    // skipped.
    if (std::setlocale (LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    SdifFile* f = SdifOpen ("locale", SdifModePredefinedTypes);
    // Set by hand, so that the message has a time to print without a frame being read from disk.
    f->currFramH = new SdifFrameHeader();
    f->currFramH->signature = sig ("XFRM");
    f->currFramH->time = 1.5;
    char m[4096];
    SdifFormatErrorMessage (m, sizeof m, f, SdifErr::Syntax, "x");
    EXPECT_NE (std::string (m).find ("Time: 1.5\n"), std::string::npos) << m;
    SdifSelection* s = SdifCreateSelection();
    EXPECT_TRUE (SdifSelectionParse (s, "@0.25"));
    ASSERT_EQ (s->time.size(), 1u);
    // An exact comparison is fine here, since 0.25 has an exact binary form. Parsing that stopped
    // at the point would give 0.
    EXPECT_EQ (s->time[0].time, 0.25);
    SdifFreeSelection (s);
    SdifClose (f);
    // The locale belongs to the whole process, so later tests would otherwise run with the German
    // one.
    std::setlocale (LC_ALL, previous.c_str());
}

TEST (SdifErrors, MessageWithoutFile)
{
    char m[4096];
    SdifFormatErrorMessage (m, sizeof m, nullptr, SdifErr::BadMode, "x");
    // The format for this code also has a place for the opening mode. Without a file there is no
    // mode to show, and -1 is printed.
    EXPECT_STREQ (m, "*Sdif* Error 15:\n  SdifFile: (no sdiffile)--> Bad mode at sdif file opening (-1), x\n\n");
    SdifFormatErrorMessage (m, sizeof m, nullptr, SdifErr::NoError, "ignored");
    // The format of NoError has no place for a text, so "ignored" does not appear. The message
    // also ends with one line feed, where the others end with two.
    EXPECT_STREQ (m, "*Sdif* Message 1:\n  SdifFile: (no sdiffile)--> No Error\n");
    // With room for 8 characters, the 7 of "*Sdif* " and the terminator fit exactly. The result is
    // cut but still terminated.
    SdifFormatErrorMessage (m, 8, nullptr, SdifErr::NoError, "");
    EXPECT_STREQ (m, "*Sdif* ");
    // File text is an argument, never a format.
    SdifFormatErrorMessage (m, sizeof m, nullptr, SdifErr::Syntax, "%s%n%d");
    EXPECT_STREQ (m, "*Sdif* Warning 7:\n  SdifFile: (no sdiffile)--> Syntax error: %s%n%d\n\n");
}

TEST (SdifErrors, HooksByLevelAndThePrintFlag)
{
    // Codes of levels 0, 1, 2 and 4, in this order. Level 0 calls the error hook and then the exit
    // hook; level 4 calls none of them.
    struct Case { int code; std::vector<std::string> hooks; } cases[] = {
        { SdifErr::EndOfFile, { "error", "exit" } },
        { SdifErr::Redefined, { "error" } },
        { SdifErr::Syntax, { "warning" } },
        { SdifErr::NoError, {} },
    };
    SdifFile* f = SdifOpen ("hooks", SdifModePredefinedTypes);
    // NoError goes to the message output and not to a hook, so it is caught here. The check that
    // this text is not empty, further down, proves that it was printed.
    MessageCapture quiet;
    for (const auto& c : cases)
    {
        HookRecorder hooks;
        const int count = SdifReportError (f, c.code, "t", __FILE__, __LINE__);
        std::vector<std::string> seen;
        for (const auto& h : hooks.calls())
            seen.push_back (h.hook);
        EXPECT_EQ (seen, c.hooks) << c.code;
        // The return value is the running count for the level of the code, including the report
        // just made. That is why a second Syntax error below returns 2.
        EXPECT_EQ (uint32_t (count), SdifErrorCount (f, SdifErrorLevelOf (c.code)));
    }
    EXPECT_EQ (SdifReportError (f, SdifErr::Syntax, "again", __FILE__, __LINE__), 2);
    EXPECT_EQ (SdifLastError (f)->message, "again");
    // Without a file there is nothing to count on, so the result is 0 even though the error is
    // reported.
    EXPECT_EQ (SdifReportError (nullptr, SdifErr::Syntax, "no file", __FILE__, __LINE__), 0);
    SdifReportError (f, SdifErr::NoError, "", __FILE__, __LINE__);
    EXPECT_NE (quiet.text(), "");
    {
        // Default hooks and levels 3 and 4 print while the flag is set.
        MessageCapture messages;
        // The recorders ended with the loop, so the default hooks are back and print by
        // themselves. The inner capture receives the text while it exists.
        SdifReportError (f, SdifErr::NoError, "", __FILE__, __LINE__);
        SdifReportError (f, SdifErr::Syntax, "w", __FILE__, __LINE__);
        EXPECT_EQ (messages.text(), "*Sdif* Message 1:\n  SdifFile: hooks--> No Error\n"
                                    "*Sdif* Warning 7:\n  SdifFile: hooks--> Syntax error: w\n\n");
    }
    {
        MessageCapture messages;
        // The flag is shared by the process and has to be set again before the block ends, or
        // later tests would find nothing printed. Even the fatal error stays silent while it is
        // cleared.
        SdifDisableErrorOutput();
        SdifReportError (f, SdifErr::NoError, "", __FILE__, __LINE__);
        SdifReportError (f, SdifErr::EndOfFile, "e", __FILE__, __LINE__);
        SdifEnableErrorOutput();
        EXPECT_EQ (messages.text(), "");
    }
    SdifClose (f);
}

TEST (SdifErrors, CloseReportsEachMissingPartAndFreesTheRest)
{
    HookRecorder hooks;
    SdifFile* f = SdifOpen (fixture ("header_v3.sdif").c_str(), SdifModeRead);
    ASSERT_NE (f, nullptr);
    SdifFreeSelection (f->selection);
    // Cleared after freeing, so that SdifClose finds a missing part and not a dangling pointer it
    // would free again. The row below is treated the same way, with its data array released before
    // the struct that points to it.
    f->selection = nullptr;
    delete[] f->currOneRow->data;
    delete f->currOneRow;
    f->currOneRow = nullptr;
    SdifClose (f); // the sanitizer tree checks that nothing else leaks
    std::vector<std::string> texts;
    // FreeNull is fatal, so an exit call follows each error call. Just the error calls are
    // collected, which leaves one text per missing part.
    for (const auto& h : hooks.calls())
        if (h.hook == "error")
        {
            EXPECT_EQ (h.code, SdifErr::FreeNull);
            // Cuts off everything before the arrow, such as the path of the fixture, which differs
            // between machines.
            texts.push_back (h.message.substr (h.message.find ("--> ")));
        }
    // The second text shows that closing goes on after the first missing part. The order is fixed:
    // the selection is released before the row.
    EXPECT_EQ (texts, (std::vector<std::string> { "--> Attempt to free a NULL pointer : 'SdifFile->Selection'\n\n",
                                                  "--> Attempt to free a NULL pointer : 'SdifFile->CurrOneRow'\n\n" }));
}

TEST (SdifErrors, TheErrorTable)
{
    // A sample across the levels, with the formats spelled exactly as the library holds them.
    // Codes 16 and 18 take numbers as well as text, so a changed format also has to match the
    // arguments given to it.
    struct Row { int code; int level; const char* format; } rows[] = {
        { 0, 4, "Warning unknown" }, { 2, 2, "Type of data not actualy supported : %s\n" },
        { 4, 0, "End of file : %s\n" }, { 16, 1, "Bad standart file or bad mode (%d), %s\n" },
        { 17, 1, "Read file and Write file are the same file : %s" }, { 21, 0, "Attempt to free a NULL pointer : '%s'\n" },
        { 28, 0, "Type of data Not in DataTypeUnion  : '%s'\n" }, { 31, 2, "Word cut read : '%s'\n" },
        { 32, 0, "Token too long : '%s'\n" },
    };
    for (const auto& r : rows)
    {
        EXPECT_EQ (SdifErrorLevelOf (r.code), r.level) << r.code;
        EXPECT_STREQ (SdifErrorFormatOf (r.code), r.format) << r.code;
    }
    // The index is the level: 0 is the most severe, and the names of levels 3 and 4 mark reports
    // that are no errors.
    const char* names[] = { "Fatal Error", "Error", "Warning", "Remark", "Message" };
    for (int l = 0; l < 5; ++l)
        EXPECT_STREQ (SdifErrorLevelName (l), names[l]);
}
}
