// ".xml" preset files of OscInterface: written with JUCE's XML classes, read
// with readXmlDocument (Expat), which is made for files from outside.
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
#include "dsp/text/XmlReader.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>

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

/** The value of an "index" attribute as the element's address part: its
    leading whole number (after any spaces), or -1 for a negative number or
    none. */
int indexOf (const XmlNode& element)
{
    const String* text = element.findAttribute ("index");

    if (text == nullptr)
        return -1;

    size_t i = 0;

    while (i < text->size() && ((*text)[i] == ' ' || (*text)[i] == '\t' || (*text)[i] == '\r' || (*text)[i] == '\n'))
        ++i;

    if (i < text->size() && (*text)[i] == '-')
        return -1;

    int64_t value = 0;

    for (; i < text->size() && (*text)[i] >= '0' && (*text)[i] <= '9'; ++i)
    {
        value = value * 10 + ((*text)[i] - '0');

        if (value > std::numeric_limits<int>::max())
            return -1;
    }

    return (int) value;
}

/** One message per text node below the element, in document order; the
    address names the elements above it, with their indexes. */
void addMessages (OSCBundle& bundle, const XmlNode& element, const String& parentAddress)
{
    String address = parentAddress + "/" + element.name;
    const int index = indexOf (element);

    if (index >= 0)
        address += "/" + StringHelper::toString (index);

    for (const auto& child : element.children)
    {
        if (child.isText())
            bundle.addMessage (OSCMessage::fromText (address + " " + child.text));
        else
            addMessages (bundle, child, address);
    }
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
    const XmlNode root = readXmlDocument (text, pathForErrors);
    OSCBundle bundle;
    addMessages (bundle, root, String());
    return bundle.withoutAddressPrefix (OscAddress ("/preset"));
}

OSCBundle OscInterface::readXmlPreset (const String& path)
{
    const auto bytes = File (path).readWholeFile();
    return readXmlPresetFromText (bytes.toString(), path);
}

} // namespace olv
