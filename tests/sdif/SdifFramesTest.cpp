// Frames, matrices, rows and values: data types against their bit patterns,
// padding, the growing row buffer, both skip paths, and a FIFO.
#include "tests/sdif/SdifTestSupport.h"

#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <thread>
#include <sys/stat.h>

using namespace sdiftest;

namespace
{
// Static initialisation registers the environment before main, and googletest deletes it after the
// run.
const auto* const gEnv = ::testing::AddGlobalTestEnvironment (new LibraryEnvironment);

// Opens a fixture and reads up to the first frame header.
struct AtFirstFrame
{
    SdifFile* f;
    explicit AtFirstFrame (const std::string& path)
    {
        f = SdifOpen (path.c_str(), SdifModeRead);
        EXPECT_NE (f, nullptr);
        EXPECT_EQ (SdifReadFileHeader (f), 16u);
        SdifReadHeaderChunks (f);
        EXPECT_EQ (f->currSignature, sig ("XFRM"));
        // The signature was already consumed by SdifReadHeaderChunks, so the header is read
        // straight away. Its 20 bytes are Size 4, Time 8, NumID 4 and NbMatrix 4.
        EXPECT_EQ (SdifReadFrameHeader (f), 20u);
    }
    ~AtFirstFrame() { SdifClose (f); }

    // After the frame: the closing frame of every fixture (time 9, stream 7).
    void expectClosingFrame()
    {
        // Landing exactly on this frame proves that the calls before it consumed the right number
        // of bytes. One byte too many or too few would garble the signature, so most tests end
        // with this check.
        size_t bytes = 0;
        ASSERT_EQ (SdifReadSignature (f, &bytes), 1);
        EXPECT_EQ (bytes, 4u);
        EXPECT_EQ (f->currSignature, sig ("XFRM"));
        EXPECT_EQ (SdifReadFrameHeader (f), 20u);
        EXPECT_EQ (SdifFrameTime (f), 9.0);
        EXPECT_EQ (SdifFrameStreamID (f), 7u);
        // At the end of the file the result is 4 and not 1, and the signature is cleared to 0, so
        // no old signature is taken for another frame.
        EXPECT_EQ (SdifReadSignature (f, &bytes), 4);
        EXPECT_EQ (f->currSignature, 0u);
    }
};

// One matrix with a single value. The list below has to keep the order of the matrices in the
// fixture, because the test walks both in step.
struct ValueCase
{
    uint32_t dataType;
    size_t width;
    double expected; // the value of the bit pattern written by sdif_write.py
};

// Bit patterns: Float4 1.5, Float8 -2.25, Int1 0x80, Int2 0xFFFE, Int4 0xFFFFFFFF,
// UInt1 0xFF, UInt2 0xFFFE, UInt4 0xFFFFFFFF, Char 0xFF.
const ValueCase kValues[] = {
    { SdifDataType::Float4, 4, 1.5 },          { SdifDataType::Float8, 8, -2.25 },
    { SdifDataType::Int1, 1, -128.0 },         { SdifDataType::Int2, 2, -2.0 },
    { SdifDataType::Int4, 4, -1.0 },           { SdifDataType::UInt1, 1, 255.0 },
    { SdifDataType::UInt2, 2, 65534.0 },       { SdifDataType::UInt4, 4, 4294967295.0 },
    { SdifDataType::Char, 1, -1.0 },
};

TEST (SdifFrames, ValuesOfEveryDataType)
{
    HookRecorder hooks;
    AtFirstFrame r (fixture ("values_all_types.sdif"));
    ASSERT_EQ (SdifFrameMatrixCount (r.f), std::size (kValues));
    for (const auto& c : kValues)
    {
        SCOPED_TRACE (c.dataType);
        ASSERT_EQ (SdifReadMatrixHeader (r.f), 16u);
        EXPECT_EQ (SdifMatrixSignature (r.f), sig ("XVAL"));
        EXPECT_EQ (SdifMatrixDataType (r.f), c.dataType);
        EXPECT_EQ (SdifSizeofDataType (c.dataType), c.width);
        const size_t bytes = SdifReadOneRow (r.f);
        EXPECT_EQ (bytes, c.width);
        // Values come back as double, which holds even the largest UInt4 exactly, so comparing
        // with == is fine. The negative results show that the sign is extended: 0x80 as Int1 gives
        // -128.
        EXPECT_EQ (SdifCurrentRowValue (r.f, 1), c.expected);
        // Reading a row leaves its padding in the file. It has to be consumed before the next
        // matrix header: 7 bytes after a 1-byte value, none after an 8-byte one.
        EXPECT_EQ (SdifReadAndDiscard (r.f, SdifPaddingSize (bytes)), 8 - c.width);
    }
    EXPECT_TRUE (hooks.calls().empty());
    r.expectClosingFrame();
}

TEST (SdifFrames, PaddingAfterRows)
{
    // Fills up to the next multiple of 8: 36 needs 4 to reach 40, while 0 and 8 are multiples
    // already and need none.
    EXPECT_EQ (SdifPaddingSize (36), 4u);
    EXPECT_EQ (SdifPaddingSize (8), 0u);
    EXPECT_EQ (SdifPaddingSize (0), 0u);
    EXPECT_EQ (SdifPaddingSize (1), 7u);
    AtFirstFrame r (fixture ("padding.sdif"));
    ASSERT_EQ (SdifReadMatrixHeader (r.f), 16u);
    ASSERT_EQ (SdifMatrixRows (r.f), 3u);
    ASSERT_EQ (SdifMatrixColumns (r.f), 3u);
    size_t bytes = 0;
    for (uint32_t row = 0; row < 3; ++row)
    {
        // Padding follows the whole matrix and not each row, so the bytes are summed first: 3 rows
        // of 3 Float4 values give 3 x 12 = 36.
        bytes += SdifReadOneRow (r.f);
        for (uint32_t col = 1; col <= 3; ++col)
            EXPECT_EQ (SdifCurrentRowValue (r.f, col), double (row * 3 + col));
    }
    EXPECT_EQ (bytes, 36u);
    EXPECT_EQ (SdifReadAndDiscard (r.f, SdifPaddingSize (bytes)), 4u);
    ASSERT_EQ (SdifReadMatrixHeader (r.f), 16u);
    EXPECT_EQ (SdifReadOneRow (r.f), 8u);
    EXPECT_EQ (SdifCurrentRowValue (r.f, 1), 0.125);
    EXPECT_EQ (SdifPaddingSize (8), 0u);
    r.expectClosingFrame();
}

TEST (SdifFrames, ThreeHundredColumnsGrowTheRowToTwoGranules)
{
    AtFirstFrame r (fixture ("wide_300_columns.sdif"));
    EXPECT_EQ (r.f->currOneRow->nbGranuleAlloc, 1u);
    ASSERT_EQ (SdifReadMatrixHeader (r.f), 16u);
    // The row grows while the matrix header is read, before a value arrives, so SdifReadOneRow
    // finds enough room for the 300 values of 4 bytes, 1200 in total.
    EXPECT_EQ (r.f->currOneRow->nbGranuleAlloc, 2u);
    EXPECT_EQ (SdifReadOneRow (r.f), 1200u);
    EXPECT_EQ (SdifCurrentRowValue (r.f, 1), 0.0);
    EXPECT_EQ (SdifCurrentRowValue (r.f, 300), 299.0);
    r.expectClosingFrame();
}

TEST (SdifFrames, ColumnOutOfRangeGivesTheLargestUnsigned)
{
    HookRecorder hooks;
    AtFirstFrame r (fixture ("padding.sdif"));
    ASSERT_EQ (SdifReadMatrixHeader (r.f), 16u);
    SdifReadOneRow (r.f);
    // The matrix has columns 1 to 3, so these are the nearest numbers outside on both sides.
    for (uint32_t col : { 0u, 4u })
    {
        // The same number is a valid UInt4 value, as the data type test shows. A caller can tell
        // the two apart by the error and not by the result.
        EXPECT_EQ (SdifCurrentRowValue (r.f, col), 4294967295.0);
        const SdifError* e = SdifLastError (r.f);
        ASSERT_NE (e, nullptr);
        EXPECT_EQ (e->code, SdifErr::ArrayIndex);
        EXPECT_EQ (e->level, SdifLevelFatal);
        EXPECT_EQ (e->message, "OneRow Get Value Col : " + std::to_string (col) + " ");
    }
    // Level 0: the error hook, then the exit hook, which returns.
    ASSERT_EQ (hooks.calls().size(), 4u);
    EXPECT_EQ (hooks.calls()[0].hook, "error");
    EXPECT_EQ (hooks.calls()[1].hook, "exit");
}

TEST (SdifFrames, SkipsFramesOfKnownAndUnknownSize)
{
    // Two matrices: 16 + 12 + 4 padding, and 16 + 16 bytes.
    struct Case { const char* fixture; uint32_t size; } cases[] = {
        { "skip_known_size.sdif", 80 },
        { "size_unknown.sdif", 0xFFFFFFFFu },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fixture);
        HookRecorder hooks;
        AtFirstFrame r (fixture (c.fixture));
        EXPECT_EQ (SdifFrameSize (r.f), c.size);
        // Size 80 also covers the 16 header bytes after the Size field, which are already read, so
        // 80 - 16 = 64 remain. With the size unknown, the matrices are skipped one after the other
        // and add up to the same 64.
        EXPECT_EQ (SdifSkipFrameData (r.f), 64u);
        EXPECT_TRUE (hooks.calls().empty());
        r.expectClosingFrame();
    }
}

TEST (SdifFrames, SkipsMatricesOneByOne)
{
    AtFirstFrame r (fixture ("skip_known_size.sdif"));
    ASSERT_EQ (SdifReadMatrixHeader (r.f), 16u);
    // Here the padding is included: 12 bytes of data and 4 of padding. SdifReadOneRow leaves it
    // out, so code that skips must not discard padding again.
    EXPECT_EQ (SdifSkipMatrixData (r.f), 16u);
    ASSERT_EQ (SdifReadMatrixHeader (r.f), 16u);
    EXPECT_EQ (SdifMatrixDataType (r.f), SdifDataType::Float8);
    EXPECT_EQ (SdifSkipMatrixData (r.f), 16u);
    r.expectClosingFrame();
}

TEST (SdifFrames, Int8IsReadAsFloat4)
{
    HookRecorder hooks;
    MessageCapture messages;
    AtFirstFrame r (fixture ("int8.sdif"));
    ASSERT_EQ (SdifReadMatrixHeader (r.f), 16u);
    EXPECT_EQ (messages.text(), "*Sdif* standard datatypes Int8, UInt8 not yet handled");
    const SdifError* e = SdifLastError (r.f);
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->code, SdifErr::DataTypeNotSupported);
    EXPECT_EQ (e->level, SdifLevelWarning);
    EXPECT_EQ (e->message, " 0x0108, then Float4 used");
    // The data type in the header is replaced too, so later calls take 4 bytes per value: two
    // columns give a row of 8 bytes without padding.
    EXPECT_EQ (SdifMatrixDataType (r.f), SdifDataType::Float4);
    const size_t bytes = SdifReadOneRow (r.f);
    EXPECT_EQ (bytes, 8u);
    EXPECT_EQ (SdifCurrentRowValue (r.f, 1), 0.5);
    EXPECT_EQ (SdifCurrentRowValue (r.f, 2), -4.0);
    SdifReadAndDiscard (r.f, SdifPaddingSize (bytes));
    r.expectClosingFrame();
}

TEST (SdifFrames, UndeclaredTypesAreErrorsAndReadingGoesOn)
{
    HookRecorder hooks;
    // Opened by hand, because AtFirstFrame expects the first frame to be XFRM and here it is QQQQ.
    SdifFile* f = SdifOpen (fixture ("undeclared_types.sdif").c_str(), SdifModeRead);
    ASSERT_NE (f, nullptr);
    SdifReadFileHeader (f);
    SdifReadHeaderChunks (f);
    EXPECT_EQ (SdifReadFrameHeader (f), 20u);
    EXPECT_EQ (f->currFramT, nullptr);
    EXPECT_EQ (SdifLastError (f)->message, "Frame Type 'QQQQ' (0x51515151)");
    const uint32_t columnsBefore = f->currOneRow->numColumns;
    EXPECT_EQ (SdifReadMatrixHeader (f), 16u);
    EXPECT_EQ (f->currMtrxT, nullptr);
    EXPECT_EQ (SdifLastError (f)->message, "Matrix Type : 'QQQM' (0x5151514d)");
    EXPECT_EQ (f->currOneRow->numColumns, columnsBefore); // layout kept
    EXPECT_EQ (SdifErrorCount (f, SdifLevelError), 2u);
    // Skipping works from the sizes in the matrix header and needs no declared type, so the file
    // stays in step and the next signature is found.
    EXPECT_EQ (SdifSkipMatrixData (f), 8u);
    size_t bytes = 0;
    EXPECT_EQ (SdifReadSignature (f, &bytes), 1);
    EXPECT_EQ (f->currSignature, sig ("XFRM"));
    SdifClose (f);
}

TEST (SdifFrames, MatrixOutsideTheFrameComponentsIsAWarning)
{
    HookRecorder hooks;
    AtFirstFrame r (fixture ("matrix_not_component.sdif"));
    ASSERT_EQ (SdifReadMatrixHeader (r.f), 16u);
    const SdifError* e = SdifLastError (r.f);
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->code, SdifErr::MatrixNotInFrame);
    EXPECT_EQ (e->message, "1GAI");
    EXPECT_EQ (SdifReadOneRow (r.f), 4u);
    EXPECT_EQ (SdifCurrentRowValue (r.f, 1), 1.0);
    // The Float4 value takes 4 of 8 bytes, so 4 bytes of padding remain.
    SdifReadAndDiscard (r.f, 4);
    r.expectClosingFrame();
}

TEST (SdifFrames, FifoSkipsByReading)
{
    const auto dir = std::filesystem::path (ORVEL_TEST_BINARY_DIR) / ("fifo_scratch_" + std::to_string (getpid()));
    std::filesystem::remove_all (dir);
    std::filesystem::create_directories (dir);
    const std::string fifo = (dir / "pipe.sdif").string();
    ASSERT_EQ (mkfifo (fifo.c_str(), 0600), 0);
    std::ifstream in (fixture ("skip_known_size.sdif"), std::ios::binary);
    const std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    // Opening a FIFO waits until the other end is opened too, so writing needs a thread of its
    // own. In one thread the first open would block for good.
    std::thread writer ([&] {
        std::ofstream out (fifo, std::ios::binary);
        out.write (bytes.data(), std::streamsize (bytes.size()));
    });
    {
        HookRecorder hooks;
        AtFirstFrame r (fifo);
        // A pipe cannot seek, so the 64 bytes have to be passed by reading them, with the same
        // count as in a regular file.
        EXPECT_FALSE (r.f->seekable);
        EXPECT_EQ (SdifSkipFrameData (r.f), 64u);
        EXPECT_TRUE (hooks.calls().empty());
        r.expectClosingFrame();
    }
    // The reader has seen the end of the pipe by then, which comes when the writer closes it, so
    // the join does not wait for long. The folder goes after both ends are closed.
    writer.join();
    std::filesystem::remove_all (dir);
}

TEST (SdifFrames, ZeroRowsOfHugeColumnsAllocateNothing)
{
    HookRecorder hooks;
    AtFirstFrame r (fixture ("columns_huge_no_rows.sdif"));
    ASSERT_EQ (SdifReadMatrixHeader (r.f), 16u);
    EXPECT_EQ (SdifMatrixColumns (r.f), 0xFFFFFFFFu);
    // Still one granule, though 300 columns were enough for two. Without rows there is nothing to
    // hold, so the column count from the file must not drive an allocation of several gigabytes.
    EXPECT_EQ (r.f->currOneRow->nbGranuleAlloc, 1u);
    EXPECT_EQ (SdifSkipMatrixData (r.f), 0u);
    EXPECT_TRUE (hooks.calls().empty());
    r.expectClosingFrame();
}
}
