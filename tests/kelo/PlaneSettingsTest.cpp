// Settings and transform of the plane view.
#include "PlaneTestSupport.h"

#include "gui/components/ComponentHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using kelo::PlaneBase;
using kelo::PlaneComponent;
using kelotest::RecordingPlaneListener;

namespace
{
// rec is declared after plane and therefore destroyed before it, which is why TearDown has to
// detach the listener while both still exist.
struct PlaneSettings : ::testing::Test
{
    PlaneComponent plane { 4, 4, 400 };
    RecordingPlaneListener rec;
    void SetUp() override { plane.addListener (&rec); }
    void TearDown() override { plane.removeListener (&rec); }
};
} // namespace

// Worked example of the transform: at 400 pixels the middle is 200 and one world unit covers 179
// pixels, so (1, 1) lands at x = 200 + 179 = 379 and y = 200 - 179 = 21, because y runs down the
// screen.
TEST_F (PlaneSettings, FourHundredPixelTransformMapsBothWays)
{
    // Held by reference on purpose: the later calls of setViewpoint and setZOffset must show
    // through t without fetching it again.
    const auto& t = plane.getTransform();
    EXPECT_FLOAT_EQ (t.middleX, 200.0f);
    EXPECT_FLOAT_EQ (t.scale[0], 179.0f);
    const auto px = t.toScreen ({ 1.0f, 1.0f, 0.0f }, true);
    EXPECT_FLOAT_EQ (px.x, 379.0f);
    EXPECT_FLOAT_EQ (px.y, 21.0f);
    const olv::Point3 back = t.toWorld (px, true);
    EXPECT_NEAR (back.x, 1.0f, 1e-6f);
    EXPECT_NEAR (back.y, 1.0f, 1e-6f);
    // Source 1 of 4 is at (1, 0, 0): its cached screen position follows.
    EXPECT_FLOAT_EQ (plane.getSource (1)->screenPosition[0], 379.0f);
    EXPECT_FLOAT_EQ (plane.getSource (1)->screenPosition[1], 200.0f);
    // Front view: z up the screen, shifted by the z offset.
    plane.setViewpoint ("front");
    plane.setZOffset (10.0f);
    // The y of 5 drops out in the front view, and the offset of 10 is taken off as pixels, which
    // leaves 11.
    EXPECT_FLOAT_EQ (t.toScreen ({ 0.0f, 5.0f, 1.0f }, false).y, 200.0f - 10.0f - 179.0f);
}

// A small view at the lowest zoom must keep a scale of at least 1. A negative scale would swap
// left with right and above with below.
TEST_F (PlaneSettings, SmallViewsAtMinimumZoomStayUnmirrored)
{
    for (int size : { 100, 150, 200 })
    {
        PlaneComponent small (1, 0, size);
        small.setZoom (0.0f, true); // clamped to globalProportion + 0.01
        const auto& t = small.getTransform();
        ASSERT_TRUE (std::isfinite (t.scale[0])) << size;
        EXPECT_GE (t.scale[0], 1.0f) << size;
        // A point to the right and in front stays right of and above the middle.
        const auto px = t.toScreen ({ 1.0f, 1.0f, 0.0f }, true);
        EXPECT_GT (px.x, t.middleX) << size;
        EXPECT_LT (px.y, t.middleY) << size;
        // The proportion reaching the zoom would collapse the formula too.
        small.setGlobalProportion (1.0f);
        EXPECT_GE (t.scale[0], 1.0f) << size;
    }
}

TEST_F (PlaneSettings, ClampsAndNameTables)
{
    // The lower limit follows the global proportion: with the starting value of 0.1 it is 0.1 +
    // 0.01 = 0.11. The upper limit is 100, and 2.5 lies between them and passes unchanged.
    struct { float in, out; } zooms[] = { { 0.05f, 0.11f }, { 500.0f, 100.0f }, { 2.5f, 2.5f } };
    for (auto z : zooms)
    {
        plane.setZoom (z.in, true);
        EXPECT_FLOAT_EQ (plane.getTransform().zoom, z.out) << z.in;
    }
    plane.setNumGridLines (250);
    EXPECT_EQ (plane.getGrid().numLines, 100);
    plane.setNumAngularDivisions (400);
    EXPECT_EQ (plane.getGrid().numAngularDivisions, 360);
    // Zero is a valid number of divisions and is not raised to a minimum, unlike the grid spacing
    // below, which is held between 0.1 and 20.
    plane.setNumAngularDivisions (0);
    EXPECT_EQ (plane.getGrid().numAngularDivisions, 0);
    plane.setGridSpacing (0.0f);
    EXPECT_FLOAT_EQ (plane.getGrid().spacing, 0.1f);
    plane.setGridSpacing (50.0f);
    EXPECT_FLOAT_EQ (plane.getGrid().spacing, 20.0f);

    // Several words share mode 2, and matching is case-sensitive: "Square" falls back to 1. The
    // row before it leaves mode 2, so a setter that merely ignored unknown text would fail here.
    struct { const char* text; int mode; } grids[] = { { "none", 0 }, { "circular", 1 }, { "square", 2 },
                                                      { "box", 2 }, { "cartesian", 2 }, { "Square", 1 } };
    for (auto g : grids)
    {
        plane.setGridMode (std::string (g.text));
        EXPECT_EQ (plane.getGrid().mode, g.mode) << g.text;
    }
    // A saved mode comes back as itself.
    for (int m = 0; m < 3; ++m)
    {
        plane.setGridMode (PlaneBase::gridModeToText (m));
        EXPECT_EQ (plane.getGrid().mode, m);
    }
    EXPECT_EQ (PlaneBase::gridModeToText (7), "circular");
    // The loop above ended in mode 2, so the 1 comes from the fallback for an unknown letter and
    // not from an earlier value.
    plane.setGridModeByLetter ('x');
    EXPECT_EQ (plane.getGrid().mode, 1);

    EXPECT_EQ (PlaneBase::qualityToText (0), "low");
    EXPECT_EQ (PlaneBase::qualityToText (5), "medium");
    EXPECT_EQ (PlaneBase::textToQuality ("high"), 2);
    EXPECT_EQ (PlaneBase::textToQuality ("best"), 1);

    plane.setViewpoint ("Front");
    EXPECT_TRUE (plane.getLiveSettings().topView);
    plane.setViewpoint ("front");
    EXPECT_TRUE (plane.getLiveSettings().frontView);
    plane.toggleViewpoint();
    EXPECT_TRUE (plane.getLiveSettings().topView);

    plane.setGlobalProportion (5.0f);
    EXPECT_FLOAT_EQ (plane.getTransform().globalProportion, 1.0f);
    // The two corners may come in either order: the smaller x and larger y end up at index 0, the
    // opposite corner at index 2.
    plane.setShoeboxCorners ({ 2.0f, -1.0f, 0.0f }, { -1.0f, 1.0f, 0.0f });
    const auto& c = plane.getShoebox().corners;
    EXPECT_FLOAT_EQ (c[0].x, -1.0f);
    EXPECT_FLOAT_EQ (c[0].y, 1.0f);
    EXPECT_FLOAT_EQ (c[2].x, 2.0f);
    EXPECT_FLOAT_EQ (c[2].y, -1.0f);
    EXPECT_EQ (PlaneBase::getDefaultGridColourText(), kelo::colourToText (juce::Colour (0xffffffff)));
}

// The three effects of a setter are independent of each other. For example, setShowSpeakersHull
// notifies and marks the view dirty without asking for a repaint, while setShowViewer only asks
// for a repaint.
TEST_F (PlaneSettings, NotificationDirtyAndRepaintPerSetter)
{
    struct Row
    {
        const char* name;
        std::function<void (PlaneComponent&)> call;
        int notifications; // viewerSettingsChanged
        bool dirty;
        bool repaint;
    };
    const Row rows[] = {
        { "setZoom notify", [] (PlaneComponent& p) { p.setZoom (2.0f, true); }, 1, true, true },
        { "setZoom quiet", [] (PlaneComponent& p) { p.setZoom (2.0f, false); }, 1, true, false },
        { "setZoom same", [] (PlaneComponent& p) { p.setZoom (1.0f, true); }, 0, false, false },
        { "setTopView same", [] (PlaneComponent& p) { p.setTopView (true); }, 0, false, false },
        { "setFrontView", [] (PlaneComponent& p) { p.setFrontView (true); }, 1, true, true },
        { "setXOffset", [] (PlaneComponent& p) { p.setXOffset (3.0f); }, 0, true, true },
        { "setGlobalProportion", [] (PlaneComponent& p) { p.setGlobalProportion (0.2f); }, 0, true, true },
        { "setBackgroundColour", [] (PlaneComponent& p) { p.setBackgroundColour (1, 0, 0, 1); }, 0, true, true },
        { "setBackgroundImageScale", [] (PlaneComponent& p) { p.setBackgroundImageScale (50.0f); }, 0, true, true },
        { "setShowBackgroundImage", [] (PlaneComponent& p) { p.setShowBackgroundImage (true); }, 1, true, true },
        { "setGridMode", [] (PlaneComponent& p) { p.setGridMode (2); }, 1, true, true },
        { "setDashedGrid", [] (PlaneComponent& p) { p.setDashedGrid (true); }, 1, true, true },
        { "setGridColour", [] (PlaneComponent& p) { p.setGridColour (juce::Colours::red, true); }, 0, true, true },
        { "setShowLegend", [] (PlaneComponent& p) { p.setShowLegend (false); }, 1, true, true },
        { "setShowShoebox", [] (PlaneComponent& p) { p.setShowShoebox (true); }, 1, true, true },
        { "setShowAperture", [] (PlaneComponent& p) { p.setShowAperture (false); }, 1, false, true },
        { "setShowRadius", [] (PlaneComponent& p) { p.setShowRadius (true); }, 1, false, true },
        { "setShowSpeakersHull", [] (PlaneComponent& p) { p.setShowSpeakersHull (true); }, 1, true, false },
        { "setShowViewer", [] (PlaneComponent& p) { p.setShowViewer (false); }, 0, false, true },
        { "setAutoZoom", [] (PlaneComponent& p) { p.setAutoZoom (true); }, 0, false, true },
        { "setZoomLock", [] (PlaneComponent& p) { p.setZoomLock (true); }, 0, false, false },
        { "setDisplay", [] (PlaneComponent& p) { p.setDisplay (false); }, 0, false, false },
    };
    for (const Row& row : rows)
    {
        // Each row needs a new component, since the "same" rows rely on the starting values: zoom
        // 1 and top view on.
        PlaneComponent p (2, 2, 400);
        RecordingPlaneListener r;
        p.addListener (&r);
        // Cleared before the call, so that a flag found set afterwards was set by the setter under
        // test.
        p.clearNeedsRedraw();
        const int repaints = p.getRepaintRequestCount();
        row.call (p);
        EXPECT_EQ (r.count ("viewerSettingsChanged"), row.notifications) << row.name;
        EXPECT_EQ (p.getNeedsRedraw(), row.dirty) << row.name;
        EXPECT_EQ (p.getRepaintRequestCount() > repaints, row.repaint) << row.name;
        // r is destroyed before p at the end of the pass, so p must not keep a pointer to it.
        p.removeListener (&r);
    }
}

TEST_F (PlaneSettings, GridColourNotifiesOnlyWithNotifyAndZoomLockFreezes)
{
    plane.setGridColour (1.0f, 0.0f, 0.0f, 0.5f, false);
    EXPECT_EQ (rec.count ("gridColourChanged"), 0);
    plane.setGridColour (0.0f, 1.0f, 0.0f, 1.0f, true);
    ASSERT_EQ (rec.count ("gridColourChanged"), 1);
    // Index 1 is green. The quiet call recorded no values, so the list starts with the second
    // colour; otherwise this would read the 0 of the first.
    EXPECT_FLOAT_EQ (rec.values[1], 1.0f);

    // The lock stops the direct, the stepwise and the automatic zoom alike, so the zoom stays at
    // its starting value of 1.
    plane.setZoomLock (true);
    plane.setZoom (3.0f, true);
    plane.zoomIn();
    plane.adjustZoom (true);
    EXPECT_FLOAT_EQ (plane.getTransform().zoom, 1.0f);
    plane.setZoomLock (false);
    plane.zoomIn();
    // One step from 1 gives about 1.11, so the calls made under the lock were not saved up for
    // later.
    EXPECT_NEAR (plane.getTransform().zoom, std::pow (2.0f, 0.15f), 1e-6f);
}

// The record is not a plain copy of the live settings: frontView, zoomLock and rightClickLock read
// false although they were switched on, while the angular divisions flag appears in two fields.
TEST_F (PlaneSettings, ViewerSettingsRecordKeepsThreeDefaults)
{
    plane.setFrontView (true);
    plane.setZoomLock (true);
    plane.setRightClickLock (true);
    plane.setShowAngularDivisions (true);
    plane.setGridMode (0);
    const auto s = plane.getViewerSettings();
    EXPECT_FALSE (s.frontView);
    EXPECT_FALSE (s.zoomLock);
    EXPECT_FALSE (s.rightClickLock);
    EXPECT_FALSE (s.topView);
    EXPECT_TRUE (s.showAngularDivisions);
    EXPECT_TRUE (s.gridShowAngularDivisions);
    EXPECT_EQ (s.gridMode, 0);
}

TEST_F (PlaneSettings, BackgroundImageScaleAndMissingFile)
{
    const juce::File dir = juce::File::createTempFile ("plane-image");
    ASSERT_TRUE (dir.createDirectory());
    const juce::File file = dir.getChildFile ("bg.png");
    {
        // The inner scope destroys the stream before the file is loaded; otherwise part of the PNG
        // could still sit in its buffer.
        juce::Image image (juce::Image::ARGB, 1000, 500, true);
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }
    // The scale is a percentage: 1000 x 500 pixels at 1 give 10 x 5. It is set before the file, so
    // loading has to apply it.
    plane.setBackgroundImageScale (1.0f);
    plane.setBackgroundImageFile (file.getFullPathName());
    EXPECT_EQ (plane.getBackgroundImage().scaledWidth, 10);
    EXPECT_EQ (plane.getBackgroundImage().scaledHeight, 5);
    // A path that cannot be loaded drops the former image and its size instead of keeping them.
    plane.setBackgroundImageFile (dir.getChildFile ("missing.png").getFullPathName());
    EXPECT_FALSE (plane.getBackgroundImage().image.isValid());
    EXPECT_EQ (plane.getBackgroundImage().imageWidth, 0);
    dir.deleteRecursively();
}

TEST_F (PlaneSettings, AdjustZoomMatchesSimulationWithOneNotification)
{
    struct Case { int width; float zoom, x, y, expected; };
    const Case cases[] = {
#include "fixtures/plane-adjustzoom.inc"
    };
    for (const Case& c : cases)
    {
        PlaneComponent p (1, 0, c.width);
        p.setZoom (c.zoom, false);
        p.setSourcePosition (0, c.x, c.y, 0.0f, false);
        RecordingPlaneListener r;
        // Attached only after the zoom and the source are set, so the single notification counted
        // below belongs to adjustZoom, however many steps it takes.
        p.addListener (&r);
        p.adjustZoom (true);
        // One step of 0.01 either way covers a boundary test rounded the other way.
        EXPECT_NEAR (p.getTransform().zoom, c.expected, 0.0105f) << c.x << " " << c.y;
        EXPECT_EQ (r.count ("viewerSettingsChanged"), 1);
        p.removeListener (&r);
    }
    PlaneComponent none (0, 0, 400);
    none.adjustZoom (true);
    EXPECT_FLOAT_EQ (none.getTransform().zoom, 1.0f);
}
