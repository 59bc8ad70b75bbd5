#include "gui/snapshots/UntrustedXml.h"

#include "dsp/files/File.h"
#include "dsp/text/StringHelper.h"
#include "dsp/text/XmlTextCheck.h"

namespace kelo
{

std::unique_ptr<juce::XmlElement> parseUntrustedXmlText (const std::string& text)
{
    if (text.size() > kMaxUntrustedXmlBytes)
        return nullptr;

    // A document type declaration in any spelling is refused here already,
    // before the markup check (which refuses every "<!" but comments and
    // CDATA) keeps the parser away from the tags it cannot cope with.
    if (olv::StringHelper::indexOf (text, "<!DOCTYPE", true) >= 0)
        return nullptr;

    if (! olv::isValidUtf8 (text) || ! olv::isAcceptableXmlText (text))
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
