// dorvan1~: the equaliser against scipy and against the script's model of
// its crossfades, the gain ramp, forwarding, texts and a rate change.

#include "LegacyFixture.h"

#include "platform/maxhost/MaxApi.h"

#define MAX4_NO_SHORT_NAMES
#include "externals/legacy/dorvan1.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
class Dorvan1 : public LegacyTest
{
protected:
    t_hlshelfv* rec (t_object* x) { return reinterpret_cast<t_hlshelfv*> (x); }

    // Fixture rows hold the input in column 0 and the expected output in column 1.
    std::vector<double> column (const std::vector<std::vector<double>>& rows, size_t k)
    {
        std::vector<double> c;
        for (const auto& r : rows)
            c.push_back (r[k]);
        return c;
    }
};

TEST_F (Dorvan1, SteadyStateAgainstScipyLfilter)
{
    const auto rows = readFixture ("dorvan1-steady.txt");
    ASSERT_EQ (rows.size(), 5120u);
    t_object* x = make ("dorvan1~ 2.");
    ASSERT_NE (x, nullptr);
    // All four changes arrive before the first vector. Capital Gl and Gh take decibels, while the
    // creation argument 2. is a plain power gain.
    for (const char* m : { "Gl -6.", "Gh -12.", "fl 300.", "fh 5000." })
        ASSERT_TRUE (maxhost::sendText (x, 1, m));
    maxhost::test::setSignalInput (x, 0, column (rows, 0));
    maxhost::test::captureSignal (x, 0);
    ASSERT_TRUE (maxhost::test::run (5120));
    const auto out = maxhost::test::capturedSignal (x, 0);
    // The first 3000 samples are left out: they cover the ramp and the fade, 1324 samples each,
    // and the settling of the filters, which the tests below look at.
    for (size_t i = 3000; i < rows.size(); ++i)
        // Float storage of each output and of the filter states.
        ASSERT_NEAR (out[i], rows[i][1], 2e-6) << i;
}

TEST_F (Dorvan1, ThreeDesignsWithinAFadeFollowTheModel)
{
    const auto rows = readFixture ("dorvan1-fades.txt");
    ASSERT_EQ (rows.size(), 5120u);
    t_object* x = make ("dorvan1~");
    const auto in = column (rows, 0);
    maxhost::test::captureSignal (x, 0);
    maxhost::test::setSignalInput (x, 0, in);
    std::vector<double> out;
    // 80 vectors of 64 make the 5120 rows. The messages come 3 vectors, 192 samples, apart, well
    // inside a fade of 1324, so each later design meets an unfinished fade. They alternate between
    // the inlets, as both accept them.
    for (long v = 0; v < 80; ++v)
    {
        if (v == 30)
            maxhost::sendText (x, 1, "Gl -6.");
        if (v == 33)
            maxhost::sendText (x, 0, "Gh -12.");
        if (v == 36)
            maxhost::sendText (x, 1, "fl 1000.");
        ASSERT_TRUE (maxhost::test::run (64));
    }
    out = maxhost::test::capturedSignal (x, 0);
    ASSERT_EQ (out.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_NEAR (out[i], rows[i][1], 2e-6) << i; // the same float operations, libm aside
}

TEST_F (Dorvan1, GainRampReachesItsTargetIn1324Samples)
{
    t_object* x = make ("dorvan1~");
    maxhost::test::setSignalInput (x, 0, std::vector<double> (6000, 1.0));
    maxhost::test::captureSignal (x, 0);
    // 1984 is 31 vectors of 64, so the new gain starts exactly at sample 1984. Gains are powers:
    // 4. means an amplitude of sqrt(4) = 2, and the input of 1.0 shows it directly.
    ASSERT_TRUE (maxhost::test::run (1984)); // the creation ramp and fade are over
    maxhost::sendText (x, 0, "4.");
    ASSERT_TRUE (maxhost::test::run (2048));
    const auto out = maxhost::test::capturedSignal (x, 0);
    EXPECT_EQ (out[1983], 1.0);
    // The 1324th sample holds the ramp's sum of float steps; the target
    // follows exactly.
    EXPECT_GT (out[1984 + 1322], 1.99);
    EXPECT_NEAR (out[1984 + 1323], 2.0, 1e-4);
    for (size_t i = 1984 + 1324; i < out.size(); ++i)
        ASSERT_EQ (out[i], 2.0) << i;
    // -6 dB is stored as the power 10^-0.6 = 0.251; the amplitude target is its square root,
    // 10^-0.3 = 0.501, looked at after one vector has run.
    maxhost::sendText (x, 0, "G0 -6.");
    EXPECT_DOUBLE_EQ (rec (x)->g0, std::pow (10.0, -0.6));
    ASSERT_TRUE (maxhost::test::run (64));
    EXPECT_FLOAT_EQ (rec (x)->amptarget, static_cast<float> (std::pow (10.0, -0.3)));
}

TEST_F (Dorvan1, MessagesTextsAndForwarding)
{
    t_object* x = make ("dorvan1~ 3.");
    const auto p = posts();
    EXPECT_EQ (std::count (p.begin(), p.end(), "- Vort~ extern lib : dorvan1~ -"), 1);
    EXPECT_EQ (maxhost::getInletCount (x), 2);
    EXPECT_EQ (maxhost::getOutletCount (x), 2);
    EXPECT_TRUE (maxhost::isSignalOutlet (x, 0));
    EXPECT_EQ (maxhost::test::assist (x, 1, 0), "Input signal");
    EXPECT_EQ (maxhost::test::assist (x, 1, 1), "control (g0,gl,gm,gh,fl,fh,bang)");
    EXPECT_EQ (maxhost::test::assist (x, 2, 0), "Output signal");
    EXPECT_EQ (maxhost::test::assist (x, 2, 1), "forward");

    maxhost::test::clearRecords();
    maxhost::sendText (x, 1, "g0 4.");
    EXPECT_EQ (posts(), std::vector<std::string> { " m\x8Ethode gO:4.000000" });
    // Lower-case selectors take a linear gain, which gl stores in dB: 10 * log10(2) = 3.0103. Zero
    // has no logarithm, so gm 0. stores the floor of -120.
    maxhost::sendText (x, 1, "gl 2.");
    EXPECT_NEAR (rec (x)->gl, 3.0103, 1e-4);
    maxhost::sendText (x, 1, "gm 0.");
    EXPECT_EQ (rec (x)->gm, -120.0);
    maxhost::sendText (x, 1, "fh 30000.");
    EXPECT_EQ (rec (x)->fh, 22050.0);
    // fl 5000 is accepted under fh 22050; fh 1000 then falls below fl, and the two trade places
    // instead of one being clamped.
    maxhost::sendText (x, 1, "fl 5000.");
    maxhost::sendText (x, 1, "fh 1000.");
    EXPECT_EQ (rec (x)->fl, 1000.0);
    EXPECT_EQ (rec (x)->fh, 5000.0);
    // bang goes back to the creation gain of 3. and to the default band gains and frequencies.
    maxhost::sendText (x, 1, "bang");
    EXPECT_EQ (rec (x)->g0, 3.0);
    EXPECT_EQ (rec (x)->gl, 0.0);
    EXPECT_EQ (rec (x)->fh, 8000.0);

    maxhost::test::clearRecords();
    // Five selectors by two values give ten errors; 1e30 to Gh, finite but out of range, gives the
    // eleventh. Rejected values leave the record alone.
    const double bad[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() };
    for (const char* sel : { "gl", "Gm", "fh", "G0", "float" })
        for (double v : bad)
        {
            t_atom a;
            atom_setfloat (&a, v);
            maxhost::sendMessage (x, 1, gensym (sel), 1, &a);
        }
    t_atom big;
    atom_setfloat (&big, 1e30);
    maxhost::sendMessage (x, 1, gensym ("Gh"), 1, &big);
    const auto e = errors();
    ASSERT_EQ (e.size(), 11u);
    EXPECT_EQ (e[0], "dorvan1~: bad value for gl");
    EXPECT_EQ (e[10], "dorvan1~: bad value for Gh");
    EXPECT_EQ (rec (x)->gh, 0.0);
    EXPECT_EQ (rec (x)->g0, 3.0);

    maxhost::test::clearRecords();
    // Unknown selectors leave by the second outlet with their arguments, from whichever inlet they
    // came in.
    maxhost::sendText (x, 1, "offset 1 2 3");
    maxhost::sendText (x, 0, "DISPLAY on 2.5");
    const auto m = maxhost::test::outletMessages();
    ASSERT_EQ (m.size(), 2u);
    EXPECT_EQ (m[0].outlet, 1);
    EXPECT_EQ (m[0].selector, "offset");
    EXPECT_EQ (m[0].atoms.size(), 3u);
    EXPECT_EQ (m[1].selector, "DISPLAY");
    EXPECT_EQ (m[1].atoms[1].a_w.w_float, 2.5);

    maxhost::test::clearRecords();
    // An int or a symbol draws the error, yet the object is still made: make checks for that.
    make ("dorvan1~ 2");
    make ("dorvan1~ foo");
    EXPECT_EQ (errors(), (std::vector<std::string> { " argument non valide (float)", " argument non valide (float)" }));
}

TEST_F (Dorvan1, KeepsTheCreationRateAfterARateChange)
{
    t_object* x = make ("dorvan1~");
    maxhost::sendText (x, 1, "Gh -20.");
    maxhost::sendText (x, 1, "fh 21000.");
    ASSERT_TRUE (maxhost::setSampleRate (96000));
    // A fixed seed repeats the same noise; the shift leaves 24 bits, which the division by 2^23
    // and the offset map to -1 up to just below 1.
    std::vector<double> noise (20000);
    unsigned s = 7;
    for (double& v : noise)
        v = ((s = s * 1103515245u + 12345u) >> 8) / 8388608.0 - 1.0;
    maxhost::test::setSignalInput (x, 0, noise);
    maxhost::test::captureSignal (x, 0);
    ASSERT_TRUE (maxhost::test::run (20000));
    EXPECT_EQ (rec (x)->sr, 44100.0f);
    EXPECT_EQ (rec (x)->fadeleft, 0);
    maxhost::sendText (x, 1, "Gm -3.");
    ASSERT_TRUE (maxhost::test::run (64));
    EXPECT_EQ (rec (x)->fadeleft, 1324 - 64); // the fade of the creation rate
    for (double v : maxhost::test::capturedSignal (x, 0))
        ASSERT_TRUE (std::isfinite (v) && std::fabs (v) < 4.0);
    for (long vs : { 1L, 4096L })
    {
        // Lengths such as 2 * 4096 + 7 = 8199 are not whole vectors.
        ASSERT_TRUE (maxhost::setVectorSize (vs));
        ASSERT_TRUE (maxhost::test::run (2 * vs + 7));
    }
}

TEST_F (Dorvan1, DisabledSilencesOnce)
{
    t_object* x = make ("dorvan1~");
    maxhost::test::setSignalInput (x, 0, std::vector<double> (4000, 0.5));
    maxhost::test::captureSignal (x, 0);
    ASSERT_TRUE (maxhost::test::run (2048));
    // Sample 2048 is the first of the two vectors run while disabled; the filter memory y1 is
    // cleared as well.
    reinterpret_cast<t_pxobject*> (x)->z_disabled = 1;
    ASSERT_TRUE (maxhost::test::run (128));
    EXPECT_EQ (rec (x)->running, 0);
    EXPECT_EQ (rec (x)->sa.y1, 0.0f);
    const auto out = maxhost::test::capturedSignal (x, 0);
    EXPECT_EQ (out[2048], 0.0);
}
} // namespace
