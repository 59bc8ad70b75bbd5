// The reverberator panel (gui/panel/OrvelVerbComponent.h): reports to its
// listeners (order, echoes through the message loop, removal during a
// report), the record and the getters, filter routing, reset, the close
// shortcut, the shared tooltip window, layout and snapshots.

#include "gui/panel/OrvelVerbComponent.h"
#include "tests/kelo/support/Harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using kelo::OrvelVerbComponent;

/** Records every report as text; parameter reports carry the value read
    back through the getter at that moment. */
struct Recorder : kelo::OrvelVerbComponentListener
{
    // Not owned, and it must be set before the first parameter report, because value() reads
    // through it without a check. The source, speaker, filter and close reports don't need it.
    OrvelVerbComponent* panel = nullptr;
    std::vector<std::string> reports;
    // Called after a report has been stored, while the panel is still going through its listeners.
    // Left empty it does nothing; the removal test uses it to drop a listener in mid-report.
    std::function<void()> onReport;

    // Recorded and computed expected values both go through this conversion, so they can be
    // compared as text without a float tolerance. Whole numbers come out bare, such as "param
    // 5=250".
    static std::string number (float v) { return juce::String (v).toStdString(); }
    float value (int id) const
    {
        using Get = float (OrvelVerbComponent::*)() const noexcept;
        // The index is the parameter id, 0 for getGain up to 16 for getModalDensity. The tests
        // that index from &defaults.gain rely on the same order, so a new entry has to go in at
        // the matching place in both.
        static const Get getters[] = { &OrvelVerbComponent::getGain, &OrvelVerbComponent::getTr0,
                                       &OrvelVerbComponent::getTrl, &OrvelVerbComponent::getTrm,
                                       &OrvelVerbComponent::getTrh, &OrvelVerbComponent::getFl,
                                       &OrvelVerbComponent::getFh, &OrvelVerbComponent::getEarlyStart,
                                       &OrvelVerbComponent::getEarlyEnd, &OrvelVerbComponent::getEarlyDistr,
                                       &OrvelVerbComponent::getEarlyShape, &OrvelVerbComponent::getEarlyWidth,
                                       &OrvelVerbComponent::getClusterStart, &OrvelVerbComponent::getClusterEnd,
                                       &OrvelVerbComponent::getClusterDistr, &OrvelVerbComponent::getReverbStart,
                                       &OrvelVerbComponent::getModalDensity };
        // Ids 17 and 18 have getters that return unsigned, so they can't sit in the table; the
        // cast makes them print as "0" or "1". Any other id falls through to the rolloff, which is
        // id 19.
        if (id <= 16)
            return (panel->*getters[id])();
        if (id == 17)
            return (float) panel->getRoomAirAbsorption();
        if (id == 18)
            return (float) panel->getInfinite();
        return panel->getRoomAirRolloff();
    }
    void add (const std::string& s)
    {
        // Stored before the callback runs, so a listener that removes itself in onReport still
        // keeps the report that triggered it.
        reports.push_back (s);
        if (onReport)
            onReport();
    }
    void sourceMoved (int i) override { add ("source " + std::to_string (i)); }
    void speakersMoved() override { add ("speakers"); }
    void timeStructureParameterChanged (const int& id) override
    {
        // Reading the getter here also checks the panel's order of work: the record has to hold
        // the new value before the listeners are told, or the text would show the old one.
        add ("param " + std::to_string (id) + "=" + number (value (id)));
    }
    void filterChanged (const int& band) override { add ("filter " + std::to_string (band)); }
    void viewerSettingsChanged() override { add ("viewer"); }
    void closeRequested() override { add ("close"); }
};

/** A panel after its first reports, with one recorder. */
struct Panel
{
    std::unique_ptr<OrvelVerbComponent> panel;
    Recorder recorder;
    explicit Panel (unsigned nSources = 3, unsigned nSpeakers = 4)
    {
        panel = std::make_unique<OrvelVerbComponent> (nSources, nSpeakers, 8);
        recorder.panel = panel.get();
        // The pump runs while nobody is listening yet, so the sliders' start-up reports are used
        // up and a test sees only what it causes itself.
        kelotest::pumpMessages();
        panel->addListener (&recorder);
    }
    // Members are destroyed in reverse order, the recorder before the panel. Without this call the
    // panel would hold a dangling listener for that stretch.
    ~Panel() { panel->removeListener (&recorder); }
    std::vector<std::string> pumped()
    {
        kelotest::pumpMessages();
        // The result covers everything since the last clear: reports that came at once from a
        // setter as well as those the pump delivered.
        auto out = recorder.reports;
        recorder.reports.clear();
        return out;
    }
};

using Reports = std::vector<std::string>;

TEST (ReverbPanel, RecordStartsFromTheControlsAndTheFirstPumpReportsTheMovedSliders)
{
    // Built directly instead of through Panel, whose constructor would pump the start-up reports
    // away before they could be recorded.
    OrvelVerbComponent panel (3, 4, 8);
    // tr0 1.995 is read from the tab, not the 0.01 grid's 2.
    EXPECT_FLOAT_EQ (panel.getTr0(), 1.995f);
    EXPECT_EQ (panel.getRoomAirAbsorption(), 1u);
    EXPECT_EQ (panel.getInfinite(), 0u);
    EXPECT_FLOAT_EQ (panel.getModalDensity(), 0.86f);

    Recorder recorder;
    recorder.panel = &panel;
    panel.addListener (&recorder);
    kelotest::pumpMessages();
    // The order is that of the controls' messages, not of the ids: 12, 13 and 15 come before 9.
    // Gain (0) and the two toggles (17 and 18) send nothing here.
    const Reports expected { "param 1=1.995", "param 2=1",   "param 3=1",      "param 4=0.5",    "param 5=250",
                             "param 6=8000",  "param 7=22.22", "param 8=39.71", "param 12=42.47", "param 13=105.64",
                             "param 15=95.37", "param 9=0.5", "param 10=0.5",  "param 11=30",    "param 14=0.5",
                             "param 16=0.86", "param 19=10000" };
    EXPECT_EQ (recorder.reports, expected);
    // Checked again after the pump, because the slider's own report has now been written to the
    // record and must not have rounded 1.995 to 2.
    EXPECT_FLOAT_EQ (panel.getTr0(), 1.995f);
    panel.removeListener (&recorder);
}

TEST (ReverbPanel, SendAllReportsTheWholeStateInOrder)
{
    for (unsigned nSources : { 3u, 0u })
    {
        Panel p (nSources);
        // No pump follows before the comparison, so the whole state has to be reported inside this
        // call.
        p.panel->sendAllToListeners();
        Reports expected;
        for (unsigned i = 0; i < nSources; ++i)
            expected.push_back ("source " + std::to_string (i));
        for (int band = 0; band < 4; ++band)
            expected.push_back ("filter " + std::to_string (band));
        kelo::OrvelVerbTimeStructureParameters defaults;
        // The struct is read as an array of floats starting at gain, which holds only while its
        // first 17 fields are consecutive floats in id order. Ids 17 to 19 are therefore handled
        // apart.
        const float* fields = &defaults.gain;
        for (int id = 0; id < 20; ++id)
        {
            const float v = id <= 16 ? fields[id] : id == 17 ? 1.0f : id == 18 ? 0.0f : defaults.airFrequency;
            expected.push_back ("param " + std::to_string (id) + "=" + Recorder::number (v));
        }
        expected.push_back ("speakers");
        expected.push_back ("viewer");
        // 4 filters, 20 parameters, speakers and viewer make 26; three sources bring it to 29.
        EXPECT_EQ (p.recorder.reports.size(), nSources == 3 ? 29u : 26u);
        EXPECT_EQ (p.recorder.reports, expected) << nSources;
        p.recorder.reports.clear();
    }
    // No listener: nothing to do, nothing breaks.
    OrvelVerbComponent alone (2, 2, 8);
    alone.sendAllToListeners();
}

TEST (ReverbPanel, SettersEchoThroughTheControls)
{
    Panel p;
    // Out of range: the slider's bound is reported; the record keeps the old
    // value until the slider's report arrives.
    p.panel->setModalDensity (9.0f);
    EXPECT_FLOAT_EQ (p.panel->getModalDensity(), 0.86f);
    EXPECT_TRUE (p.recorder.reports.empty());
    // The request for 9 ends at the slider's upper bound of 4, and that is what the getter returns
    // once the message has been handled.
    EXPECT_EQ (p.pumped(), (Reports { "param 16=4" }));

    // Two before a pump: one report, the last value.
    p.panel->setTr0 (3.0f);
    p.panel->setTr0 (4.0f);
    EXPECT_FLOAT_EQ (p.panel->getTr0(), 1.995f);
    EXPECT_EQ (p.pumped(), (Reports { "param 1=4" }));

    // Toggles report at once.
    p.panel->setInfinite (true);
    EXPECT_EQ (p.recorder.reports, (Reports { "param 18=1" }));
    p.recorder.reports.clear();
    p.panel->setRoomAirAbsorption (false);
    // Pumping here also shows that the toggle's immediate report isn't followed by a second one
    // from the message loop.
    EXPECT_EQ (p.pumped(), (Reports { "param 17=0" }));

    // Values equal to the current ones: nothing.
    p.panel->setTr0 (4.0f);
    p.panel->setModalDensity (4.0f);
    p.panel->setEarlyEnd (39.71f);
    p.panel->setInfinite (true);
    p.panel->setRoomAirAbsorption (false);
    p.panel->setDirectFilter (olv::HLShelfParameters(), true);
    p.panel->setClusterFilter (olv::HLShelfParameters(), true);
    // These calls repeat the values left by the steps above (tr0 4, density 4, infinite on,
    // absorption off), so they depend on that order. The pump is needed because a slider report
    // would only show up after it.
    EXPECT_TRUE (p.pumped().empty());
}

TEST (ReverbPanel, FilterSettersReportTheirBandAndGettersAreTheViewsBlocks)
{
    Panel p;
    using Set = void (OrvelVerbComponent::*) (const olv::HLShelfParameters&, bool);
    using Get = const olv::HLShelfParameters& (OrvelVerbComponent::*)() const noexcept;
    // The position in this table is the band number used in the "filter n" reports and by
    // getFilterEditor().
    const std::array<std::pair<Set, Get>, 4> bands { { { &OrvelVerbComponent::setDirectFilter, &OrvelVerbComponent::getDirectFilter },
                                                       { &OrvelVerbComponent::setRoomFilter, &OrvelVerbComponent::getRoomFilter },
                                                       { &OrvelVerbComponent::setEarlyFilter, &OrvelVerbComponent::getEarlyFilter },
                                                       { &OrvelVerbComponent::setClusterFilter, &OrvelVerbComponent::getClusterFilter } } };
    for (int band = 0; band < 4; ++band)
    {
        // The second value differs for each band (6, 7, 8, 9), so a block that ended up in another
        // band's view would not compare equal.
        const olv::HLShelfParameters block (-3.0f, 6.0f + (float) band, 0.0f, -6.0f, 300.0f, 5000.0f);
        (p.panel.get()->*bands[(size_t) band].first) (block, true);
        EXPECT_EQ (p.recorder.reports, (Reports { "filter " + std::to_string (band) }));
        p.recorder.reports.clear();
        const auto& got = (p.panel.get()->*bands[(size_t) band].second)();
        // Addresses are compared, not values: the getter must hand out the view's own block. That
        // is also why `got` shows the quiet block further down without being fetched again.
        EXPECT_EQ (&got, &p.panel->getFilterEditor (band).getResponseView().getParameters());
        EXPECT_TRUE (got == block);
        // Without notification the block is taken silently.
        const olv::HLShelfParameters quiet (0.0f, 1.0f, 2.0f, 3.0f, 400.0f, 6000.0f);
        (p.panel.get()->*bands[(size_t) band].first) (quiet, false);
        EXPECT_TRUE (p.recorder.reports.empty());
        EXPECT_TRUE (got == quiet);
    }
    EXPECT_TRUE (p.pumped().empty());
}

/** The reports of a reset: the four filters in band order first, then
    parameter reports that each read the default value; the ids reported. */
std::vector<int> checkResetReports (const Reports& reports)
{
    EXPECT_GE (reports.size(), 4u);
    // The size check above doesn't stop the function when it fails, so the loop has its own bound
    // to keep from reading past the end.
    for (int band = 0; band < 4 && band < (int) reports.size(); ++band)
        EXPECT_EQ (reports[(size_t) band], "filter " + std::to_string (band));
    kelo::OrvelVerbTimeStructureParameters defaults;
    const float* fields = &defaults.gain;
    std::vector<int> ids;
    for (size_t i = 4; i < reports.size(); ++i)
    {
        // Skips the six characters of "param " and lets stoi stop at the equals sign: "param
        // 12=42.47" gives 12. A stray "filter 0" would parse as 0 and then fail the text
        // comparison.
        const int id = std::stoi (reports[i].substr (6));
        const float v = id <= 16 ? fields[id] : id == 17 ? 1.0f : id == 18 ? 0.0f : defaults.airFrequency;
        EXPECT_EQ (reports[i], "param " + std::to_string (id) + "=" + Recorder::number (v));
        ids.push_back (id);
    }
    return ids;
}

TEST (ReverbPanel, ResetReportsEveryFilterThenTheParametersWithTheirDefaults)
{
    Panel p;
    // At the defaults every filter still reports; the time-structure sliders
    // that the tab's reset moves through its room-size step report their
    // (unchanged) defaults, tr0 and the toggles none.
    p.panel->reset();
    auto ids = checkResetReports (p.pumped());
    // Id 1 is tr0 and id 18 is infinite, as in Recorder::value().
    EXPECT_EQ (std::count (ids.begin(), ids.end(), 1), 0);
    EXPECT_EQ (std::count (ids.begin(), ids.end(), 18), 0);

    p.panel->setRoomFilter ({ 0.0f, 9.0f, 0.0f, 0.0f, 250.0f, 4000.0f }, true);
    p.panel->setTr0 (5.0f);
    p.panel->setInfinite (true);
    // Throws away the reports of the three setters, so the next pumped() holds the reset's reports
    // alone and starts with the filters.
    p.pumped();
    p.panel->reset();
    // Checked before the pump: the filters are back at their defaults as soon as reset() returns,
    // while tr0 is read only after its report.
    EXPECT_TRUE (p.panel->getRoomFilter() == olv::HLShelfParameters());
    ids = checkResetReports (p.pumped());
    EXPECT_EQ (std::count (ids.begin(), ids.end(), 1), 1);
    EXPECT_EQ (std::count (ids.begin(), ids.end(), 18), 1);
    EXPECT_FLOAT_EQ (p.panel->getTr0(), 1.995f);
    EXPECT_EQ (p.panel->getInfinite(), 0u);
}

TEST (ReverbPanel, ListenersMayRemoveThemselvesDuringAReport)
{
    for (int removing : { 1, 2, 3 })
    {
        // Without sources the first report is "filter 0" and a full round has 26 entries.
        OrvelVerbComponent panel (0, 0, 8);
        kelotest::pumpMessages();
        std::array<Recorder, 3> recorders; // ascending addresses: called 2, 1, 0
        for (int i = 0; i < 3; ++i)
        {
            recorders[(size_t) i].panel = &panel;
            // The first `removing` listeners called remove themselves.
            if (2 - i < removing)
                recorders[(size_t) i].onReport = [&panel, &recorders, i] { panel.removeListener (&recorders[(size_t) i]); };
            panel.addListener (&recorders[(size_t) i]);
        }
        panel.sendAllToListeners();
        for (int i = 0; i < 3; ++i)
        {
            const bool removed = 2 - i < removing;
            // A removed listener had only the first report; the others all 26.
            EXPECT_EQ (recorders[(size_t) i].reports.size(), removed ? 1u : 26u) << removing << " " << i;
            if (! recorders[(size_t) i].reports.empty())
            {
                EXPECT_EQ (recorders[(size_t) i].reports.front(), "filter 0");
            }
        }
        // The recorders are destroyed before the panel, so those still registered have to be taken
        // out. For those already gone the call is ignored.
        for (auto& r : recorders)
            panel.removeListener (&r);
    }
}

TEST (ReverbPanel, ListenerSetIgnoresDuplicatesAndNull)
{
    Panel p;
    // The Panel constructor has already added this recorder; a second entry would make the next
    // report arrive twice.
    p.panel->addListener (&p.recorder);
    p.panel->addListener (nullptr);
    p.panel->speakersMoved ({}, nullptr);
    EXPECT_EQ (p.recorder.reports, (Reports { "speakers" }));
    // One removal is enough after two adds, so the two calls that follow must leave the count at
    // 1.
    p.panel->removeListener (&p.recorder);
    p.panel->sendAllToListeners();
    p.panel->setInfinite (true);
    EXPECT_EQ (p.recorder.reports.size(), 1u);
    Recorder other;
    p.panel->removeListener (&other); // unknown: ignored
}

TEST (ReverbPanel, PlaneAndCloseReportsGoToEveryListener)
{
    Panel p;
    Recorder second;
    second.panel = p.panel.get();
    p.panel->addListener (&second);
    p.panel->getPlaneComponent()->setSourcePosition (1, { 0.5f, 0.5f, 0.0f }, true);
    const auto key = kelotest::makeKeyPress ('w', juce::ModifierKeys::commandModifier);
    // The shortcut is reported but not consumed, so the return value can't tell whether it was
    // recognised; only the "close" report can. Plain w gives none.
    EXPECT_FALSE (p.panel->keyPressed (key));
    EXPECT_FALSE (p.panel->keyPressed (kelotest::makeKeyPress ('w')));
    const Reports expected { "source 1", "close" };
    EXPECT_EQ (p.recorder.reports, expected);
    EXPECT_EQ (second.reports, expected);
    // The editor leaves the key unconsumed for the panel.
    EXPECT_FALSE (p.panel->getFilterEditor (2).keyPressed (key));
    p.panel->removeListener (&second);

    const olv::Point3 moved = p.panel->getSourcePosition (1);
    EXPECT_FLOAT_EQ (moved.x, p.panel->getPlaneComponent()->getSourcePosition (1).x);
    // Deliberately larger than the four speakers, to show that the call sets the array's size.
    // With no speakers it has to empty it.
    olv::Point3Array speakers (9);
    p.panel->getSpeakersPositions (speakers);
    ASSERT_EQ (speakers.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (speakers[(size_t) i].y, p.panel->getPlaneComponent()->getSpeakerPosition (i).y);
    OrvelVerbComponent none (1, 0, 8);
    none.getSpeakersPositions (speakers);
    EXPECT_TRUE (speakers.empty());
}

TEST (ReverbPanel, PanelsShareOneTooltipWindow)
{
    // Holds only if no other panel or holder of the shared window is alive in the test program at
    // this point.
    EXPECT_EQ (widgets::TooltipWindow::getNumInstances(), 0);
    auto first = std::make_unique<OrvelVerbComponent> (1, 1, 8);
    auto second = std::make_unique<OrvelVerbComponent> (1, 1, 8);
    EXPECT_EQ (widgets::TooltipWindow::getNumInstances(), 1);
    first.reset();
    EXPECT_EQ (widgets::TooltipWindow::getNumInstances(), 1);
    // Joins the window that `second` still keeps alive. The resource is counted by its holders, so
    // it outlasts the last panel and goes when `held` does.
    juce::SharedResourcePointer<widgets::TooltipWindow> held;
    EXPECT_EQ (held->findColour (juce::TooltipWindow::backgroundColourId), juce::Colour (0xFF808080));
    second.reset();
    EXPECT_EQ (widgets::TooltipWindow::getNumInstances(), 1); // `held` still holds it
}

TEST (ReverbPanel, LayoutPaintAndSnapshots)
{
    Panel p (3, 4);
    auto& panel = *p.panel;
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 930, 440));
    auto& tabs = panel.getTabbedComponent();
    EXPECT_EQ (tabs.getBounds(), juce::Rectangle<int> (5, 6, 920, 430));
    EXPECT_EQ (tabs.getTabNames(), juce::StringArray ({ "Time Structure", "filters", "Vort" }));
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);
    EXPECT_EQ (tabs.getTabbedButtonBar().getThickness(), 30);
    EXPECT_EQ (tabs.getTabBackgroundColour (1), juce::Colour (0xFFD3D3D3));
    EXPECT_EQ (panel.getTimeStructureTab().getName(), "OrvelVerbTimeStructure");

    const juce::File dir = juce::File::getCurrentWorkingDirectory().getChildFile ("ReverbPanel-snapshots");
    dir.createDirectory();
    const char* files[] = { "time-structure.png", "filters.png", "vort.png" };
    for (int tab = 0; tab < 3; ++tab)
    {
        tabs.setCurrentTabIndex (tab);
        const auto image = kelotest::render (panel);
        // Pixel (2, 2) lies outside the tabs, which start at (5, 6), so this is the panel's own
        // background and must be the same whichever tab is shown.
        EXPECT_EQ (kelotest::argbAt (image, 2, 2), 0xFFA4A4A4u) << tab;
        juce::PNGImageFormat png;
        juce::FileOutputStream out (dir.getChildFile (files[tab]));
        // The images are written for looking at and aren't compared with anything; if a file can't
        // be opened, it is skipped and the test still passes.
        if (out.openedOk())
        {
            // JUCE opens an existing file for appending, so an earlier run's image has to be cut
            // off first or the new one would land behind it.
            out.setPosition (0);
            out.truncate();
            png.writeImageToStream (image, out);
        }
    }
    const juce::String names[] = { "direct", "room", "early", "cluster" };
    // The editors are 224 apart but 230 wide, so neighbours overlap by 6: the first ends at 238,
    // the second starts at 232.
    const int xs[] = { 8, 232, 456, 680 };
    for (int band = 0; band < 4; ++band)
    {
        auto& editor = panel.getFilterEditor (band);
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (xs[band], 8, 230, 386)) << band;
        EXPECT_EQ (editor.getName(), names[band]);
        EXPECT_EQ (&editor, &panel.getFiltersTab().getEditor (band));
    }
    EXPECT_EQ (panel.getPlaneComponent()->getBounds(), juce::Rectangle<int> (32, 24, 350, 350));
}
} // namespace

namespace
{
struct CloseCounter : kelo::HLShelfFrequencyResponseComponent::Listener
{
    int closes = 0;
    void responseChanged (kelo::HLShelfFrequencyResponseComponent*) override {}
    void closeRequested() override { ++closes; }
};

TEST (ReverbPanel, CloseShortcutInAnEditorReachesItsViewsListenersAndThePanel)
{
    Panel p;
    p.panel->getTabbedComponent().setCurrentTabIndex (1); // only the shown tab has a parent
    CloseCounter viewListener;
    auto& editor = p.panel->getFilterEditor (1);
    editor.addListener (&viewListener);
    // JUCE offers an unconsumed key press to each parent in turn.
    const auto key = kelotest::makeKeyPress ('w', juce::ModifierKeys::commandModifier);
    for (juce::Component* c = &editor; c != nullptr; c = c->getParentComponent())
        if (c->keyPressed (key))
            break;
    EXPECT_EQ (viewListener.closes, 1);
    // The press passes the editor and then the panel, yet the panel's listeners must hear of it
    // once, not once for each component on the way.
    EXPECT_EQ (p.recorder.reports, (Reports { "close" }));
    editor.removeListener (&viewListener);
}

TEST (ReverbPanel, DeletedWithAnEchoPendingLeavesNothingBehind)
{
    // Declared outside the block so that it outlives the panel and can still be read after the
    // panel is gone.
    Recorder recorder;
    {
        OrvelVerbComponent panel (2, 2, 8);
        recorder.panel = &panel;
        panel.addListener (&recorder);
        // Leaves a slider report waiting in the message loop; the panel is destroyed before it can
        // be delivered.
        panel.setTr0 (3.0f);
        panel.setEarlyFilter ({ 0.0f, 3.0f, 0.0f, 0.0f, 250.0f, 4000.0f }, true);
        panel.removeListener (&recorder);
    }
    // The filter setter has already reported at once, so its entry is dropped; whatever shows up
    // after the pump could only come from the deleted panel.
    recorder.reports.clear();
    kelotest::pumpMessages();
    EXPECT_TRUE (recorder.reports.empty());
}
} // namespace
