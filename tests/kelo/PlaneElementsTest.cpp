// Loudspeakers, listener, anchors, areas and snapshots of the plane view.
#include "PlaneTestSupport.h"

#include "dsp/files/File.h"

#include <gtest/gtest.h>

#include <functional>

using kelo::PlaneComponent;
using kelotest::RecordingPlaneListener;

namespace
{
// A view with five sources and two loudspeakers, 400 pixels in size, with a recorder attached. The
// recorder is declared last and so destroyed first; TearDown unregisters it while both still
// exist.
struct PlaneElements : ::testing::Test
{
    PlaneComponent plane { 5, 2, 400 };
    RecordingPlaneListener rec;
    void SetUp() override { plane.addListener (&rec); }
    void TearDown() override { plane.removeListener (&rec); }
};

// Corners of a square around the origin at height 0, counter-clockwise from the lower left. The
// first point is not repeated, so the closing edge is implied. A half of 1 spans -1 to 1 on both
// axes.
olv::Point3Array square (float half)
{
    olv::Point3Array a (4);
    a[0] = { -half, -half, 0 };
    a[1] = { half, -half, 0 };
    a[2] = { half, half, 0 };
    a[3] = { -half, half, 0 };
    return a;
}
} // namespace

// Runs each listener setter with the listener enabled and disabled. Disabled, a call must send no
// event and ask for no repaint; enabled, it sends its event once.
TEST_F (PlaneElements, ListenerSettersTable)
{
    struct Row
    {
        const char* event;
        std::function<void (PlaneComponent&)> call;
        // Angles are sent in degrees, wrapped to the half turn on either side of 0: 190 becomes
        // 190 - 360 = -170, and -200 becomes -200 + 360 = 160.
        std::vector<float> values;
        // Pitch and roll set on their own ask for no repaint, while position, yaw and the whole
        // orientation do.
        bool repaints;
    };
    const Row rows[] = {
        { "listenerMoved", [] (PlaneComponent& p) { p.setListenerPosition ({ 1, 2, 3 }, true); }, { 1, 2, 3 }, true },
        { "listenerYawChanged", [] (PlaneComponent& p) { p.setListenerYaw (190, true); }, { -170 }, true },
        { "listenerPitchChanged", [] (PlaneComponent& p) { p.setListenerPitch (-200, true); }, { 160 }, false },
        { "listenerRollChanged", [] (PlaneComponent& p) { p.setListenerRoll (45, true); }, { 45 }, false },
        { "listenerOrientationChanged", [] (PlaneComponent& p) { p.setListenerOrientation (10, 20, 30, true); }, { 10, 20, 30 }, true },
    };
    for (const Row& row : rows)
    {
        for (bool enabled : { true, false })
        {
            // A new view and recorder for each case, so no event or angle carries over from the
            // previous row.
            PlaneComponent p (1, 1, 400);
            RecordingPlaneListener r;
            p.addListener (&r);
            p.setListenerEnabled (enabled);
            // Taken after setListenerEnabled, so a repaint asked for by that call is not counted
            // against the setter.
            const int repaints = p.getRepaintRequestCount();
            row.call (p);
            if (! enabled)
            {
                EXPECT_TRUE (r.events.empty()) << row.event;
                EXPECT_EQ (p.getRepaintRequestCount(), repaints) << row.event;
            }
            else
            {
                // Stops the test when the event is absent, before its values are read below.
                ASSERT_EQ (r.count (row.event), 1) << row.event;
                for (size_t k = 0; k < row.values.size(); ++k)
                    EXPECT_NEAR (r.values[k], row.values[k], 1e-4f) << row.event;
                EXPECT_EQ (p.getRepaintRequestCount() > repaints, row.repaints) << row.event;
            }
            p.removeListener (&r);
        }
    }
    plane.setListenerOrientation (10, 20, 30, false);
    // The arguments run roll, pitch, yaw, and the stored angles are radians although degrees go
    // in: roll 10 is held as about 0.1745.
    EXPECT_NEAR (plane.getListener().roll, 10.0f * 0.017453292f, 1e-6f);
    EXPECT_NEAR (plane.getListener().yaw, 30.0f * 0.017453292f, 1e-6f);
    plane.setListenerEnabled (false);
    plane.setListenerEditable (true);
    // A disabled listener refuses to become editable.
    EXPECT_FALSE (plane.getListenerEditable());
}

// Headphones take precedence over the loudspeakers: while they are shown, the loudspeakers cannot
// be edited and a request to hide them is dropped, not kept for later.
TEST_F (PlaneElements, HeadphonesAgainstShowSpeakers)
{
    plane.setShowHeadphones (true);
    EXPECT_FALSE (plane.getSpeaker (0)->editable);
    plane.setShowSpeakers (false);
    EXPECT_TRUE (plane.getLiveSettings().showSpeakers); // ignored under headphones
    plane.setShowHeadphones (false);
    EXPECT_TRUE (plane.getLiveSettings().showSpeakers);
    // Leaving headphones makes the loudspeakers editable, both each one and the setting, though
    // the test never asked for that itself.
    EXPECT_TRUE (plane.getSpeaker (1)->editable);
    EXPECT_TRUE (plane.getViewerSettings().speakersEditable);
    plane.setShowSpeakers (false);
    EXPECT_FALSE (plane.getLiveSettings().showSpeakers);
}

TEST_F (PlaneElements, SpeakersTable)
{
    plane.setSpeakersEditable (true, false);
    plane.setSpeakerEditable (0, false, true);
    // The overall flag holds only while each loudspeaker is editable: locking one clears it, and
    // unlocking that one sets it again.
    EXPECT_FALSE (plane.getLiveSettings().speakersEditable);
    // The last argument decides whether listeners are told, so of the two calls so far only the
    // second counts.
    EXPECT_EQ (rec.count ("viewerSettingsChanged"), 1);
    plane.setSpeakerEditable (0, true, false);
    EXPECT_TRUE (plane.getLiveSettings().speakersEditable);

    plane.setNumSpeakers (0, true);
    EXPECT_EQ (plane.getNumSpeakers(), 0);
    plane.setNumSpeakers (2, true);
    ASSERT_EQ (plane.getNumSpeakers(), 2);
    // Default names are the index plus one.
    EXPECT_EQ (plane.getSpeakerName (1), "2");
    // Addresses are compared on purpose: an index out of range returns the shared zero point
    // itself, not a loudspeaker that happens to stand at the origin.
    EXPECT_EQ (&plane.getSpeakerPosition (5), &olv::Point3::zero());
    EXPECT_FLOAT_EQ (plane.getSpeaker (0)->proportion, 0.1f);
    EXPECT_EQ (plane.getSpeaker (0)->colour, juce::Colour (0xff000000));
    EXPECT_TRUE (plane.getSpeaker (0)->visible);
    plane.setNumSpeakers (1000, false);
    // The count is limited to 256.
    EXPECT_EQ (plane.getNumSpeakers(), 256);

    rec.clear();
    plane.setSpeakerVisible (0, false, true);
    plane.setSpeakerVisible (0, false, true); // unchanged: nothing
    // Sends one event for the whole list, although 256 loudspeakers exist here.
    plane.setAllSpeakersVisible (true, true);
    plane.setSpeakerName (0, "L", true);
    plane.setSpeakerColour (0, 1, 0, 0, 1, true);
    EXPECT_EQ (rec.events, (std::vector<std::string> { "speakerVisibilityChanged", "speakersVisibilityChanged",
                                                       "speakerNameChanged", "speakerColourChanged" }));
    plane.setSpeakerLevel (0, -100);
    // Levels have a floor of -60, so -100 is raised to it.
    EXPECT_FLOAT_EQ (plane.getSpeaker (0)->level, -60.0f);
}

TEST_F (PlaneElements, AreasContainingMatchesRayCasting)
{
    // One test point with the flag expected for each of the two areas; the rows come from the
    // included fixture.
    struct Case { float x, y, z; int in0, in1; };
    const Case cases[] = {
#include "fixtures/plane-areas.inc"
    };
    plane.setNumAreas (2);
    plane.setAreaPoints (0, square (1.0f));
    // A concave outline of five points, x, y, z each: a 3 x 3 square whose upper edge dips to
    // (1.5, 1). The point (1.5, 2) is inside its bounding box but outside the area, which a box
    // test would get wrong.
    const float notch[] = { 0, 0, 0, 3, 0, 0, 3, 3, 0, 1.5f, 1, 0, 0, 3, 0 };
    plane.setAreaPoints (1, olv::Point3Array (notch, 5));
    for (const Case& c : cases)
    {
        const auto flags = plane.areasContaining ({ c.x, c.y, c.z });
        ASSERT_EQ (flags.size(), 2u);
        EXPECT_EQ (flags[0], c.in0) << c.x << "," << c.y;
        EXPECT_EQ (flags[1], c.in1) << c.x << "," << c.y;
    }
    plane.clearArea (0);
    // Clearing empties the area but keeps its place in the list, so a flag still comes back for
    // it, now 0 at a point that was inside.
    EXPECT_EQ (plane.areasContaining ({ 0, 0, 0 })[0], 0);
    plane.setAreaPoints (7, square (1.0f)); // outside the list: nothing
    plane.setNumAreas (-4);
    // A negative count is taken as 0.
    EXPECT_EQ (plane.getNumAreas(), 0);
}

TEST_F (PlaneElements, MonitoringSendsFlagsEveryTimeXYOnly)
{
    plane.setNumAreas (1);
    plane.setAreaPoints (0, square (1.0f));
    EXPECT_EQ (rec.count ("sourceAreasChanged"), 0); // monitoring off
    // Switching on sends the current state at once: one event for the listener and one for each of
    // the two loudspeakers and five sources.
    plane.setAreasMonitoring (true);
    EXPECT_EQ (rec.count ("listenerAreasChanged"), 1);
    EXPECT_EQ (rec.count ("speakerAreasChanged"), 2);
    EXPECT_EQ (rec.count ("sourceAreasChanged"), 5);
    for (int k = 0; k < 2; ++k) // the same flags again are sent again
    {
        rec.clear();
        // The position is set without notification, yet the area flags are still sent. Height 3
        // makes no difference to the flag, as the area is tested in x and y.
        plane.setSourcePosition (0, 0.5f, 0.5f, 3.0f, false);
        ASSERT_EQ (rec.count ("sourceAreasChanged"), 1);
        // The index comes first, then one flag per area: source 0, inside area 0.
        EXPECT_EQ (rec.values, (std::vector<float> { 0.0f, 1.0f }));
    }
    rec.clear();
    plane.setSpeakerPosition (1, { 5, 0, 0 }, false);
    EXPECT_EQ (rec.values, (std::vector<float> { 1.0f, 0.0f }));
    rec.clear();
    plane.setListenerPosition ({ 0.2f, 0.2f, 0 }, false);
    // The listener has no index and sends -1 in its place.
    EXPECT_EQ (rec.values, (std::vector<float> { -1.0f, 1.0f }));
}

// A snapshot of three sources is recalled in a view with five: the first three move, the others
// stay where they are.
TEST_F (PlaneElements, RecallAndInterpolateOverShorterList)
{
    PlaneComponent three (3, 0, 400);
    three.setSourcePosition (0, 2, 0, 0, false);
    three.storeSnapshot ("a");
    // The snapshot is handed over through the file of the smaller view.
    juce::TemporaryFile tmp (".xml");
    ASSERT_TRUE (three.writeSnapshots (olv::File (tmp.getFile().getFullPathName().toStdString()), "1", true));
    ASSERT_TRUE (plane.readSnapshots (olv::File (tmp.getFile().getFullPathName().toStdString())));
    // A copy taken before the recall, to show that source 3, which the snapshot does not hold, is
    // left alone.
    const olv::Point3 fourth = plane.getSourcePosition (3);
    rec.clear();
    plane.recallSnapshot ("a");
    EXPECT_EQ (rec.count ("sourceMoved"), 3);
    EXPECT_FLOAT_EQ (plane.getSourcePosition (0).x, 2.0f);
    EXPECT_FLOAT_EQ (plane.getSourcePosition (3).x, fourth.x);

    plane.setSourcePosition (0, 4, 0, 0, false);
    plane.storeSnapshot ("b");
    plane.setSourcePosition (0, 0, 2, 0, false);
    // Switched on only after source 0 has been put at distance 2, as that is the distance the
    // recall must keep: (4, 0, 0) is recalled as (2, 0, 0).
    plane.setRadiusConstraint (true);
    plane.recallSnapshot ("b"); // the direction of (4, 0, 0), the distance kept
    EXPECT_NEAR (plane.getSourcePosition (0).x, 2.0f, 1e-5f);
    EXPECT_NEAR (plane.getSourcePosition (0).y, 0.0f, 1e-5f);
    rec.clear();
    // If either name is unknown, no source moves at all.
    plane.interpolateSnapshots ("a", "missing", 0.5f);
    EXPECT_EQ (rec.count ("sourceMoved"), 0);
    std::vector<std::string> names;
    plane.getSnapshotNames (names);
    EXPECT_EQ (names, (std::vector<std::string> { "a", "b" }));
}

TEST_F (PlaneElements, AnchorsNamedAndBounded)
{
    plane.setNumAnchors (3);
    ASSERT_EQ (plane.getNumAnchors(), 3);
    EXPECT_EQ (plane.getAnchor (2)->name, "3");
    plane.setAnchorPosition (1, { 1, 1, 0 });
    EXPECT_FLOAT_EQ (plane.getAnchor (1)->screenPosition[0], 379.0f);
    // Valid indices are 0 to 2 here; 3 and the -1 below must be ignored.
    plane.setAnchorPosition (3, { 1, 1, 0 });
    plane.setAnchorName (-1, "x");
    plane.setNumAnchors (-2);
    EXPECT_EQ (plane.getNumAnchors(), 0);
    plane.setShowAnchors (true);
    EXPECT_TRUE (plane.getViewerSettings().showAnchors);
}
