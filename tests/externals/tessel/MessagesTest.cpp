// The messages of tessel~: list, reset, the six setters with their clamps,
// reset_transpo_shift, and numbers that are not finite.

#include "TesselFixture.h"

namespace
{
// These values are sent as float atoms, through sendFloat and atom_setfloat, not written as
// message text.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
} // namespace

// A list ends in one of four ways: it is ignored whole, it sets the frequency only, it sets both
// values, or it silences the partial and keeps the old frequency.
TEST_F (TesselHost, ListTable)
{
    // Partial 1 starts at 1000 Hz, amplitude 0.5, on a 4-partial object at
    // 44100 Hz (limit 22049 Hz).
    struct Case
    {
        const char* message;
        float frequencyHz, amplitude; // partial 1 afterwards
    };
    // Atom types matter here. A long in the frequency place drops the whole list, but a long in
    // the amplitude place drops only the amplitude. The valid range includes 0 Hz and excludes the
    // limit, so 22048.5 is taken while 22049.0 silences. When a frequency silences, the amplitude
    // sent with it is not used: 0.25 is given and 0.0 results.
    const Case cases[] = {
        { "list 0 500.0 0.25", 1000.0f, 0.5f },     // n below 1
        { "list 5 500.0 0.25", 1000.0f, 0.5f },     // n = P + 1
        { "list 1 500 0.25", 1000.0f, 0.5f },       // a long frequency
        { "list 1.0 500.0 0.25", 1000.0f, 0.5f },   // a float partial number
        { "list 1", 1000.0f, 0.5f },                // no frequency
        { "list 1 500.0", 500.0f, 0.5f },           // frequency only
        { "list 1 500.0 1", 500.0f, 0.5f },         // a long amplitude: frequency only
        { "list 1 500.0 0.25", 500.0f, 0.25f },
        { "list 1 500.0 0.0", 500.0f, 0.0f },       // amplitude 0 silences
        { "list 1 22049.0 0.25", 1000.0f, 0.0f },   // at the limit: silenced, frequency kept
        { "list 1 30000.0 0.25", 1000.0f, 0.0f },   // above the limit
        { "list 1 -5.0 0.25", 1000.0f, 0.0f },      // negative
        { "list 1 22048.5 0.25", 22048.5f, 0.25f }, // just below the limit
        { "list 1 0.0 0.25", 0.0f, 0.25f },         // 0 Hz is a frequency
    };
    for (const Case& c : cases)
    {
        // A new object for each row keeps a retuned or silenced partial from leaking into the next
        // row.
        t_tessel* x = make ("tessel~ 4");
        send (x, "list 1 1000.0 0.5");
        // The rows that expect no change mean something only if the starting list was really
        // applied.
        ASSERT_EQ (x->partials[0].amplitude, 0.5f);
        send (x, c.message);
        EXPECT_EQ (x->partials[0].frequencyHz, c.frequencyHz) << c.message;
        EXPECT_EQ (x->partials[0].amplitude, c.amplitude) << c.message;
        // The other partials must stay silent, so a message that lands on the wrong partial is
        // caught.
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ (x->partials[i].amplitude, 0.0f) << c.message;
        // A list that is ignored or silences posts no error, unlike a setter given a value that is
        // not finite.
        EXPECT_TRUE (errors().empty()) << c.message;
        object_free (ob (x));
    }
}

TEST_F (TesselHost, PhaseRestartsOnlyForASilentPartial)
{
    // 1000 Hz at 0.5 for one vector; then amplitude 0.25, either directly (the
    // phase goes on: the sine continues at n = 64) or after silencing (the
    // phase restarts: the sine starts again at n = 0).
    for (bool silenceFirst : { false, true })
    {
        t_tessel* x = make ("tessel~ 4");
        // 128 samples cover the two runs of 64 below.
        wire (x, 128);
        send (x, "list 1 1000.0 0.5");
        // One sample at 1000 Hz advances 1000 * 5000 / 44100 = 113.38 table points, so 64 samples
        // give 7256.2, or 2256.2 after the wrap at 5000. That is far from 0, which makes a
        // continued phase and a restarted one easy to tell apart.
        ASSERT_TRUE (maxhost::test::run (64));
        if (silenceFirst)
            send (x, "list 1 -1.0");
        // In the second case the -1.0 sent before has set the amplitude to 0 and kept the
        // frequency. It is that zero amplitude which makes this list restart the phase.
        send (x, "list 1 1000.0 0.25");
        ASSERT_TRUE (maxhost::test::run (64));
        const std::vector<double> y = out (x);
        ASSERT_EQ (y.size(), 128u);
        EXPECT_LE (maxError (y, sine (0.5, 1000.0, 64)), truncationBound (0.5));
        // The last argument of sine is the sample number it starts from, and the last argument of
        // maxError is the offset into y, here the start of the second run.
        const std::vector<double> expected = sine (0.25, 1000.0, 64, silenceFirst ? 0 : 64);
        EXPECT_LE (maxError (y, expected, 64), truncationBound (0.25)) << silenceFirst;
        // The two cases differ far beyond the bound at the boundary.
        const std::vector<double> other = sine (0.25, 1000.0, 8, silenceFirst ? 64 : 0);
        // Already at the first sample the two cases differ by about 0.25 * 0.30 = 0.075, since the
        // continued sine is not at zero there.
        EXPECT_GT (maxError (y, other, 64), 0.05) << silenceFirst;
        // The chain is stopped before the object it runs is freed.
        maxhost::stopChain();
        object_free (ob (x));
    }
}

TEST_F (TesselHost, SettersClampTheirValues)
{
    struct Case
    {
        const char* message;
        // A row fills either field alone or the pair lfoField and lfo; the unused pointers are
        // null, and the loop chooses by testing field.
        float t_tessel::*field;
        float t_tessel_lfo::*lfoField;
        t_tessel_lfo t_tessel::*lfo;
        float expected;
    };
    // Each depth has the range of the value it modulates, 120 semitones or 10000 Hz, and may be
    // negative. LFO frequencies stop at 0 below, but their upper ends differ: 10000 for
    // transposition and 1000 for shift. Setters also take a long, as "set_transpo 7" shows, where
    // list would ignore one as a frequency.
    const Case cases[] = {
        { "set_transpo 12.5", &t_tessel::transpositionSemitones, nullptr, nullptr, 12.5f },
        { "set_transpo 7", &t_tessel::transpositionSemitones, nullptr, nullptr, 7.0f },
        { "set_transpo 121.0", &t_tessel::transpositionSemitones, nullptr, nullptr, 120.0f },
        { "set_transpo -500.0", &t_tessel::transpositionSemitones, nullptr, nullptr, -120.0f },
        { "set_shift -1500.0", &t_tessel::shiftHz, nullptr, nullptr, -1500.0f },
        { "set_shift 20000.0", &t_tessel::shiftHz, nullptr, nullptr, 10000.0f },
        { "set_shift -20000.0", &t_tessel::shiftHz, nullptr, nullptr, -10000.0f },
        { "set_transpo_lfo_f 9999.0", nullptr, &t_tessel_lfo::frequencyHz, &t_tessel::transpositionLfo, 9999.0f },
        { "set_transpo_lfo_f 20000.0", nullptr, &t_tessel_lfo::frequencyHz, &t_tessel::transpositionLfo, 10000.0f },
        { "set_transpo_lfo_f -1.0", nullptr, &t_tessel_lfo::frequencyHz, &t_tessel::transpositionLfo, 0.0f },
        { "set_transpo_lfo_depth 200.0", nullptr, &t_tessel_lfo::depth, &t_tessel::transpositionLfo, 120.0f },
        { "set_transpo_lfo_depth -1.5", nullptr, &t_tessel_lfo::depth, &t_tessel::transpositionLfo, -1.5f },
        { "set_shift_lfo_f 999.0", nullptr, &t_tessel_lfo::frequencyHz, &t_tessel::shiftLfo, 999.0f },
        { "set_shift_lfo_f 1001.0", nullptr, &t_tessel_lfo::frequencyHz, &t_tessel::shiftLfo, 1000.0f },
        { "set_shift_lfo_f -3.0", nullptr, &t_tessel_lfo::frequencyHz, &t_tessel::shiftLfo, 0.0f },
        { "set_shift_lfo_depth 12000.0", nullptr, &t_tessel_lfo::depth, &t_tessel::shiftLfo, 10000.0f },
        { "set_shift_lfo_depth -12000.0", nullptr, &t_tessel_lfo::depth, &t_tessel::shiftLfo, -10000.0f },
    };
    // One object serves all rows. Every row expects a value different from the one its field held
    // before, so a message that did nothing would fail.
    t_tessel* x = make();
    for (const Case& c : cases)
    {
        send (x, c.message);
        // The inner member pointer selects the LFO within the object, the outer one the field
        // within that LFO.
        const float value = c.field != nullptr ? x->*c.field : (x->*c.lfo).*c.lfoField;
        EXPECT_EQ (value, c.expected) << c.message;
    }
    // Clamping is silent: a value out of range is not an error.
    EXPECT_TRUE (errors().empty());
}

TEST_F (TesselHost, ResetsKeepWhatTheyShould)
{
    t_tessel* x = make ("tessel~ 3");
    wire (x, 64);
    send (x, "list 1 1000.0 0.5");
    send (x, "list 3 300.0 0.2");
    // All six settings are moved off their defaults, so that a reset which missed one would show.
    for (const char* m : { "set_transpo 3.0", "set_shift 40.0", "set_transpo_lfo_f 7.0", "set_transpo_lfo_depth 2.0",
                           "set_shift_lfo_f 9.0", "set_shift_lfo_depth 30.0" })
        send (x, m);
    ASSERT_TRUE (maxhost::test::run (64));
    // With the chain stopped no phase can move, so the exact comparisons below test the messages
    // alone.
    maxhost::stopChain();
    const double phase1 = x->partials[0].phase, phase3 = x->partials[2].phase;
    const double lfoPhaseT = x->transpositionLfo.phase, lfoPhaseS = x->shiftLfo.phase;
    // If these phases were 0, the later checks that they are kept would pass even if a reset
    // cleared them.
    ASSERT_GT (phase1, 0.0);
    ASSERT_GT (lfoPhaseT, 0.0);

    // reset works on amplitudes only. The phase it keeps is not heard again, because a list to a
    // silent partial restarts it.
    send (x, "reset");
    EXPECT_EQ (x->partials[0].amplitude, 0.0f);
    EXPECT_EQ (x->partials[2].amplitude, 0.0f);
    EXPECT_EQ (x->partials[0].frequencyHz, 1000.0f);
    EXPECT_EQ (x->partials[2].frequencyHz, 300.0f);
    EXPECT_EQ (x->partials[0].phase, phase1);
    EXPECT_EQ (x->partials[2].phase, phase3);
    EXPECT_EQ (x->transpositionSemitones, 3.0f); // reset leaves the modulation alone

    // The LFO frequencies return to 5 Hz, their value at creation, not to 0. The LFO phases run on
    // from where they were.
    send (x, "reset_transpo_shift");
    EXPECT_EQ (x->transpositionSemitones, 0.0f);
    EXPECT_EQ (x->shiftHz, 0.0f);
    EXPECT_EQ (x->transpositionLfo.frequencyHz, 5.0f);
    EXPECT_EQ (x->shiftLfo.frequencyHz, 5.0f);
    EXPECT_EQ (x->transpositionLfo.depth, 0.0f);
    EXPECT_EQ (x->shiftLfo.depth, 0.0f);
    EXPECT_EQ (x->transpositionLfo.phase, lfoPhaseT);
    EXPECT_EQ (x->shiftLfo.phase, lfoPhaseS);
}

TEST_F (TesselHost, NonFiniteMessagesAreRefused)
{
    const char* const setters[] = { "set_transpo", "set_transpo_lfo_f", "set_transpo_lfo_depth",
                                    "set_shift", "set_shift_lfo_f", "set_shift_lfo_depth" };
    t_tessel* x = make ("tessel~ 4");
    // Six different values, so a setter that wrote to another's field would be noticed.
    for (const char* m : { "set_transpo 2.0", "set_transpo_lfo_f 3.0", "set_transpo_lfo_depth 4.0", "set_shift 5.0",
                           "set_shift_lfo_f 6.0", "set_shift_lfo_depth 7.0" })
        send (x, m);
    send (x, "list 1 1000.0 0.5");
    for (const char* s : setters)
        for (double v : { kNaN, kInf, -kInf })
        {
            // Cleared for each value, so that exactly one error can be required per message.
            maxhost::test::clearRecords();
            sendFloat (x, s, v);
            const std::vector<std::string> errs = errors();
            ASSERT_EQ (errs.size(), 1u) << s << " " << v;
            EXPECT_EQ (errs[0], std::string ("tessel~: ") + s + ": value must be finite");
        }
    // Checked once, after all 18 refusals (six setters, three values each): none may have left a
    // trace.
    EXPECT_EQ (x->transpositionSemitones, 2.0f);
    EXPECT_EQ (x->transpositionLfo.frequencyHz, 3.0f);
    EXPECT_EQ (x->transpositionLfo.depth, 4.0f);
    EXPECT_EQ (x->shiftHz, 5.0f);
    EXPECT_EQ (x->shiftLfo.frequencyHz, 6.0f);
    EXPECT_EQ (x->shiftLfo.depth, 7.0f);

    // list: a frequency or an amplitude that is not finite is ignored.
    for (double v : { kNaN, kInf, -kInf })
    {
        t_atom a[3];
        // The partial number has to be a long; as a float it would make the list ignored for a
        // different reason, and the test would prove nothing.
        atom_setlong (a, 1);
        atom_setfloat (a + 1, v);
        atom_setfloat (a + 2, 0.25);
        // The infinite values do not count as out of range here: the whole list is dropped, so
        // 0.25 is not applied and the partial is not silenced.
        maxhost::sendMessage (ob (x), 0, gensym ("list"), 3, a);
        EXPECT_EQ (x->partials[0].frequencyHz, 1000.0f) << v;
        EXPECT_EQ (x->partials[0].amplitude, 0.5f) << v;
        atom_setfloat (a + 1, 800.0);
        atom_setfloat (a + 2, v);
        // Now only the amplitude is bad, so the frequency still changes to 800 and the old
        // amplitude stays.
        maxhost::sendMessage (ob (x), 0, gensym ("list"), 3, a);
        EXPECT_EQ (x->partials[0].frequencyHz, 800.0f) << v;
        EXPECT_EQ (x->partials[0].amplitude, 0.5f) << v;
        EXPECT_TRUE (std::isfinite (x->partials[0].phase));
        // Puts 1000 Hz back for the next round without touching the amplitude, since the first
        // checks of each round expect 1000 and 0.5.
        send (x, "list 1 1000.0");
    }
}
