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

bool isNameCharacter (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '_' || c == '-' || c == ':' || c == '.';
}

bool isSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/** Checks the markup before the XML parser sees it, which is lenient in ways
    that hurt: it expands entities of a document type declaration and reads
    the files it names, accepts closing tags that do not match, and loops
    forever or reads out of step on some malformed tags. Accepted here are
    only: comments, CDATA sections, processing instructions before the root,
    and tags of ASCII names with name="value" attributes (no '<' inside a
    value), properly nested, at most kMaxXmlDepth deep. */
bool isAcceptableXmlText (const String& text)
{
    std::vector<String> open;
    bool seenRoot = false;
    size_t i = 0;
    const size_t n = text.size();

    auto skipPast = [&] (const char* end, size_t from) -> bool
    {
        const auto at = text.find (end, from);

        if (at == String::npos)
            return false;

        i = at + std::char_traits<char>::length (end);
        return true;
    };

    auto readName = [&] (size_t& k) -> String
    {
        const size_t from = k;

        while (k < n && isNameCharacter (text[k]))
            ++k;

        return text.substr (from, k - from);
    };

    auto skipSpaces = [&] (size_t& k)
    {
        while (k < n && isSpace (text[k]))
            ++k;
    };

    while (i < n)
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
            if (open.empty() || ! skipPast ("]]>", i + 9))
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
            size_t k = i + 2;
            const auto name = readName (k);
            skipSpaces (k);

            if (open.empty() || name != open.back() || k >= n || text[k] != '>')
                return false;

            open.pop_back();
            i = k + 1;
        }
        else
        {
            size_t k = i + 1;
            const auto name = readName (k);

            if (name.empty() || (seenRoot && open.empty()))
                return false;   // no name, or a second root

            seenRoot = true;
            bool closed = false, selfClosing = false;

            while (! closed)
            {
                skipSpaces (k);

                if (k >= n)
                    return false;

                if (text[k] == '>')
                {
                    closed = true;
                }
                else if (text[k] == '/' && k + 1 < n && text[k + 1] == '>')
                {
                    closed = selfClosing = true;
                    ++k;
                }
                else
                {
                    if (readName (k).empty())
                        return false;

                    skipSpaces (k);

                    if (k >= n || text[k] != '=')
                        return false;

                    ++k;
                    skipSpaces (k);

                    if (k >= n || (text[k] != '"' && text[k] != '\''))
                        return false;

                    const char quote = text[k];
                    const auto end = text.find (quote, k + 1);

                    if (end == String::npos || text.find ('<', k + 1) < end)
                        return false;

                    k = end + 1;

                    if (k < n && ! isSpace (text[k]) && text[k] != '>' && text[k] != '/')
                        return false;
                }
            }

            if (! selfClosing)
            {
                if (open.size() >= (size_t) kMaxXmlDepth)
                    return false;

                open.push_back (name);
            }

            i = k + 1;
        }
    }

    return seenRoot && open.empty();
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
