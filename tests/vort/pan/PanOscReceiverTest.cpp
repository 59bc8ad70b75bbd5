// Tests of space/pan/PanOSCReceiver.h through the panners' OSC part.

#include "SpyPanner.h"

#include "space/pan/Vbap2DPanning.h"

#include "dsp/common/Exception.h"
#include "dsp/memory/MemoryOutputStream.h"
#include "dsp/osc/OscInputStream.h"
#include "dsp/osc/OscOutputStream.h"
#include "tests/olv/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace Vort;

// Sends text messages to panners and checks three things: whether the message was handled, which
// setters it reached and what state it left. `LogPanner` records setter calls as short strings,
// and `deliver` parses one line and passes it on. The table-driven cases cover single addresses on
// a fresh panner, while the later tests follow stored positions, exceptions, listener posts and
// the saved state. The last ones use a real `Vbap2DPanning`, to replay a state into a second
// panner and to count allocations. Sources and loudspeakers count from 1 in messages and from 0 in
// the code.
constexpr float kTol = 1e-4f; // degrees and metres through float trigonometry

/** A spy that also logs the settings the receiver calls. */
struct LogPanner : pantest::SpyPanner
{
    LogPanner (unsigned numInputs, unsigned numOutputs) : SpyPanner (numInputs, numOutputs) {}

    // The overrides only log and do not call the base class. The source is logged as the
    // zero-based index the receiver passes, so "/source/1/spread 50" becomes "spread 0 50".
    void setSourceSpread (unsigned source, float percent) override { log.push_back ("spread " + std::to_string (source) + " " + num (percent)); }
    // The call is logged even when `acceptHrtf` makes it report failure.
    bool loadHrtf (const olv::String& name) override { log.push_back ("hrtf " + name); return acceptHrtf; }
    void setItdScaling (float v) override { log.push_back ("itdscaling " + num (v)); }
    // Overriding one overload hides the base class's others of the same name; the using
    // declarations below bring them back into scope.
    void setItdType (const InterauralTimeDifference::Type& t) override { log.push_back ("itdtype " + InterauralTimeDifference::typeToString (t)); }
    void setItdLatencyMode (const InterauralTimeDifference::LatencyMode& m) override { log.push_back ("latency " + InterauralTimeDifference::latencyModeToString (m)); }
    void setCrossfadeDuration (float v) override { log.push_back ("crossfade " + num (v)); }
    void setInterpolationTime (float v) override { log.push_back ("interpolation " + num (v)); }
    void setCrossfadeType (const olv::Crossfade::Type& t) override { log.push_back ("crossfadetype " + olv::Crossfade::toString (t)); }
    void setDelayInterpolationMode (const olv::Delay::InterpolationMode& m) override
    {
        log.push_back ("interpolationmode " + olv::Delay::interpolationModeToString (m));
    }
    using Pan::setItdType;
    using Pan::setItdLatencyMode;

    // Rounds to the nearest whole number, with halves away from zero, so the log strings do not
    // depend on float formatting: 25.5 is logged as 26.
    static std::string num (float v) { return std::to_string (static_cast<int> (std::lround (v))); }

    std::vector<std::string> log;
    bool acceptHrtf = true;
    // Changes only the type field, which lets this spy pass for another kind of panner when the
    // state is written.
    void setTypeForTest (Type t) { type = t; }
    // Gives tests access to the receiver so they can register a console listener on it.
    PanOSCReceiver& getOscReceiverForTest() { return oscReceiver; }
};

// Returns the handled flag of one message. Exceptions from the receiver pass through to the
// caller.
bool deliver (Pan& pan, const std::string& line)
{
    int origin = 0;
    return pan.processOscMessage (olv::OSCMessage::fromText (line), origin);
}

olv::Point3 fromAed (float azDeg, float elDeg, float dist)
{
    // Navigation convention: azimuth clockwise from the front (y), elevation up.
    const double az = azDeg * M_PI / 180.0, el = elDeg * M_PI / 180.0;
    // For azimuth 30, elevation 0 and distance 2 this gives x = 2 sin 30 = 1, y = 2 cos 30 = 1.732
    // and z = 0. It is computed in double and narrowed once at the end.
    return olv::Point3 (static_cast<float> (dist * std::sin (az) * std::cos (el)),
                        static_cast<float> (dist * std::cos (az) * std::cos (el)),
                        static_cast<float> (dist * std::sin (el)));
}

void expectNear (const olv::Point3& a, const olv::Point3& b)
{
    EXPECT_NEAR (a.x, b.x, kTol);
    EXPECT_NEAR (a.y, b.y, kTol);
    EXPECT_NEAR (a.z, b.z, kTol);
}

//==============================================================================
struct Case
{
    const char* name;
    std::vector<std::string> lines; // delivered in order; the last one is checked
    bool handled;
    // Exact totals over all the lines of the case, not just the last one.
    int sourceCalls, speakerCalls;
    // The full expected log in call order; an empty list means that none of the logged setters may
    // be called.
    std::vector<std::string> log;
};

class PanOscReceiverCases : public ::testing::TestWithParam<Case> {};

TEST_P (PanOscReceiverCases, HandlesAndCalls)
{
    const Case& c = GetParam();
    // Each case gets its own panner with two sources and two outputs, so 1 and 2 are the valid
    // numbers in the addresses.
    LogPanner pan (2, 2);
    bool handled = false;
    for (const auto& line : c.lines)
        handled = deliver (pan, line);
    EXPECT_EQ (handled, c.handled);
    EXPECT_EQ (static_cast<int> (pan.sourceCalls.size()), c.sourceCalls);
    EXPECT_EQ (pan.speakerCalls, c.speakerCalls);
    EXPECT_EQ (pan.log, c.log);
}

// Some pairs of rows mark a rule. Repeating a source position adds no second call, but repeating a
// loudspeaker position does. Index 0, an index beyond the count and a leading zero are all
// unhandled rather than errors. An unknown crossfade name is still handled and falls back to
// linear, whereas a number in its place is refused. A count equal to the current one is handled
// without a call, and a negative one is unhandled.
const Case cases[] = {
    { "source_moves_once", { "/source/2/aed 30 0 2" }, true, 1, 0, {} },
    { "source_same_again", { "/source/2/aed 30 0 2", "/source/2/aed 30 0 2" }, true, 1, 0, {} },
    { "source_beyond_count", { "/source/3/aed 30 0 2" }, false, 0, 0, {} },
    { "source_zero", { "/source/0/aed 30 0 2" }, false, 0, 0, {} },
    { "source_leading_zero", { "/source/01/aed 30 0 2" }, false, 0, 0, {} },
    { "source_not_prefix_of_10", { "/source/1/aed 30 0 2" }, true, 1, 0, {} },
    { "source_bad_format", { "/source/1/abc 30 0 2" }, false, 0, 0, {} },
    { "source_wrong_count", { "/source/1/aed 30 0" }, false, 0, 0, {} },
    { "source_text_argument", { "/source/1/xyz 1 'a' 0" }, false, 0, 0, {} },
    { "source_deeper_address", { "/source/1/aed/x 30 0 2" }, false, 0, 0, {} },
    { "source_unhandled_stops_search", { "/source/1/number 2" }, false, 0, 0, {} },
    { "source_increment", { "/source/1/azim++ 10" }, true, 1, 0, {} },
    { "source_spread", { "/source/1/spread 50" }, true, 0, 0, { "spread 0 50" } },
    { "source_spread_text", { "/source/1/spread 'wide'" }, false, 0, 0, {} },
    { "speaker_always_updates", { "/speaker/1/xyz 1 1 0", "/speaker/1/xyz 1 1 0" }, true, 0, 2, {} },
    { "speaker_beyond_count", { "/speaker/3/xyz 1 1 0" }, false, 0, 0, {} },
    { "speaker_bad_values", { "/speaker/2/aed 1 2" }, false, 0, 0, {} },
    { "speakers_flat_list", { "/speakers/aed 30 0 1 -30 0 1" }, true, 0, 1, {} },
    { "speakers_partial_point", { "/speakers/aed 30 0 1 -30 0" }, false, 0, 0, {} },
    { "speakers_no_format", { "/speakers 30 0 1 -30 0 1" }, false, 0, 0, {} },
    { "speakers_text", { "/speakers/xy 1 'b'" }, false, 0, 0, {} },
    { "source_count_same", { "/source/number 2" }, true, 0, 0, {} },
    { "speaker_count_same", { "/speaker/number 2" }, true, 0, 0, {} },
    { "source_count_negative", { "/source/number -2" }, false, 0, 0, {} },
    { "hrtf", { "/hrtf 'set.sofa'" }, true, 0, 0, { "hrtf set.sofa" } },
    { "load", { "/load kemar" }, true, 0, 0, { "hrtf kemar" } },
    { "hrtf_number", { "/hrtf 3" }, false, 0, 0, {} },
    { "orientation_three", { "/listener/orientation 0 0 0" }, false, 0, 0, {} },
    { "itd_type", { "/itd/type woodworth" }, true, 0, 0, { "itdtype woodworth" } },
    { "itd_latency", { "/itd/latencymode nolatency" }, true, 0, 0, { "latency nolatency" } },
    { "itd_scaling", { "/itd/scaling 80" }, true, 0, 0, { "itdscaling 80" } },
    { "itd_scaling_text", { "/itd/scaling 'x'" }, false, 0, 0, {} },
    { "crossfade_duration", { "/crossfade/duration 25.5" }, true, 0, 0, { "crossfade 26" } },
    { "interpolation_time", { "/interpolation/time 40" }, true, 0, 0, { "interpolation 40" } },
    { "crossfade_type", { "/crossfade/type cosine" }, true, 0, 0, { "crossfadetype cosine" } },
    { "crossfade_type_unknown", { "/crossfade/type spline" }, true, 0, 0, { "crossfadetype linear" } },
    { "crossfade_type_number", { "/crossfade/type 2" }, false, 0, 0, {} },
    { "interpolation_mode", { "/interpolation/mode lagrange3" }, true, 0, 0, { "interpolationmode lagrange3" } },
    { "interpolation_mode_number", { "/interpolation/mode 1" }, false, 0, 0, {} },
    { "unknown", { "/nothing 1" }, false, 0, 0, {} },
};

INSTANTIATE_TEST_SUITE_P (PanOscReceiver, PanOscReceiverCases, ::testing::ValuesIn (cases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (PanOscReceiver, PositionsAreStored)
{
    LogPanner pan (2, 2);
    ASSERT_TRUE (deliver (pan, "/source/2/aed 30 0 2"));
    expectNear (pan.getSourcePositions()[1], fromAed (30, 0, 2));
    ASSERT_EQ (pan.sourceCalls.size(), 1u);
    EXPECT_EQ (pan.sourceCalls[0].source, 1u);
    // The receiver moves sources without asking for an immediate jump.
    EXPECT_FALSE (pan.sourceCalls[0].immediate);
    // The other source must still be at its start position in front.
    expectNear (pan.getSourcePositions()[0], olv::Point3 (0, 1, 0));

    // Increments start from the stored position.
    ASSERT_TRUE (deliver (pan, "/source/2/azim++ 15"));
    // 30 + 15 = 45 degrees, with the elevation and the distance of 2 kept.
    expectNear (pan.getSourcePositions()[1], fromAed (45, 0, 2));

    ASSERT_TRUE (deliver (pan, "/speaker/2/xyz 1 1 0"));
    // The point is stored as given, not scaled to unit length: its distance stays at the square
    // root of 2.
    expectNear (pan.getSpeakersPositions()[1], olv::Point3 (1, 1, 0));
    // The layout handed to the spy's update must already hold the new point.
    expectNear (pan.lastLayout[1], olv::Point3 (1, 1, 0));

    ASSERT_TRUE (deliver (pan, "/speakers/aed 30 0 1 -30 0 1"));
    expectNear (pan.getSpeakersPositions()[0], fromAed (30, 0, 1));
    expectNear (pan.getSpeakersPositions()[1], fromAed (-30, 0, 1));
}

TEST (PanOscReceiver, MuteTakesOnlyTheIntegerOneAsTrue)
{
    struct Row { const char* line; bool muted; };
    // The rows share one panner and their order matters: each row expecting false follows one that
    // muted the source. This shows that 2 clears the mute and is not merely ignored.
    const Row rows[] = { { "/source/1/mute 1", true }, { "/source/1/mute 2", false }, { "/source/1/mute true", true },
                         { "/source/1/mute false", false }, { "/source/1/mute 1", true }, { "/source/1/mute 0", false } };
    LogPanner pan (2, 2);
    for (const auto& r : rows)
    {
        EXPECT_TRUE (deliver (pan, r.line)) << r.line;
        EXPECT_EQ (pan.isSourceMuted (0), r.muted) << r.line;
        EXPECT_FALSE (pan.isSourceMuted (1));
    }
    // A fractional number is not handled at all, unlike the integer 2.
    EXPECT_FALSE (deliver (pan, "/source/1/mute 1.5"));
}

TEST (PanOscReceiver, CountChangesAndWrongLayoutsThrow)
{
    struct Row { const char* line; const char* error; };
    // The points are counted as triples: three numbers make 1 point and nine make 3, and neither
    // fits two outputs. The expected text only has to occur somewhere in the exception's message.
    const Row rows[] = {
        { "/source/number 3", "cannot change /source/number" },
        { "/speaker/number 1", "cannot change /speaker/number" },
        { "/speakers/aed 30 0 1", "cannot set the loudspeaker positions: 1 points for 2 outputs" },
        { "/speakers/xyz 1 0 0 0 1 0 -1 0 0", "cannot set the loudspeaker positions: 3 points for 2 outputs" },
    };
    for (const auto& r : rows)
    {
        LogPanner pan (2, 2);
        // A copy, so the comparison after the exception is against the old values and not against
        // the panner's own array.
        const auto before = pan.getSpeakersPositions();
        try
        {
            deliver (pan, r.line);
            // Reached only when the call did not throw.
            ADD_FAILURE() << "no exception for " << r.line;
        }
        catch (const olv::Exception& e)
        {
            EXPECT_NE (std::string (e.what()).find (r.error), std::string::npos) << e.what();
        }
        EXPECT_EQ (pan.getSpeakersPositions().size(), 2u);
        EXPECT_EQ (pan.getSpeakersPositions(), before);
        // The refusal must come before any change: the stored layout is the same and the update
        // was never called.
        EXPECT_EQ (pan.speakerCalls, 0);
    }
}

TEST (PanOscReceiver, HrtfPostsOnlyWhenLoaded)
{
    struct Listener : olv::MaxConsoleNotifier::Listener
    {
        void consoleTextPosted (olv::MaxConsoleNotifier&, int&, const olv::String& text) override { posted.push_back (text); }
        std::vector<std::string> posted;
    } listener;
    LogPanner pan (1, 2);
    // The receiver is given the address of a local object, which has to outlive its registration;
    // it is removed again below.
    pan.getOscReceiverForTest().addListener (&listener);
    EXPECT_TRUE (deliver (pan, "/hrtf kemar.sofa"));
    pan.acceptHrtf = false;
    // A failed load still counts as handled. The difference shows only in the listener, which must
    // have one post, from the first load.
    EXPECT_TRUE (deliver (pan, "/load other.sofa"));
    pan.getOscReceiverForTest().removeListener (&listener);
    ASSERT_EQ (listener.posted.size(), 1u);
    EXPECT_NE (listener.posted[0].find ("hrtf loaded from: \"kemar.sofa\""), std::string::npos);
}
} // namespace

namespace
{
using namespace Vort;

TEST (PanOscReceiver, ListenerAddresses)
{
    LogPanner pan (1, 2);
    EXPECT_TRUE (deliver (pan, "/listener/orientation 0 0 0 1"));
    // The fourth number is w, so 0 0 0 1 is the identity rotation.
    EXPECT_EQ (pan.getListenerOrientation().w, 1.0f);
    EXPECT_TRUE (deliver (pan, "/listener/orientation 0.1 0.2 0.3 0.4"));
    // These four numbers have a length of about 0.55, so the exact comparisons also show that the
    // quaternion is stored without being normalised.
    const auto set = pan.getListenerOrientation();
    EXPECT_EQ (set.x, 0.1f);
    EXPECT_EQ (set.y, 0.2f);
    EXPECT_EQ (set.z, 0.3f);
    EXPECT_EQ (set.w, 0.4f);
    // Back to the identity, so that the yaw below is the only rotation in the result.
    EXPECT_TRUE (deliver (pan, "/listener/orientation 0 0 0 1"));
    // Yaw 90 degrees alone: the rotation about the vertical axis by 90 degrees.
    EXPECT_TRUE (deliver (pan, "/listener/yaw 90"));
    const auto q = pan.getListenerOrientation();
    // A quaternion holds half the angle: sin 45 = cos 45 = 0.7071, the square root of 0.5.
    // Absolute values are compared because q and -q describe the same rotation.
    EXPECT_NEAR (std::fabs (q.z), std::sqrt (0.5f), 1e-5f);
    EXPECT_NEAR (std::fabs (q.w), std::sqrt (0.5f), 1e-5f);
    EXPECT_NEAR (q.x, 0.0f, 1e-5f);
    EXPECT_NEAR (q.y, 0.0f, 1e-5f);
    EXPECT_FALSE (deliver (pan, "/listener/yaw 'left'"));
}

std::vector<std::string> stateLines (const Pan& pan)
{
    std::vector<std::string> lines;
    // `rfind` with position 0 tests for a prefix, so lines starting with "/dsp" are dropped. What
    // is kept of the others is the address up to the first space, or the whole line if it has
    // none.
    for (const auto& line : pan.getState().flattened().toTextLines())
        if (line.rfind ("/dsp", 0) != 0)
            lines.push_back (line.substr (0, line.find (' ')));
    return lines;
}

/** The receiver's own part of the state, values included. */
std::vector<std::string> stateLinesWithValues (const Pan& pan)
{
    std::vector<std::string> lines;
    // Uses the same filter as `stateLines` but keeps the whole line, so a comparison covers the
    // arguments too.
    for (const auto& line : pan.getState().flattened().toTextLines())
        if (line.rfind ("/dsp", 0) != 0)
            lines.push_back (line);
    return lines;
}

TEST (PanOscReceiver, StateListsSourcesThenLoudspeakers)
{
    Vbap2DPanning vbap (2, 4);
    // The order is part of the check: the source count, all positions, all mutes, then the
    // loudspeakers in the same manner.
    const std::vector<std::string> expected = { "/source/number", "/source/1/aed", "/source/2/aed", "/source/1/mute",
                                                "/source/2/mute", "/speaker/number", "/speaker/1/aed", "/speaker/2/aed",
                                                "/speaker/3/aed", "/speaker/4/aed" };
    EXPECT_EQ (stateLines (vbap), expected);

    LogPanner hoa (2, 9);
    // With this type the state must stop after the mutes, which are the first five expected lines,
    // although the panner has nine outputs.
    hoa.setTypeForTest (Pan::hoa3d);
    const std::vector<std::string> sourcesOnly (expected.begin(), expected.begin() + 5);
    EXPECT_EQ (stateLines (hoa), sourcesOnly);
}

TEST (PanOscReceiver, StateThroughAPacketRestoresAnotherPanner)
{
    Vbap2DPanning a (2, 4);
    int origin = 0;
    // Moves both sources, mutes one and sets all four loudspeakers, so that the copy has settings
    // to restore.
    for (const char* line : { "/source/1/aed 40 0 2", "/source/2/aed -70 10 1.5", "/source/2/mute 1",
                              "/speakers/aed 45 0 1 135 0 1 -135 0 1 -45 0 1" })
        ASSERT_TRUE (a.processOscMessage (olv::OSCMessage::fromText (line), origin)) << line;

    olv::MemoryOutputStream stream;
    olv::OscOutputStream::writeBundle (stream, a.getState());
    // Writes the state to bytes and parses it back, so the test covers the binary form as well as
    // the message contents.
    const olv::OSCBundle packet = olv::OscInputStream::readPacket (stream.getData(), stream.getDataSize());

    // Must have the same counts as `a`: the state includes "/source/number" and "/speaker/number",
    // and a different count would throw.
    Vbap2DPanning b (2, 4);
    // Held in a named variable so that the elements stay alive while the loop walks over them.
    const olv::OSCBundle flat = packet.flattened();
    for (const auto& element : flat.getElements())
        EXPECT_TRUE (b.processOscMessage (element.getMessage(), origin)) << element.getMessage().toText();

    // Compares the text of both states exactly; the checks below then read the mutes and the
    // loudspeaker points directly.
    EXPECT_EQ (stateLinesWithValues (b), stateLinesWithValues (a));
    EXPECT_TRUE (b.isSourceMuted (1));
    EXPECT_FALSE (b.isSourceMuted (0));
    for (unsigned j = 0; j < 4; ++j)
        expectNear (b.getSpeakersPositions()[j], a.getSpeakersPositions()[j]);
}

TEST (PanOscReceiver, PositionHandlersAllocateNothing)
{
    Vbap2DPanning pan (2, 4);
    const char* lines[] = { "/source/1/aed 30 0 2", "/source/2/xyz 1 1 0", "/source/1/mute 1", "/speaker/2/aed 100 0 1",
                            "/speakers/aed 45 0 1 135 0 1 -135 0 1 -45 0 1" };
    std::vector<olv::OSCMessage> messages;
    for (const char* line : lines)
        messages.push_back (olv::OSCMessage::fromText (line));
    int origin = 0;
    for (const auto& m : messages) // warm this thread's address cache
        ASSERT_TRUE (pan.processOscMessage (m, origin));
    // Moves source 1 away from the position the warm-up gave it. A repeated position is not passed
    // on, so without this step the first message below would be measured without a move.
    ASSERT_TRUE (pan.processOscMessage (olv::OSCMessage::fromText ("/source/1/aed 0 0 1"), origin));
    for (const auto& m : messages)
    {
        // A new counter for each message, so a failure names the one that allocated. The text for
        // that report is built only after the count has been read.
        olvtest::AllocationCounter counter;
        EXPECT_TRUE (pan.processOscMessage (m, origin));
        EXPECT_EQ (counter.count(), 0u) << m.toText();
    }
}
} // namespace
