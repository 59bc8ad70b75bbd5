// The general header, opening and closing, the quiet SDIF test and start-up
// with or without a types file.
#include "tests/sdif/SdifTestSupport.h"


using namespace sdiftest;

namespace
{
// Opens prepared SDIF files and bad paths, then checks the byte counts, error records and hook
// calls that come back. The table cases go through open, general header, header chunks and first
// frame in that order, since each read carries on where the last one stopped. Hooks and the
// message stream are shared by the whole program, so recorders and captures live for one test and
// put the defaults back. The environment registered here initialises the library before the first
// test runs; GoogleTest owns and deletes it.
const auto* const gEnv = ::testing::AddGlobalTestEnvironment (new LibraryEnvironment);

struct HeaderCase
{
    const char* name;
    const char* fixture;
    // Bytes SdifReadFileHeader must report; 0 means the header was refused.
    size_t result;
    int code;           // -1: no error
    const char* text;   // the error's text
};

const HeaderCase kHeaderCases[] = {
    { "Version3", "header_v3.sdif", 16, -1, "" },
    { "Size12DiscardsFourBytes", "header_size12.sdif", 16, -1, "" },
    { "BadSignature", "header_bad_signature.sdif", 0, 10, "SDIF not correctly read" },
    { "Version2IsOld", "header_version2.sdif", 0, 18,
      "File is in an old SDIF format version (2).  The library (version 3) is not backwards compatible." },
    { "Version4IsNewer", "header_version4.sdif", 0, 18,
      "file is in a newer SDIF format version (4) than the library (3)" },
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HeaderCase.
void PrintTo (const HeaderCase& c, std::ostream* os) { *os << c.name; }

// The table cases run as suite Files/SdifHeader, so they do not clash with the plain TEST cases
// below that use the same name without this class.
class SdifHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P (SdifHeader, ReadsVersionThreeOnly)
{
    const HeaderCase& c = GetParam();
    HookRecorder hooks;
    SdifFile* f = SdifOpen (fixture (c.fixture).c_str(), SdifModeRead);
    ASSERT_NE (f, nullptr);
    EXPECT_TRUE (f->seekable);
    EXPECT_EQ (SdifReadFileHeader (f), c.result);
    if (c.code < 0)
    {
        EXPECT_EQ (SdifLastError (f), nullptr);
        EXPECT_EQ (f->formatVersion, 3u);
        // No header chunks: one signature read, and it is the first frame's.
        EXPECT_EQ (SdifReadHeaderChunks (f), 4u);
        EXPECT_EQ (f->currSignature, sig ("XFRM"));
        // The signature is already consumed, so 20 bytes remain: size 4, time 8, stream ID 4 and
        // matrix count 4.
        EXPECT_EQ (SdifReadFrameHeader (f), 20u);
        EXPECT_EQ (SdifFrameTime (f), 9.0);
        EXPECT_EQ (SdifFrameStreamID (f), 7u);
    }
    else
    {
        // The record is reached through the file, so these checks come before SdifClose.
        const SdifError* e = SdifLastError (f);
        ASSERT_NE (e, nullptr);
        EXPECT_EQ (e->code, c.code);
        EXPECT_EQ (e->level, SdifLevelError);
        EXPECT_EQ (e->message, c.text);
        EXPECT_EQ (SdifErrorCount (f, SdifLevelError), 1u);
    }
    SdifClose (f);
}

// The case name becomes part of the test name, so it must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P (Files, SdifHeader, ::testing::ValuesIn (kHeaderCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (SdifHeader, OpenTakesTheFileNameBeforeTheSelection)
{
    const std::string path = fixture ("header_v3.sdif");
    SdifFile* f = SdifOpen ((path + "::#1").c_str(), SdifModeRead);
    ASSERT_NE (f, nullptr);
    EXPECT_EQ (f->name, path);
    ASSERT_NE (f->selection, nullptr);
    ASSERT_EQ (f->selection->stream.size(), 1u);
    EXPECT_EQ (f->selection->stream[0].value, 1u);
    EXPECT_EQ (f->selection->baseName, "header_v3.sdif");
    // A full header shows that the bare path was opened, without the "::#1".
    EXPECT_EQ (SdifReadFileHeader (f), 16u);
    SdifClose (f);
}

struct OpenFailure
{
    const char* name;
    const char* path;
    int mode;
    std::vector<int> codes;   // in the order reported
    const char* firstText;    // the first message after "--> "
};

TEST (SdifHeader, OpenFailuresReportAndGiveNone)
{
    // The mode appears as a number in the texts: 2 for SdifModeRead, 3 for SdifModeUpdate. A bad
    // mode or standard name reports its own error first and then the general 24.
    const OpenFailure cases[] = {
        { "missing", "/nonexistent/dir/x.sdif", SdifModeRead, { 24 },
          "File not found or permission denied: \"/nonexistent/dir/x.sdif\"\n\n" },
        { "bad mode", "whatever.sdif", 7, { 15, 24 }, "Bad mode at sdif file opening (7), this mode doesn't exist\n\n" },
        { "stdout for reading", "stdout", SdifModeRead, { 16, 24 }, "Bad standart file or bad mode (2), stdout\n\n" },
        { "standard name for update", "stdin", SdifModeUpdate, { 16, 24 }, "Bad standart file or bad mode (3), stdin\n\n" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HookRecorder hooks;
        EXPECT_EQ (SdifOpen (c.path, c.mode), nullptr);
        std::vector<int> codes;
        // Exit calls carry a code as well and would add extra entries to the list.
        for (const auto& h : hooks.calls())
            if (h.hook != "exit")
                codes.push_back (h.code);
        EXPECT_EQ (codes, c.codes);
        ASSERT_FALSE (hooks.calls().empty());
        const std::string& m = hooks.calls()[0].message;
        // Skips the prefix up to and including the four characters of "--> ".
        EXPECT_EQ (m.substr (m.find ("--> ") + 4), c.firstText);
        // Error 24 is reported without a file.
        EXPECT_FALSE (hooks.find (24)->withFile);
    }
}

TEST (SdifHeader, PredefinedModeHasNoStream)
{
    SdifFile* f = SdifOpen ("types-only", SdifModePredefinedTypes);
    ASSERT_NE (f, nullptr);
    EXPECT_EQ (f->stream, nullptr);
    EXPECT_EQ (SdifReadFileHeader (f), 0u);
    SdifClose (f);
    // Closing a null file must simply return.
    SdifClose (nullptr);
}

// The version 2 file counts as SDIF here although SdifReadFileHeader refuses it, so this test must
// not depend on the version.
TEST (SdifHeader, IsSdifFileIsQuiet)
{
    struct Case { const char* fixture; bool expected; } cases[] = {
        { "header_v3.sdif", true },
        { "header_version2.sdif", true },
        { "header_bad_signature.sdif", false },
        { "no_such_file.sdif", false },
    };
    MessageCapture messages;
    for (const auto& c : cases)
        EXPECT_EQ (SdifIsSdifFile (fixture (c.fixture).c_str()), c.expected) << c.fixture;
    EXPECT_EQ (messages.text(), "");
    // The quiet test must leave error output switched on for later callers.
    EXPECT_TRUE (SdifErrorOutputEnabled());
}

TEST (SdifHeader, SignatureTextsLiveInEightBuffers)
{
    const char* t[8];
    const char* names[8] = { "AAAA", "BBBB", "CCCC", "DDDD", "EEEE", "FFFF", "GGGG", "HHHH" };
    for (int i = 0; i < 8; ++i)
        t[i] = SdifSignatureToText (sig (names[i]));
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ (t[i], names[i]);
    // The ninth call reuses the first buffer, so a returned text is good for seven further calls
    // and must be copied to last longer.
    SdifSignatureToText (sig ("IIII"));
    EXPECT_STREQ (t[0], "IIII");
    // The first character lands in the highest byte: '1' is 0x31, 'N' 0x4E, 'V' 0x56, 'T' 0x54.
    EXPECT_EQ (sig ("1NVT"), 0x314E5654u);
    EXPECT_EQ (sig ("SDIF"), 0x53444946u);
}
}
