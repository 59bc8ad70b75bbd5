/*
 * Draws sliders, tick boxes and toggle buttons and sizes tooltips for two JUCE base classes
 * through one template, then adds fonts and a rotary slider for the V3 variant. The draw methods
 * take a colour, adjust it in createBaseColour for hover, press and focus, and hand it to a
 * glass-like painter. drawToggleButton leads through drawTickBox to drawGlassBox, while
 * drawLinearSlider splits by style between a filled bar and JUCE's own track and thumb. Apart from
 * the colours set in the constructor the code stores nothing, so a picture follows from the
 * arguments and the component's current state.
 */
#include "gui/lookandfeel/Vort4LookAndFeel.h"

#include "gui/components/ComponentHelpers.h"

#include <algorithm>
#include <cmath>

namespace kelo
{

namespace
{
// Matches the horizontal bar style only; LinearBarVertical gives false and is treated like an
// ordinary slider.
bool isLinearBar (const juce::Slider& slider)
{
    return slider.getSliderStyle() == juce::Slider::LinearBar;
}

bool isMouseOverEnabled (juce::Slider& slider)
{
    // Passing true counts the slider's children too, so the highlight stays while the mouse is
    // over its text box. The button test keeps it during a drag that leaves the slider. A disabled
    // slider gives false in both cases.
    return (slider.isMouseOver (true) || slider.isMouseButtonDown()) && slider.isEnabled();
}
} // namespace

//==============================================================================
template <class Base>
Vort4LookAndFeelCommon<Base>::Vort4LookAndFeelCommon()
{
    // Runs after the constructor of Base, so these values replace its defaults, and colour ids not
    // listed keep what Base chose. The "this->" is needed because Base is a template parameter and
    // its members are not found by plain name.
    this->setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xffbdbdbd));
    this->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff909090));
    this->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffbdbdbd));
    this->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff545454));
    this->setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xffdbdbdb));
    this->setColour (juce::ComboBox::buttonColourId, juce::Colour (0xffaaaaaa));
    this->setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff545454));
    this->setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff000000));
}

template <class Base>
juce::Colour Vort4LookAndFeelCommon<Base>::createBaseColour (juce::Colour c, bool hasFocus, bool isMouseOver,
                                                             bool isButtonDown)
{
    // Focus raises the saturation and its absence lowers it slightly. A pure grey has none, so it
    // comes out unchanged either way.
    const auto base = c.withMultipliedSaturation (hasFocus ? 1.3f : 0.9f);

    // Pressed is tested first and wins over hover. contrasting() moves the colour towards black or
    // white, whichever stands out more, so the feedback shows on light and dark colours alike.
    if (isButtonDown)
        return base.contrasting (0.2f);
    if (isMouseOver)
        return base.contrasting (0.1f);
    return base;
}

template <class Base>
void Vort4LookAndFeelCommon<Base>::drawGlassBox (juce::Graphics& g, float x, float y, float d, juce::Colour c, float t)
{
    // A box no larger than its outline would be all stroke, so nothing is drawn; this also covers
    // a zero or negative size.
    if (d <= t)
        return;

    juce::Path box;
    box.addRectangle (x, y, d, d);

    {
        // The body is pale at the top and bottom and reaches the full colour at 40% of the height.
        // Laying the colour over white keeps the body opaque, so a lower alpha makes it paler
        // rather than see-through.
        juce::ColourGradient cg (juce::Colours::white.overlaidWith (c.withMultipliedAlpha (0.3f)), 0, y,
                                 juce::Colours::white.overlaidWith (c.withMultipliedAlpha (0.3f)), 0, y + d, false);
        cg.addColour (0.4, juce::Colours::white.overlaidWith (c));
        g.setGradientFill (cg);
        g.fillPath (box);
    }

    // The highlight fades from white to clear between 6% and 30% of the height, within the middle
    // 60% of the width. It has to follow the body fill to be visible.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white, 0, y + d * 0.06f,
                                             juce::Colours::transparentWhite, 0, y + d * 0.3f, false));
    g.fillRect (x + d * 0.2f, y + d * 0.05f, d * 0.6f, d * 0.4f);

    {
        // A radial shadow from the centre to the middle of the edge. It stays clear up to 70% of
        // that distance and then darkens. Its strength grows with t, so a thicker outline also
        // gives a deeper shadow: at full alpha, 0.55 at the edge for t = 1.1 and 0.25 for t = 0.5.
        juce::ColourGradient cg (juce::Colours::transparentBlack, x + d * 0.5f, y + d * 0.5f,
                                 juce::Colours::black.withAlpha (0.5f * t * c.getFloatAlpha()), x + d * 0.5f, y,
                                 true);
        cg.addColour (0.7, juce::Colours::transparentBlack);
        cg.addColour (0.8, juce::Colours::black.withAlpha (0.1f * t));
        g.setGradientFill (cg);
        g.fillPath (box);
    }

    g.setColour (juce::Colours::black.withAlpha (0.5f * c.getFloatAlpha()));
    // The stroke is centred on the edge, so half of t falls outside the square.
    g.strokePath (box, juce::PathStrokeType (t));
}

template <class Base>
void Vort4LookAndFeelCommon<Base>::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w,
                                                float h, bool ticked, bool isEnabled, bool isMouseOver,
                                                bool isButtonDown)
{
    // The box takes 70% of the width and is centred vertically. With w and h of 20 it is 14 wide
    // and starts 3 below y, which leaves room for a tick that rises above it.
    const float boxSize = w * 0.7f;
    const auto colour = createBaseColour (juce::Colour (0xffdbdbdb).withMultipliedAlpha (isEnabled ? 1.0f : 0.5f),
                                          true, isMouseOver, isButtonDown);
    // The thickness shows the state: 1.1 for hover or press, 0.5 at rest and 0.3 when disabled.
    const float outline = isEnabled ? ((isButtonDown || isMouseOver) ? 1.1f : 0.5f) : 0.3f;

    drawGlassBox (g, x, y + (h - boxSize) * 0.5f, boxSize, colour, outline);

    if (ticked)
    {
        juce::Path tick;
        tick.startNewSubPath (1.5f, 3.0f);
        tick.lineTo (3.0f, 6.0f);
        tick.lineTo (6.0f, 0.0f);
        g.setColour (isEnabled ? juce::Colours::black : juce::Colour (0xff808080));
        // The tick is drawn on a 9 by 9 grid and stretched to the given area. For 20 by 20 its end
        // point (6, 0) lands about 13.3 right of x, at y. The transform acts on the points before
        // stroking, so the line stays 2.5 thick at each size.
        const auto trans = juce::AffineTransform::scale (w / 9.0f, h / 9.0f).translated (x, y);
        g.strokePath (tick, juce::PathStrokeType (2.5f), trans);
    }
}

template <class Base>
void Vort4LookAndFeelCommon<Base>::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                                     bool isMouseOver, bool isButtonDown)
{
    const int height = button.getHeight();
    // Leaves 2 above and below, up to a size of 20. A height of 18 gives a tick area of 14, and a
    // height of 30 gives 20, starting 5 from the top.
    const int tickSize = std::min (20, height - 4);

    this->drawTickBox (g, button, 4.0f, (float) ((height - tickSize) / 2), (float) tickSize, (float) tickSize,
                       button.getToggleState(), button.isEnabled(), isMouseOver, isButtonDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (std::min (15.0f, (float) height * 0.6f));

    // Must follow setColour, which would replace the opacity again.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // The text begins 5 beyond the tick size, at 25 for a tick area of 20. The lower limit of 1
    // keeps the text area from getting a zero or negative size on a very small button.
    if (button.getButtonText().isNotEmpty())
        g.drawFittedText (button.getButtonText(), tickSize + 5, 4,
                          std::max (1, button.getWidth() - (tickSize + 5) - 2), std::max (1, height - 8),
                          juce::Justification::centredLeft, 10);
}

template <class Base>
void Vort4LookAndFeelCommon<Base>::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                     float sliderPos, float minSliderPos, float maxSliderPos,
                                                     juce::Slider::SliderStyle style, juce::Slider& slider)
{
    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));

    if (style == juce::Slider::LinearBar)
    {
        const bool over = isMouseOverEnabled (slider);
        // Pointing at an enabled bar already counts as pressed, so it takes the stronger contrast
        // step of 0.2 in createBaseColour.
        const bool down = over || slider.isMouseButtonDown();
        const auto colour = createBaseColour (slider.findColour (juce::Slider::thumbColourId)
                                                  .withMultipliedSaturation (slider.isEnabled() ? 1.0f : 0.5f),
                                              false, over, down);
        // The fill reaches from the left edge to sliderPos, so its width is the value. The four
        // flags make each side flat, giving a plain rectangle that joins the bar's edges.
        juce::LookAndFeel_V2::drawGlassLozenge (g, (float) x, (float) y, sliderPos - (float) x, (float) height,
                                                colour, slider.isEnabled() ? 0.9f : 0.3f, 0.0f,
                                                true, true, true, true);
        // For a bar the strip is painted after the fill and lies on top of it. The other styles
        // need the opposite order below, with the track first and the thumb over it.
        this->drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    this->drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    Base::drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

template <class Base>
void Vort4LookAndFeelCommon<Base>::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width,
                                                               int height, float sliderPos, float minSliderPos,
                                                               float maxSliderPos, juce::Slider::SliderStyle style,
                                                               juce::Slider& slider)
{
    if (style != juce::Slider::LinearBar)
    {
        // Names the V2 version directly, so both variants get the same track even when Base is the
        // V3 class, which derives from V2.
        juce::LookAndFeel_V2::drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos,
                                                          maxSliderPos, style, slider);
        return;
    }

    // This is the thickness of the strip, not a distance to both sides: the strip starts at the
    // middle line and extends down or to the right only. With y 0, height 20 and a thumb radius of
    // 9, it covers 10 to 17.
    const float r = (float) this->getSliderThumbRadius (slider) - 2.0f;
    const auto track = slider.findColour (juce::Slider::trackColourId);
    // Both ends are darkened versions of the track colour. The strong end uses 25% black, or 13%
    // when disabled; the weak end uses 0x14, which is 20 of 255 or about 8%.
    const auto dark = track.overlaidWith (juce::Colours::black.withAlpha (slider.isEnabled() ? 0.25f : 0.13f));
    const auto light = track.overlaidWith (juce::Colour (0x14000000));
    juce::Path strip;

    // The orientation follows from the bounds, not from the style, and a square counts as upright.
    // Only the wide form also gets a frame around the whole bar.
    if (width > height)
    {
        const float m = (float) y + (float) height * 0.5f;
        strip.addRectangle ((float) x, m, (float) width, r);
        g.setGradientFill (juce::ColourGradient (dark, 0.0f, m, light, 0.0f, m + r, false));
        g.fillPath (strip);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawRect (x, y, width, height, 1);
    }
    else
    {
        const float m = (float) x + (float) width * 0.5f;
        strip.addRectangle (m, (float) y, r, (float) height);
        g.setGradientFill (juce::ColourGradient (dark, m, 0.0f, light, m + r, 0.0f, false));
        g.fillPath (strip);
    }

    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.strokePath (strip, juce::PathStrokeType (0.5f));
}

template <class Base>
juce::Label* Vort4LookAndFeelCommon<Base>::createSliderTextBox (juce::Slider& slider)
{
    const bool bar = isLinearBar (slider);
    // Returned as a plain new object; the slider that asked for it takes ownership.
    auto* label = new juce::Label();
    label->setFont (juce::Font (12.0f));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    // On a bar the label lies over the fill, so its background is clear and the value stays
    // visible behind the number.
    label->setColour (juce::Label::backgroundColourId,
                      bar ? juce::Colours::transparentBlack : slider.findColour (juce::Slider::textBoxBackgroundColourId));
    label->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    // The TextEditor colours are set on the label because it passes them on to the editor it opens
    // for typing. withAlpha replaces the alpha: 0.7 lets a bar shine through, and 1.0 makes the
    // editor opaque whatever the slider's colour had.
    label->setColour (juce::TextEditor::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (juce::TextEditor::backgroundColourId,
                      slider.findColour (juce::Slider::textBoxBackgroundColourId).withAlpha (bar ? 0.7f : 1.0f));
    label->setColour (juce::TextEditor::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    return label;
}

template <class Base>
juce::TextLayout Vort4LookAndFeelCommon<Base>::layoutTooltipText (const juce::String& text)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, juce::Font (13.0f, juce::Font::bold), juce::Colours::black);
    juce::TextLayout layout;
    // Wraps at a width of at most 400 and evens out the line lengths. getTooltipBounds measures
    // with this layout, so painting with another font or width would no longer fit those bounds.
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    return layout;
}

template <class Base>
juce::Rectangle<int> Vort4LookAndFeelCommon<Base>::getTooltipBounds (const juce::String& text,
                                                                    juce::Point<int> p, juce::Rectangle<int> area)
{
    const auto layout = layoutTooltipText (text);
    // Adds a margin of 7 at the left and right and 5 at the top and bottom. A layout of 100 by 16
    // gives a tooltip of 114 by 26.
    const int w = (int) (layout.getWidth() + 14.0f);
    const int h = (int) (layout.getHeight() + 10.0f);
    // The tooltip opens towards the roomier side. In an area of 800 by 600, the point (50, 50)
    // puts that 114 by 26 tooltip at (74, 56), while (700, 500) puts it at (574, 468). The final
    // step moves it back inside the area if it still sticks out.
    const int x = p.x > area.getCentreX() ? p.x - w - 12 : p.x + 24;
    const int y = p.y > area.getCentreY() ? p.y - h - 6 : p.y + 6;
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (area);
}

// The template's bodies are in a source file, so other files can link only against the variants
// instantiated here. Another Base needs its own line.
template class Vort4LookAndFeelCommon<juce::LookAndFeel_V2>;
template class Vort4LookAndFeelCommon<juce::LookAndFeel_V3>;

//==============================================================================
juce::Font Vort4LookAndFeelV3::getTextButtonFont (juce::TextButton&, int)
{
    // The size is fixed, so the label does not grow with the height of the button.
    return juce::Font ("Arial", 12.0f, juce::Font::plain);
}

juce::Font Vort4LookAndFeelV3::getPopupMenuFont()
{
    return createFont (13.0f);
}

juce::Font Vort4LookAndFeelV3::getComboBoxFont (juce::ComboBox&)
{
    return createFont (13.0f);
}

void Vort4LookAndFeelV3::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float startAngle, float endAngle, juce::Slider& slider)
{
    // The halves are whole numbers before 2 is taken off. A shorter side of 29 gives 14 - 2 = 12
    // and the compact form below; 30 gives 13 and the full form.
    const float radius = (float) (std::min (width / 2, height / 2) - 2);
    const float cx = (float) x + (float) width * 0.5f;
    const float cy = (float) y + (float) height * 0.5f;
    // sliderPos is the share of the way from start to end, so 0 gives startAngle and 1 gives
    // endAngle.
    const float angle = startAngle + sliderPos * (endAngle - startAngle);
    const bool over = isMouseOverEnabled (slider);
    const auto fillBase = slider.findColour (juce::Slider::rotarySliderFillColourId);
    // Shapes used with this transform are built about the origin and point straight up. The
    // rotation has to come before the move to the centre, or they would swing around the
    // component's corner.
    const auto rotation = juce::AffineTransform::rotation (angle).translated (cx, cy);

    if (radius <= 12.0f)
    {
        g.setColour (slider.isEnabled() ? fillBase.withAlpha (over ? 1.0f : 0.7f) : juce::Colour (0x80808080));
        const float d = 2.0f * radius;
        juce::Path ring;
        ring.addEllipse (-d * 0.4f, -d * 0.4f, d * 0.8f, d * 0.8f);
        // Replaces the ellipse by the outline of its stroke, which turns it into a fillable band.
        // The pointer then joins the same path, so one fill paints both and their overlap does not
        // get darker at an alpha of 0.7.
        juce::PathStrokeType (d * 0.1f).createStrokedPath (ring, ring);
        ring.addLineSegment (juce::Line<float> (0.0f, 0.0f, 0.0f, -radius), d * 0.2f);
        g.fillPath (ring, rotation);
        return;
    }

    const auto fill = slider.isEnabled() ? fillBase.withAlpha (over ? 1.0f : 0.6f) : juce::Colour (0x80808080);
    g.setColour (fill);
    juce::Path filled;
    // The 0.7 is the inner radius as a share of the outer one, so the value shows as a band in the
    // outer 30% of the radius. At sliderPos 0 the band is empty and only the pointer shows the
    // position.
    filled.addPieSegment (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius, startAngle, angle, 0.7f);
    g.fillPath (filled);

    juce::Path pointer;
    pointer.startNewSubPath (0.0f, 0.0f);
    pointer.lineTo (0.0f, -radius);
    g.strokePath (pointer, juce::PathStrokeType (slider.isEnabled() ? 2.2f : 1.3f), rotation);

    g.setColour (slider.isEnabled() ? slider.findColour (juce::Slider::rotarySliderOutlineColourId)
                                    : juce::Colour (0x80808080));
    juce::Path outline;
    // Covers the whole range up to endAngle, not just the current value, so the unfilled part
    // stays visible. It is drawn last and lies over the edge of the fill.
    outline.addPieSegment (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius, startAngle, endAngle, 0.7f);
    outline.closeSubPath();
    g.strokePath (outline, juce::PathStrokeType (slider.isEnabled() ? 1.2f : 0.3f));
}

} // namespace kelo
