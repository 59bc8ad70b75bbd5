// Messages and attribute setters of orvelverb~: the console text, the
// stored value and what the engine received, for the edge cases and for
// the vocabulary of the control panel; one notification per accepted change.

#include "OrvelVerbFixture.h"

#include <functional>

namespace
{
using Parameters = Vort::OrvelVerb::Parameters;
using EngineValue = std::function<float (const Parameters&)>;

/** One message: what it leaves in an attribute, the engine's record and the console. */
struct Case
{
    const char* message;
    const char* attribute;
    const char* stored;         ///< the attribute's value afterwards
    // Reads one number out of the parameter record, so a single table can check fields of
    // different structs. Flags are turned into 0 or 1 by the lambda.
    EngineValue engineValue;    ///< null: no engine value checked
    float expectedEngine;
    const char* error;          ///< "" none; otherwise the start of the only error
    int notifications;
};

bool startsWith (const std::string& text, const std::string& start)
{
    // A text shorter than start compares unequal, so it gives false without reading out of range.
    return text.compare (0, start.size(), start) == 0;
}
} // namespace

class OrvelVerbMessages : public OrvelVerbHostTest
{
protected:
    // Sends one message and compares the console, the attribute, the engine and the notifications
    // with the row. The records are cleared first, so errors and notifications belong to this
    // message alone, while the object keeps the state earlier rows gave it.
    void check (t_orvelverb* x, const Case& c)
    {
        SCOPED_TRACE (c.message);
        maxhost::test::clearRecords();
        send (x, c.message);
        const auto e = errors();
        if (*c.error == '\0')
        {
            EXPECT_TRUE (e.empty()) << (e.empty() ? "" : e.front());
        }
        else
        {
            // A failed ASSERT leaves only this function. The loop of the caller goes on with its
            // next row.
            ASSERT_EQ (e.size(), 1u);
            EXPECT_TRUE (startsWith (e[0], c.error)) << e[0];
        }
        // Compared as text, so stored has to be written the way the attribute prints, and it must
        // not be null here.
        EXPECT_EQ (value (x, c.attribute), c.stored);
        // A std::function made from nullptr tests as false, which skips the engine check for that
        // row.
        if (c.engineValue)
        {
            EXPECT_FLOAT_EQ (c.engineValue (engine (x).getParameters()), c.expectedEngine);
        }
        EXPECT_EQ (modifications (x), c.notifications);
    }
};

// One object takes all rows in turn, so a row that is refused has to show the value an earlier row
// left. After tr0 300 was clipped to 100, the three refused reverb messages must still find 100.
// Moving or removing a row can therefore change what later rows expect.
TEST_F (OrvelVerbMessages, EdgeCasesOfTheSetters)
{
    t_orvelverb* x = make();
    // The direct rows show the clipping: the first gain goes from 50 to 30 and from -300 to -200,
    // the next ones stop at -30 and 30, and the frequencies 10 and 30000 become 20 and 20000. A
    // word in place of a number gives 0 for a gain and 250 for the low frequency. A negative delay
    // becomes 0, and air 0.7 counts as off. The last two rows bracket the valid source indices 1
    // to 6, with numsources as an attribute that must not move.
    const Case cases[] = {
        { "reverb tr0 3", "tr0", "3", [] (const Parameters& p) { return p.tr0; }, 3.0f, "", 1 },
        { "reverb tr0 300", "tr0", "100", [] (const Parameters& p) { return p.tr0; }, 100.0f, "", 1 },
        { "reverb start 20", "reverb_start", "20", [] (const Parameters& p) { return p.reverbStart; }, 20.0f, "", 1 },
        { "reverb size 3", "tr0", "100", nullptr, 0, "unknwon message : reverb size 3", 0 },
        { "reverb tr0", "tr0", "100", nullptr, 0, "unknwon message : reverb tr0", 0 },
        { "reverb 3 tr0", "tr0", "100", nullptr, 0, "unknwon message : reverb 3 tr0", 0 },
        { "reverb air 1", "air", "1", [] (const Parameters& p) { return p.airAbsorption ? 1.0f : 0.0f; }, 1, "", 1 },
        { "reverb air 0.7", "air", "0", [] (const Parameters& p) { return p.airAbsorption ? 1.0f : 0.0f; }, 0, "", 1 },
        { "early start 30", "early_start", "30", [] (const Parameters& p) { return p.early.start; }, 30.0f, "", 1 },
        { "early start 500", "early_start", "500", nullptr, 0, "", 1 }, // the keyword form does not clip
        { "early_start 500", "early_start", "120", [] (const Parameters& p) { return p.early.start; }, 120.0f, "", 1 },
        { "early start", "early_start", "120", nullptr, 0, "invalid early parameters start", 0 },
        { "early 1 2 3", "early", "0 0 0 0 177 5657", nullptr, 0, "invalid early parameters 1 2 3", 0 },
        { "early size 3", "early", "0 0 0 0 177 5657", nullptr, 0, "invalid early parameters size 3", 0 },
        { "cluster width 3", "cluster_end", "105.64", nullptr, 0, "invalid cluster parameters width 3", 0 },
        { "room 1 2 3 4 5", "room", "0 0 0 0 177 5657", nullptr, 0, "invalid room parameters 1 2 3 4 5", 0 },
        { "direct 0 0 0 0 250 4000", "direct", "0 0 0 0 250 4000",
          [] (const Parameters& p) { return p.direct.fh; }, 4000.0f, "", 1 },
        { "direct 50 0 0 0 10 30000", "direct", "30 0 0 0 20 20000",
          [] (const Parameters& p) { return p.direct.G0; }, 30.0f, "", 1 },
        { "direct -300 -40 40 0 300 3000", "direct", "-200 -30 30 0 300 3000",
          [] (const Parameters& p) { return p.direct.Gl; }, -30.0f, "", 1 },
        { "direct 1 1 foo 1 300 5000", "direct", "1 1 0 1 300 5000",
          [] (const Parameters& p) { return p.direct.Gm; }, 0.0f, "", 1 },
        { "early 1 1 1 1 foo 5000", "early", "1 1 1 1 250 5000",
          [] (const Parameters& p) { return p.early.filter.fl; }, 250.0f, "", 1 },
        { "delays 10 20 -5 40 50 60 70 80", "delays", "10 20 0 40 50 60 70 80", nullptr, 0, "", 1 },
        { "delays 1 2 3 4 5 6 7", "delays", "10 20 0 40 50 60 70 80", nullptr, 0, "Wrong number of delays", 0 },
        { "source 0 xyz 1 1 1", "numsources", "6", nullptr, 0, "invalid source index 0", 0 },
        { "source 7 xyz 1 1 1", "numsources", "6", nullptr, 0, "invalid source index 7", 0 },
    };
    for (const Case& c : cases)
        check (x, c);
}

TEST_F (OrvelVerbMessages, TheEngineStateFollowsTheMessages)
{
    t_orvelverb* x = make();
    struct Row
    {
        const char* message;
        // Key by which the state line is looked up. Its words can differ from those of the
        // message: start is reported as min, and end as max.
        const char* address;
        const char* line; ///< the state line afterwards
    };
    // These rows check the engine's own report and not the attribute. Values arrive there already
    // clipped, as with tr0 300 reported as 100. The refused message reverb size 3 must leave that
    // 100 in place, so it has to come after the first row.
    const Row rows[] = {
        { "reverb tr0 300", "/reverb/tr0", "/reverb/tr0 100" },
        { "reverb start 20", "/reverb/min", "/reverb/min 20" },
        { "reverb air 0.7", "/reverb/air/enable", "/reverb/air/enable 0" },
        { "early start 30", "/early/min", "/early/min 30" },
        { "early_end 500", "/early/max", "/early/max 120" },
        { "cluster distr 0.25", "/cluster/distr", "/cluster/distr 0.25" },
        { "direct 50 0 0 0 10 30000", "/direct/filter/params", "/direct/filter/params 30 0 0 0 20 20000" },
        { "early 1 1 1 1 foo 5000", "/early/filter/params", "/early/filter/params 1 1 1 1 250 5000" },
        { "reverb size 3", "/reverb/tr0", "/reverb/tr0 100" },
        { "automute 0", "/dsp/automute/active", "/dsp/automute/active 0" },
    };
    for (const Row& r : rows)
    {
        send (x, r.message);
        // The line holds the address and the values, so the comparison also fixes how the numbers
        // are printed.
        EXPECT_EQ (stateLine (x, r.address), r.line) << r.message;
    }
}

TEST_F (OrvelVerbMessages, TheSpeakerIndexErrorIsFollowedByTheHandlers)
{
    t_orvelverb* x = make();
    // Both names share one handler text: the errors say speaker, whichever selector was sent.
    for (const char* selector : { "speaker", "loudspeaker" })
    {
        maxhost::test::clearRecords();
        send (x, std::string (selector) + " 9 xyz 1 1 1");
        const auto e = errors();
        // The index check posts the first error, and the handler then adds its own with the whole
        // message repeated.
        ASSERT_EQ (e.size(), 2u) << selector;
        EXPECT_EQ (e[0], "invalid speaker index 9");
        EXPECT_TRUE (startsWith (e[1], "invalid message : speaker 9 xyz 1 1 1")) << e[1];
    }
    maxhost::test::clearRecords();
    // Three numbers are too few for the six loudspeakers of the default object.
    send (x, "speakers xyz 1 1 1");
    // Has to stop the test when nothing was posted, because back() on an empty vector is
    // undefined.
    ASSERT_FALSE (errors().empty());
    // Looks at the last error only, so other errors may come before it.
    EXPECT_TRUE (startsWith (errors().back(), "invalid message : speakers xyz 1 1 1"));
}

TEST_F (OrvelVerbMessages, VocabularyOfTheControlPanel)
{
    t_orvelverb* x = make();
    // The rows run in order on one object, and the loudspeaker rows at the end build on each
    // other: the last one moves loudspeaker 1 to (0, 3, 0) and expects the other five where the
    // row before put them. Rows without an engine value check the attribute, the console and the
    // single notification. Infinite is switched on and then off again, so the rows after it do not
    // run with it set.
    const Case cases[] = {
        { "direct 1 2 3 4 300 6000", "direct", "1 2 3 4 300 6000", [] (const Parameters& p) { return p.direct.Gh; },
          4.0f, "", 1 },
        { "room -1 0 0 0 250 4000", "room", "-1 0 0 0 250 4000", [] (const Parameters& p) { return p.room.G0; },
          -1.0f, "", 1 },
        { "early -2 0 0 0 250 4000", "early", "-2 0 0 0 250 4000",
          [] (const Parameters& p) { return p.early.filter.G0; }, -2.0f, "", 1 },
        { "cluster -3 0 0 0 250 4000", "cluster", "-3 0 0 0 250 4000",
          [] (const Parameters& p) { return p.cluster.filter.G0; }, -3.0f, "", 1 },
        { "reverb gain -6", "gain", "-6", [] (const Parameters& p) { return p.reverbGain; }, -6.0f, "", 1 },
        { "reverb tr0 2.5", "tr0", "2.5", [] (const Parameters& p) { return p.tr0; }, 2.5f, "", 1 },
        { "reverb trl 1.5", "trl", "1.5", [] (const Parameters& p) { return p.trl; }, 1.5f, "", 1 },
        { "reverb trm 0.75", "trm", "0.75", [] (const Parameters& p) { return p.trm; }, 0.75f, "", 1 },
        { "reverb trh 0.25", "trh", "0.25", [] (const Parameters& p) { return p.trh; }, 0.25f, "", 1 },
        { "reverb fl 300", "fl", "300", [] (const Parameters& p) { return p.fl; }, 300.0f, "", 1 },
        { "reverb fh 6000", "fh", "6000", [] (const Parameters& p) { return p.fh; }, 6000.0f, "", 1 },
        { "reverb start 120", "reverb_start", "120", [] (const Parameters& p) { return p.reverbStart; }, 120.0f, "",
          1 },
        { "reverb modaldensity 1.5", "modaldensity", "1.5", [] (const Parameters& p) { return p.modalDensity; }, 1.5f,
          "", 1 },
        { "reverb airfreq 5000", "airfreq", "5000", nullptr, 0, "", 1 },
        { "reverb air 1", "air", "1", [] (const Parameters& p) { return p.airAbsorption ? 1.0f : 0.0f; }, 1, "", 1 },
        { "reverb infinite 1", "infinite", "1", nullptr, 0, "", 1 },
        { "reverb infinite 0", "infinite", "0", nullptr, 0, "", 1 },
        { "early start 25", "early_start", "25", [] (const Parameters& p) { return p.early.start; }, 25.0f, "", 1 },
        { "early end 45", "early_end", "45", [] (const Parameters& p) { return p.early.end; }, 45.0f, "", 1 },
        { "early distr 0.3", "early_distr", "0.3",
          [] (const Parameters& p) { return p.early.distribution; }, 0.3f, "", 1 },
        { "early shape 0.8", "early_shape", "0.8", [] (const Parameters& p) { return p.early.shape; },
          0.8f, "", 1 },
        { "early width 60", "early_width", "60", [] (const Parameters& p) { return p.early.width; }, 60.0f, "", 1 },
        { "cluster start 50", "cluster_start", "50", [] (const Parameters& p) { return p.cluster.start; }, 50.0f, "",
          1 },
        { "cluster end 110", "cluster_end", "110", [] (const Parameters& p) { return p.cluster.end; }, 110.0f, "", 1 },
        { "cluster distr 0.7", "cluster_distr", "0.7",
          [] (const Parameters& p) { return p.cluster.distribution; }, 0.7f, "", 1 },
        { "source 2 xyz 1 2 3", "sourcespositions", nullptr, nullptr, 0, "", 1 },
        { "speakers xyz 1 0 0 0 1 0 -1 0 0 0 -1 0 1 1 0 -1 -1 0", "speakerspositions",
          "1 0 0 0 1 0 -1 0 0 0 -1 0 1 1 0 -1 -1 0", nullptr, 0, "", 1 },
        { "loudspeakers xyz 2 0 0 0 2 0 -2 0 0 0 -2 0 2 2 0 -2 -2 0", "speakerspositions",
          "2 0 0 0 2 0 -2 0 0 0 -2 0 2 2 0 -2 -2 0", nullptr, 0, "", 1 },
        { "loudspeaker 1 xyz 0 3 0", "speakerspositions", "0 3 0 0 2 0 -2 0 0 0 -2 0 2 2 0 -2 -2 0",
          nullptr, 0, "", 1 },
    };
    for (const Case& c : cases)
    {
        // A row without a stored text cannot go through check, which would compare against a null
        // pointer. It is tested for silence and one notification here, and its position is read
        // from the engine after the loop.
        if (c.stored == nullptr)
        {
            maxhost::test::clearRecords();
            send (x, c.message);
            EXPECT_TRUE (errors().empty());
            EXPECT_EQ (modifications (x), 1);
            continue;
        }
        check (x, c);
    }
    // What reached the engine, beyond its parameter record.
    EXPECT_EQ (engine (x).getSourcePositions()[1], olv::Point3 (1.0f, 2.0f, 3.0f));
    // Set by the last row alone, while the sixth position below still comes from the full list
    // sent before it.
    EXPECT_EQ (engine (x).getSpeakersPositions()[0], olv::Point3 (0.0f, 3.0f, 0.0f));
    EXPECT_EQ (engine (x).getSpeakersPositions()[5], olv::Point3 (-2.0f, -2.0f, 0.0f));
}

TEST_F (OrvelVerbMessages, ALayoutThePannerRefusesIsPostedWithoutNotification)
{
    // Six loudspeakers pan on the horizontal plane; one of them above it is
    // refused by the panner: the error is posted and nobody is told of a change.
    t_orvelverb* x = make();
    // The loudspeaker stays at x = 1 and y = 0 and only rises to z = 2, which takes it out of the
    // plane of the other five.
    send (x, "speaker 3 xyz 1 0 2");
    const auto e = errors();
    ASSERT_EQ (e.size(), 1u);
    EXPECT_NE (e[0].find ("not planar"), std::string::npos) << e[0];
    EXPECT_EQ (modifications (x), 0);
    // The attribute holds the new position although the panner refused it, so here the stored
    // value and the missing notification have to be checked separately.
    const std::vector<double> p = numbers (x, "speakerspositions");
    // Loudspeaker 3 occupies the elements 6 to 8. The three values are exact in binary, so no
    // tolerance is needed.
    EXPECT_EQ (std::vector<double> (p.begin() + 6, p.begin() + 9), (std::vector<double> { 1.0, 0.0, 2.0 }));
}

TEST_F (OrvelVerbMessages, AutomuteSwitchesTheEngine)
{
    t_orvelverb* x = make();
    EXPECT_TRUE (engine (x).getAnalyzer().active); // 20 s from the defaults
    EXPECT_FLOAT_EQ (engine (x).getAnalyzer().attackSeconds, 20.0f);
    // Zero switches the analyzer off. Doing this first lets the next message prove that a positive
    // time switches it on again.
    send (x, "automute 0");
    EXPECT_FALSE (engine (x).getAnalyzer().active);
    send (x, "automute 0.5");
    EXPECT_TRUE (engine (x).getAnalyzer().active);
    // The engine works with at least 1 s here, while the attribute checked below keeps the 0.5
    // that was sent.
    EXPECT_FLOAT_EQ (engine (x).getAnalyzer().attackSeconds, 1.0f);
    EXPECT_EQ (value (x, "automute"), "0.5");
    // The records are not cleared between the two messages, so this covers both: automute changes
    // the engine without telling anyone.
    EXPECT_EQ (modifications (x), 0);
}

TEST_F (OrvelVerbMessages, PositionListsSetWhatTheyHold)
{
    // Two sources and three loudspeakers need lists of 6 and 9 numbers, so using the wrong count
    // for either list would show.
    t_orvelverb* x = make ("orvelverb~ @numsources 2 @numspeakers 3 @numinternals 4");
    // Nine numbers for two sources: the first six are taken and the surplus is dropped without
    // touching the rest.
    send (x, "sourcespositions 1 2 3 4 5 6 7 8 9");
    EXPECT_EQ (value (x, "sourcespositions"), "1 2 3 4 5 6");
    EXPECT_EQ (engine (x).getSourcePositions()[1], olv::Point3 (4.0f, 5.0f, 6.0f));
    // A short list moves only the sources it reaches. Source 1 changes and source 2 keeps 4 5 6.
    send (x, "sourcespositions 0 1 0");
    EXPECT_EQ (value (x, "sourcespositions"), "0 1 0 4 5 6");
    maxhost::test::clearRecords();
    send (x, "speakerspositions 0 2 0 2 0 0 0 -2 0");
    // Setting three loudspeakers in one list counts as one change, even though the sources are
    // passed to the engine again as well.
    EXPECT_EQ (modifications (x), 1);
    EXPECT_EQ (engine (x).getSpeakersPositions()[2], olv::Point3 (0.0f, -2.0f, 0.0f));
    // Every source was pushed again after the loudspeakers.
    EXPECT_EQ (engine (x).getSourcePositions()[0], olv::Point3 (0.0f, 1.0f, 0.0f));
}
