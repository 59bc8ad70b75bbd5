#pragma once
// kelo::Icons: the built-in SVG pictures of the interface, built as XML
// element trees and written as SVG text.

#include "dsp/graphics/Colour.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace kelo
{
/** The fixed icons by index (0 to 21) and the two icons drawn in a colour
    (loudspeaker, source). Builders return a new tree owned by the caller.
    Numbers become text with six significant digits ("%g"). Stateless;
    message thread. */
namespace Icons
{
/** Indices of the fixed icons. */
enum Index : int
{
    listenerFront = 0, listenerFrontHeadphones, listenerTop, listenerTopHeadphones, search, lockClosed,
    lockOpen, smallLockClosed, smallLockOpen, add, remove, close, warning, cloudUpload, cloudDownload, power,
    circularArrow, refresh, zoomOut, zoomIn, edit, settings, numIcons
};

/** An "svg" root with version, id, xmlns, xmlns:xlink, width, height,
    viewBox, overflow, enable-background and xml:space, in that order. */
std::unique_ptr<juce::XmlElement> createSvgRoot (double width, double height);
std::unique_ptr<juce::XmlElement> createSvgRoot (const std::string& width, const std::string& height);

/** The tree of fixed icon 0 to 21; null for any other index. */
std::unique_ptr<juce::XmlElement> createIcon (int index);

/** The loudspeaker (112.333 x 151.667) in the colour: its rgb in the
    cabinet's gradient, its alpha as the cabinet's fill opacity. */
std::unique_ptr<juce::XmlElement> createLoudspeaker (const olv::Colour& colour);

/** The source (70.667 x 70.667): a disc, or a 70 x 70 square when disc is
    false, with a gradient from the colour to the colour darker by 0.9. */
std::unique_ptr<juce::XmlElement> createSource (const olv::Colour& colour, bool disc);

/** The element as text: with the head of the library's XML files when
    includeHeader is true, the DTD text on its own line when not empty,
    then the tree (indented unless allOnOneLine; lines wrapped at
    lineWrapLength; LF line ends). */
std::string toSvgText (const juce::XmlElement& element, const std::string& dtd, bool allOnOneLine,
                       bool includeHeader, const std::string& encoding, int lineWrapLength);

/** The SVG text of fixed icon index; empty when createIcon gives none. */
std::string getIconSvgText (int index);
/** The SVG text of the loudspeaker in the colour. */
std::string getLoudspeakerSvgText (const olv::Colour& colour);
/** The SVG text of the source in the colour. */
std::string getSourceSvgText (const olv::Colour& colour, bool disc);
} // namespace Icons
} // namespace kelo
