// The engine's OSC address space: which messages are handled and what they
// change in the record, the 27-element state, its replay and a binary round
// trip through the packet writer and reader. The preset files are in
// OrvelVerbPresetTest.cpp.

#include "EngineFixture.h"
#include "RecordCompare.h"

#include "dsp/memory/MemoryOutputStream.h"
#include "dsp/osc/OscInputStream.h"
#include "dsp/osc/OscOutputStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

namespace
{
using namespace enginetest;
using Vort::OrvelVerb;
using Record = OrvelVerb::Parameters;

// One row of the message table. HandlesTheMessageAndChangesTheRecord sends it alone to a fresh 2 x
// 2 engine with 8 lines, so no row depends on another and their order is free. The count rows do
// depend on that shape: "/source/number 2" is handled there and "/source/number 3" is not.
struct OscCase
{
    const char* text;                        // the message, as OSCMessage::fromText reads it
    bool handled;
    // Edits a copy of the record taken before the message, so a row names just the fields that
    // differ. Null together with handled true means accepted but not visible in the record, as for
    // "/reverb/infinite true"; ReachTheStages looks for that one on the reverb itself.
    std::function<void (Record&)> change;    // what the record gains; null: nothing
};

// Record values expected after each message (relative to the defaults).
const OscCase oscCases[] = {
    { "/reverb/gain -6", true, [] (Record& r) { r.reverbGain = -6.0f; } },
    { "/reverb/gain -6 2", false, nullptr },
    { "/reverb/gain", false, nullptr },
    { "/reverb/tr0 0.01", true, [] (Record& r) { r.tr0 = 0.01f; } },
    { "/reverb/trl 1.5", true, [] (Record& r) { r.trl = 1.5f; } },
    { "/reverb/trm 0.8", true, [] (Record& r) { r.trm = 0.8f; } },
    { "/reverb/trh 0.25", true, [] (Record& r) { r.trh = 0.25f; } },
    { "/reverb/fl 300", true, [] (Record& r) { r.fl = 300.0f; } },
    { "/reverb/fh 6000", true, [] (Record& r) { r.fh = 6000.0f; } },
    { "/reverb/air 2", true, [] (Record& r) { r.airAbsorption = false; } },
    { "/reverb/air/enable false", true, [] (Record& r) { r.airAbsorption = false; } },
    { "/reverb/air 0.5", false, nullptr },
    { "/reverb/air/cutoff 5000", true, nullptr },
    { "/reverb/infinite true", true, nullptr },
    { "/early/min 25", true, [] (Record& r) { r.early.start = 25.0f; } },
    { "/early/max 45", true, [] (Record& r) { r.early.end = 45.0f; } },
    { "/early/distr 0.3", true, [] (Record& r) { r.early.distribution = 0.3f; } },
    { "/cluster/min 50", true, [] (Record& r) { r.cluster.start = 50.0f; } },
    { "/cluster/max 120", true, [] (Record& r) { r.cluster.end = 120.0f; } },
    { "/cluster/distr 0.7", true, [] (Record& r) { r.cluster.distribution = 0.7f; } },
    { "/reverb/min 100", true, [] (Record& r) { r.reverbStart = 100.0f; } },
    { "/reverb/density 1.5", true, [] (Record& r) { r.modalDensity = 1.5f; } },
    { "/direct/filter/params 0 -3 0 3 200 6000", true,
      [] (Record& r) { r.direct = olv::HLShelfParameters (0, -3, 0, 3, 200, 6000); } },
    { "/direct/filter/params 0 -3 0 3 200", false, nullptr },
    { "/direct/filter/G0 -10", true, nullptr },
    { "/room/filter/params -2 1 2 3 300 5000", true,
      [] (Record& r) { r.room = olv::HLShelfParameters (-2, 1, 2, 3, 300, 5000); } },
    { "/early/filter/params -4 1 0 -1 150 7000", true,
      [] (Record& r) { r.early.filter = olv::HLShelfParameters (-4, 1, 0, -1, 150, 7000); } },
    { "/cluster/filter/params -5 0 1 0 400 9000", true,
      [] (Record& r) { r.cluster.filter = olv::HLShelfParameters (-5, 0, 1, 0, 400, 9000); } },
    { "/cluster/filter/fh 100", true, nullptr },
    { "/viewer/zoom 2 3", true, nullptr },
    { "/viewer", true, nullptr },
    { "/reverb/room/size 12", true, nullptr },
    { "/early/width 10", true, [] (Record& r) { r.early.width = 10.0f; } },
    { "/early/shape 0.2", true, [] (Record& r) { r.early.shape = 0.2f; } },
    { "/early/width NaN", false, nullptr },
    // The counts of a 2 x 2 engine with 8 lines pass; others are refused.
    { "/source/number 2", true, nullptr },
    { "/speaker/number 2", true, nullptr },
    { "/numinternals 8", true, nullptr },
    { "/source/number 3", false, nullptr },
    { "/speaker/number 1", false, nullptr },
    { "/numinternals 16", false, nullptr },
    { "/numinternals 8.5", false, nullptr },
    { "/reverb 1", false, nullptr },
    { "/reverb/room 1", false, nullptr },
    { "/direct 0 0 0 0 250 4000", false, nullptr },
    { "/direct/filter/params/more 0 0 0 0 250 4000", false, nullptr },
    { "/nothing/here 1", false, nullptr },
    { "/dsp/mute 1", true, nullptr },
};

class OrvelVerbOsc : public ::testing::TestWithParam<OscCase>
{
};

TEST_P (OrvelVerbOsc, HandlesTheMessageAndChangesTheRecord)
{
    const OscCase& c = GetParam();
    auto engine = makeEngine (2, 2, 8);
    // The copy must be taken before the message is sent. Taken afterwards, it would already hold
    // whatever the message did, and a wrong change would compare equal.
    Record expected = engine->getParameters();
    // An empty std::function throws when called, so rows with a null change skip this and expect
    // the record exactly as it was.
    if (c.change)
        c.change (expected);
    int origin = 0;
    // EXPECT rather than ASSERT, so the record is compared even when the return value is wrong.
    // For a refused message both halves matter: it returns false and also leaves no partial change
    // behind.
    EXPECT_EQ (engine->processOscMessage (olv::OSCMessage::fromText (c.text), origin), c.handled) << c.text;
    EXPECT_TRUE (sameRecord (engine->getParameters(), expected)) << c.text;
}

// gtest wants test names that are unique and free of punctuation, so other characters become '_'
// and the row index is appended, which keeps two texts apart that map to the same name. Row 0,
// "/reverb/gain -6", becomes "_reverb_gain__6_0".
INSTANTIATE_TEST_SUITE_P (Table, OrvelVerbOsc, ::testing::ValuesIn (oscCases),
                          [] (const auto& info)
                          {
                              std::string name;
                              for (const char* p = info.param.text; *p != '\0'; ++p)
                                  name += std::isalnum ((unsigned char) *p) ? *p : '_';
                              return name + "_" + std::to_string (info.index);
                          });

// Follows messages past the record into the reverb stage, which is the only place where the
// infinite switch and the air cutoff can be seen: their table rows leave the record untouched.
TEST (OrvelVerbOscEffects, ReachTheStages)
{
    auto engine = makeEngine (2, 2, 8);
    int origin = 0;
    for (const char* text : { "/reverb/infinite true", "/reverb/air/cutoff 5000", "/reverb/air 1", "/reverb/tr0 0.01",
                              "/direct/filter/params 0 -3 0 3 200 6000" })
        ASSERT_TRUE (engine->processOscMessage (olv::OSCMessage::fromText (text), origin)) << text;
    // Ends what the messages started, so the checks below do not depend on how far a transition
    // has got.
    engine->completeTransitions();
    EXPECT_TRUE (engine->getReverb().isInfinite());
    EXPECT_TRUE (engine->getReverb().isAirEnabled());
    EXPECT_NEAR (engine->getReverb().getAirFrequency(), 5000.0f, 1e-2);
    // Stored as given, while the late stage keeps its own lower limit of 0.1 s.
    EXPECT_EQ (engine->getParameters().tr0, 0.01f);
    EXPECT_EQ (engine->getReverb().getDecayParameters().tr0, 0.1f);

    // A switch: the integer 1 or true is on, any other integer off.
    for (const auto& [text, on] : { std::pair<const char*, bool> { "/reverb/air 2", false },
                                    { "/reverb/air 1", true }, { "/reverb/air/enable 0", false },
                                    { "/reverb/air/enable true", true } })
    {
        // The four messages run on one engine and expect off, on, off, on, starting from the air
        // switch left on above. Each must therefore flip the switch, and a message that is
        // accepted but ignored fails here.
        ASSERT_TRUE (engine->processOscMessage (olv::OSCMessage::fromText (text), origin)) << text;
        engine->completeTransitions();
        EXPECT_EQ (engine->getParameters().airAbsorption, on) << text;
        EXPECT_EQ (engine->getReverb().isAirEnabled(), on) << text;
    }
}

//==============================================================================
TEST (OrvelVerbState, HoldsTheTwentySevenElementsInOrder)
{
    // Three different counts, so that source, speaker and internal rows swapped in the state
    // cannot pass. The early and cluster filters and the start and end times are not set below, so
    // their rows check the defaults.
    auto engine = makeEngine (3, 4, 8);
    engine->setDirectFilterParameters (olv::HLShelfParameters (-1, -2, -3, -4, 100, 9000));
    engine->setRoomFilterParameters (olv::HLShelfParameters (-5, 1, 2, 3, 300, 5000));
    engine->setEarlyWidth (12.0f);
    engine->setEarlyShape (0.25f);
    engine->setReverbParameters (Vort::Reverb::DecayParameters (2.5f, 1.2f, 0.9f, 0.4f, 200.0f, 7000.0f), -3.0f);
    engine->setAirAbsorption (false);
    engine->setAirCutoff (6000.0f);
    engine->setInfinite (true);
    engine->completeTransitions();

    const olv::OSCBundle state = engine->getState();
    // In OSC the time tag 1 means "immediately".
    EXPECT_EQ (state.getTimeTag(), 1u);
    ASSERT_EQ (state.size(), 27u);
    // Element 0 is a nested bundle that begins with the sample rate, while elements 1 to 26 are
    // plain messages. That is why the loop below starts at 1 and compares element i with
    // expected[i - 1].
    ASSERT_TRUE (state[0].isBundle());
    EXPECT_EQ (state[0].getBundle()[0].getMessage().getAddressText(), "/dsp/samplerate");

    const char* const expected[] = {
        "/direct/filter/params -1 -2 -3 -4 100 9000", "/room/filter/params -5 1 2 3 300 5000",
        "/early/filter/params 0 0 0 0 250 4000", "/cluster/filter/params 0 0 0 0 250 4000",
        "/source/number 3", "/speaker/number 4", "/numinternals 8", "/early/min 22.22", "/early/max 39.71",
        "/early/distr 0.5", "/early/width 12", "/early/shape 0.25", "/cluster/min 42.47", "/cluster/max 105.64",
        "/cluster/distr 0.5", "/reverb/gain -3", "/reverb/tr0 2.5", "/reverb/trl 1.2", "/reverb/trm 0.9",
        "/reverb/trh 0.4", "/reverb/fl 200", "/reverb/fh 7000", "/reverb/min 95.37", "/reverb/density 0.86",
        "/reverb/air/enable", "/reverb/air/cutoff 6000",
    };
    for (unsigned i = 1; i < 27; ++i)
    {
        ASSERT_TRUE (state[i].isMessage()) << i;
        const olv::OSCMessage& m = state[i].getMessage();
        const olv::OSCMessage reference = olv::OSCMessage::fromText (expected[i - 1]);
        EXPECT_EQ (m.getAddressText(), reference.getAddressText()) << i;
        // Element 25 is the air switch, whose off state is carried by the OSC type tag F alone.
        // Its expected text has no argument to compare with, so the tag is checked here and the
        // general comparison skipped.
        if (i == 25)
        {
            ASSERT_EQ (m.getNumArguments(), 1u);
            EXPECT_EQ (m[0].getType(), 'F');
            continue;
        }
        // Elements 5 to 7 are the source, speaker and internal counts. They are read through
        // getFloat below like the others, so the type tag is what tells an integer 3 from a float
        // 3.
        const bool integer = i >= 5 && i <= 7;
        ASSERT_EQ (m.getNumArguments(), reference.getNumArguments()) << m.toText();
        for (size_t a = 0; a < m.getNumArguments(); ++a)
        {
            EXPECT_EQ (m[a].getType(), integer ? 'i' : 'f') << m.toText();
            // The tolerance is relative, with a small floor for expected zeros: about 0.022 for
            // 22.22, but 1e-6 for a filter gain of 0.
            EXPECT_NEAR (m[a].getFloat(), reference[a].getFloat(), 1e-3 * std::fabs (reference[a].getFloat()) + 1e-6)
                << m.toText();
        }
    }
}

/** Replays every message of a state (nested bundles flattened) and returns the unhandled addresses. */
std::multiset<std::string> replay (OrvelVerb& engine, const olv::OSCBundle& state)
{
    // A multiset keeps repeats, so an address refused twice is listed twice. An empty result means
    // that every message was handled.
    std::multiset<std::string> unhandled;
    int origin = 0;
    // Flattening comes first because the state's first element is a bundle, and processOscMessage
    // takes single messages.
    const olv::OSCBundle flat = state.flattened();
    for (const auto& element : flat.getElements())
        if (! engine.processOscMessage (element.getMessage(), origin))
            unhandled.insert (element.getMessage().getAddressText());
    return unhandled;
}

// Moves the values away from their defaults, for example the distributions to 0.4 and 0.6 from
// 0.5, so that one lost on the way shows up as a difference from a fresh engine. It completes no
// transition; the callers do that before they read the state.
void changeEverything (OrvelVerb& engine)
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
}

TEST (OrvelVerbState, ReplayRestoresEveryValueAndHandlesEveryRow)
{
    // Source and target need the same shape, since the state includes the three counts and an
    // engine refuses counts other than its own.
    auto source = makeEngine (2, 2, 8);
    changeEverything (*source);
    source->completeTransitions();

    auto target = makeEngine (2, 2, 8);
    EXPECT_TRUE (replay (*target, source->getState()).empty());
    EXPECT_TRUE (sameRecord (target->getParameters(), source->getParameters()));
    target->completeTransitions();
    // The air cutoff is not part of the record, so sameRecord cannot show whether it was restored.
    // The delay comparisons likewise check that the times and the density reached the stages, not
    // just the record.
    EXPECT_NEAR (target->getReverb().getAirFrequency(), 6000.0f, 1e-2);
    EXPECT_EQ (target->getReverb().getDelays(), source->getReverb().getDelays());
    EXPECT_EQ (target->getCluster().getDelays(), source->getCluster().getDelays());
}

// Checks the packet twice: message by message as text, which names the row that differs, and then
// by replaying it into a fresh engine, which compares the resulting values.
TEST (OrvelVerbState, SurvivesABinaryRoundTrip)
{
    auto source = makeEngine (2, 2, 8);
    changeEverything (*source);
    source->completeTransitions();
    const olv::OSCBundle state = source->getState();

    olv::MemoryOutputStream stream;
    ASSERT_TRUE (olv::OscOutputStream::writeBundle (stream, state));
    const olv::OSCBundle packet = olv::OscInputStream::readPacket (stream.getData(), stream.getDataSize());

    const olv::OSCBundle a = state.flattened(), b = packet.flattened();
    // The sizes must agree before the loop, which indexes both lists by the length of the first.
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ (b[i].getMessage().toText(), a[i].getMessage().toText());

    auto target = makeEngine (2, 2, 8);
    EXPECT_TRUE (replay (*target, packet).empty());
    EXPECT_TRUE (sameRecord (target->getParameters(), source->getParameters()));
}

} // namespace

namespace
{
// Messages of the pending bundle are handled on the audio thread at the start
// of a block, which already holds the engine lock: they apply directly and
// take effect in that block.
TEST (OrvelVerbOscEffects, PendingMessagesApplyAtBlockStart)
{
    auto engine = makeEngine (1, 2, 8);
    olv::OSCBundle bundle;
    for (const char* text : { "/reverb/infinite true", "/early/min 30", "/reverb/gain -6",
                              "/direct/filter/params -3 0 0 0 250 4000" })
        bundle.addMessage (olv::OSCMessage::fromText (text));
    // Posting only queues the bundle. The gain check that follows would fail if the messages were
    // applied here, on the calling thread.
    engine->postToPendingBundle (bundle);
    EXPECT_EQ (engine->getParameters().reverbGain, 0.0f); // nothing before the block

    // No completeTransitions() follows this run, so the values below, the stage's own tap delays
    // included, must have arrived through the processing alone.
    olvtest::runBlocks (*engine, constantOn (1, 0, 64));
    EXPECT_EQ (engine->getParameters().reverbGain, -6.0f);
    EXPECT_EQ (engine->getParameters().direct.G0, -3.0f);
    EXPECT_EQ (engine->getParameters().early.start, 30.0f);
    EXPECT_TRUE (engine->getReverb().isInfinite());
    const olv::Vector<float> d = engine->getEarly().getTapDelays();
    // The shortest early tap lies at the early start, so "/early/min 30" must bring the smallest
    // delay to 30 ms.
    EXPECT_NEAR (*std::min_element (d.begin(), d.end()), 30.0f, 1e-3);
}
} // namespace
