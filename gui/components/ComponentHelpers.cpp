/*
 * Small stateless bridges between the panel's std and olv types and JUCE's. Key presses are tested
 * against a table of equivalent keys per shortcut number. Text crosses the boundary through
 * toJuceString and toStdString, and colours cross through olv::Colour, so makeColour and
 * toJuceColour share its rounding to bytes. The remaining functions build fonts, strokes and SVG
 * drawables or format signed values.
 */
#include "gui/components/ComponentHelpers.h"

#include "dsp/dsp/Formatters.h"
#include "dsp/osc/OscMessage.h"
#include "dsp/text/StringHelper.h"

#include <cmath>

namespace kelo
{

namespace
{
const juce::ModifierKeys command = juce::ModifierKeys::commandModifier;
const juce::ModifierKeys control = juce::ModifierKeys::ctrlModifier;
const juce::ModifierKeys shift = juce::ModifierKeys::shiftModifier;
const juce::ModifierKeys none;

// The case numbers are the values of the Shortcut enum, so a new enumerator must go at the end or
// the cases must be renumbered with it. An unknown id gives an empty list, which no key press can
// match.
std::vector<juce::KeyPress> keysOf (int id)
{
    using K = juce::KeyPress;
    // A text character of 0 makes JUCE's comparison ignore the typed character and use only the
    // key code and the modifiers.
    auto chars = [] (int c, juce::ModifierKeys m) { return K (c, m, 0); };

    switch (id)
    {
        // On macOS command and control are different modifiers, so both are listed; elsewhere JUCE
        // maps them to the same flag and the second entry is a duplicate.
        case 0:  return { chars ('w', command), chars ('w', control) };
        case 1:  return { chars ('f', command), chars ('f', control) };
        case 2:  return { K (K::numberPadAdd, command, 0), chars ('+', command), chars (',', command) };
        case 3:  return { K (K::numberPadSubtract, command, 0), chars ('-', command) };
        // Modifiers must match exactly, so layouts that type "+" with shift held need their own
        // entry.
        case 4:  return { K (K::numberPadAdd, none, 0), chars ('+', none), chars ('+', shift) };
        case 5:  return { K (K::numberPadSubtract, none, 0), chars ('-', none) };
        case 6:  return { K (K::numberPadEquals, none, 0), chars ('=', none) };
        case 7:  return { chars ('a', none) };
        case 8:  return { chars ('s', none) };
        case 9:  return { chars ('l', none) };
        case 10: return { chars ('v', none) };
        case 11: return { chars ('a', command) };
        case 12: return { chars ('c', none) };
        case 13: return { chars ('m', none) };
        case 14: return { chars ('g', none) };
        case 15: return { chars ('c', command), chars ('c', control) };
        case 16: return { chars ('v', command), chars ('v', control) };
        default: return {};
    }
}
} // namespace

bool isShortcut (const juce::KeyPress& key, int shortcutId)
{
    for (const auto& k : keysOf (shortcutId))
        if (key == k)
            return true;
    return false;
}

bool isShortcut (const juce::KeyPress& key, Shortcut shortcut)
{
    return isShortcut (key, (int) shortcut);
}

std::unique_ptr<juce::Drawable> createDrawableFromSvgText (const std::string& text)
{
    auto element = juce::XmlDocument::parse (toJuceString (text));

    // Malformed XML yields a null element, so that test has to come before the tag name is read.
    if (element == nullptr || ! element->hasTagName ("svg"))
        return nullptr;

    return juce::Drawable::createFromSVG (*element);
}

juce::Font createFontFromStyleText (const std::string& family, const std::string& style, float height)
{
    const auto lower = olv::StringHelper::toLowerCase (style);
    int flags = juce::Font::plain;

    // The first match wins and styles are not combined: "Bold Italic" gives bold only.
    if (olv::StringHelper::contains (lower, "bold"))
        flags = juce::Font::bold;
    else if (olv::StringHelper::contains (lower, "italic"))
        flags = juce::Font::italic;
    else if (olv::StringHelper::contains (lower, "underlined"))
        flags = juce::Font::underlined;

    return juce::Font (toJuceString (family), height, flags);
}

juce::Font createFont (float height)
{
    return juce::Font ("Lucida Grande", height, juce::Font::plain);
}

juce::PathStrokeType createRoundedStroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

void drawDrawableRotated (const juce::Drawable& drawable, juce::Graphics& g, const juce::Rectangle<float>& area,
                          juce::RectanglePlacement placement, float angleRadians)
{
    // Written as a negated test so that a NaN size returns here too, before it can reach the
    // fitting transform.
    if (! (area.getWidth() > 0.0f && area.getHeight() > 0.0f))
        return;

    // Fit first, then turn: the centre is in the area's coordinates, so the rotation is only right
    // after the drawable has been mapped there.
    const auto fit = placement.getTransformToFit (drawable.getDrawableBounds(), area);
    const auto centre = area.getCentre();
    drawable.draw (g, 1.0f, fit.followedBy (juce::AffineTransform::rotation (angleRadians, centre.x, centre.y)));
}

std::string floatToText (float value, bool withUnit)
{
    // 3.0 asks for no decimals and -2.5 for one. NaN is unequal to itself and counts as not whole.
    const bool whole = value == std::trunc (value);
    return olv::formatDecibels (value, whole ? 0 : 1, withUnit);
}

std::string getComponentName (const juce::Component& component)
{
    return toStdString (component.getName());
}

std::string signedIntToText (int value, bool withUnit)
{
    std::string text;

    if (value == 0)
        text = "0";
    else
    {
        // Widened before negating, because the magnitude of the smallest int does not fit an int:
        // -2147483648 becomes 2147483648 and then gets its "-".
        const long long magnitude = value < 0 ? -(long long) value : (long long) value;
        text = (value > 0 ? "+" : "-") + std::to_string (magnitude);
    }

    return withUnit ? text + " dB" : text;
}

juce::String toJuceString (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

std::string toStdString (const juce::String& text)
{
    return text.toStdString();
}

std::vector<std::string> toStdStringVector (const juce::StringArray& texts)
{
    std::vector<std::string> out;
    out.reserve ((size_t) texts.size());
    for (const auto& t : texts)
        out.push_back (toStdString (t));
    return out;
}

juce::Colour makeColour (float r, float g, float b, float a)
{
    // For example (1, 0.5, 0, 1) gives the bytes 255, 127, 0 and 255, since 0.5 x 255.996 =
    // 127.998 is truncated.
    return juce::Colour (olv::Colour (r, g, b, a).toArgb());
}

juce::Colour toJuceColour (const olv::Colour& colour)
{
    return juce::Colour (colour.toArgb());
}

olv::Colour toOlvColour (const juce::Colour& colour)
{
    // JUCE returns byte / 255, and going back through toJuceColour restores the same byte: 128
    // gives about 0.502, x 255.996 = 128.5, truncated to 128.
    return { colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), colour.getFloatAlpha() };
}

std::string colourToText (const juce::Colour& colour)
{
    // The text shows the 8-bit steps of the JUCE colour: a component made from 0.5 is stored as
    // 127 and comes out near 0.498, whereas the olv::Colour overload writes its floats unrounded.
    return toOlvColour (colour).toString();
}

std::string colourToText (const olv::Colour& colour)
{
    return colour.toString();
}

juce::Colour colourFromOscArguments (const olv::OSCMessage& message)
{
    return toJuceColour (olv::Colour::fromOscArguments (message));
}

} // namespace kelo
