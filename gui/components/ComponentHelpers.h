#pragma once
// Free helpers of the panel code: keyboard shortcuts, fonts, strokes, SVG
// drawables, texts and colours. All stateless; message thread.

#include "dsp/graphics/Colour.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace olv { class OSCMessage; }

namespace kelo
{
/** The panel's keyboard shortcuts, by number. "command" is the command
    modifier (the control key here). */
enum class Shortcut : int
{
    commandW = 0, commandF, commandPlus, commandMinus, plus, minus, equals, keyA, keyS, keyL, keyV,
    commandA, keyC, keyM, keyG, commandC, commandV
};

/** True when the key press equals one of the shortcut's key presses
    (modifiers exactly); ids outside 0 to 16 give false. */
bool isShortcut (const juce::KeyPress& key, Shortcut shortcut);
/** The same with the shortcut's number. */
bool isShortcut (const juce::KeyPress& key, int shortcutId);

/** A drawable from SVG text (UTF-8), or null when the text is not XML or its root is not "svg". */
std::unique_ptr<juce::Drawable> createDrawableFromSvgText (const std::string& text);

/** A font of the family and height whose style is the first of "bold",
    "italic", "underlined" found in the lower-cased style text; plain otherwise. */
juce::Font createFontFromStyleText (const std::string& family, const std::string& style, float height);

/** "Lucida Grande", the height, plain. */
juce::Font createFont (float height);

/** A stroke of the thickness with curved joints and rounded ends. */
juce::PathStrokeType createRoundedStroke (float thickness);

/** Draws the drawable fitted into the area with the placement, turned by the
    angle (radians, clockwise on screen) about the area's middle, opacity 1.
    Nothing when the area has no width or height. */
void drawDrawableRotated (const juce::Drawable& drawable, juce::Graphics& g, const juce::Rectangle<float>& area,
                          juce::RectanglePlacement placement, float angleRadians);

/** The decibel text of the value: no decimals for a whole number, else one. */
std::string floatToText (float value, bool withUnit);

/** The component's name as UTF-8. */
std::string getComponentName (const juce::Component& component);

/** "+" or "-" and the magnitude, "0" for 0; " dB" appended when withUnit. */
std::string signedIntToText (int value, bool withUnit);

/** UTF-8 conversions at the JUCE boundary. */
juce::String toJuceString (const std::string& text);
std::string toStdString (const juce::String& text);
std::vector<std::string> toStdStringVector (const juce::StringArray& texts);

/** The 8-bit colour of the four floats: each clamped to 0..1 (NaN gives 0),
    x 255.996, truncated (olv::Colour::byteOf). */
juce::Colour makeColour (float r, float g, float b, float a);
/** makeColour of the colour's four components. */
juce::Colour toJuceColour (const olv::Colour& colour);
/** The four float components of the colour. */
olv::Colour toOlvColour (const juce::Colour& colour);
/** The four components as olv::Colour::toString writes them. */
std::string colourToText (const juce::Colour& colour);
std::string colourToText (const olv::Colour& colour);
/** olv::Colour::fromOscArguments, then toJuceColour. */
juce::Colour colourFromOscArguments (const olv::OSCMessage& message);
} // namespace kelo
