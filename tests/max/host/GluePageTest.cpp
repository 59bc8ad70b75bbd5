// The reference page of a class built with the glue.
#include "GlueFixture.h"

#include "max/MaxXmlDocumentation.h"

#include "tests/olv/files/FailingFileSystem.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using Strings = std::vector<std::string>;
using testing_files::ScratchFolder;
using testing_files::readText;

namespace
{
/** Runs the test in a scratch folder as the current folder. */
class InFolder
{
public:
    // The old folder is saved before the change. The current folder belongs to the whole process,
    // so it must be put back for later tests.
    explicit InFolder (const std::string& folder) : previous (std::filesystem::current_path())
    {
        std::filesystem::current_path (folder);
    }
    // The tests declare the InFolder after their ScratchFolder, so it is destroyed first and the
    // process has left the folder before the ScratchFolder goes.
    ~InFolder() { std::filesystem::current_path (previous); }

private:
    std::filesystem::path previous;
};

// Returns the standard output of a shell command; error output is included if the command itself
// redirects it. A non-zero exit adds "<failed>", so a command that fails silently still does not
// compare equal to "".
std::string run (const std::string& command)
{
    std::string out;
    if (FILE* p = popen (command.c_str(), "r"))
    {
        char buffer[512];
        size_t n;
        // The buffer has no terminator, so exactly the n bytes read are appended.
        while ((n = fread (buffer, 1, sizeof (buffer), p)) > 0)
            out.append (buffer, n);
        if (pclose (p) != 0)
            out += "<failed>";
    }
    return out;
}
} // namespace

class GluePage : public GlueHostTest
{
};

TEST_F (GluePage, PageEqualsTheGoldenFile)
{
    t_object* x = make ("gluetest~");
    ScratchFolder scratch;
    // A temporary folder may be reached through a symbolic link. Resolving it first makes the
    // expected text match the path posted from the current folder.
    const std::string folder = std::filesystem::canonical (scratch.path).string();
    InFolder in (folder);
    testing::internal::CaptureStderr();
    ASSERT_TRUE (send (x, "generatexml"));
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string page = folder + "/gluetest~.maxref.xml";
    EXPECT_EQ (posts(), Strings { "documentation generated in " + page });
    EXPECT_EQ (readText (page), readText (GLUE_FIXTURES "/gluetest~.maxref.xml"));
    // This line is written to the error stream while the enumvals of mode are handled, which is
    // why the stream is captured around the message.
    EXPECT_EQ (err, "value = |off on auto|\n");
    // The page is the sole file in the folder, so no temporary file was left beside it.
    EXPECT_EQ (scratch.names(), Strings { "gluetest~.maxref.xml" });
}

TEST_F (GluePage, PageIsWellFormedAndItsTextsReadBack)
{
    t_object* x = make ("gluetest~");
    ScratchFolder scratch;
    InFolder in (scratch.path);
    ASSERT_TRUE (send (x, "generatexml"));
    // The slash binds tighter than the plus, so the path is joined first and then quoted for the
    // shell.
    const std::string page = "'" + scratch / "gluetest~.maxref.xml" + "'";
    // With --noout xmllint prints nothing for a well-formed page, and 2>&1 brings its complaints
    // into the result.
    EXPECT_EQ (run ("xmllint --noout " + page + " 2>&1"), "");
    // The XPath string() drops tags and resolves entities, so <m>glue</m> reads as glue and the
    // quotes and ampersand return as plain characters. The last newline comes from xmllint, the
    // other white space from the page.
    EXPECT_EQ (run ("xmllint --xpath 'string(/c74object/digest)' " + page),
               "\n\t\tTests the glue & its \"pages\".\n\t\n");
    EXPECT_EQ (run ("xmllint --xpath 'string(/c74object/attributelist/attribute[@name=\"gain\"]/description)' " + page),
               "\n\t\t\t\tlinear gain of \"a\" & b\n\t\t\t\n");
    EXPECT_EQ (run ("xmllint --xpath 'string(/c74object/description)' " + page),
               "\n\t\tgluetest~ checks the glue; a gluetest~ compares 1 < 2 & 3 > 2.\n\t\n");
    EXPECT_EQ (run ("xmllint --xpath 'count(//method[@name=\"move\"]/arglist/arg)' " + page), "2\n");
}

TEST_F (GluePage, APageThatCannotBeCreatedLeavesNothing)
{
    t_object* x = make ("gluetest~");
    ScratchFolder scratch;
    const std::string folder = std::filesystem::canonical (scratch.path).string();
    InFolder in (folder);
    // A folder of the same name blocks the creation of the file without relying on permissions.
    // The message still counts as handled; the failure shows in the errors.
    std::filesystem::create_directory ("gluetest~.maxref.xml");
    ASSERT_TRUE (send (x, "generatexml"));
    EXPECT_EQ (errors(), Strings { "could not create " + folder + "/gluetest~.maxref.xml" });
    EXPECT_TRUE (posts().empty());
    EXPECT_EQ (scratch.names(), Strings { "gluetest~.maxref.xml" });
    EXPECT_TRUE (std::filesystem::is_directory ("gluetest~.maxref.xml"));

    maxhost::test::clearRecords();
    // The blocking folder goes away first, so that this time it is the write that fails.
    std::filesystem::remove ("gluetest~.maxref.xml");
    {
        testing_files::FailingCalls calls;
        calls.failWrite = true;
        // The failing calls are in force just within this block, and calls is declared first so
        // that it outlives the seam. Generate is called directly because its result is not visible
        // through a message.
        olv::ScopedFileSystemCalls seam (calls);
        EXPECT_FALSE (MaxXmlDocumentation::Generate (x, "./_c74_ref.xsl", 1, "rights"));
    }
    EXPECT_EQ (errors(), Strings { "could not create " + folder + "/gluetest~.maxref.xml" });
    // A failed write must not leave a partial page behind.
    EXPECT_TRUE (scratch.names().empty());
}

TEST_F (GluePage, MethodDocumentationKeepsItsOrder)
{
    t_object* x = make ("gluetest~");
    MaxXmlDocumentation::Record record;
    record.object = x;
    std::vector<MaxXmlDocumentation::Method> methods;
    MaxXmlDocumentation::getObjectMethodsDescription (record, methods);
    Strings names;
    for (const auto& m : methods)
        names.push_back (m.name);
    // The order is that of the registration: service methods first, then dump, reset and the dsp
    // messages, with move last.
    EXPECT_EQ (names, (Strings { "generatexml", "version", "postattributes", "recallpreset", "exportdict", "dumpdict",
                                 "dictionary", "dump", "reset", "postdspstatus", "postdspstate", "move" }));
    // Stops here on a wrong size, since the lines below index up to 11.
    ASSERT_EQ (methods.size(), 12u);
    EXPECT_EQ (methods[0].digest, "this method is for service use only.");
    EXPECT_TRUE (methods[0].argumentNames.empty());
    EXPECT_EQ (methods[11].argumentNames, (Strings { "x", "y" }));
    EXPECT_EQ (methods[11].argumentTypes, (Strings { "float", "float" }));
    EXPECT_EQ (methods[2].argumentNames, Strings { "name of the attribute" });
}

TEST_F (GluePage, ReadersWithoutClassDescription)
{
    std::string why;
    t_object* noise = maxhost::createObject ("noise~", &why);
    // Whether the built-in classes are known depends on what ran before in this process, so they
    // are registered when the first attempt fails.
    if (noise == nullptr)
    {
        maxhost::registerBuiltinClasses();
        noise = maxhost::createObject ("noise~", &why);
    }
    ASSERT_NE (noise, nullptr) << why;
    maxhost::test::clearRecords();
    MaxXmlDocumentation::Record record;
    record.object = noise;
    std::vector<MaxXmlDocumentation::Method> methods;
    std::vector<std::string> inlets, names, descriptions, types;
    MaxXmlDocumentation::getObjectMethodsDescription (record, methods);
    MaxXmlDocumentation::GetObjectListOfInletsDescription (record, inlets);
    MaxXmlDocumentation::GetObjectListOfArguments (record, names, descriptions, types);
    // Each reader leaves its output empty and posts one line under its own name, as a post and not
    // as an error.
    EXPECT_TRUE (methods.empty() && inlets.empty() && names.empty());
    EXPECT_EQ (posts(), (Strings { "MaxXmlDocumentation::getObjectMethodsDescription no classdescription class attribute",
                                   "MaxXmlDocumentation::GetObjectListOfInletsDescription no classdescription class attribute",
                                   "MaxXmlDocumentation::GetObjectListOfArguments no classdescription class attribute" }));
}
