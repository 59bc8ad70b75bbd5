// Creation of tessel~: counts, refusals with their texts, the failing
// allocation, inlets, outlets, assistance and the version post.

#include "TesselFixture.h"

// Requiring exactly one post means that registering twice, or printing an extra line, fails here.
// The size is asserted first because posts[0] must not be read from an empty vector.
TEST_F (TesselHost, RegistrationPostsTheVersion)
{
    const std::vector<std::string>& posts = registrationPosts();
    ASSERT_EQ (posts.size(), 1u);
    EXPECT_EQ (posts[0], "tessel~, version 03/2018 (6)");
}

TEST_F (TesselHost, CreationCountsAndRefusals)
{
    struct Case
    {
        const char* box;
        // With partials at 0 the row expects a refusal, and its outputs value is never read.
        long partials, outputs; // 0: no object
        const char* error;      // "" when none
    };
    // Arguments are cut to whole numbers before the default and the range check apply: 0.5 reads
    // as 0 and gives 50 partials, while 100.9 and 8.9 read as 100 and 8 and pass. A defaulted
    // first argument does not excuse the second: "0 9" is still refused.
    const Case cases[] = {
        { "tessel~", 50, 1, "" },
        { "tessel~ 0 0", 50, 1, "" },
        { "tessel~ 100 8", 100, 8, "" },
        { "tessel~ 1 1", 1, 1, "" },
        { "tessel~ 7", 7, 1, "" },
        { "tessel~ 2.9 3.7", 2, 3, "" }, // floats read as longs
        { "tessel~ 0.5 0", 50, 1, "" },  // a float reading 0 is the default
        { "tessel~ 101", 0, 0, "tessel~: number of partials must be between 1 and 100" },
        { "tessel~ -1 2", 0, 0, "tessel~: number of partials must be between 1 and 100" },
        { "tessel~ 0 9", 0, 0, "tessel~: number of outputs must be between 1 and 8" },
        { "tessel~ 10 -3", 0, 0, "tessel~: number of outputs must be between 1 and 8" },
        { "tessel~ 100.9 8.9", 100, 8, "" },
    };
    for (const Case& c : cases)
    {
        // Records are emptied for each row, so errs[0] below can only come from this box.
        maxhost::test::clearRecords();
        t_object* o = maxhost::createObject (c.box);
        const std::vector<std::string> errs = errors();
        if (c.partials == 0)
        {
            EXPECT_EQ (o, nullptr) << c.box;
            ASSERT_FALSE (errs.empty()) << c.box;
            EXPECT_EQ (errs[0], c.error) << c.box;
            continue;
        }
        ASSERT_NE (o, nullptr) << c.box;
        // The text after << is evaluated only when the check fails, so errs[0] is never read from
        // an empty vector.
        EXPECT_TRUE (errs.empty()) << c.box << ": " << errs[0];
        auto* x = reinterpret_cast<t_tessel*> (o);
        EXPECT_EQ (x->numPartials, c.partials) << c.box;
        EXPECT_EQ (x->numOutputs, c.outputs) << c.box;
        // The inlet count is fixed, whereas the outlet count follows the second argument.
        EXPECT_EQ (maxhost::getInletCount (o), 3) << c.box;
        EXPECT_EQ (maxhost::getOutletCount (o), c.outputs) << c.box;
        for (long i = 0; i < 3; ++i)
            EXPECT_TRUE (maxhost::isSignalInlet (o, i)) << c.box;
        for (long j = 0; j < c.outputs; ++j)
            EXPECT_TRUE (maxhost::isSignalOutlet (o, j)) << c.box;
        object_free (o);
    }
}

TEST_F (TesselHost, DefaultsAndSineTable)
{
    // These are the largest counts accepted.
    t_tessel* x = make ("tessel~ 100 8");
    EXPECT_EQ (x->transpositionSemitones, 0.0f);
    EXPECT_EQ (x->shiftHz, 0.0f);
    EXPECT_EQ (x->transpositionLfo.frequencyHz, 5.0f);
    EXPECT_EQ (x->shiftLfo.frequencyHz, 5.0f);
    EXPECT_EQ (x->transpositionLfo.depth, 0.0f);
    EXPECT_EQ (x->shiftLfo.depth, 0.0f);
    for (const t_tessel_partial& p : x->partials)
    {
        EXPECT_EQ (p.frequencyHz, 0.0f);
        EXPECT_EQ (p.amplitude, 0.0f);
        EXPECT_EQ (p.phase, 0.0);
    }
    // The table: sin(2 pi i / 5000) rounded to single precision.
    for (int i : { 0, 1, 1250, 2500, 3333, 3750, 4999 })
        EXPECT_NEAR (x->buffer[i], std::sin (kTwoPi * i / 5000.0), 6e-8) << i;
    // The limit is known from creation on (the host's rate).
    EXPECT_EQ (x->sampleRateHz, kSr);
    // The limit lies 1 Hz below half the sample rate: 44100 / 2 - 1 = 22049 Hz.
    EXPECT_EQ (x->frequencyLimitHz, kSr / 2.0 - 1.0);
}

TEST_F (TesselHost, AssistTexts)
{
    t_tessel* x = make ("tessel~ 10 8");
    struct Case
    {
        // io is 1 for inlets and 2 for outlets. index counts from 0, but the outlet texts count
        // from 1, so index 4 reads "Signal Output 5".
        long io, index;
        const char* text;
    };
    // The last two rows ask one past the end, inlet 3 of 3 and outlet 8 of 8, and expect an empty
    // text.
    const Case cases[] = {
        { 1, 0, "(signal) Vol Input, (Messages) Control" },
        { 1, 1, "(signal) Transposition Input" },
        { 1, 2, "(signal) Frequency Shift Input" },
        { 2, 0, "(signal) Signal Output 1" },
        { 2, 4, "(signal) Signal Output 5" },
        { 2, 7, "(signal) Signal Output 8" },
        { 1, 3, "" },
        { 2, 8, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ (maxhost::test::assist (ob (x), c.io, c.index), c.text) << c.io << " " << c.index;
}

TEST_F (TesselHost, FailingAllocationGivesNoObject)
{
    // The n-th allocation from now fails: the object record itself (quietly)
    // or the synthesiser's buffer (the alert). Whichever fails, no object.
    bool sawAlert = false;
    for (long n = 1; n <= 4; ++n)
    {
        maxhost::test::clearRecords();
        maxhost::test::failAllocation (n);
        t_object* o = maxhost::createObject ("tessel~ 100 8");
        // Disarmed straight after creation, so a countdown that was not used up cannot hit a later
        // allocation.
        maxhost::test::failAllocation (0);
        const std::vector<std::string> alerts = maxhost::test::consoleTexts (Kind::Alert);
        if (! alerts.empty())
        {
            sawAlert = true;
            EXPECT_EQ (o, nullptr) << n;
            EXPECT_EQ (alerts[0], "Could not allocate memory for tessel~") << n;
        }
        // An object appears when n lies beyond the allocations that creation makes.
        if (o != nullptr)
            object_free (o);
    }
    // Without this, the loop would also pass if no n ever reached the buffer allocation.
    EXPECT_TRUE (sawAlert);
}
