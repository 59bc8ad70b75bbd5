// The stored positions start at the default layout; a speaker message
// names its loudspeaker and starts from its position; numbers that are not
// finite are refused everywhere with the record and the engine unchanged.

#include "OrvelVerbFixture.h"

#include <cstring>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr float kTol = 1e-5f; // single-precision sine and cosine of the layout

/** The default loudspeaker layouts: azimuths in navigation degrees, loudspeaker 1 first. */
std::vector<double> layoutAzimuths (unsigned n)
{
    switch (n)
    {
        case 1: return { 0 };
        case 2: return { -30, 30 };
        case 3: return { -30, 30, 180 };
        case 4: return { -45, 45, 135, -135 };
        case 5: return { -30, 0, 30, 110, -110 };
        case 6: return { -45, 45, 90, 135, -135, -90 };
        case 7: return { -30, 0, 30, 90, 150, -150, -90 };
        case 8: return { -45, 0, 45, 90, 135, 180, -135, -90 };
        default:
        {
            // Spreads the loudspeakers evenly from the front: for 12 they stand at 0, 30, 60 and
            // so on up to 330 degrees.
            std::vector<double> a;
            for (unsigned i = 0; i < n; ++i)
                a.push_back (360.0 * i / n);
            return a;
        }
    }
}

/** (sin az, cos az, 0) for every azimuth: x right, y front. */
std::vector<double> layoutXyz (unsigned n)
{
    std::vector<double> xyz;
    for (double az : layoutAzimuths (n))
    {
        // Azimuths grow clockwise from the front, so -45 degrees gives (-0.707, 0.707, 0), which
        // is front left.
        xyz.push_back (std::sin (az * kPi / 180.0));
        xyz.push_back (std::cos (az * kPi / 180.0));
        xyz.push_back (0.0);
    }
    return xyz;
}

// Sums the squares of at most count samples and stops earlier when the signal is shorter, so a
// short capture is never read past its end.
double energy (const std::vector<double>& x, size_t count)
{
    double e = 0.0;
    for (size_t i = 0; i < count && i < x.size(); ++i)
        e += x[i] * x[i];
    return e;
}
} // namespace

class OrvelVerbMendedFaults : public OrvelVerbHostTest
{
protected:
    /** Energy of the first samples of every output for an impulse on source 1. */
    double directEnergy (t_orvelverb* x, unsigned speakers, size_t samples)
    {
        // The signal is as long as the run, and samples must be at least 1 because the impulse is
        // written to the first element.
        std::vector<double> in (samples, 0.0);
        in[0] = 1.0;
        maxhost::test::setSignalInput (ob (x), 0, in);
        // Capturing is set up on every output before the run, as the energy is summed from what
        // the run records.
        for (unsigned o = 0; o < speakers; ++o)
            maxhost::test::captureSignal (ob (x), static_cast<long> (o));
        // This has to be an EXPECT: the fatal ASSERT macros return without a value and do not
        // compile in a function that returns double.
        EXPECT_TRUE (maxhost::test::run (static_cast<long> (samples)));
        double e = 0.0;
        for (unsigned o = 0; o < speakers; ++o)
            e += energy (maxhost::test::capturedSignal (ob (x), static_cast<long> (o)), samples);
        maxhost::stopChain();
        return e;
    }
};

TEST_F (OrvelVerbMendedFaults, StoredPositionsStartAtTheDefaultLayout)
{
    // The counts 1 to 8 cover each tabulated layout, and 12 reaches the evenly spaced default
    // branch.
    for (unsigned n : { 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 12u })
    {
        SCOPED_TRACE (n);
        // Sources and loudspeakers get the same count, so one expected list serves both
        // attributes.
        t_orvelverb* x = make ("orvelverb~ @numsources " + std::to_string (n) + " @numspeakers " + std::to_string (n)
                               + " @numinternals 4");
        const std::vector<double> expected = layoutXyz (n);
        const std::vector<double> speakers = numbers (x, "speakerspositions");
        const std::vector<double> sources = numbers (x, "sourcespositions");
        // The sizes are asserted first because the loops below index both lists by the expected
        // length.
        ASSERT_EQ (speakers.size(), expected.size());
        ASSERT_EQ (sources.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_NEAR (speakers[i], expected[i], kTol) << i;
            EXPECT_NEAR (sources[i], expected[i], kTol) << i;
        }
        // The engine holds the same positions as the record.
        for (unsigned i = 0; i < n; ++i)
        {
            // Coordinates are stored flat, three to a position, so x of entry i is at 3 * i and y
            // at 3 * i + 1.
            EXPECT_NEAR (engine (x).getSpeakersPositions()[i].x, speakers[3 * i], kTol);
            EXPECT_NEAR (engine (x).getSourcePositions()[i].y, sources[3 * i + 1], kTol);
        }
        // Frees each object before the next count is tried, so the loop does not pile up
        // instances.
        object_free (ob (x));
    }
}

TEST_F (OrvelVerbMendedFaults, SpeakerXyzMovesOnlyThatLoudspeaker)
{
    t_orvelverb* x = make();
    const std::vector<double> speakersBefore = numbers (x, "speakerspositions");
    const std::vector<double> sourcesBefore = numbers (x, "sourcespositions");
    send (x, "speaker 2 xyz 1 1 0");
    EXPECT_TRUE (errors().empty());
    EXPECT_EQ (modifications (x), 1);
    std::vector<double> expected = speakersBefore;
    // Loudspeaker 2 owns the elements 3 to 5, since its offset is 3 * (2 - 1). The other fifteen
    // numbers must stay exactly as they were.
    expected[3] = 1.0, expected[4] = 1.0, expected[5] = 0.0;
    EXPECT_EQ (numbers (x, "speakerspositions"), expected);
    EXPECT_EQ (numbers (x, "sourcespositions"), sourcesBefore);
    EXPECT_EQ (engine (x).getSpeakersPositions()[1], olv::Point3 (1.0f, 1.0f, 0.0f));
    // Loudspeaker 1 and source 1 both start at -45 degrees, where x is sin (-45), or -0.7071.
    // Neither may follow the move of loudspeaker 2.
    EXPECT_NEAR (engine (x).getSpeakersPositions()[0].x, -std::sqrt (0.5), kTol);
    EXPECT_NEAR (engine (x).getSourcePositions()[0].x, -std::sqrt (0.5), kTol);
    // The loudspeaker kept its direction: the direct sound (the first 10 ms,
    // before the early reflections) leaves with the same energy as before.
    const double moved = directEnergy (x, 6, 441);
    // The first energy is already a plain number here, so x is not needed once the host has been
    // reset for the second object.
    maxhost::test::reset();
    t_orvelverb* fresh = make();
    const double unmoved = directEnergy (fresh, 6, 441);
    // Guards the division and the logarithm below against a silent reference.
    ASSERT_GT (unmoved, 0.0);
    // The ratio is taken in decibels. A tolerance of 0.01 dB lets the energies differ by about
    // 0.23 percent.
    EXPECT_NEAR (10.0 * std::log10 (moved / unmoved), 0.0, 0.01);
}

TEST_F (OrvelVerbMendedFaults, RelativeSpeakerFormatsStartFromTheStoredPosition)
{
    t_orvelverb* x = make();
    send (x, "speaker 2 azim 30"); // loudspeaker 2 sits at 45 degrees, 1 m
    std::vector<double> p = numbers (x, "speakerspositions");
    // Only the azimuth changes and the distance of 1 m stays, so x is sin 30 = 0.5 and y is cos 30
    // = sqrt (0.75).
    EXPECT_NEAR (p[3], 0.5, kTol);
    EXPECT_NEAR (p[4], std::sqrt (0.75), kTol);
    EXPECT_NEAR (p[5], 0.0, kTol);
    // The distance now builds on the 30 degrees set before: x becomes 2 * 0.5 = 1 and y becomes 2
    // * sqrt (0.75) = sqrt (3). The tolerance doubles with the size of the coordinates.
    send (x, "speaker 2 dist 2");
    p = numbers (x, "speakerspositions");
    EXPECT_NEAR (p[3], 1.0, 2 * kTol);
    EXPECT_NEAR (p[4], std::sqrt (3.0), 2 * kTol);
    send (x, "speaker 3 x++ 0.5"); // loudspeaker 3 sits at 90 degrees: (1, 0, 0)
    p = numbers (x, "speakerspositions");
    // The step of 0.5 is added to the stored x of 1, and y keeps its value.
    EXPECT_NEAR (p[6], 1.5, kTol);
    EXPECT_NEAR (p[7], 0.0, kTol);
    EXPECT_NEAR (engine (x).getSpeakersPositions()[2].x, 1.5f, kTol);
}

TEST_F (OrvelVerbMendedFaults, ASpeakerMessageWithoutALeadingIndexIsRefused)
{
    t_orvelverb* x = make();
    const Snapshot before = snapshot (x);
    // Covers a missing index, an index that is not a whole number, the loudspeaker alias and a
    // message with no arguments.
    for (const char* message : { "speaker xyz 1 1 0", "speaker 2.5 xyz 1 1 0", "loudspeaker azim 30", "speaker" })
    {
        SCOPED_TRACE (message);
        maxhost::test::clearRecords();
        send (x, message);
        const auto e = errors();
        ASSERT_EQ (e.size(), 1u);
        // The first 26 characters include the space after the name. The text says speaker for the
        // alias too, and the bare message also has to produce that space.
        EXPECT_EQ (e[0].compare (0, 26, "invalid message : speaker "), 0) << e[0];
        EXPECT_EQ (modifications (x), 0);
        EXPECT_TRUE (snapshot (x) == before);
    }
}

// Sends NaN and both infinities through the attribute setters, the keyword forms and the position
// messages. Each must post exactly one error, notify nobody and leave the snapshot as it was.
TEST_F (OrvelVerbMendedFaults, NumbersThatAreNotFiniteAreRefused)
{
    t_orvelverb* x = make();
    const Snapshot before = snapshot (x);
    struct Case
    {
        const char* message;
        const char* error;
    };
    // Holds 17 of the 18 coordinates for six loudspeakers. The NaN appended below becomes z of the
    // last one, so a check that stops early would miss it.
    const std::string speakers = "speakers xyz 0 1 0 1 0 0 0 -1 0 -1 0 0 1 1 0 1 1 ";
    // Needs a name of its own: the table keeps only the pointer from c_str(), which is valid as
    // long as this string lives unchanged.
    const std::string speakersNaN = speakers + "NaN";
    // The second column is compared literally with the start of the console line, so its wording
    // and spelling must match what the object posts. Attributes and positions answer with invalid
    // message, the four filter groups with invalid parameters, and the reverb keywords with their
    // own text.
    const Case cases[] = {
        { "tr0 NaN", "invalid message : tr0" },
        { "tr0 inf", "invalid message : tr0" },
        { "gain -inf", "invalid message : gain" },
        { "modaldensity inf", "invalid message : modaldensity" },
        { "air NaN", "invalid message : air" },
        { "infinite inf", "invalid message : infinite" },
        { "early_width NaN", "invalid message : early_width" },
        { "reverb_start inf", "invalid message : reverb_start" },
        { "numsources NaN", "invalid message : numsources" },
        { "automute NaN", "invalid message : automute" },
        { "automute inf", "invalid message : automute" },
        { "mute NaN", "invalid message : mute" },
        { "bypass inf", "invalid message : bypass" },
        { "delays 1 2 3 4 5 6 7 NaN", "invalid message : delays" },
        { "sourcespositions 0 1 0 NaN 1 0", "invalid message : sourcespositions" },
        { "speakerspositions inf 0 0", "invalid message : speakerspositions" },
        { "reverb tr0 NaN", "unknwon message : reverb" },
        { "reverb air inf", "unknwon message : reverb" },
        { "reverb start -inf", "unknwon message : reverb" },
        { "direct 0 0 NaN 0 250 4000", "invalid direct parameters" },
        { "room inf 0 0 0 250 4000", "invalid room parameters" },
        { "early 0 0 0 0 NaN 4000", "invalid early parameters" },
        { "early start NaN", "invalid early parameters" },
        { "cluster 0 0 0 0 250 -inf", "invalid cluster parameters" },
        { "cluster distr inf", "invalid cluster parameters" },
        { "source 1 xyz NaN 0 0", "invalid message : source" },
        { "source 2 azim inf", "invalid message : source" },
        { "speaker 2 xyz 0 inf 0", "invalid message : speaker" },
        { "loudspeaker 2 azim NaN", "invalid message : speaker" },
        { speakersNaN.c_str(), "invalid message : speakers" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.message);
        maxhost::test::clearRecords();
        send (x, c.message);
        const auto e = errors();
        ASSERT_EQ (e.size(), 1u);
        EXPECT_EQ (e[0].compare (0, std::strlen (c.error), c.error), 0) << e[0];
        EXPECT_EQ (modifications (x), 0);
        EXPECT_TRUE (snapshot (x) == before);
    }
}

TEST_F (OrvelVerbMendedFaults, AValueListWithANumberThatIsNotFiniteChangesOnlyTheRest)
{
    t_orvelverb* x = make();
    std::vector<t_atom> values;
    ASSERT_EQ (maxhost::test::pattrGet (ob (x), values), MAX_ERR_NONE);
    // The indices used below rest on this size. Adding an attribute or changing the default counts
    // shifts them.
    ASSERT_EQ (values.size(), 94u);
    // The alphabetical state: air airfreq automute bypass cluster(6) cluster_distr
    // cluster_end cluster_start delays(8) direct(6) early(6) early_distr early_end
    // early_shape early_start early_width fh fl gain infinite modaldensity mute
    // numinternals numsources numspeakers reverb_start room(6) sourcespositions(18)
    // speakerspositions(18) tr0 trh trl trm: tr0 is the fourth from the end.
    const size_t tr0 = values.size() - 4;
    // Confirms that element 90 of the 94 really is tr0, by its default value, before it is
    // overwritten.
    ASSERT_FLOAT_EQ (static_cast<float> (atom_getfloat (&values[tr0])), 1.995f);
    atom_setfloat (&values[tr0], std::numeric_limits<double>::quiet_NaN());
    // Element 0 is air, so element 1 is airfreq. It is the valid change that has to survive next
    // to the NaN.
    atom_setfloat (&values[1], 5000.0); // airfreq
    maxhost::test::clearRecords();
    // The call reports success although one value is refused. The refusal shows only in the
    // console.
    ASSERT_EQ (maxhost::test::pattrSet (ob (x), values), MAX_ERR_NONE);
    EXPECT_EQ (value (x, "tr0"), "1.995");
    EXPECT_FLOAT_EQ (engine (x).getParameters().tr0, 1.995f);
    EXPECT_EQ (value (x, "airfreq"), "5000");
    const auto e = errors();
    ASSERT_EQ (e.size(), 1u);
    // 21 is the length of the expected text up to and including tr0.
    EXPECT_EQ (e[0].compare (0, 21, "invalid message : tr0"), 0) << e[0];
}
