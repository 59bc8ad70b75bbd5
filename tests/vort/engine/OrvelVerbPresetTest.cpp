// The engine's own preset files read back: every format written from an
// engine far from its defaults loads into a fresh engine of the same shape
// with no error, and the state reads the same; a preset of another shape is
// refused row by row with one error each, the rest applied.

#include "EngineFixture.h"
#include "RecordCompare.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using namespace enginetest;
using Vort::OrvelVerb;

/** Collects the errors an engine posts. */
struct ErrorLog : olv::MaxConsoleNotifier::Listener
{
    std::vector<std::string> errors;
    void consoleTextPosted (olv::MaxConsoleNotifier&, int& level, const olv::String& text) override
    {
        if (level == 2)
            errors.push_back (text);
    }
};

/** A unique scratch folder, removed with its files. */
struct ScratchFolder
{
    ScratchFolder()
    {
        char pattern[] = "/tmp/orvelverb-preset-XXXXXX";
        if (::mkdtemp (pattern) != nullptr)
            path = pattern;
    }
    ~ScratchFolder()
    {
        if (! path.empty())
            std::system (("rm -rf '" + path + "'").c_str());
    }
    std::string path;
};

/** Every value away from its default; automute as given. */
void changeEverything (OrvelVerb& engine, bool automuteOn, float attackSeconds)
{
    engine.setDirectFilterParameters (olv::HLShelfParameters (-1, -2, -3, -4, 100, 9000));
    engine.setRoomFilterParameters (olv::HLShelfParameters (-5, 1, 2, 3, 300, 5000));
    engine.setEarlyFilterParameters (olv::HLShelfParameters (-6, 1, 1, 1, 120, 8000));
    engine.setClusterFilterParameters (olv::HLShelfParameters (-7, 2, 2, 2, 130, 7000));
    engine.setEarlyStart (15.0f);
    engine.setEarlyEnd (50.0f);
    engine.setEarlyDistribution (0.4f);
    engine.setEarlyWidth (12.0f);
    engine.setEarlyShape (0.25f);
    engine.setClusterStart (60.0f);
    engine.setClusterEnd (150.0f);
    engine.setClusterDistribution (0.6f);
    engine.setReverbStart (120.0f);
    engine.setModalDensity (1.3f);
    engine.setReverbParameters (Vort::Reverb::DecayParameters (2.5f, 1.2f, 0.9f, 0.4f, 200.0f, 7000.0f), -3.0f);
    engine.setAirAbsorption (false);
    engine.setAirCutoff (6000.0f);
    engine.setAutoMuteAttack (attackSeconds);
    engine.setAutoMuteActive (automuteOn);
    int origin = 0;
    engine.processOscMessage (olv::OSCMessage::fromText ("/dsp/bypass 1"), origin);
    engine.completeTransitions();
}

std::vector<std::string> stateLines (OrvelVerb& engine)
{
    engine.completeTransitions();
    return engine.getState().flattened().toTextLines();
}

struct PresetCase
{
    const char* name;
    const char* extension;
    bool automuteOn;
    float attackSeconds;
};

void PrintTo (const PresetCase& c, std::ostream* os)
{
    *os << c.name;
}

class OrvelVerbPreset : public ::testing::TestWithParam<PresetCase>
{
};

TEST_P (OrvelVerbPreset, ReadsBackWhatItWrote)
{
    const PresetCase& c = GetParam();
    ScratchFolder folder;
    ASSERT_FALSE (folder.path.empty());
    const std::string path = folder.path + "/state" + c.extension;

    auto source = makeEngine (3, 4, 8);
    changeEverything (*source, c.automuteOn, c.attackSeconds);
    ASSERT_EQ (source->getAnalyzer().active, c.automuteOn);
    ASSERT_TRUE (source->exportPreset (path));

    auto target = makeEngine (3, 4, 8);
    ErrorLog log;
    target->addListener (&log);
    EXPECT_TRUE (target->loadPreset (path, 0));
    target->removeListener (&log);
    EXPECT_TRUE (log.errors.empty()) << log.errors.front();

    EXPECT_EQ (stateLines (*target), stateLines (*source));
    EXPECT_TRUE (sameRecord (target->getParameters(), source->getParameters()));
    EXPECT_EQ (target->getAnalyzer().active, c.automuteOn);
    EXPECT_EQ (target->getAnalyzer().attackSeconds, c.attackSeconds);
}

// Automute off with a time of its own is the pair that used to read back on.
const PresetCase presetCases[] = {
    { "txt", ".txt", false, 5.0f },  { "osc", ".osc", false, 5.0f },  { "xml", ".xml", false, 5.0f },
    { "coll", ".coll", false, 5.0f }, { "txt_automute_on", ".txt", true, 300.0f },
    { "xml_automute_on", ".xml", true, 300.0f },
};

INSTANTIATE_TEST_SUITE_P (Formats, OrvelVerbPreset, ::testing::ValuesIn (presetCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (OrvelVerbPresetShape, AnotherShapeIsRefusedWithOneErrorPerCountAndTheRestApplies)
{
    ScratchFolder folder;
    ASSERT_FALSE (folder.path.empty());
    const std::string path = folder.path + "/wide.txt";
    auto source = makeEngine (3, 4, 16);
    changeEverything (*source, false, 5.0f);
    ASSERT_TRUE (source->exportPreset (path));

    auto target = makeEngine (2, 4, 8);
    ErrorLog log;
    target->addListener (&log);
    EXPECT_FALSE (target->loadPreset (path, 0));
    target->removeListener (&log);
    EXPECT_EQ (log.errors, (std::vector<std::string> { "cannot change /source/number from 2 to 3",
                                                        "cannot change /numinternals from 8 to 16" }));
    EXPECT_EQ (target->getNumSources(), 2u);
    EXPECT_TRUE (sameRecord (target->getParameters(), source->getParameters()));
}

TEST (OrvelVerbPresetShape, AnAttackAloneStillSwitchesAutomuteOn)
{
    // Only the pair the state writes keeps its switch; an attack on its own,
    // replayed or live, switches automute on as it always did.
    auto engine = makeEngine (1, 2, 8);
    ASSERT_FALSE (engine->getAnalyzer().active);
    olv::OSCBundle bundle;
    bundle.addMessage (olv::OSCMessage::fromText ("/dsp/automute/attack 7"));
    EXPECT_TRUE (engine->restoreState (bundle, 0));
    EXPECT_TRUE (engine->getAnalyzer().active);
    EXPECT_EQ (engine->getAnalyzer().attackSeconds, 7.0f);

    olv::OSCBundle pair;
    pair.addMessage (olv::OSCMessage::fromText ("/dsp/automute/active false"));
    pair.addMessage (olv::OSCMessage::fromText ("/dsp/reverb/nothing"));
    pair.addMessage (olv::OSCMessage::fromText ("/dsp/automute/attack 9"));
    engine->restoreState (pair, 0);
    EXPECT_TRUE (engine->getAnalyzer().active); // not adjacent: the attack came last
    EXPECT_EQ (engine->getAnalyzer().attackSeconds, 9.0f);
}
} // namespace
