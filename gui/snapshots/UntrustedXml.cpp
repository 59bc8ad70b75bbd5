#include "gui/snapshots/UntrustedXml.h"

#include "dsp/files/File.h"
#include "dsp/text/StringHelper.h"

namespace kelo
{

std::unique_ptr<juce::XmlElement> parseUntrustedXmlText (const std::string& text)
{
    if (text.size() > kMaxUntrustedXmlBytes)
        return nullptr;

    // XML's keyword is upper case; any spelling is refused all the same.
    if (olv::StringHelper::indexOf (text, "<!DOCTYPE", true) >= 0)
        return nullptr;

    if (! juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size()))
        return nullptr;

    juce::XmlDocument document (juce::String::fromUTF8 (text.data(), (int) text.size()));
    auto root = document.getDocumentElement();

    if (root == nullptr || document.getLastParseError().isNotEmpty())
        return nullptr;

    return root;
}

std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile (const olv::File& file)
{
    if (file.getSize() > kMaxUntrustedXmlBytes)
        return nullptr;

    const auto bytes = file.readWholeFile();
    return parseUntrustedXmlText (bytes.toString());
}

} // namespace kelo
