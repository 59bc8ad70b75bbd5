// Tests of gui/lookandfeel: colours, fonts, the shared drawing (tick box,
// toggle button, LinearBar slider, text box, tooltip placement) and the V3
// rotary slider, through pixels rendered without a display.

#include "gui/lookandfeel/Vort4LookAndFeel.h"
#include "tests/kelo/support/Harness.h"

#include <gtest/gtest.h>

using kelotest::argbAt;

namespace
{
/** A V2 style that records the tick boxes its toggle buttons ask for. */
struct RecordingV2 : kelo::Vort4LookAndFeelV2
{
    // Overwritten by each call of drawTickBox, so it holds the box of the button painted last;
    // read it right after rendering.
    juce::Rectangle<float> lastTickBox;
    void drawTickBox (juce::Graphics& g, juce::Component& c, float x, float y, float w, float h, bool ticked,
                      bool enabled, bool over, bool down) override
    {
        // Recorded before the call goes on to the base class, which still paints, so the same
        // style can also serve the pixel checks.
        lastTickBox = { x, y, w, h };
        kelo::Vort4LookAndFeelV2::drawTickBox (g, c, x, y, w, h, ticked, enabled, over, down);
    }
};

// Draws one tick box at the origin of a transparent 100 x 100 image, so a pixel the style leaves
// alone reads as 0. Sizes up to 100 fit. Mouse over and mouse down are off, which leaves size,
// tick and enabled state as the only variables.
juce::Image drawTickBox (juce::LookAndFeel& laf, float size, bool ticked, bool enabled)
{
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (image);
    juce::Component dummy;
    laf.drawTickBox (g, dummy, 0, 0, size, size, ticked, enabled, false, false);
    return image;
}
} // namespace

// Checks each colour in both styles against one table, so V2 and V3 cannot drift apart unnoticed.
TEST (LookAndFeel, BothStylesSetTheEightColours)
{
    const std::pair<int, uint32_t> colours[] = {
        { juce::TooltipWindow::backgroundColourId, 0xffbdbdbd }, { juce::TextButton::buttonColourId, 0xff909090 },
        { juce::TextButton::buttonOnColourId, 0xffbdbdbd },      { juce::TextEditor::focusedOutlineColourId, 0xff545454 },
        { juce::ComboBox::backgroundColourId, 0xffdbdbdb },      { juce::ComboBox::buttonColourId, 0xffaaaaaa },
        { juce::ComboBox::arrowColourId, 0xff545454 },           { juce::ComboBox::outlineColourId, 0xff000000 },
    };
    kelo::Vort4LookAndFeelV2 v2;
    kelo::Vort4LookAndFeelV3 v3;
    for (const auto& [id, argb] : colours)
    {
        EXPECT_EQ (v2.findColour (id).getARGB(), argb) << std::hex << id;
        EXPECT_EQ (v3.findColour (id).getARGB(), argb) << std::hex << id;
    }
    // The ids are pinned as plain numbers as well, because the table above uses the JUCE names and
    // would follow a changed id silently.
    EXPECT_EQ (juce::TooltipWindow::backgroundColourId, 0x1001b00);
    EXPECT_EQ (juce::ComboBox::outlineColourId, 0x1000c00);
}

TEST (LookAndFeel, V3FontsAndV2Bases)
{
    kelo::Vort4LookAndFeelV2 v2;
    kelo::Vort4LookAndFeelV3 v3;
    juce::TextButton button;
    juce::ComboBox box;

    // The family is compared as the name held by the font object, so the test does not depend on
    // these typefaces being installed. The first row passes a button height of 30 and still
    // expects 12.
    struct Case { const char* name; juce::Font font; const char* family; float height; };
    const Case cases[] = {
        { "text button", v3.getTextButtonFont (button, 30), "Arial", 12.0f },
        { "popup menu", v3.getPopupMenuFont(), "Lucida Grande", 13.0f },
        { "combo box", v3.getComboBoxFont (box), "Lucida Grande", 13.0f },
    };
    for (const auto& row : cases)
    {
        EXPECT_EQ (row.font.getTypefaceName(), row.family) << row.name;
        EXPECT_EQ (row.font.getHeight(), row.height) << row.name;
        EXPECT_EQ (row.font.getStyleFlags(), juce::Font::plain) << row.name;
    }
    // The popup font belongs to V3 alone; V2 must not pick it up.
    EXPECT_NE (v2.getPopupMenuFont().getTypefaceName(), "Lucida Grande");
}

// The expected areas fit a square of min (20, height - 4), centred vertically and starting at x 4.
// Height 10 gives size 6 at y 2, height 40 gives 20 at y 10, and height 25 gives 20 at y 2, since
// (25 - 20) / 2 is cut to a whole number.
TEST (LookAndFeel, ToggleButtonTickAreas)
{
    struct Case { int height; juce::Rectangle<float> tick; };
    const Case cases[] = { { 10, { 4, 2, 6, 6 } }, { 40, { 4, 10, 20, 20 } }, { 25, { 4, 2, 20, 20 } } };
    // Declared before the buttons, so it outlives them: setLookAndFeel does not take ownership.
    RecordingV2 laf;
    for (const auto& row : cases)
    {
        juce::ToggleButton button ("on");
        button.setLookAndFeel (&laf);
        button.setSize (80, row.height);
        // Rendering is what makes the button call drawTickBox; without it lastTickBox would still
        // hold the previous row.
        kelotest::render (button);
        EXPECT_EQ (laf.lastTickBox, row.tick) << row.height;
        button.setLookAndFeel (nullptr);
    }

    // Tick area 6: the glass box is 0.7 x 6 = 4.2 px wide, from x 4.
    juce::ToggleButton button;
    button.setLookAndFeel (&laf);
    button.setSize (80, 10);
    const auto image = kelotest::render (button);
    button.setLookAndFeel (nullptr);
    // Columns 0 to 2 lie left of the tick area and stay empty.
    EXPECT_EQ (kelotest::countCoveredPixels (image, { 0, 0, 3, 10 }), 0);
    EXPECT_GT (juce::Colour (argbAt (image, 6, 5)).getAlpha(), 200);
    // The box ends at 4 + 4.2 = 8.2, so column 8 may be partly covered and the empty region is
    // tested from 9. The button has no text that could reach into it.
    EXPECT_EQ (kelotest::countCoveredPixels (image, { 9, 0, 71, 10 }), 0);
}

// Reads single pixels of a large tick box: one on the tick, one on the bare box. At size 90 both
// points lie well inside their shapes, so antialiased edges do not disturb the exact comparisons.
TEST (LookAndFeel, TickColours)
{
    kelo::Vort4LookAndFeelV2 laf;
    // Size 90: the tick path scaled by 10 runs from (30, 60) up to (60, 0);
    // (45, 30) lies on its centre line.
    EXPECT_EQ (argbAt (drawTickBox (laf, 90, true, true), 45, 30), 0xff000000u);
    // A disabled tick is opaque mid grey, not a half-transparent black.
    EXPECT_EQ (argbAt (drawTickBox (laf, 90, true, false), 45, 30), 0xff808080u);
    EXPECT_NE (argbAt (drawTickBox (laf, 90, false, true), 45, 30), 0xff000000u);

    // Disabled, the box colour has half alpha: over the white of the glass
    // the box is lighter.
    const auto enabled = juce::Colour (argbAt (drawTickBox (laf, 90, false, true), 20, 40));
    // Both boxes are drawn without a tick, so only the box colour differs between them. Both
    // pixels are opaque, which lets the red channels be compared directly as lightness.
    const auto disabled = juce::Colour (argbAt (drawTickBox (laf, 90, false, false), 20, 40));
    EXPECT_EQ (enabled.getAlpha(), 255);
    EXPECT_EQ (disabled.getAlpha(), 255);
    EXPECT_GT (disabled.getRed(), enabled.getRed() + 10);
}

TEST (LookAndFeel, LinearBarAtMinimumDrawsOnlyTheStrip)
{
    kelo::Vort4LookAndFeelV2 laf;
    // Renders a fresh 100 x 20 bar at the given value. The range is set before the value, because
    // a slider limits its value to the current range. The style is detached before the slider goes
    // out of scope.
    auto renderBar = [&] (double value)
    {
        juce::Slider slider (juce::Slider::LinearBar, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&laf);
        slider.setColour (juce::Slider::thumbColourId, juce::Colours::red);
        slider.setRange (0.0, 1.0);
        slider.setValue (value);
        slider.setSize (100, 20);
        auto image = kelotest::render (slider);
        slider.setLookAndFeel (nullptr);
        return image;
    };

    const auto atMin = renderBar (0.0);
    const auto atMax = renderBar (1.0);
    // Above the strip (which runs from the middle, y 10, down): empty at the
    // minimum, the lozenge at the maximum.
    EXPECT_EQ (kelotest::countCoveredPixels (atMin, { 2, 2, 96, 7 }), 0);
    // The region is 96 x 7 = 672 pixels, rows 2 to 8 inside the outline, and each one must be
    // covered.
    EXPECT_EQ (kelotest::countCoveredPixels (atMax, { 2, 2, 96, 7 }), 96 * 7);
    // The strip (radius 9 - 2 = 7 below the middle) and the outline are there in both.
    EXPECT_GT (kelotest::countCoveredPixels (atMin, { 2, 11, 96, 5 }), 96 * 5 - 1);
    // Row 0 lies above the strip, so coverage there can only come from the outline.
    EXPECT_GT (juce::Colour (argbAt (atMin, 50, 0)).getAlpha(), 100);   // the outline
}

// Compares the text box of a bar with that of an ordinary slider. The bar's label has a
// transparent background so that the bar shows through, and its editor is translucent; the
// ordinary slider uses its own colour unchanged for both.
TEST (LookAndFeel, SliderTextBox)
{
    kelo::Vort4LookAndFeelV3 laf;
    juce::Slider bar (juce::Slider::LinearBar, juce::Slider::TextBoxLeft);
    juce::Slider plain (juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft);
    for (auto* s : { &bar, &plain })
        s->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff204060));

    // createSliderTextBox hands over a new label that the caller owns. The slider colours are set
    // before this call, as the label takes its colours from the slider when it is made.
    std::unique_ptr<juce::Label> barLabel (laf.createSliderTextBox (bar));
    std::unique_ptr<juce::Label> plainLabel (laf.createSliderTextBox (plain));
    EXPECT_EQ (barLabel->getFont().getHeight(), 12.0f);
    EXPECT_EQ (barLabel->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (barLabel->findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (plainLabel->findColour (juce::Label::backgroundColourId).getARGB(), 0xff204060u);
    EXPECT_EQ (barLabel->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff204060).withAlpha (0.7f));
    EXPECT_EQ (plainLabel->findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xff204060u);
}

TEST (LookAndFeel, TooltipQuadrants)
{
    kelo::Vort4LookAndFeelV2 laf;
    const juce::String text ("Decay time at low frequencies");
    const auto layout = kelo::Vort4LookAndFeelV2::layoutTooltipText (text);
    // The expected size comes from the same text layout as the tooltip's, plus 14 in width and 10
    // in height, so the test holds whatever font the machine provides.
    const int w = (int) (layout.getWidth() + 14.0f), h = (int) (layout.getHeight() + 10.0f);
    const juce::Rectangle<int> parent (0, 0, 1000, 800);

    // The parent's middle is (500, 400), and the tooltip opens away from the nearer edges. Left of
    // the middle it starts 24 to the right of the pointer, right of it it ends 12 before the
    // pointer; vertically the gap is 6 either way. So (100, 100) gives (124, 106).
    struct Case { const char* name; juce::Point<int> p; juce::Rectangle<int> expected; };
    const Case cases[] = {
        { "right, below: up and left", { 700, 600 }, { 700 - w - 12, 600 - h - 6, w, h } },
        { "left, above: down and right", { 100, 100 }, { 124, 106, w, h } },
        { "right, above", { 700, 100 }, { 700 - w - 12, 106, w, h } },
        { "left, below", { 100, 600 }, { 124, 600 - h - 6, w, h } },
    };
    for (const auto& row : cases)
        EXPECT_EQ (laf.getTooltipBounds (text, row.p, parent), row.expected) << row.name;

    // Kept inside a small parent.
    const juce::Rectangle<int> small (0, 0, w + 20, h + 20);
    // Unconstrained, the tooltip would start at x 2 + 24 = 26 and end at w + 26, past the parent's
    // width of w + 20. It is pushed back to end exactly on the right edge.
    const auto inside = laf.getTooltipBounds (text, { 2, 2 }, small);
    EXPECT_TRUE (small.contains (inside));
    EXPECT_EQ (inside.getRight(), small.getRight());
}

TEST (LookAndFeel, V3RotarySlider)
{
    kelo::Vort4LookAndFeelV3 laf;
    // Calls the drawing method directly on a transparent image. The slider is only an argument
    // that supplies colours, so no style needs attaching or detaching. The position is the
    // proportion from 0 to 1 between the angles -2.5 and 2.5, so 0.5 is angle 0, the top.
    auto draw = [&] (int size, float pos)
    {
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::blue);
        slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::green);
        slider.setSize (size, size);
        juce::Image image (juce::Image::ARGB, size, size, true);
        juce::Graphics g (image);
        laf.drawRotarySlider (g, 0, 0, size, size, pos, -2.5f, 2.5f, slider);
        return image;
    };

    // Radius 48: at (50, 50 - 0.85 x 48) the ring is filled only when the
    // value has passed the top; fill at alpha 0.6 (no mouse over).
    const auto full = juce::Colour (argbAt (draw (100, 1.0f), 50, 9));
    EXPECT_NEAR (full.getBlue(), 255, 3);   // unpremultiplied from alpha 0.6
    // 0.6 x 255 = 153.
    EXPECT_NEAR (full.getAlpha(), 153, 2);
    // At position 0 the value has not reached the top, and the unfilled ring leaves this pixel
    // untouched.
    EXPECT_EQ (juce::Colour (argbAt (draw (100, 0.0f), 50, 9)).getAlpha(), 0);
    // The pointer at position 0.5 points straight up from the middle.
    EXPECT_GT (juce::Colour (argbAt (draw (100, 0.5f), 50, 30)).getAlpha(), 100);

    // Radius 8 (a 20-pixel slider): ring and pointer, no pie; fill alpha 0.7.
    const auto small = draw (20, 0.0f);
    EXPECT_GT (kelotest::countCoveredPixels (small, small.getBounds()), 20);
    // The radius is half the size less 2, so 10 - 2 = 8 here, and the outermost pixel on each side
    // stays clear.
    EXPECT_EQ (kelotest::countCoveredPixelsOutside (small, { 1, 1, 18, 18 }), 0);
}
