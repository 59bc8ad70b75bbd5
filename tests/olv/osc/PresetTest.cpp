// Preset files: round trips in the four formats, the layout of each, the
// line and XML reader rules, refused XML, and writers that keep the old file
// when they fail.

#include "OscTestEndpoint.h"

#include "dsp/common/Exception.h"
#include "dsp/files/FileSystemCalls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using olv::OSCBundle;
using olv::OSCMessage;
using oscTest::TestEndpoint;

const std::string kFixtures = std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/presets/";

/** "text [tags]" per message, nested bundles flattened. */
std::vector<std::string> describe (const OSCBundle& bundle)
{
    std::vector<std::string> lines;
    const auto flat = bundle.flattened();

    for (const auto& e : flat.getElements())
    {
        const auto& m = e.getMessage();
        const auto tags = m.getTypeTags();
        lines.push_back (m.toText() + " [" + std::string (tags.begin(), tags.end()) + "]");
    }

    return lines;
}

std::string readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

/** A state with i, f, s with a space, T, a message without arguments, and a
    nested bundle holding indexed addresses. */
OSCBundle sampleState()
{
    OSCBundle nested;
    nested.setTimeTag (9);
    nested.addMessage ("/source/1/xyz", 1.0f, 2.0f, 3.0f, 0.5f);
    nested.addMessage ("/source/2/xyz", 4.0f, 5.0f, 6.0f, 0.25f);

    OSCBundle state;
    state.addMessage ("/gain", 0.5f);
    state.addMessage ("/count", int32_t (3));
    state.addMessage ("/name", "a b");
    state.addMessage ("/mute", true);
    state.addBundle (nested);
    state.addMessage (OSCMessage ("/empty"));
    return state;
}

class Preset : public ::testing::Test
{
protected:
    std::string folder;

    void SetUp() override
    {
        folder = std::string (ORVEL_TEST_BINARY_DIR) + "/presets_"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system (("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str());
    }

    std::string path (const std::string& name) const   { return folder + "/" + name; }

    std::string write (const std::string& name, const std::string& content) const
    {
        std::ofstream (path (name), std::ios::binary) << content;
        return path (name);
    }

    std::vector<std::string> folderEntries() const
    {
        std::vector<std::string> names;

        if (DIR* d = opendir (folder.c_str()))
        {
            while (auto* e = readdir (d))
                if (std::strcmp (e->d_name, ".") != 0 && std::strcmp (e->d_name, "..") != 0)
                    names.push_back (e->d_name);

            closedir (d);
        }

        std::sort (names.begin(), names.end());
        return names;
    }
};

//==============================================================================
TEST_F (Preset, RoundTripsKeepWhatEachFormatKeeps)
{
    // Text forms: T prints as 1 and whole floats as integers, so they come
    // back as 'i'; ".coll" flattens. ".osc" keeps every tag. ".xml" also
    // loses the message without arguments.
    const std::vector<std::string> asText {
        "/gain 0.5 [f]", "/count 3 [i]", "/name 'a b' [s]", "/mute 1 [i]",
        "/source/1/xyz 1 2 3 0.5 [iiif]", "/source/2/xyz 4 5 6 0.25 [iiif]", "/empty  []" };
    const std::vector<std::string> asPacket {
        "/gain 0.5 [f]", "/count 3 [i]", "/name 'a b' [s]", "/mute 1 [T]",
        "/source/1/xyz 1 2 3 0.5 [ffff]", "/source/2/xyz 4 5 6 0.25 [ffff]", "/empty  []" };
    std::vector<std::string> asXml (asText.begin(), asText.end() - 1);

    struct Case { const char* name; const char* file; std::vector<std::string> messages; };
    const Case cases[] = {
        { "Text", "state.txt", asText },
        { "Collection", "state.coll", asText },
        { "Packet", "state.osc", asPacket },
        { "Xml", "state.XML", asXml },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestEndpoint writer;
        writer.state = sampleState();
        ASSERT_TRUE (writer.exportPreset (path (c.file)));

        const int type = olv::OscInterface::getPresetFileType (path (c.file));
        const OSCBundle back = type == 0 ? olv::OscInterface::readTextPreset (path (c.file))
                             : type == 1 ? olv::OscInterface::readOscPreset (path (c.file))
                             : type == 2 ? olv::OscInterface::readXmlPreset (path (c.file))
                                         : olv::OscInterface::readCollPreset (path (c.file));
        EXPECT_EQ (describe (back), c.messages);
        EXPECT_EQ (back.getTimeTag(), 1u);

        // Loading delivers the same messages through the handler.
        TestEndpoint reader;
        EXPECT_FALSE (reader.loadPreset (path (c.file), 2));     // "/count", "/name", ... are refused
        EXPECT_EQ (reader.received.size(), 1u);                 // "/gain"
        EXPECT_EQ (reader.received.size() + reader.refused.size(), c.messages.size());
    }

    // The packet keeps the nested bundle and its time tag.
    const auto packet = olv::OscInterface::readOscPreset (path ("state.osc"));
    ASSERT_EQ (packet.size(), 6u);
    EXPECT_EQ (packet[4].getBundle().getTimeTag(), 9u);
}

TEST_F (Preset, TextAndCollectionLayouts)
{
    TestEndpoint endpoint;
    endpoint.state = sampleState();
    ASSERT_TRUE (endpoint.writeTextPreset (path ("a.txt")));
    ASSERT_TRUE (endpoint.writeCollPreset (path ("a.coll")));

    EXPECT_EQ (readFile (path ("a.txt")),
               "/gain 0.5\n/count 3\n/name 'a b'\n/mute 1\n/source/1/xyz 1 2 3 0.5\n/source/2/xyz 4 5 6 0.25\n/empty ");
    EXPECT_EQ (readFile (path ("a.coll")),
               "1, /gain 0.5;\n2, /count 3;\n3, /name 'a b';\n4, /mute 1;\n5, /source/1/xyz 1 2 3 0.5;\n"
               "6, /source/2/xyz 4 5 6 0.25;\n7, /empty ;\n");

    TestEndpoint empty;
    ASSERT_TRUE (empty.writeCollPreset (path ("empty.coll")));
    EXPECT_EQ (readFile (path ("empty.coll")), "");

    // Exporting over an existing file replaces it.
    write ("old.txt", "/old 1\n/old 2\n/old 3\n");
    ASSERT_TRUE (endpoint.exportPreset (path ("old.txt")));
    EXPECT_EQ (readFile (path ("old.txt")), readFile (path ("a.txt")));
}

TEST_F (Preset, XmlLayout)
{
    TestEndpoint endpoint;
    endpoint.state = sampleState();
    ASSERT_TRUE (endpoint.writeXmlPreset (path ("a.xml")));
    const auto text = readFile (path ("a.xml"));

    // Header line, blank line, comment with the version and the local time
    // (dd/mm/yyyy - hhhmmmsss), blank line, then the element.
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n\n";
    const std::string commentStart = "<!-- created from libolv v5.0.0 - ";
    ASSERT_EQ (text.compare (0, declaration.size(), declaration), 0) << text;
    ASSERT_EQ (text.compare (declaration.size(), commentStart.size(), commentStart), 0) << text;

    const auto time = text.substr (declaration.size() + commentStart.size(), 22);
    const std::string shape = "dd/dd/dddd - ddhddmdds";
    ASSERT_EQ (time.size(), 22u);
    for (size_t i = 0; i < time.size(); ++i)
        EXPECT_TRUE (shape[i] == 'd' ? (time[i] >= '0' && time[i] <= '9') : time[i] == shape[i]) << time;

    const auto bodyStart = declaration.size() + commentStart.size() + 22;
    ASSERT_EQ (text.compare (bodyStart, 6, " -->\n\n"), 0) << text;
    const auto body = text.substr (bodyStart + 6);

    EXPECT_EQ (body,
               "<preset>\n"
               "  <gain>0.5</gain>\n"
               "  <count>3</count>\n"
               "  <name>'a b'</name>\n"
               "  <mute>1</mute>\n"
               "  <source index=\"1\">\n"
               "    <xyz>1 2 3 0.5</xyz>\n"
               "  </source>\n"
               "  <source index=\"2\">\n"
               "    <xyz>4 5 6 0.25</xyz>\n"
               "  </source>\n"
               "  <empty/>\n"
               "</preset>\n");

    EXPECT_EQ (std::system (("xmllint --noout '" + path ("a.xml") + "'").c_str()), 0);

    // Indices group messages of the same element; other parts reuse the
    // first element of their name.
    TestEndpoint grouped;
    grouped.state.addMessage ("/source/1/xyz", 1.0f);
    grouped.state.addMessage ("/source/2/xyz", 2.0f);
    grouped.state.addMessage ("/source/1/gain", 3.0f);
    grouped.state.addMessage ("/a/b", 4.0f);
    grouped.state.addMessage ("/a/c", 5.0f);
    grouped.state.addMessage ("/x/0/y/5/z", 6.0f);
    EXPECT_EQ (grouped.getStateAsXml ("root"),
               "<root>\n"
               "  <source index=\"1\">\n"
               "    <xyz>1</xyz>\n"
               "    <gain>3</gain>\n"
               "  </source>\n"
               "  <source index=\"2\">\n"
               "    <xyz>2</xyz>\n"
               "  </source>\n"
               "  <a>\n"
               "    <b>4</b>\n"
               "    <c>5</c>\n"
               "  </a>\n"
               "  <x index=\"0\">\n"
               "    <y index=\"5\">\n"
               "      <z>6</z>\n"
               "    </y>\n"
               "  </x>\n"
               "</root>\n");

    ASSERT_TRUE (grouped.writeXmlPreset (path ("grouped.xml")));
    EXPECT_EQ (std::system (("xmllint --noout '" + path ("grouped.xml") + "'").c_str()), 0);
    EXPECT_EQ (describe (olv::OscInterface::readXmlPreset (path ("grouped.xml"))), (std::vector<std::string> {
        "/source/1/xyz 1 [i]", "/source/1/gain 3 [i]", "/source/2/xyz 2 [i]", "/a/b 4 [i]", "/a/c 5 [i]", "/x/0/y/5/z 6 [i]" }));
}

//==============================================================================
TEST_F (Preset, CollectionFixtureLoads)
{
    TestEndpoint endpoint;
    EXPECT_TRUE (endpoint.loadPreset (kFixtures + "gain.coll", 0));
    EXPECT_EQ (endpoint.received, (std::vector<std::string> { "/gain 0.5|0" }));
}

TEST_F (Preset, LineReaderRules)
{
    struct Case { const char* name; const char* file; std::string content; std::vector<std::string> messages; };
    const Case cases[] = {
        { "BlankLineAndSemicolon", "a.txt", "/a 1\n\n/b 2;", { "/a 1 [i]", "/b 2 [i]" } },
        { "SpacesAndCommaOnly", "b.txt", "   \n,\n/c 3,\n;", { "/c 3 [i]" } },
        { "OnlyOneTrailingCharacter", "c.txt", "/d 4;;\n/e 5,;", { "/d '4;' [s]", "/e '5,' [s]" } },
        { "CarriageReturnLineFeed", "d.txt", "/a 1\r\n/b 2\r\n", { "/a 1 [i]", "/b 2 [i]" } },
        { "CarriageReturnOnly", "e.txt", "/a 1\r/b 2\r", { "/a 1 [i]", "/b 2 [i]" } },
        { "CollectionNumbers", "f.coll", "12, /gain 0.5;\n3, /a 'x, y';\nno comma here;\n", { "/gain 0.5 [f]", "/a 'x, y' [s]" } },
        { "CollectionCrLf", "g.coll", "1, /a 1;\r\n2, /b 2;\r\n", { "/a 1 [i]", "/b 2 [i]" } },
        { "EmptyFile", "h.txt", "", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto p = write (c.file, c.content);
        const auto bundle = olv::OscInterface::getPresetFileType (p) == 3 ? olv::OscInterface::readCollPreset (p)
                                                                         : olv::OscInterface::readTextPreset (p);
        EXPECT_EQ (describe (bundle), c.messages);
    }

    EXPECT_THROW (olv::OscInterface::readTextPreset (path ("missing.txt")), olv::exceptions::UnsupportedFile);
    EXPECT_THROW (olv::OscInterface::readCollPreset (folder), olv::exceptions::UnsupportedFile);
}

TEST_F (Preset, XmlLeavesComeOutInTreeOrder)
{
    EXPECT_EQ (describe (olv::OscInterface::readXmlPreset (kFixtures + "leaves.xml")), (std::vector<std::string> {
        "/a/b 1 [i]", "/a/c 2 [i]", "/d 3 [i]", "/a/2/b 4 [i]", "/e 5 [i]", "/f 6 [i]", "/f/g 7 [i]", "/name 'x y' [s]" }));

    // A root of another name stays in the addresses.
    EXPECT_EQ (describe (olv::OscInterface::readXmlPreset (kFixtures + "foreign-root.xml")),
               (std::vector<std::string> { "/state/gain 0.5 [f]" }));

    // Only the first "/preset" goes.
    const auto p = write ("p.xml", "<preset><preset><x>1</x></preset><gain>2</gain></preset>");
    EXPECT_EQ (describe (olv::OscInterface::readXmlPreset (p)),
               (std::vector<std::string> { "/preset/x 1 [i]", "/gain 2 [i]" }));
}

TEST_F (Preset, MalformedAndDoctypeXmlAreRefused)
{
    const auto secret = write ("secret.txt", "do not read");
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    deep += "1";
    for (int i = 0; i < 300; ++i)
        deep += "</a>";

    struct Case { const char* name; std::string content; };
    const Case cases[] = {
        { "Unclosed", "<preset><gain>0.5</gain>" },
        { "NotXml", "/gain 0.5" },
        { "Empty", "" },
        { "MismatchedTags", "<preset><gain>0.5</gian></preset>" },
        { "UnterminatedComment", "<preset><!-- x </preset>" },
        { "InternalEntity", "<?xml version=\"1.0\"?>\n<!DOCTYPE preset [<!ENTITY g \"0.5\">]>\n<preset><gain>&g;</gain></preset>" },
        { "ExternalEntity", "<?xml version=\"1.0\"?>\n<!DOCTYPE preset SYSTEM \"" + secret + "\">\n<preset><gain>1</gain></preset>" },
        { "DoctypeOnly", "<!DOCTYPE preset>\n<preset><gain>1</gain></preset>" },
        { "UnknownEntity", "<preset><gain>&nope;</gain></preset>" },
        { "TooDeep", "<preset>" + deep + "</preset>" },
        { "BareAmpersands", "<p>&<d>&#x;</d></p>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto p = write ("bad.xml", c.content);

        try
        {
            olv::OscInterface::readXmlPreset (p);
            ADD_FAILURE() << "accepted";
        }
        catch (const olv::exceptions::UnsupportedFile& e)
        {
            EXPECT_EQ (e.getMessage(), "Could not open file \"" + p + "\". Unsupported format?");
        }

        TestEndpoint endpoint;
        EXPECT_THROW (endpoint.loadPreset (p, 0), olv::exceptions::UnsupportedFile);
        EXPECT_TRUE (endpoint.received.empty());
        EXPECT_TRUE (endpoint.refused.empty());
        EXPECT_FALSE (endpoint.isLoadingPreset());
    }

    // Comments, CDATA and processing instructions are fine.
    const auto ok = write ("ok.xml", "<?xml version=\"1.0\"?><?pi x?><!-- <!DOCTYPE x> --><preset>"
                                     "<a><![CDATA[<b>]]></a><!-- c --> <c attr=\"x>y\">2</c><?pi y?></preset>");
    EXPECT_EQ (describe (olv::OscInterface::readXmlPreset (ok)),
               (std::vector<std::string> { "/a '<b>' [s]", "/c 2 [i]" }));
}

TEST_F (Preset, FifoOfEveryFormatIsRefusedAtOnce)
{
    // A FIFO that no one writes would block the open for ever; the alarm ends
    // the test instead if that comes back.
    ::alarm (120);

    for (const char* name : { "p.txt", "p.coll", "p.osc", "p.xml" })
    {
        SCOPED_TRACE (name);
        const auto p = path (name);
        ASSERT_EQ (::mkfifo (p.c_str(), 0600), 0);
        const std::string expected = "\"" + p + "\" is not a regular file";

        try
        {
            TestEndpoint endpoint;
            endpoint.loadPreset (p, 0);
            ADD_FAILURE() << "accepted";
        }
        catch (const olv::Exception& e)
        {
            EXPECT_EQ (e.getMessage(), expected);
        }
    }

    ::alarm (0);
}

//==============================================================================
/** Makes every rename fail, as a full disk or a permission change would. */
struct FailingRename : olv::FileSystemCalls
{
    int rename (const char*, const char*) override { return -1; }
};

TEST_F (Preset, FailedWriteKeepsTheOldFile)
{
    TestEndpoint endpoint;
    endpoint.state = sampleState();

    for (const char* name : { "keep.txt", "keep.coll", "keep.osc", "keep.xml" })
    {
        SCOPED_TRACE (name);
        write (name, "old content");
        FailingRename calls;
        bool written = true;

        {
            const olv::ScopedFileSystemCalls failing (calls);

            try
            {
                written = endpoint.exportPreset (path (name));
            }
            catch (const olv::Exception&)
            {
                written = false;
            }
        }

        EXPECT_FALSE (written);
        EXPECT_EQ (readFile (path (name)), "old content");
    }

    // No temporary file is left behind.
    EXPECT_EQ (folderEntries(), (std::vector<std::string> { "keep.coll", "keep.osc", "keep.txt", "keep.xml" }));

    // A state the packet writer refuses writes nothing.
    TestEndpoint nil;
    nil.state.addMessage (OSCMessage ("/a"));
    OSCMessage withNil ("/n");
    withNil.addArgument (olv::OSCArgument());
    nil.state.addMessage (withNil);
    EXPECT_FALSE (nil.exportPreset (path ("keep.osc")));
    EXPECT_EQ (readFile (path ("keep.osc")), "old content");
    EXPECT_FALSE (nil.writeOscPreset (path ("new.osc")));
    EXPECT_EQ (folderEntries().size(), 4u);

    // A folder where the file should go.
    std::system (("mkdir -p '" + path ("dir.txt") + "'").c_str());
    EXPECT_THROW (endpoint.exportPreset (path ("dir.txt")), olv::Exception);
}

} // namespace
