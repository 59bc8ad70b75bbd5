// reverb~: arrivals, the shelving design against scipy, messages and their
// texts, resizing and hostile sizes.

#include "LegacyFixture.h"

#include "platform/maxhost/MaxApi.h"

#define MAX4_NO_SHORT_NAMES
#include "externals/legacy/reverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
class Reverb4 : public LegacyTest
{
protected:
    t_reverb8* rec (t_object* x) { return reinterpret_cast<t_reverb8*> (x); }

    /** Feeds in1 with `in`, captures the four outputs over `frames` samples. */
    std::vector<std::vector<double>> render (t_object* x, const std::vector<double>& in, long frames)
    {
        maxhost::test::setSignalInput (x, 0, in);
        for (long k = 0; k < 4; ++k)
            maxhost::test::captureSignal (x, k);
        EXPECT_TRUE (maxhost::test::run (frames));
        std::vector<std::vector<double>> out;
        for (long k = 0; k < 4; ++k)
            out.push_back (maxhost::test::capturedSignal (x, k));
        return out;
    }

    // Index of the first sample that is not exactly zero, or -1 for silence. The exact test
    // catches an arrival however weak.
    static long firstNonZero (const std::vector<double>& v)
    {
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i] != 0.0)
                return static_cast<long> (i);
        return -1;
    }
};

TEST_F (Reverb4, SizesAndDefaults)
{
    t_object* x = make ("reverb~ 1000.");
    ASSERT_NE (x, nullptr);
    const t_reverb8* r = rec (x);
    // 1000 ms at 44100 Hz are 44100 samples. They need 690 vectors of 64 (689.06 rounded up), and
    // the line has one vector more: 691 * 64 = 44224.
    EXPECT_EQ (r->maxsamples, 44100);
    EXPECT_EQ (r->circvectors, 690);
    EXPECT_EQ (r->linelength, 44224);
    // The default delays are the maximum divided by 2, 4, 6 and so on up to 16: 1000 / 16 = 62.5
    // ms.
    const float delays[8] = { 500, 250, 1000.0f / 6, 125, 100, 1000.0f / 12, 1000.0f / 14, 62.5f };
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ (r->delay[i], delays[i]) << i;
    EXPECT_EQ (maxhost::getInletCount (x), 10);
    EXPECT_EQ (maxhost::getOutletCount (x), 4);
    const char* in9 = "list delays";
    EXPECT_EQ (maxhost::test::assist (x, 1, 0), "in1");
    EXPECT_EQ (maxhost::test::assist (x, 1, 7), "in8");
    EXPECT_EQ (maxhost::test::assist (x, 1, 8), in9);
    EXPECT_EQ (maxhost::test::assist (x, 1, 9), "list freq");
    EXPECT_EQ (maxhost::test::assist (x, 2, 3), "out4");
    EXPECT_EQ (maxhost::test::assist (x, 2, 4), "");
    const auto p = posts();
    EXPECT_EQ (std::count (p.begin(), p.end(), "Vort~: version 3.4.1 for Max/MSP - ORVEL"), 1);
    EXPECT_EQ (std::count (p.begin(), p.end(), "- Vort~ extern lib : reverb~ -"), 1);

    // No argument: one vector, silently; an int argument is invalid; a short
    // maximum is raised to one vector; a huge one is capped at 10 s.
    const struct
    {
        const char* box;
        long long samples;
        bool error;
    } cases[] = { { "reverb~", 64, false }, { "reverb~ 1000", 64, true }, { "reverb~ 0.5", 64, false },
                  { "reverb~ 1e9", 441000, false }, { "reverb~ foo", 64, true } };
    for (const auto& c : cases)
    {
        maxhost::test::clearRecords();
        t_object* y = make (c.box);
        ASSERT_NE (y, nullptr);
        EXPECT_EQ (rec (y)->maxsamples, c.samples) << c.box;
        // Compares the whole list of errors, so an accepted box must add none. A refused argument
        // still gives an object, with the one-vector size of 64.
        EXPECT_EQ (errors(), c.error ? std::vector<std::string> { "b4_reverb~: argument non valide" }
                                     : std::vector<std::string> {}) << c.box;
    }
}

TEST_F (Reverb4, ImpulseReachesTheOutputsAtTheShortLinesDelays)
{
    t_object* x = make ("reverb~ 1000.");
    ASSERT_NE (x, nullptr);
    ASSERT_TRUE (maxhost::sendText (x, 8, "list 1 1. 1. 1. 1. 1. 500."));
    const long t0 = 2000; // after the 1324-sample ramp
    std::vector<double> in (t0 + 1, 0.0);
    in[t0] = 1.0;
    const auto out = render (x, in, t0 + 4500);
    EXPECT_EQ (rec (x)->gain[0], 1.0f);
    const long delays[4] = { 4410, 3675, 3150, 2756 };   // lines 5 to 8
    const double ms[4] = { 100, 1000.0 / 12, 1000.0 / 14, 62.5 };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (firstNonZero (out[static_cast<size_t> (k)]), t0 + delays[k]) << k;
        // 0.353553 times the line's gain of -60 dB per second; float rounding.
        const double want = 0.353553 * std::pow (10.0, -0.06 * ms[k] / 20.0);
        EXPECT_NEAR (out[static_cast<size_t> (k)][static_cast<size_t> (t0 + delays[k])], want, 2e-6) << k;
    }
    // 100 ms at 60 dB per second lose 6 dB: 0.353553 * 10^-0.3 = 0.17720.
    EXPECT_NEAR (out[0][static_cast<size_t> (t0 + 4410)], 0.17720, 5e-6);
}

TEST_F (Reverb4, ShelvingDesignAgainstScipyBilinear)
{
    const auto rows = readFixture ("hlshelf2.txt");
    ASSERT_GE (rows.size(), 10u);
    for (const auto& r : rows)
    {
        // coef_hlshelf2 takes no rate argument, so the host's rate has to be set first. Columns 0
        // to 4 are its inputs, 5 is the rate and 6 to 10 are the five expected coefficients.
        maxhost::setSampleRate (r[5]);
        float fl = static_cast<float> (r[3]), fh = static_cast<float> (r[4]), c[5];
        coef_hlshelf2 (static_cast<float> (r[0]), static_cast<float> (r[1]), static_cast<float> (r[2]), &fl, &fh, c);
        for (int k = 0; k < 5; ++k)
            // Float sections of values of order 1: a few float roundings.
            EXPECT_NEAR (c[k], r[6 + static_cast<size_t> (k)], 1e-5) << r[0] << " " << r[3] << " " << k;
    }
    // Clamps written back: 22050 is still the stored bound.
    const struct
    {
        float fl, fh, wantFl, wantFh;
    } clamps[] = { { 10, 30000, 10, 22050 }, { 5000, 1000, 1000, 1000 }, { -5, 800, 0, 800 } };
    maxhost::setSampleRate (44100);
    // A high fh drops to 22050, an fl above fh comes down to fh rather than trading places with
    // it, and a negative fl becomes 0. The coefficients must stay finite even at fl = 0 and at fl
    // = fh.
    for (const auto& k : clamps)
    {
        float fl = k.fl, fh = k.fh, c[5];
        coef_hlshelf2 (-3, -6, -9, &fl, &fh, c);
        EXPECT_EQ (fl, k.wantFl);
        EXPECT_EQ (fh, k.wantFh);
        for (float v : c)
            EXPECT_TRUE (std::isfinite (v));
    }
}

TEST_F (Reverb4, MessagesAreCheckedAndTextsKept)
{
    t_object* x = make ("reverb~ 1000.");
    ASSERT_NE (x, nullptr);
    const std::string count = "\xA5reverb: delay message --> wrong number (7) ";
    const std::string type = "\xA5reverb: delay message --> wrong  type of argument (1 int 6 float)";
    const std::string ftype = "\xA5reverb: delay message --> wrong  type of argument (2 float)";
    const struct
    {
        long inlet;
        const char* text;
        std::string posted;
    } cases[] = {
        { 8, "list 1 1. 1. 1. 1. 1.", count },
        { 8, "list 1 1. 1. 1. 1. 1. 5. 6.", count },
        { 8, "list 1 1. 2 1. 1. 1. 5.", type },
        { 8, "list 1. 1. 2. 1. 1. 1. 5.", type },
        { 8, "list 0 1. 2. 1. 1. 1. 5.", type },
        { 8, "list 9 1. 2. 1. 1. 1. 5.", type },
        { 8, "list 2 1. 0. 1. 1. 1. 5.", type },
        { 8, "list 2 1. 2. -1. 1. 1. 5.", type },
        { 8, "list 2 nan 2. 1. 1. 1. 5.", type },
        { 8, "list 2 1. inf 1. 1. 1. 5.", type },
        { 9, "freq 100 200.", ftype },
        { 9, "freq nan 200.", ftype },
        { 9, "freq 100.", "\xA5reverb: freq message --> wrong number (2) " },
    };
    // A shallow copy taken before the messages. It serves for comparison alone and shows that a
    // rejected message leaves nothing half applied.
    const t_reverb8 before = *rec (x);
    for (const auto& c : cases)
    {
        maxhost::test::clearRecords();
        maxhost::sendText (x, c.inlet, c.text);
        EXPECT_EQ (posts(), std::vector<std::string> { c.posted }) << c.text;
    }
    const t_reverb8* r = rec (x);
    EXPECT_EQ (r->tr, before.tr);
    EXPECT_EQ (r->fl, before.fl);
    EXPECT_EQ (std::memcmp (r->delay, before.delay, sizeof r->delay), 0);
    EXPECT_EQ (std::memcmp (r->target, before.target, sizeof r->target), 0);
    EXPECT_EQ (std::memcmp (r->coef, before.coef, sizeof r->coef), 0);

    // Without a leading word the values go to the inlet's own message. Here fh is cut to 22050;
    // next, fl 5000 is lowered to the new fh of 1000.
    maxhost::sendText (x, 9, "1000. 30000.");
    EXPECT_EQ (r->fh, 22050.0f);
    maxhost::sendText (x, 9, "5000. 1000.");
    EXPECT_EQ (r->fl, 1000.0f);
    maxhost::sendText (x, 8, "3 0.5 2. 1. 1. 1. 40.");
    EXPECT_EQ (r->tr, 2.0f);
    EXPECT_EQ (r->delay[2], 40.0f);
    EXPECT_EQ (r->left[2], 1324);
}

TEST_F (Reverb4, ReallocOnceAfterARateChangeAndAFailedResize)
{
    t_object* x = make ("reverb~ 200.");
    ASSERT_NE (x, nullptr);
    ASSERT_TRUE (maxhost::startChain());
    maxhost::stopChain();
    const auto first = posts();
    EXPECT_EQ (std::count (first.begin(), first.end(), "realloc"), 0);
    maxhost::test::clearRecords();
    // The second start finds the rate unchanged, so "realloc" is posted once. 200 ms at 48000 Hz
    // are 9600 samples.
    maxhost::setSampleRate (48000);
    ASSERT_TRUE (maxhost::startChain());
    maxhost::stopChain();
    ASSERT_TRUE (maxhost::startChain());
    maxhost::stopChain();
    EXPECT_EQ (posts(), std::vector<std::string> { "realloc" });
    EXPECT_EQ (rec (x)->sr, 48000);
    EXPECT_EQ (rec (x)->maxsamples, 9600);

    // A failed resize changes nothing and leaves the object out of the chain.
    const float* line0 = rec (x)->line[0];
    maxhost::setSampleRate (32000);
    // Makes the resize fail. sr, maxsamples and the line pointer must all keep their old values,
    // so the record still describes the memory it holds.
    maxhost::test::failAllocation (1);
    maxhost::test::setSignalInput (x, 0, std::vector<double> (256, 0.5));
    maxhost::test::captureSignal (x, 0);
    ASSERT_TRUE (maxhost::test::run (256));
    maxhost::test::failAllocation (0);
    const auto failed = posts();
    EXPECT_EQ (std::count (failed.begin(), failed.end(), "realloc"), 2); // the resize was tried
    EXPECT_EQ (rec (x)->sr, 48000);
    EXPECT_EQ (rec (x)->maxsamples, 9600);
    EXPECT_EQ (rec (x)->line[0], line0);
    for (double v : maxhost::test::capturedSignal (x, 0))
        ASSERT_EQ (v, 0.0);
    // With allocation working again the next start retries the resize: 200 ms at 32000 Hz are 6400
    // samples.
    maxhost::stopChain();
    ASSERT_TRUE (maxhost::startChain());
    EXPECT_EQ (rec (x)->sr, 32000);
    EXPECT_EQ (rec (x)->maxsamples, 6400);
}

TEST_F (Reverb4, FailedCreationFreesEverything)
{
    // Moves the failure from one allocation to the next. createObject is called directly, since
    // make would report the expected null as a failure. An object that does come back must be
    // complete and is freed here.
    for (long n = 1; n <= 9; ++n)
    {
        maxhost::test::failAllocation (n);
        t_object* x = maxhost::createObject ("reverb~ 100.");
        maxhost::test::failAllocation (0);
        if (x == nullptr)
            continue;
        EXPECT_TRUE (rec (x)->allocated);
        object_free (x);
    }
}

TEST_F (Reverb4, StableAtLowRatesAndHostileSizes)
{
    std::vector<double> noise (3000);
    unsigned s = 1;
    for (double& v : noise)
        v = ((s = s * 1103515245u + 12345u) >> 8) / 8388608.0 - 1.0;
    for (double sr : { 11025.0, 22050.0, 32000.0 })
    {
        maxhost::test::reset();
        maxhost::test::setConsoleEcho (false);
        maxhost::setSampleRate (sr);
        t_object* x = make ("reverb~ 300.");
        // 22050 is above half of each of the three rates. The delays set next run from 33 to 124
        // ms, within the 300 ms maximum.
        maxhost::sendText (x, 9, "250. 22050.");
        for (int line = 1; line <= 8; ++line)
            maxhost::sendText (x, 8, "list " + std::to_string (line) + " 1. 0.5 1. 1. 0.5 " + std::to_string (20 + 13 * line) + ".");
        // Noise fills only the first 3000 samples, 0.27 s at 11025 Hz; the rest of the 4 s is
        // decay.
        const auto out = render (x, noise, static_cast<long> (sr * 4));
        for (const auto& o : out)
        {
            // Tr 0.5 s: the last second lies more than 300 dB below the first.
            double early = 0, late = 0;
            for (size_t i = 0; i < o.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (o[i])) << sr;
                if (i < static_cast<size_t> (sr))
                    early = std::max (early, std::fabs (o[i]));
                else if (i >= static_cast<size_t> (3 * sr))
                    late = std::max (late, std::fabs (o[i]));
            }
            // Without this a silent output would pass the decay check, where 1e-6 stands for 120
            // dB.
            EXPECT_GT (early, 0.01) << sr;
            EXPECT_LT (late, early * 1e-6) << sr;
        }
    }
    for (long vs : { 1L, 100L, 4096L })
    {
        maxhost::test::reset();
        maxhost::test::setConsoleEcho (false);
        maxhost::setVectorSize (vs);
        // With no argument the line holds one vector, a single sample at vector size 1. The
        // messages then ask for bad line numbers and for zero, negative and far too long delays;
        // whatever is done with them, the output must stay finite.
        t_object* x = make ("reverb~");
        for (const char* m : { "list 0 1. 1. 1. 1. 1. 5.", "list 9 1. 1. 1. 1. 1. 5.", "list 1 1. 1. 1. 1. 1. 0.",
                               "list 2 1. 1. 1. 1. 1. 5000.", "list 3 1. 1. 1. 1. 1. -4." })
            maxhost::sendText (x, 8, m);
        const auto out = render (x, noise, 3 * vs + 3000);
        for (const auto& o : out)
            for (double v : o)
                ASSERT_TRUE (std::isfinite (v)) << vs;
        maxhost::sendText (x, 8, "list 2 1. 1. 1. 1. 1. 0.001");
        ASSERT_TRUE (maxhost::test::run (2 * vs));
    }
}

TEST_F (Reverb4, DisabledSilencesAndClearsTheLinesOnce)
{
    t_object* x = make ("reverb~ 100.");
    maxhost::sendText (x, 8, "list 1 1. 1. 1. 1. 1. 50.");
    auto out = render (x, std::vector<double> (4000, 0.25), 4096);
    // Shows that the lines held sound, so the zeros found later come from the clearing.
    EXPECT_NE (out[0].back(), 0.0);
    reinterpret_cast<t_pxobject*> (x)->z_disabled = 1;
    ASSERT_TRUE (maxhost::test::run (128));
    EXPECT_EQ (rec (x)->running, 0);
    for (int i = 0; i < 8; ++i)
        for (long long k = 0; k < rec (x)->linelength; ++k)
            ASSERT_EQ (rec (x)->line[i][k], 0.0f);
    reinterpret_cast<t_pxobject*> (x)->z_disabled = 0;
    ASSERT_TRUE (maxhost::test::run (64));
    EXPECT_EQ (rec (x)->running, 1);
}
} // namespace
