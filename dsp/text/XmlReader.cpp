// XML documents from outside, read with Expat into XmlNode trees.
//
// Expat is a streaming parser made for hostile input: it checks
// well-formedness and UTF-8 itself and keeps no tree of its own. The
// handlers below build the tree with one stack of open elements, so each
// node costs a constant amount of work, and refuse what Expat would accept
// but a reader of untrusted files must not: a document type declaration
// (with it come entity definitions, expansion and external files) and deep
// nesting.

#include "dsp/text/XmlReader.h"

#include "dsp/common/Exception.h"

#include <expat.h>

#include <climits>
#include <exception>
#include <memory>
#include <new>

namespace olv
{

const String* XmlNode::findAttribute (const String& attributeName) const noexcept
{
    for (const auto& a : attributes)
        if (a.first == attributeName)
            return &a.second;

    return nullptr;
}

namespace
{

/** True for well-formed UTF-8 without zero bytes: no overlong forms, no
    surrogates, nothing above U+10FFFF. */
bool isValidUtf8 (const String& text) noexcept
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

bool isOnlySpace (const String& text) noexcept
{
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;

    return true;
}

/** The state the Expat handlers share: the tree, the open elements, the
    text not yet placed. */
struct TreeBuilder
{
    XML_Parser parser = nullptr;
    XmlNode root;
    std::vector<XmlNode*> open;   // open elements, innermost last
    String pendingText;
    bool refused = false;
    std::exception_ptr failure;   // what a handler threw (memory), rethrown after the parse

    void refuse()
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }

    /** Runs a handler's body; an exception stops the parser (it must not cross
        Expat's frames) and is kept for the caller. */
    template <typename Body>
    static void guarded (void* userData, Body&& body)
    {
        auto& b = of (userData);

        try
        {
            body (b);
        }
        catch (...)
        {
            b.failure = std::current_exception();
            b.refuse();
        }
    }

    void addText (String text, bool keepSpace)
    {
        if (open.empty() || (! keepSpace && isOnlySpace (text)))
            return;

        XmlNode node;
        node.text = std::move (text);
        open.back()->children.push_back (std::move (node));
    }

    void flushText()
    {
        if (! pendingText.empty())
            addText (std::move (pendingText), false);

        pendingText.clear();
    }

    static TreeBuilder& of (void* userData) { return *static_cast<TreeBuilder*> (userData); }

    static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** atts)
    {
        guarded (userData, [&] (TreeBuilder& b)
        {
            if (b.open.size() >= (size_t) kMaxXmlDepth)
                return b.refuse();

            b.flushText();
            XmlNode* node = &b.root;

            // The open elements' addresses stay valid: only the innermost one
            // gets children.
            if (! b.open.empty())
            {
                b.open.back()->children.emplace_back();
                node = &b.open.back()->children.back();
            }

            node->name = name;

            for (size_t i = 0; atts[i] != nullptr; i += 2)
                node->attributes.emplace_back (atts[i], atts[i + 1]);

            b.open.push_back (node);
        });
    }

    static void XMLCALL endElement (void* userData, const XML_Char*)
    {
        guarded (userData, [] (TreeBuilder& b)
        {
            b.flushText();

            if (! b.open.empty())
                b.open.pop_back();
        });
    }

    static void XMLCALL characters (void* userData, const XML_Char* s, int length)
    {
        guarded (userData, [&] (TreeBuilder& b) { b.pendingText.append (s, (size_t) length); });
    }

    static void XMLCALL startCdata (void* userData)
    {
        guarded (userData, [] (TreeBuilder& b) { b.flushText(); });
    }

    static void XMLCALL endCdata (void* userData)
    {
        guarded (userData, [] (TreeBuilder& b)
        {
            b.addText (std::move (b.pendingText), true);
            b.pendingText.clear();
        });
    }

    static void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        of (userData).refuse();
    }

    static void XMLCALL entityDeclaration (void* userData, const XML_Char*, int, const XML_Char*, int,
                                           const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        of (userData).refuse();
    }
};

struct ParserDeleter
{
    void operator() (XML_ParserStruct* p) const noexcept { XML_ParserFree (p); }
};

} // namespace

XmlNode readXmlDocument (const String& text, const String& pathForErrors)
{
    // One call to the parser with the whole text: fed in pieces, Expat reads a
    // token that spans pieces again with every piece.
    if (text.size() > (size_t) INT_MAX || ! isValidUtf8 (text))
        throw exceptions::UnsupportedFile (pathForErrors, OLV_LOCATION);

    // The encoding given here overrides the document's declaration.
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));

    if (parser == nullptr)
        throw std::bad_alloc();

    TreeBuilder builder;
    builder.parser = parser.get();
    XML_SetUserData (parser.get(), &builder);
    XML_SetParamEntityParsing (parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetElementHandler (parser.get(), TreeBuilder::startElement, TreeBuilder::endElement);
    XML_SetCharacterDataHandler (parser.get(), TreeBuilder::characters);
    XML_SetCdataSectionHandler (parser.get(), TreeBuilder::startCdata, TreeBuilder::endCdata);
    XML_SetStartDoctypeDeclHandler (parser.get(), TreeBuilder::startDoctype);
    XML_SetEntityDeclHandler (parser.get(), TreeBuilder::entityDeclaration);

    const auto status = XML_Parse (parser.get(), text.data(), (int) text.size(), XML_TRUE);

    if (builder.failure != nullptr)
        std::rethrow_exception (builder.failure);

    if (status != XML_STATUS_OK || builder.refused || builder.root.name.empty())
        throw exceptions::UnsupportedFile (pathForErrors, OLV_LOCATION);

    return std::move (builder.root);
}

} // namespace olv
