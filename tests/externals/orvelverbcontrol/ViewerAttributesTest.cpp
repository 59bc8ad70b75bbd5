// The viewer attribute setters: the atom pattern of each, what it stores,
// what the plane view then shows (read back through its getters) and the
// modified notifications, including the setters that stay silent when the
// pattern fails; the array getter; the copy of the view's own settings.

#include "ViewerFixture.h"

#include "dsp/files/File.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace
{
using Plane = kelo::PlaneComponent;
using ViewFlag = std::function<bool (const Plane&)>;
using ViewNumber = std::function<float (const Plane&)>;

// Describes one on/off attribute. FlagSettersStoreShowAndNotify runs the same store, show and
// notify checks on each row, so a new flag needs a row in kFlags and no new test code.
struct FlagRow
{
    // Looks up the setter through viewer_findattributesetter and labels failures, so it must match
    // the setter table's spelling exactly.
    const char* name;
    // Index into the object's flags array, where the setter is expected to leave 0 or 1.
    int flag;
    // Reads the same setting from the plane view, which proves that the setter passed the value on
    // as well as storing it.
    ViewFlag view;
    // Says what happens when the atoms fail the pattern: true expects no modified notification,
    // false expects exactly one. In both cases the stored flag must stay as it was.
    bool silentOnFailure;
};

// The label rows read source 0 or loudspeaker 0 as the sample for a setting held per item, so the
// object under test needs at least one of each. The default box has four sources and five
// loudspeakers.
const FlagRow kFlags[] = {
    { "autozoom", kFlagAutoZoom, [] (const Plane& p) { return p.getAutoZoom(); }, false },
    { "showsources", kFlagShowSources, [] (const Plane& p) { return p.getViewerSettings().showSources; }, false },
    { "showlistener", kFlagShowListener, [] (const Plane& p) { return p.getShowListener(); }, false },
    { "showsourceslabel", kFlagShowSourcesLabel, [] (const Plane& p) { return p.getSource (0)->labelVisible; }, false },
    { "showradius", kFlagShowRadius, [] (const Plane& p) { return p.getViewerSettings().showRadius; }, false },
    { "showspeakers", kFlagShowSpeakers, [] (const Plane& p) { return p.getViewerSettings().showSpeakers; }, false },
    { "showspeakerslabel", kFlagShowSpeakersLabel, [] (const Plane& p) { return p.getSpeaker (0)->nameVisible; }, false },
    { "showspeakersradius", kFlagShowSpeakersRadius, [] (const Plane& p) { return p.getViewerSettings().showSpeakersRadius; }, false },
    { "showspeakersprojection", kFlagShowSpeakersProjection, [] (const Plane& p) { return p.getViewerSettings().showSpeakersProjection; }, false },
    { "showareas", kFlagShowAreas, [] (const Plane& p) { return p.getViewerSettings().showAreas; }, false },
    { "showanchors", kFlagShowAnchors, [] (const Plane& p) { return p.getShowAnchors(); }, false },
    { "showanchorslabel", kFlagShowAnchorsLabel, [] (const Plane& p) { return p.getShowAnchorsLabel(); }, false },
    { "areasmonitoring", kFlagAreasMonitoring, [] (const Plane& p) { return p.getViewerSettings().areasMonitoring; }, false },
    { "showspeakerstriangulation", kFlagShowSpeakersTriangulation, [] (const Plane& p) { return p.getViewerSettings().showSpeakersTriangulation; }, false },
    { "showaperture", kFlagShowAperture, [] (const Plane& p) { return p.getViewerSettings().showAperture; }, false },
    { "showbackgroundimage", kFlagShowBackgroundImage, [] (const Plane& p) { return p.getShowBackgroundImage(); }, false },
    { "showshoebox", kFlagShowShoebox, [] (const Plane& p) { return p.getShowShoebox(); }, false },
    { "showspeakershull", kFlagShowSpeakersHull, [] (const Plane& p) { return p.getViewerSettings().showSpeakersHull; }, false },
    { "circularconstraint", kFlagCircularConstraint, [] (const Plane& p) { return p.getViewerSettings().circularConstraint; }, false },
    { "radiusconstraint", kFlagRadiusConstraint, [] (const Plane& p) { return p.getViewerSettings().radiusConstraint; }, false },
    { "sourceseditable", kFlagSourcesEditable, [] (const Plane& p) { return p.getViewerSettings().sourcesEditable; }, false },
    { "speakerseditable", kFlagSpeakersEditable, [] (const Plane& p) { return p.getViewerSettings().speakersEditable; }, false },
    { "listenereditable", kFlagListenerEditable, [] (const Plane& p) { return p.getListenerEditable(); }, false },
    { "showangulardivisions", kFlagShowAngularDivisions, [] (const Plane& p) { return p.getViewerSettings().showAngularDivisions; }, false },
    { "showviewer", kFlagShowViewer, [] (const Plane& p) { return p.isShowingViewer(); }, true },
    { "showlegend", kFlagShowLegend, [] (const Plane& p) { return p.getShowLegend(); }, true },
    { "showspeakerslevels", kFlagShowSpeakersLevels, [] (const Plane& p) { return p.getViewerSettings().showSpeakersLevels; }, true },
    { "showsourceslevels", kFlagShowSourcesLevels, [] (const Plane& p) { return p.getViewerSettings().showSourcesLevels; }, true },
    { "zoomlock", kFlagZoomLock, [] (const Plane& p) { return p.getLiveSettings().zoomLock; }, true },
    { "rightclicklock", kFlagRightClickLock, [] (const Plane& p) { return p.getLiveSettings().rightClickLock; }, true },
    { "showheadphones", kFlagShowHeadphones, [] (const Plane& p) { return p.getShowHeadphones(); }, false },
};

// Describes one numeric attribute: the text sent, the value expected in the object and the value
// expected in the view. The last two are separate because the view may use another unit.
struct NumberRow
{
    const char* name;
    // Parsed into atoms by setAttr, so the spelling sets the atom type: "7" becomes a long, while
    // "3." becomes a float, which the integer settings refuse.
    const char* text;
    // Reads the stored field as a float, so that long fields such as gridlines can share one row
    // type with the float fields. Those rows cast explicitly.
    std::function<float (const t_orvelverb_control*)> field;
    // Compared exactly, and compared again after the bad input to show that the field did not
    // move.
    float stored;
    ViewNumber view;
    // Equals stored except where the view converts: a scale of 3 is shown as 0.03, and an angle of
    // 90 as about 1.5708 radians.
    float shown;
};

/** A temporary folder, removed with its files. */
struct TempFolder
{
    // Stays empty if the folder could not be created. The test must check this before building
    // file names from it, or they would point at the root folder.
    std::string path;
    TempFolder()
    {
        // Must be a writable array, not a pointer to a literal, because mkdtemp replaces the six X
        // characters in place.
        char pattern[] = "/tmp/viewer-attributes-XXXXXX";
        // On success mkdtemp returns the address of pattern itself, which dies with this
        // constructor, so the next line copies the text into path.
        const char* made = mkdtemp (pattern);
        path = made != nullptr ? made : "";
    }
    // Also runs when a failed ASSERT leaves the test early, so the files are removed on that path
    // too.
    ~TempFolder()
    {
        // Without a created folder there is nothing to delete, and an empty path must not reach
        // deleteRecursively.
        if (! path.empty())
            juce::File (path).deleteRecursively();
    }
};
} // namespace

// Takes each flag through off, on and a refused value, checking the object's field and the view
// after each step.
TEST_F (ViewerHostTest, FlagSettersStoreShowAndNotify)
{
    t_orvelverb_control* x = make();
    // The rows share one object and leave their flag on, so later rows run with the earlier flags
    // already set.
    for (const FlagRow& r : kFlags)
    {
        SCOPED_TRACE (r.name);
        // Starts from 0 so that the later change to 1 is a real one, whatever the flag's default
        // is.
        setAttr (x, r.name, "0");
        EXPECT_EQ (x->flags[r.flag], 0);
        EXPECT_FALSE (r.view (plane (x)));
        // Drops the notifications caused by switching the flag off, so the count below belongs to
        // the next call alone.
        maxhost::test::clearRecords();
        // Sends 2 rather than 1 to show that the setter normalises: the field must hold 1, not 2.
        setAttr (x, r.name, "2");
        EXPECT_EQ (x->flags[r.flag], 1);
        EXPECT_TRUE (r.view (plane (x)));
        // The setter notifies; the panel's listener may add the view's own report.
        EXPECT_GE (modifications (x), 1);
        // A float fails the pattern "l": ignored (the view is not called); most still notify.
        maxhost::test::clearRecords();
        // The refused value is a zero on purpose. If it were accepted the flag would turn off, so
        // a flag still at 1 proves that it was ignored.
        setAttr (x, r.name, "0.");
        EXPECT_EQ (x->flags[r.flag], 1);
        EXPECT_TRUE (r.view (plane (x)));
        // The count can be exact here, unlike after the accepted value, because an untouched view
        // has no report of its own to add.
        EXPECT_EQ (modifications (x), r.silentOnFailure ? 0 : 1);
    }
    // This setting has a field of its own instead of a place in flags, so it is checked outside
    // the table. It normalises the same way: 5 is stored as 1.
    setAttr (x, "dashedgrid", "5");
    EXPECT_EQ (x->dashedgrid, 1);
    EXPECT_TRUE (plane (x).getGrid().dashed);
}

// Sends a valid number and then a symbol to each numeric setter. The symbol must leave the stored
// value alone and still produce one notification.
TEST_F (ViewerHostTest, NumberSettersStoreAndShow)
{
    t_orvelverb_control* x = make();
    // The field lambdas take auto*, so each adapts to the const object pointer that NumberRow's
    // std::function passes in.
    const NumberRow rows[] = {
        { "zoom", "2", [] (auto* o) { return o->zoom; }, 2.0f, [] (const Plane& p) { return p.getTransform().zoom; }, 2.0f },
        { "sourceproportion", "0.5", [] (auto* o) { return o->sourceproportion; }, 0.5f, [] (const Plane& p) { return p.getSource (0)->proportion; }, 0.5f },
        { "speakersproportion", "0.25", [] (auto* o) { return o->speakersproportion; }, 0.25f, [] (const Plane& p) { return p.getSpeaker (0)->proportion; }, 0.25f },
        { "listenerproportion", "0.3", [] (auto* o) { return o->listenerproportion; }, 0.3f, [] (const Plane& p) { return p.getListener().proportion; }, 0.3f },
        { "globalproportion", "0.15", [] (auto* o) { return o->globalproportion; }, 0.15f, [] (const Plane& p) { return p.getTransform().globalProportion; }, 0.15f },
        { "backgroundimagescale", "3", [] (auto* o) { return o->backgroundimagescale; }, 3.0f, [] (const Plane& p) { return p.getBackgroundImage().scaleFactor; }, 0.03f }, // the view keeps percent
        { "backgroundimagexoffset", "12", [] (auto* o) { return o->backgroundimagexoffset; }, 12.0f, [] (const Plane& p) { return p.getBackgroundImage().xOffset; }, 12.0f },
        { "backgroundimageyoffset", "-4", [] (auto* o) { return o->backgroundimageyoffset; }, -4.0f, [] (const Plane& p) { return p.getBackgroundImage().yOffset; }, -4.0f },
        // 90 degrees turn the image by 90 x 0.017453292 radians.
        { "backgroundimageangle", "90", [] (auto* o) { return o->backgroundimageangle; }, 90.0f, [] (const Plane& p) { return p.getBackgroundImage().angle; }, 90.0f * 0.017453292f },
        { "backgroundimageopacity", "0.5", [] (auto* o) { return o->backgroundimageopacity; }, 0.5f, [] (const Plane& p) { return p.getBackgroundImage().opacity; }, 0.5f },
        { "gridspacing", "2.5", [] (auto* o) { return o->gridspacing; }, 2.5f, [] (const Plane& p) { return p.getGrid().spacing; }, 2.5f },
        { "xoffset", "7", [] (auto* o) { return o->xoffset; }, 7.0f, [] (const Plane& p) { return p.getTransform().xOffset; }, 7.0f },
        { "yoffset", "8", [] (auto* o) { return o->yoffset; }, 8.0f, [] (const Plane& p) { return p.getTransform().yOffset; }, 8.0f },
        { "zoffset", "9", [] (auto* o) { return o->zoffset; }, 9.0f, [] (const Plane& p) { return p.getTransform().zOffset; }, 9.0f },
        { "numangulardivisions", "12", [] (auto* o) { return (float) o->numangulardivisions; }, 12.0f, [] (const Plane& p) { return (float) p.getGrid().numAngularDivisions; }, 12.0f },
        { "numareas", "3", [] (auto* o) { return (float) o->numareas; }, 3.0f, [] (const Plane& p) { return (float) p.getNumAreas(); }, 3.0f },
        { "numanchors", "4", [] (auto* o) { return (float) o->numanchors; }, 4.0f, [] (const Plane& p) { return (float) p.getNumAnchors(); }, 4.0f },
        { "gridlines", "7", [] (auto* o) { return (float) o->gridlines; }, 7.0f, [] (const Plane& p) { return (float) p.getGrid().numLines; }, 7.0f },
    };
    for (const NumberRow& r : rows)
    {
        SCOPED_TRACE (r.name);
        maxhost::test::clearRecords();
        setAttr (x, r.name, r.text);
        EXPECT_EQ (r.field (x), r.stored);
        // Allows for float rounding, since converted values such as 0.03 need not match the
        // literal bit for bit.
        EXPECT_FLOAT_EQ (r.view (plane (x)), r.shown);
        EXPECT_GE (modifications (x), 1);
        // A symbol fails "n" and "l": ignored (the view is not called), notified once.
        maxhost::test::clearRecords();
        setAttr (x, r.name, "foo");
        EXPECT_EQ (r.field (x), r.stored);
        EXPECT_EQ (modifications (x), 1);
    }
    // The integer settings want a long: a float is ignored.
    setAttr (x, "gridlines", "3.");
    // The 7 is left over from the gridlines row, the last in the table. Had the float been
    // accepted, the field would now read 3.
    EXPECT_EQ (x->gridlines, 7);
}

// Covers setters that take words, colours or corner coordinates, whose stored form differs from
// what the view holds.
TEST_F (ViewerHostTest, SymbolColourAndCornerSetters)
{
    t_orvelverb_control* x = make();
    setAttr (x, "viewpoint", "front");
    EXPECT_STREQ (x->viewpoint->s_name, "front");
    // The view keeps the viewpoint as a yes/no topView, so "front" shows up as false.
    EXPECT_FALSE (plane (x).getViewerSettings().topView);
    setAttr (x, "backgroundimagequality", "high");
    EXPECT_EQ (plane (x).getBackgroundImage().quality, kelo::PlaneBase::textToQuality ("high"));

    maxhost::test::clearRecords();
    setAttr (x, "format", "xyz");
    EXPECT_STREQ (x->format->s_name, "xyz");
    EXPECT_EQ (x->formatcode, 0);
    EXPECT_EQ (x->formatnumvalues, 3);
    setAttr (x, "format", "dist++");
    // The format decides how many values make up one position: three for xyz, one for dist++.
    EXPECT_EQ (x->formatnumvalues, 1);
    setAttr (x, "format", "foo");
    // The whole list is compared, so the two valid formats set since clearRecords must not have
    // warned. The unknown name then falls back to a usable format, stored as aed with code 6.
    EXPECT_EQ (warnings(), (std::vector<std::string> { "unknown coordinate type: foo. using default coordinate type (ade)" }));
    EXPECT_STREQ (x->format->s_name, "aed");
    EXPECT_EQ (x->formatcode, 6);

    setAttr (x, "backgroundcolor", "0.1 0.2 0.3 1");
    // The field is a double but the value has passed through a float, so it equals 0.1f widened,
    // about 0.10000000149, and not the double 0.1.
    EXPECT_EQ (x->backgroundcolor[0], (double) 0.1f);
    // A JUCE colour keeps eight bits per channel. 0.3 is 76.5 steps of 255, so it reads back as
    // 76/255 or 77/255, and the tolerance is one step.
    EXPECT_NEAR (plane (x).getBackgroundColour().getFloatBlue(), 0.3f, 1.0 / 255);
    setAttr (x, "gridcolor", "1 0 0 1");
    EXPECT_EQ (plane (x).getGrid().colour, juce::Colours::red);
    setAttr (x, "aperturecolor", "0 0 1 1");
    EXPECT_EQ (x->aperturecolor[2], 1.0);
    // Looks at the third source to show that this single colour reaches sources beyond the first.
    EXPECT_EQ (plane (x).getSource (2)->apertureColour, juce::Colours::blue);
    setAttr (x, "gridcolor", "1 0 0");
    EXPECT_EQ (x->gridcolor[2], 0.0); // three numbers fail "nnnn"

    setAttr (x, "shoeboxcorners", "-1 2 0 3 -4 0");
    // The six numbers are two corners of x, y, z, so index 3 is the x of the second corner.
    EXPECT_EQ (x->shoeboxcorners[3], 3.0f);
    EXPECT_EQ (plane (x).getShoebox().corners[0], olv::Point3 (-1.0f, 2.0f, 0.0f));
}

// Position lists are applied item by item, and the listener's angles are stored in degrees but
// shown in radians.
TEST_F (ViewerHostTest, PositionAndListenerSetters)
{
    t_orvelverb_control* x = make ("orvelverb~.control @numsources 2 @numspeakers 2 @numinternals 8");
    // Source 2 stands at 180 degrees: (0, -1, 0).
    setAttr (x, "sourcespositions", "1 2");
    // Two numbers give x and y, and z reads 0. Source 2 gets no values and keeps its place.
    expectNear (stored (x->sourcespositions[0]), { 1.0f, 2.0f, 0.0f }, 1e-6, "source 1");
    expectNear (viewSource (x, 0), { 1.0f, 2.0f, 0.0f }, 1e-6, "view 1");
    expectNear (viewSource (x, 1), { 0.0f, -1.0f, 0.0f }, 1e-6, "view 2 unchanged");
    setAttr (x, "speakerspositions", "0 1 0 1 0 0 5 5 5");
    // Nine numbers are three points for two loudspeakers. The second triple lands on index 1, and
    // 5 5 5 has no loudspeaker to go to.
    expectNear (viewSpeaker (x, 1), { 1.0f, 0.0f, 0.0f }, 1e-6, "speaker 2");
    setAttr (x, "listenerposition", "1 2 3");
    expectNear (stored (plane (x).getListenerPosition()), { 1.0f, 2.0f, 3.0f }, 1e-6, "listener");

    // Counts yaw callbacks from the view, to tell a silent change from one that is announced to
    // listeners.
    struct Counting : kelo::PlaneListener
    {
        int yaws = 0;
        void listenerYawChanged (float, kelo::PlaneComponent*) override { ++yaws; }
    } counting;
    plane (x).addListener (&counting);
    maxhost::test::clearRecords();
    // The second number is the notify switch. With 0 the yaw is still stored as 30 and shown as
    // about 0.5236 radians, but listeners are not called.
    setAttr (x, "listeneryaw", "30 0");
    EXPECT_EQ (x->listeneryaw, 30.0f);
    EXPECT_NEAR (plane (x).getListener().yaw, 30.0 * M_PI / 180.0, 1e-6);
    EXPECT_EQ (counting.yaws, 0); // notify off
    setAttr (x, "listenerpitch", "10");
    EXPECT_EQ (x->listenerpitch, 10.0f);
    setAttr (x, "listenerroll", "");
    // The total covers the three setter calls since clearRecords. The yaw call counts too: its
    // notify switch silences the view's listeners, not the attribute's notification.
    EXPECT_EQ (modifications (x), 3);
    // The listener lives on this function's stack while the plane belongs to the object, so it
    // must be removed before the function returns or the plane would keep a dangling pointer.
    plane (x).removeListener (&counting);
}

// Covers list attributes with one entry, or one colour, per source or loudspeaker: short lists,
// odd entries, wrapping and limits.
TEST_F (ViewerHostTest, PerSourceListsAndLevels)
{
    t_orvelverb_control* x = make ("orvelverb~.control @numsources 3 @numspeakers 2 @numinternals 8");
    maxhost::test::clearRecords();
    setAttr (x, "yaw", "10 20");
    EXPECT_EQ (atomAt (x->yaw, 0), 0.0f); // fewer values than sources: nothing
    EXPECT_EQ (modifications (x), 1);
    setAttr (x, "yaw", "180 inf -190");
    // Yaw wraps into -180 up to but not including 180, so 180 becomes -180 and -190 becomes -190 +
    // 360 = 170. The raw -190 gets this far because setAttr skips the clip filter.
    EXPECT_EQ (atomAt (x->yaw, 0), -180.0f);
    EXPECT_EQ (atomAt (x->yaw, 1), 0.0f); // not finite: that source is skipped
    EXPECT_EQ (atomAt (x->yaw, 2), 170.0f);
    setAttr (x, "aperture", "5 200 90");
    // Apertures are limited to 10..180 degrees: 5 is raised to 10 and 200 lowered to 180.
    EXPECT_EQ (atomAt (x->aperture, 0), 10.0f);
    EXPECT_EQ (atomAt (x->aperture, 1), 180.0f);
    setAttr (x, "radius", "100 0 2");
    // Radii are limited to 0.2..30, so 100 becomes 30 and 0 becomes 0.2.
    EXPECT_EQ (atomAt (x->radius, 0), 30.0f);
    EXPECT_EQ (atomAt (x->radius, 1), 0.2f);
    setAttr (x, "name", "left 5 right");
    EXPECT_EQ (plane (x).getSource (0)->name, "left");
    // A number in the list is not taken as a name. The source gets its own one-based number
    // instead, so the second source is called "2" and not "5".
    EXPECT_EQ (plane (x).getSource (1)->name, "2");
    EXPECT_EQ (plane (x).getSource (2)->name, "right");
    EXPECT_STREQ (x->name[1]->s_name, "2");
    // Three sources times four components make twelve numbers. Each component is limited to 0..1,
    // so 1.5 is stored as 1 and -0.2 as 0.
    setAttr (x, "sourcecolor", "1.5 -0.2 0.5 1 0 0 0 1 0 0 0 1");
    EXPECT_EQ (atomAt (x->sourcecolor, 0), 1.0f);
    EXPECT_EQ (atomAt (x->sourcecolor, 1), 0.0f);
    EXPECT_EQ (atomAt (x->sourcecolor, 2), 0.5f);
    setAttr (x, "orientationmode", "free 3 follow");
    EXPECT_STREQ (x->orientationmode[0]->s_name, "free");
    EXPECT_STREQ (x->orientationmode[1]->s_name, "");

    // Taken before the levels change, so the comparison below shows that new source levels reach
    // the view without requesting a repaint.
    const int repaints = plane (x).getRepaintRequestCount();
    setAttr (x, "sourceslevels", "-10 -20 3");
    EXPECT_EQ (atomAt (x->sourceslevels, 1), -20.0f);
    EXPECT_EQ (plane (x).getSource (1)->level, -20.0f);
    EXPECT_EQ (plane (x).getRepaintRequestCount(), repaints);
    setAttr (x, "speakerslevels", "-3");
    // The short list is refused as a whole, so the first loudspeaker keeps -60 instead of taking
    // the -3.
    EXPECT_EQ (atomAt (x->speakerslevels, 0), -60.0f); // one value for two loudspeakers
    setAttr (x, "speakerslevels", "-3 12");
    // The object stores the 12 as sent and the limit applies in the view alone, so the two differ
    // here by design of the test.
    EXPECT_EQ (atomAt (x->speakerslevels, 1), 12.0f);
    EXPECT_EQ (plane (x).getSpeaker (1)->level, 6.0f); // the view clamps to -60..6
}

// The array getter must return one entry per source or loudspeaker, and four per source for
// colours.
TEST_F (ViewerHostTest, ArrayGetterCounts)
{
    t_orvelverb_control* x = make ("orvelverb~.control @numsources 3 @numspeakers 2 @numinternals 8");
    using Getter = t_max_err (*) (t_orvelverb_control*, t_object*, long*, t_atom**);
    struct Case { const char* name; long count; };
    // With three sources and two loudspeakers the counts differ, so a getter that used the wrong
    // one would be caught. sourcecolor gives 3 x 4 = 12.
    for (const Case& c : { Case { "radius", 3 }, Case { "yaw", 3 }, Case { "aperture", 3 }, Case { "sourceslevels", 3 },
                           Case { "speakerslevels", 2 }, Case { "sourcecolor", 12 } })
    {
        // The lookup result is cast by hand, so Getter must match the real signature. The compiler
        // cannot report a mismatch.
        auto getter = reinterpret_cast<Getter> (viewer_findattributegetter (c.name));
        ASSERT_NE (getter, nullptr) << c.name;
        // A bare attribute object made for this call, because the getter learns from it which
        // array is wanted.
        t_object* attr = attr_offset_new (c.name, gensym ("float32"), 0, nullptr, nullptr, 0);
        long ac = 0;
        // A zero count and a null pointer ask the getter to allocate the atoms, following the Max
        // convention. The caller then owns them and frees them below.
        t_atom* av = nullptr;
        EXPECT_EQ (getter (x, attr, &ac, &av), MAX_ERR_NONE);
        EXPECT_EQ (ac, c.count) << c.name;
        if (std::string (c.name) == "sourceslevels")
        {
            // Index 2 is the last source, so the starting level of -60 must fill the array to its
            // end.
            EXPECT_EQ (atom_getfloat (av + 2), -60.0);
        }
        sysmem_freeptr (av);
        object_free (attr);
    }
    EXPECT_EQ (viewer_findattributegetter ("zoom"), nullptr);
    t_object* other = attr_offset_new ("zoom", gensym ("float32"), 0, nullptr, nullptr, 0);
    long ac = 0;
    t_atom* av = nullptr;
    maxhost::test::clearRecords();
    // Calls the shared getter directly with an attribute it does not serve. It must report the
    // name and leave the count at 0.
    viewer_attr_getarray (x, other, &ac, &av);
    EXPECT_EQ (ac, 0);
    EXPECT_EQ (errors(), (std::vector<std::string> { "unknown attribute zoom" }));
    object_free (other);
    // Pins the size of the setter table, so adding or removing a setter means changing this number
    // as well.
    EXPECT_EQ (viewer_getnumattributesetters(), 73);
}

// Loads a real image, then a missing one, then clears it, following both the stored file name and
// the image in the view.
TEST_F (ViewerHostTest, BackgroundImageFromAFile)
{
    TempFolder folder;
    ASSERT_FALSE (folder.path.empty());
    const std::string png = folder.path + "/room.png";
    {
        juce::Image image (juce::Image::RGB, 8, 4, true);
        // The stream lives in an inner block so that it is flushed and closed before the setter
        // reads the file.
        juce::FileOutputStream out { juce::File (png) };
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }
    t_orvelverb_control* x = make();
    maxhost::test::clearRecords();
    setAttr (x, "backgroundimage", png);
    EXPECT_TRUE (errors().empty());
    // The image is 8 wide and 4 high, so a width of 8 cannot come from swapped dimensions.
    EXPECT_EQ (plane (x).getBackgroundImage().imageWidth, 8);
    EXPECT_EQ (modifications (x), 1);

    maxhost::test::clearRecords();
    const std::string missing = folder.path + "/missing.png";
    setAttr (x, "backgroundimage", missing);
    EXPECT_EQ (errors(), (std::vector<std::string> { "Couldnt locate file: " + missing }));
    // The name is stored even though loading failed, so after an error the attribute and the
    // displayed image can disagree.
    EXPECT_STREQ (x->backgroundimage->s_name, missing.c_str());
    EXPECT_EQ (plane (x).getBackgroundImage().imageWidth, 8); // the previous image stays
    EXPECT_EQ (modifications (x), 0);

    setAttr (x, "backgroundimage", "\"\"");
    EXPECT_STREQ (x->backgroundimage->s_name, "none");
    // Once the stored name is "none", the view drops the image that had survived the failed load.
    EXPECT_FALSE (plane (x).getBackgroundImage().image.isValid());
}

// Follows a change made in the view back into the object, and from there into a second object by
// name.
TEST_F (ViewerHostTest, GridModeCopiedFromTheView)
{
    t_orvelverb_control* x = make();
    // The view's "g" key turns the circular grid into the square one; the
    // copy of its settings names it "cartesian".
    ASSERT_EQ (plane (x).getGrid().mode, 1);
    plane (x).keyPressed (juce::KeyPress ('g'));
    // The key press acts on the view. This call brings the view's mode back into the object's
    // gridmode symbol.
    viewer_copyviewersettings (x);
    EXPECT_STREQ (x->gridmode->s_name, "cartesian");
    EXPECT_EQ (plane (x).getGrid().mode, 2);

    // The saved name gives the square grid to another object.
    t_orvelverb_control* y = make();
    setAttr (y, "gridmode", x->gridmode->s_name);
    EXPECT_EQ (plane (y).getGrid().mode, 2);
    setAttr (y, "gridmode", "none");
    // Together with the checks above this fixes the three modes: 0 for no grid, 1 for the circular
    // grid and 2 for the square one.
    EXPECT_EQ (plane (y).getGrid().mode, 0);
}

//==============================================================================
// Through the class's attribute table: skipped in a build whose table does
// not hold the viewer attributes yet.
namespace
{
// Samples two kinds of attribute: gridmode holds a single value, yaw a list with one entry per
// source.
bool hasViewerTable (t_orvelverb_control* x)
{
    return object_attr_get (&x->ob, gensym ("gridmode")) != nullptr && object_attr_get (&x->ob, gensym ("yaw")) != nullptr;
}
} // namespace

// Unlike the tests above, this one goes through the host, so clip filters and deferred setters
// take part. Results are compared as text.
TEST_F (ViewerHostTest, ValuesReadBackThroughTheAttributes)
{
    t_orvelverb_control* x = make();
    ASSERT_TRUE (hasViewerTable (x));
    struct Case { const char* name; const char* text; const char* expected; };
    // The lists fit the default box: four values per source attribute, five loudspeaker levels and
    // 4 x 4 = 16 colour components. Because of the clip, -190 ends as -180 here, while the direct
    // setter call gives 170.
    const Case cases[] = {
        { "zoom", "2", "2" },
        // The clip filter (-180..180) comes first: -190 reaches the setter as -180, 540 as 180.
        { "yaw", "180 10 -190 540", "-180 10 -180 -180" },
        { "aperture", "5 200 50 50", "10 180 50 50" },
        { "radius", "100 1 2 3", "30 1 2 3" },
        { "name", "a 5 b c", "a 2 b c" },
        { "sourcecolor", "1.5 -0.2 0.5 1 0 0 0 1 0 0 0 1 0 0 0 1", "1 0 0.5 1 0 0 0 1 0 0 0 1 0 0 0 1" },
        { "sourceslevels", "-10 -20 -30 -40", "-10 -20 -30 -40" },
        { "speakerslevels", "-1 -2 -3 -4 -5", "-1 -2 -3 -4 -5" },
        { "listeneryaw", "30", "30" },
        { "format", "xyz", "xyz" },
        { "backgroundimage", "none", "none" },
        { "showsources", "0", "0" },
        { "gridlines", "7", "7" },
    };
    for (const Case& c : cases)
    {
        setThroughHost (x, c.name, c.text);
        EXPECT_EQ (value (x, c.name), c.expected) << c.name;
    }
}

// Saves the state of an object whose grid was changed by key and restores it into a fresh one.
TEST_F (ViewerHostTest, SquareGridSurvivesAStateRoundTrip)
{
    t_orvelverb_control* x = make();
    ASSERT_TRUE (hasViewerTable (x));
    plane (x).keyPressed (juce::KeyPress ('g'));
    maxhost::runUntilIdle();
    // Must come before the state is taken, so that the gridmode attribute already names the square
    // grid when it is saved.
    viewer_copyviewersettings (x);
    EXPECT_EQ (value (x, "gridmode"), "cartesian");
    std::vector<t_atom> state;
    ASSERT_EQ (maxhost::test::pattrGet (ob (x), state), MAX_ERR_NONE);
    t_orvelverb_control* y = make();
    // The fresh object starts with the circular grid, so the 2 found at the end can only come from
    // the restored state.
    ASSERT_EQ (plane (y).getGrid().mode, 1);
    maxhost::test::pattrSet (ob (y), state);
    // Lets deferred work finish before the view is read.
    maxhost::runUntilIdle();
    EXPECT_EQ (plane (y).getGrid().mode, 2);
}

// Attributes typed in the box must still hold once creation is complete, not be overwritten by the
// object's first update.
TEST_F (ViewerHostTest, BoxAttributesRunAfterTheInitialUpdate)
{
    // Made only to check the attribute table before a box that depends on it is created.
    t_orvelverb_control* probe = make();
    ASSERT_TRUE (hasViewerTable (probe));
    t_orvelverb_control* x =
        make ("orvelverb~.control @numsources 2 @numspeakers 2 @numinternals 8 @numanchors 4 @aperture 20 30");
    EXPECT_EQ (plane (x).getNumAnchors(), 4);
    // One aperture is typed per source, so the second source must hold 30.
    EXPECT_EQ (atomAt (x->aperture, 1), 30.0f);
    // Anchors are counted from 1 in messages and from 0 in the view, so anchor 1 is read back with
    // getAnchor (0).
    send (x, "anchor 1 xyz 1 2 3");
    EXPECT_TRUE (errors().empty());
    // The tolerance can be zero because 1, 2 and 3 are exact as floats and xyz needs no conversion
    // from angles.
    expectNear (stored (plane (x).getAnchor (0)->position), { 1.0f, 2.0f, 3.0f }, 0.0, "anchor 1");
}
