/*
 * Checks a generator that turns a count, a range in milliseconds and a distribution into an
 * ascending set of delays. The tests drive it through its setters and through OSC messages, then
 * read back the set, its sum and the limits it settled on. Expected values are fixed figures,
 * closed forms worked out beside the checks, or rows of a script's results. The generator keeps
 * its state between calls, so many checks depend on the calls before them and on their order.
 */
#include "space/reverb/Delgen.h"

#include "FixtureRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using Vort::Delgen;

namespace
{
constexpr float kPartTol = 0.006f;  // the expected sets are given to two decimals
constexpr float kFloatTol = 2.0e-5f; // relative; float32 script vs powf, a few ulps

// The size check comes first because got is indexed once per expected value. A failed ASSERT
// leaves only this helper, so the calling test goes on. The tolerance is absolute, and 0 demands
// equality. The index moves on inside the comparison, which is why the message prints i - 1.
void expectDelays (const olv::Vector<float>& got, std::initializer_list<float> expected, float tol)
{
    ASSERT_EQ (got.size(), expected.size());
    size_t i = 0;
    for (float e : expected)
        EXPECT_NEAR (got[i++], e, tol) << "delay " << i - 1;
}

olv::OSCMessage message (const char* address, std::initializer_list<float> values)
{
    olv::OSCMessage m (address);
    for (float v : values)
        m.addFloat (v);
    return m;
}

bool send (Delgen& g, const olv::OSCMessage& m)
{
    int origin = 0;
    return g.processOscMessage (m, origin);
}
} // namespace

TEST (Delgen, CountOfEightGivesTheReferenceSets)
{
    Delgen g (8);
    expectDelays (g.getDelays(), { 20.00f, 23.52f, 25.05f, 27.65f, 31.50f, 33.94f, 36.65f, 40.00f }, kPartTol);
    // The rounded delays above add up to 238.31, outside this tolerance, so the sum has to come
    // from the unrounded values.
    EXPECT_NEAR (g.getSum(), 238.30f, 0.006f);
    EXPECT_NEAR (g.getMeanPosition(), 0.4143f, 1e-4f);

    expectDelays (g.setMinMax (22.22f, 39.71f, 0.5f),
                  { 22.22f, 25.30f, 26.64f, 28.91f, 32.27f, 34.41f, 36.78f, 39.71f }, kPartTol);
}

TEST (Delgen, OneAndTwoDelays)
{
    Delgen one (1, 20.0f, 40.0f);
    expectDelays (one.getDelays(), { 40.0f }, 0.0f); // mean 0, exponent 0: the maximum

    Delgen two (2, 20.0f, 40.0f);
    expectDelays (two.getDelays(), { 20.0f, 40.0f }, 0.0f);
    // Two delays are just the two ends of the range, so a distribution of 0.3 changes nothing.
    expectDelays (two.setMinMax (12.5f, 77.0f, 0.3f), { 12.5f, 77.0f }, 0.0f);
}

TEST (Delgen, MatchesTheFloat32Script)
{
    // fixtures/make-delgen-fixtures.py: n, min, max, distribution, sum, delays...
    const auto rows = reverbtest::readRows ("delgen_sets.csv");
    // An empty fixture would otherwise pass, as the loop would check nothing.
    ASSERT_FALSE (rows.empty());
    for (const auto& row : rows)
    {
        const unsigned n = static_cast<unsigned> (row[0]);
        SCOPED_TRACE ("n = " + std::to_string (n) + ", distribution " + std::to_string (row[3]));
        Delgen g (n);
        const olv::Vector<float> d = g.setMinMax ((float) row[1], (float) row[2], (float) row[3]);
        // Five columns precede the delays; this also keeps row[5 + i] within the row below.
        ASSERT_EQ (d.size() + 5, row.size());
        for (unsigned i = 0; i < n; ++i)
            EXPECT_NEAR (d[i], row[5 + i], std::fabs (row[5 + i]) * kFloatTol) << "delay " << i;
        EXPECT_NEAR (g.getSum(), row[4], row[4] * kFloatTol);
        for (unsigned i = 1; i < n; ++i)
            EXPECT_LE (d[i - 1], d[i]);
    }
}

TEST (Delgen, SetterClamps)
{
    // The minimum is raised first and the span measured from the result: 0.2 becomes 1, and the
    // maximum of 0.5 then becomes 1 + 3.2879817 = 4.2879817. Widening first would give 3.4879817.
    struct Case { const char* name; float lo, hi, distr; float expLo, expHi, expDistr; };
    const Case cases[] = {
        { "span widened to 3.2879817 ms", 30.0f, 31.0f, 0.5f, 30.0f, 33.2879817f, 0.5f },
        { "minimum raised to 1 ms", 0.2f, 0.5f, 0.5f, 1.0f, 4.2879817f, 0.5f },
        { "maximum below minimum", 50.0f, 10.0f, 0.5f, 50.0f, 53.2879817f, 0.5f },
        { "distribution above 0.9", 20.0f, 40.0f, 0.95f, 20.0f, 40.0f, 0.9f },
        { "distribution below 0.1", 20.0f, 40.0f, 0.0f, 20.0f, 40.0f, 0.1f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        Delgen g (8);
        const olv::Vector<float> d = g.setMinMax (c.lo, c.hi, c.distr);
        EXPECT_FLOAT_EQ (g.getMinimum(), c.expLo);
        EXPECT_FLOAT_EQ (g.getMaximum(), c.expHi);
        EXPECT_FLOAT_EQ (g.getDistribution(), c.expDistr);
        EXPECT_FLOAT_EQ (d.front(), c.expLo);
        EXPECT_FLOAT_EQ (d.back(), c.expHi);
    }
}

TEST (Delgen, MinSumKeepsTheDistributionAndSwaps)
{
    Delgen g (8);
    // setMinMax would hold 0.95 at 0.9. Here it stays, and it divides the distance from the
    // minimum to the wanted mean: 240 / 8 = 30, so the maximum is 10 / 0.95 + 20 = 30.53.
    g.setMinSum (20.0f, 240.0f, 0.95f);
    EXPECT_FLOAT_EQ (g.getDistribution(), 0.95f);
    // maximum = (240 / 8 - 20) / 0.95 + 20
    EXPECT_FLOAT_EQ (g.getMaximum(), (30.0f - 20.0f) / 0.95f + 20.0f);

    // sum / n below the minimum: maximum = (10 - 50) / 0.5 + 50 = -30, swapped
    g.setMinSum (50.0f, 80.0f, 0.5f);
    EXPECT_FLOAT_EQ (g.getMinimum(), 1.0f); // -30 raised to 1
    EXPECT_FLOAT_EQ (g.getMaximum(), 50.0f);

    // The late stage's default: 8 lines, 52.91 ms, a sum of 800 ms.
    const olv::Vector<float> d = g.setMinSum (52.91f, 800.0f, 0.5f);
    EXPECT_FLOAT_EQ (d.front(), 52.91f);
    EXPECT_FLOAT_EQ (d.back(), (100.0f - 52.91f) / 0.5f + 52.91f);

    // a distribution of 0 would make the span endless: refused
    g.setMinSum (10.0f, 100.0f, 0.0f);
    // The minimum of the call before is still in place, so the refused call has not stored its 10.
    EXPECT_FLOAT_EQ (g.getMinimum(), 52.91f);
    for (float x : g.getDelays())
        EXPECT_TRUE (std::isfinite (x));
}

TEST (Delgen, CountChangeResetsTheDistribution)
{
    Delgen g (8);
    g.setMinSum (20.0f, 300.0f, 0.3f);
    g.setNumDelays (4);
    EXPECT_EQ (g.getNumDelays(), 4u);
    // The 0.3 given to setMinSum is gone after the count change; a caller who wants it must set it
    // again.
    EXPECT_FLOAT_EQ (g.getDistribution(), 0.5f);
    EXPECT_EQ (g.getDelays().size(), 4u);

    g.setNumDelays (0);
    EXPECT_EQ (g.getNumDelays(), 1u);
    g.setNumDelays (1000);
    EXPECT_EQ (g.getNumDelays(), 64u);
}

TEST (Delgen, RandomModeIsRepeatableAndSpansTheRange)
{
    // Two generators built alike must agree exactly, so the positions can't come from a shared
    // random source that moves on between the two constructions.
    Delgen a (40, 10.0f, 90.0f), b (40, 10.0f, 90.0f);
    ASSERT_EQ (a.getDelays().size(), 40u);
    for (size_t i = 0; i < 40; ++i)
        EXPECT_EQ (a.getDelays()[i], b.getDelays()[i]);
    EXPECT_FLOAT_EQ (a.getDelays().front(), 10.0f);
    EXPECT_FLOAT_EQ (a.getDelays().back(), 90.0f);
    for (size_t i = 1; i < 40; ++i)
        EXPECT_LE (a.getDelays()[i - 1], a.getDelays()[i]);
    // A later count change recomputes the same positions.
    a.setNumDelays (8);
    a.setNumDelays (40);
    // Setting the range and distribution again leaves the positions as the one thing that could
    // differ from b, which was not changed.
    a.setMinMax (10.0f, 90.0f, 0.5f);
    for (size_t i = 0; i < 40; ++i)
        EXPECT_EQ (a.getDelays()[i], b.getDelays()[i]);
}

TEST (Delgen, OscAddresses)
{
    Delgen g (8);
    olv::OSCMessage zero ("/numdelays");
    zero.addInt (0);
    // Zero is accepted and raised to 1, while the negative count further down is refused and
    // leaves the count alone.
    EXPECT_TRUE (send (g, zero));
    EXPECT_EQ (g.getNumDelays(), 1u);

    olv::OSCMessage many ("/numdelays");
    many.addArgument (olv::OSCArgument (int64_t (100)));
    EXPECT_TRUE (send (g, many));
    EXPECT_EQ (g.getNumDelays(), 64u);

    olv::OSCMessage negative ("/numdelays");
    negative.addInt (-3);
    EXPECT_FALSE (send (g, negative));
    EXPECT_EQ (g.getNumDelays(), 64u);

    olv::OSCMessage floatCount ("/numdelays");
    floatCount.addFloat (8.0f);
    EXPECT_FALSE (send (g, floatCount)); // a count must be an integer

    olv::OSCMessage eight ("/numdelays");
    eight.addInt (8);
    // An ASSERT, because the sums further down are worked out for eight delays.
    ASSERT_TRUE (send (g, eight));

    EXPECT_TRUE (send (g, message ("/minmax", { 30.0f, 50.0f, 0.7f })));
    EXPECT_FLOAT_EQ (g.getDistribution(), 0.7f);
    // When left out, the distribution goes back to 0.5 rather than staying at the 0.7 just set.
    EXPECT_TRUE (send (g, message ("/minmax", { 30.0f, 50.0f })));
    EXPECT_FLOAT_EQ (g.getDistribution(), 0.5f);

    EXPECT_TRUE (send (g, message ("/min", { 60.0f }))); // above the maximum: held at it
    EXPECT_FLOAT_EQ (g.getMinimum(), 50.0f);
    EXPECT_FLOAT_EQ (g.getMaximum(), 50.0f + Vort::delgenMinimumSpanMs);
    EXPECT_TRUE (send (g, message ("/max", { 0.0f }))); // raised to 1, then to the minimum
    EXPECT_FLOAT_EQ (g.getMaximum(), 50.0f + Vort::delgenMinimumSpanMs);

    // The minimum has to come down first: sent while it was still 50, a maximum of 30 would be
    // raised to it.
    EXPECT_TRUE (send (g, message ("/min", { 10.0f })));
    EXPECT_TRUE (send (g, message ("/max", { 30.0f })));
    EXPECT_TRUE (send (g, message ("/distr", { 0.95f })));
    EXPECT_FLOAT_EQ (g.getDistribution(), 0.9f);
    EXPECT_FLOAT_EQ (g.getDelays().front(), 10.0f);
    EXPECT_FLOAT_EQ (g.getDelays().back(), 30.0f);

    EXPECT_TRUE (send (g, message ("/minsum", { 20.0f, 240.0f, 0.95f })));
    EXPECT_FLOAT_EQ (g.getDistribution(), 0.95f);
    EXPECT_TRUE (send (g, message ("/minsum", { 20.0f, 240.0f })));
    EXPECT_FLOAT_EQ (g.getMaximum(), 40.0f);
    EXPECT_TRUE (send (g, message ("/sum", { 320.0f })));
    // The minimum of 20 and the distribution of 0.5 are kept: (320 / 8 - 20) / 0.5 + 20 = 60.
    EXPECT_FLOAT_EQ (g.getMaximum(), 60.0f);

    struct Refused { const char* name; olv::OSCMessage m; };
    const Refused refused[] = {
        { "unknown address", message ("/mean", { 1.0f }) },
        { "one number to /minmax", message ("/minmax", { 1.0f }) },
        { "four numbers to /minsum", message ("/minsum", { 1.0f, 2.0f, 3.0f, 4.0f }) },
        { "two numbers to /min", message ("/min", { 1.0f, 2.0f }) },
        { "NaN minimum", message ("/min", { std::nanf ("") }) },
        { "infinite sum", message ("/minsum", { 20.0f, INFINITY }) },
    };
    for (const Refused& r : refused)
    {
        SCOPED_TRACE (r.name);
        const olv::Vector<float> before = g.getDelays();
        EXPECT_FALSE (send (g, r.m));
        EXPECT_EQ (g.getDelays(), before);
    }
    // A string is not read as a number, even when it holds digits. It stands apart from the table
    // because the message helper adds floats only.
    olv::OSCMessage text ("/min");
    text.addString ("20");
    EXPECT_FALSE (send (g, text));
}

TEST (Delgen, StateHoldsFiveMessages)
{
    Delgen g (8);
    g.setMinSum (20.0f, 300.0f, 0.3f);
    olv::OSCMessage count ("/numdelays");
    count.addInt (6);
    int origin = 0;
    ASSERT_TRUE (g.processOscMessage (count, origin));

    // The count came after setMinSum, so the state must show six delays and a distribution reset
    // to 0.5, not 0.3.
    const olv::OSCBundle state = g.getState();
    const char* addresses[] = { "/numdelays", "/min", "/max", "/sum", "/distr" };
    ASSERT_EQ (state.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        ASSERT_TRUE (state.getElements()[i].isMessage());
        EXPECT_EQ (state.getElements()[i].getMessage().getAddressText(), addresses[i]);
    }
    const olv::OSCMessage& n = state.getElements()[0].getMessage();
    // The type matters, since /numdelays refuses a float when the state is sent back.
    EXPECT_EQ (n[0].getType(), 'i');
    EXPECT_EQ (n[0].getInt32Value(), 6);
    EXPECT_FLOAT_EQ (state.getElements()[4].getMessage()[0].getFloat(), 0.5f);
    EXPECT_FLOAT_EQ (state.getElements()[3].getMessage()[0].getFloat(), g.getSum());

}
