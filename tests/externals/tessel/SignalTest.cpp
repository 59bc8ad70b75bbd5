// The signal side of tessel~: perform against closed-form sines, the volume
// cord, the disabled flag, phases across vectors, modulo reductions far past
// one table length, inputs that are not finite, vector sizes, the refused
// vector size and in-place buffers.

#include "TesselFixture.h"

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
} // namespace

TEST_F (TesselHost, AListBeforeTheFirstDspStartSounds)
{
    t_tessel* x = make ("tessel~ 4");
    send (x, "list 1 1000.0 0.5"); // no chain has run yet
    wire (x, 256);
    ASSERT_TRUE (maxhost::test::run (256));
    EXPECT_LE (maxError (out (x), sine (0.5, 1000.0, 256)), truncationBound (0.5));
}

TEST_F (TesselHost, RoundRobinFromTheHighestPartialDown)
{
    // Sounding partials 9, 5 and 2 (in that order) on two outlets: 9 and 2 on
    // outlet 1, 5 on outlet 2. The frequencies are whole cycles per 441
    // samples, so each outlet is a sum of closed-form sines.
    t_tessel* x = make ("tessel~ 10 2");
    send (x, "list 2 200.0 0.1");
    send (x, "list 5 500.0 0.2");
    send (x, "list 9 900.0 0.3");
    wire (x, 441);
    ASSERT_TRUE (maxhost::test::run (441));
    std::vector<double> expected1 = sine (0.3, 900.0, 441);
    const std::vector<double> two = sine (0.1, 200.0, 441);
    for (size_t i = 0; i < expected1.size(); ++i)
        expected1[i] += two[i];
    EXPECT_LE (maxError (out (x, 0), expected1), truncationBound (0.4));
    EXPECT_LE (maxError (out (x, 1), sine (0.2, 500.0, 441)), truncationBound (0.2));
}

TEST_F (TesselHost, PhasesCarryAcrossVectorsAndDspRestarts)
{
    t_tessel* x = make ("tessel~ 4");
    send (x, "list 1 1234.5 0.5");
    wire (x, 640);
    ASSERT_TRUE (maxhost::test::run (320));
    maxhost::stopChain(); // a DSP restart keeps the phase
    ASSERT_TRUE (maxhost::test::run (320));
    EXPECT_LE (maxError (out (x), sine (0.5, 1234.5, 640)), truncationBound (0.5));
}

TEST_F (TesselHost, NoVolumeCordNoSound)
{
    t_tessel* x = make ("tessel~ 4 2");
    send (x, "list 1 1000.0 0.5");
    send (x, "list 2 700.0 0.5");
    for (long j = 0; j < 2; ++j)
        maxhost::test::captureSignal (ob (x), j);
    ASSERT_TRUE (maxhost::test::run (256));
    for (long j = 0; j < 2; ++j)
    {
        const std::vector<double> y = out (x, j);
        ASSERT_EQ (y.size(), 256u);
        for (double v : y)
            ASSERT_EQ (v, 0.0) << j;
    }
    EXPECT_EQ (x->partials[0].phase, 0.0); // nothing ran
}

TEST_F (TesselHost, DisabledStandsStill)
{
    // x sounds one partial; w also runs a transposition LFO. Both are
    // disabled for the second vector.
    t_tessel* x = make ("tessel~ 4");
    t_tessel* w = make ("tessel~ 4");
    send (x, "list 1 1000.0 0.5");
    send (w, "list 1 1000.0 0.5");
    send (w, "set_transpo_lfo_depth 1.0");
    wire (x, 192);
    wire (w, 192);
    ASSERT_TRUE (maxhost::test::run (64));
    const double phase = x->partials[0].phase, lfoPhase = w->transpositionLfo.phase;
    ASSERT_GT (lfoPhase, 0.0);
    x->ob.z_disabled = 1;
    w->ob.z_disabled = 1;
    ASSERT_TRUE (maxhost::test::run (64));
    EXPECT_EQ (x->partials[0].phase, phase);
    EXPECT_EQ (w->transpositionLfo.phase, lfoPhase);
    std::vector<double> y = out (x);
    ASSERT_EQ (y.size(), 128u);
    // The outlet was not written: it still holds the previous vector.
    for (size_t i = 0; i < 64; ++i)
        ASSERT_EQ (y[64 + i], y[i]) << i;
    x->ob.z_disabled = 0;
    w->ob.z_disabled = 0;
    ASSERT_TRUE (maxhost::test::run (64));
    // Resumes where it stopped: the sine goes on at n = 64.
    y = out (x);
    ASSERT_EQ (y.size(), 192u);
    EXPECT_LE (maxError (y, sine (0.5, 1000.0, 64, 64), 128), truncationBound (0.5));
    EXPECT_NE (w->transpositionLfo.phase, lfoPhase);
}

TEST_F (TesselHost, ReductionsAreTrueModulos)
{
    // +120 semitones: 1000 Hz becomes 1024000 Hz, 116099 table points per
    // sample; sampled at 44100 Hz that is 9700 Hz.
    t_tessel* x = make ("tessel~ 4");
    send (x, "list 1 1000.0 0.5");
    send (x, "set_transpo 120.0");
    wire (x, 441);
    ASSERT_TRUE (maxhost::test::run (441));
    EXPECT_LE (maxError (out (x), sine (0.5, 1024000.0, 441)), truncationBound (0.5));
    for (const t_tessel_partial& p : x->partials)
        EXPECT_TRUE (p.phase >= 0.0 && p.phase < 5000.0);

    // A 10 kHz LFO advances 72562.36 points per 64-sample vector: after one
    // vector its phase is that modulo 5000.
    maxhost::stopChain();
    t_tessel* y = make ("tessel~ 4");
    send (y, "set_transpo_lfo_f 10000.0");
    send (y, "set_transpo_lfo_depth 1.0");
    wire (y, 64);
    ASSERT_TRUE (maxhost::test::run (64));
    EXPECT_NEAR (y->transpositionLfo.phase, std::fmod (10000.0 * 64.0 * 5000.0 / kSr, 5000.0), 1e-6);
}

TEST_F (TesselHost, NonFiniteInputsLeaveFiniteOutput)
{
    struct Case
    {
        const char* name;
        double transposition, shift; // samples into inlets 2 and 3
        double wildPhase;            // written into partial 2's phase first
    };
    const Case cases[] = {
        { "nan inlets", kNaN, kNaN, 0.0 },
        { "inf inlets", kInf, -kInf, 0.0 },
        { "huge inlets", 1e300, -1e300, 0.0 },
        { "nan phase", 0.0, 0.0, kNaN },
        { "inf phase", 0.0, 0.0, kInf },
        { "negative phase", 0.0, 0.0, -7.25 },
        { "huge phase", 0.0, 0.0, 1e300 },
    };
    for (const Case& c : cases)
    {
        t_tessel* x = make ("tessel~ 4 2");
        send (x, "list 1 1000.0 0.5");
        send (x, "list 2 500.0 0.5");
        send (x, "set_transpo 120.0");
        send (x, "set_transpo_lfo_depth 120.0");
        send (x, "set_shift_lfo_depth 10000.0");
        x->partials[1].phase = c.wildPhase;
        wire (x, 256);
        maxhost::test::setSignalInput (ob (x), 1, std::vector<double> (256, c.transposition));
        maxhost::test::setSignalInput (ob (x), 2, std::vector<double> (256, c.shift));
        ASSERT_TRUE (maxhost::test::run (256)) << c.name;
        for (long j = 0; j < 2; ++j)
        {
            const std::vector<double> y = out (x, j);
            ASSERT_EQ (y.size(), 256u) << c.name;
            EXPECT_TRUE (allFinite (y)) << c.name << " outlet " << j;
            for (double v : y)
                ASSERT_LE (std::fabs (v), 1.0) << c.name;
        }
        for (const t_tessel_partial& p : x->partials)
            EXPECT_TRUE (p.phase >= 0.0 && p.phase < 5000.0) << c.name;
        maxhost::stopChain();
        object_free (ob (x));
    }
}

TEST_F (TesselHost, NonFiniteInletSampleCountsAsZero)
{
    // Inlet 2 carries NaN in its first sample: the vector is the same as with
    // no transposition at all.
    t_tessel* x = make ("tessel~ 4");
    send (x, "list 1 1000.0 0.5");
    wire (x, 64);
    maxhost::test::setSignalInput (ob (x), 1, std::vector<double> (64, kNaN));
    ASSERT_TRUE (maxhost::test::run (64));
    EXPECT_LE (maxError (out (x), sine (0.5, 1000.0, 64)), truncationBound (0.5));
}

TEST_F (TesselHost, EveryVectorSizeStaysInItsBuffers)
{
    // 100 partials over 8 outlets; partial 100 (the first dealt) alone on
    // outlet 1 would need M = 100: instead every partial but 100, 92, 84...
    // is silent, so outlet 1 carries partial 100 and outlet 2 partial 99.
    for (long vs : { 1L, 64L, 100L, 4096L })
    {
        ASSERT_TRUE (maxhost::setVectorSize (vs));
        t_tessel* x = make ("tessel~ 100 8");
        for (int n = 1; n <= 100; ++n)
            send (x, "list " + std::to_string (n) + " " + std::to_string (50.0 + 100.0 * n) + " 0.01");
        send (x, "list 100 1000.0 0.5");
        const long samples = 8192;
        wire (x, samples);
        ASSERT_TRUE (maxhost::test::run (samples)) << vs;
        const long total = ((samples + vs - 1) / vs) * vs;
        for (long j = 0; j < 8; ++j)
        {
            const std::vector<double> y = out (x, j);
            ASSERT_EQ (static_cast<long> (y.size()), total) << vs;
            EXPECT_TRUE (allFinite (y)) << vs;
            for (double v : y)
                ASSERT_LE (std::fabs (v), 0.5 + 13 * 0.01 + 1e-6) << vs << " outlet " << j;
        }
        // Outlet 1 holds partials 100, 92, 84, ..., 4 (13 of them).
        std::vector<double> expected = sine (0.5, 1000.0, samples);
        for (int n = 92; n >= 1; n -= 8)
        {
            const std::vector<double> s = sine (0.01, 50.0 + 100.0 * n, samples);
            for (size_t i = 0; i < expected.size(); ++i)
                expected[i] += s[i];
        }
        EXPECT_LE (maxError (out (x, 0), expected), truncationBound (0.5 + 12 * 0.01)) << vs;
        maxhost::test::reset();
        maxhost::test::setConsoleEcho (false);
    }
}

TEST_F (TesselHost, RefusesAVectorLargerThanItsAccumulators)
{
    t_tessel* x = make ("tessel~ 4");
    short count[4] = { 1, 1, 1, 1 };
    tessel_dsp64 (x, nullptr, count, 96000.0, 8192, 0);
    const std::vector<std::string> errs = errors();
    ASSERT_EQ (errs.size(), 1u);
    EXPECT_EQ (errs[0], "tessel~: vector size must be at most 4096");
    EXPECT_TRUE (maxhost::test::consoleTexts (Kind::Bug).empty()); // no dsp_add64 tried
    EXPECT_EQ (x->sampleRateHz, kSr);
    EXPECT_EQ (x->transpositionConnected, 0);
}

TEST_F (TesselHost, InPlaceBuffersGiveTheSameOutput)
{
    // Three outlets, a volume ramp, a transposition signal: the outlets are
    // the same bit for bit whether inlet n and outlet n share a buffer or not.
    std::vector<std::vector<double>> runs[2];
    for (int aliasing = 0; aliasing < 2; ++aliasing)
    {
        maxhost::setInPlaceAliasing (aliasing == 1);
        t_tessel* x = make ("tessel~ 6 3");
        for (int n = 1; n <= 6; ++n)
            send (x, "list " + std::to_string (n) + " " + std::to_string (300.0 * n) + " 0.1");
        std::vector<double> ramp (1024);
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = static_cast<double> (i) / 1024.0;
        maxhost::test::setSignalInput (ob (x), 0, ramp);
        maxhost::test::setSignalInput (ob (x), 1, std::vector<double> (1024, 3.0));
        maxhost::test::setSignalInput (ob (x), 2, std::vector<double> (1024, -40.0));
        for (long j = 0; j < 3; ++j)
            maxhost::test::captureSignal (ob (x), j);
        ASSERT_TRUE (maxhost::test::run (1024));
        for (long j = 0; j < 3; ++j)
            runs[aliasing].push_back (out (x, j));
        maxhost::stopChain();
        object_free (ob (x));
    }
    for (size_t j = 0; j < 3; ++j)
    {
        ASSERT_EQ (runs[0][j].size(), 1024u);
        EXPECT_EQ (runs[0][j], runs[1][j]) << "outlet " << j;
        EXPECT_GT (std::fabs (runs[0][j][1000]) + std::fabs (runs[0][j][999]), 0.0);
    }
}
