// The shelving-filter editor: its label texts, the block it leaves in the
// view, reset, the slider double-click and the close shortcut.
#include "gui/panel/shelf/HLShelfComponent.h"
#include "tests/kelo/support/Harness.h"
#include "tests/panel/shelf/ShelfTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kelo::HLShelfComponent;
using namespace shelftest;

namespace
{
// The values serve as indices for getSlider and getValueLabel, so their order must match the
// editor's. The two frequencies come last, which lets a test pick them with column >= fl.
enum Column { G0, Gl, Gm, Gh, fl, fh };

struct ShelfEditor : ::testing::Test
{
    ShelfEditor() { editor.addListener (&recorder); }
    // The recorder is a later member than the editor and dies before it, so it must be
    // unregistered here.
    ~ShelfEditor() override { editor.removeListener (&recorder); }

    // Takes a snapshot of all six columns, either the label texts or the slider values as strings,
    // so that a test can compare the whole row before and after a call.
    std::vector<std::string> texts (bool values)
    {
        std::vector<std::string> out;
        for (int i = 0; i < 6; ++i)
            out.push_back (values ? editor.getValueLabel (i).getText().toStdString()
                                  : std::to_string (editor.getSlider (i).getValue()));
        return out;
    }

    HLShelfComponent editor { "room" };
    RecordingListener recorder;
};
} // namespace

TEST_F (ShelfEditor, ConstructionShowsTheDefaultsAndNoPlaceholder)
{
    EXPECT_EQ (editor.getName(), juce::String ("room"));
    EXPECT_EQ (editor.getWidth(), 230);
    EXPECT_EQ (editor.getHeight(), 386);
    EXPECT_EQ (editor.getNumChildComponents(), 23);
    EXPECT_EQ (texts (true), (std::vector<std::string> { "0 dB", "0 dB", "0 dB", "0 dB", "250 Hz", "4 kHz" }));
    const double sliders[6] = { 0, 0, 0, 0, 250, 4000 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (editor.getSlider (i).getValue(), sliders[i]) << i;
    bool titled = false;
    for (auto* child : editor.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            // These texts must not survive construction in any label, whichever child it is; hence
            // the walk over all children and not just the six value labels.
            for (const char* placeholder : { "-30 dB", "14.2 dB", "20 Hz", "16500 Hz" })
                EXPECT_NE (label->getText(), juce::String (placeholder));
        }
        if (auto* group = dynamic_cast<juce::GroupComponent*> (child))
            titled = titled || group->getText() == "room";
    }
    EXPECT_TRUE (titled);
    EXPECT_EQ (editor.getResponseView().getBounds(), juce::Rectangle<int> (16, 16, 192, 150));
    EXPECT_EQ (editor.getSlider (G0).getBounds(), juce::Rectangle<int> (15, 204, 30, 110));
    EXPECT_EQ (editor.getValueLabel (G0).getBounds(), juce::Rectangle<int> (12, 316, 32, 24));
    EXPECT_EQ (editor.getSlider (fh).getBounds(), juce::Rectangle<int> (180, 204, 30, 110));
    EXPECT_EQ (editor.getResetButton().getBounds(), juce::Rectangle<int> (8, 352, 56, 16));
    editor.setVisible (true); // the editor fills its area only while visible
    const auto image = kelotest::render (editor);
    EXPECT_TRUE (near (kelotest::argbAt (image, 226, 200), 0xFFDBDBDB)); // right of the frame
}

TEST_F (ShelfEditor, SlidersHaveTheirRangesAndReturnValues)
{
    struct Case { int column; double minimum, maximum, interval, returnValue; };
    const Case cases[] = {
        { G0, -60, 10, 0.05, 0 }, { Gl, -30, 30, 0.05, 0 },   { Gm, -30, 30, 0.05, 0 },
        { Gh, -30, 30, 0.05, 0 }, { fl, 20, 20000, 1, 250 }, { fh, 20, 20000, 1, 4000 },
    };
    // a mid-point m of the range [a, b] gives the skew log 0.5 / log ((m - a) / (b - a))
    const double frequencySkew = std::log (0.5) / std::log ((4000.0 - 20.0) / (20000.0 - 20.0));
    for (const auto& c : cases)
    {
        auto& s = editor.getSlider (c.column);
        EXPECT_EQ (s.getMinimum(), c.minimum) << c.column;
        EXPECT_EQ (s.getMaximum(), c.maximum) << c.column;
        EXPECT_EQ (s.getInterval(), c.interval) << c.column;
        EXPECT_TRUE (s.isDoubleClickReturnEnabled()) << c.column;
        EXPECT_EQ (s.getDoubleClickReturnValue(), c.returnValue) << c.column;
        EXPECT_EQ (s.getSliderStyle(), juce::Slider::LinearVertical) << c.column;
        EXPECT_EQ (s.getTextBoxPosition(), juce::Slider::NoTextBox) << c.column;
        // Both frequency sliders have 4000 at their centre, although fl returns to 250. With (4000
        // - 20) / (20000 - 20) = 0.1992 the skew is log 0.5 / log 0.1992, about 0.43; the gain
        // sliders are linear with skew 1.
        EXPECT_NEAR (s.getSkewFactor(), c.column >= fl ? frequencySkew : 1.0, 1e-12) << c.column;
    }
}

TEST_F (ShelfEditor, SliderMovesWriteTheirLabelsAndTheView)
{
    // Each from value differs from its to value, so the second move is always a change, even where
    // it ends on a default. The texts fix the format: 2000 becomes "2 kHz" but 1500 stays in Hz,
    // and a positive gain carries a plus sign while zero has none.
    struct Case { const char* text; int column; double from, to; };
    const Case cases[] = {
        { "1500 Hz", fl, 300, 1500 }, { "2 kHz", fl, 300, 2000 }, { "20 kHz", fl, 300, 20000 },
        { "+3.5 dB", Gl, 0, 3.5 },    { "-12 dB", Gl, 0, -12 },   { "0 dB", Gh, 7, 0 },
        { "250 Hz", fl, 300, 250 },   { "4 kHz", fh, 5000, 4000 }, { "-60 dB", G0, 0, -60 },
    };
    for (const auto& c : cases)
    {
        auto& slider = editor.getSlider (c.column);
        slider.setValue (c.from, juce::sendNotificationSync);
        // The synchronous move to the start value has already been reported; clearing it leaves
        // just the asynchronous move to be counted.
        recorder.blocks.clear();
        slider.setValue (c.to, juce::sendNotificationAsync); // reported later, on the message thread
        EXPECT_TRUE (recorder.blocks.empty()) << c.text;
        kelotest::pumpMessages();
        EXPECT_EQ (editor.getValueLabel (c.column).getText(), juce::String (c.text));
        ASSERT_EQ (recorder.blocks.size(), 1u) << c.text;
        const auto& p = editor.getParameters();
        const float fields[6] = { p.G0, p.Gl, p.Gm, p.Gh, p.fl, p.fh };
        EXPECT_EQ (fields[c.column], (float) c.to) << c.text;
    }
}

TEST_F (ShelfEditor, ClippedCopyOnlyWithoutNotification)
{
    // silent: sliders and labels show the clipped block, the view keeps it whole
    editor.setParameters ({ -100, 45, 0, 0, 250, 4000 }, false, false);
    EXPECT_TRUE (recorder.blocks.empty());
    // The view returns the block as it was given, 45, while its model works on a copy clipped to
    // 30.
    EXPECT_EQ (editor.getParameters().Gl, 45.0f);
    EXPECT_EQ (editor.getResponseView().getModel().getClippedParameters().Gl, 30.0f);
    EXPECT_EQ (editor.getSlider (Gl).getValue(), 30.0);
    EXPECT_EQ (editor.getValueLabel (Gl).getText(), juce::String ("+30 dB"));
    EXPECT_EQ (editor.getSlider (G0).getValue(), -60.0);                  // the slider's own range
    EXPECT_EQ (editor.getValueLabel (G0).getText(), juce::String ("-100 dB")); // the block's clip range

    // notified: the view stores and tells; the editor follows from the unclipped block
    editor.setParameters ({}, false, false);
    // The block was put back to the defaults silently, so the notified call that follows is a real
    // change and gives the only report counted.
    recorder.blocks.clear();
    editor.setParameters ({ 0, 45, 0, 0, 250, 4000 }, true, false);
    ASSERT_EQ (recorder.blocks.size(), 1u);
    EXPECT_EQ (editor.getParameters().Gl, 45.0f);
    EXPECT_EQ (editor.getSlider (Gl).getValue(), 30.0);
    // The label follows the unclipped block here and reads +45, where the silent path above showed
    // +30. The slider stops at 30 in both cases because of its own range.
    EXPECT_EQ (editor.getValueLabel (Gl).getText(), juce::String ("+45 dB"));

    // the same block again: nothing
    editor.setParameters ({ 0, 45, 0, 0, 250, 4000 }, true, false);
    EXPECT_EQ (recorder.blocks.size(), 1u);

    // fl above fh is kept as given
    editor.setParameters ({ 0, 0, 0, 0, 5000, 300 }, true, false);
    EXPECT_EQ (editor.getParameters().fl, 5000.0f);
    EXPECT_EQ (editor.getParameters().fh, 300.0f);
    EXPECT_EQ (editor.getValueLabel (fl).getText(), juce::String ("5 kHz"));
    EXPECT_EQ (editor.getValueLabel (fh).getText(), juce::String ("300 Hz"));

    // not finite: refused by the view, and the silent path leaves sliders and labels alone
    const auto labels = texts (true);
    const auto sliders = texts (false);
    recorder.blocks.clear();
    for (bool notify : { false, true })
        editor.setParameters ({ 0, std::numeric_limits<float>::quiet_NaN(), 0, 0, 250, 4000 }, notify, true);
    // Neither path may report a block with a NaN in it, and passing true as the last argument does
    // not force it through.
    EXPECT_TRUE (recorder.blocks.empty());
    EXPECT_EQ (texts (true), labels);
    EXPECT_EQ (texts (false), sliders);
    // The refused block carried a valid fl of 250; still finding 5000 shows that the block is
    // rejected as a whole and not field by field.
    EXPECT_EQ (editor.getParameters().fl, 5000.0f);
}

TEST_F (ShelfEditor, ResetNotifiesOnceEvenAtTheDefaults)
{
    editor.reset();
    // The block is already at its defaults, yet reset reports once, unlike a repeated
    // setParameters with an equal block, which stays silent.
    EXPECT_EQ (recorder.blocks.size(), 1u);
    // Moves every field off its default, so the comparison after the click shows that reset
    // restores all six.
    editor.setParameters ({ 3, 1, 2, 3, 800, 9000 }, true, false);
    recorder.blocks.clear();
    editor.getResetButton().triggerClick(); // asynchronous click
    kelotest::pumpMessages();
    ASSERT_EQ (recorder.blocks.size(), 1u);
    EXPECT_TRUE (editor.getParameters() == olv::HLShelfParameters());
    EXPECT_EQ (texts (true), (std::vector<std::string> { "0 dB", "0 dB", "0 dB", "0 dB", "250 Hz", "4 kHz" }));
}

TEST_F (ShelfEditor, DoubleClickReturnsFhTo4kHz)
{
    // Sets 9000 without a report, so the count of one at the end belongs to the double-click
    // alone.
    editor.setParameters ({ 0, 0, 0, 0, 250, 9000 }, false, false);
    auto& slider = editor.getSlider (fh);
    slider.mouseDoubleClick (kelotest::makeMouseEvent (slider, 15, 50, juce::ModifierKeys::leftButtonModifier, 2));
    kelotest::pumpMessages();
    EXPECT_EQ (slider.getValue(), 4000.0);
    EXPECT_EQ (editor.getParameters().fh, 4000.0f);
    EXPECT_EQ (editor.getValueLabel (fh).getText(), juce::String ("4 kHz"));
    EXPECT_EQ (recorder.blocks.size(), 1u);
}

TEST_F (ShelfEditor, CloseShortcutReachesTheListenersAndGoesOn)
{
    RecordingListener second;
    editor.addListener (&second);
    editor.addListener (&second); // not twice
    editor.addListener (nullptr);
    // The shortcut is passed to the listeners, but the result stays false so that the key also
    // travels on to the parent component.
    EXPECT_FALSE (editor.keyPressed (kelotest::makeKeyPress ('w', juce::ModifierKeys::commandModifier)));
    EXPECT_EQ (recorder.closeRequests, 1);
    // A listener added twice would count two requests here.
    EXPECT_EQ (second.closeRequests, 1);
    EXPECT_FALSE (editor.keyPressed (kelotest::makeKeyPress ('w')));
    // Without the command modifier the same key must not ask to close, so the count stays at one.
    EXPECT_EQ (second.closeRequests, 1);

    // the key goes on to the parent: a parent's keyPressed sees it when the child declines
    editor.removeListener (&second);
    editor.removeListener (nullptr);
    // A change from 0 to 5 reports at once to whoever is still registered, which proves that the
    // removal worked; the null removal before it must be harmless as well.
    editor.getSlider (Gm).setValue (5.0, juce::sendNotificationSync);
    EXPECT_TRUE (second.blocks.empty());
    // The editor's listeners are registered with the response view itself, next to the editor,
    // which listens there too. A count of two therefore also shows that the duplicate and null
    // additions left nothing behind.
    EXPECT_EQ (editor.getResponseView().getListeners().size(), 2u); // the editor and the fixture's recorder
}
