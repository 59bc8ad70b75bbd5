// The time-structure tab (gui/panel/OrvelVerbTimeStructureTabComponent.h):
// setters and their neighbour clamps, labels, the room-size control, reports
// to listeners (asynchronous for code, synchronous for double-clicks and
// drags), layout.

#include "gui/panel/OrvelVerbTimeStructureTabComponent.h"
#include "space/reverb/RoomSizeRule.h"
#include "tests/kelo/support/Harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using kelo::OrvelVerbTimeStructureParameters;
using kelo::OrvelVerbTimeStructureTabComponent;

/** Records every report with the value read back at that moment. */
struct Recorder : kelo::OrvelVerbTimeStructureListener
{
    std::vector<std::pair<int, float>> reports;
    std::function<void (OrvelVerbTimeStructureTabComponent*)> onReport;

    // The value comes from getParameter inside the callback, not from the report, so each entry
    // shows what a listener can already read at that moment. Ids 0 to 16 index the block as
    // consecutive floats starting at gain, which needs those members to stay floats in id order;
    // 17, 18 and 19 are picked by name.
    void timeStructureParameterChanged (OrvelVerbTimeStructureTabComponent* tab, const int* id) override
    {
        OrvelVerbTimeStructureParameters p;
        // NaN equals nothing, so if getParameter failed to write the gain for id 0, any comparison
        // with the recorded value would fail.
        p.gain = std::numeric_limits<float>::quiet_NaN();
        tab->getParameter (p, *id);
        const float* fields = &p.gain;
        const float v = *id <= 16 ? fields[*id] : *id == 17 ? p.airAbsorption : *id == 18 ? p.infinite : p.airFrequency;
        reports.push_back ({ *id, v });
        // The hook runs after the entry is stored, so a listener that removes itself here still
        // has the report that triggered it.
        if (onReport)
            onReport (tab);
    }
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (const auto& r : reports)
            out.push_back (r.first);
        return out;
    }
};

/** A tab after construction and its first reports, with a recorder. */
struct Tab
{
    std::unique_ptr<OrvelVerbTimeStructureTabComponent> tab;
    Recorder recorder;
    // Construction leaves reports pending. They are pumped out before the recorder is added, so a
    // test starts with an empty list and counts only what it causes itself.
    explicit Tab (int n = 8)
    {
        tab = std::make_unique<OrvelVerbTimeStructureTabComponent> ("OrvelVerbTimeStructure", n);
        kelotest::pumpMessages();
        tab->addListener (&recorder);
    }
    // The recorder is declared after the tab and is therefore destroyed first; without this call
    // the tab would be left holding a pointer to a dead listener.
    ~Tab() { tab->removeListener (&recorder); }
    float value (int id) const { return static_cast<float> (tab->getSlider (id)->getValue()); }
    juce::String label (int id) const { return tab->getValueLabel (id)->getText(); }
};

TEST (TimeStructureTab, FirstReportsFollowTheSetOrderAndCarryTheDefaults)
{
    // The Tab helper would drain the very reports this test is about, so the component is built by
    // hand and the recorder is added before the first pump.
    auto tab = std::make_unique<OrvelVerbTimeStructureTabComponent> ("OrvelVerbTimeStructure", 8);
    Recorder recorder;
    tab->addListener (&recorder);
    kelotest::pumpMessages();
    // Every slider but the gain (whose 0 is its default) moved from its
    // range minimum; the reports come in the order setParameters set them.
    const std::vector<int> expected { 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 15, 9, 10, 11, 14, 16, 19 };
    EXPECT_EQ (recorder.ids(), expected);

    // The defaults survive the sliders' grids exactly, tr0's 1.995 included
    // (a plain 0.01 grid from 0.1 would make it 2).
    OrvelVerbTimeStructureParameters read;
    // Both fields start at values that differ from the defaults, so the equality below holds only
    // if getParameters overwrites them.
    read.gain = 99.0f;
    read.airAbsorption = 7;
    tab->getParameters (read);
    EXPECT_TRUE (read == OrvelVerbTimeStructureParameters());
    EXPECT_EQ (read.tr0, 1.995f);
    EXPECT_EQ (recorder.reports[0].second, 1.995f);
    // The label rounds to two decimals, so it reads 2.00 while the slider and the report keep
    // 1.995.
    EXPECT_EQ (tab->getValueLabel (1)->getText(), "2.00 s");
    tab->removeListener (&recorder);
}

TEST (TimeStructureTab, Tr0KeepsItsDefaultBesideTheGrid)
{
    Tab t;
    struct Case { float in, out; };
    // The grid points around the default are 1.99 and 2.00. An input of 1.996 is 0.001 from the
    // default and 0.004 from 2.00, so it expects 1.995; 2.003 is nearer to 2.00 and expects that.
    // The inputs 0.05 and 31 lie outside the range and end on its bounds.
    for (const auto c : { Case { 2.003f, 2.0f }, Case { 1.995f, 1.995f }, Case { 1.99f, 1.99f }, Case { 1.996f, 1.995f },
                          Case { 0.05f, 0.1f }, Case { 31.0f, 30.0f }, Case { 5.004f, 5.0f } })
    {
        t.tab->setTr0 (c.in, false);
        EXPECT_FLOAT_EQ (t.value (1), c.out) << c.in;
    }
    // Silently moves the slider off its default, so that the double-click is a real change and the
    // single report counted below can only come from it.
    t.tab->setTr0 (2.5f, false);
    // A double-click returns to the default exactly.
    auto& slider = *t.tab->getSlider (1);
    slider.mouseDoubleClick (kelotest::makeMouseEvent (slider, 5.0f, 5.0f, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (t.value (1), 1.995f);
    // No message loop runs between the double-click and this check, so the report has to arrive
    // synchronously.
    ASSERT_EQ (t.recorder.reports.size(), 1u);
    EXPECT_EQ (t.recorder.reports[0], std::make_pair (1, 1.995f));
}

struct SetterCase
{
    const char* name;
    // A case may chain several setters, because a clamp depends on where the neighbours stand when
    // the setter runs.
    std::function<void (OrvelVerbTimeStructureTabComponent&)> calls;
    int id;
    float value;
    const char* label;
};

class TimeStructureSetters : public ::testing::TestWithParam<SetterCase>
{
};

TEST_P (TimeStructureSetters, ClampAgainstBoundsAndNeighbours)
{
    const auto& c = GetParam();
    Tab t;
    c.calls (*t.tab);
    EXPECT_FLOAT_EQ (t.value (c.id), c.value);
    // Value and label are checked apart because they can differ: an early width of 45.25 lands on
    // the slider's 0.1 grid as 45.3, while the label still shows 45.25.
    EXPECT_EQ (t.label (c.id), juce::String (c.label));
    // Notify off: no report, even after the message loop ran.
    kelotest::pumpMessages();
    EXPECT_TRUE (t.recorder.reports.empty());
}

using T = OrvelVerbTimeStructureTabComponent;
// Each case starts from the defaults, where the early part runs from 22.22 to 39.71 and the
// cluster from 42.47 to 105.64. An early start of 50 therefore stops at 39.71, but is accepted
// once the early end has been moved to 60.
const SetterCase setterCases[] = {
    { "earlyStartAboveEnd", [] (T& t) { t.setEarlyStart (50, false); }, 7, 39.71f, "39.71 ms" },
    { "earlyStartAfterEndMoved", [] (T& t) { t.setEarlyEnd (60, false); t.setEarlyStart (50, false); }, 7, 50.0f, "50.00 ms" },
    { "clusterEndBelowBoth", [] (T& t) { t.setClusterEnd (20, false); }, 13, 42.47f, "42.47 ms" },
    { "reverbStartBelowCluster", [] (T& t) { t.setReverbStart (10, false); }, 15, 42.47f, "42.47 ms" },
    { "reverbStartCapped", [] (T& t) { t.setReverbStart (900, false); }, 15, 500.0f, "500.00 ms" },
    { "trhCapped", [] (T& t) { t.setTrh (5, false); }, 4, 1.0f, "1.00" },
    { "flRaised", [] (T& t) { t.setFl (5, false); }, 5, 20.0f, "20.0 Hz" },
    { "gainLowered", [] (T& t) { t.setGain (-45, false); }, 0, -30.0f, "-30.00 dB" },
    { "widthInDegrees", [] (T& t) { t.setEarlyWidth (45.25f, false); }, 11, 45.3f, "45.25 deg" },
    { "airFrequency", [] (T& t) { t.setRoomAirRolloff (30000, false); }, 19, 20000.0f, "20000.0 Hz" },
    { "modalDensityCapped", [] (T& t) { t.setModalDensity (6.27f, false); }, 16, 4.0f, "4.00" },
    // The last clamp wins when the neighbours are out of order.
    { "earlyEndBelowClusterEnd", [] (T& t) { t.setEarlyEnd (110, false); }, 8, 105.64f, "105.64 ms" },
    { "clusterStartBelowEnd", [] (T& t) { t.setClusterStart (200, false); }, 12, 105.64f, "105.64 ms" },
    { "nonFiniteIgnored", [] (T& t) { t.setEarlyStart (std::numeric_limits<float>::quiet_NaN(), false);
                                      t.setRoomSize (std::numeric_limits<float>::infinity(), false); },
      7, 22.22f, "22.22 ms" },
};

INSTANTIATE_TEST_SUITE_P (Table, TimeStructureSetters, ::testing::ValuesIn (setterCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (TimeStructureTab, SettersTellTheEchogramTheClampedValue)
{
    Tab t;
    t.tab->setTrh (5, false);
    t.tab->setEarlyStart (50, false);
    // The echogram must receive the value after the clamp: 50 was asked for, and the early end at
    // 39.71 limits it.
    EXPECT_EQ (t.tab->getEchogram().getEarlyStart(), 39.71f);
    t.tab->setEarlyShape (0.75f, false);
    EXPECT_EQ (t.tab->getEchogram().getEarlyShape(), 0.75f);
    t.tab->setClusterStart (50, false);
    // The echogram holds the cluster start as an offset and not as an absolute time: 50 - 39.71 =
    // 10.29.
    EXPECT_FLOAT_EQ (t.tab->getEchogram().getClusterMinimum(), 50.0f - 39.71f);
}

TEST (TimeStructureTab, RoomSizeSliderAppliesTheRuleAndReportsEightIds)
{
    Tab t;
    // The slider already stands at 2000 after construction, and setting an equal value would
    // notify nobody. Going to 1990 silently first makes the next line a change.
    t.tab->setRoomSize (1990, false);
    t.tab->getRoomSizeSlider().setValue (2000, juce::sendNotificationSync);
    const std::vector<int> ids { 7, 8, 9, 12, 13, 14, 15, 16 };
    // These ids come in ascending order, unlike the first reports after construction, where 12, 13
    // and 15 precede 9.
    EXPECT_EQ (t.recorder.ids(), ids);
    // The rule's values for 2000 m^3 (8 channels, tr0 1.995), on the sliders' grids.
    const std::pair<int, float> expected[] = { { 7, 22.96f }, { 8, 35.78f }, { 9, 0.52f }, { 12, 32.20f },
                                               { 13, 76.36f }, { 14, 0.59f }, { 15, 68.73f }, { 16, 0.89f } };
    // The tolerance of 1e-4 absorbs float rounding but is far below the 0.01 grid step, so a value
    // one step off fails.
    for (const auto& e : expected)
        EXPECT_NEAR (t.value (e.first), e.second, 1e-4f) << e.first;
    EXPECT_EQ (t.tab->getRoomSizeLabel().getText(), "2000 m^3");
    EXPECT_EQ (t.label (7), "22.96 ms");
}

TEST (TimeStructureTab, RoomSizeIncreaseConvergesThroughTheNeighbourClamps)
{
    Tab t;
    t.tab->setRoomSize (10, false); // a decrease: the rule's values at once
    EXPECT_NEAR (t.value (7), 1.53f, 1e-4f);
    EXPECT_NEAR (t.value (13), 7.28f, 1e-4f);

    struct Step { float es, ee, cs, ce, rs; };
    // The rule for 2000 asks for 22.96, 35.78, 32.20, 76.36 and 68.73, set one after the other
    // against the current neighbours. In the first pass the early start stops at the old early end
    // 2.53, and the early end and cluster start stop at the old cluster end 7.28. In the second
    // only the early start is still held, by the early end of 7.28 left from the first. The third
    // reaches every target.
    const Step steps[] = { { 2.53f, 7.28f, 7.28f, 76.36f, 68.73f },
                           { 7.28f, 35.78f, 32.20f, 76.36f, 68.73f },
                           { 22.96f, 35.78f, 32.20f, 76.36f, 68.73f } };
    for (const auto& s : steps)
    {
        // With notify off the rule is applied again even though the size already shows 2000; the
        // second and third passes depend on that.
        t.tab->setRoomSize (2000, false);
        EXPECT_NEAR (t.value (7), s.es, 1e-4f);
        EXPECT_NEAR (t.value (8), s.ee, 1e-4f);
        EXPECT_NEAR (t.value (12), s.cs, 1e-4f);
        EXPECT_NEAR (t.value (13), s.ce, 1e-4f);
        EXPECT_NEAR (t.value (15), s.rs, 1e-4f);
    }
}

TEST (TimeStructureTab, ModalDensityOfTheRuleIsLimitedToFour)
{
    Tab t (16);
    t.tab->setRoomSize (15000, true);
    kelotest::pumpMessages();
    // 4 is the upper end of this slider's range, and the label must show the limited value too,
    // not the rule's own result.
    EXPECT_EQ (t.value (16), 4.0f);
    EXPECT_EQ (t.label (16), "4.00");
    ASSERT_EQ (t.recorder.reports.size(), 8u);
    EXPECT_EQ (t.recorder.reports.back(), std::make_pair (16, 4.0f));
    EXPECT_EQ (t.tab->getRoomSizeLabel().getText(), "15000 m^3");
}

TEST (TimeStructureTab, RoomSizeOfTheShownSizeIsSilent)
{
    Tab t;
    // With notify on, a size equal to the shown one does nothing. The defaults are not the rule's
    // values for 2000 (the early start is 22.22 against 22.96), so applying the rule here would
    // have produced reports.
    t.tab->setRoomSize (2000, true); // the size shown since the defaults
    kelotest::pumpMessages();
    EXPECT_TRUE (t.recorder.reports.empty());
    t.tab->setRoomSize (20000, true); // clamped to 15000, a new size
    // Nothing may arrive before the message loop runs, because changes made by code are reported
    // asynchronously.
    EXPECT_TRUE (t.recorder.reports.empty());
    kelotest::pumpMessages();
    EXPECT_EQ (t.recorder.reports.size(), 8u);
    EXPECT_EQ (t.tab->getRoomSizeSlider().getValue(), 15000.0);
}

TEST (TimeStructureTab, CodeWithNotificationReportsLaterUserGesturesAtOnce)
{
    Tab t;
    t.tab->setFl (1000, true);
    // Two equal calls before the loop runs must end in one report, not two.
    t.tab->setFl (1000, true);
    EXPECT_TRUE (t.recorder.reports.empty());
    kelotest::pumpMessages();
    ASSERT_EQ (t.recorder.reports.size(), 1u);
    EXPECT_EQ (t.recorder.reports[0], std::make_pair (5, 1000.0f));

    t.recorder.reports.clear();
    auto& air = *t.tab->getSlider (19);
    // Leaves the default of 10000 without a report, so the double-click has something to change
    // back.
    t.tab->setRoomAirRolloff (500, false);
    air.mouseDoubleClick (kelotest::makeMouseEvent (air, 5.0f, 5.0f, juce::ModifierKeys::leftButtonModifier, 2));
    ASSERT_EQ (t.recorder.reports.size(), 1u);
    EXPECT_EQ (t.recorder.reports[0], std::make_pair (19, 10000.0f));

    t.recorder.reports.clear();
    // The absorption is on by default, so switching it off is a change; the report is expected
    // without pumping.
    t.tab->getAirButton().setToggleState (false, juce::sendNotification);
    EXPECT_EQ (t.recorder.reports, (std::vector<std::pair<int, float>> { { 17, 0.0f } }));

    // Room size double-click: the eight derived ids at once.
    t.recorder.reports.clear();
    t.tab->setRoomSize (500, false);
    auto& room = t.tab->getRoomSizeSlider();
    room.mouseDoubleClick (kelotest::makeMouseEvent (room, 5.0f, 5.0f, juce::ModifierKeys::leftButtonModifier, 2));
    // Only the ids are compared here: after a jump up from 500 the values may still be held back
    // by neighbour clamps.
    EXPECT_EQ (t.recorder.ids(), (std::vector<int> { 7, 8, 9, 12, 13, 14, 15, 16 }));
    EXPECT_EQ (room.getValue(), 2000.0);
}

TEST (TimeStructureTab, DragPastANeighbourIsSetBackAtOnce)
{
    Tab t;
    auto& slider = *t.tab->getSlider (7);
    const auto mods = juce::ModifierKeys::leftButtonModifier;
    slider.mouseDown (kelotest::makeMouseEvent (slider, 10.0f, 5.0f, mods));
    slider.mouseDrag (kelotest::makeMouseEvent (slider, 110.0f, 5.0f, mods, 1, true));
    slider.mouseUp (kelotest::makeMouseEvent (slider, 110.0f, 5.0f, mods, 1, true));
    ASSERT_FALSE (t.recorder.reports.empty());
    // A drag may report several times, so just the last entry is fixed. As the recorder reads the
    // value back during the callback, 39.71 here means the slider had been set back to the early
    // end before the listener was told.
    EXPECT_EQ (t.recorder.reports.back(), std::make_pair (7, 39.71f));
    EXPECT_EQ (t.value (7), 39.71f);
    EXPECT_EQ (t.label (7), "39.71 ms");
}

TEST (TimeStructureTab, ResetRestoresTheDefaults)
{
    Tab t;
    t.tab->setRoomSize (5000, false);
    t.tab->setGain (6, false);
    t.tab->setTr0 (10, false);
    // Set without notification, so the first recorded entry can only come from the reset.
    t.tab->getInfiniteButton().setToggleState (true, juce::dontSendNotification);
    t.tab->getResetButton().triggerClick();
    // triggerClick posts the click, so the reset itself runs inside this pump.
    kelotest::pumpMessages();
    OrvelVerbTimeStructureParameters read;
    t.tab->getParameters (read);
    EXPECT_TRUE (read == OrvelVerbTimeStructureParameters());
    // The size returns to 2000 together with the default times. Those are not the rule's times for
    // 2000, so a reset that ended by applying the rule would fail the comparison above.
    EXPECT_EQ (t.tab->getRoomSizeSlider().getValue(), 2000.0);
    // The infinite toggle at once (18), then each changed slider once.
    ASSERT_FALSE (t.recorder.reports.empty());
    EXPECT_EQ (t.recorder.reports[0].first, 18);
    const auto ids = t.recorder.ids();
    for (const int id : { 0, 1, 7, 8, 12, 13, 15, 9, 14, 16 })
        EXPECT_EQ (std::count (ids.begin(), ids.end(), id), 1) << id;
}

TEST (TimeStructureTab, GetParameterOutsideTheIdsChangesNothing)
{
    Tab t;
    OrvelVerbTimeStructureParameters p;
    // Differs from the tab's gain of 0, so a stray write for an unknown id would show, and the
    // last check proves that a valid id does write.
    p.gain = 5.0f;
    const auto before = p;
    t.tab->getParameter (p, 25);
    t.tab->getParameter (p, -1);
    EXPECT_TRUE (p == before);
    t.tab->getParameter (p, 0);
    EXPECT_EQ (p.gain, 0.0f);
}

TEST (TimeStructureTab, ListenerMayRemoveItselfDuringAReport)
{
    Tab t;
    Recorder a, b, c;
    std::vector<Recorder*> order;
    for (auto* r : { &a, &b, &c })
    {
        t.tab->addListener (r);
        t.tab->addListener (r); // once only
    }
    // Removing a listener from within its own callback must neither skip nor repeat the others in
    // the running round.
    b.onReport = [&b, &order] (OrvelVerbTimeStructureTabComponent* tab) { order.push_back (&b); tab->removeListener (&b); };
    a.onReport = [&a, &order] (OrvelVerbTimeStructureTabComponent*) { order.push_back (&a); };
    c.onReport = [&c, &order] (OrvelVerbTimeStructureTabComponent*) { order.push_back (&c); };
    // A lost listener would leave fewer than three entries in the order, and one registered twice
    // would add more.
    t.tab->getAirButton().setToggleState (false, juce::sendNotification);
    // Called from the highest address to the lowest.
    ASSERT_EQ (order.size(), 3u);
    // The recorders' relative addresses are up to the compiler, so the test checks the relation
    // and not a fixed sequence. std::greater is used because it gives a total order even for
    // pointers to unrelated objects.
    EXPECT_TRUE (std::greater<Recorder*>() (order[0], order[1]) && std::greater<Recorder*>() (order[1], order[2]));
    t.tab->getInfiniteButton().setToggleState (true, juce::sendNotification);
    EXPECT_EQ (a.ids(), (std::vector<int> { 17, 18 }));
    EXPECT_EQ (b.ids(), (std::vector<int> { 17 }));
    EXPECT_EQ (c.ids(), (std::vector<int> { 17, 18 }));
    EXPECT_EQ (t.recorder.ids(), (std::vector<int> { 17, 18 }));
    // The tab was declared first and outlives these local recorders, so they have to be taken off
    // before they go out of scope.
    t.tab->removeListener (&a);
    t.tab->removeListener (&c);
    t.tab->removeListener (&a); // absent: ignored
}

juce::Component* child (juce::Component& parent, const juce::String& name, int index = 0)
{
    // Several children share a name, such as "rev", and index selects among them in child order.
    // It is decremented only on a name match, so index 9 means the tenth match; with fewer matches
    // the result is null.
    for (auto* c : parent.getChildren())
        if (c->getName() == name && index-- == 0)
            return c;
    return nullptr;
}

TEST (TimeStructureTab, LayoutAtFullAndHalfSize)
{
    Tab t;
    auto& tab = *t.tab;
    EXPECT_EQ (tab.getBounds(), juce::Rectangle<int> (0, 0, 920, 400));
    struct Named { const char* name; int index; juce::Rectangle<int> full, half; };
    // The outer controls move with the window but keep their size: tr0 goes from (72, 200) to (36,
    // 100) and stays 120 by 10. The impulse response view, the group and the controls in it stay
    // where they are.
    const Named named[] = {
        { "tr0", 0, { 72, 200, 120, 10 }, { 36, 100, 120, 10 } },
        { "fh", 0, { 72, 354, 120, 10 }, { 36, 177, 120, 10 } },
        { "ResetButton", 0, { 632, 320, 91, 20 }, { 316, 160, 91, 20 } },
        { "air", 0, { 632, 223, 20, 20 }, { 316, 112, 20, 20 } },
        { "infinite", 0, { 632, 285, 20, 20 }, { 316, 142, 20, 20 } }, // 0.7125f * 200 = 142.49999
        { "airfreq", 0, { 696, 256, 120, 10 }, { 348, 128, 120, 10 } },
        { "gain", 0, { 696, 200, 120, 10 }, { 348, 100, 120, 10 } },
        { "ImpulseResponseComponent", 0, { 8, 8, 904, 144 }, { 8, 8, 904, 144 } },
        { "TimeStructureGroup", 0, { 304, 168, 296, 224 }, { 304, 168, 296, 224 } },
        { "rev", 0, { 403, 208, 120, 10 }, { 403, 208, 120, 10 } },
        { "rev", 9, { 403, 352, 120, 10 }, { 403, 352, 120, 10 } },
    };
    for (const auto& n : named)
    {
        auto* c = child (tab, n.name, n.index);
        ASSERT_NE (c, nullptr) << n.name;
        EXPECT_EQ (c->getBounds(), n.full) << n.name;
    }
    tab.setSize (460, 200);
    for (const auto& n : named)
        EXPECT_EQ (child (tab, n.name, n.index)->getBounds(), n.half) << n.name;
    EXPECT_EQ (tab.getRoomSizeSlider().getBounds(), juce::Rectangle<int> (403, 192, 120, 10));
}

TEST (TimeStructureTab, ChildrenCarryTheirTablesRangesAndLooks)
{
    Tab t;
    struct Range { int id; double lo, hi, interval, doubleClick; };
    // Defaults such as 1.995f keep the float suffix because the component's defaults are floats;
    // widened to double they differ from the literal 1.995 by more than EXPECT_DOUBLE_EQ allows.
    const Range ranges[] = { { 0, -30, 30, 0.01, 0 }, { 1, 0.1, 30, 0.01, 1.995f }, { 4, 0.1, 1, 0.01, 0.5 },
                             { 5, 20, 20000, 1, 250 }, { 11, 10, 180, 0.1, 30 }, { 13, 1, 300, 0.01, 105.64f },
                             { 15, 1, 500, 0.01, 95.37f }, { 16, 0.2, 4, 0.01, 0.86f }, { 19, 20, 20000, 1, 10000 } };
    for (const auto& r : ranges)
    {
        auto& s = *t.tab->getSlider (r.id);
        EXPECT_DOUBLE_EQ (s.getMinimum(), r.lo) << r.id;
        EXPECT_DOUBLE_EQ (s.getMaximum(), r.hi) << r.id;
        EXPECT_DOUBLE_EQ (s.getInterval(), r.interval) << r.id;
        EXPECT_DOUBLE_EQ (s.getDoubleClickReturnValue(), r.doubleClick) << r.id;
        EXPECT_EQ (s.findColour (juce::Slider::thumbColourId).getARGB(), 0xFF545454u);
        EXPECT_EQ (s.getTextBoxPosition(), juce::Slider::NoTextBox);
    }
    EXPECT_EQ (t.tab->getSlider (0)->getSliderStyle(), juce::Slider::LinearBar);
    EXPECT_EQ (t.tab->getSlider (0)->findColour (juce::Slider::trackColourId).getARGB(), 0x00DBDBDBu);
    EXPECT_EQ (t.tab->getSlider (7)->getSliderStyle(), juce::Slider::LinearHorizontal);
    // Skew from the mid-point: tr0's middle shows 5 s.
    EXPECT_NEAR (t.tab->getSlider (1)->proportionOfLengthToValue (0.5), 5.0, 1e-9);
    // The linear centre of 20 to 20000 would be 10010, so a middle of exactly 10000 needs a slight
    // skew.
    EXPECT_NEAR (t.tab->getSlider (19)->proportionOfLengthToValue (0.5), 10000.0, 1e-6);
    EXPECT_DOUBLE_EQ (t.tab->getRoomSizeSlider().getInterval(), 10.0);

    auto* roomLabel = dynamic_cast<juce::Label*> (child (*t.tab, "new label", 0));
    ASSERT_NE (roomLabel, nullptr);
    EXPECT_EQ (roomLabel->getText(), "Global");
    EXPECT_EQ (roomLabel->getFont().getHeight(), 11.0f);
    EXPECT_EQ (roomLabel->getJustificationType().getFlags(), juce::Justification::centredRight);
    EXPECT_FALSE (roomLabel->isEditable());
    EXPECT_EQ (t.tab->getValueLabel (7)->getFont().getHeight(), 12.0f);
    EXPECT_EQ (t.tab->getValueLabel (7)->getJustificationType().getFlags(), juce::Justification::centredLeft);
    EXPECT_EQ (t.tab->getAirButton().getTooltip(), "air");
    EXPECT_EQ (t.tab->getResetButton().getButtonText(), "Reset");
    // This pixel lies in the gap between the impulse response view, which ends at y 152, and the
    // group, which starts at (304, 168), so it shows the bare background.
    EXPECT_EQ (kelotest::argbAt (kelotest::render (*t.tab), 300, 160), 0xFFDBDBDBu);
}
} // namespace
