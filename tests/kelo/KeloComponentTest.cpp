// Tests of gui/components: kelo::Component (look-and-feel by name, overlay,
// frame timing, OpenGL context reuse) and the free helpers.

#include "dsp/dsp/Formatters.h"
#include "dsp/osc/OscMessage.h"
#include "gui/components/ComponentHelpers.h"
#include "gui/components/KeloComponent.h"
#include "tests/kelo/support/Harness.h"

#include <juce_opengl/juce_opengl.h>

#include <gtest/gtest.h>

#include <cmath>

using kelotest::argbAt;
using kelotest::makeKeyCodePress;
using kelotest::makeKeyPress;
using kelotest::render;

namespace
{
const juce::ModifierKeys kNone;
// On macOS JUCE has a separate flag for the command key; on other platforms commandModifier has
// the same value as ctrlModifier, and the two constants are equal.
const juce::ModifierKeys kCommand (juce::ModifierKeys::commandModifier);
const juce::ModifierKeys kControl (juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys kShift (juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys kAlt (juce::ModifierKeys::altModifier);
} // namespace

TEST (KeloComponent, LookAndFeelNames)
{
    struct Case { const char* name; int index; };
    // Letter case does not matter, but the rest of the name must match exactly: "v3 " with a blank
    // at its end gives index 0, as do unknown and empty names.
    const Case cases[] = { { "V3", 1 }, { "v3", 1 }, { "V2", 0 }, { "v2", 0 }, { "v3 ", 0 }, { "V4", 0 }, { "", 0 } };

    kelo::Component c ("c");
    juce::Component child;
    c.addAndMakeVisible (child);
    // Before any name is set the component already has the V2 style.
    EXPECT_NE (dynamic_cast<kelo::Vort4LookAndFeelV2*> (&c.getLookAndFeel()), nullptr);

    for (const auto& row : cases)
    {
        // Without this reset a row that expects 0 would pass even if the call did nothing, because
        // the row before it may have left index 0.
        c.setLookAndFeelByName ("V3");   // start from the other style each time
        c.setLookAndFeelByName (row.name);
        EXPECT_EQ (c.getLookAndFeelIndex(), row.index) << '"' << row.name << '"';
        const bool isV3 = dynamic_cast<kelo::Vort4LookAndFeelV3*> (&c.getLookAndFeel()) != nullptr;
        EXPECT_EQ (isV3, row.index == 1) << row.name;
        // The child has no look-and-feel of its own, so JUCE takes its parent's; comparing
        // addresses shows that it gets the same object and not a similar one.
        EXPECT_EQ (&child.getLookAndFeel(), &c.getLookAndFeel()) << row.name;
    }
}

TEST (KeloComponent, ShowFrameRateRepaintsOnChangeOnly)
{
    kelo::Component c ("c");
    int repaints = 0;
    // The request stands in for a real repaint, so the calls can be counted without a window.
    c.setRepaintRequest ([&] { ++repaints; });

    c.setShowFrameRate (true);
    // Setting the value it already has must not ask for another repaint, so the count stays at 1
    // after two calls and at 2 after four.
    c.setShowFrameRate (true);
    EXPECT_EQ (repaints, 1);
    c.setShowFrameRate (false);
    c.setShowFrameRate (false);
    EXPECT_EQ (repaints, 2);
}

TEST (KeloComponent, OverlayAreaRule)
{
    struct Case { int w, h; juce::Rectangle<int> expected; };
    // Each side is a quarter of the component's in whole numbers, at most 200 x 100, placed in the
    // top right corner. 1000 / 4 = 250 is cut to 200, so x is 1000 - 200 = 800; 799 / 4 = 199
    // gives x 600. At 3 x 3 both quarters are 0 and the area is empty, with x at the right edge.
    const Case cases[] = {
        { 1000, 300, { 800, 0, 200, 75 } },
        { 400, 800, { 300, 0, 100, 100 } },
        { 799, 399, { 600, 0, 199, 99 } },
        { 800, 400, { 600, 0, 200, 100 } },
        { 3, 3, { 3, 0, 0, 0 } },
    };
    for (const auto& row : cases)
    {
        kelo::Component c ("c");
        c.setSize (row.w, row.h);
        EXPECT_EQ (c.getFrameRateOverlayArea(), row.expected) << row.w << " x " << row.h;
    }
}

TEST (KeloComponent, OverlayIsDrawnOnlyWithoutAParent)
{
    kelo::Component c ("c");
    c.setSize (1000, 300);
    // The same size and area as in the first row of OverlayAreaRule.
    const juce::Rectangle<int> area (800, 0, 200, 75);

    // Off: nothing.
    EXPECT_EQ (kelotest::countCoveredPixels (render (c), c.getLocalBounds()), 0);

    c.setShowFrameRate (true);
    const auto image = render (c);
    EXPECT_EQ (kelotest::countCoveredPixelsOutside (image, area), 0);
    // The white half-transparent fill, away from the text.
    const auto corner = juce::Colour (argbAt (image, 801, 1));
    EXPECT_NEAR (corner.getRed(), 255, 3);   // unpremultiplied from alpha 0.5
    EXPECT_NEAR (corner.getAlpha(), 128, 1);
    // The fill must reach each of the 200 x 75 pixels, so together with the check above the drawn
    // pixels are exactly the area.
    EXPECT_EQ (kelotest::countCoveredPixels (image, area), area.getWidth() * area.getHeight());
    // The text darkens some pixels of the area.
    int dark = 0;
    // The comparison adds 1 for a dark pixel and 0 for others. The fill alone has a red near 255,
    // so values under 128 come from the text.
    for (int y = 0; y < 75; ++y)
        for (int x = 800; x < 1000; ++x)
            dark += juce::Colour (argbAt (image, x, y)).getRed() < 128;
    EXPECT_GT (dark, 20);

    // As the child of a plain component: nothing.
    juce::Component parent;
    parent.setSize (1000, 300);
    // The frame rate is still switched on here; only the new parent makes the overlay disappear.
    parent.addAndMakeVisible (c);
    EXPECT_EQ (kelotest::countCoveredPixels (render (parent), parent.getLocalBounds()), 0);
}

TEST (KeloComponent, FrameTimingAveragesAndOverlayText)
{
    kelo::Component c ("c");
    c.setSize (1000, 300);
    double now = 0.0;
    // The clock reads the local variable by reference, so the test sets the time by assigning to
    // now and the results do not depend on the machine's speed.
    c.setTimingClock ([&] { return now; });

    // Off: the timing does nothing.
    c.beginFrameTiming();
    now = 10.0;
    c.endFrameTiming();
    EXPECT_EQ (c.getRenderTimeMs(), 0.0);

    c.setShowFrameRate (true);
    // Time goes back to 0. Had the calls made while it was off stored 10 as the last frame's time,
    // the next frame would show no interval and the rate below would be wrong.
    now = 0.0;
    c.beginFrameTiming();
    now = 10.0;
    c.endFrameTiming();   // render 10 ms, 100 fps since the last frame at 0
    // Both averages start at 0 and move a tenth of the way to each new value: 0 + 0.1 x (10 - 0) =
    // 1 ms, and 0 + 0.1 x (100 - 0) = 10 fps.
    EXPECT_DOUBLE_EQ (c.getRenderTimeMs(), 1.0);
    EXPECT_DOUBLE_EQ (c.getFramesPerSecond(), 10.0);

    now = 20.0;
    c.beginFrameTiming();
    now = 25.0;
    c.endFrameTiming();   // render 5 ms, 1000 / 15 fps
    EXPECT_DOUBLE_EQ (c.getRenderTimeMs(), 1.0 + 0.1 * (5.0 - 1.0));
    // The rate is taken from frame end to frame end, 25 - 10 = 15 ms, not from the 5 ms of
    // rendering. 1000 / 15 = 66.67, so the average becomes 10 + 5.67 = 15.67, shown as 15.7 in the
    // text below.
    EXPECT_DOUBLE_EQ (c.getFramesPerSecond(), 10.0 + 0.1 * (1000.0 / 15.0 - 10.0));

    EXPECT_EQ (c.getFrameRateOverlayText(), "1000 x 300\nrender time : 1.40 ms\n15.7 fps\nrenderer : ");
}

TEST (KeloComponent, OpenGLContextIsReusedOnTheTopLevelComponent)
{
    juce::Component top;
    top.setSize (100, 100);
    kelo::Component c ("c");
    top.addAndMakeVisible (c);

    EXPECT_EQ (c.getOpenGLContext(), nullptr);
    // Switching off what was never on must not create a context.
    c.setOpenGLRendering (false);
    EXPECT_EQ (c.getOpenGLContext(), nullptr);

    c.setOpenGLRendering (true);
    auto* context = c.getOpenGLContext();
    ASSERT_NE (context, nullptr);
    // The context is attached to the top-level component, not to the one that asked for it.
    EXPECT_EQ (context->getTargetComponent(), &top);

    c.setOpenGLRendering (false);
    // Switching off only detaches: the object stays and is attached again later, so a pointer
    // taken earlier still compares equal.
    EXPECT_EQ (c.getOpenGLContext(), context);
    EXPECT_EQ (context->getTargetComponent(), nullptr);

    c.setOpenGLRendering (true);
    EXPECT_EQ (c.getOpenGLContext(), context);
    EXPECT_EQ (context->getTargetComponent(), &top);

    c.setOpenGLRendering (true);   // on while attached: detached, then attached again
    EXPECT_EQ (c.getOpenGLContext(), context);
    EXPECT_EQ (context->getTargetComponent(), &top);

    // Not on screen: no renderer name, no engines.
    EXPECT_EQ (c.getRendererName(), "");
    EXPECT_TRUE (c.getRenderingEngineNames().isEmpty());
}

TEST (KeloComponent, ShortcutTable)
{
    // ids lists the shortcut numbers that the key must match; an empty list means that it matches
    // none.
    struct Case { const char* name; juce::KeyPress key; std::vector<int> ids; };
    // Command separates pairs on the same key: + is 4 alone and 2 with command, a is 7 alone and
    // 11 with command. Shift is accepted with + but not with a, and an extra shift also stops
    // command w.
    const Case cases[] = {
        { "cmd w", makeKeyPress ('w', kCommand), { 0 } },
        { "ctrl w", makeKeyPress ('w', kControl), { 0 } },
        { "w", makeKeyPress ('w'), {} },
        { "cmd f", makeKeyPress ('f', kCommand), { 1 } },
        { "cmd +", makeKeyPress ('+', kCommand), { 2 } },
        { "cmd ,", makeKeyPress (',', kCommand), { 2 } },
        { "cmd pad +", makeKeyCodePress (juce::KeyPress::numberPadAdd, kCommand), { 2 } },
        { "cmd -", makeKeyPress ('-', kCommand), { 3 } },
        { "cmd pad -", makeKeyCodePress (juce::KeyPress::numberPadSubtract, kCommand), { 3 } },
        { "+", makeKeyPress ('+'), { 4 } },
        { "shift +", makeKeyPress ('+', kShift), { 4 } },
        { "pad +", makeKeyCodePress (juce::KeyPress::numberPadAdd), { 4 } },
        { "alt +", makeKeyPress ('+', kAlt), {} },
        { "-", makeKeyPress ('-'), { 5 } },
        { "pad -", makeKeyCodePress (juce::KeyPress::numberPadSubtract), { 5 } },
        { "=", makeKeyPress ('='), { 6 } },
        { "pad =", makeKeyCodePress (juce::KeyPress::numberPadEquals), { 6 } },
        { "a", makeKeyPress ('a'), { 7 } },
        { "shift a", makeKeyPress ('a', kShift), {} },
        { "s", makeKeyPress ('s'), { 8 } },
        { "l", makeKeyPress ('l'), { 9 } },
        { "v", makeKeyPress ('v'), { 10 } },
        { "cmd a", makeKeyPress ('a', kCommand), { 11 } },
        { "c", makeKeyPress ('c'), { 12 } },
        { "m", makeKeyPress ('m'), { 13 } },
        { "g", makeKeyPress ('g'), { 14 } },
        { "cmd c", makeKeyPress ('c', kCommand), { 15 } },
        { "cmd v", makeKeyPress ('v', kCommand), { 16 } },
        { "cmd shift w", makeKeyPress ('w', kCommand.withFlags (juce::ModifierKeys::shiftModifier)), {} },
    };

    // Each key is tried against each number, so a key that matches a second shortcut fails too.
    // The numbers in the table run from 0 to 16; -1 and 17 lie just outside and must match
    // nothing.
    for (const auto& row : cases)
        for (int id = -1; id <= 17; ++id)
        {
            const bool expected = std::find (row.ids.begin(), row.ids.end(), id) != row.ids.end();
            EXPECT_EQ (kelo::isShortcut (row.key, id), expected) << row.name << " id " << id;
        }

    // The named constant must stand for the same shortcut as the number 0 in the table.
    EXPECT_TRUE (kelo::isShortcut (makeKeyPress ('w', kCommand), kelo::Shortcut::commandW));
}

TEST (KeloComponent, FontStyles)
{
    struct Case { const char* style; bool bold, italic, underlined; };
    // Only one style is taken from a text: "Bold Italic" gives bold without italic, and "italic
    // underlined" gives italic without the line. Letter case is ignored, and a text with none of
    // the three words gives a plain font.
    const Case cases[] = {
        { "Bold Italic", true, false, false }, { "ITALIC", false, true, false },
        { "UNDERLINED", false, false, true }, { "italic underlined", false, true, false },
        { "plain", false, false, false }, { "", false, false, false }, { "regular", false, false, false },
    };
    for (const auto& row : cases)
    {
        const auto f = kelo::createFontFromStyleText ("Arial", row.style, 11.0f);
        EXPECT_EQ (f.isBold(), row.bold) << row.style;
        EXPECT_EQ (f.isItalic(), row.italic) << row.style;
        EXPECT_EQ (f.isUnderlined(), row.underlined) << row.style;
        EXPECT_EQ (f.getTypefaceName(), "Arial");
        EXPECT_EQ (f.getHeight(), 11.0f);
    }

    // Without a style text the font has a fixed typeface and only the height is chosen.
    const auto lucida = kelo::createFont (13.0f);
    EXPECT_EQ (lucida.getTypefaceName(), "Lucida Grande");
    EXPECT_EQ (lucida.getHeight(), 13.0f);
    EXPECT_EQ (lucida.getStyleFlags(), juce::Font::plain);

    const auto stroke = kelo::createRoundedStroke (2.0f);
    EXPECT_EQ (stroke.getStrokeThickness(), 2.0f);
    EXPECT_EQ (stroke.getJointStyle(), juce::PathStrokeType::curved);
    EXPECT_EQ (stroke.getEndStyle(), juce::PathStrokeType::rounded);
}

TEST (KeloComponent, TextsAgainstFormatDecibels)
{
    struct Case { float value; const char* withUnit; };
    const Case cases[] = { { 0.0f, "0 dB" }, { 3.0f, "+3 dB" }, { -12.0f, "-12 dB" }, { 2.5f, "+2.5 dB" }, { -0.25f, "-0.2 dB" } };
    for (const auto& row : cases)
    {
        // A value equal to its own truncation is shown without decimals, others with one: -12 asks
        // formatDecibels for 0 digits, 2.5 for 1.
        const bool whole = row.value == std::trunc (row.value);
        EXPECT_EQ (kelo::floatToText (row.value, true), olv::formatDecibels (row.value, whole ? 0 : 1, true));
        EXPECT_EQ (kelo::floatToText (row.value, false), olv::formatDecibels (row.value, whole ? 0 : 1, false));
    }
    // Written-out texts, because the loop compares two functions with each other and would miss a
    // mistake that both share.
    EXPECT_EQ (kelo::floatToText (2.5f, true), "+2.5 dB");
    EXPECT_EQ (kelo::floatToText (-12.0f, false), "-12");

    // Positive numbers get a plus sign and zero gets none. The lowest int is included because its
    // positive counterpart does not fit in an int, so code that negates it first would overflow.
    struct IntCase { int value; bool unit; const char* text; };
    const IntCase ints[] = { { 0, true, "0 dB" }, { 6, true, "+6 dB" }, { -18, false, "-18" },
                             { std::numeric_limits<int>::min(), false, "-2147483648" } };
    for (const auto& row : ints)
        EXPECT_EQ (kelo::signedIntToText (row.value, row.unit), row.text);

    // fromUTF8 is needed for the accented letter, which takes two bytes in UTF-8; the conversion
    // back must give the same bytes.
    juce::Component named (juce::String::fromUTF8 ("réglage"));
    EXPECT_EQ (kelo::getComponentName (named), "réglage");
    EXPECT_EQ (kelo::toStdString (kelo::toJuceString ("é ü")), "é ü");
    juce::StringArray list { juce::String ("a"), juce::String::fromUTF8 ("ß") };
    EXPECT_EQ (kelo::toStdStringVector (list), (std::vector<std::string> { "a", "ß" }));
}

TEST (KeloComponent, ColourBytes)
{
    // Expected bytes: trunc (c x 255.996), worked by hand; JUCE's
    // fromFloatRGBA would round 0.5 up to 0x80.
    struct Case { float r, g, b, a; uint32_t argb; };
    // Channels are held to the range 0 to 1 first, so -1 gives 00 and 2 gives ff, and a NaN gives
    // 00. 0.5 x 255.996 = 127.998 is cut to 7f, and 0.999 x 255.996 = 255.7 already reaches ff.
    const Case cases[] = {
        { 0.25f, 0.5f, 0.75f, 1.0f, 0xff3f7fbfu }, { 1, 1, 1, 0.5f, 0x7fffffffu },
        { -1, 2, std::nanf (""), 0.0f, 0x0000ff00u }, { 0, 0, 0, 0.999f, 0xff000000u },
    };
    for (const auto& row : cases)
    {
        EXPECT_EQ (kelo::makeColour (row.r, row.g, row.b, row.a).getARGB(), row.argb);
        EXPECT_EQ (kelo::toJuceColour (olv::Colour (row.r, row.g, row.b, row.a)).getARGB(), row.argb);
    }

    // The way back divides by 255, so the alpha byte 0x80 becomes 128 / 255, a little over one
    // half.
    const auto c = kelo::toOlvColour (juce::Colour (0x80ff0000));
    EXPECT_FLOAT_EQ (c.red, 1.0f);
    EXPECT_FLOAT_EQ (c.alpha, 128.0f / 255.0f);
    EXPECT_EQ (kelo::colourToText (juce::Colour (0xffffffff)), "1.000 1.000 1.000 1.000");
    EXPECT_EQ (kelo::colourToText (olv::Colour (1, 1, 1, 0.62f)), "1.000 1.000 1.000 0.620");

    olv::OSCMessage m ("/colour");
    // Only three numbers are sent, red, green and blue; the missing alpha is expected as ff.
    for (float v : { 0.5f, 0.0f, 1.0f })
        m.addFloat (v);
    EXPECT_EQ (kelo::colourFromOscArguments (m).getARGB(), 0xff7f00ffu);
}

TEST (KeloComponent, DrawablesFromSvgText)
{
    // Three inputs that must give a null pointer: text that is no XML, well-formed XML whose root
    // is not svg, and an empty text.
    EXPECT_EQ (kelo::createDrawableFromSvgText ("not xml"), nullptr);
    EXPECT_EQ (kelo::createDrawableFromSvgText ("<html><rect width='4' height='4'/></html>"), nullptr);
    EXPECT_EQ (kelo::createDrawableFromSvgText (""), nullptr);

    // A black square in the left half of a 20 x 10 picture.
    const auto drawable = kelo::createDrawableFromSvgText (
        "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10' viewBox='0 0 20 10'>"
        "<rect x='0' y='0' width='10' height='10' fill='black'/><rect x='19.9' y='9.9' width='0.1' height='0.1' fill='black' fill-opacity='0.01'/></svg>");
    // The second, almost invisible rectangle in the far corner extends the drawn content to the
    // full 20 x 10. Without it the content would be the black square alone, and stretching that to
    // fit would cover the whole area.
    ASSERT_NE (drawable, nullptr);

    // Draws into a fresh, clear 40 x 20 image, twice the picture's size, so the black square
    // covers x from 0 to 20 when it is not turned.
    auto draw = [&] (juce::Rectangle<float> area, float angle)
    {
        juce::Image image (juce::Image::ARGB, 40, 20, true);
        juce::Graphics g (image);
        kelo::drawDrawableRotated (*drawable, g, area, juce::RectanglePlacement::stretchToFit, angle);
        return image;
    };

    const auto plain = draw ({ 0, 0, 40, 20 }, 0.0f);
    EXPECT_EQ (juce::Colour (argbAt (plain, 5, 10)).getAlpha(), 255);
    EXPECT_EQ (juce::Colour (argbAt (plain, 35, 10)).getAlpha(), 0);

    // Half a turn about (20, 10) swaps the halves, so the two sample points trade their results.
    const auto turned = draw ({ 0, 0, 40, 20 }, juce::MathConstants<float>::pi);   // about the middle
    EXPECT_EQ (juce::Colour (argbAt (turned, 5, 10)).getAlpha(), 0);
    EXPECT_EQ (juce::Colour (argbAt (turned, 35, 10)).getAlpha(), 255);

    // An area of width 0 leaves no room to scale into and must leave the image untouched.
    const auto empty = draw ({ 0, 0, 0, 20 }, 0.0f);
    EXPECT_EQ (kelotest::countCoveredPixels (empty, empty.getBounds()), 0);
}

TEST (KeloComponent, HarnessMouseEventsCarryExactModifiers)
{
    struct Recorder : juce::Component
    {
        juce::ModifierKeys mods;
        juce::Point<float> position;
        int clicks = 0;
        // Keeps what the event carried, so the test can compare it after the call.
        void mouseDown (const juce::MouseEvent& e) override { mods = e.mods; position = e.position; clicks = e.getNumberOfClicks(); }
    } recorder;
    recorder.setSize (50, 50);

    const juce::ModifierKeys shiftLeft (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);
    // The handler is called directly with a made-up event, without a window or the message loop,
    // so the state of the real mouse and keyboard should not show in the result.
    recorder.mouseDown (kelotest::makeMouseEvent (recorder, 10.5f, 20.0f, shiftLeft, 2));
    // The raw flags are compared as a whole, so an extra modifier fails as well as a lost one.
    EXPECT_EQ (recorder.mods.getRawFlags(), shiftLeft.getRawFlags());
    EXPECT_EQ (recorder.position, juce::Point<float> (10.5f, 20.0f));
    EXPECT_EQ (recorder.clicks, 2);
}
