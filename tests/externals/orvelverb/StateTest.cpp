// The stored state of orvelverb~ through the shared services: dump, pattr,
// presets, dictionaries, the JSON file and the reference page.

#include "OrvelVerbFixture.h"
#include "tests/externals/RunCommand.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

using externaltest::run;

/** A scratch folder that the test works in, removed afterwards. */
struct ScratchFolder
{
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "orvelverb-state-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and
        // pattern holds the real folder name afterwards.
        if (::mkdtemp (&pattern[0]) == nullptr)
            throw std::runtime_error ("no scratch folder");
        path = pattern;
        // The old working folder is saved before the change, because the destructor returns to it.
        // The change itself matters to the generatexml test, which sends no path and looks for the
        // page in this folder.
        previous = fs::current_path();
        fs::current_path (path);
    }
    ~ScratchFolder()
    {
        // Going back comes first, or the process would be left standing in a removed folder. The
        // error_code overload below keeps a failed removal from throwing out of the destructor.
        fs::current_path (previous);
        std::error_code ignored;
        fs::remove_all (path, ignored);
    }
    fs::path path, previous;
};
} // namespace

class OrvelVerbState : public OrvelVerbHostTest
{
};

TEST_F (OrvelVerbState, DumpSendsEveryStoredAttribute)
{
    // 33 attributes, 94 values, a name and a comma each: 160 atoms.
    t_orvelverb* x = make();
    send (x, "dump");
    const auto sent = maxhost::test::outletMessages();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].outlet, 6); // the dump outlet after six loudspeakers
    EXPECT_EQ (sent[0].atoms.size(), 160u);
    EXPECT_STREQ (atom_getsym (&sent[0].atoms[0])->s_name, "air");

    struct Case
    {
        const char* attribute;
        const char* dumped;
    };
    const Case cases[] = {
        { "tr0", "tr0 1.995" },
        { "direct", "direct 0 0 0 0 177 5657" },
        { "numsources", "numsources 6" },
        { "early_start", "early_start 22.22" },
        { "automute", "automute 20" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.attribute);
        maxhost::test::clearRecords();
        send (x, std::string ("dump ") + c.attribute);
        const auto one = maxhost::test::outletMessages();
        ASSERT_EQ (one.size(), 1u);
        // A single attribute comes back with its name as the selector and its values as the atoms,
        // so the two are joined with a blank before the comparison. At single precision 1.995
        // prints without the rounding digits of the stored float.
        EXPECT_EQ (one[0].selector + " " + singleText (one[0].atoms), c.dumped);
    }
}

TEST_F (OrvelVerbState, PattrAndPresetsRoundTrip)
{
    t_orvelverb* x = make();
    // The values differ from the defaults, so that y, made fresh below, can match x only through
    // pattrSet.
    send (x, "tr0 4");
    send (x, "early 1 2 3 4 300 7000");
    send (x, "speaker 3 xyz 0 2 1");
    std::vector<t_atom> values;
    ASSERT_EQ (maxhost::test::pattrGet (ob (x), values), MAX_ERR_NONE);
    // Pattr carries values alone: the 160 atoms of the full dump less 33 names and 33 commas.
    EXPECT_EQ (values.size(), 94u);

    void* preset = maxhost::test::presetStore();
    const auto records = maxhost::test::binbufRecords (preset);
    ASSERT_EQ (records.size(), 1u);
    EXPECT_EQ (records[0].size(), 97u);

    t_orvelverb* y = make();
    ASSERT_EQ (maxhost::test::pattrSet (ob (y), values), MAX_ERR_NONE);
    for (const char* name : { "tr0", "early", "speakerspositions", "sourcespositions", "direct", "delays" })
        EXPECT_EQ (value (y, name), value (x, name)) << name;
    // The stored attribute and the engine are read separately; the state line shows that the value
    // also reached the engine of y.
    EXPECT_EQ (stateLine (y, "/early/filter/params"), "/early/filter/params 1 2 3 4 300 7000");

    // Moving x off the stored values gives the recall something to undo: tr0 has to come back from
    // 9 to 4, in the attribute and in the engine.
    send (x, "tr0 9");
    send (x, "reset early");
    maxhost::test::presetRecall (preset);
    EXPECT_EQ (value (x, "tr0"), "4");
    EXPECT_EQ (value (x, "early"), "1 2 3 4 300 7000");
    EXPECT_EQ (stateLine (x, "/reverb/tr0"), "/reverb/tr0 4");
    object_free (preset);
}

TEST_F (OrvelVerbState, DumpdictFeedsAnotherObject)
{
    t_orvelverb* x = make();
    t_orvelverb* y = make();
    send (x, "gain -12");
    send (x, "cluster 0 -3 0 3 500 3000");
    // Outlets 0 to 5 are the six loudspeakers, so outlet 6 is the dump outlet of x, and it feeds
    // the left inlet of y.
    ASSERT_TRUE (maxhost::connect (ob (x), 6, ob (y), 0));
    maxhost::test::clearRecords();
    send (x, "dumpdict");
    EXPECT_TRUE (errors().empty()) << (errors().empty() ? "" : errors()[0]);
    EXPECT_EQ (value (y, "gain"), "-12");
    EXPECT_EQ (value (y, "cluster"), "0 -3 0 3 500 3000");
    EXPECT_EQ (stateLine (y, "/reverb/gain"), "/reverb/gain -12");
    // Pending work is run before the count, so a dictionary released late is not taken for a leak.
    // The number must then be back at the one noted in SetUp.
    maxhost::runUntilIdle();
    EXPECT_EQ (maxhost::test::liveDictionaryCount(), baselineDictionaries);
}

TEST_F (OrvelVerbState, ExportdictWritesAJsonFileOf33Keys)
{
    ScratchFolder folder;
    t_orvelverb* x = make();
    const std::string file = (folder.path / "state.json").string();
    send (x, "exportdict " + file);
    ASSERT_TRUE (fs::exists (file));
    int status = 0;
    // run returns what the command prints and stores its exit status in the second argument, so
    // numbers are compared as text.
    EXPECT_EQ (run ("jq 'keys | length' '" + file + "'", status), "33");
    EXPECT_EQ (status, 0);
    EXPECT_EQ (run ("jq -c '.direct' '" + file + "'", status), "[0,0,0,0,177,5657]");
    // Six sources with three coordinates each.
    EXPECT_EQ (run ("jq '.sourcespositions | length' '" + file + "'", status), "18");
    EXPECT_EQ (run ("jq '.numinternals' '" + file + "'", status), "8");
    // The stored loudspeaker 1 sits at -45 degrees, 1 m: (-sqrt(1/2), sqrt(1/2), 0).
    EXPECT_EQ (run ("jq '((.speakerspositions[0] + 0.70710678) | length) < 1e-5 and "
                    "((.speakerspositions[1] - 0.70710678) | length) < 1e-5' '" + file + "'",
                    status),
               "true");
}

TEST_F (OrvelVerbState, GeneratexmlWritesAValidPageWith33Attributes)
{
    ScratchFolder folder;
    t_orvelverb* x = make();
    send (x, "generatexml");
    const std::string file = (folder.path / "orvelverb~.maxref.xml").string();
    ASSERT_TRUE (fs::exists (file));
    int status = 0;
    // With --noout no document is printed, so the exit status alone tells whether the page parses.
    run ("xmllint --noout '" + file + "' 2>&1", status);
    EXPECT_EQ (status, 0);
    EXPECT_EQ (run ("xmllint --xpath 'count(/c74object/attributelist/attribute)' '" + file + "'", status), "33");
    // The messages carry their digests; speaker its three arguments.
    EXPECT_EQ (run ("xmllint --xpath 'count(/c74object/methodlist/method[@name=\"speaker\"]/arglist/arg)' '" + file
                        + "'",
                    status),
               "3");
    // The documented methods in the order of registration.
    const std::string listed = run ("xmllint --xpath '/c74object/methodlist/method/@name' '" + file + "'", status);
    std::vector<std::string> names;
    // The marker name=" has six characters, so a value starts at at + 6 and ends before the next
    // quote. For name="clear" found at 1, the value starts at 7, the closing quote is at 12, and
    // 12 - 1 - 6 gives the 5 letters.
    for (size_t at = listed.find ("name=\""); at != std::string::npos; at = listed.find ("name=\"", at + 1))
        names.push_back (listed.substr (at + 6, listed.find ('"', at + 6) - at - 6));
    const std::vector<std::string> expected = { "generatexml", "version", "postattributes", "recallpreset",
                                                "exportdict", "dumpdict", "dictionary", "reset", "postdspstatus",
                                                "dump", "postdspstate", "clear", "loudspeakers", "speakers",
                                                "loudspeaker", "speaker" };
    // The whole lists are compared, so another documented message, or a changed order of
    // registration, also means a change to expected.
    EXPECT_EQ (names, expected);
    const std::string clear = run (
        "xmllint --xpath 'string(/c74object/methodlist/method[@name=\"clear\"]/description)' '" + file + "'", status);
    EXPECT_NE (clear.find ("clears the internal state of the object"), std::string::npos) << clear;
    // A message documented twice would count 2 here and fail.
    for (const char* m : { "clear", "speakers", "loudspeakers", "speaker", "loudspeaker", "dump", "reset" })
        EXPECT_EQ (run (std::string ("xmllint --xpath 'count(/c74object/methodlist/method[@name=\"") + m + "\"])' '"
                            + file + "'",
                        status),
                   "1")
            << m;
}
