// The SDIF helpers of the HRTF loaders, on files made by
// fixtures/make-sdif-cases.py: name-value lookups with exact case, and each
// matrix reader with good and bad shapes and data types.
#include "space/sdif/SdifUtils.h"
#include "space/hrtf/HrtfFileLock.h"
#include "dsp/common/Exception.h"
#include "libsdif/sdif.h"
#include <gtest/gtest.h>
#include <cmath>
#include <mutex>
#include <string>

namespace {

std::string fixture (const std::string& name)
{
    return std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/" + name;
}

// Keeps an SDIF file open under the HRTF file lock. The lock is taken before the library is
// touched, and the destructor body closes the file before the lock member is released, so the file
// is never open without the lock.
struct OpenFile
{
    explicit OpenFile (const std::string& name) : lock (Vort::hrtfFileMutex())
    {
        // The library must be initialised before its first use; the Once form allows this call in
        // each OpenFile.
        SdifLibraryInitOnce ("");
        file = SdifOpen (fixture (name).c_str(), SdifModeRead);
        if (file != nullptr)
        {
            // The order is that of the file: general header, then header chunks with the
            // name-value tables. Afterwards the file stands at its first frame.
            SdifReadFileHeader (file);
            SdifReadHeaderChunks (file);
        }
    }
    ~OpenFile() { SdifClose (file); }
    std::lock_guard<std::recursive_mutex> lock;
    // Stays null when the open fails, which the tests assert against before using it.
    SdifFile* file = nullptr;
};

TEST (HrtfLoaders, SdifUtilsIsSdifFile)
{
    EXPECT_TRUE (olv::SdifUtils::isSdifFile (fixture ("readers.sdif")));
    // An existing file of another kind and a missing file both answer false, without an exception.
    EXPECT_FALSE (olv::SdifUtils::isSdifFile (fixture ("make-sdif-cases.py")));
    EXPECT_FALSE (olv::SdifUtils::isSdifFile (fixture ("no-such-file.sdif")));
}

TEST (HrtfLoaders, SdifUtilsNameValuesUseExactCase)
{
    OpenFile f ("nvt_tables.sdif");
    ASSERT_NE (f.file, nullptr);
    // Tables are numbered from 1 in file order, and -1 means that no name matches exactly. Where
    // tables share a name, the first one is returned.
    EXPECT_EQ (olv::SdifUtils::findNameValueTable (f.file, "HrtfInfos"), 2);
    EXPECT_EQ (olv::SdifUtils::findNameValueTable (f.file, "hrtfinfos"), 1);
    EXPECT_EQ (olv::SdifUtils::findNameValueTable (f.file, "HRTFINFOS"), -1);
    EXPECT_EQ (olv::SdifUtils::findNameValueTable (f.file, "Missing"), -1);

    struct Case { const char* table; const char* entry; bool found; const char* value; };
    const Case cases[] = {
        { "HrtfInfos", "Author", true, "second" },   // the first matching table only
        { "HrtfInfos", "Owner", true, "Lab" },
        { "HrtfInfos", "author", false, "" },
        { "HrtfInfos", "Extra", false, "" },         // only in the third table
        { "hrtfinfos", "Author", true, "small" },
        { "Missing", "Author", false, "" },
    };
    for (const Case& c : cases)
    {
        // The preset text shows that a failed lookup leaves the caller's string alone.
        std::string value = "unchanged";
        EXPECT_EQ (olv::SdifUtils::getNameValue (value, f.file, c.table, c.entry), c.found)
            << c.table << " " << c.entry;
        EXPECT_EQ (value, c.found ? std::string (c.value) : std::string ("unchanged"));
    }
}

class HrtfLoadersSdifReaders : public ::testing::Test
{
protected:
    // Leaves the file just after the frame header, ready for the first matrix header. A failed
    // assertion here keeps the test body from running. The 13 matrices correspond to the 13 calls
    // of next() in the test.
    void SetUp() override
    {
        ASSERT_NE (f.file, nullptr);
        SdifReadFrameHeader (f.file);
        ASSERT_EQ (SdifFrameSignature (f.file), SdifSignatureOf ('H', 'R', 'T', 'F'));
        ASSERT_EQ (SdifFrameMatrixCount (f.file), 13u);
    }

    // Reads the next matrix header; the caller reads its data with a helper.
    void next() { SdifReadMatrixHeader (f.file); }
    // SDIF pads matrix data to a multiple of 8 bytes, so 12 bytes of data are followed by 4 of
    // padding. The readers return the bytes they consumed and leave the padding to the caller;
    // unless it is discarded, the next header would be read from the wrong place.
    void finish (size_t bytes) { SdifReadAndDiscard (f.file, SdifPaddingSize (bytes)); }
    void skip() { SdifSkipMatrixData (f.file); }

    template <typename Fn>
    void expectInvalid (Fn&& fn, const std::string& text)
    {
        try
        {
            fn();
            ADD_FAILURE() << "no exception, expected " << text;
        }
        catch (const olv::Exception& e)
        {
            EXPECT_EQ (e.getMessage(), text);
        }
        // Moves past the refused matrix, so that the next header is read from its proper place.
        skip();
    }

    // gtest builds a new fixture object for each test, so each starts from a newly opened file and
    // holds the lock until it ends.
    OpenFile f { "readers.sdif" };
};

TEST_F (HrtfLoadersSdifReaders, EachReaderChecksShapeAndType)
{
    // The matrices are taken strictly in file order. Each next() needs one finish() or one
    // expectInvalid(), which skips the data itself; leaving one out would shift all the checks
    // after it.
    olv::Point3Array points;
    float value = -1.0f;

    next();
    finish (olv::SdifUtils::readXyzMatrix (f.file, points));
    ASSERT_EQ (points.size(), 1u);
    EXPECT_EQ (points[0], olv::Point3 (1.5f, -2.0f, 0.25f));

    next();
    finish (olv::SdifUtils::readXyzMatrix (f.file, points));
    // The array is reused from the read before: its size is 2 and not 3, so a read replaces the
    // old points.
    ASSERT_EQ (points.size(), 2u);
    EXPECT_EQ (points[1], olv::Point3 (4, 5, 6));

    next();
    expectInvalid ([&] { olv::SdifUtils::readXyzMatrix (f.file, points); }, "Invalid XCAR matrix");
    next();
    expectInvalid ([&] { olv::SdifUtils::readXyzMatrix (f.file, points); }, "Invalid XCAR matrix");

    // Azimuth clockwise from ahead, elevation up; out-of-range triples fold.
    next();
    finish (olv::SdifUtils::readAedMatrix (f.file, points));
    ASSERT_EQ (points.size(), 5u);
    const double d2r = 3.14159265358979323846 / 180.0;
    struct Expect { double x, y, z; };
    // Here x = r sin(az) cos(el), y = r cos(az) cos(el) and z = r sin(el), with azimuth of the
    // opposite sense to SOFA's. For (90, 100, 1), x is cos 100 = -0.174 and z is sin 100 = 0.985,
    // the same point as (-90, 80, 1). A negative distance mirrors the point through the origin.
    const Expect aed[] = {
        { -std::cos (80 * d2r), 0.0, std::sin (80 * d2r) },               // (90, 100, 1)
        { -std::cos (80 * d2r), 0.0, std::sin (80 * d2r) },               // (-90, 80, 1)
        { 0.0, -2.0, 0.0 },                                               // (0, 0, -2)
        { std::sin (30 * d2r) * std::cos (160 * d2r), std::cos (30 * d2r) * std::cos (160 * d2r),
          std::sin (160 * d2r) },                                         // (30, -200, 1)
        { std::sin (200 * d2r), std::cos (200 * d2r), 0.0 },              // (200, 0, 1)
    };
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_NEAR (points[i].x, aed[i].x, 2e-6) << i;
        EXPECT_NEAR (points[i].y, aed[i].y, 2e-6) << i;
        EXPECT_NEAR (points[i].z, aed[i].z, 2e-6) << i;
    }
    next();
    expectInvalid ([&] { olv::SdifUtils::readAedMatrix (f.file, points); }, "Invalid XAED matrix");

    next();
    finish (olv::SdifUtils::readScalar (f.file, value));
    EXPECT_EQ (value, 0.625f);
    next();
    expectInvalid ([&] { olv::SdifUtils::readScalar (f.file, value); }, "Invalid XITD matrix");
    next();
    expectInvalid ([&] { olv::SdifUtils::readScalar (f.file, value); }, "Invalid XITD matrix");
    // Neither refused matrix has overwritten the value read before them.
    EXPECT_EQ (value, 0.625f);

    olv::Vector<float> values (6, 0.0f);
    next();
    // The caller states the shape and provides room for it, here 2 * 3 = 6 values.
    finish (olv::SdifUtils::readFloatMatrix (f.file, values, 2, 3));
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (values[i], static_cast<float> (i + 1));
    next();   // 2 x 2, where 2 x 3 are read
    expectInvalid ([&] { olv::SdifUtils::readFloatMatrix (f.file, values, 2, 3); }, "Invalid XIIR matrix");
    next();
    expectInvalid ([&] { olv::SdifUtils::readFloatMatrix (f.file, values, 2, 3); }, "Invalid XFIR matrix");
    // 0xB3000100 rows of no columns: refused at once, whatever shape is
    // asked, and no reader walks its rows.
    next();
    EXPECT_EQ (SdifMatrixRows (f.file), 0xB3000100u);
    olv::Vector<float> none;
    // The shape asked for equals the one in the header, and its element count is 0 like the
    // vector's, so comparing shapes alone would not refuse it.
    expectInvalid ([&] { olv::SdifUtils::readFloatMatrix (f.file, none, 0xB3000100u, 0); }, "Invalid XIIR matrix");

    // The refusals are exceptions of the readers only; the library itself has met no error across
    // the whole frame.
    EXPECT_EQ (SdifLastError (f.file), nullptr);
}
} // namespace
