// Tests of space/pan/Pan.h and space/pan/NullPanning.h.

#include "SpyPanner.h"

#include "space/pan/NullPanning.h"

#include "dsp/common/Exception.h"
#include "dsp/geometry/Angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace Vort;
using pantest::SpyPanner;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST (PanBase, NewPannerHoldsTheDefaults)
{
    // Different counts for sources and loudspeakers make a mix-up of the two visible in the sizes
    // below.
    SpyPanner pan (3, 4);
    ASSERT_EQ (pan.getSourcePositions().size(), 3u);
    ASSERT_EQ (pan.getSpeakersPositions().size(), 4u);
    // A new source stands one unit straight ahead, whereas loudspeakers stay at the origin until a
    // layout is set.
    for (const auto& p : pan.getSourcePositions())
        EXPECT_EQ (p, olv::Point3 (0, 1, 0));
    for (const auto& p : pan.getSpeakersPositions())
        EXPECT_EQ (p, olv::Point3 (0, 0, 0));
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_FALSE (pan.isSourceMuted (i));
    EXPECT_EQ (pan.getType(), Pan::null);
    EXPECT_EQ (pan.getSubType(), Pan::direct);
    EXPECT_EQ (pan.getTypeName(), "null");
    EXPECT_EQ (pan.getSubTypeName(), "direct");

    // The getters of the base.
    EXPECT_EQ (pan.getInterpolationTime(), 0.0f);
    EXPECT_EQ (pan.getItdScaling(), 100.0f);
    EXPECT_EQ (pan.getNormalization(), olv::Ambisonics::Normalization::SN3D);
    // Comparing addresses shows that the getter refers to the shared default object and not to an
    // equal copy.
    EXPECT_EQ (&pan.getHrtfInfos(), &HrtfInfos::getDefault());
    EXPECT_EQ (pan.getItdType(), InterauralTimeDifference::measurement);
    EXPECT_EQ (pan.getItdTypeName(), "measurement");
    EXPECT_EQ (pan.getItdLatencyMode(), InterauralTimeDifference::fixedlatency);
    EXPECT_EQ (pan.getItdLatencyModeName(), "fixedlatency");
    EXPECT_EQ (pan.getCrossfadeDuration(), 0.0f);
    EXPECT_EQ (pan.getListenerPosition(), olv::Point3 (0, 0, 0));
    EXPECT_FALSE (pan.isAmplitudePanning());
    EXPECT_FALSE (pan.loadHrtf ("kemar"));
    EXPECT_EQ (pan.getLatency(), 0u);
    // Building the panner reports neither source moves nor a layout to the spy, so the counts in
    // the other tests start from zero.
    EXPECT_TRUE (pan.sourceCalls.empty());
    EXPECT_EQ (pan.speakerCalls, 0);
}

TEST (PanBase, SetSourcePositionSkipsEqualPositionsUnlessForced)
{
    struct Case { const char* name; olv::Point3 position; bool force; bool immediate; bool expectCall; };
    // The comparison is exact: a move of 1e-7 counts as a change, while -0.0 equals 0.0 in
    // floating point and is skipped. Force overrides the comparison, and the immediate flag is
    // expected to arrive unchanged.
    const Case cases[] = {
        { "equal", { 0, 1, 0 }, false, false, false },
        { "equalForced", { 0, 1, 0 }, true, false, true },
        { "moved", { 0, 1, 1e-7f }, false, true, true },
        { "negativeZeroIsEqual", { -0.0f, 1, 0 }, false, false, false },
    };
    for (const auto& c : cases)
    {
        // A fresh panner for each case keeps source 1 at its default (0, 1, 0), on which the equal
        // rows rely.
        SpyPanner pan (2, 2);
        pan.setSourcePosition (1, c.position, c.immediate, c.force);
        ASSERT_EQ (pan.sourceCalls.size(), c.expectCall ? 1u : 0u) << c.name;
        if (c.expectCall)
        {
            EXPECT_EQ (pan.sourceCalls[0].source, 1u) << c.name;
            EXPECT_EQ (pan.sourceCalls[0].position, c.position) << c.name;
            EXPECT_EQ (pan.sourceCalls[0].immediate, c.immediate) << c.name;
            EXPECT_EQ (pan.getSourcePositions()[1], c.position) << c.name;
        }
    }

    // The three-argument form is never immediate.
    SpyPanner pan (1, 2);
    // The first call moves the source away from its default, the second repeats the position and
    // is skipped, and the third is forced, which makes two recorded calls. Index 1 below is
    // therefore the forced one.
    pan.setSourcePosition (0, olv::Point3 (1, 0, 0), false);
    pan.setSourcePosition (0, olv::Point3 (1, 0, 0), false);
    pan.setSourcePosition (0, olv::Point3 (1, 0, 0), true);
    ASSERT_EQ (pan.sourceCalls.size(), 2u);
    EXPECT_FALSE (pan.sourceCalls[1].immediate);
}

TEST (PanBase, SetSpeakersPositionsAlwaysUpdatesAndRefusesBadLayouts)
{
    SpyPanner pan (1, 3);
    olv::Point3Array layout (3);
    layout[0] = olv::Point3 (1, 0, 0);
    pan.setSpeakersPositions (layout);
    pan.setSpeakersPositions (layout);
    // Unlike sources, an identical layout is passed on again, so two calls are counted.
    EXPECT_EQ (pan.speakerCalls, 2);
    EXPECT_EQ (pan.lastLayout[0], olv::Point3 (1, 0, 0));
    EXPECT_EQ (pan.getSpeakersPositions()[0], olv::Point3 (1, 0, 0));

    struct Case { const char* name; olv::Point3Array layout; const char* message; };
    olv::Point3Array withNaN (3);
    withNaN[2] = olv::Point3 (0, kNaN, 0);
    olv::Point3Array withInf (3);
    withInf[1] = olv::Point3 (kInf, 0, 0);
    const Case cases[] = {
        { "tooFew", olv::Point3Array (2), "cannot set the loudspeaker positions: 2 points for 3 outputs" },
        { "tooMany", olv::Point3Array (4), "cannot set the loudspeaker positions: 4 points for 3 outputs" },
        { "nan", withNaN, "loudspeaker position is not finite" },
        { "inf", withInf, "loudspeaker position is not finite" },
    };
    for (const auto& c : cases)
    {
        try
        {
            pan.setSpeakersPositions (c.layout);
            // Reached only when nothing was thrown; without it a layout that is accepted by
            // mistake would pass unnoticed.
            ADD_FAILURE() << c.name;
        }
        catch (const olv::Exception& e)
        {
            EXPECT_EQ (e.getMessage(), c.message) << c.name;
        }
        // A refused layout is turned down before it is stored or passed on: the count stays at the
        // two calls made above and the first loudspeaker keeps its place.
        EXPECT_EQ (pan.speakerCalls, 2) << c.name;
        EXPECT_EQ (pan.getSpeakersPositions().size(), 3u) << c.name;
        EXPECT_EQ (pan.getSpeakersPositions()[0], olv::Point3 (1, 0, 0)) << c.name;
    }

    // A rejection by the panner passes to the caller; the positions stay stored.
    pan.rejectLayouts = true;
    olv::Point3Array other (3);
    other[1] = olv::Point3 (0, 2, 0);
    EXPECT_THROW (pan.setSpeakersPositions (other), olv::Exception);
    // The spy was called, hence the third count, and the new position can be read back. The layout
    // is stored before the panner sees it and is not rolled back, so a caller that catches the
    // exception must not assume that the old positions are still there.
    EXPECT_EQ (pan.speakerCalls, 3);
    EXPECT_EQ (pan.getSpeakersPositions()[1], olv::Point3 (0, 2, 0));
}

TEST (PanBase, NonFiniteSettingsThrowAndChangeNothing)
{
    // The largest float is about 3.4e38. For -2e19 the square alone, 4e38, is too large; for
    // 1.1e19 each square is 1.21e38 and still fits, but the sum of three, 3.63e38, does not. A
    // check of single coordinates would let both through.
    SpyPanner pan (2, 2);
    struct Case { const char* name; olv::Point3 position; };
    // Finite coordinates whose squared length overflows single precision too.
    const Case cases[] = { { "nanX", { kNaN, 0, 0 } },          { "infY", { 0, kInf, 0 } },
                           { "negInfZ", { 0, 0, -kInf } },       { "hugeXyz", { 3.4e38f, 3.4e38f, 3.4e38f } },
                           { "hugeNegativeX", { -2e19f, 0, 0 } }, { "sumOverflows", { 1.1e19f, 1.1e19f, 1.1e19f } } };
    for (const auto& c : cases)
    {
        try
        {
            // Force rules out the skip for equal positions, so the exception must come from the
            // check of the values.
            pan.setSourcePosition (0, c.position, false, true);
            ADD_FAILURE() << c.name;
        }
        catch (const olv::Exception& e)
        {
            EXPECT_EQ (e.getMessage(), "source position is not finite") << c.name;
        }
    }
    // The check runs before the position is stored and before the panner is told, so a refused
    // source stays at its default.
    EXPECT_TRUE (pan.sourceCalls.empty());
    EXPECT_EQ (pan.getSourcePositions()[0], olv::Point3 (0, 1, 0));

    try
    {
        // The scalar settings are checked too, each with its own message; NaN is tried on one and
        // infinity on the other.
        pan.setSourceSpread (0, kNaN);
        ADD_FAILURE();
    }
    catch (const olv::Exception& e)
    {
        EXPECT_EQ (e.getMessage(), "spread is not finite");
    }
    try
    {
        pan.setInterpolationTime (kInf);
        ADD_FAILURE();
    }
    catch (const olv::Exception& e)
    {
        EXPECT_EQ (e.getMessage(), "interpolation time is not finite");
    }
}

TEST (PanBase, RefreshAllSourcesVisitsEverySourceInOrder)
{
    SpyPanner pan (3, 2);
    // Source 2 is moved with the immediate flag set, then the record is cleared, so that what
    // follows comes from the refresh alone.
    pan.setSourcePosition (2, olv::Point3 (1, 2, 3), true, false);
    pan.sourceCalls.clear();
    pan.refreshAllSources();
    ASSERT_EQ (pan.sourceCalls.size(), 3u);
    for (unsigned i = 0; i < 3; ++i)
    {
        EXPECT_EQ (pan.sourceCalls[i].source, i);
        // The refresh is never immediate, even for source 2, whose last move was. It goes by index
        // and passes on the stored positions.
        EXPECT_FALSE (pan.sourceCalls[i].immediate);
    }
    EXPECT_EQ (pan.sourceCalls[2].position, olv::Point3 (1, 2, 3));
}

TEST (PanBase, ListenerAnglesReplaceOneAngleEach)
{
    SpyPanner pan (1, 2);
    // The setters take degrees, while toYawPitchRoll gives radians.
    pan.setListenerYaw (90.0f);
    auto a = pan.getListenerOrientation().toYawPitchRoll();
    EXPECT_NEAR (a.yaw, M_PI / 2, 1e-5);
    EXPECT_NEAR (a.pitch, 0.0, 1e-5);
    EXPECT_NEAR (a.roll, 0.0, 1e-5);
    pan.setListenerPitch (10.0f);
    a = pan.getListenerOrientation().toYawPitchRoll();
    // The yaw must survive a change of pitch, and both must survive the roll below. The tolerance
    // is wider from here on, as rounding adds up when one angle is replaced in an orientation that
    // is already turned.
    EXPECT_NEAR (a.yaw, M_PI / 2, 1e-4);
    EXPECT_NEAR (a.pitch, 10.0 * M_PI / 180, 1e-4);
    pan.setListenerRoll (-20.0f);
    a = pan.getListenerOrientation().toYawPitchRoll();
    EXPECT_NEAR (a.yaw, M_PI / 2, 1e-4);
    EXPECT_NEAR (a.pitch, 10.0 * M_PI / 180, 1e-4);
    EXPECT_NEAR (a.roll, -20.0 * M_PI / 180, 1e-4);
}

TEST (PanBase, InfoLinesAndNames)
{
    NullPanning pan (1, 2);
    // The old entry must be gone afterwards: getInfoLines replaces the content of the vector and
    // does not append to it.
    std::vector<std::string> lines { "stale" };
    pan.getInfoLines (lines);
    EXPECT_EQ (lines, (std::vector<std::string> { "panning type : null", "panning subtype : direct" }));

    const char* types[] = { "binaural", "xy",       "ms",       "ab",    "stereopan", "surround",   "panr",
                            "angular",  "vbap2d",   "vbip2d",   "vbap",  "vbip",      "dbap",       "dbap3d",
                            "bformat",  "hoa2d",    "hoa3d",    "vdbap", "nfchoa2d",  "nfchoa3d",   "spcap",
                            "knn",      "subwoofers", "aep2d",  "aep3d", "null" };
    // The index in the table is the enumeration value, so inserting or reordering a type breaks
    // this loop. Values on either side of the range give "null", the same text as value 25.
    for (int v = 0; v <= 25; ++v)
        EXPECT_EQ (Pan::typeToString ((Pan::Type) v), types[v]) << v;
    EXPECT_EQ (Pan::typeToString ((Pan::Type) 26), "null");
    EXPECT_EQ (Pan::typeToString ((Pan::Type) -1), "null");
    const char* subTypes[] = { "direct", "early", "diffuse", "nearfield", "sphericalheadmodel", "snowmanmodel",
                               "continuous" };
    for (int v = 0; v <= 6; ++v)
        EXPECT_EQ (Pan::subTypeToString ((Pan::SubType) v), subTypes[v]) << v;
    // An unknown subtype is also written as "null", although no subtype has that name.
    EXPECT_EQ (Pan::subTypeToString ((Pan::SubType) 7), "null");
}

TEST (PanBase, ItdNamesConvertBothWays)
{
    using Itd = InterauralTimeDifference;
    struct Case { const char* text; Itd::Type expected; };
    // Matching ignores case, several spellings lead to the same type, and an unknown text such as
    // "foo" gives measurement.
    const Case cases[] = {
        { "LARCHERJOT", Itd::larcherjot }, { "NoITD", Itd::none },        { "none", Itd::none },
        { "woodworth3D", Itd::larcherjot }, { "foo", Itd::measurement },   { "SphericalHeadBasicModel", Itd::basic },
        { "woodworthmodel", Itd::woodworth }, { "ITDFromMeasurement", Itd::measurement }, { "SaviojaModel", Itd::savioja },
        { "MILLER", Itd::miller },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Itd::typeFromString (c.text), c.expected) << c.text;
    for (int v = 0; v <= 6; ++v)
        EXPECT_EQ (Itd::typeFromString (Itd::typeToString ((Itd::Type) v)), v) << v;

    EXPECT_EQ (Itd::latencyModeFromString ("NoLatency"), Itd::nolatency);
    EXPECT_EQ (Itd::latencyModeFromString ("other"), Itd::fixedlatency);
    EXPECT_EQ (Itd::latencyModeToString (Itd::nolatency), "nolatency");
    // An unknown mode is still written as "fixedlatency", although computeDelays gives 0 on both
    // ears for it, not the fixed latency.
    EXPECT_EQ (Itd::latencyModeToString ((Itd::LatencyMode) 5), "fixedlatency");

    Itd itd;
    EXPECT_EQ (itd.getType(), Itd::measurement);
    EXPECT_EQ (itd.getLatencyMode(), Itd::fixedlatency);
    // The closed forms of the ITD model tests use the same radius for their expected values.
    EXPECT_FLOAT_EQ (itd.getHeadRadius(), 0.0875f);
}

TEST (PanBase, ByNameSettersReachTheEnumerationForms)
{
    NullPanning null (1, 2);
    EXPECT_EQ (null.getDelayInterpolationMode(), olv::Delay::allpass);
    EXPECT_EQ (null.getDelayInterpolationModeName(), "allpass");
    EXPECT_EQ (null.getCrossfadeType(), olv::Crossfade::linear);
    EXPECT_EQ (null.getCrossfadeTypeName(), "linear");
    null.setCrossfadeTypeByName ("cosine"); // accepted and ignored
    EXPECT_EQ (null.getCrossfadeType(), olv::Crossfade::linear);

    SpyPanner pan (1, 2);
    // One name goes to both setters, so a name known to one is unknown to the other and shows its
    // fallback, linear.
    struct Case { const char* name; olv::Crossfade::Type crossfade; olv::Delay::InterpolationMode mode; };
    const Case cases[] = {
        { "COSINE", olv::Crossfade::cosine, olv::Delay::linear },
        { "squarecosine", olv::Crossfade::squareCosine, olv::Delay::linear },
        { "Lagrange3", olv::Crossfade::linear, olv::Delay::lagrange3 },
        { "nonsense", olv::Crossfade::linear, olv::Delay::linear },
    };
    // The panner is shared by the cases on purpose: "Lagrange3" takes the crossfade from
    // squareCosine back to linear, and "nonsense" does the same to the lagrange3 delay. An unknown
    // name thus resets the setting and does not leave the old one in place.
    for (const auto& c : cases)
    {
        pan.setCrossfadeTypeByName (c.name);
        pan.setDelayInterpolationModeByName (c.name);
        EXPECT_EQ (pan.getCrossfadeType(), c.crossfade) << c.name;
        EXPECT_EQ (pan.getDelayInterpolationMode(), c.mode) << c.name;
    }
}

TEST (PanBase, NullPanningSparesUnconnectedOutputs)
{
    NullPanning pan (2, 3);
    const short connections[] = { 1, 1, 1, 0, 1 }; // two inlets, outlets 0 and 2 connected
    pan.setConnections (connections);
    // The outputs start at 5 so that a write of zeros can be told from no write.
    std::vector<std::vector<float>> outs (3, std::vector<float> (8, 5.0f));
    std::vector<std::vector<float>> ins (2, std::vector<float> (8, 1.0f));
    float* out[] = { outs[0].data(), outs[1].data(), outs[2].data() };
    float* in[] = { ins[0].data(), ins[1].data() };

    // Accumulating silence must leave the buffers as they are. It is tested before process, which
    // overwrites the fives in the connected outputs.
    pan.processAccumulate (out, in, 8);
    for (const auto& o : outs)
        for (float v : o)
            EXPECT_EQ (v, 5.0f);

    pan.process (out, in, 8);
    for (float v : outs[0])
        EXPECT_EQ (v, 0.0f);
    // Output 1 has a 0 in the connection list and must not be written at all, not even with
    // silence. The list holds the inlets first, so this output is entry 2 + 1.
    for (float v : outs[1])
        EXPECT_EQ (v, 5.0f);
    for (float v : outs[2])
        EXPECT_EQ (v, 0.0f);
    EXPECT_FALSE (pan.isTwoDimensional());
}

TEST (PanBase, OscReachesTheProcessorAddresses)
{
    NullPanning pan (1, 2);
    int origin = 0;
    olv::OSCMessage bypass ("/dsp/bypass");
    bypass.addBool (true);
    // The return value tells whether the address was recognised; the unknown address below gives
    // false.
    EXPECT_TRUE (pan.processOscMessage (bypass, origin));
    EXPECT_TRUE (pan.isBypassed());
    EXPECT_FALSE (pan.processOscMessage (olv::OSCMessage ("/nowhere"), origin));

    // The state opens with the processor state.
    const auto state = pan.getState().flattened().toTextLines();
    const auto expected = pan.getDspState().flattened().toTextLines();
    // Must come first and must be an ASSERT: the comparison below takes expected.size() lines from
    // state and would run past its end if state were shorter.
    ASSERT_GE (state.size(), expected.size());
    EXPECT_EQ (decltype (state) (state.begin(), state.begin() + (long) expected.size()), expected);
}
} // namespace
