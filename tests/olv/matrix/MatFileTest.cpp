// The level-5 MAT layout of Matrix::saveAsMatFile, read back byte by byte
// (offsets and sizes from the format: 128-byte header, tags of two 32-bit
// little-endian integers, values in column order), and its failures.

#include "dsp/common/Exception.h"
#include "dsp/files/File.h"
#include "dsp/math/MatFile.h"
#include "dsp/math/Matrix.h"

#include "../files/FailingFileSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using olv::Matrix;
using testing_files::FailingCalls;
using testing_files::readText;
using testing_files::ScratchFolder;

namespace {

int32_t intAt (const std::string& bytes, std::size_t offset)
{
    // Copying the bytes avoids reading through a misaligned pointer. They are taken in the
    // machine's own order, so the expected values need a little-endian machine, and offset + 4
    // must lie within the text.
    int32_t v;
    std::memcpy (&v, bytes.data() + offset, 4);
    return v;
}

double doubleAt (const std::string& bytes, std::size_t offset)
{
    double v;
    std::memcpy (&v, bytes.data() + offset, 8);
    return v;
}

/** True when the text is the pattern ('9' standing for any digit) followed
    by spaces only. */
bool matchesShape (const std::string& text, const std::string& pattern)
{
    if (text.size() < pattern.size())
        return false;
    // A 9 in the pattern matches any digit, so a pattern cannot ask for a literal 9.
    for (std::size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] == '9' ? (text[i] < '0' || text[i] > '9') : text[i] != pattern[i])
            return false;
    // Starting the search at the very end of the text is allowed and finds nothing, so a text
    // without padding matches too.
    return text.find_first_not_of (' ', pattern.size()) == std::string::npos;
}

template <typename F>
std::string messageOf (F&& f)
{
    // An empty result means that nothing was thrown; exceptions of other types pass through.
    try
    {
        f();
    }
    catch (const olv::Exception& e)
    {
        return e.what();
    }
    return "";
}

} // namespace

TEST (MatrixDense, MatLayoutOfATwoByTwo)
{
    ScratchFolder dir;
    Matrix<double> m (2, 2, 0.0);
    // Row by row, so the matrix is 1 2 over 3 4.
    m.data = { 1.0, 2.0, 3.0, 4.0 };
    ASSERT_TRUE (m.saveAsMatFile (olv::File (dir / "m.mat"), "M", false));
    const std::string b = readText (dir / "m.mat");
    // 128 bytes of header, 48 up to the name, 8 for the padded name, 8 for the tag of the values
    // and 4 * 8 for the values make 224.
    ASSERT_EQ (b.size(), 224u);

    const std::string text = b.substr (0, 116);
    EXPECT_TRUE (matchesShape (text, "Created by Orvel - Windows - 99/99/9999 - 99h99m99s")) << text;
    EXPECT_EQ (b.substr (116, 8), std::string (8, ' '));
    // The length is given because the text starts with a zero byte, at which a plain literal would
    // end.
    EXPECT_EQ (b.substr (124, 4), std::string ("\x00\x01IM", 4));

    // Tags come as type and byte count: 14 with 88, all that follows in the file (224 - 136); 6
    // with 8 for the flags, whose 6 marks doubles; 5 with 8 for the sizes 2 and 2; 1 with 1 for a
    // one-character name.
    const int32_t expectedInts[] = { 14, 88, 6, 8, 6, 0, 5, 8, 2, 2, 1, 1 };
    for (std::size_t k = 0; k < 12; ++k)
        EXPECT_EQ (intAt (b, 128 + 4 * k), expectedInts[k]) << "field " << k;
    EXPECT_EQ (b.substr (176, 8), "M       "); // the name and seven spaces
    // Type 9 is double; four values take 32 bytes.
    EXPECT_EQ (intAt (b, 184), 9);
    EXPECT_EQ (intAt (b, 188), 32);
    // Column order: 1, 3, 2, 4.
    EXPECT_EQ (doubleAt (b, 192), 1.0);
    EXPECT_EQ (doubleAt (b, 200), 3.0);
    EXPECT_EQ (doubleAt (b, 208), 2.0);
    EXPECT_EQ (doubleAt (b, 216), 4.0);
}

TEST (MatrixDense, MatNamesPaddedToEightBytes)
{
    struct Case { const char* name; std::size_t padding; };
    const std::string longest (olv::matfile::kMaxNameLength, 'n');
    const Case cases[] = { { "abcdefgh", 0 }, { "abcdefghi", 7 }, { "xyz", 5 }, { longest.c_str(), 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder dir;
        // 16777217 is 2^24 + 1, the first whole number a float cannot hold.
        const Matrix<int> m (3, 1, 16777217);
        ASSERT_TRUE (m.saveAsMatFile (olv::File (dir / "n.mat"), c.name, true));
        const std::string b = readText (dir / "n.mat");
        const std::size_t length = std::strlen (c.name);
        // The name starts at byte 176 and is filled up to a multiple of 8, so the values stay
        // aligned: 9 + 7 = 16 and 63 + 1 = 64.
        const std::size_t valuesTag = 176 + length + c.padding;
        ASSERT_EQ (b.size(), valuesTag + 8 + 24);
        // The count leaves out the 128-byte header and its own 8-byte tag.
        EXPECT_EQ (intAt (b, 132), static_cast<int32_t> (b.size() - 136));
        // The tag gives the true length without the padding; otherwise the spaces would become
        // part of the name.
        EXPECT_EQ (intAt (b, 172), static_cast<int32_t> (length));
        EXPECT_EQ (b.substr (176, length + c.padding), std::string (c.name) + std::string (c.padding, ' '));
        EXPECT_EQ (intAt (b, valuesTag), 9);
        EXPECT_EQ (doubleAt (b, valuesTag + 8), 16777217.0); // exact: no float on the way
    }
}

TEST (MatrixDense, MatNamesTheFormatTakes)
{
    // A letter, then letters, digits and underscores, 1 to 63 characters;
    // any other name is refused before the file is touched. The accepted
    // ones are read back by name with scipy (MatrixDense.MatFilesReadByScipy).
    struct Case { std::string name; bool accepted; };
    // The names are std::string with a given length where needed, so that the one with a zero byte
    // inside is tested whole and not cut to "a".
    const Case cases[] = {
        { "a", true }, { "Z", true }, { "x1", true }, { "a_b", true }, { "A1_b2_", true },
        { std::string (63, 'q'), true }, { "n" + std::string (62, '9'), true },
        { "", false }, { "a b", false }, { "1a", false }, { "_a", false }, { "a-b", false },
        { "a.b", false }, { "a\tb", false }, { "\xc3\xa9t\xc3\xa9", false }, { "a\xc3\xa9", false },
        { std::string ("a\0b", 3), false }, { std::string (64, 'q'), false },
    };
    const Matrix<double> m (1, 2, 0.25);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::PrintToString (c.name));
        EXPECT_EQ (olv::matfile::isValidName (c.name), c.accepted);
        ScratchFolder dir;
        const olv::File target (dir / "keep.mat");
        testing_files::writeText (target.getFullPathName(), "old");
        // Without overwrite a refused name returns false rather than throwing.
        if (! c.accepted)
            EXPECT_FALSE (m.saveAsMatFile (target, c.name, false));
        // With overwrite set the old file may go, but only for an accepted name.
        EXPECT_EQ (m.saveAsMatFile (target, c.name, true), c.accepted);
        EXPECT_EQ (readText (target.getFullPathName()) == "old", ! c.accepted);
        // A single entry shows that no helper file is left behind, whether the name was taken or
        // refused.
        EXPECT_EQ (dir.names(), (std::vector<std::string> { "keep.mat" }));
        const olv::File fresh (dir / "new.mat");
        EXPECT_EQ (m.saveAsMatFile (fresh, c.name, false), c.accepted);
        EXPECT_EQ (fresh.existsAsFile(), c.accepted);
    }
}

TEST (MatrixDense, MatHeaderText)
{
    // 2024-03-05 14:07:09 in the process's time zone is what formatTime shows;
    // the text is cut or padded to 116 bytes.
    const std::string h = olv::matfile::headerText (0);
    EXPECT_EQ (h.size(), 116u);
    // Searching backwards from position 0 can only match at the start, so this is a prefix check.
    EXPECT_EQ (h.rfind ("Created by Orvel - Windows - ", 0), 0u);
    // The text is shorter than 116 characters, so it ends in padding.
    EXPECT_EQ (h.back(), ' ');
}

TEST (MatrixDense, MatExportChecksAndFailures)
{
    ScratchFolder dir;
    const olv::File target (dir / "keep.mat");
    testing_files::writeText (target.getFullPathName(), "old");
    const Matrix<float> m (2, 2, 0.5f);

    // An existing target without overwrite and a folder as target both throw, while the failures
    // of the file calls further down return false.
    EXPECT_EQ (messageOf ([&] { m.saveAsMatFile (target, "M", false); }),
               "File already exists \"" + target.getFullPathName() + "\"");
    const olv::File folder (dir.path);
    // Setting overwrite does not help here: a folder is refused all the same.
    EXPECT_EQ (messageOf ([&] { m.saveAsMatFile (folder, "M", true); }),
               "\"" + folder.getFullPathName() + "\" is a folder");

    struct Case { const char* name; void (*arm) (FailingCalls&); };
    const Case cases[] = {
        { "open fails", [] (FailingCalls& c) { c.failOpenForWriting = true; } },
        { "a write fails", [] (FailingCalls& c) { c.failWrite = true; c.writeCallsBeforeFailure = 5; } },
        { "the size patch fails", [] (FailingCalls& c) { c.failSeek = true; } },
        { "rename fails", [] (FailingCalls& c) { c.failRename = true; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FailingCalls calls;
        c.arm (calls);
        {
            // The failing calls apply only inside this block, so the checks after it read the real
            // folder.
            olv::ScopedFileSystemCalls seam (calls);
            EXPECT_FALSE (m.saveAsMatFile (target, "M", true));
        }
        // Wherever the export fails, the old contents must survive and no partly written file may
        // remain.
        EXPECT_EQ (readText (target.getFullPathName()), "old");
        EXPECT_EQ (dir.names(), (std::vector<std::string> { "keep.mat" }));
    }

    // The same call succeeds without the failing calls, so the refusals above came from them and
    // not from the target.
    ASSERT_TRUE (m.saveAsMatFile (target, "M", true));
    EXPECT_EQ (readText (target.getFullPathName()).size(), 224u);
}
