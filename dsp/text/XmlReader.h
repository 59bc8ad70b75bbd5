#pragma once

#include "dsp/common/String.h"

#include <utility>
#include <vector>

namespace olv
{

/** One node of an XML document read by readXmlDocument: an element (a name,
    its attributes in document order, its children) or a piece of text (no
    name, only text). Owns its children. */
struct XmlNode
{
    /** The element's name; empty for a text node. */
    String name;
    /** The text of a text node (UTF-8, entities and character references
        replaced); empty for an element. */
    String text;
    /** The element's attributes as (name, value) in document order. */
    std::vector<std::pair<String, String>> attributes;
    /** The element's children in document order. */
    std::vector<XmlNode> children;

    /** True for a text node. */
    bool isText() const noexcept { return name.empty(); }

    /** The value of the attribute of that name, or null when there is none. */
    const String* findAttribute (const String& attributeName) const noexcept;
};

/** Element nesting readXmlDocument accepts; deeper documents are refused. */
constexpr int kMaxXmlDepth = 256;

/** Reads an XML document from outside (a file a user was given) with Expat
    and returns its root element. Built for hostile input: refused, with
    exceptions::UnsupportedFile naming pathForErrors, are markup that is not
    well-formed, a document type declaration (so no entity of a document can
    be defined, expanded or fetched), any entity reference but the five
    predefined ones and character references, text that is not valid UTF-8
    (whatever encoding the document declares), and elements nested deeper
    than kMaxXmlDepth. Comments and processing instructions are skipped.

    Text: the character data between two tags (comments and processing
    instructions do not break it; line ends read as LF) becomes one text
    node, dropped when it is only white space; each CDATA section becomes a
    text node of its own. Time and memory are linear in the size of the
    text.
    Thread: any; allocates. */
XmlNode readXmlDocument (const String& text, const String& pathForErrors);

} // namespace olv
