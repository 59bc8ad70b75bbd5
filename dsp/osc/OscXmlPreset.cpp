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
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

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

/** True for well-formed UTF-8 without zero bytes (the XML parser walks
    malformed sequences past the end of its text). */
bool isValidUtf8 (const String& text)
{
    const auto* p = reinterpret_cast<const unsigned char*> (text.data());
    const size_t n = text.size();
    size_t i = 0;

    while (i < n)
    {
        const unsigned c = p[i];

        if (c == 0)
            return false;

        if (c < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra;
        unsigned low = 0x80, high = 0xbf;   // range of the first continuation byte

        if (c >= 0xc2 && c <= 0xdf)       extra = 1;
        else if (c == 0xe0)               { extra = 2; low = 0xa0; }
        else if (c == 0xed)               { extra = 2; high = 0x9f; }
        else if (c >= 0xe1 && c <= 0xef)  extra = 2;
        else if (c == 0xf0)               { extra = 3; low = 0x90; }
        else if (c == 0xf4)               { extra = 3; high = 0x8f; }
        else if (c >= 0xf1 && c <= 0xf3)  extra = 3;
        else                              return false;

        if (i + extra >= n)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned b = p[i + k];

            if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xbf))
                return false;
        }

        i += extra + 1;
    }

    return true;
}

/** Checks what the XML parser must not see or would let pass: a document
    type declaration (it would make the parser expand entities and read other
    files), unterminated markup, closing tags that do not match their opening
    tags, processing instructions after the prolog (the parser loops forever
    on one followed by text inside an element), and nesting deeper than
    kMaxXmlDepth. */
bool isAcceptableXmlText (const String& text)
{
    std::vector<String> open;
    bool seenRoot = false;
    size_t i = 0;

    auto skipPast = [&] (const char* end, size_t from) -> bool
    {
        const auto at = text.find (end, from);

        if (at == String::npos)
            return false;

        i = at + std::char_traits<char>::length (end);
        return true;
    };

    auto nameAt = [&] (size_t from)
    {
        size_t end = from;

        while (end < text.size() && std::strchr (" \t\r\n/>", text[end]) == nullptr)
            ++end;

        return text.substr (from, end - from);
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
            if (seenRoot || ! skipPast ("?>", i + 2))
                return false;
        }
        else if (startsWith (text, i, "</"))
        {
            if (open.empty() || nameAt (i + 2) != open.back())
                return false;

            open.pop_back();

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

            seenRoot = true;

            if (text[k - 1] != '/')
            {
                if (open.size() >= (size_t) kMaxXmlDepth)
                    return false;

                open.push_back (nameAt (i + 1));
            }

            i = k + 1;
        }
    }

    return open.empty();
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
