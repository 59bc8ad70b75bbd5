// Tests of dsp/text/XmlReader.h: the tree of well-formed documents, and the
// refusal of what a hostile file carries (document types, entities, bad
// UTF-8, deep nesting, inputs that broke an earlier parser: fixtures/xml/,
// made by fixtures/make-xml-fixtures.py).

#include "dsp/text/XmlReader.h"

#include "dsp/common/Exception.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace
{

const std::string kFixtures = std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/xml/";

std::string readFixture (const std::string& name)
{
    // Binary mode hands over the bytes as stored, without the line-end translation that text mode
    // makes on some platforms.
    std::ifstream in (kFixtures + name, std::ios::binary);
    return std::string ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
}

/** The tree in one line: name[attr=value ...](children) for elements,
    "text" for text nodes. */
std::string describe (const olv::XmlNode& node)
{
    // The quotes keep a text node apart from an element of the same name, and show whether
    // neighbouring text is one node or several.
    if (node.isText())
        return "\"" + node.text + "\"";

    std::string out = node.name;

    if (! node.attributes.empty())
    {
        out += "[";

        for (size_t i = 0; i < node.attributes.size(); ++i)
            out += (i > 0 ? " " : "") + node.attributes[i].first + "=" + node.attributes[i].second;

        out += "]";
    }

    if (! node.children.empty())
    {
        out += "(";

        for (size_t i = 0; i < node.children.size(); ++i)
            out += (i > 0 ? "," : "") + describe (node.children[i]);

        out += ")";
    }

    return out;
}

// The text sits inside the innermost element: a depth of 2 gives "<a><a>1</a></a>".
std::string nested (int depth)
{
    std::string text;

    for (int i = 0; i < depth; ++i)
        text += "<a>";

    text += "1";

    for (int i = 0; i < depth; ++i)
        text += "</a>";

    return text;
}

} // namespace

TEST (XmlReader, BuildsTheTreeOfWellFormedDocuments)
{
    struct Case { const char* name; std::string text; std::string tree; };
    // Text made only of white space gives no node, while a CDATA section keeps even a single space
    // and forms a node of its own. A comment or an instruction does not interrupt the text, so
    // "a", "b" and "c" merge into one node.
    const Case cases[] = {
        { "Declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<p/>", "p" },
        { "AttributesInOrder", "<p z='1' a=\"x &amp; y\" m=''/>", "p[z=1 a=x & y m=]" },
        { "ChildrenAndText", "<p>\n  <a>1</a>\n  <b>2<c>3</c>4</b>\n</p>", "p(a(\"1\"),b(\"2\",c(\"3\"),\"4\"))" },
        { "WhiteSpaceOnlyTextDropped", "<p> <a> \t\r\n</a> </p>", "p(a)" },
        { "PredefinedEntities", "<p>&lt;&gt;&amp;&quot;&apos;</p>", "p(\"<>&\"'\")" },
        { "CharacterReferences", "<p>&#65;&#x42;&#xe9;&#x1F600;</p>", "p(\"AB\xc3\xa9\xf0\x9f\x98\x80\")" },
        { "CommentAndInstructionKeepOneText", "<p>a<!-- c -->b<?pi x?>c</p>", "p(\"abc\")" },
        { "CdataIsItsOwnText", "<p>a<![CDATA[<b>&amp;]]>c<![CDATA[ ]]></p>", "p(\"a\",\"<b>&amp;\",\"c\",\" \")" },
        { "LineEndsReadAsLf", "<p>a\r\nb\rc</p>", "p(\"a\nb\nc\")" },
        { "Utf8Names", "<\xc3\xa9t\xc3\xa9 n\xc3\xa9='\xe2\x82\xac'/>", "\xc3\xa9t\xc3\xa9[n\xc3\xa9=\xe2\x82\xac]" },
        // The encoding a document declares does not change how it is read.
        { "DeclaredLatin1ReadAsUtf8", "<?xml version='1.0' encoding='ISO-8859-1'?><p>\xc3\xa9</p>", "p(\"\xc3\xa9\")" },
        { "CommentsAroundTheRoot", "<!-- a --><p/><!-- b -->\n", "p" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (describe (olv::readXmlDocument (c.text, "x.xml")), c.tree);
    }
}

TEST (XmlReader, NestingUpToTheLimit)
{
    const auto node = olv::readXmlDocument (nested (olv::kMaxXmlDepth), "x.xml");
    const olv::XmlNode* n = &node;
    // The root counts as level 1, and the walk ends at the text leaf, which adds no level. The
    // pointer refers into node, which therefore has to outlive the loop.
    int depth = 1;

    while (! n->children.empty() && ! n->children[0].isText())
    {
        n = &n->children[0];
        ++depth;
    }

    EXPECT_EQ (depth, olv::kMaxXmlDepth);
    // The limit is inclusive: one element more has to be refused.
    EXPECT_THROW (olv::readXmlDocument (nested (olv::kMaxXmlDepth + 1), "x.xml"), olv::exceptions::UnsupportedFile);
}

TEST (XmlReader, RefusesHostileAndMalformedDocuments)
{
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE l [\n<!ENTITY l0 \"ha\">\n";

    // Each entity refers ten times to the one before, so expanding "&l9;" would give 10^9 copies
    // of "ha", about 2 GB, from a document of less than 1 KB.
    for (int i = 1; i < 10; ++i)
    {
        laughs += "<!ENTITY l" + std::to_string (i) + " \"";

        for (int k = 0; k < 10; ++k)
            laughs += "&l" + std::to_string (i - 1) + ";";

        laughs += "\">\n";
    }

    laughs += "]>\n<l>&l9;</l>";

    struct Case { const char* name; std::string text; };
    // "DoctypeOnly" is otherwise well formed, so a document type is refused even when it declares
    // nothing. "ZeroByte" passes its length of 10, as the string would otherwise end at the zero
    // and test an unclosed element instead. Among the byte sequences, C0 AF is a two-byte spelling
    // of '/', ED A0 80 encodes the surrogate D800, and F4 90 80 80 is 110000, one past the last
    // code point. "Latin1Byte" shows that declaring Latin-1 does not make a lone E9 acceptable.
    const Case cases[] = {
        { "Empty", "" },
        { "NotXml", "/gain 0.5" },
        { "Unclosed", "<p><a>1</a>" },
        { "Mismatched", "<p><a>1</b></p>" },
        { "TwoRoots", "<p/><q/>" },
        { "TextAfterRoot", "<p/>x" },
        { "DuplicateAttribute", "<p a='1' a='2'/>" },
        { "UnterminatedComment", "<p><!-- x </p>" },
        { "DoctypeOnly", "<!DOCTYPE p>\n<p/>" },
        { "InternalEntity", "<!DOCTYPE p [<!ENTITY g \"0.5\">]>\n<p>&g;</p>" },
        { "ExternalEntity", "<!DOCTYPE p [<!ENTITY s SYSTEM \"/etc/passwd\">]>\n<p>&s;</p>" },
        { "ExternalSubset", "<!DOCTYPE p SYSTEM \"/etc/passwd\">\n<p/>" },
        { "ParameterEntity", "<!DOCTYPE p [<!ENTITY % e SYSTEM \"/etc/passwd\"> %e;]>\n<p/>" },
        { "BillionLaughs", laughs },
        { "UndefinedEntity", "<p>&nope;</p>" },
        { "EntityInAttribute", "<p a='&nope;'/>" },
        { "BareAmpersand", "<p>a & b</p>" },
        { "EmptyHexReference", "<p>&#x;</p>" },
        { "ReferenceToZero", "<p>&#0;</p>" },
        { "ReferenceBeyondUnicode", "<p>&#x110000;</p>" },
        { "ReadPastBlockFixture", readFixture ("read_past_block.xml") },
        { "EndlessLoopFixture", readFixture ("loop_refs.xml") },
        { "ZeroByte", std::string ("<p>a\0b</p>", 10) },
        { "LoneContinuationByte", "<p>\x80</p>" },
        { "OverlongSlash", "<p>\xc0\xaf</p>" },
        { "Surrogate", "<p>\xed\xa0\x80</p>" },
        { "BeyondUnicode", "<p>\xf4\x90\x80\x80</p>" },
        { "CutSequence", "<p>\xe2\x82</p>" },
        { "Latin1Byte", "<?xml version='1.0' encoding='ISO-8859-1'?><p>\xe9</p>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        try
        {
            olv::readXmlDocument (c.text, "bad.xml");
            // Reached only if nothing was thrown. The failure is recorded without leaving the
            // loop, so the remaining rows still run; an exception of an unrelated type is not
            // caught here and fails the test.
            ADD_FAILURE() << "accepted";
        }
        catch (const olv::exceptions::UnsupportedFile& e)
        {
            // The message is the same for each cause and names only the file given as second
            // argument, so callers cannot learn the reason from it.
            EXPECT_EQ (e.getMessage(), "Could not open file \"bad.xml\". Unsupported format?");
        }
    }
}

TEST (XmlReader, ReadsManyLeaves)
{
    // The size of a large preset: every leaf in place, in order.
    constexpr int kLeaves = 80000;
    std::string text = "<preset>";

    // The line end after each leaf is white space between elements and must add no child, so the
    // count below has to match exactly.
    for (int i = 0; i < kLeaves; ++i)
        text += "<v>" + std::to_string (i) + "</v>\n";

    text += "</preset>";
    const auto root = olv::readXmlDocument (text, "big.xml");
    // An assertion rather than an expectation, because front and back on an empty list would be
    // undefined.
    ASSERT_EQ (root.children.size(), (size_t) kLeaves);
    EXPECT_EQ (root.children.front().children.at (0).text, "0");
    EXPECT_EQ (root.children.back().children.at (0).text, std::to_string (kLeaves - 1));
}
