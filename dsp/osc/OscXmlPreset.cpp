// ".xml" preset files of OscInterface, through JUCE's XML classes.
//
// Layout: an XML declaration, a comment naming the library version and the
// time, then the root element "preset". Each message is a path of elements
// named after its address parts; a part followed by a whole number becomes
// one element carrying that number as its "index" attribute. The deepest
// element holds the message's argument text.

#include "dsp/osc/OscInterface.h"

#include "dsp/common/Exception.h"
#include "dsp/files/File.h"
#include "dsp/files/FileWriter.h"
#include "dsp/files/ReplaceFile.h"
#include "dsp/memory/MemoryOutputStream.h"
#include "dsp/text/StringHelper.h"
#include "dsp/text/XmlHead.h"
#include "dsp/text/XmlTextCheck.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace olv
{

namespace
{

juce::String toJuce (const String& s)     { return juce::String::fromUTF8 (s.data(), (int) s.size()); }
String fromJuce (const juce::String& s)   { return s.toStdString(); }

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
    xml << toJuce (makeXmlFileHead());
    root.writeTo (xml, elementFormat());

    return replaceFile (File (path), true, [&] (FileWriter& writer)
    {
        return writer.write (xml.getData(), xml.getDataSize());
    });
}

OSCBundle OscInterface::readXmlPresetFromText (const String& text, const String& pathForErrors)
{
    if (! isValidUtf8 (text) || ! isAcceptableXmlText (text))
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
