#pragma once
// The panel's two visual styles. Both set the same colours and draw toggle
// buttons, tick boxes, linear sliders, slider text boxes and tooltips the
// same way; the V3 style also has its own fonts and rotary slider. Every
// other drawing is the JUCE base class's.

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelo
{
/** The drawing both styles share, over either JUCE base class. Not for use
    on its own: the two named styles below are the ones to install.
    Thread: message thread. */
template <class Base>
class Vort4LookAndFeelCommon : public Base
{
public:
    /** Sets the colours of the style (tooltip, buttons, editor outline, combo box). */
    Vort4LookAndFeelCommon();

    /** Tick box at 4 px, min (20, height - 4) px square, then the text. */
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOver, bool isButtonDown) override;
    /** Glass box of 0.7 w with a tick of width 2.5, black or grey (disabled). */
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isMouseOver, bool isButtonDown) override;
    /** LinearBar: a glass lozenge up to the value over the background strip;
        other styles: the background track and the base class's thumb. */
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    /** The strip of the LinearBar style, else the V2 track. */
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                     juce::Slider&) override;
    /** A new label (owned by the caller): 12-point font, centred, the slider's text-box colours. */
    juce::Label* createSliderTextBox (juce::Slider&) override;
    /** Up-left or down-right of the point, away from the parent's middle, kept inside it. */
    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> screenPosition,
                                           juce::Rectangle<int> parentArea) override;

    /** c with its saturation x 1.3 (focus) or x 0.9, then contrasting by 0.2
        (down) or 0.1 (mouse over). */
    static juce::Colour createBaseColour (juce::Colour c, bool hasFocus, bool isMouseOver, bool isButtonDown);
    /** A glassy square of size d at (x, y) with outline thickness t; nothing when d <= t. */
    static void drawGlassBox (juce::Graphics&, float x, float y, float d, juce::Colour c, float t);
    /** The tooltip text laid out as getTooltipBounds measures it. */
    static juce::TextLayout layoutTooltipText (const juce::String& text);
};

/** The V2-based style, installed by default. */
class Vort4LookAndFeelV2 : public Vort4LookAndFeelCommon<juce::LookAndFeel_V2>
{
public:
    Vort4LookAndFeelV2() = default;
};

/** The V3-based style: the shared drawing plus its own fonts and rotary slider. */
class Vort4LookAndFeelV3 : public Vort4LookAndFeelCommon<juce::LookAndFeel_V3>
{
public:
    Vort4LookAndFeelV3() = default;

    /** "Arial", 12, plain. */
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    /** "Lucida Grande", 13, plain (kelo::createFont). */
    juce::Font getPopupMenuFont() override;
    /** "Lucida Grande", 13, plain (kelo::createFont). */
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    /** A ring and pointer up to radius 12, else a pie segment with a pointer. */
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float startAngle, float endAngle, juce::Slider&) override;
};

extern template class Vort4LookAndFeelCommon<juce::LookAndFeel_V2>;
extern template class Vort4LookAndFeelCommon<juce::LookAndFeel_V3>;
} // namespace kelo
