// Tests of gui/icons: the SVG trees and texts of the built-in icons, parsed
// by JUCE and checked by xmllint, and their pictures rendered in their box.

#include "gui/components/ComponentHelpers.h"
#include "gui/icons/Icons.h"
#include "tests/kelo/support/Harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>

using namespace kelo;

namespace
{
/** Every icon's SVG text with a name: the 22 fixed ones, then the two coloured ones in two forms. */
std::vector<std::pair<std::string, std::string>> allIconTexts()
{
    // The order matters to readers of a failure: fixed icons are named by their index, so "icon
    // 12" is the text that getIconSvgText (12) gives.
    std::vector<std::pair<std::string, std::string>> texts;
    for (int i = 0; i < Icons::numIcons; ++i)
        texts.push_back ({ "icon " + std::to_string (i), Icons::getIconSvgText (i) });
    // The three colour channels differ, and the source below has an alpha under 1, so the coloured
    // texts are checked with more than plain black or white.
    texts.push_back ({ "loudspeaker", Icons::getLoudspeakerSvgText ({ 0.2f, 0.6f, 1.0f, 1.0f }) });
    texts.push_back ({ "source", Icons::getSourceSvgText ({ 1.0f, 0.5f, 0.0f, 0.8f }, true) });
    return texts;
}

// Gives the attribute names in document order, so that a comparison with a list fails on a swapped
// attribute as well as on a missing or added one.
std::vector<std::string> attributeNames (const juce::XmlElement& e)
{
    std::vector<std::string> names;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.push_back (e.getAttributeName (i).toStdString());
    return names;
}

// Gives the tags of the direct children in document order. Grandchildren are left out: for a root
// that holds one group the result is just "g", and the group must be asked for its own children.
std::vector<std::string> childTags (const juce::XmlElement& e)
{
    std::vector<std::string> tags;
    for (auto* c : e.getChildIterator())
        tags.push_back (c->getTagName().toStdString());
    return tags;
}

// Cuts out XML comments so that two texts can be compared without them. The pattern stops at any
// '>', so a comment with that character inside its text would be left in place.
std::string withoutComment (const std::string& text)
{
    return std::regex_replace (text, std::regex ("<!--[^>]*-->"), "");
}
} // namespace

TEST (Icons, EveryTextParsesInJuceAndXmllint)
{
    // createTempFile only picks an unused name; the directory itself is made by the next line, and
    // each icon is written into it for xmllint.
    const auto dir = juce::File::createTempFile ("icons");
    ASSERT_TRUE (dir.createDirectory());
    int count = 0;

    for (const auto& [name, text] : allIconTexts())
    {
        ASSERT_FALSE (text.empty()) << name;
        EXPECT_EQ (text.find ('\r'), std::string::npos) << name;
        // rfind with start position 0 can match only at the start of the text, so this is a
        // "starts with" test: the declaration must come first, with nothing before it.
        EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", 0), 0u) << name;
        EXPECT_NE (createDrawableFromSvgText (text), nullptr) << name;

        const auto file = dir.getChildFile ("icon" + juce::String (count++) + ".svg");
        ASSERT_TRUE (file.replaceWithText (juce::String::fromUTF8 (text.c_str())));
        const auto command = "xmllint --noout '" + file.getFullPathName().toStdString() + "'";
        // The result is 0 only if the shell finds xmllint and xmllint accepts the file, so the
        // test also fails on a machine without that tool.
        EXPECT_EQ (std::system (command.c_str()), 0) << name;
    }
    // 22 fixed icons and 2 coloured ones. This catches a change of numIcons, which the loop alone
    // would follow silently.
    EXPECT_EQ (count, 24);
    dir.deleteRecursively();
}

TEST (Icons, IndicesOutsideTheSetGiveNothing)
{
    // One index below the range, the first one past its end (the last icon is 21) and one far
    // outside.
    for (int index : { -1, 22, 1000 })
    {
        EXPECT_EQ (Icons::createIcon (index), nullptr) << index;
        EXPECT_EQ (Icons::getIconSvgText (index), "") << index;
        // The empty text from the line before is passed on, so a caller can chain the two calls
        // and test only the final pointer.
        EXPECT_EQ (createDrawableFromSvgText (Icons::getIconSvgText (index)), nullptr) << index;
    }
}

TEST (Icons, RootAttributesInOrder)
{
    const std::vector<std::string> order { "version", "id", "xmlns", "xmlns:xlink", "width", "height",
                                           "viewBox", "overflow", "enable-background", "xml:space" };
    for (const auto& [name, text] : allIconTexts())
    {
        const auto root = juce::parseXML (juce::String::fromUTF8 (text.c_str()));
        ASSERT_NE (root, nullptr) << name;
        EXPECT_EQ (root->getTagName(), "svg");
        EXPECT_EQ (attributeNames (*root), order) << name;
        const auto w = root->getStringAttribute ("width"), h = root->getStringAttribute ("height");
        // The box is built from the width and height texts, not from parsed numbers, so it must
        // show the same rounding as they do: a width of "88.845" needs that same text in viewBox.
        EXPECT_EQ (root->getStringAttribute ("viewBox"), "0 0 " + w + " " + h) << name;
        EXPECT_EQ (root->getStringAttribute ("enable-background"), "new 0 0 " + w + " " + h) << name;
        EXPECT_EQ (root->getStringAttribute ("xmlns"), "http://www.w3.org/2000/svg");
        EXPECT_EQ (root->getStringAttribute ("xml:space"), "preserve");
    }

    // Six significant digits, as "%g" writes them.
    struct Case { double w, h; const char* width; const char* height; };
    // 1e6 turns to exponent form because its exponent, 6, reaches the precision of six digits;
    // 0.1234567 has seven digits and is rounded up in the sixth.
    const Case cases[] = { { 512, 512, "512", "512" }, { 112.333, 151.667, "112.333", "151.667" },
                           { 1e6, 0.1234567, "1e+06", "0.123457" } };
    for (const auto& c : cases)
    {
        const auto root = Icons::createSvgRoot (c.w, c.h);
        EXPECT_EQ (root->getStringAttribute ("width"), c.width);
        EXPECT_EQ (root->getStringAttribute ("height"), c.height);
    }
}

TEST (Icons, StructureOfTheFixedIcons)
{
    const auto warning = juce::parseXML (juce::String::fromUTF8 (Icons::getIconSvgText (12).c_str()));
    ASSERT_NE (warning, nullptr);
    EXPECT_EQ (warning->getStringAttribute ("viewBox"), "0 0 512 512");
    // The root holds a single group, so the paths are looked for one level down.
    EXPECT_EQ (childTags (*warning), std::vector<std::string> { "g" });
    EXPECT_EQ (childTags (*warning->getFirstChildElement()), (std::vector<std::string> { "path", "path", "path" }));
    EXPECT_EQ (attributeNames (*warning->getFirstChildElement()->getFirstChildElement()),
               (std::vector<std::string> { "d", "stroke", "stroke-width", "fill" }));

    struct Case { int index; std::vector<std::string> tags; const char* width; };
    const Case cases[] = {
        { 0, { "circle", "circle", "radialGradient", "circle" }, "88.845" },
        { 1, { "circle", "circle", "radialGradient", "circle", "path" }, "89.845" },
        { 2, { "circle", "circle", "circle", "radialGradient", "circle" }, "76.845" },
        { 3, { "circle", "circle", "circle", "radialGradient", "circle", "line" }, "88.845" },
        { 4, { "g" }, "483.083" }, { 5, { "path", "path" }, "512" }, { 7, { "path" }, "32" },
        { 13, { "path" }, "512" }, { 18, { "path", "path" }, "800" }, { 21, { "path" }, "512" },
    };
    // Only the tags of the root's direct children and the width are compared here; the attributes
    // of the shapes are left to the checks around this loop.
    for (const auto& c : cases)
    {
        const auto icon = Icons::createIcon (c.index);
        EXPECT_EQ (childTags (*icon), c.tags) << c.index;
        EXPECT_EQ (icon->getStringAttribute ("width"), c.width) << c.index;
    }

    // Icon 2 has three circles and a gradient before its last circle, so child 4 is that last
    // circle. Its fill names the gradient by id, and a changed id would leave the circle without
    // its colours.
    const auto top = Icons::createIcon (2);
    const auto* head = top->getChildElement (4);
    EXPECT_EQ (attributeNames (*head), (std::vector<std::string> { "fill", "stroke", "cx", "cy", "r" }));
    EXPECT_EQ (head->getStringAttribute ("fill"), "url(#XMLID_2_)");
    EXPECT_EQ (head->getStringAttribute ("cx"), "38.614");
}

TEST (Icons, ColoursBecomeStopsAndOpacity)
{
    // stop0 and stop1 are the expected styles of the first two gradient stops. Alpha is not part
    // of them: it is expected in the shape's fill-opacity, written with six significant digits.
    // Channels are truncated, so 0.5 x 255 = 127.5 gives 7f and 0.25 x 255 = 63.75 gives 3f.
    struct Case { const char* name; bool loudspeaker; olv::Colour colour; bool disc;
                  const char* stop0; const char* stop1; const char* opacity; const char* shape; };
    const Case cases[] = {
        // stop 1 of a source: the colour x 1 / 1.9, x 255 truncated (255 / 1.9 = 134.2 -> 0x86).
        { "red source", false, { 1, 0, 0, 0.5f }, true, "stop-color:#ff0000", "stop-color:#860000", "0.5", "circle" },
        { "red square", false, { 1, 0, 0, 0.5f }, false, "stop-color:#ff0000", "stop-color:#860000", "0.5", "rect" },
        { "green clear", false, { 0, 1, 0, 0 }, true, "stop-color:#00ff00", "stop-color:#008600", "0", "circle" },
        { "half grey", false, { 0.5f, 0.5f, 0.5f, 0.25f }, true, "stop-color:#7f7f7f", "stop-color:#434343", "0.25", "circle" },
        { "blue speaker", true, { 0, 0, 1, 1 }, true, "stop-color:#0000ff", "stop-color:#000000", "1", "path" },
        { "speaker alpha", true, { 0.25f, 1, 0, 0.1234567f }, true, "stop-color:#3fff00", "stop-color:#000000", "0.123457", "path" },
    };

    for (const auto& c : cases)
    {
        const auto icon = c.loudspeaker ? Icons::createLoudspeaker (c.colour) : Icons::createSource (c.colour, c.disc);
        // A loudspeaker has several gradients; getChildByName returns the first, which is the one
        // that carries the colour.
        const auto* gradient = icon->getChildByName ("radialGradient");
        ASSERT_NE (gradient, nullptr) << c.name;
        EXPECT_EQ (gradient->getChildElement (0)->getStringAttribute ("style"), c.stop0) << c.name;
        EXPECT_EQ (gradient->getChildElement (1)->getStringAttribute ("style"), c.stop1) << c.name;
        // In both kinds of icon the gradient is child 0 and the shape filled with the colour is
        // child 1.
        const auto* shape = icon->getChildElement (1);
        EXPECT_EQ (shape->getTagName(), c.shape) << c.name;
        EXPECT_EQ (shape->getStringAttribute ("fill-opacity"), c.opacity) << c.name;
        // A source has either a disc or a square, so the other tag must be absent from the root.
        if (! c.loudspeaker)
            EXPECT_EQ (icon->getChildByName (c.disc ? "rect" : "circle"), nullptr) << c.name;
    }

    const auto speaker = Icons::createLoudspeaker ({ 0, 0, 1, 1 });
    EXPECT_EQ (childTags (*speaker),
               (std::vector<std::string> { "radialGradient", "path", "circle", "radialGradient", "circle", "radialGradient",
                                           "circle", "circle", "radialGradient", "circle", "radialGradient", "circle" }));
    EXPECT_EQ (attributeNames (*speaker->getChildElement (1)),
               (std::vector<std::string> { "fill", "fill-opacity", "stroke", "stroke-width", "d" }));
}

TEST (Icons, TextsDifferOnlyInTheComment)
{
    // Two calls with equal arguments: whatever differs between the texts must lie in the comment,
    // which is cut out before they are compared.
    const auto a = Icons::getSourceSvgText ({ 1, 0, 0, 1 }, true);
    const auto b = Icons::getSourceSvgText ({ 1, 0, 0, 1 }, true);
    EXPECT_EQ (withoutComment (a), withoutComment (b));
    EXPECT_NE (a.find ("<!-- created from "), std::string::npos);
}

TEST (Icons, EveryPictureDrawsInsideItsBox)
{
    for (const auto& [name, text] : allIconTexts())
    {
        const auto drawable = createDrawableFromSvgText (text);
        ASSERT_NE (drawable, nullptr) << name;
        // The size is read from the root element rather than from the drawable's bounds, so a
        // shape that reaches past the declared box shows up as pixels outside it.
        const auto root = juce::parseXML (juce::String::fromUTF8 (text.c_str()));
        const float w = (float) root->getDoubleAttribute ("width"), h = (float) root->getDoubleAttribute ("height");

        // The box scaled to 64 x 64, drawn 16 pixels in from every side of a 96 x 96 image.
        juce::Image image (juce::Image::ARGB, 96, 96, true);
        juce::Graphics g (image);
        // Width and height are scaled separately, so any proportion fills the square: a width of
        // 512 is scaled by 0.125, a width of 32 by 2. The scale comes before the shift; the other
        // way round the 16 pixels would be scaled too.
        drawable->draw (g, 1.0f, juce::AffineTransform::scale (64.0f / w, 64.0f / h).translated (16.0f, 16.0f));

        const juce::Rectangle<int> box (16, 16, 64, 64);
        // The box has 64 x 64 = 4096 pixels, so more than 200 asks for about a twentieth of it and
        // rules out an empty or nearly empty picture.
        EXPECT_GT (kelotest::countCoveredPixels (image, box, 64), 200) << name;
        // One pixel around the box is allowed for antialiased edges; beyond it, from 15 to 81 on
        // both axes, nothing may be drawn.
        EXPECT_EQ (kelotest::countCoveredPixelsOutside (image, box.expanded (1), 0), 0) << name;
    }
}
