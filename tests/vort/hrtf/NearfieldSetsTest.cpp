// Near-field compensation sets: architecture rules of the loads, the
// extension choice and the empty name.
#include "space/hrtf/NearfieldCompensationFilters.h"
#include "space/hrtf/HrtfTypes.h"
#include "dsp/common/Exception.h"
#include <gtest/gtest.h>
#include <string>

namespace {
std::string legacy (const std::string& name)
{
    return std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/" + name;
}

TEST (NearfieldSets, NewSetAndArchitectures)
{
    Vort::NearfieldCompensationFilters set;
    EXPECT_EQ (set.size(), 0u);
    // The near-field architecture is in place before anything is loaded.
    EXPECT_EQ (set.getArchitecture(), Vort::Hrtfs::NearfieldCompensationFilter);
    EXPECT_EQ (set.getFilterType(), Vort::Hrtfs::BiquadCells);

    struct Case { std::string name; Vort::Hrtfs::Architecture architecture; };
    // A legacy file brings its own architecture, so near_binaural.near stays Binaural in a
    // near-field set. The filter type is BiquadCells in all three cases.
    const Case cases[] = {
        { legacy ("near_nf.near"), Vort::Hrtfs::NearfieldCompensationFilter },
        { legacy ("near_binaural.near"), Vort::Hrtfs::Binaural },
        { std::string (ORVEL_TEST_BINARY_DIR) + "/fixtures/sos_rows.sofa", Vort::Hrtfs::NearfieldCompensationFilter },
    };
    for (const Case& c : cases)
    {
        // A fresh set for each case, so that no result can be left over from the load before.
        Vort::NearfieldCompensationFilters s;
        s.load (c.name);
        EXPECT_EQ (s.getArchitecture(), c.architecture) << c.name;
        EXPECT_EQ (s.getFilterType(), Vort::Hrtfs::BiquadCells) << c.name;
        EXPECT_EQ (s.getInfos().name, c.name);
        EXPECT_NE (s.getNearestPoint (olv::Point3 (0, 1, 0)), nullptr);
    }
    Vort::NearfieldCompensationFilters sofaSet;
    sofaSet.load (cases[2].name);
    EXPECT_TRUE (sofaSet.getInfos().nameValues.contains ("URL"));
}

TEST (NearfieldSets, NamesAndFailures)
{
    Vort::NearfieldCompensationFilters set;
    set.load (legacy ("near_nf.near"));
    // This size is the baseline for the checks after the later loads.
    ASSERT_EQ (set.size(), 2u);
    const std::string hrtf = legacy ("iir_ok.hrtf");
    try
    {
        set.load (hrtf);
        // Reached only if the load returns normally, which would otherwise let the test pass
        // without checking the message.
        ADD_FAILURE();
    }
    catch (const olv::Exception& e)
    {
        EXPECT_EQ (e.getMessage(), "invalid file extension \"" + hrtf + "\"");
    }
    // The refused extension leaves the two loaded filters in place.
    EXPECT_EQ (set.size(), 2u);
    set.load ("");
    EXPECT_EQ (set.getInfos().name, "");
    // This load changes the name but keeps the filters and their points.
    EXPECT_EQ (set.size(), 2u);
    EXPECT_EQ (set.getNumPoints(), 2u);
    // A legacy failure keeps its text.
    const std::string bad = legacy ("missing.near");
    try
    {
        set.load (bad);
        ADD_FAILURE();
    }
    catch (const olv::Exception& e)
    {
        // The wording differs from the "couldnt find file" of the SOFA name resolution, so the two
        // texts can't be merged.
        EXPECT_EQ (e.getMessage(), "Could not find file \"" + bad + "\"");
    }
}

TEST (NearfieldSets, SetDataRecordsTheNearFieldArchitecture)
{
    Vort::NearfieldCompensationFilters set;
    // One row of six coefficients for each ear, matching the single delay and single position
    // below.
    olv::Matrix<float> left (1, 6, 0.0f), right (1, 6, 0.0f);
    left (0, 0) = right (0, 0) = left (0, 3) = right (0, 3) = 1.0f;
    olv::Vector<float> itds (1, 0.0f);
    olv::Point3Array positions (1);
    // No architecture is passed in, so the value checked next has to come from the set itself.
    set.setData (left, right, itds, positions, 48000.0f, olv::StringDictionary (true));
    EXPECT_EQ (set.getArchitecture(), Vort::Hrtfs::NearfieldCompensationFilter);
}
} // namespace
