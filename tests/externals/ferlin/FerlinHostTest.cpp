// ferlin~ in the host: the fixtures of scripts/make-marker-files and
// scripts/make-sd2 opened by name and through the scripted dialog, the traffic
// compared with the scripts' expected files.
#include "FixtureFiles.h"
#include "../legacy/LegacyFixture.h"
#include "platform/resources/ResourceManager.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
using maxhost::test::OutletMessage;

// Expected wherever a fixture carries an unusable rate, in the RIFF cases as well as the SD2 ones;
// it is compared as a whole string.
const char* const kInvalidRate = "ferlin: invalid sample rate";

std::string sd2Path (const std::string& name) { return std::string (ORVEL_SOURCE_DIR) + "/tests/resources/fixtures/" + name; }

class FerlinHost : public LegacyTest
{
protected:
    // Sends the open message without running the queue: callers must call runUntilIdle before they
    // look at traffic or errors. Returns null, with nothing sent, when the box could not be made.
    t_object* open (const std::string& box, const std::string& path)
    {
        t_object* x = make (box);
        if (x != nullptr)
            maxhost::sendText (x, 0, "open " + path);
        return x;
    }

    // Reads what the host has recorded so far, so tests call clearRecords before the step they
    // want to judge alone.
    static std::vector<OutletMessage> traffic() { return maxhost::test::outletMessages(); }

    /** Checks the count first, then the pairs, in mode 0 (ms) or 1 (positions). */
    static void expectTraffic (const ferlintest::Expected& e, bool positions, const std::string& what)
    {
        // One message for the count plus one for each pair, hence the + 1. The count must come
        // first, from outlet 1, and the pairs follow in order from outlet 0. A failed ASSERT
        // leaves this helper but not the test that called it.
        const auto t = traffic();
        ASSERT_EQ (t.size(), e.pairs.size() + 1) << what;
        EXPECT_EQ (t[0].outlet, 1) << what;
        EXPECT_EQ (t[0].selector, "int") << what;
        ASSERT_EQ (t[0].atoms.size(), 1u) << what;
        EXPECT_EQ (atom_getlong (&t[0].atoms[0]), e.count) << what;
        for (size_t i = 0; i < e.pairs.size(); ++i)
        {
            const OutletMessage& m = t[i + 1];
            EXPECT_EQ (m.outlet, 0) << what;
            EXPECT_EQ (m.selector, "list") << what;
            ASSERT_EQ (m.atoms.size(), 2u) << what;
            EXPECT_EQ (std::string (atom_getsym (&m.atoms[0])->s_name), e.pairs[i].name) << what << " " << i;
            if (positions)
            {
                // The type is checked on its own because atom_getlong also converts a float atom
                // and would hide a wrong type.
                EXPECT_EQ (m.atoms[1].a_type, A_LONG) << what;
                EXPECT_EQ (atom_getlong (&m.atoms[1]), e.pairs[i].position) << what << " " << i;
            }
            else
            {
                // Times go out as single-precision atoms: half an ulp of a float.
                EXPECT_EQ (m.atoms[1].a_type, A_FLOAT) << what;
                // The tolerance grows with the time, about 0.001 at 1000 ms; the added 1e-9 keeps
                // it above zero for a marker at 0.
                EXPECT_NEAR (atom_getfloat (&m.atoms[1]), e.pairs[i].ms, 1e-6 * std::fabs (e.pairs[i].ms) + 1e-9)
                    << what << " " << i;
            }
        }
    }
};

// One run of the parameterized test. A sound file may appear twice with different expected files,
// once plain and once with peak set.
struct FixtureCase
{
    const char* file;
    const char* expected;
    bool peak;
};

class FerlinFixtures : public FerlinHost, public ::testing::WithParamInterface<FixtureCase>
{
};

// Compares the traffic of the open itself in mode 0, then that of a bang in mode 1, against the
// same expected file, which holds both times and positions.
TEST_P (FerlinFixtures, SendsTheScriptTrafficInBothModes)
{
    const FixtureCase c = GetParam();
    const auto e = ferlintest::readExpected (ferlintest::fixturePath (c.expected));
    ASSERT_TRUE (e.found) << c.expected;
    t_object* x = make ("ferlin~");
    ASSERT_NE (x, nullptr);
    // Has to precede the open, because the traffic compared first is what the open sends.
    if (c.peak)
        maxhost::sendText (x, 0, "peak 1");
    maxhost::test::clearRecords();
    maxhost::sendText (x, 0, "open " + ferlintest::fixturePath (c.file));
    // Sending the message must return without output; the file's traffic appears once runUntilIdle
    // has worked off the queue.
    EXPECT_TRUE (traffic().empty()) << "the open waits for the low queue";
    maxhost::runUntilIdle();
    // A rate of 0 in the expected file marks a fixture that must be refused: no traffic, and the
    // invalid-rate text as the last error.
    if (e.rate == 0)
    {
        EXPECT_TRUE (traffic().empty()) << c.file;
        // Stops here when there is no error, since back() on an empty vector is undefined.
        ASSERT_FALSE (errors().empty()) << c.file;
        EXPECT_EQ (errors().back(), kInvalidRate) << c.file;
        maxhost::test::clearRecords();
        maxhost::sendText (x, 0, "bang");
        EXPECT_TRUE (traffic().empty()) << "a failed open leaves no file";
        return;
    }
    expectTraffic (e, false, c.file);
    EXPECT_EQ (errors(), e.errors) << c.file;
    maxhost::test::clearRecords();
    // The mode message must send nothing by itself: any extra message would break the exact count
    // checked after the bang.
    maxhost::sendText (x, 0, "mode 1");
    maxhost::sendText (x, 0, "bang");
    expectTraffic (e, true, c.file);
}

INSTANTIATE_TEST_SUITE_P (
    Fixtures, FerlinFixtures,
    ::testing::Values (FixtureCase { "markers.aif", "markers.aif.expected", false },
                       FixtureCase { "markers.aif", "markers.aif.peak.expected", true },
                       FixtureCase { "markers.aifc", "markers.aifc.expected", false },
                       FixtureCase { "markers.aifc", "markers.aifc.peak.expected", true },
                       FixtureCase { "cues.wav", "cues.wav.expected", false },
                       FixtureCase { "loops.wav", "loops.wav.expected", false },
                       FixtureCase { "infoonly.wav", "infoonly.wav.expected", false },
                       FixtureCase { "unknownlabel.wav", "unknownlabel.wav.expected", false },
                       FixtureCase { "fewerlabels.wav", "fewerlabels.wav.expected", false },
                       FixtureCase { "cue40000.wav", "cue40000.wav.expected", false },
                       FixtureCase { "list40000.wav", "list40000.wav.expected", false },
                       FixtureCase { "smpl40000.wav", "smpl40000.wav.expected", false },
                       FixtureCase { "hugesize.wav", "hugesize.wav.expected", false },
                       FixtureCase { "truncated.wav", "truncated.wav.expected", false },
                       FixtureCase { "countpast.wav", "countpast.wav.expected", false },
                       FixtureCase { "unterminated.wav", "unterminated.wav.expected", false },
                       FixtureCase { "sublong.wav", "sublong.wav.expected", false },
                       FixtureCase { "fmt3.wav", "fmt3.wav.expected", false },
                       FixtureCase { "rate0.wav", "rate0.wav.expected", false },
                       FixtureCase { "nofmt.wav", "nofmt.wav.expected", false }),
    [] (const ::testing::TestParamInfo<FixtureCase>& info) {
        // Built from the expected file, not the sound file, because googletest needs unique names
        // and markers.aif occurs twice. Names may hold just letters, digits and underscores, so
        // "markers.aif.peak.expected" becomes "markers_aif_peak_expected".
        std::string name = std::string (info.param.expected);
        for (char& ch : name)
            if (! std::isalnum (static_cast<unsigned char> (ch)))
                ch = '_';
        return name;
    });

TEST_F (FerlinHost, Sd2MarkersThroughTheResourceFork)
{
    // scripts/make-sd2: (0, 1, "Start"), (22050, 2, ""), (44100, 3, "Chorus "), rate "44100".
    ferlintest::Expected e;
    e.count = 3;
    // The second marker has no name and is expected under its number, "2"; the trailing blank of
    // "Chorus " must survive. At 44100 Hz, position 22050 is 500 ms.
    e.pairs = { { "Start", 0, 0.0 }, { "2", 22050, 500.0 }, { "Chorus ", 44100, 1000.0 } };
    // Both files must give identical traffic, so they share one expectation.
    for (const char* name : { "markers.sd2", "rawfork.sd2" })
    {
        maxhost::test::clearRecords();
        t_object* x = open ("ferlin~", sd2Path (name));
        maxhost::runUntilIdle();
        expectTraffic (e, false, name);
        EXPECT_TRUE (errors().empty()) << name;
        maxhost::test::clearRecords();
        maxhost::sendText (x, 0, "mode 1");
        maxhost::sendText (x, 0, "bang");
        expectTraffic (e, true, name);
    }
}

TEST_F (FerlinHost, Sd2FailuresPostTheirTextAndSendNothing)
{
    const struct
    {
        const char* file;
        const char* error;
    } cases[] = {
        { "nofork.sd2", "error - sdII - carbon load res fork: -193" },
        { "nosdml.sd2", "error - sdII - carbon load res fork: -192" },
        { "rate0.sd2", kInvalidRate },
        { "rateabc.sd2", kInvalidRate },
    };
    for (const auto& c : cases)
    {
        maxhost::test::clearRecords();
        t_object* x = open ("ferlin~", sd2Path (c.file));
        maxhost::runUntilIdle();
        // The bang would bring out any markers kept from the failed open.
        maxhost::sendText (x, 0, "bang");
        EXPECT_TRUE (traffic().empty()) << c.file;
        // The whole list is compared, so the bang must not add a second error.
        EXPECT_EQ (errors(), std::vector<std::string> { c.error }) << c.file;
    }
}

TEST_F (FerlinHost, Sd2OpensRestoreTheCurrentResourceFile)
{
    // Makes this fork the current resource file, the state that the opens below must leave
    // unchanged.
    const ResFileRefNum mine = OpenResForkOfFile (sd2Path ("rawfork.sd2").c_str());
    ASSERT_GT (mine, 0);
    // Covers an open that succeeds and two that fail, since the early exits must restore the
    // current file too.
    for (const char* name : { "markers.sd2", "nosdml.sd2", "nofork.sd2" })
    {
        open ("ferlin~", sd2Path (name));
        maxhost::runUntilIdle();
        EXPECT_EQ (CurResFile(), mine) << name;
    }
    // Closed at the end so that the fork does not stay open for later tests in the same process.
    CloseResFile (mine);
}

// Asks for no particular traffic or error from damaged forks: the opens must finish, and a name
// that is sent may have at most 255 characters.
TEST_F (FerlinHost, HostileSd2ForksStayInsideTheirResources)
{
    for (const char* name : { "negname.sd2", "countpast.sd2", "longname.sd2", "badentry.sd2", "badmap.sd2", "badref.sd2" })
    {
        maxhost::test::clearRecords();
        open ("ferlin~", sd2Path (name));
        maxhost::runUntilIdle();
        const auto t = traffic();
        // Starts at 1 because message 0 is the count; with no traffic the loop does nothing and
        // the file passes.
        for (size_t i = 1; i < t.size(); ++i)
            EXPECT_LE (std::string (atom_getsym (&t[i].atoms[0])->s_name).size(), 255u) << name;
    }
}

TEST_F (FerlinHost, CreatedWithANameOpensLowAndSendsOnlyAfterABang)
{
    const auto e = ferlintest::readExpected (ferlintest::fixturePath ("cues.wav.expected"));
    t_object* x = make ("ferlin~ " + ferlintest::fixturePath ("cues.wav"));
    ASSERT_NE (x, nullptr);
    // Pending work shows that the file named in the box is opened from the queue and not during
    // creation.
    EXPECT_GT (maxhost::test::queuedWork(), 0u);
    maxhost::runUntilIdle();
    // Unlike an open message, a name given at creation loads the file silently; the bang then
    // sends what was loaded.
    EXPECT_TRUE (traffic().empty());
    maxhost::sendText (x, 0, "bang");
    expectTraffic (e, false, "bang");
    maxhost::test::clearRecords();
    maxhost::sendText (x, 0, "open " + ferlintest::fixturePath ("cues.wav")); // after a bang, opens send
    maxhost::runUntilIdle();
    expectTraffic (e, false, "open after bang");
}

TEST_F (FerlinHost, AFailedSndfileInfoSendsNothing)
{
    char folder[] = "/tmp/ferlin-host-XXXXXX";
    // mkdtemp writes the final name over the X characters, so folder must be a writable array.
    ASSERT_NE (::mkdtemp (folder), nullptr);
    const std::string broken = std::string (folder) + "/broken.aif";
    // The length 12 is needed because the text contains zero bytes, at the first of which a plain
    // C string would end. The temporary stream closes at the end of the statement, so the file is
    // complete before it is opened.
    std::ofstream (broken, std::ios::binary) << std::string ("FORM\0\0\0\4AIFF", 12); // no COMM
    t_object* x = make ("ferlin~");
    // Loads a good file first, so that markers surviving the failed open would show up at the
    // bang.
    maxhost::sendText (x, 0, "open " + ferlintest::fixturePath ("markers.aif"));
    maxhost::runUntilIdle();
    maxhost::test::clearRecords();
    maxhost::sendText (x, 0, "open " + broken);
    maxhost::runUntilIdle();
    maxhost::sendText (x, 0, "bang");
    EXPECT_TRUE (traffic().empty()) << "nothing of the earlier file";
    EXPECT_EQ (errors(), std::vector<std::string> { "sndfile_info error" });
    // The file goes first, as rmdir removes empty folders only.
    std::remove (broken.c_str());
    ::rmdir (folder);
}

TEST_F (FerlinHost, FreedBeforeTheLowQueueRunsOpensNothing)
{
    // Queues one open through the box text and one through a message; freeing the objects must
    // cancel both before the queue runs.
    ASSERT_NE (make ("ferlin~ " + ferlintest::fixturePath ("cues.wav")), nullptr);
    t_object* x = make ("ferlin~");
    maxhost::sendText (x, 0, "open " + ferlintest::fixturePath ("loops.wav"));
    maxhost::freeAllObjects();
    maxhost::runUntilIdle();
    EXPECT_TRUE (traffic().empty());
    EXPECT_TRUE (errors().empty());
}

TEST_F (FerlinHost, DialogChoosesAndCancelEmptiesTheObject)
{
    const auto e = ferlintest::readExpected (ferlintest::fixturePath ("loops.wav.expected"));
    t_object* x = make ("ferlin~");
    ASSERT_NE (x, nullptr);
    maxhost::sendText (x, 0, "bang");
    EXPECT_TRUE (traffic().empty()) << "bang before any open";
    // The reply is set before the open message, so the dialog finds its answer waiting when it
    // comes up.
    maxhost::pushDialogReply (ferlintest::fixturePath ("loops.wav"));
    maxhost::sendText (x, 0, "open");
    maxhost::runUntilIdle();
    expectTraffic (e, false, "dialog");
    maxhost::test::clearRecords();
    maxhost::pushDialogCancel();
    maxhost::sendText (x, 0, "open");
    maxhost::runUntilIdle();
    // Bang resends the loaded file, so silence here shows that cancelling dropped loops.wav.
    maxhost::sendText (x, 0, "bang");
    EXPECT_TRUE (traffic().empty()) << "cancel leaves nothing of the earlier file";
    EXPECT_TRUE (errors().empty());
}

TEST_F (FerlinHost, BadNamesFlagsAndAssist)
{
    t_object* x = make ("ferlin~");
    ASSERT_NE (x, nullptr);
    maxhost::sendText (x, 0, "open no-such-file.wav");
    // An overlong name must end in the same error as a missing file.
    maxhost::sendText (x, 0, "open " + std::string (600, 'a'));
    maxhost::sendText (x, 0, "open " + ferlintest::fixturePath ("cues.wav.expected")); // not a sound file
    maxhost::runUntilIdle();
    maxhost::sendText (x, 0, "peak 2");
    maxhost::sendText (x, 0, "mode 2");
    EXPECT_TRUE (traffic().empty());
    // The order matters: the three opens fail while the queue runs, and the flag errors come after
    // it, at once, without another runUntilIdle.
    EXPECT_EQ (errors(), (std::vector<std::string> { "File not found?", "File not found?", "File not found?",
                                                     "ferlin: peak accepts only 0 or 1",
                                                     "ferlin: outputMode accepts only 0 or 1" }));
    // mode 2 left mode 0: times still go out as floats.
    maxhost::sendText (x, 0, "open " + ferlintest::fixturePath ("loops.wav"));
    maxhost::runUntilIdle();
    const auto t = traffic();
    // Guards the access to t[1], the first pair after the count.
    ASSERT_GE (t.size(), 2u);
    EXPECT_EQ (t[1].atoms[1].a_type, A_FLOAT);
    // The second argument is 1 for inlets and 2 for outlets. The outlet texts agree with
    // expectTraffic: pairs from outlet 0, the count from outlet 1.
    EXPECT_EQ (maxhost::test::assist (x, 1, 0), "open Opens File");
    EXPECT_EQ (maxhost::test::assist (x, 2, 0), "name, time pair");
    EXPECT_EQ (maxhost::test::assist (x, 2, 1), "Number of Cues");
}
} // namespace
