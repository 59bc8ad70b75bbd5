// Sizes from the file never drive an allocation beyond what is left of a
// regular file, or 64 MiB on a stream. Runs with the sanitizer's allocation
// limit at 64 MiB, so that a larger request fails the test.
#include "tests/sdif/SdifTestSupport.h"

#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <thread>
#include <sys/stat.h>

using namespace sdiftest;

namespace
{
const auto* const gEnv = ::testing::AddGlobalTestEnvironment (new LibraryEnvironment);

// 1TYP with a text of 2^32 - 1 bytes announced, in a file of a few bytes.
std::string hugeTextChunk()
{
    std::ifstream in (fixture ("header_v3.sdif"), std::ios::binary);
    std::string header (16, '\0');
    in.read (&header[0], 16);
    const unsigned char chunk[] = {
        '1', 'T', 'Y', 'P', 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFD, 0, 0, 0, 1,
        '1', 'T', 'Y', 'P', 0, 0, 0x03, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, '1', 'M', 'T', 'D' };
    return header + std::string (reinterpret_cast<const char*> (chunk), sizeof chunk);
}

TEST (SdifErrors, HugeColumnsInAFewBytesAllocateNothing)
{
    HookRecorder hooks;
    SdifFile* f = SdifOpen (fixture ("columns_huge.sdif").c_str(), SdifModeRead);
    ASSERT_NE (f, nullptr);
    walkFrames (f, false);
    const SdifError* e = SdifLastError (f);
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->code, SdifErr::EndOfFile);
    EXPECT_EQ (f->currOneRow->nbGranuleAlloc, 1u); // the row buffer is kept
    SdifClose (f);
}

TEST (SdifErrors, HugeTextChunkAllocatesNothing)
{
    const auto path = std::filesystem::path (ORVEL_TEST_BINARY_DIR) / "huge_text.sdif";
    {
        std::ofstream out (path, std::ios::binary);
        const std::string bytes = hugeTextChunk();
        out.write (bytes.data(), std::streamsize (bytes.size()));
    }
    HookRecorder hooks;
    MessageCapture messages;
    SdifFile* f = SdifOpen (path.string().c_str(), SdifModeRead);
    ASSERT_NE (f, nullptr);
    EXPECT_EQ (SdifReadFileHeader (f), 16u);
    SdifReadHeaderChunks (f);
    ASSERT_NE (findError (f, SdifErr::EndOfFile), nullptr);
    SdifClose (f);
    std::filesystem::remove (path);
}

// The same files through a FIFO: 64 MiB at most, error 22 on the file.
TEST (SdifErrors, HugeSizesOnAStreamStopAtTheLimit)
{
    struct Case { const char* name; std::string bytes; const char* text; } cases[] = {
        { "columns", "", "OneRow->Data RE-allocation" },
        { "text", hugeTextChunk(), "SdifString Memory Allocation" },
    };
    std::ifstream in (fixture ("columns_huge.sdif"), std::ios::binary);
    cases[0].bytes.assign ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    const auto dir = std::filesystem::path (ORVEL_TEST_BINARY_DIR) / ("alloc_fifo_" + std::to_string (getpid()));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::filesystem::remove_all (dir);
        std::filesystem::create_directories (dir);
        const std::string fifo = (dir / "pipe").string();
        ASSERT_EQ (mkfifo (fifo.c_str(), 0600), 0);
        std::thread writer ([&] {
            std::ofstream out (fifo, std::ios::binary);
            out.write (c.bytes.data(), std::streamsize (c.bytes.size()));
        });
        HookRecorder hooks;
        MessageCapture messages;
        SdifFile* f = SdifOpen (fifo.c_str(), SdifModeRead);
        ASSERT_NE (f, nullptr);
        walkFrames (f, false);
        const SdifError* e = findError (f, SdifErr::AllocFailed);
        ASSERT_NE (e, nullptr);
        EXPECT_EQ (e->message, c.text);
        SdifClose (f);
        writer.join();
    }
    std::filesystem::remove_all (dir);
}
}
