/*
 * Builds SVG pictures as juce::XmlElement trees and turns them into text. Each builder starts with
 * createSvgRoot and appends children in painting order, since SVG paints later elements over
 * earlier ones. createIcon chooses between a table of circles for the heads and the outlines from
 * IconPaths. The text functions build a tree, write it through toSvgText with the same options and
 * let it go. Gradients are tied to their shapes by id, and the ids are unique only within one
 * tree: the heads and the source both use XMLID_2_.
 */
#include "gui/icons/Icons.h"

#include "dsp/memory/MemoryOutputStream.h"
#include "dsp/text/StringHelper.h"
#include "dsp/text/XmlHead.h"
#include "gui/icons/IconPaths.h"

namespace kelo
{
namespace Icons
{

namespace
{
using Element = juce::XmlElement;

juce::String text (const std::string& s)
{
    return juce::String::fromUTF8 (s.data(), (int) s.size());
}

/** A child of parent with the tag and the attributes, set in the order given. */
Element* addChild (Element& parent, const char* tag, std::initializer_list<std::pair<const char*, std::string>> attributes)
{
    // The parent owns the new child, so the returned pointer must not be deleted and is valid only
    // as long as the tree lives.
    auto* e = parent.createNewChildElement (tag);
    for (const auto& [name, value] : attributes)
        e->setAttribute (name, text (value));
    return e;
}

/** A radial gradient with two stops of the given colours (six hex digits each). */
void addGradient (Element& parent, const std::string& id, const std::string& cx, const std::string& cy,
                  const std::string& r, const std::string& stop0, const std::string& stop1)
{
    // With userSpaceOnUse the centre and radius are in the picture's own coordinates, not
    // fractions of the shape, so the centre may lie outside the shape. The first stop colours the
    // centre, the second the rim.
    auto* g = addChild (parent, "radialGradient", { { "id", id }, { "cx", cx }, { "cy", cy }, { "r", r },
                                               { "gradientUnits", "userSpaceOnUse" } });
    addChild (*g, "stop", { { "offset", "0" }, { "style", "stop-color:#" + stop0 } });
    addChild (*g, "stop", { { "offset", "1" }, { "style", "stop-color:#" + stop1 } });
}

// The values are kept as text and reach the SVG exactly as written, without passing through number
// formatting.
struct Circle { const char* cx; const char* cy; const char* r; };

void addBlackCircle (Element& parent, const Circle& c)
{
    // No fill is set, so SVG's default of black applies and the circle is solid.
    addChild (parent, "circle", { { "stroke", "#000000" }, { "cx", c.cx }, { "cy", c.cy }, { "r", c.r } });
}

/** Icons 0 to 3: the listener's head, from the front or from above. */
std::unique_ptr<Element> createListener (int index)
{
    struct Listener
    {
        double width, height;
        Circle nose;          // r null: none
        Circle ears[2];
        const char* gradientCx; const char* gradientCy;
        Circle head;
    };
    // Indexed directly by the icon number without a range check; createIcon lets only 0 to 3
    // through. The order of the rows is therefore the order of the first four values of Index.
    static const Listener listeners[] = {
        { 88.845, 68.023, { nullptr, nullptr, nullptr }, { { "14.435", "33.039", "13.935" }, { "59.927", "33.16", "14.418" } },
          "8.9937", "-4.8872", { "37.614", "31.813", "31.313" } },
        { 89.845, 70.32, { nullptr, nullptr, nullptr }, { { "14.435", "39.732", "13.935" }, { "74.927", "39.854", "14.418" } },
          "15.9937", "1.8062", { "44.614", "38.506", "31.313" } },
        { 76.845, 68.023, { "38.435", "5.435", "4.935" }, { { "14.435", "37.435", "13.935" }, { "61.927", "37.557", "14.418" } },
          "9.9937", "-0.4907", { "38.614", "36.209", "31.313" } },
        { 88.845, 68.023, { "44.435", "5.435", "4.935" }, { { "14.435", "37.435", "13.935" }, { "73.927", "37.557", "14.418" } },
          "15.9937", "-0.4907", { "44.614", "36.209", "31.313" } },
    };

    const auto& l = listeners[index];
    auto root = createSvgRoot (l.width, l.height);

    // Nose and ears come before the head, whose circle then covers their inner parts. In icon 0
    // the left ear reaches to x 28.37 while the head starts at x 6.301, so only the outer edge of
    // the ear stays visible.
    if (l.nose.r != nullptr)
        addBlackCircle (*root, l.nose);
    for (const auto& ear : l.ears)
        addBlackCircle (*root, ear);

    addGradient (*root, "XMLID_2_", l.gradientCx, l.gradientCy, "85.8003", "FFFFFF", "000000");
    addChild (*root, "circle", { { "fill", "url(#XMLID_2_)" }, { "stroke", "#000000" },
                            { "cx", l.head.cx }, { "cy", l.head.cy }, { "r", l.head.r } });

    // The headphone band is added last so that it lies over the head: a curve from ear to ear when
    // seen from the front, and a straight bar 13 thick when seen from above.
    if (index == 1)
        addChild (*root, "path", { { "fill", "none" }, { "stroke", "#000000" }, { "stroke-width", "5" },
                              { "d", "M8.633,37.118 C8.633,17.2 24.8,2.5 44.613,2.5 C64.5,2.5 80.62,17.6 80.62,38.506" } });
    if (index == 3)
        addChild (*root, "line", { { "fill", "none" }, { "stroke", "#000000" }, { "stroke-width", "13" },
                              { "x1", "11.28" }, { "y1", "36.883" }, { "x2", "78.283" }, { "y2", "36.883" } });
    return root;
}

std::unique_ptr<Element> createPathIcon (int index)
{
    const auto icon = IconPaths::getPathIcon (index);
    auto root = createSvgRoot (icon.width, icon.height);
    // Points at the element that receives the paths, either the root or the group inside it. The
    // root owns both, so returning the root hands over the whole tree.
    Element* parent = root.get();

    if (icon.grouped)
        parent = root->createNewChildElement ("g");

    for (const auto& d : icon.paths)
    {
        // Grouped paths get a stroke of 1 that thickens the shape slightly. The others rely on
        // SVG's defaults, which are a black fill and no stroke.
        if (icon.grouped)
            addChild (*parent, "path", { { "d", d }, { "stroke", "black" }, { "stroke-width", "1" }, { "fill", "black" } });
        else
            addChild (*parent, "path", { { "d", d } });
    }
    return root;
}

std::string alphaText (const olv::Colour& colour)
{
    return olv::StringHelper::toString ((double) colour.alpha);
}
} // namespace

//==============================================================================
std::unique_ptr<juce::XmlElement> createSvgRoot (const std::string& width, const std::string& height)
{
    auto root = std::make_unique<Element> ("svg");
    // The size also forms the viewBox, so one unit of the drawing equals one unit of width and
    // height. A size of 88.845 by 68.023 gives "0 0 88.845 68.023".
    const std::pair<const char*, std::string> attributes[] = {
        { "version", "1.1" },
        { "id", "Layer_1" },
        { "xmlns", "http://www.w3.org/2000/svg" },
        { "xmlns:xlink", "http://www.w3.org/1999/xlink" },
        { "width", width },
        { "height", height },
        { "viewBox", "0 0 " + width + " " + height },
        { "overflow", "visible" },
        { "enable-background", "new 0 0 " + width + " " + height },
        { "xml:space", "preserve" },
    };
    for (const auto& [name, value] : attributes)
        root->setAttribute (name, text (value));
    return root;
}

std::unique_ptr<juce::XmlElement> createSvgRoot (double width, double height)
{
    // Sizes pass through number formatting here, so more than six significant digits would be
    // rounded; 483.083 just fits.
    return createSvgRoot (olv::StringHelper::toString (width), olv::StringHelper::toString (height));
}

std::unique_ptr<juce::XmlElement> createIcon (int index)
{
    if (index >= 0 && index <= 3)
        return createListener (index);
    // numIcons is 22, so this covers 4 to 21. A new index placed before numIcons also needs a case
    // in getPathIcon, or the result is an svg root without paths.
    if (index >= 4 && index < numIcons)
        return createPathIcon (index);
    return nullptr;
}

std::unique_ptr<juce::XmlElement> createLoudspeaker (const olv::Colour& colour)
{
    auto root = createSvgRoot (112.333, 151.667);
    const std::string rgb = colour.toRgbHexText();

    addGradient (*root, "XMLID_6_", "-4.8335", "-8.1675", "110.0157", rgb, "000000");
    // The outline is inset by 2.5, half the stroke width, so the stroke ends at the edge of the
    // box: 112.333 - 2.5 = 109.833 and 151.667 - 2.5 = 149.167. The corners have radius 12, hence
    // 97.833 as the end of the top edge. Only this shape takes the colour's alpha; the circles
    // stay opaque.
    addChild (*root, "path", { { "fill", "url(#XMLID_6_)" }, { "fill-opacity", alphaText (colour) }, { "stroke", "#000000" },
                          { "stroke-width", "5" },
                          { "d", "M14.5,2.5 H97.833 A12,12 0 0 1 109.833,14.5 V137.167 A12,12 0 0 1 97.833,149.167"
                                 " H14.5 A12,12 0 0 1 2.5,137.167 V14.5 A12,12 0 0 1 14.5,2.5 Z" } });
    addChild (*root, "circle", { { "fill", "#B2B2B2" }, { "stroke", "#000000" }, { "cx", "55.5" }, { "cy", "100.5" }, { "r", "41" } });

    struct Cone { const char* id; const char* gx; const char* gy; const char* gr; const char* stop0;
                  const char* cx; const char* cy; const char* r; };
    // Rows are in painting order, from large to small for each of the two drivers, so a smaller
    // circle is not hidden. Text values keep digits that number formatting would drop, such as
    // 139.8335, which would become 139.834.
    const Cone cones[] = {
        { "XMLID_7_", "106.5", "139.8335", "77.7836", "B8B8B8", "55.5", "100.5", "29.666" },
        { "XMLID_8_", "33.833", "75.8335", "41.0148", "B8B8B8", "55.5", "100.5", "14.333" },
        { nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr },   // tweeter rim
        { "XMLID_9_", "72.5", "47.166", "32.5304", "4F4F4F", "55.167", "33.833", "14" },
        { "XMLID_10_", "50.4995", "29.8325", "12.0187", "4F4F4F", "55.167", "33.833", "7.999" },
    };

    for (const auto& c : cones)
    {
        // This row has a flat grey fill and no gradient. It has to be handled before the lines
        // below, which build strings from c.id, and a null pointer is not allowed there.
        if (c.id == nullptr)
        {
            addChild (*root, "circle", { { "fill", "#B2B2B2" }, { "stroke", "#000000" }, { "cx", "55.167" }, { "cy", "33.833" },
                                    { "r", "21.999" } });
            continue;
        }
        addGradient (*root, c.id, c.gx, c.gy, c.gr, c.stop0, "000000");
        addChild (*root, "circle", { { "fill", std::string ("url(#") + c.id + ")" }, { "stroke", "#000000" },
                                { "cx", c.cx }, { "cy", c.cy }, { "r", c.r } });
    }
    return root;
}

std::unique_ptr<juce::XmlElement> createSource (const olv::Colour& colour, bool disc)
{
    auto root = createSvgRoot (70.667, 70.667);
    // The far stop is the same colour darkened. Both stops carry rgb only; the alpha is applied as
    // fill-opacity on the shape, so the black outline stays opaque.
    addGradient (*root, "XMLID_2_", "8.0615", "5.5581", "77.9149", colour.toRgbHexText(),
                 colour.darker (0.9f).toRgbHexText());

    if (disc)
        addChild (*root, "circle", { { "fill", "url(#XMLID_2_)" }, { "fill-opacity", alphaText (colour) }, { "stroke", "#000000" },
                                { "stroke-width", "1" }, { "cx", "35.333" }, { "cy", "35.333" }, { "r", "33.333" } });
    else
        addChild (*root, "rect", { { "fill", "url(#XMLID_2_)" }, { "fill-opacity", alphaText (colour) }, { "stroke", "#000000" },
                              { "stroke-width", "1" }, { "width", "70" }, { "height", "70" } });
    return root;
}

std::string toSvgText (const juce::XmlElement& element, const std::string& dtd, bool allOnOneLine,
                       bool includeHeader, const std::string& encoding, int lineWrapLength)
{
    olv::MemoryOutputStream out (2048);

    // The encoding is only named in this head. The tree below is written the same way whatever its
    // value, so another name would not convert the text.
    if (includeHeader)
        out << (allOnOneLine ? olv::makeXmlDeclaration (encoding) : olv::makeXmlFileHead (encoding));

    if (! dtd.empty())
        out << dtd << (allOnOneLine ? "" : "\n");

    auto format = allOnOneLine ? juce::XmlElement::TextFormat().singleLine() : juce::XmlElement::TextFormat();
    // The head has been written already; JUCE would otherwise add its own declaration in front of
    // the tree, after the DTD.
    format.addDefaultHeader = false;
    format.lineWrapLength = lineWrapLength;
    // A null value is what keeps JUCE on one line, so it must stay null in that case or it would
    // undo singleLine().
    format.newLineChars = allOnOneLine ? nullptr : "\n";
    out << element.toString (format).toStdString();   // ends with a line end unless on one line
    return out.toString();
}

std::string getIconSvgText (int index)
{
    const auto icon = createIcon (index);
    return icon == nullptr ? std::string() : toSvgText (*icon, {}, false, true, "UTF-8", 200);
}

std::string getLoudspeakerSvgText (const olv::Colour& colour)
{
    // The temporary tree lives until the full expression ends, so the reference stays valid during
    // the call. The builder returns a tree for each colour, hence no null check as in
    // getIconSvgText.
    return toSvgText (*createLoudspeaker (colour), {}, false, true, "UTF-8", 200);
}

std::string getSourceSvgText (const olv::Colour& colour, bool disc)
{
    return toSvgText (*createSource (colour, disc), {}, false, true, "UTF-8", 200);
}

} // namespace Icons
} // namespace kelo
