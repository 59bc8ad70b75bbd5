// The SimpleFreeFieldHRIR and SimpleFreeFieldSOS conventions: their rules,
// typed reads and quiet validity tests, on the case table and on the KEMAR
// set that Debian's libmysofa ships.
#include "sofa/SOFAExceptions.h"
#include "sofa/SOFASimpleFreeFieldHRIR.h"
#include "sofa/SOFASimpleFreeFieldSOS.h"
#include "SofaTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>

using namespace sofa;
using sofatest::fixture;

namespace
{
// Checks the two convention classes by turning each outcome into text: validateText and
// samplingRateText return a result or the message of the exception, so one string comparison
// serves a whole table of fixtures. Further tests look at the exception's file name and log, at
// the quiet checks, and at typed reads with right and wrong dimensions. The last one compares an
// installed KEMAR set with a text reference. The exception log switch is shared by all tests, so a
// test that changes it has to turn it on again.
template <typename Convention>
std::string validateText (const std::string& path)
{
    try
    {
        Convention f (path);
        return f.Validate() ? "valid" : "false";
    }
    catch (const Exception& e)
    {
        return e.what();
    }
}

// Reads the rate without calling Validate first, so the text shows what GetSamplingRate itself
// does with the file.
std::string samplingRateText (const std::string& path)
{
    try
    {
        SimpleFreeFieldHRIR f (path);
        double rate = 0;
        // The cast drops the decimals: 48000.0 becomes "48000", where std::to_string on the double
        // would give "48000.000000".
        return f.GetSamplingRate (rate) ? std::to_string ((int) rate) : "false";
    }
    catch (const Exception& e)
    {
        return e.what();
    }
}

const char* kemarPath = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";
}

TEST (SofaConventions, RulesOfTheCaseTable)
{
    QuietLog quiet;
    // The table also has room for other checkers; their rows are passed over here.
    for (auto& row : sofatest::readCases())
    {
        const auto path = fixture (row.name);
        std::string got;
        if (row.checker == "hrir")
            got = validateText<SimpleFreeFieldHRIR> (path);
        else if (row.checker == "sos")
            got = validateText<SimpleFreeFieldSOS> (path);
        else if (row.checker == "hrir_rate")
            got = samplingRateText (path);
        else
            continue;
        EXPECT_EQ (got, row.expected) << row.name;
    }
}

TEST (SofaConventions, ExceptionsCarryTheConventionsUnit)
{
    // The log text is written to standard error, so the capture starts before the object that may
    // throw is built.
    testing::internal::CaptureStderr();
    try
    {
        SimpleFreeFieldHRIR f (fixture ("two_emitters"));
        f.Validate();
        // Reached only if neither the constructor nor Validate throws.
        FAIL() << "no exception";
    }
    catch (const Exception& e)
    {
        EXPECT_NE (e.GetFile().find ("SOFASimpleFreeFieldHRIR"), std::string::npos) << e.GetFile();
    }
    const auto log = testing::internal::GetCapturedStderr();
    // The opening bracket directly before the name means no directory may be logged, and the line
    // number is left out so that edits to that source do not break the test.
    EXPECT_NE (log.find ("(in file SOFASimpleFreeFieldHRIR.cpp at line "), std::string::npos) << log;
    EXPECT_NE (log.find ("\n        invalid number of emitters\n"), std::string::npos) << log;
}

TEST (SofaConventions, QuietChecksLogNothingAndRestoreTheSwitch)
{
    struct Case { const char* stem; bool hrir, sos; };
    // The tf_valid file passes neither check: a valid file of another convention must be refused
    // as quietly as a broken one.
    const Case cases[] = {
        { "hrir_valid", true, false },
        { "sos_valid", false, true },
        { "tf_valid", false, false },
        { "two_emitters", false, false },
        { "no_listener_up", false, false },
    };
    // Both settings are tried, because a check that simply turned logging on at its end would pass
    // with the first alone.
    for (bool logOn : { true, false })
    {
        Exception::SetLogEnabled (logOn);
        for (auto& c : cases)
        {
            testing::internal::CaptureStderr();
            EXPECT_EQ (CheckSimpleFreeFieldHRIRFile (fixture (c.stem)), c.hrir) << c.stem;
            EXPECT_EQ (CheckSimpleFreeFieldSOSFile (fixture (c.stem)), c.sos) << c.stem;
            EXPECT_EQ (testing::internal::GetCapturedStderr(), "") << c.stem;
            EXPECT_EQ (Exception::IsLogEnabled(), logOn);
        }
        testing::internal::CaptureStderr();
        // A path that cannot be opened and a URL must give false, with no exception and no log
        // output.
        EXPECT_FALSE (CheckSimpleFreeFieldHRIRFile ("/nonexistent.sofa"));
        EXPECT_FALSE (CheckSimpleFreeFieldSOSFile ("https://example.invalid/x.sofa"));
        EXPECT_EQ (testing::internal::GetCapturedStderr(), "");
    }
    // The loop ends with logging off, and the test above needs it on whatever the run order.
    Exception::SetLogEnabled (true);
}

TEST (SofaConventions, TypedReads)
{
    SimpleFreeFieldHRIR f (fixture ("hrir_valid"));
    ASSERT_TRUE (f.Validate());
    double rate = 0;
    ASSERT_TRUE (f.GetSamplingRate (rate));
    EXPECT_EQ (rate, 48000.0);

    // Room for 4 measurements x 2 receivers x 8 samples; the -1.0 fill shows whether a refused
    // read wrote anything.
    std::vector<double> ir (64, -1.0);
    EXPECT_FALSE (f.ReadDataIR (ir.data(), 4, 2, 7));
    for (double v : ir)
        EXPECT_EQ (v, -1.0);
    ASSERT_TRUE (f.ReadDataIR (ir.data(), 4, 2, 8));
    // The last element: measurement 3, receiver 1, sample 7, at (3 * 2 + 1) * 8 + 7 = 63.
    EXPECT_EQ (ir[63], 317.0);

    std::vector<double> delay (2, -1.0);
    // The file holds one row of delays, not one per measurement. The buffer has 2 values and this
    // request would need 8, so it must be refused before writing.
    EXPECT_FALSE (f.ReadDataDelay (delay.data(), 4, 2));
    EXPECT_TRUE (f.ReadDataDelay (delay.data(), 1, 2));
    EXPECT_EQ (delay[0], 0.0);

    SimpleFreeFieldSOS s (fixture ("sos_valid"));
    ASSERT_TRUE (s.Validate());
    std::vector<double> sos (4 * 2 * 12);
    EXPECT_TRUE (s.ReadDataSOS (sos.data(), 4, 2, 12));
    // The dimension must match exactly; asking for the first 6 of 12 coefficients is not a partial
    // read.
    EXPECT_FALSE (s.ReadDataSOS (sos.data(), 4, 2, 6));
}

TEST (SofaConventions, KemarSetIsAnHrirSetMatchingItsReference)
{
    if (! std::filesystem::exists (kemarPath))
        GTEST_SKIP() << "libmysofa-utils is not installed";

    testing::internal::CaptureStderr();
    EXPECT_TRUE (CheckSimpleFreeFieldHRIRFile (kemarPath));
    EXPECT_FALSE (CheckSimpleFreeFieldSOSFile (kemarPath));
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");

    std::ifstream ref (sofatest::sourceFixture ("kemar_reference.txt"));
    // Starting at zero makes an unreadable reference fail the count checks below instead of
    // comparing with random values.
    std::size_t M = 0, R = 0, N = 0;
    double refRate = 0;
    ref >> M >> R >> N >> refRate;

    SimpleFreeFieldHRIR f (kemarPath);
    ASSERT_TRUE (f.Validate());
    EXPECT_EQ (f.GetNumMeasurements(), M);
    EXPECT_EQ (f.GetNumReceivers(), R);
    EXPECT_EQ (f.GetNumDataSamples(), N);
    double rate = 0;
    ASSERT_TRUE (f.GetSamplingRate (rate));
    EXPECT_EQ (rate, refRate);

    // Flat buffers with the last dimension running fastest, sized by the reference, so the reads
    // succeed only if the file agrees with it.
    std::vector<double> pos (M * 3), ir (M * R * N);
    ASSERT_TRUE (f.ReadSourcePosition (pos.data(), M, 3));
    ASSERT_TRUE (f.ReadDataIR (ir.data(), M, R, N));
    // Each reference row holds a measurement index, its three position values, then the first four
    // samples of each receiver; the reads must keep that order.
    for (int row = 0; row < 4; ++row)
    {
        // Read as a double so that an index written with a decimal part is consumed whole and the
        // next value starts in the right place.
        double m = 0;
        ref >> m;
        const auto mi = std::size_t (m);
        for (std::size_t k = 0; k < 3; ++k)
        {
            double v; ref >> v;
            EXPECT_NEAR (pos[mi * 3 + k], v, 1e-6) << "position " << mi;
        }
        for (std::size_t r = 0; r < R; ++r)
            for (std::size_t n = 0; n < 4; ++n)
            {
                double v; ref >> v;
                // For example, with R = 2 and N = 512, measurement 1, receiver 1, sample 3 is at
                // (1 * 2 + 1) * 512 + 3 = 1539.
                EXPECT_NEAR (ir[(mi * R + r) * N + n], v, 1e-6) << "ir " << mi;
            }
    }
}
