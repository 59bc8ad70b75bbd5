// Creation and destruction of orvelverb~: the counts from the box, the
// inlets and outlets, refused boxes, failing allocations, frozen counts.

#include "OrvelVerbFixture.h"

#include <algorithm>

namespace
{
// The match is on a complete line, not on part of one. It suits places where other errors may be
// logged beside the expected one.
bool contains (const std::vector<std::string>& lines, const std::string& text)
{
    return std::find (lines.begin(), lines.end(), text) != lines.end();
}
} // namespace

class OrvelVerbCreation : public OrvelVerbHostTest
{
};

TEST_F (OrvelVerbCreation, CountsComeFromTheBox)
{
    struct Case
    {
        const char* box;
        unsigned sources, speakers, internals;
    };
    // Counts outside the range are clipped and the box is still created: 1 internal channel
    // becomes 2 and 40 become 16. The extremes of 64 and 1 go through as given.
    const Case cases[] = {
        { kBox, 6, 6, 8 },
        { "orvelverb~ @numsources 64 @numspeakers 64 @numinternals 16", 64, 64, 16 },
        { "orvelverb~ @numsources 1 @numspeakers 2 @numinternals 1", 1, 2, 2 }, // the clip gives 2
        { "orvelverb~ @numsources 2 @numspeakers 1 @numinternals 40", 2, 1, 16 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.box);
        t_orvelverb* x = make (c.box);
        ASSERT_NE (x, nullptr);
        // The engine is asserted before the lines below call into it.
        ASSERT_NE (x->engine, nullptr);
        EXPECT_TRUE (engine (x).isConfigured());
        EXPECT_EQ (engine (x).getNumSources(), c.sources);
        EXPECT_EQ (engine (x).getNumSpeakers(), c.speakers);
        EXPECT_EQ (engine (x).getNumInternals(), c.internals);
        EXPECT_EQ (value (x, "numsources"), std::to_string (c.sources));
        EXPECT_EQ (value (x, "numspeakers"), std::to_string (c.speakers));
        EXPECT_EQ (value (x, "numinternals"), std::to_string (c.internals));
        // Each position has three coordinates, so 64 sources need 192 values.
        EXPECT_EQ (x->sourceCoordinateCount, 3 * c.sources);
        EXPECT_EQ (x->speakerCoordinateCount, 3 * c.speakers);
        EXPECT_EQ (numbers (x, "delays").size(), c.internals);
        // Signal inlets take the messages; the dump outlet is the rightmost.
        EXPECT_EQ (maxhost::getInletCount (ob (x)), static_cast<long> (c.sources));
        // The extra outlet is the dump outlet, at the index that follows the last speaker. The
        // count is asserted so that the outlet queries below stay in range.
        ASSERT_EQ (maxhost::getOutletCount (ob (x)), static_cast<long> (c.speakers) + 1);
        for (unsigned o = 0; o < c.speakers; ++o)
            EXPECT_TRUE (maxhost::isSignalOutlet (ob (x), static_cast<long> (o)));
        EXPECT_FALSE (maxhost::isSignalOutlet (ob (x), static_cast<long> (c.speakers)));
        // With this flag set, MSP does not hand the object the same buffer for an input and an
        // output. The mask ignores the other bits of the field.
        EXPECT_EQ (x->ob.z_misc & Z_NO_INPLACE, Z_NO_INPLACE);
        // Freeing inside the loop lets the final count be compared with the baseline, whatever the
        // number of cases.
        object_free (ob (x));
    }
    EXPECT_EQ (maxhost::test::liveObjectCount(), baselineObjects);
}

TEST_F (OrvelVerbCreation, BoxAttributesReplaceTheDefaults)
{
    t_orvelverb* x = make ("orvelverb~ @numsources 2 @numspeakers 2 @numinternals 4 @tr0 3 @direct 1 2 3 4 100 5000");
    EXPECT_EQ (value (x, "tr0"), "3");
    EXPECT_EQ (value (x, "direct"), "1 2 3 4 100 5000");
    EXPECT_EQ (value (x, "trh"), "0.5");
    EXPECT_EQ (stateLine (x, "/reverb/tr0"), "/reverb/tr0 3");
    // The second object is made while the first still exists, which shows that values typed in one
    // box stay with that object and do not become the defaults of the next.
    t_orvelverb* y = make ("orvelverb~ @numsources 2 @numspeakers 2 @numinternals 4");
    EXPECT_EQ (value (y, "tr0"), "1.995");
    EXPECT_EQ (value (y, "direct"), "0 0 0 0 177 5657");
    EXPECT_EQ (value (y, "automute"), "20");
}

TEST_F (OrvelVerbCreation, ABoxWithoutEveryCountCreatesNothing)
{
    struct Case
    {
        const char* box;
        const char* missing;
    };
    // Each row names a line that has to be among the errors. With only sources and speakers given,
    // for instance, the complaint is about numinternals.
    const Case cases[] = {
        { "orvelverb~", "dictionary doesnt have entry for numsources" },
        { "orvelverb~ @numsources 2 @numspeakers 2", "dictionary doesnt have entry for numinternals" },
        { "orvelverb~ @numspeakers 2 @numinternals 4", "dictionary doesnt have entry for numsources" },
        { "orvelverb~ @numsources 2 @numinternals 4", "dictionary doesnt have entry for numspeakers" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.box);
        maxhost::test::clearRecords();
        EXPECT_EQ (maxhost::createObject (c.box), nullptr);
        EXPECT_TRUE (contains (errors(), c.missing));
        EXPECT_TRUE (contains (errors(), "error parsing dictionary"));
        // A refused box must give back the half-made object and its dictionary as well as return
        // null.
        EXPECT_EQ (maxhost::test::liveObjectCount(), baselineObjects);
        EXPECT_EQ (maxhost::test::liveDictionaryCount(), baselineDictionaries);
    }
}

TEST_F (OrvelVerbCreation, FailingAllocationsLeaveNothingBehind)
{
    // Every host allocation of a creation fails in turn; whatever is made
    // before the failure goes with the refused object (the sanitizer build
    // reports any leak of the record or the engine).
    int refused = 0, created = 0;
    bool recordRefused = false;
    // In round n the nth allocation is made to fail, so the failure moves step by step through the
    // whole creation.
    for (long n = 1; n <= 120; ++n)
    {
        SCOPED_TRACE (n);
        maxhost::test::clearRecords();
        maxhost::test::failAllocation (n);
        t_object* x = maxhost::createObject ("orvelverb~ @numsources 2 @numspeakers 3 @numinternals 4");
        // The injection is ended at once, so that the checks and object_free below do not run into
        // a failure still pending.
        maxhost::test::failAllocation (0);
        if (x == nullptr)
        {
            ++refused;
            // The records are cleared in every round, so the flag keeps the one sighting of this
            // message for the check after the loop.
            recordRefused = recordRefused || contains (errors(), "couldnt allocate memory");
        }
        else
        {
            ++created;
            auto* r = reinterpret_cast<t_orvelverb*> (x);
            // An object that is returned must be complete, with its engine present and its built
            // mark set, even though a failure was requested.
            EXPECT_NE (r->engine, nullptr);
            EXPECT_EQ (r->built, 1);
            object_free (x);
        }
        EXPECT_EQ (maxhost::test::liveObjectCount(), baselineObjects);
        EXPECT_EQ (maxhost::test::liveDictionaryCount(), baselineDictionaries);
    }
    // Both counts must be above zero: without a refusal the injection tested nothing, and without
    // a creation the checks on a finished object never ran.
    EXPECT_GT (refused, 0);
    EXPECT_GT (created, 0);
    EXPECT_TRUE (recordRefused); // one of them was the record itself
}

TEST_F (OrvelVerbCreation, CountsAreFrozenOnceBuilt)
{
    t_orvelverb* x = make();
    struct Case
    {
        const char* message;
        const char* attribute;
        const char* error; // "" for none
    };
    // make gives 6 sources, 6 speakers and 8 internal channels. Sending the present value again is
    // accepted in silence; a different one logs exactly one error.
    const Case cases[] = {
        { "numsources 8", "numsources", "could not dynamically change number of sources" },
        { "numspeakers 3", "numspeakers", "could not dynamically change number of speakers" },
        { "numinternals 4", "numinternals", "could not dynamically change number of internal channels" },
        { "numsources 6", "numsources", "" },
        { "numinternals 8", "numinternals", "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.message);
        maxhost::test::clearRecords();
        send (x, c.message);
        const std::vector<std::string> e = errors();
        if (*c.error == '\0')
            EXPECT_TRUE (e.empty());
        else
            EXPECT_EQ (e, std::vector<std::string> { c.error });
        EXPECT_TRUE (posts().empty());
        // Neither a refused nor a repeated count may register as a modification of the object.
        EXPECT_EQ (modifications (x), 0);
    }
    EXPECT_EQ (value (x, "numsources"), "6");
    EXPECT_EQ (value (x, "numspeakers"), "6");
    EXPECT_EQ (value (x, "numinternals"), "8");
    // The engine and the coordinate count are checked too, since a correct attribute value alone
    // would not show that they kept their size: 3 * 6 = 18.
    EXPECT_EQ (engine (x).getNumSources(), 6u);
    EXPECT_EQ (x->sourceCoordinateCount, 18u);
}

TEST_F (OrvelVerbCreation, ResetKeepsTheCountsAndRestoresTheDefaults)
{
    t_orvelverb* x = make();
    send (x, "tr0 5");
    send (x, "early 1 2 3 4 500 6000");
    send (x, "reset");
    EXPECT_EQ (value (x, "tr0"), "1.995");
    EXPECT_EQ (value (x, "early"), "0 0 0 0 177 5657");
    EXPECT_EQ (value (x, "numsources"), "6");
    // The state line is read as well as the attribute, so the reset has to reach both views of the
    // value.
    EXPECT_EQ (stateLine (x, "/early/filter/params"), "/early/filter/params 0 0 0 0 177 5657");
}
