/*
 * Turns XML text or a whole file into a JUCE element tree. The size limit is checked first, then
 * olv::readXmlDocument parses the text and its nodes are copied recursively into JUCE elements.
 */
#include "gui/snapshots/UntrustedXml.h"

#include "dsp/common/Exception.h"
#include "dsp/files/File.h"
#include "dsp/text/XmlReader.h"

namespace kelo
{
namespace
{
juce::String toJuce (const olv::String& text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

/** The JUCE element of a node read by olv::readXmlDocument (at most
    olv::kMaxXmlDepth levels deep, so the recursion is bounded). */
std::unique_ptr<juce::XmlElement> toJuceElement (const olv::XmlNode& node)
{
    auto element = std::make_unique<juce::XmlElement> (toJuce (node.name));
    for (const auto& [name, value] : node.attributes)
        element->setAttribute (toJuce (name), toJuce (value));
    for (const auto& child : node.children)
    {
        if (child.isText())
            element->addChildElement (juce::XmlElement::createTextElement (toJuce (child.text)));
        else
            element->addChildElement (toJuceElement (child).release());
    }
    return element;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXmlText (const std::string& text)
{
    if (text.size() > kMaxUntrustedXmlBytes)
        return nullptr;

    try
    {
        return toJuceElement (olv::readXmlDocument (text, {}));
    }
    catch (const olv::Exception&)
    {
        return nullptr;
    }
}

std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile (const olv::File& file)
{
    // Tested before readWholeFile so that an oversized file is never loaded; a file of exactly 64
    // MiB still passes.
    if (file.getSize() > kMaxUntrustedXmlBytes)
        return nullptr;

    const auto bytes = file.readWholeFile();
    return parseUntrustedXmlText (bytes.toString());
}

} // namespace kelo
