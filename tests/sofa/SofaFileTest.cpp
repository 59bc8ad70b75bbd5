// The netCDF layer, the unit and coordinate vocabularies, the global
// attribute set, the exception log, and sofa::File's rules.
#include "sofa/SOFAAttributes.h"
#include "sofa/SOFAExceptions.h"
#include "sofa/SOFAFile.h"
#include "sofa/SOFAUnits.h"
#include "SofaTestSupport.h"

#include <gtest/gtest.h>

using namespace sofa;
using sofatest::fixture;

namespace
{
// Folds the outcomes of Validate into one string: "valid" for true, "false" for false, and the
// exception's text when a sofa::Exception is thrown. A test can then compare a result with the
// expected column of the case table in a single equality. Exceptions of other types are not caught
// here.
std::string validateText (const File& f)
{
    try
    {
        return f.Validate() ? "valid" : "false";
    }
    catch (const Exception& e)
    {
        return e.what();
    }
}
}

TEST (SofaFile, QueriesAnswerPresentAndAbsentNames)
{
    File f (fixture ("hrir_valid"));
    EXPECT_EQ (f.GetDimensionSize ("M"), 4u);
    EXPECT_EQ (f.GetDimensionSize ("N"), 8u);
    EXPECT_EQ (f.GetDimensionSize ("nothing"), 0u);
    EXPECT_TRUE (f.HasGlobalAttribute ("Title"));
    EXPECT_FALSE (f.HasGlobalAttribute ("ApplicationName"));
    EXPECT_EQ (f.GetGlobalAttributeText ("Title"), "test set");
    EXPECT_EQ (f.GetGlobalAttributeText ("nothing"), "");
    // The sizes come outermost first: 4 is the size of M and 8 the size of N, as queried above.
    EXPECT_EQ (f.GetVariableDimensions ("Data.IR"), (std::vector<std::size_t> { 4, 2, 8 }));
    EXPECT_TRUE (f.GetVariableDimensions ("nothing").empty());
    EXPECT_TRUE (f.HasVariableShape ("SourcePosition", 4, 3));
    // The sizes are swapped here, and on the next line a three-dimensional variable is asked about
    // with two sizes. Both the order and the number of dimensions have to agree.
    EXPECT_FALSE (f.HasVariableShape ("SourcePosition", 3, 4));
    EXPECT_FALSE (f.HasVariableShape ("Data.IR", 4, 2));

    std::vector<std::string> names, values;
    // Put in before the call to show that GetGlobalTextAttributes replaces what the vectors held
    // instead of appending to it.
    names.push_back ("stale");
    f.GetGlobalTextAttributes (names, values);
    ASSERT_EQ (names.size(), values.size());
    ASSERT_FALSE (names.empty());
    EXPECT_TRUE (std::is_sorted (names.begin(), names.end()));
    EXPECT_EQ (std::count (names.begin(), names.end(), "stale"), 0);
    auto it = std::find (names.begin(), names.end(), "License");
    // Must stop the test on failure, since the next line uses the iterator's offset as an index
    // into values. The two vectors run in parallel.
    ASSERT_NE (it, names.end());
    EXPECT_EQ (values[std::size_t (it - names.begin())], "none");
}

TEST (SofaFile, ReadsWholeVariablesOnlyAtTheirExactShape)
{
    File f (fixture ("hrir_valid"));
    // The expected values run from 0 to 317, so an element left at -1 shows up as not written.
    std::vector<double> ir (4 * 2 * 8, -1.0);
    ASSERT_TRUE (f.ReadVariable (ir.data(), 4, 2, 8, "Data.IR"));
    // the fixture holds 100 m + 10 r + n, last dimension fastest
    for (int m = 0; m < 4; ++m)
        for (int r = 0; r < 2; ++r)
            for (int n = 0; n < 8; ++n)
                EXPECT_EQ (ir[std::size_t ((m * 2 + r) * 8 + n)], 100 * m + 10 * r + n);

    // All the sizes asked for below multiply to 64, the true element count, so a check of the
    // total alone would let the first two through. The fill value of -7 then shows that a refused
    // read leaves the caller's buffer alone.
    std::vector<double> untouched (64, -7.0);
    EXPECT_FALSE (f.ReadVariable (untouched.data(), 2, 4, 8, "Data.IR"));
    EXPECT_FALSE (f.ReadVariable (untouched.data(), 4, 16, "Data.IR"));
    EXPECT_FALSE (f.ReadVariable (untouched.data(), 4, 2, 8, "Data.Missing"));
    for (double v : untouched)
        EXPECT_EQ (v, -7.0);

    // Four positions of three coordinates, stored one position after the other. Index 3 is the
    // first coordinate of position 1, and index 7 = 2 * 3 + 1 is the second coordinate of position
    // 2.
    std::vector<double> pos (12);
    ASSERT_TRUE (f.ReadSourcePosition (pos.data(), 4, 3));
    EXPECT_EQ (pos[3], 90.0);
    EXPECT_EQ (pos[7], 30.0);

    // Both are output parameters and start uninitialised, so each call is wrapped in an ASSERT to
    // keep the comparisons from reading them unset.
    CoordinateKind c; UnitKind u;
    ASSERT_TRUE (f.GetSourcePositionKinds (c, u));
    EXPECT_EQ (c, CoordinateKind::Spherical);
    EXPECT_EQ (u, UnitKind::SphericalUnits);
    ASSERT_TRUE (f.GetListenerPositionKinds (c, u));
    EXPECT_EQ (c, CoordinateKind::Cartesian);
    EXPECT_EQ (u, UnitKind::Metre);
}

TEST (SofaFile, FloatVariableIsNotRead)
{
    File f (fixture ("ir_float"));
    std::vector<double> ir (64, 0.0);
    // The name and sizes are the same as in the read that succeeds on hrir_valid, so neither of
    // them explains the refusal to someone comparing the two tests.
    EXPECT_FALSE (f.ReadVariable (ir.data(), 4, 2, 8, "Data.IR"));
}

TEST (SofaFile, UnitSpellings)
{
    struct Case { const char* text; UnitKind kind; };
    // Case is ignored where "METRES" matches, but the rest is strict. The two degree words must
    // have the same number, the two separators must be the same, and a trailing space is not
    // trimmed. That is why "degree, degrees, metre", "degree, degree,metre" and "metre " all give
    // None.
    const Case cases[] = {
        { "metre", UnitKind::Metre }, { "Meters", UnitKind::Metre }, { "METRES", UnitKind::Metre },
        { "cubic meter", UnitKind::CubicMetre }, { "cubic metres", UnitKind::CubicMetre },
        { "hertz", UnitKind::Hertz }, { "Hertz", UnitKind::Hertz }, { "hz", UnitKind::None },
        { "samples", UnitKind::Samples },
        { "degree, degree, metre", UnitKind::SphericalUnits },
        { "Degrees Degrees Metres", UnitKind::SphericalUnits },
        { "degrees,degrees,meter", UnitKind::SphericalUnits },
        { "degree degree meters", UnitKind::SphericalUnits },
        { "degree, degrees, metre", UnitKind::None },
        { "degree, degree,metre", UnitKind::None },
        { "kelvin", UnitKind::Kelvin }, { "Degrees Kelvin", UnitKind::Kelvin },
        { "", UnitKind::None }, { "metre ", UnitKind::None },
    };
    for (auto& c : cases)
        EXPECT_EQ (GetUnitKind (c.text), c.kind) << '"' << c.text << '"';

    // every one of the 40 spellings of the table
    int count = 0;
    const char* metres[] = { "metre", "metres", "meter", "meters" };
    for (const char* d : { "degree", "degrees" })
        for (const char* sep : { ", ", ",", " " })
            for (auto m : metres)
            {
                // The degree word and the separator are each used twice in one spelling, as in
                // "degrees,degrees,meter", because mixed forms are refused in the table above.
                EXPECT_EQ (GetUnitKind (std::string (d) + sep + d + sep + m), UnitKind::SphericalUnits);
                ++count;
            }
    // 2 degree words * 3 separators * 4 metre words = 24.
    EXPECT_EQ (count, 24);
    // Many spellings lead to one kind, but the way back gives a single one: singular, with a comma
    // and a space.
    EXPECT_STREQ (GetUnitName (UnitKind::SphericalUnits), "degree, degree, metre");
}

TEST (SofaFile, CoordinateNamesAreExact)
{
    // Unlike the unit names, these are case sensitive: "Meters" is a unit, while "Cartesian" is no
    // coordinate kind.
    EXPECT_EQ (GetCoordinateKind ("cartesian"), CoordinateKind::Cartesian);
    EXPECT_EQ (GetCoordinateKind ("spherical"), CoordinateKind::Spherical);
    EXPECT_EQ (GetCoordinateKind ("Cartesian"), CoordinateKind::None);
    EXPECT_EQ (GetCoordinateKind ("spherical "), CoordinateKind::None);
}

TEST (SofaFile, GlobalAttributeSetDefaultsAndFill)
{
    // Values checked before Fill are those a new set starts with. The licence has a default text,
    // while the title starts empty.
    GlobalAttributeSet set;
    EXPECT_EQ (set.Get (kConventions), "SOFA");
    EXPECT_EQ (set.Get (kVersion), "1.0");
    EXPECT_EQ (set.Get (kSOFAConventionsVersion), "1.0");
    EXPECT_EQ (set.Get (kAPIVersion), "1.0.4");
    EXPECT_EQ (set.Get (kDataType), "FIR");
    EXPECT_EQ (set.Get (kRoomType), "free field");
    EXPECT_EQ (set.Get (kLicense), "No license provided, ask the author for permission.");
    EXPECT_EQ (set.Get (kTitle), "");

    // Set before Fill so that the check below proves that the file's text replaces an earlier
    // value.
    set.Set (kComment, "stale");
    File f (fixture ("sos_valid"));
    set.Fill (f);
    EXPECT_EQ (set.Get (kSOFAConventions), "SimpleFreeFieldSOS");
    EXPECT_EQ (set.Get (kLicense), "none");
    EXPECT_EQ (set.Get (kComment), "written by make-sofa-cases.py");
    EXPECT_EQ (set.Get (kApplicationName), "");

    EXPECT_STREQ (GetGlobalAttributeName (kEmitterDescription), "EmitterDescription");
    EXPECT_TRUE (IsGlobalAttributeRequired (kLicense));
    EXPECT_FALSE (IsGlobalAttributeRequired (kApplicationName));
}

TEST (SofaFile, ExceptionLogsTwoLinesWhileTheSwitchIsOn)
{
    // The capture below is only meaningful with the switch on, so a test that left it off is
    // caught here.
    ASSERT_TRUE (Exception::IsLogEnabled());
    testing::internal::CaptureStderr();
    // Constructing the object is enough to write the log; nothing is thrown. The path has
    // backslashes, and the expected log keeps only its last component.
    Exception e ("some rule", "C:\\work\\sofa\\SOFAFile.cpp", 123);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ (log, "Exception occured (in file SOFAFile.cpp at line 123) : \n        some rule\n");
    EXPECT_STREQ (e.what(), "some rule");

    {
        // The inner block ends the life of quiet before the last check, which expects the switch
        // to be on again.
        QuietLog quiet;
        testing::internal::CaptureStderr();
        Exception silent ("x", "a/b.cpp", 1);
        EXPECT_EQ (testing::internal::GetCapturedStderr(), "");
    }
    EXPECT_TRUE (Exception::IsLogEnabled());
}

TEST (SofaFile, RulesOfTheCaseTable)
{
    // Rows that break a rule raise exceptions, and each would otherwise print its two lines.
    QuietLog quiet;
    int checked = 0;
    for (auto& row : sofatest::readCases())
    {
        if (row.checker != "file")
            continue;
        // Opened outside validateText, so an exception from the constructor is not turned into a
        // text to compare; it fails the test.
        File f (fixture (row.name));
        EXPECT_EQ (validateText (f), row.expected) << row.name;
        ++checked;
    }
    // If the table cannot be opened, readCases returns no rows and the loop passes without
    // checking anything. This line makes that a failure.
    EXPECT_GT (checked, 0);
}

TEST (SofaFile, WebAddressesAndMissingFilesAreRefused)
{
    QuietLog quiet;
    try
    {
        File f ("http://example.invalid/set.sofa");
        // Reached only if the constructor returned normally.
        FAIL() << "a web address was opened";
    }
    catch (const Exception& e)
    {
        EXPECT_STREQ (e.what(), "\"http://example.invalid/set.sofa\" is a web address: only local files are read");
    }
    // netCDF's own error passes through as a standard exception
    EXPECT_THROW (File ("/nonexistent/folder/set.sofa"), std::exception);
}
