// The SOFA side of the HRTF loaders: coordinate conversion, positions and
// attributes of the KEMAR file against the netCDF4 reference of the SOFA
// reader's tests, name resolution and the size limits.
#include "space/hrtf/HrtfSofa.h"
#include "dsp/common/Exception.h"
#include <gtest/gtest.h>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {
// Tests that open this set need it installed at this absolute path. SofaNamesResolve also uses it
// as the name that must resolve to itself.
const char* kemarPath = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";
const double d2r = 3.14159265358979323846 / 180.0;

// Turns the outcome of a call into text, so that success and failure can both be checked with one
// string comparison. Only olv::Exception is caught; another exception type passes through and
// fails the test by itself.
template <typename Fn>
std::string failure (Fn&& fn)
{
    try
    {
        fn();
    }
    catch (const olv::Exception& e)
    {
        return e.getMessage();
    }
    return "no exception";
}

TEST (HrtfLoaders, SofaCoordinatesToPoints)
{
    using CK = sofa::CoordinateKind;
    using UK = sofa::UnitKind;
    struct Case { double a, b, c; CK type; UK units; double x, y, z; };
    // Cartesian input maps to (-b, a, c), so (1, 2, 3) gives (-2, 1, 3). Spherical input is
    // azimuth a, elevation b and distance c, giving x = -c cos b sin a, y = c cos b cos a, z = c
    // sin b. The last row, (30, -20, 1.5), comes out near (-0.705, 1.221, -0.513), which exercises
    // both angles and the distance together.
    const Case cases[] = {
        { 1, 2, 3, CK::Cartesian, UK::Metre, -2, 1, 3 },                 // SOFA: x front, y left
        { 0, 1.5, 0, CK::Cartesian, UK::Metre, -1.5, 0, 0 },
        { 90, 0, 2, CK::Spherical, UK::SphericalUnits, -2, 0, 0 },       // azimuth counter-clockwise
        { -90, 0, 1, CK::Spherical, UK::SphericalUnits, 1, 0, 0 },
        { 0, 45, 1, CK::Spherical, UK::SphericalUnits, 0, std::cos (45 * d2r), std::sin (45 * d2r) },
        { 30, -20, 1.5, CK::Spherical, UK::SphericalUnits, -1.5 * std::cos (20 * d2r) * std::sin (30 * d2r),
          1.5 * std::cos (20 * d2r) * std::cos (30 * d2r), -1.5 * std::sin (20 * d2r) },
    };
    for (const Case& c : cases)
    {
        const olv::Point3 p = Vort::sofaToPoint3 (c.a, c.b, c.c, c.type, c.units);
        // The tolerance leaves room for float rounding at these distances of up to about 4 m.
        EXPECT_NEAR (p.x, c.x, 2e-6) << c.a << " " << c.b;
        EXPECT_NEAR (p.y, c.y, 2e-6) << c.a << " " << c.b;
        EXPECT_NEAR (p.z, c.z, 2e-6) << c.a << " " << c.b;
    }
    struct Bad { CK type; UK units; const char* text; };
    // The first two rows pair a valid kind with the unit of the other kind, and the message ends
    // with the unit that was given. The third has a valid unit, so only the missing coordinate
    // kind can cause its refusal.
    const Bad bad[] = {
        { CK::Cartesian, UK::SphericalUnits, "unexpected sofa units :degree, degree, metre" },
        { CK::Spherical, UK::Metre, "unexpected sofa units :metre" },
        { CK::None, UK::Metre, "unexpected sofa coordinate format :" },
    };
    for (const Bad& b : bad)
        EXPECT_EQ (failure ([&] { Vort::sofaToPoint3 (0, 0, 1, b.type, b.units); }), b.text);
}

TEST (HrtfLoaders, KemarPositionsMatchTheReference)
{
    sofa::File file (kemarPath);
    const olv::Point3Array points = Vort::getSofaSourcePositions (file);
    // The rows below index this array by measurement number, so a wrong size has to end the test
    // here.
    ASSERT_EQ (points.size(), 710u);
    std::ifstream in (std::string (ORVEL_SOURCE_DIR) + "/tests/sofa/fixtures/kemar_reference.txt");
    std::string line;
    // The first line holds no measurement and is dropped.
    std::getline (in, line);
    int rows = 0;
    while (std::getline (in, line))
    {
        std::istringstream s (line);
        double m, az, el, dist;
        s >> m >> az >> el >> dist;
        const olv::Point3& p = points[static_cast<size_t> (m)];
        // The reference keeps the SOFA angles in degrees, so the expected point is worked out here
        // in double. The minus sign on x turns the counter-clockwise azimuth into our axes, where
        // x points right.
        EXPECT_NEAR (p.x, -dist * std::cos (el * d2r) * std::sin (az * d2r), 1e-6) << m;
        EXPECT_NEAR (p.y, dist * std::cos (el * d2r) * std::cos (az * d2r), 1e-6) << m;
        EXPECT_NEAR (p.z, dist * std::sin (el * d2r), 1e-6) << m;
        ++rows;
    }
    // A reference file that can't be opened gives no rows and so no comparisons; this count makes
    // that a failure.
    EXPECT_EQ (rows, 4);
    const olv::Point3 listener = Vort::getSofaListenerPosition (file);
    EXPECT_EQ (listener, olv::Point3 (0, 0, 0));
}

TEST (HrtfLoaders, CartesianAndSphericalSourcePositionsAgree)
{
    // One set of directions stored both ways by make-sofa-loader-cases.py,
    // with the points it computes in our axes.
    const auto fixture = [] (const char* stem) {
        // Each file is a temporary that closes at the end of the statement reading it, while the
        // position arrays live on.
        return sofa::File (std::string (ORVEL_TEST_BINARY_DIR) + "/fixtures/" + stem + ".sofa");
    };
    const olv::Point3Array spherical = Vort::getSofaSourcePositions (fixture ("hrir_directions_spherical"));
    const olv::Point3Array cartesian = Vort::getSofaSourcePositions (fixture ("hrir_directions_cartesian"));
    std::ifstream in (std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/directions_reference.txt");
    std::string line;
    std::size_t i = 0;
    while (std::getline (in, line))
    {
        // Skipped lines don't advance i, which therefore stays the index of the direction in both
        // arrays.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s (line);
        double x, y, z;
        s >> x >> y >> z;
        ASSERT_LT (i, spherical.size());
        ASSERT_LT (i, cartesian.size());
        // Cartesian values are only rounded to float; the spherical ones go
        // through float sine and cosine of values up to 2 m: a few ulp.
        const double tol = 1e-6;
        EXPECT_NEAR (cartesian[i].x, x, tol) << i;
        EXPECT_NEAR (cartesian[i].y, y, tol) << i;
        EXPECT_NEAR (cartesian[i].z, z, tol) << i;
        // The spherical set is held against the Cartesian one, not the reference, so it may lie up
        // to 2e-6 from the reference in a coordinate.
        EXPECT_NEAR (spherical[i].x, cartesian[i].x, tol) << i;
        EXPECT_NEAR (spherical[i].y, cartesian[i].y, tol) << i;
        EXPECT_NEAR (spherical[i].z, cartesian[i].z, tol) << i;
        ++i;
    }
    // All three counts are fixed at 4, so neither a missing reference row nor a surplus direction
    // in a set goes unnoticed.
    EXPECT_EQ (i, 4u);
    EXPECT_EQ (spherical.size(), 4u);
    EXPECT_EQ (cartesian.size(), 4u);
}

TEST (HrtfLoaders, SofaAttributesInNameOrderIgnoringCase)
{
    sofa::File file (kemarPath);
    const olv::StringDictionary d = Vort::getSofaAttributes (file);
    // With at least four entries, the order loop below has neighbours to compare.
    ASSERT_GT (d.size(), 3u);
    EXPECT_TRUE (d.ignoresCase());
    // A strict comparison of neighbours checks the order and also that no key occurs twice.
    for (size_t i = 1; i < d.size(); ++i)
        EXPECT_LT (d.getAllKeys()[i - 1], d.getAllKeys()[i]);
    // SOFA spells this attribute "Conventions", so finding it in capitals relies on the dictionary
    // ignoring case. The index is negative when nothing is found, hence the assertion before the
    // cast to size_t.
    const int conventions = d.indexOf ("CONVENTIONS");
    ASSERT_GE (conventions, 0);
    EXPECT_EQ (d.getAllValues()[static_cast<size_t> (conventions)], "SOFA");
    EXPECT_GE (d.indexOf ("SOFAConventions"), 0);
}

TEST (HrtfLoaders, SofaNamesResolve)
{
    EXPECT_EQ (failure ([] { Vort::resolveSofaName ("http://example.org/sets/a.SOFA"); }),
               "\"http://example.org/sets/a.SOFA\" is a web address: only local files are read");
    // A name needs no scheme to count as a web address: this one has only a dot in its first
    // folder. The refusal comes before any report of a missing file.
    EXPECT_EQ (failure ([] { Vort::resolveSofaName ("v1.0/x.sofa"); }),
               "\"v1.0/x.sofa\" is a web address: only local files are read");
    EXPECT_EQ (Vort::resolveSofaName (kemarPath), kemarPath);
    const std::string missing = "/nonexistent-folder/set.sofa";
    EXPECT_EQ (failure ([&] { Vort::resolveSofaName (missing); }),
               "couldnt find file \"" + missing + "\"");
    EXPECT_TRUE (Vort::isSofaWebAddress ("www.example.org/x.sofa"));
    // The same host with another extension is not a SOFA web address, so the ending takes part in
    // the decision.
    EXPECT_FALSE (Vort::isSofaWebAddress ("www.example.org/x.hrtf"));
}

TEST (HrtfLoaders, SofaSizeLimits)
{
    struct Case { size_t m, r, n; bool fits; };
    // Three limits show in these rows: M up to 2^20, N up to 65536 and M * R * N up to 2^26. For
    // example, 2^20 * 2 * 33 is 69206016, above 67108864, while (2^20 + 1) * 2 * 1 is far below it
    // and is refused for M alone.
    const Case cases[] = {
        { 710, 2, 512, true },
        { size_t (1) << 20, 2, 32, true },             // M * R * N = 2^26
        { size_t (1) << 20, 2, 33, false },
        { (size_t (1) << 20) + 1, 2, 1, false },
        { 1, 2, 65536, true },
        { 1, 2, 65537, false },
        { size_t (1) << 30, 2, 1, false },
        { 2, size_t (1) << 40, 2, false },             // the product would wrap
    };
    for (const Case& c : cases)
    {
        const std::string text = failure ([&] { Vort::checkSofaSizes ("/x/y.sofa", c.m, c.r, c.n); });
        EXPECT_EQ (text, c.fits ? std::string ("no exception")
                                : std::string ("\"/x/y.sofa\" is too large for an HRTF set"))
            << c.m << " " << c.r << " " << c.n;
    }
}
} // namespace
