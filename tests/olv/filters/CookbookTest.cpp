/*
 * Checks the biquad designs of BiquadCookbook and HLShelfParameters against CSV fixtures, closed
 * formulas and stability limits. Coefficients are compared directly and also as levels in dB, once
 * through an independent reference biquad and once through the cookbook's own response terms. For
 * the cookbook the order is to set the fields, call update() and then read the results; a refused
 * update() must leave the earlier results in place. The shelf tests add clipping,
 * locale-independent text and OSC messages, and the last tests measure pole radii with crossovers
 * far outside the usable band.
 */
#include "dsp/dsp/filters/BiquadCookbook.h"
#include "dsp/dsp/filters/HLShelfParameters.h"
#include "dsp/osc/OscMessage.h"
#include "tests/olv/filters/FixtureCsv.h"
#include "tests/olv/support/ReferenceFilters.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <cmath>
#include <complex>

namespace
{
using olv::BiquadCoefficients;
using olv::BiquadCookbook;
using olv::HLShelfParameters;

// Also fixes the row width of the fixtures: 11 + 10 = 21 columns in cookbook.csv and 13 + 10 = 23
// in shelf.csv.
constexpr int kNumFractions = 10;
// Fractions of the sample rate, up to 0.5, the Nyquist frequency. The level columns of both
// fixtures follow this order, so a change here needs new fixture data.
const double kFractions[kNumFractions] = { 0.0, 0.0005, 0.002, 0.01, 0.03, 0.1, 0.2, 0.3, 0.4, 0.5 };
constexpr double kDbTol = 1e-4; // float32 shelf sections, double cookbook

// Takes omega in radians per sample. The floor of 1e-300 turns an exact zero of the response into
// -6000 dB instead of minus infinity.
double magnitudeDb (const BiquadCoefficients& s, double omega)
{
    olvtest::ReferenceBiquad r (s.b0, s.b1, s.b2, s.a0, s.a1, s.a2);
    return 20.0 * std::log10 (std::max (std::abs (r.response (omega)), 1e-300));
}

/** The magnitude from the response terms, evaluated as the panel does. */
double termsDb (const BiquadCookbook& c, double f)
{
    // Numerator and denominator are quadratics in x: entries 2, 3 and 0 hold the constant, linear
    // and square terms of the numerator, entries 4, 5 and 1 those of the denominator.
    const double* t = c.responseTerms;
    // x = 4 sin^2 (pi f / fs) equals 2 (1 - cos w). It is 0 at 0 Hz, where t[2] / t[4] alone sets
    // the level, and 4 at the Nyquist frequency.
    const double s = std::sin (c.piOverRate * f);
    const double x = 4.0 * s * s;
    const double num = t[2] - x * t[3] + x * x * t[0];
    const double den = t[4] - x * t[5] + x * x * t[1];
    // The spacing of doubles at 1, used as a floor of about -156.5 dB so that neither logarithm
    // meets zero or a negative rounding result. The terms are squared magnitudes, hence 10 log10
    // and not 20.
    const double fl = 2.220446049250313e-16;
    return 10.0 * std::log10 (std::max (num, fl)) - 10.0 * std::log10 (std::max (den, fl));
}

// Sets the rate together with both factors derived from it. They are separate fields: with
// sampleRate alone changed, termsDb would still evaluate at the old rate through piOverRate.
void setRate (BiquadCookbook& c, double fs)
{
    c.sampleRate = fs;
    c.twoPiOverRate = 2.0 * M_PI / fs;
    c.piOverRate = M_PI / fs;
}

TEST (Cookbook, MatchesIndependentDesigns)
{
    const auto rows = olvtest::readCsvRows (olvtest::filterFixturePath ("cookbook.csv"));
    // An empty fixture would let the loop pass without a single check.
    ASSERT_GE (rows.size(), 15u);
    for (const auto& row : rows)
    {
        // Columns: 0 type, 1 sample rate, 2 frequency, 3 q, 4 gain in dB, 5 to 10 the coefficients
        // b0 to a2, 11 to 20 the levels at kFractions.
        ASSERT_EQ (row.size(), 11u + kNumFractions);
        // The fixture stores the type as a number, so it depends on the numeric values of the
        // enumerators.
        const auto type = static_cast<BiquadCookbook::Type> (int (row[0]));
        BiquadCookbook c (&type);
        setRate (c, row[1]);
        c.frequency = row[2];
        c.q = row[3];
        c.gainDb = row[4];
        ASSERT_TRUE (c.update());
        const double got[6] = { c.coefficients.b0, c.coefficients.b1, c.coefficients.b2,
                                c.coefficients.a0, c.coefficients.a1, c.coefficients.a2 };
        // The tolerance is absolute for coefficients up to 1 and relative above that.
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR (got[i], row[5 + i], 1e-9 * std::max (1.0, std::fabs (row[5 + i])))
                << "type " << type << " f " << row[2] << " coefficient " << i;
        for (int k = 0; k < kNumFractions; ++k)
        {
            const double f = kFractions[k] * row[1];
            const double expected = row[11 + k];
            if (expected < -200.0)
                continue; // a zero of the section
            // The same frequency in two units: radians per sample for the reference biquad, Hz for
            // the response terms.
            EXPECT_NEAR (magnitudeDb (c.coefficients, 2.0 * M_PI * kFractions[k]), expected, kDbTol)
                << "type " << type << " at " << f;
            // The tolerance grows with the level: at -80 dB it is 80 x 1e-6 + 1e-7 = 8.01e-5 dB.
            EXPECT_NEAR (termsDb (c, f), expected, 1e-6 * std::max (1.0, std::fabs (expected)) + 1e-7)
                << "terms, type " << type << " at " << f;
        }
    }
}

TEST (Cookbook, ClosedFormsAndDefaults)
{
    const auto lp = BiquadCookbook::lowpass;
    BiquadCookbook c (&lp);
    EXPECT_EQ (c.sampleRate, 44100.0);
    EXPECT_DOUBLE_EQ (c.piOverRate, M_PI / 44100.0);
    c.q = 0.7071;
    ASSERT_TRUE (c.update());
    // Gain 1 at 0 Hz: both coefficient sums equal 2 (1 - cos w0).
    const double twoOneMinusCos = 2.0 * (1.0 - std::cos (2.0 * M_PI / 44100.0 * 1000.0));
    // The frequency is left unset, so this also pins its default of 1000 Hz. Both sums come to
    // about 0.02027.
    const auto& k = c.coefficients;
    EXPECT_NEAR (k.b0 + k.b1 + k.b2, twoOneMinusCos, 1e-12);
    EXPECT_NEAR (k.a0 + k.a1 + k.a2, twoOneMinusCos, 1e-12);
    EXPECT_NE (k.a0, 1.0); // stored unnormalised

    const auto g = BiquadCookbook::gain;
    BiquadCookbook gain (&g);
    // -6 dB is a factor of 10^(-6/20), about 0.501, held in b0 with a0 at exactly 1.
    gain.gainDb = -6;
    ASSERT_TRUE (gain.update());
    EXPECT_DOUBLE_EQ (gain.coefficients.b0, std::pow (10.0, -6.0 / 20.0));
    EXPECT_EQ (gain.coefficients.a0, 1.0);

    const auto other = static_cast<BiquadCookbook::Type> (11);
    // There is no update() call here: for type value 11 the constructor alone must leave a gain of
    // 1.
    BiquadCookbook identity (&other);
    EXPECT_TRUE (identity.coefficients.isGain());
    EXPECT_EQ (identity.coefficients.b0, 1.0);
    EXPECT_EQ (identity.coefficients.a0, 1.0);

    // A new peak at 0 dB is flat although a0 = 1 + alpha is not 1.
    const auto p = BiquadCookbook::peak;
    // The constructor has already computed the section from the defaults, so coefficients and
    // response terms can be read without update().
    BiquadCookbook flat (&p);
    EXPECT_GT (flat.coefficients.a0, 1.0);
    for (double f : { 20.0, 1000.0, 15000.0 })
        EXPECT_NEAR (termsDb (flat, f), 0.0, 1e-9);

    // Steep shelf slopes keep a real root (the absolute value).
    const auto ls = BiquadCookbook::lowshelf;
    BiquadCookbook steep (&ls);
    steep.gainDb = 1;
    steep.q = 20;
    ASSERT_TRUE (steep.update());
    EXPECT_TRUE (steep.coefficients.isFinite());
}

TEST (Cookbook, RefusesBadFields)
{
    struct Case
    {
        const char* name;
        void (*spoil) (BiquadCookbook&);
    };
    // The lambdas capture nothing and so convert to plain function pointers. The last entry also
    // switches the type to hlshelf, the type whose design takes its values from c.shelf.
    const Case cases[] = {
        { "q = 0", [] (BiquadCookbook& c) { c.q = 0; } },
        { "q < 0", [] (BiquadCookbook& c) { c.q = -1; } },
        { "frequency NaN", [] (BiquadCookbook& c) { c.frequency = NAN; } },
        { "gain infinite", [] (BiquadCookbook& c) { c.gainDb = INFINITY; } },
        { "q NaN", [] (BiquadCookbook& c) { c.q = NAN; } },
        { "shelf NaN", [] (BiquadCookbook& c) { c.type = BiquadCookbook::hlshelf; c.shelf.fh = NAN; } },
    };
    for (const auto& cs : cases)
    {
        const auto t = BiquadCookbook::peak;
        BiquadCookbook c (&t);
        c.gainDb = 6;
        // A valid 6 dB peak comes first, so that the refused update below has known results it
        // could damage.
        ASSERT_TRUE (c.update());
        const BiquadCoefficients before = c.coefficients;
        const double termsBefore = c.responseTerms[2];
        cs.spoil (c);
        // A refusal must be complete: neither the coefficients nor the response terms may change,
        // or the two would describe different filters.
        EXPECT_FALSE (c.update()) << cs.name;
        EXPECT_EQ (c.coefficients.b0, before.b0) << cs.name;
        EXPECT_EQ (c.coefficients.a2, before.a2) << cs.name;
        EXPECT_EQ (c.responseTerms[2], termsBefore) << cs.name;
    }
}

TEST (Shelf, MatchesFloatReference)
{
    const auto rows = olvtest::readCsvRows (olvtest::filterFixturePath ("shelf.csv"));
    ASSERT_GE (rows.size(), 8u);
    for (const auto& row : rows)
    {
        // Columns: 0 to 5 the shelf parameters in constructor order, 6 the sample rate, 7 to 12
        // the coefficients, 13 to 22 the levels at kFractions.
        ASSERT_EQ (row.size(), 13u + kNumFractions);
        const HLShelfParameters p { float (row[0]), float (row[1]), float (row[2]), float (row[3]), float (row[4]),
                                   float (row[5]) };
        BiquadCoefficients s;
        p.computeBiquad (s, float (row[6]));
        const double got[6] = { s.b0, s.b1, s.b2, s.a0, s.a1, s.a2 };
        // The bound of 4e-6 is about 34 times the spacing of floats at 1, much wider than the 1e-9
        // used for the double cookbook.
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR (got[i], row[7 + i], 4e-6 * std::max (1.0, std::fabs (row[7 + i])))
                << "fs " << row[6] << " fl " << row[4] << " fh " << row[5] << " coefficient " << i;
        for (int k = 0; k < kNumFractions; ++k)
            EXPECT_NEAR (magnitudeDb (s, 2.0 * M_PI * kFractions[k]), row[13 + k], kDbTol)
                << "fs " << row[6] << " fl " << row[4] << " fh " << row[5] << " at " << kFractions[k];

        // Through the cookbook's hlshelf type at the same rate.
        const auto t = BiquadCookbook::hlshelf;
        // For this type the design comes from c.shelf; frequency, q and gainDb keep their
        // defaults. b1 must match the direct design exactly, not just closely.
        BiquadCookbook c (&t);
        setRate (c, row[6]);
        c.shelf = p;
        ASSERT_TRUE (c.update());
        EXPECT_EQ (c.coefficients.b1, s.b1);
        // Column 13 + 5 belongs to kFractions[5] = 0.1, hence the frequency of 0.1 times the rate.
        EXPECT_NEAR (termsDb (c, 0.1 * row[6]), row[13 + 5], 1e-3);
    }
}

TEST (Shelf, ClosedFormBandGains)
{
    struct Case
    {
        HLShelfParameters p;
        float fs;
    };
    const Case cases[] = {
        { { 0, 6, 0, -6, 250, 4000 }, 44100 }, { { 0, 6, 0, -6, 4000, 250 }, 44100 },
        { { -3, 12, 1, -20, 100, 8000 }, 48000 }, { { 5, -30, 30, -30, 20, 20000 }, 96000 },
    };
    for (const auto& c : cases)
    {
        BiquadCoefficients s;
        c.p.computeBiquad (s, c.fs);
        // At 0 Hz z = 1, so the response is the ratio of the plain sums; at the Nyquist frequency
        // z = -1 flips the sign of b1 and a1. The case { -3, 12, 1, -20 } must give -3 + 12 = 9 dB
        // and -3 - 20 = -23 dB.
        const double dc = (s.b0 + s.b1 + s.b2) / (s.a0 + s.a1 + s.a2);
        const double ny = (s.b0 - s.b1 + s.b2) / (s.a0 - s.a1 + s.a2);
        EXPECT_NEAR (20 * std::log10 (dc), c.p.G0 + c.p.Gl, 1e-3);
        EXPECT_NEAR (20 * std::log10 (ny), c.p.G0 + c.p.Gh, 1e-3);
    }
    // Swapping the two crossovers must give the identical section, so callers need not sort them.
    BiquadCoefficients a, b;
    HLShelfParameters (0, 6, 0, -6, 250, 4000).computeBiquad (a, 44100);
    HLShelfParameters (0, 6, 0, -6, 4000, 250).computeBiquad (b, 44100);
    EXPECT_EQ (a.b0, b.b0);
    EXPECT_EQ (a.a1, b.a1);
    EXPECT_EQ (a.a2, b.a2);

    // With the three band gains at 0 dB the design must collapse to a pure gain, 10^(6/20) or
    // about 1.995, with a0 exactly 1 at these rates.
    for (float fs : { 8000.0f, 44100.0f, 384000.0f })
    {
        BiquadCoefficients g;
        HLShelfParameters (6, 0, 0, 0, 250, 4000).computeBiquad (g, fs);
        EXPECT_FLOAT_EQ (float (g.b0), std::pow (10.0f, 6.0f / 20.0f));
        EXPECT_TRUE (g.isGain());
        EXPECT_EQ (g.a0, 1.0);
    }
}

TEST (Shelf, ClipDefaultsAndText)
{
    HLShelfParameters p (-500, 40, -40, 0, 5, 30000);
    p.clip();
    EXPECT_EQ (p, HLShelfParameters (-200, 30, -30, 0, 20, 20000));
    // clip() lets NaN through, so it does not replace a check for finite values. The finite fh in
    // the same object is still limited to 20000.
    HLShelfParameters n (NAN, 1, 2, 3, NAN, 100000);
    HLShelfParameters::clip (n);
    EXPECT_TRUE (std::isnan (n.G0));
    EXPECT_TRUE (std::isnan (n.fl));
    EXPECT_EQ (n.fh, 20000.0f);

    HLShelfParameters::setDefault (p);
    EXPECT_EQ (p, HLShelfParameters (0, 0, 0, 0, 250, 4000));
    EXPECT_EQ (p, HLShelfParameters());
    // The text does not follow a comma-decimal process locale.
    std::setlocale (LC_ALL, "de_DE.UTF-8");
    // C functions read the locale of setlocale, C++ streams the global std::locale, so both are
    // switched. The test needs de_DE.UTF-8 installed: the std::locale constructor throws for an
    // unknown name.
    const std::locale previous = std::locale::global (std::locale ("de_DE.UTF-8"));
    EXPECT_EQ (HLShelfParameters::getDefaultText (" "), "0 0 0 0 250 4000");
    EXPECT_EQ (HLShelfParameters::getDefaultText (", "), "0, 0, 0, 0, 250, 4000");
    // Both settings are process-wide and would otherwise carry over into later tests.
    std::locale::global (previous);
    std::setlocale (LC_ALL, "C");
}

TEST (Shelf, OscMessages)
{
    HLShelfParameters p;
    const olv::OSCMessage out = HLShelfParameters (1, 2, 3, 4, 5, 6).toOscMessage();
    EXPECT_EQ (out.getAddressText(), "/params");
    ASSERT_EQ (out.getNumArguments(), 6u);
    EXPECT_EQ (out[5].getType(), 'f');
    EXPECT_TRUE (p.processOscMessage (out));
    EXPECT_EQ (p, HLShelfParameters (1, 2, 3, 4, 5, 6));

    struct Case
    {
        const char* text;
        bool handled;
        HLShelfParameters after;
    };
    const HLShelfParameters d;
    // A wrong count, a wrong argument type or an unknown address is refused with the object
    // untouched. A single-field address changes just that field.
    const Case cases[] = {
        { "/params 1 2 3 4 5", false, d },
        { "/params 1 2 3 4 5 'x'", false, d },
        { "/params 1 2 3 4 5 6 7", false, d },
        { "/fl 500", true, { 0, 0, 0, 0, 500, 4000 } },
        { "/Gh -7.5", true, { 0, 0, 0, -7.5f, 250, 4000 } },
        { "/G0 100", true, { 100, 0, 0, 0, 250, 4000 } }, // nothing is clipped
        { "/fh 1 2", false, d },
        { "/Gx 1", false, d },
    };
    for (const auto& c : cases)
    {
        HLShelfParameters q;
        EXPECT_EQ (q.processOscMessage (olv::OSCMessage::fromText (c.text)), c.handled) << c.text;
        EXPECT_EQ (q, c.after) << c.text;
    }
    for (float bad : { NAN, INFINITY, -INFINITY })
    {
        HLShelfParameters q;
        olv::OSCMessage m ("/fl");
        m.addFloat (bad);
        EXPECT_FALSE (q.processOscMessage (m));
        // The bad value sits fourth, behind three valid ones that differ from the defaults. A
        // handler that stored values as it read them would leave those three behind and fail the
        // comparison with d.
        olv::OSCMessage all ("/params");
        for (int i = 0; i < 6; ++i)
            all.addFloat (i == 3 ? bad : 1.0f);
        EXPECT_FALSE (q.processOscMessage (all));
        EXPECT_EQ (q, d);
    }
}

/** The larger pole radius of a0 + a1 z^-1 + a2 z^-2 (double). */
double maxPoleRadius (const BiquadCoefficients& s)
{
    // The poles are the roots of z^2 + a1 z + a2 after division by a0. The complex root covers
    // conjugate pairs: a1 = -0.6, a2 = 0.2 gives 0.3 +- 0.332i, radius 0.447.
    const double a1 = s.a1 / s.a0, a2 = s.a2 / s.a0;
    const std::complex<double> d = std::sqrt (std::complex<double> (a1 * a1 - 4.0 * a2, 0.0));
    return std::max (std::abs ((-a1 + d) / 2.0), std::abs ((-a1 - d) / 2.0));
}

TEST (ShelfStability, PolesInsideAtEveryRateAndCrossover)
{
    const float rates[] = { 8000, 11025, 22050, 44100, 48000, 96000, 192000, 384000 };
    // Includes negative, zero and far too high values, so the design has to limit the crossovers
    // itself. The fh loop adds fl again, for a shared crossover, and 1 MHz.
    const float crossovers[] = { -100, 0, 20, 100, 1000, 4000, 10000, 20000, 50000, 400000 };
    const float gains[][3] = { { 6, 0, -6 }, { -30, 30, -30 }, { 30, -30, 30 }, { 0, 12, 0 } };
    for (float fs : rates)
        for (float fl : crossovers)
            for (float fh : { 4000.0f, fl, 20000.0f, 1e6f })
                for (const auto& g : gains)
                {
                    // Two shelves sharing a crossover at the 1 Hz floor make a
                    // double pole within float rounding of z = 1 at the highest
                    // rates; shared crossovers are checked from 20 Hz on.
                    if (fh == fl && fl < 20.0f)
                        continue;
                    BiquadCoefficients s;
                    HLShelfParameters (0, g[0], g[1], g[2], fl, fh).computeBiquad (s, fs);
                    ASSERT_TRUE (s.isFinite());
                    EXPECT_LT (maxPoleRadius (s), 1.0) << "fs " << fs << " fl " << fl << " fh " << fh;
                    // The impulse response stays bounded and its tail does not grow.
                    olvtest::ReferenceBiquad r (s.b0, s.b1, s.b2, s.a0, s.a1, s.a2);
                    // Peaks of the first and the last 2000 samples of the impulse response; the
                    // conditional expression below picks which one is updated.
                    double head = 0, tail = 0;
                    for (int k = 0; k < 4000; ++k)
                    {
                        const double y = std::fabs (r.processSample (k == 0 ? 1.0 : 0.0));
                        (k < 2000 ? head : tail) = std::max (k < 2000 ? head : tail, y);
                    }
                    EXPECT_LE (tail, head * (1 + 1e-9)) << "fs " << fs << " fl " << fl << " fh " << fh;
                }
}

TEST (ShelfStability, DefaultHighShelfAt8kHz)
{
    // fh = 4000 at 8 kHz is the Nyquist frequency: designed at 0.45 x the rate.
    BiquadCoefficients s;
    // The limit puts fh at 0.45 x 8000 = 3600 Hz.
    HLShelfParameters (0, 0, 0, -6, 250, 4000).computeBiquad (s, 8000);
    EXPECT_LT (maxPoleRadius (s), 1.0);
    // Here fl = 0 is below the usable band while fh is at its upper limit, so both limits act in
    // one design.
    HLShelfParameters (0, -6, 0, 0, 0, 4000).computeBiquad (s, 8000);
    EXPECT_LT (maxPoleRadius (s), 1.0);
}

TEST (ShelfStability, CookbookFrequenciesAreLimited)
{
    for (double f : { -10.0, 0.0, 22050.0, 30000.0 })
        for (auto type : { BiquadCookbook::lowpass, BiquadCookbook::highpass, BiquadCookbook::peak,
                           BiquadCookbook::lowshelf, BiquadCookbook::highshelf, BiquadCookbook::notch })
        {
            BiquadCookbook c (&type);
            // At 0 Hz and at 22050 Hz, half the default rate, sin w0 is 0; an unlimited cookbook
            // design would then have alpha = 0 and poles on the unit circle.
            c.frequency = f;
            c.gainDb = 6;
            ASSERT_TRUE (c.update());
            EXPECT_EQ (c.frequency, f); // the field keeps the value given
            EXPECT_LT (maxPoleRadius (c.coefficients), 1.0) << "type " << type << " f " << f;
        }
}

} // namespace
