// Hostile numbers: source positions whose squared length overflows, indices
// beyond 32 bits in the error texts, and counts given as lists.

#include "OrvelVerbFixture.h"

#include <cstring>

namespace
{
/** The panners' own source positions: direct panner sources, then the early pair. */
std::vector<olv::Point3> pannerSources (const Vort::OrvelVerb& e)
{
    // Copies the positions by value, so a result taken before a message stays comparable with one
    // taken after it.
    std::vector<olv::Point3> p;
    // A panner that is absent adds nothing. The order is fixed because the tests compare whole
    // vectors.
    for (const Vort::Pan* pan : { e.getDirectPanner(), e.getEarlyPanner() })
        if (pan != nullptr)
            p.insert (p.end(), pan->getSourcePositions().begin(), pan->getSourcePositions().end());
    return p;
}
} // namespace

class OrvelVerbHostileInput : public OrvelVerbHostTest
{
};

TEST_F (OrvelVerbHostileInput, PositionsWithoutAFiniteLengthAreRefused)
{
    // Every coordinate is finite (3.4e38 is below FLT_MAX), but x^2 + y^2 + z^2
    // is not in single precision once a coordinate passes sqrt(FLT_MAX) = 1.84e19.
    t_orvelverb* x = make();
    // Called before both reference copies are taken, so every later comparison is against the
    // state this call leaves behind.
    engine (x).completeTransitions();
    const Snapshot before = snapshot (x);
    const std::vector<olv::Point3> pannersBefore = pannerSources (engine (x));
    // Five valid triples. Behind the three numbers of the first list they make 18, one triple for
    // each of the six sources.
    const std::string rest = " 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0";
    // The first list has its bad triple at the front, the second at source 6. The second shows
    // that the five good triples ahead of a bad one are not stored either.
    const std::string lists[] = {
        "sourcespositions 3.4e38 3.4e38 3.4e38" + rest,
        "sourcespositions 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 -3.4e38 0",
    };
    // The cases reach the limit in different ways. 1.9e19 fails alone, since its square is
    // 3.61e38. With 1.4e19 each square is 1.96e38 and still fits, but two of them add up to
    // 3.92e38 and overflow. The aed, ade and single-coordinate forms show that the test applies to
    // the resulting position, whatever format brought it.
    for (const std::string& message :
         { std::string ("source 1 xyz 3.4e38 3.4e38 3.4e38"), std::string ("source 2 xyz -3.4e38 -3.4e38 -3.4e38"),
           std::string ("source 3 xyz 2e38 0 0"), std::string ("source 4 xyz 0 0 1.9e19"),
           std::string ("source 5 xyz 1.4e19 1.4e19 1.4e19"), std::string ("source 1 aed 30 10 1e30"),
           std::string ("source 6 ade 0 3e38 0"), std::string ("source 2 x 1e20"), lists[0], lists[1] })
    {
        SCOPED_TRACE (message);
        maxhost::test::clearRecords();
        send (x, message);
        // Comparing the whole vector also demands that the error is posted once and alone.
        EXPECT_EQ (errors(), std::vector<std::string> { "source position is not finite" });
        EXPECT_EQ (modifications (x), 0);
        EXPECT_TRUE (snapshot (x) == before);
        EXPECT_EQ (pannerSources (engine (x)), pannersBefore);
    }
    // Just below the limit the position is taken.
    maxhost::test::clearRecords();
    // Three squares of 1e38 add up to 3e38, which is below FLT_MAX of about 3.4e38.
    send (x, "source 1 xyz 1e19 1e19 1e19");
    EXPECT_TRUE (errors().empty());
    EXPECT_EQ (engine (x).getSourcePositions()[0], olv::Point3 (1e19f, 1e19f, 1e19f));
}

TEST_F (OrvelVerbHostileInput, AStormOfHugePositionsKeepsEverySampleFinite)
{
    // Noise on every source while each vector brings new positions: huge ones
    // (refused) between accepted ones at the edge of the range and at the origin.
    t_orvelverb* x = make ("orvelverb~ @numsources 2 @numspeakers 4 @numinternals 4");
    // One message goes out per vector, so 400 vectors run through the eleven storm messages 36
    // times and send the first four once more.
    const long vectors = 400, vs = 64;
    std::vector<double> in (static_cast<size_t> (vectors * vs));
    unsigned s = 1;
    for (double& v : in)
    {
        // The fixed seed and the defined wrap of unsigned arithmetic give the same noise on every
        // run. Dropping the low 8 bits leaves 24, so dividing by 2^24 and scaling gives values
        // from -1 up to, but not including, 1.
        s = s * 1664525u + 1013904223u;
        v = (static_cast<double> (s >> 8) / 16777216.0) * 2.0 - 1.0;
    }
    maxhost::test::setSignalInput (ob (x), 0, in);
    maxhost::test::setSignalInput (ob (x), 1, in);
    for (long o = 0; o < 4; ++o)
        maxhost::test::captureSignal (ob (x), o);
    // The order matters for the relative message: dist*= multiplies the distance of source 1 just
    // after that source was put at the origin. The coordinate 1e-38 is the opposite extreme, since
    // its square underflows to zero in single precision.
    const char* const storm[] = {
        "source 1 xyz 3.4e38 3.4e38 3.4e38",
        "source 2 xyz -3.4e38 -3.4e38 -3.4e38",
        "source 1 xyz 1.8e19 0 0",
        "sourcespositions 3.4e38 3.4e38 3.4e38 -3.4e38 -3.4e38 -3.4e38",
        "source 2 xyz 1e19 -1e19 1e19",
        "source 1 xyz 2e38 2e38 0",
        "source 2 aed -90 45 3e38",
        "source 1 xyz 0 0 0",
        "source 2 xyz 1e-38 0 0",
        "source 1 dist*= 1e30",
        "sourcespositions 1e19 1e19 1e19 0 1 0",
    };
    size_t next = 0;
    for (long v = 0; v < vectors; ++v)
    {
        // Sent between two runs of one vector each, so the audio goes on from the state the
        // previous position left.
        send (x, storm[next++ % (sizeof storm / sizeof storm[0])]);
        ASSERT_TRUE (maxhost::test::run (vs));
    }
    maxhost::stopChain();
    for (long o = 0; o < 4; ++o)
    {
        const std::vector<double> out = maxhost::test::capturedSignal (ob (x), o);
        // Without this check a capture that came back empty would pass the loop below without
        // testing a sample.
        ASSERT_EQ (out.size(), in.size());
        for (size_t k = 0; k < out.size(); ++k)
            ASSERT_TRUE (std::isfinite (out[k])) << "outlet " << o << " sample " << k;
    }
    // The accepted positions were heard: the outputs are not silent.
    double energy = 0.0;
    for (double v : maxhost::test::capturedSignal (ob (x), 1))
        energy += v * v;
    EXPECT_GT (energy, 0.0);
}

TEST_F (OrvelVerbHostileInput, ErrorsCarryTheIndexAsGiven)
{
    t_orvelverb* x = make();
    const Snapshot before = snapshot (x);
    struct Case
    {
        const char* message;
        const char* error;
    };
    // Most of these would change into another index if cut to 32 bits: 4294967297 is 2^32 + 1 and
    // would become source 1, 4294967298 would become loudspeaker 2, and 2147483648 would turn
    // negative. The text must therefore be built from the full number.
    const Case cases[] = {
        { "source 99999999999 xyz 1 1 1", "invalid source index 99999999999" },
        { "source 4294967297 xyz 1 1 1", "invalid source index 4294967297" },
        { "source -4294967296 xyz 1 1 1", "invalid source index -4294967296" },
        { "speaker 2147483648 xyz 1 1 0", "invalid speaker index 2147483648" },
        { "speaker 4294967298 xyz 1 1 0", "invalid speaker index 4294967298" },
        { "speaker -2147483649 aed 0 0 1", "invalid speaker index -2147483649" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.message);
        maxhost::test::clearRecords();
        send (x, c.message);
        const auto e = errors();
        ASSERT_FALSE (e.empty());
        // Only the first error is compared, because a refused speaker index is followed by a
        // second error from the message handler.
        EXPECT_EQ (e[0], c.error);
        EXPECT_EQ (modifications (x), 0);
        EXPECT_TRUE (snapshot (x) == before);
    }
}

TEST_F (OrvelVerbHostileInput, ACountGivenAsAListCreatesNothing)
{
    struct Case
    {
        const char* box;
        const char* error;
    };
    // Each row gives one of the three counts two values and leaves the other two counts valid, so
    // the error must name that attribute and repeat both numbers.
    const Case cases[] = {
        { "orvelverb~ @numsources 2 @numspeakers 3 3 @numinternals 4", "invalid message : numspeakers 3 3" },
        { "orvelverb~ @numsources 2 2 @numspeakers 3 @numinternals 4", "invalid message : numsources 2 2" },
        { "orvelverb~ @numsources 2 @numspeakers 3 @numinternals 4 8", "invalid message : numinternals 4 8" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.box);
        maxhost::test::clearRecords();
        EXPECT_EQ (maxhost::createObject (c.box), nullptr);
        const auto e = errors();
        ASSERT_FALSE (e.empty());
        // Compares only the start of the text, so anything posted after the numbers is left open.
        EXPECT_EQ (e[0].compare (0, std::strlen (c.error), c.error), 0) << e[0];
        // A count refused during creation must not be reported as an attempt to change it on a
        // living object.
        for (const std::string& line : e)
            EXPECT_EQ (line.find ("could not dynamically change"), std::string::npos) << line;
        // The failed creation has to release whatever it had set up, down to the counts held in
        // the fixture's baselines.
        EXPECT_EQ (maxhost::test::liveObjectCount(), baselineObjects);
        EXPECT_EQ (maxhost::test::liveDictionaryCount(), baselineDictionaries);
    }
}
