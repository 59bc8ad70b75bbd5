// ".xml" preset files of OscInterface, through JUCE's XML classes.
//
// Layout: an XML declaration, a comment naming the library version and the
// time, then the root element "preset". Each message is a path of elements
// named after its address parts; a part followed by a whole number becomes
// one element carrying that number as its "index" attribute. The deepest
// element holds the message's argument text.

#include "dsp/osc/OscInterface.h"

#include "dsp/common/Exception.h"
#include "dsp/common/Version.h"
#include "dsp/files/File.h"
#include "dsp/files/FileWriter.h"
#include "dsp/files/ReplaceFile.h"
#include "dsp/memory/MemoryOutputStream.h"
#include "dsp/text/StringHelper.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>
#include <memory>

namespace olv
{

namespace
{

/** Element nesting accepted when reading; presets are a few levels deep, and
    the XML parser recurses once per level. */
constexpr int kMaxXmlDepth = 256;

juce::String toJuce (const String& s)     { return juce::String::fromUTF8 (s.data(), (int) s.size()); }
String fromJuce (const juce::String& s)   { return s.toStdString(); }

bool startsWith (const String& text, size_t at, const char* prefix)
{
    return text.compare (at, std::char_traits<char>::length (prefix), prefix) == 0;
}

/** Checks what the XML parser must not see: a document type declaration (it
    would make the parser expand entities and read other files), unterminated
    markup, and nesting deeper than kMaxXmlDepth. */
bool isAcceptableXmlText (const String& text)
{
    int depth = 0;
    size_t i = 0;

    auto skipPast = [&] (const char* end, size_t from) -> bool
    {
        const auto at = text.find (end, from);

        if (at == String::npos)
            return false;

        i = at + std::char_traits<char>::length (end);
        return true;
    };

    while (i < text.size())
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        if (startsWith (text, i, "<!--"))
        {
            if (! skipPast ("-->", i + 4))
                return false;
        }
        else if (startsWith (text, i, "<![CDATA["))
        {
            if (! skipPast ("]]>", i + 9))
                return false;
        }
        else if (startsWith (text, i, "<!"))
        {
            return false;   // <!DOCTYPE, <!ENTITY and the like
        }
        else if (startsWith (text, i, "<?"))
        {
            if (! skipPast ("?>", i + 2))
                return false;
        }
        else if (startsWith (text, i, "</"))
        {
            --depth;

            if (! skipPast (">", i + 2))
                return false;
        }
        else
        {
            // An opening tag: find its end outside quoted attribute values.
            size_t k = i + 1;
            char quote = 0;

            for (; k < text.size(); ++k)
            {
                const char c = text[k];

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
            }

            if (k >= text.size())
                return false;

            if (text[k - 1] != '/' && ++depth > kMaxXmlDepth)
                return false;

            i = k + 1;
        }
    }

    return true;
}

/** The child of parent named name with the "index" attribute index, or null. */
juce::XmlElement* findIndexedChild (juce::XmlElement& parent, const juce::String& name, int index)
{
    for (auto* child : parent.getChildWithTagNameIterator (name))
        if (child->hasAttribute ("index") && child->getIntAttribute ("index", -1) == index)
            return child;

    return nullptr;
}

/** A part that stands for an index: a whole number of 0 or more (kept as an
    element name when it does not fit the attribute's integer). */
bool isIndexPart (const String& part, int& index)
{
    if (! StringHelper::isUnsignedInteger (part))
        return false;

    const double v = StringHelper::toDouble (part);

    if (! (v <= (double) std::numeric_limits<int>::max()))
        return false;

    index = (int) v;
    return true;
}

void addMessageToTree (juce::XmlElement& root, const OSCMessage& message)
{
    const auto& parts = message.getAddress().getParts();
    juce::XmlElement* current = &root;

    for (size_t i = 0; i < parts.size(); ++i)
    {
        const auto name = toJuce (parts[i]);
        int index = 0;

        if (i + 1 < parts.size() && isIndexPart (parts[i + 1], index))
        {
            auto* child = findIndexedChild (*current, name, index);

            if (child == nullptr)
            {
                child = current->createNewChildElement (name);
                child->setAttribute ("index", index);
            }

            current = child;
            ++i;
        }
        else
        {
            auto* child = current->getChildByName (name);

            if (child == nullptr)
                child = current->createNewChildElement (name);

            current = child;
        }
    }

    auto text = message.argumentsToText();

    if (text.empty())
        return;

    if (StringHelper::isQuoted (text) && text.size() >= 2)
    {
        text.front() = '\'';
        text.back() = '\'';
    }

    current->addTextElement (toJuce (text));
}

void addBundleToTree (juce::XmlElement& root, const OSCBundle& bundle)
{
    for (const auto& e : bundle.getElements())
    {
        if (e.isMessage())
            addMessageToTree (root, e.getMessage());
        else if (e.isBundle())
            addBundleToTree (root, e.getBundle());
    }
}

juce::XmlElement::TextFormat elementFormat()
{
    juce::XmlElement::TextFormat format;
    format.addDefaultHeader = false;
    format.lineWrapLength = 100;
    format.newLineChars = "\n";
    return format;
}

/** Takes the leaves out of the tree, one per walk from the root. */
OSCBundle extractMessages (juce::XmlElement& root)
{
    OSCBundle bundle;

    while (root.getNumChildElements() > 0)
    {
        juce::XmlElement* current = &root;
        juce::XmlElement* child = root.getFirstChildElement();
        String address;

        for (;;)
        {
            address += "/" + fromJuce (current->getTagName());

            if (current->hasAttribute ("index"))
            {
                const int index = current->getIntAttribute ("index", -1);

                if (index >= 0)
                    address += "/" + StringHelper::toString (index);
            }

            if (child->getNumChildElements() == 0)
            {
                if (child->isTextElement())
                    bundle.addMessage (OSCMessage::fromText (address + " " + fromJuce (child->getText())));

                current->removeChildElement (child, true);
                break;
            }

            current = child;
            child = child->getFirstChildElement();
        }
    }

    return bundle.withoutAddressPrefix (OscAddress ("/preset"));
}

} // namespace

//==============================================================================
String OscInterface::getStateAsXml (const String& rootName) const
{
    juce::XmlElement root (toJuce (rootName));
    addBundleToTree (root, getState());
    return fromJuce (root.toString (elementFormat()));
}

bool OscInterface::writeXmlPreset (const String& path) const
{
    juce::XmlElement root ("preset");
    addBundleToTree (root, getState());

    juce::MemoryOutputStream xml (2048);
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n\n";
    xml << "<!-- created from " << toJuce (getVersionText (false)) << " - "
        << toJuce (StringHelper::formatTime (StringHelper::currentTimeInMilliseconds(), true, true, true, false, false))
        << " -->\n\n";
    root.writeTo (xml, elementFormat());

    return replaceFile (File (path), true, [&] (FileWriter& writer)
    {
        return writer.write (xml.getData(), xml.getDataSize());
    });
}

OSCBundle OscInterface::readXmlPresetFromText (const String& text, const String& pathForErrors)
{
    if (! isAcceptableXmlText (text))
        throw exceptions::UnsupportedFile (pathForErrors, OLV_LOCATION);

    juce::XmlDocument document (toJuce (text));
    std::unique_ptr<juce::XmlElement> root (document.getDocumentElement());

    if (root == nullptr || document.getLastParseError().isNotEmpty())
        throw exceptions::UnsupportedFile (pathForErrors, OLV_LOCATION);

    return extractMessages (*root);
}

OSCBundle OscInterface::readXmlPreset (const String& path)
{
    const auto bytes = File (path).readWholeFile();
    return readXmlPresetFromText (bytes.toString(), path);
}

} // namespace olv
