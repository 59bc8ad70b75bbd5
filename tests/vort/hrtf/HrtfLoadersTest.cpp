// The HRTF loaders: choice by name, the legacy SDIF layout with its failure
// table, the SOFA conventions (KEMAR against the netCDF4 reference, delays,
// receivers, listener, sections) and the built-in set.
#include "space/hrtf/Hrtf.h"
#include "space/hrtf/HrtfLoaders.h"
#include "space/hrtf/HrtfTypes.h"
#include "space/hrtf/NearfieldCompensationFilters.h"
#include "space/hrtf/BuiltinHrtfTables.h"
#include "dsp/common/Exception.h"
#include "dsp/files/File.h"
#include <gtest/gtest.h>
#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const double pi = 3.14159265358979323846;
// Measured set installed with libmysofa, not a fixture of these tests; it must be present on the
// machine.
const char* kemarPath = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";

std::string legacy (const std::string& name)
{
    return std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/" + name;
}

// SOFA fixtures are looked up in the build tree, the legacy ones in the source tree.
std::string sofaFixture (const std::string& stem)
{
    return std::string (ORVEL_TEST_BINARY_DIR) + "/fixtures/" + stem + ".sofa";
}

std::string q (const std::string& s) { return "\"" + s + "\""; }

// Runs fn and returns the text of what it throws, so a case is one string comparison. The std:
// prefix keeps another exception with the same words from passing as an olv::Exception, and a call
// that succeeds gives a text that matches no expected message.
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
    catch (const std::exception& e)
    {
        return std::string ("std: ") + e.what();
    }
    return "no exception";
}

// |H(f)| of a row of six-per-section biquads at 44100 Hz.
double magnitude (const olv::Matrix<float>& m, unsigned row, unsigned count, double f)
{
    const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * f / 44100.0);
    std::complex<double> h = 1.0;
    // Six values per section here, with a0 at offset 3, against five in the built-in table. A
    // count of 0 leaves the result at 1, and a remainder of less than six is not read.
    for (unsigned s = 0; s + 6 <= count; s += 6)
        h *= (double (m (row, s)) + double (m (row, s + 1)) * z1 + double (m (row, s + 2)) * z1 * z1)
           / (double (m (row, s + 3)) + double (m (row, s + 4)) * z1 + double (m (row, s + 5)) * z1 * z1);
    return std::abs (h);
}

TEST (HrtfLoaders, ChoiceByName)
{
    // An empty name picks the built-in set, and so does one that contains kemar in upper or lower
    // case, even as a path with no file behind it.
    for (const char* name : { "", "kemar", "KEMAR", "/some/where/my-Kemar" })
    {
        Vort::Hrtf set;
        set.load (name);
        EXPECT_EQ (set.getInfos().name, "kemar") << name;
        EXPECT_EQ (set.getNumPoints(), 710u) << name;
    }
    Vort::Hrtf set;
    EXPECT_EQ (failure ([&] { set.load ("data.txt"); }), "error loading hrtf from: \"data.txt\"");
    // Whether or not such a file exists.
    const std::string existing = legacy ("iir_reference.txt");
    EXPECT_EQ (failure ([&] { set.load (existing); }), "error loading hrtf from: " + q (existing));
    // A default set already holds the built-in data, and the two failed loads must leave it in
    // place.
    EXPECT_EQ (set.getInfos().name, "kemar");
}

TEST (HrtfLoaders, LegacyBiquadCellsMatchTheCascadeReference)
{
    const std::string path = legacy ("iir_ok.hrtf");
    Vort::Hrtf set (path);
    const Vort::HrtfInfos& infos = set.getInfos();
    EXPECT_EQ (infos.name, path);
    EXPECT_EQ (infos.numCoefficients, 36u);
    EXPECT_EQ (infos.numChannels, 2u);
    EXPECT_EQ (infos.numPoints, 3u);
    EXPECT_EQ (infos.samplingRate, 44100.0f); // the integer part of 44100.7
    EXPECT_EQ (infos.filterType, Vort::Hrtfs::BiquadCells);
    EXPECT_EQ (infos.architecture, Vort::Hrtfs::Binaural);
    struct Key { const char* key; const char* value; };
    const Key keys[] = { {"Organization", "Lab"}, {"ListenerShortName", "Head 1"}, {"DateCreated", "2020-01-02"},
                         {"License", "CC0"}, {"MeasurementSet", "M"}, {"InterpolationSet", "I"},
                         {"Symmetrization", "no"}, {"VortialInterpolation", "off"} };
    ASSERT_EQ (infos.nameValues.size(), 8u);
    // Compared by position: the dictionary must keep the pairs in the order listed above, not
    // sorted by key.
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ (infos.nameValues.getAllKeys()[i], keys[i].key);
        EXPECT_EQ (infos.nameValues.getAllValues()[i], keys[i].value);
    }
    for (unsigned p = 0; p < 3; ++p)
    {
        EXPECT_EQ (set.getPoint (p).index, p);
        EXPECT_FLOAT_EQ (set.getPoint (p).itd, 0.125f * float (p + 1));
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned s = 1; s < 6; ++s)
                EXPECT_EQ (set.getPoint (p).coefficients (c, 6 * s + 3), 1.0f);
    }
    EXPECT_EQ (set.getPoint (0).position, olv::Point3 (0, 1, -0.25f));
    EXPECT_EQ (set.getPoint (2).position, olv::Point3 (1, 1, -0.25f));
    // XAED (90, 100, 1) is (-90, 80, 1).
    EXPECT_NEAR (set.getPoint (1).position.x, -std::cos (80 * pi / 180), 2e-6);
    // An elevation of 100 goes past the top: 180 - 100 = 80 on the opposite side, at azimuth 90 -
    // 180 = -90, which puts x at -cos 80 and leaves z at sin 80.
    EXPECT_NEAR (set.getPoint (1).position.z, std::sin (80 * pi / 180), 2e-6);

    // Each line holds point, channel and eight expected magnitudes, one per frequency in freqs.
    // The check is on the response, not on the coefficients, so how the gain is split between
    // sections does not matter.
    std::ifstream in (legacy ("iir_reference.txt"));
    const double freqs[] = { 50.0, 300.0, 1000.0, 2500.0, 6000.0, 10000.0, 15000.0, 20000.0 };
    std::string line;
    int lines = 0;
    while (std::getline (in, line))
    {
        std::istringstream s (line);
        unsigned p, c;
        s >> p >> c;
        for (double f : freqs)
        {
            double expected;
            s >> expected;
            EXPECT_NEAR (magnitude (set.getPoint (p).coefficients, c, 36, f), expected, 1e-4 * expected + 1e-6)
                << p << " " << c << " " << f;
        }
        ++lines;
    }
    // Three points times two channels. The count also catches a reference file that does not open,
    // where the loop would run zero times and check nothing.
    EXPECT_EQ (lines, 6);
}

TEST (HrtfLoaders, LegacyFirAndGainOnlySets)
{
    Vort::Hrtf fir (legacy ("fir_256.hrtf"));
    EXPECT_EQ (fir.getNumCoefficients(), 256u);
    EXPECT_EQ (fir.getFilterType(), Vort::Hrtfs::FIR);
    // The expected value p + c / 2 + i / 1024 is unique per cell, because i / 1024 stays below
    // 0.25, and exact in float, so plain equality works. Point 1, channel 1, sample 100 is
    // 1.59765625.
    for (unsigned p = 0; p < 2; ++p)
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i : { 0u, 1u, 100u, 255u })
                EXPECT_EQ (fir.getPoint (p).coefficients (c, i), float (p + c / 2.0 + i / 1024.0));
    // This legacy set loads with 0 coefficients, although setData refuses matrices without
    // columns.
    Vort::Hrtf gain (legacy ("gain_only.hrtf"));
    EXPECT_EQ (gain.getNumCoefficients(), 0u);
    EXPECT_EQ (gain.getArchitecture(), Vort::Hrtfs::Binaural); // "Nonsense" names no architecture
}

TEST (HrtfLoaders, LegacyFailures)
{
    struct Case { const char* file; const char* text; bool quoted; };
    // A text that ends in a blank is a prefix: the loop appends the path, in quotes or bare as
    // quoted says. A text without the blank is the whole message, and quoted has no effect.
    const Case cases[] = {
        { "no_author.hrtf", "invalid header ", true },
        { "negative_points.hrtf", "invalid header ", true },
        { "lowercase_table.hrtf", "invalid header ", true },
        { "channels_1.hrtf", "invalid header ", true },
        { "channels_3.hrtf", "invalid header ", true },
        { "points_huge.hrtf", "invalid header ", true },
        { "filters_too_long.hrtf", "invalid header ", true },
        { "not_sdif.hrtf", "invalid file ", true },
        { "numid_0.hrtf", "too many HRTF frames ? ", false },
        { "numid_high.hrtf", "too many HRTF frames ? ", false },
        { "fewer_frames.hrtf", "invalid number of HRTF frames ? ", true },
        { "xcar_2cols.hrtf", "Invalid XCAR matrix", false },
        { "xcar_2rows.hrtf", "exception reading XCAR matrix ", false },
        { "xaed_2rows.hrtf", "exception reading XAED matrix ", true },
        { "xitd_in_fir.hrtf", "XITD matrix with FIR filters ? ", true },
        { "xiir_in_fir.hrtf", "XIIR matrix with FIR filters ? ", true },
        { "xfir_in_iir.hrtf", "unexpected XFIR matrix ? ", true },
        { "xiir_wrong_size.hrtf", "Invalid XIIR matrix", false },
        // Three billion rows of no columns: refused at once.
        { "xiir_rows_no_columns.hrtf", "Invalid XIIR matrix", false },
        { "xfir_rows_no_columns.hrtf", "Invalid XFIR matrix", false },
        { "no_hrtf_type.hrtf", "Error reading file ", true },
        { "missing.hrtf", "Could not find file ", true },
    };
    for (const Case& c : cases)
    {
        const std::string path = legacy (c.file);
        std::string expected = c.text;
        if (expected.back() == ' ')
            expected += c.quoted ? q (path) : path;
        // A new set for each file, so no case starts from a state that an earlier failure left.
        Vort::Hrtf set;
        EXPECT_EQ (failure ([&] { set.load (path); }), expected) << c.file;
    }
}

TEST (HrtfLoaders, FifoIsRefusedAtOnce)
{
    // A FIFO that no one writes would block the SDIF or netCDF library's open
    // for ever; the alarm ends the test instead if that comes back.
    char folder[] = "/tmp/hrtf-fifo-XXXXXX";
    // mkdtemp writes the final name over the XXXXXX, so folder must be a writable array. A fresh
    // folder keeps parallel runs apart.
    ASSERT_NE (::mkdtemp (folder), nullptr);
    ::alarm (120);
    // The extension picks the reader: one name each for the SDIF, the SOFA and the near-field
    // loader, and the same refusal is expected from each.
    for (const char* name : { "set.hrtf", "set.sofa", "set.near" })
    {
        const std::string fifo = std::string (folder) + "/" + name;
        ASSERT_EQ (::mkfifo (fifo.c_str(), 0600), 0);
        const std::string expected = q (fifo) + " is not a regular file";
        if (std::string (name) == "set.near")
        {
            Vort::NearfieldCompensationFilters near;
            EXPECT_EQ (failure ([&] { near.load (fifo); }), expected) << name;
        }
        else
        {
            Vort::Hrtf set;
            EXPECT_EQ (failure ([&] { set.load (fifo); }), expected) << name;
        }
        ::unlink (fifo.c_str());
    }
    ::alarm (0);
    ::rmdir (folder);
}

TEST (HrtfLoaders, KemarLoadsAsTheReference)
{
    // The path contains KEMAR, yet its .sofa ending must win over the built-in set: 512 FIR
    // coefficients here against 36 biquad ones there.
    Vort::Hrtf set (kemarPath);
    const Vort::HrtfInfos& infos = set.getInfos();
    EXPECT_EQ (infos.numPoints, 710u);
    EXPECT_EQ (infos.numCoefficients, 512u);
    EXPECT_EQ (infos.filterType, Vort::Hrtfs::FIR);
    EXPECT_EQ (infos.samplingRate, 44100.0f);
    ASSERT_GT (infos.nameValues.size(), 1u);
    // The loader puts the source under URL ahead of the attributes from the file.
    EXPECT_EQ (infos.nameValues.getAllKeys()[0], "URL");
    EXPECT_EQ (infos.nameValues.getAllValues()[0], kemarPath);
    std::ifstream in (std::string (ORVEL_SOURCE_DIR) + "/tests/sofa/fixtures/kemar_reference.txt");
    std::string line;
    std::getline (in, line);
    while (std::getline (in, line))
    {
        // A row holds the measurement index, azimuth, elevation and distance, then four samples
        // for each of the two receivers.
        std::istringstream s (line);
        double m, az, el, dist;
        s >> m >> az >> el >> dist;
        const Vort::HrtfPoint& p = set.getPoint (unsigned (m));
        // SOFA azimuth turns counter-clockwise from the front and x points right, hence the minus:
        // 90 degrees at elevation 0 gives x = -dist, on the left.
        EXPECT_NEAR (p.position.x, -dist * std::cos (el * pi / 180) * std::sin (az * pi / 180), 1e-6);
        EXPECT_NEAR (p.position.y, dist * std::cos (el * pi / 180) * std::cos (az * pi / 180), 1e-6);
        EXPECT_NEAR (p.position.z, dist * std::sin (el * pi / 180), 1e-6);
        for (unsigned r = 0; r < 2; ++r)
            for (unsigned n = 0; n < 4; ++n)
            {
                double v;
                s >> v;
                EXPECT_NEAR (p.coefficients (r, n), v, 1e-6);
            }
        EXPECT_EQ (p.itd, 0.0f);
    }
}

TEST (HrtfLoaders, SofaCases)
{
    {
        Vort::Hrtf set (sofaFixture ("hrir_delay_row"));
        // The same delays apply to each of the points. The itd is the difference between the two
        // receivers in milliseconds: 2 samples at 48000 Hz are 2 * 1000 / 48000 = 0.0417.
        for (unsigned p = 0; p < set.size(); ++p)
            EXPECT_FLOAT_EQ (set.getPoint (p).itd, (5.0f - 3.0f) * 1000.0f / 48000.0f);
        // 317 is 300 for point 3, 10 for receiver 1 and 7 for the sample, so swapped axes would
        // show.
        EXPECT_EQ (set.getPoint (3).coefficients (1, 7), 317.0f);
        const auto& keys = set.getInfos().nameValues.getAllKeys();
        ASSERT_GT (keys.size(), 2u);
        EXPECT_EQ (keys[0], "URL");
        EXPECT_TRUE (set.getInfos().nameValues.contains ("Title"));
    }
    {
        Vort::Hrtf set (sofaFixture ("hrir_delay_rows"));
        // Delay differences in samples, one per point. The half sample in -9.5 must survive,
        // giving -0.198 ms, so delays may not be rounded to whole samples.
        const float expected[] = { -1, 0, 4, -9.5f };
        for (unsigned p = 0; p < 4; ++p)
            EXPECT_FLOAT_EQ (set.getPoint (p).itd, expected[p] * 1000.0f / 48000.0f);
    }
    EXPECT_NO_THROW (Vort::Hrtf (sofaFixture ("hrir_listener_near")));
    {
        Vort::Hrtf set (sofaFixture ("sos_rows"));
        EXPECT_EQ (set.getNumCoefficients(), 12u);
        EXPECT_EQ (set.getFilterType(), Vort::Hrtfs::BiquadCells);
        // 2.111 stands for point 2, receiver 1 and coefficient 11, the last value of the second
        // section.
        EXPECT_FLOAT_EQ (set.getPoint (2).coefficients (1, 11), 2.111f);
        EXPECT_FLOAT_EQ (set.getPoint (3).itd, 0.0f);
        EXPECT_FLOAT_EQ (set.getPoint (1).itd, 1000.0f / 48000.0f);
    }
    struct Case { const char* stem; std::string text; };
    const auto path = [] (const char* stem) { return q (sofaFixture (stem)); };
    // Only the inner message is listed; the loop adds the part that names the file being loaded.
    // Samples, delays and positions that are not finite are refused along with bad shapes and
    // rates, so they do not end up in a set.
    const Case cases[] = {
        { "hrir_r3", path ("hrir_r3") + " has R != 2, which is not (yet) supported" },
        { "hrir_listener_far", "ListenerPosition is not [0 0 0], which is not (yet) supported" },
        { "sos_delay_row", "Could not read data delays in file " + path ("sos_delay_row") },
        { "hrir_huge_m", path ("hrir_huge_m") + " is too large for an HRTF set" },
        { "hrir_nan_data", "Data.IR in file " + path ("hrir_nan_data") + " holds samples that are not finite" },
        { "sos_inf_data", "Data.SOS in file " + path ("sos_inf_data") + " holds samples that are not finite" },
        { "hrir_rate_zero", "Could not read samplerate in file " + path ("hrir_rate_zero") },
        { "hrir_inf_delay", "Data.Delay in file " + path ("hrir_inf_delay") + " holds samples that are not finite" },
        { "hrir_nan_position", "SourcePosition is not finite" },
    };
    for (const Case& c : cases)
        EXPECT_EQ (failure ([&] { Vort::Hrtf set (sofaFixture (c.stem)); }),
                   c.text + " occured when loading " + path (c.stem)) << c.stem;
    // The convention takes only multiples of six values per receiver.
    EXPECT_EQ (failure ([&] { Vort::Hrtf set (sofaFixture ("sos_n13")); }),
               path ("sos_n13") + " is neither SimpleFreeFieldHRIR nor SimpleFreeFieldSOS");
    const std::string missing = "/nowhere/set.sofa";
    EXPECT_EQ (failure ([&] { Vort::Hrtf set (missing); }), "couldnt find file " + q (missing));
    // A web address gets its own message rather than the one for a missing file, although it ends
    // in .sofa too.
    EXPECT_EQ (failure ([] { Vort::Hrtf set ("http://example.org/a.sofa"); }),
               "\"http://example.org/a.sofa\" is a web address: only local files are read");
}

TEST (HrtfLoaders, BuiltinSetMirrorsTheLeftEar)
{
    Vort::Hrtf set;
    ASSERT_EQ (set.size(), 710u);
    EXPECT_EQ (set.getInfos().name, "kemar");
    EXPECT_EQ (set.getNumCoefficients(), 36u);
    EXPECT_TRUE (set.hasItd());
    EXPECT_FLOAT_EQ (set.getPoint (314).itd, 0.341544f);
    EXPECT_FLOAT_EQ (set.getPoint (278).itd, -0.341544f);
    const auto& p278 = set.getPoint (278).coefficients;
    const auto& p314 = set.getPoint (314).coefficients;
    // The table holds one ear; the other ear of a direction is that ear at the mirrored azimuth.
    // 278 is -90 degrees and 314 is 90, so their rows must be equal crosswise.
    for (unsigned k = 0; k < 36; ++k)
    {
        EXPECT_EQ (p314 (1, k), p278 (0, k));
        EXPECT_EQ (p278 (1, k), p314 (0, k));
        // Directions at azimuth 0 or -180 and the top are their own mirror, so both ears get the
        // same filter there.
        for (unsigned i : { 0u, 28u, 260u, 296u, 709u })
            EXPECT_EQ (set.getPoint (i).coefficients (1, k), set.getPoint (i).coefficients (0, k)) << i;
    }
    for (unsigned i = 0; i < 710; ++i)
        for (unsigned s = 0; s < 6; ++s)
        {
            // Offset 3 is the a0 that the table leaves out; adding it moves a1 from 5 * s + 3 in
            // the table to 6 * s + 4 in the set.
            EXPECT_EQ (set.getPoint (i).coefficients (0, 6 * s + 3), 1.0f);
            if (s > 0)
                EXPECT_EQ (set.getPoint (i).coefficients (0, 6 * s), 1.0f);
            // Layout 2 to six per section: b0 b1 b2 1 a1 a2 from the table.
            EXPECT_EQ (set.getPoint (i).coefficients (0, 6 * s + 4),
                       float (Vort::BuiltinHrtf::filters[i][5 * s + 3]));
        }
    const auto& keys = set.getInfos().nameValues.getAllKeys();
    // Three pairs and no URL, since this set is not read from a file.
    ASSERT_EQ (keys.size(), 3u);
    EXPECT_EQ (keys[0], "Organization");
    EXPECT_EQ (keys[1], "ListenerShortName");
    EXPECT_EQ (keys[2], "License");
}
} // namespace
