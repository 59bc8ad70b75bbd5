// The plane view's sources, selection and their notifications.
#include "PlaneTestSupport.h"

#include "space/geometry/Layouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using kelo::PlaneComponent;
using kelotest::RecordingPlaneListener;

// Fixes the starting state and the limits on size and counts. Sources stand one metre from the
// origin in quarter turns, clockwise with y pointing up: source 0 at (0, 1), source 1 at (1, 0),
// and so on.
TEST (PlaneModel, Construction)
{
    PlaneComponent p (4, 5, 400);
    const float expected[4][2] = { { 0, 1 }, { 1, 0 }, { 0, -1 }, { -1, 0 } };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR (p.getSourcePosition (i).x, expected[i][0], 1e-6f) << i;
        EXPECT_NEAR (p.getSourcePosition (i).y, expected[i][1], 1e-6f) << i;
        // Indices count from zero, but default names count from one.
        EXPECT_EQ (p.getSource (i)->name, std::to_string (i + 1));
    }
    const olv::Point3Array layout = Vort::defaultLayout (5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ (p.getSpeakerPosition (i).x, layout[(size_t) i].x);
        EXPECT_FALSE (p.getSpeaker (i)->editable);
    }
    // The view is square and its side is held to a range: 50 becomes 100 and 2000 becomes 1600.
    EXPECT_EQ (PlaneComponent (1, 0, 50).getWidth(), 100);
    EXPECT_EQ (PlaneComponent (1, 0, 2000).getHeight(), 1600);
    PlaneComponent big (300, 300, 400);
    EXPECT_EQ (big.getNumSources(), 256);
    EXPECT_EQ (big.getNumSpeakers(), 256);
    // Negative counts become zero. With no sources "all editable" is true and "any editable" is
    // false, so the two answers are not interchangeable.
    PlaneComponent negative (-3, -1, 400);
    EXPECT_EQ (negative.getNumSources(), 0);
    EXPECT_TRUE (negative.allSourcesEditable());
    EXPECT_FALSE (negative.anySourceEditable());
}

// Runs each operation once silently and once with notification, and demands exactly zero or one
// matching event. A new setter with a notify flag can be covered by adding a row.
TEST (PlaneModel, OperationsNotifyOnlyWithNotify)
{
    struct Row
    {
        const char* event;
        std::function<void (PlaneComponent&, bool)> call;
    };
    // The values differ from the starting state, for example distance 3 against the initial 1, so
    // a setter that skips unchanged values still has something to report. Editability has no event
    // of its own here: it arrives as viewerSettingsChanged.
    const Row rows[] = {
        { "sourceMoved", [] (PlaneComponent& p, bool n) { p.setSourcePosition (0, 2, 0, 0, n); } },
        { "sourceMoved", [] (PlaneComponent& p, bool n) { p.rotateSource (0, 10, 0, 0, n); } },
        { "sourceMoved", [] (PlaneComponent& p, bool n) { p.setSourceDistance (0, 3, n); } },
        { "sourceVisibilityChanged", [] (PlaneComponent& p, bool n) { p.setSourceVisible (0, false, n); } },
        { "sourcesVisibilityChanged", [] (PlaneComponent& p, bool n) { p.setShowSources (false, n); } },
        { "sourceNameChanged", [] (PlaneComponent& p, bool n) { p.setSourceName (0, "a", n); } },
        { "viewerSettingsChanged", [] (PlaneComponent& p, bool n) { p.setSourceEditable (0, false, n); } },
        { "sourceColourChanged", [] (PlaneComponent& p, bool n) { p.setSourceColour (0, 1, 0, 0, 1, n); } },
        { "sourceApertureChanged", [] (PlaneComponent& p, bool n) { p.setSourceAperture (0, 40, n); } },
        { "sourceYawChanged", [] (PlaneComponent& p, bool n) { p.setSourceYaw (0, 40, n); } },
        { "sourceRadiusChanged", [] (PlaneComponent& p, bool n) { p.setSourceRadius (0, 2, n); } },
        { "sourcesSelectionChanged", [] (PlaneComponent& p, bool n) { p.setSourceSelected (0, true, n); } },
    };
    for (const Row& row : rows)
        for (bool notify : { false, true })
        {
            // A fresh component for each pass; otherwise the second pass would set values that are
            // already there.
            PlaneComponent p (2, 0, 400);
            RecordingPlaneListener r;
            p.addListener (&r);
            row.call (p, notify);
            EXPECT_EQ (r.count (row.event), notify ? 1 : 0) << row.event << " notify " << notify;
            // The component was given a pointer to the recorder, and the recorder is destroyed
            // first because it was declared later.
            p.removeListener (&r);
        }
}

TEST (PlaneModel, ClampsAndModes)
{
    PlaneComponent p (2, 0, 400);
    RecordingPlaneListener r;
    p.addListener (&r);
    // An aperture of 5 degrees is raised to 10. The listener receives degrees, while the source
    // stores radians, about 0.1745.
    p.setSourceAperture (0, 5, true);
    EXPECT_FLOAT_EQ (r.values.back(), 10.0f);
    EXPECT_NEAR (p.getSource (0)->aperture, 10.0f * 3.1415927f / 180.0f, 1e-6f);
    p.setSourceRadius (0, 100, false);
    EXPECT_FLOAT_EQ (p.getSource (0)->radius, 30.0f);
    // Yaw wraps instead of clamping: 190 - 360 = -170.
    p.setSourceYaw (0, 190, false);
    EXPECT_NEAR (p.getSourceYawDegrees (0), -170.0f, 1e-4f);
    // In this mode the yaw cannot be set by hand. The call with 20 still notifies once, but
    // carries the yaw that remains in force, -170.
    p.setSourceOrientationMode (0, "follow");
    r.clear();
    p.setSourceYaw (0, 20, true);
    ASSERT_EQ (r.count ("sourceYawChanged"), 1);
    EXPECT_NEAR (r.values.back(), -170.0f, 1e-4f);
    p.setSourceLevel (0, 20);
    EXPECT_FLOAT_EQ (p.getSource (0)->level, 6.0f);
    // One value for two sources: a short list is accepted, and -100 is raised to the floor of -60.
    olv::Vector<float> shortList { -100.0f };
    const int repaints = p.getRepaintRequestCount();
    p.setSourcesLevels (shortList);
    EXPECT_FLOAT_EQ (p.getSource (0)->level, -60.0f);
    EXPECT_EQ (p.getRepaintRequestCount(), repaints); // levels never repaint
    // The call takes no source index, so the limited result is read from the second source.
    p.setSourceProportion (5);
    EXPECT_FLOAT_EQ (p.getSource (1)->iconProportion, 1.07f);
    EXPECT_EQ (kelo::Plane::Orientation::textToMode ("Follow"), 0);
    EXPECT_EQ (kelo::Plane::Orientation::modeToText (3), "listenerconstraint");
    // A mode number without a name gives an empty text instead of failing.
    EXPECT_EQ (kelo::Plane::Orientation::modeToText (9), "");
    // Same count: nothing at all.
    r.clear();
    p.setNumSources (2, true);
    EXPECT_TRUE (r.events.empty());
    p.removeListener (&r);
}

TEST (PlaneModel, IconRebuiltOnlyOnChange)
{
    PlaneComponent p (1, 0, 400);
    // The address of the drawable serves as evidence: as long as it stays the same, the icon has
    // not been replaced.
    const juce::Drawable* before = p.getSource (0)->icon.get();
    ASSERT_NE (before, nullptr);
    // 0.4901961 is 125 / 255, so it lands exactly on an 8-bit colour channel and compares equal to
    // the colour already set.
    p.setSourceColour (0, 0.4901961f, 1.0f, 0.0f, 1.0f, false); // the same colour
    EXPECT_EQ (p.getSource (0)->icon.get(), before);
    p.setSourceEditable (0, false, false);
    // A rebuilt icon may be allocated at the address just freed, so a changed pointer cannot be
    // demanded; only its presence is checked.
    EXPECT_NE (p.getSource (0)->icon.get(), nullptr);
    EXPECT_FALSE (p.getLiveSettings().sourcesEditable);
}

// With the constraint on, a source may change direction but not distance, whichever setter moves
// it.
TEST (PlaneModel, RadiusConstraintKeepsDistanceOnEveryPath)
{
    PlaneComponent p (4, 0, 400);
    p.setRadiusConstraint (true);
    // The target (0, 5) gives only the direction: the source started at (1, 0), one metre out, and
    // ends at (0, 1).
    p.setSourcePosition (1, 0, 5, 0, true);
    EXPECT_NEAR (p.getSourcePosition (1).x, 0.0f, 1e-6f);
    EXPECT_NEAR (p.getSourcePosition (1).y, 1.0f, 1e-6f);
    p.setSourceDistance (1, 4, true);
    EXPECT_NEAR (p.getSourcePosition (1).getDistance(), 1.0f, 1e-5f);
    p.setSourceAzimuth (1, 0.3f, true);
    p.setSourceElevation (1, 0.4f, true);
    EXPECT_NEAR (p.getSourcePosition (1).getDistance(), 1.0f, 1e-5f);
    p.rotateAllSources (30, 40, 50, true);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (p.getSourcePosition (i).getDistance(), 1.0f, 1e-5f);
}

TEST (PlaneModel, RotateMatchesScipy)
{
    // The included rows fill these members by position, so their order must match the fixture's
    // columns.
    struct Case { float yaw, pitch, roll; olv::Point3 in, out; };
    const Case cases[] = {
#include "fixtures/plane-rotate.inc"
    };
    PlaneComponent p (1, 0, 400);
    for (const Case& c : cases)
    {
        // Each case starts from its own input point, so errors do not build up from one rotation
        // to the next.
        p.setSourcePosition (0, c.in, false);
        p.rotateSource (0, c.yaw, c.pitch, c.roll, false);
        // Three float rotations of points within 3.5 m: a few ulps of 1e-7 each.
        EXPECT_NEAR (p.getSourcePosition (0).x, c.out.x, 2e-5f) << c.yaw;
        EXPECT_NEAR (p.getSourcePosition (0).y, c.out.y, 2e-5f) << c.yaw;
        EXPECT_NEAR (p.getSourcePosition (0).z, c.out.z, 2e-5f) << c.yaw;
    }
}

TEST (PlaneModel, LookAtTurnsTowardsTarget)
{
    // For planar pairs the yaw turning the source to the target is the
    // direction of t - s relative to the direction of -s (towards the origin).
    auto navAz = [] (double x, double y) { return 90.0 - std::atan2 (y, x) * 180.0 / M_PI; };
    // Maps an angle into -180 up to but not including 180. The second fmod is needed because fmod
    // keeps the sign of a negative argument: -190 becomes -10, then 350, then 170.
    auto wrap = [] (double d) { return std::fmod (std::fmod (d + 180.0, 360.0) + 360.0, 360.0) - 180.0; };
    std::mt19937 gen (3);
    std::uniform_real_distribution<float> u (-3.0f, 3.0f);
    PlaneComponent p (1, 0, 400);
    testing::internal::CaptureStderr();
    for (int k = 0; k < 200; ++k)
    {
        const olv::Point3 s (u (gen), u (gen), 0.0f), t (u (gen), u (gen), 0.0f);
        // Directions between nearly coincident points swing widely on float rounding, so such
        // pairs are skipped.
        if (s.getDistance() < 0.2f || t.getDistance() < 0.2f
            || olv::Point3 (s.x - t.x, s.y - t.y, 0).getDistance() < 0.2f)
            continue;
        p.setSourcePosition (0, s, false);
        p.setSourceLookAt (0, t, false);
        // Yaw zero faces the origin. For s = (0, 1) and t = (1, 1) the directions are 90 and 180
        // degrees, so the expected yaw is -90.
        const double expected = wrap (navAz (t.x - s.x, t.y - s.y) - navAz (-s.x, -s.y));
        // The difference is wrapped again, so that 179.99 and -179.99 count as 0.02 apart.
        EXPECT_NEAR (wrap (p.getSourceYawDegrees (0) - expected), 0.0, 0.05) << s.x << "," << s.y << " " << t.x << "," << t.y;
    }
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");
    const float before = p.getSource (0)->yaw;
    // The origin as target leaves the yaw untouched; the formula above would have turned it to 0.
    p.setSourceLookAt (0, olv::Point3(), true);
    EXPECT_EQ (p.getSource (0)->yaw, before);
}

TEST (PlaneModel, SelectionAndBadIndices)
{
    PlaneComponent p (3, 0, 400);
    // Source 2 has no flag and must read back as unselected, while the output list grows to the
    // full source count.
    olv::Vector<short> flags { 1, 0 }; // shorter than the source count
    p.setSourcesSelection (flags, false);
    olv::Vector<short> out;
    p.getSourcesSelection (out);
    ASSERT_EQ (out.size(), 3u);
    EXPECT_EQ (out[0], 1);
    EXPECT_EQ (out[2], 0);
    // Just below the range, just past the last source, and far outside.
    for (int bad : { -1, 3, 1000 })
    {
        p.setSourcePosition (bad, 1, 1, 1, true);
        p.setSourceName (bad, "x", true);
        p.setSourceYaw (bad, 10, true);
        p.setSourceLookAt (bad, { 1, 1, 0 }, true);
        p.rotateSource (bad, 1, 2, 3, true);
        p.setSourceSelected (bad, true, true);
        EXPECT_FALSE (p.isSourceSelected (bad));
        // Comparing addresses shows that a bad index yields a reference to the shared zero point,
        // which outlives the call.
        EXPECT_EQ (&p.getSourcePosition (bad), &olv::Point3::zero());
        EXPECT_EQ (&p.getSpeakerPosition (bad), &olv::Point3::zero());
    }
}
