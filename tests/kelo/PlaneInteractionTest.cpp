// Mouse, wheel, keyboard and menu of the plane view.
#include "PlaneTestSupport.h"

#include "support/Harness.h"

#include <gtest/gtest.h>

#include <cmath>

using kelo::PlaneComponent;
using kelotest::makeKeyCodePress;
using kelotest::makeKeyPress;
using kelotest::makeMouseEvent;
using kelotest::RecordingPlaneListener;

namespace
{
const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys leftShift (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

// Converts with the view's current zoom, offsets and orientation, so the tests need no pixel
// constants. A result goes stale once any of these changes or the object moves.
juce::Point<float> screenOf (const PlaneComponent& p, olv::Point3 m)
{
    return p.getTransform().toScreen (m, p.getLiveSettings().topView);
}

// Calls the handler directly, so no window is needed. No release follows: the pressed state stays
// for a later drag.
void press (PlaneComponent& p, juce::Point<float> at, juce::ModifierKeys mods = left)
{
    p.mouseDown (makeMouseEvent (p, at.x, at.y, mods));
}

// What a drag does depends on what the last press picked, so press has to come first.
void drag (PlaneComponent& p, juce::Point<float> to, juce::ModifierKeys mods = left)
{
    p.mouseDrag (makeMouseEvent (p, to.x, to.y, mods, 1, true));
}

// Indices come out in ascending order whatever the order of selection, so they can be compared
// with plain lists.
std::vector<int> selected (const PlaneComponent& p)
{
    std::vector<int> out;
    for (int i = 0; i < p.getNumSources(); ++i)
        if (p.isSourceSelected (i))
            out.push_back (i);
    return out;
}

// Three sources and two loudspeakers are the base for the indices used in the tests. The recorder
// is removed before either object is destroyed.
struct PlaneInteraction : ::testing::Test
{
    PlaneComponent plane { 3, 2, 400 };
    RecordingPlaneListener rec;
    void SetUp() override { plane.addListener (&rec); }
    void TearDown() override { plane.removeListener (&rec); }
};
} // namespace

// Stacks sources, listener and loudspeakers on one spot and presses there, adding one kind at a
// time to show which wins. The steps build on each other, so their order matters.
TEST_F (PlaneInteraction, PressPriority)
{
    const olv::Point3 spot (0.5f, 0.5f, 0.0f);
    plane.setSourcePosition (0, spot, false);
    plane.setSourcePosition (1, spot, false);
    // Two overlapping sources: the higher index.
    press (plane, screenOf (plane, spot));
    // Source 0 lies under the same point and stays unselected: a plain press picks one source.
    EXPECT_EQ (selected (plane), (std::vector<int> { 1 }));
    // A hidden or locked one is never picked.
    plane.setSourceVisible (1, false, false);
    plane.setSourceEditable (0, false, false);
    // Source 1 is now hidden and source 0 locked, so the press counts as one on empty space and
    // clears the selection.
    press (plane, screenOf (plane, spot));
    EXPECT_TRUE (selected (plane).empty());
    plane.setSourceVisible (1, true, false);
    // Source and listener: the listener, the source deselected.
    plane.setListenerEditable (true);
    plane.setListenerPosition (spot, false);
    press (plane, screenOf (plane, spot));
    EXPECT_TRUE (plane.isPressedOnListener());
    EXPECT_TRUE (selected (plane).empty());
    // With a loudspeaker there too: the loudspeaker, tested last.
    plane.setSpeakersEditable (true, false);
    // Both loudspeakers go to the spot, so the index picked below shows the order within the list.
    // Unlike the sources, the lower one wins.
    plane.setSpeakerPosition (1, spot, false);
    plane.setSpeakerPosition (0, spot, false);
    rec.clear();
    press (plane, screenOf (plane, spot));
    EXPECT_EQ (plane.getSelectedSpeaker(), 0); // the lower index
    EXPECT_FALSE (plane.isPressedOnListener());
    EXPECT_TRUE (selected (plane).empty());
    EXPECT_EQ (rec.count ("speakerSelected"), 1);
    // The button event comes before any change of selection, and the sources' selection is
    // reported after the loudspeaker's.
    EXPECT_EQ (rec.events.front(), "mouseButtonChanged");
    EXPECT_EQ (rec.events.back(), "sourcesSelectionChanged");
    // Another press elsewhere: the loudspeaker is released.
    rec.clear();
    press (plane, { 5, 5 });
    EXPECT_EQ (plane.getSelectedSpeaker(), -1);
    // Letting go of a loudspeaker is reported by the same event as picking one.
    ASSERT_EQ (rec.count ("speakerSelected"), 1);
}

// Follows one selection through a series of presses: {0}, shift adds 1, shift on 0 takes it out
// again, a plain press leaves {0} alone, and a press on empty space clears it.
TEST_F (PlaneInteraction, ShiftTogglesPlainReplacesEmptyStartsRubberBand)
{
    // Nothing is moved or zoomed in this test, so both screen points stay valid throughout.
    const auto s0 = screenOf (plane, plane.getSourcePosition (0));
    const auto s1 = screenOf (plane, plane.getSourcePosition (1));
    press (plane, s0);
    press (plane, s1, leftShift);
    EXPECT_EQ (selected (plane), (std::vector<int> { 0, 1 }));
    press (plane, s0, leftShift);
    EXPECT_EQ (selected (plane), (std::vector<int> { 1 }));
    press (plane, s0);
    EXPECT_EQ (selected (plane), (std::vector<int> { 0 }));
    press (plane, { 5, 5 });
    EXPECT_TRUE (selected (plane).empty());
    EXPECT_TRUE (plane.isSelectionActive());
    // The release ends the rubber band, and the button event is the last one sent.
    plane.mouseUp (makeMouseEvent (plane, 5, 5, {}));
    EXPECT_FALSE (plane.isSelectionActive());
    EXPECT_EQ (rec.events.back(), "mouseButtonChanged");
    // No editable source: no rubber band.
    plane.setSourcesEditable (false, false);
    press (plane, { 5, 5 });
    EXPECT_FALSE (plane.isSelectionActive());
}

TEST_F (PlaneInteraction, RubberBandLeftTopInclusiveRightBottomExclusive)
{
    plane.setSourcePosition (0, -0.5f, 0.2f, 0, false);
    plane.setSourcePosition (1, 0.5f, -0.3f, 0, false);
    plane.setSourcePosition (2, 0.0f, 0.0f, 0, false);
    const auto a = plane.getSource (0)->screenPosition;
    const auto b = plane.getSource (1)->screenPosition;
    // Starts at exactly the x of source 0, which puts that source on the band's left edge. Screen
    // y grows downwards, so 30 pixels less is above it.
    press (plane, { a[0], a[1] - 30.0f }); // empty space above source 0
    ASSERT_TRUE (plane.isSelectionActive());
    drag (plane, { b[0], b[1] });
    // Source 0 on the left edge is in, source 1 on the bottom-right corner is out.
    EXPECT_EQ (selected (plane), (std::vector<int> { 0, 2 }));
    // One pixel further takes the corner past source 1, which is now inside.
    drag (plane, { b[0] + 1.0f, b[1] + 1.0f });
    EXPECT_EQ (selected (plane), (std::vector<int> { 0, 1, 2 }));
    // Beyond the component the point is clamped.
    drag (plane, { -500.0f, 900.0f });
    // The drag point (-500, 900) is held to the 400-pixel view, giving x 0 and y 400.
    EXPECT_EQ (plane.getSelectionRectangle().getX(), 0.0f);
    EXPECT_EQ (plane.getSelectionRectangle().getBottom(), 400.0f);
}

TEST_F (PlaneInteraction, DragMovesSelectionAndCircularDragRotates)
{
    // A drag moves what is selected, so the source has to be picked first.
    press (plane, screenOf (plane, plane.getSourcePosition (0)));
    rec.clear();
    const olv::Point3 start = plane.getSourcePosition (0);
    // The pointer goes from the source's centre to a point 0.5 right and 0.25 down in the plane,
    // and the source must move by the same difference.
    drag (plane, screenOf (plane, { start.x + 0.5f, start.y - 0.25f, 0 }));
    EXPECT_NEAR (plane.getSourcePosition (0).x, start.x + 0.5f, 1e-4f);
    EXPECT_NEAR (plane.getSourcePosition (0).y, start.y - 0.25f, 1e-4f);
    // One drag step sends one move and one pointer event, whatever the distance.
    EXPECT_EQ (rec.count ("sourceMoved"), 1);
    EXPECT_EQ (rec.count ("mousePositionChanged"), 1);

    // Circular: the turn is the atan2 difference of the two pointer positions.
    PlaneComponent p (3, 2, 400);
    p.setCircularConstraint (true);
    p.setRadiusConstraint (true);
    const olv::Point3 front = p.getSourcePosition (0); // (0, 1, 0)
    const olv::Point3 other = p.getSourcePosition (1);
    press (p, screenOf (p, front));
    drag (p, screenOf (p, { 2.0f, 2.0f, 0 })); // 45 degrees clockwise of the front
    // The pointer goes from 90 degrees at (0, 1) to 45 degrees at (2, 2). The source turns by the
    // same 45 degrees to (0.7071, 0.7071) and stays at distance 1, although the pointer is 2.83
    // from the centre.
    EXPECT_NEAR (p.getSourcePosition (0).x, std::sqrt (0.5f), 1e-4f);
    EXPECT_NEAR (p.getSourcePosition (0).y, std::sqrt (0.5f), 1e-4f);
    EXPECT_NEAR (p.getSourcePosition (0).getDistance(), 1.0f, 1e-5f);
    EXPECT_EQ (p.getSourcePosition (1).x, other.x); // only the selected source turns

    // A picked editable loudspeaker turns before the sources.
    p.setSpeakersEditable (true, false);
    const olv::Point3 speaker = p.getSpeakerPosition (0);
    const olv::Point3 source1 = p.getSourcePosition (1);
    press (p, screenOf (p, speaker));
    ASSERT_EQ (p.getSelectedSpeaker(), 0);
    const float a0 = std::atan2 (speaker.y, speaker.x);
    // The pointer moves to the point on the unit circle 0.3 radians further round. The check below
    // compares plain angles, so it holds only while a0 + 0.3 stays under pi, where atan2 jumps.
    drag (p, screenOf (p, { std::cos (a0 + 0.3f), std::sin (a0 + 0.3f), 0 }));
    EXPECT_NEAR (std::atan2 (p.getSpeakerPosition (0).y, p.getSpeakerPosition (0).x), a0 + 0.3f, 2e-3f);
    EXPECT_EQ (p.getSourcePosition (1).x, source1.x);
}

// The modifier chooses what the wheel changes on a selected source: command the aperture, alt the
// yaw, shift the height. Without a modifier, or without a selection, it zooms. The values build up
// from one call to the next.
TEST_F (PlaneInteraction, WheelTable)
{
    press (plane, screenOf (plane, plane.getSourcePosition (0)));
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    // The pointer stays at (5, 5), away from the source, which shows that the selection and not
    // the pointer decides what changes.
    const auto wheelWith = [&] (juce::ModifierKeys mods, float delta) {
        wheel.deltaY = delta;
        plane.mouseWheelMove (makeMouseEvent (plane, 5, 5, mods), wheel);
    };
    const float aperture = plane.getSource (0)->aperture * 57.29578f;
    wheelWith (juce::ModifierKeys::commandModifier, 1.0f);
    // One wheel unit is 20 degrees of aperture.
    EXPECT_NEAR (plane.getSource (0)->aperture * 57.29578f, aperture + 20.0f, 1e-3f);
    wheelWith (juce::ModifierKeys::commandModifier, 50.0f);
    // 50 units would add 1000 degrees; the aperture stops at 180, and at 10 on the way down.
    EXPECT_NEAR (plane.getSource (0)->aperture * 57.29578f, 180.0f, 1e-3f);
    wheelWith (juce::ModifierKeys::commandModifier, -50.0f);
    EXPECT_NEAR (plane.getSource (0)->aperture * 57.29578f, 10.0f, 1e-3f);
    wheelWith (juce::ModifierKeys::altModifier, 0.5f);
    // Yaw also turns 20 degrees per unit, so 0.5 gives 10.
    EXPECT_NEAR (plane.getSourceYawDegrees (0), 10.0f, 1e-3f);
    wheelWith (juce::ModifierKeys::shiftModifier, 0.5f);
    EXPECT_NEAR (plane.getSourcePosition (0).z, 0.5f, 1e-6f);
    // None of the modified wheel moves so far has touched the zoom.
    EXPECT_FLOAT_EQ (plane.getTransform().zoom, 1.0f);
    wheelWith ({}, 1.0f);
    // One unit multiplies the zoom by 2 to the power 0.15, about 1.11. The step back further down
    // divides by the same factor and returns to 1.
    EXPECT_NEAR (plane.getTransform().zoom, std::pow (2.0f, 0.15f), 1e-6f);
    // Nothing selected: the wheel zooms whatever the modifiers.
    press (plane, { 5, 5 });
    wheelWith (juce::ModifierKeys::commandModifier, -1.0f);
    EXPECT_NEAR (plane.getTransform().zoom, 1.0f, 1e-6f);
}

// Each key acts on the state left by the ones before it, so the rows cannot be reordered freely. A
// handled key returns true, and JUCE offers an unhandled one to the parent component.
TEST_F (PlaneInteraction, KeyTable)
{
    using K = juce::KeyPress;
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE (plane.keyPressed (makeKeyPress ('+')));
    EXPECT_NEAR (plane.getTransform().zoom, std::pow (2.0f, 0.15f), 1e-6f);
    EXPECT_TRUE (plane.keyPressed (makeKeyPress ('=')));
    // '=' goes straight back to zoom 1; it is not a zoom step.
    EXPECT_FLOAT_EQ (plane.getTransform().zoom, 1.0f);
    EXPECT_TRUE (plane.keyPressed (makeKeyPress ('a')));
    EXPECT_FALSE (plane.getLiveSettings().showAperture);
    EXPECT_TRUE (plane.keyPressed (makeKeyPress ('g')));
    // The grid mode cycles: the first press leads to 2 and the next wraps to 0.
    EXPECT_EQ (plane.getGrid().mode, 2);
    EXPECT_TRUE (plane.keyPressed (makeKeyPress ('g')));
    EXPECT_EQ (plane.getGrid().mode, 0);
    EXPECT_TRUE (plane.keyPressed (makeKeyPress ('c')));
    EXPECT_TRUE (plane.getLiveSettings().circularConstraint);
    EXPECT_TRUE (plane.keyPressed (makeKeyCodePress (K::rightKey, shift)));
    EXPECT_FLOAT_EQ (plane.getTransform().xOffset, -40.0f);
    EXPECT_TRUE (plane.keyPressed (makeKeyPress ('v')));
    EXPECT_TRUE (plane.getLiveSettings().frontView);
    EXPECT_TRUE (plane.keyPressed (makeKeyCodePress (K::upKey, shift)));
    // In the front view the vertical axis is z, so the up key shifts the z offset and leaves y
    // alone.
    EXPECT_FLOAT_EQ (plane.getTransform().zOffset, -40.0f);
    EXPECT_FLOAT_EQ (plane.getTransform().yOffset, 0.0f);
    rec.clear();
    EXPECT_TRUE (plane.keyPressed (makeKeyPress ('w', juce::ModifierKeys::commandModifier)));
    EXPECT_TRUE (plane.keyPressed (makeKeyPress ('m')));
    ASSERT_EQ (rec.count ("shortcutPressed"), 2);
    // Shortcuts reach the listener as numbers: 0 for command and w, 13 for m.
    EXPECT_EQ (rec.values, (std::vector<float> { 0.0f, 13.0f }));
    EXPECT_FALSE (plane.keyPressed (makeKeyPress ('q')));
    // Tab: none selected selects source 0, then 1; two selected: nothing.
    EXPECT_TRUE (plane.keyPressed (makeKeyCodePress (K::tabKey)));
    EXPECT_EQ (selected (plane), (std::vector<int> { 0 }));
    EXPECT_TRUE (plane.keyPressed (makeKeyCodePress (K::tabKey)));
    EXPECT_EQ (selected (plane), (std::vector<int> { 1 }));
    // With command, 'a' selects all sources; without it, the same key toggled the aperture above.
    EXPECT_TRUE (plane.keyPressed (makeKeyPress ('a', juce::ModifierKeys::commandModifier)));
    EXPECT_EQ (selected (plane), (std::vector<int> { 0, 1, 2 }));
    EXPECT_TRUE (plane.keyPressed (makeKeyCodePress (K::tabKey)));
    // Tab moves on only from an empty or single selection. With three selected it changes nothing,
    // yet still counts as handled.
    EXPECT_EQ (selected (plane), (std::vector<int> { 0, 1, 2 }));
}

TEST_F (PlaneInteraction, MenuItemsTicksAndResults)
{
    // The expected items in menu order, which is not the order of their ids: 13 stands between 10
    // and 6.
    struct Item { int id; const char* text; };
    const Item items[] = { { 1, "speakers editable" }, { 2, "sources editable" }, { 3, "listener editable" },
                           { 4, "show speakers" }, { 10, "show source aperture" }, { 13, "show listener" },
                           { 6, "constrains to circular" }, { 7, "Top View (xy)" }, { 8, "Front View (xz)" } };
    // Builds the menu anew, compares its ids and texts with the table and returns the tick of each
    // id, so each call also checks the layout.
    auto ticks = [&] {
        std::map<int, bool> t;
        // Kept in a local because the iterator walks this menu's own items and must not outlive
        // it.
        juce::PopupMenu menu = plane.createViewerMenu();
        juce::PopupMenu::MenuItemIterator it (menu);
        size_t k = 0;
        while (it.next())
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                continue;
            EXPECT_LT (k, std::size (items));
            // EXPECT_LT lets the test run on, so this guards the table lookup when the menu has
            // too many items. Too few are caught by the count after the loop.
            if (k < std::size (items))
            {
                EXPECT_EQ (item.itemID, items[k].id);
                EXPECT_EQ (item.text, items[k].text);
            }
            t[item.itemID] = item.isTicked;
            ++k;
        }
        EXPECT_EQ (k, std::size (items));
        return t;
    };
    const auto before = ticks();
    EXPECT_FALSE (before.at (1));
    EXPECT_TRUE (before.at (2));
    EXPECT_TRUE (before.at (7));
    // 0 is the result of a menu closed without a choice and must leave the ticks as they were.
    plane.handleViewerMenuResult (0);
    EXPECT_EQ (ticks(), before);
    for (const Item& item : items)
    {
        if (item.id == 3) // the listener is enabled: its flag toggles like the others
            plane.setListenerEnabled (true);
        // Read again for each item, as earlier results have already changed the view. Choosing an
        // item must flip its own tick, whichever way it stood.
        const bool was = ticks().at (item.id);
        plane.handleViewerMenuResult (item.id);
        EXPECT_NE (ticks().at (item.id), was) << item.text;
    }
}

TEST_F (PlaneInteraction, DoubleClickAndBadIndicesAreHarmless)
{
    plane.mouseDoubleClick (makeMouseEvent (plane, screenOf (plane, plane.getSourcePosition (2)).x,
                                            screenOf (plane, plane.getSourcePosition (2)).y, left, 2));
    ASSERT_EQ (rec.count ("sourceDoubleClicked"), 1);
    // The event's last value is the index of the source clicked.
    EXPECT_EQ (rec.values.back(), 2.0f);
    // With no sources left, tab, select all, press and drag all run on an empty list.
    plane.setNumSources (0, true);
    plane.keyPressed (makeKeyCodePress (juce::KeyPress::tabKey));
    plane.keyPressed (makeKeyPress ('a', juce::ModifierKeys::commandModifier));
    press (plane, { 200, 200 });
    drag (plane, { 250, 250 });
    plane.setRightClickLock (true);
    press (plane, { 200, 200 }, juce::ModifierKeys::rightButtonModifier); // locked: nothing
    // One index below the range, one past the two loudspeakers, and one past even the limit of
    // 256. The setters are told to notify, so an unchecked index would be used for the event as
    // well.
    for (int bad : { -1, 7, 300 })
    {
        plane.setSpeakerPosition (bad, { 1, 1, 1 }, true);
        plane.setSpeakerName (bad, "x", true);
        plane.setAreaPoints (bad, olv::Point3Array (3));
        plane.setSourceRadius (bad, 1, true);
        plane.setSourceAperture (bad, 1, true);
    }
    // There is nothing to compare: reaching this line without a crash is the result.
    SUCCEED();
}
