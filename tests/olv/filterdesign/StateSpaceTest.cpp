// Zeros, poles and gain to state space; the band transformations and the
// bilinear transformation, checked through transfer functions.
#include "dsp/filterdesign/FrequencyTransforms.h"
#include "dsp/filterdesign/ZpkToStateSpace.h"
#include "dsp/filterdesign/DigitalFilterDesigner.h"
#include "FilterDesignTestSupport.h"

#include <random>

using namespace olv;
using fdtest::C;
using fdtest::Cd;
using fdtest::make;

namespace
{
ComplexArray<double> arr (const std::vector<Cd>& v) { return fdtest::toArray (v); }

// Points off both axes. None is 0 or +-1.7i, where the substitutions in the band test would divide
// by zero.
std::vector<C> testPoints()
{
    return { C (0.3, 0.7), C (-0.2, 1.9), C (1.5, -0.4), C (0.05, 0.1), C (2.5, 3.0) };
}
}

TEST (StateSpace, PartExamples)
{
    // The same outputs serve all calls below, so each call has to replace the sizes and values
    // left by the one before.
    MatrixD A, B, Cm;
    double D;
    zeroPoleGainToStateSpace (A, B, Cm, D, arr ({}), arr ({ { -1, 0 } }), 1.0);
    EXPECT_EQ (A (0, 0), -1); EXPECT_EQ (B (0, 0), 1); EXPECT_EQ (Cm (0, 0), 1); EXPECT_EQ (D, 0);

    // 3 (s + 1) / (s + 2) = 3 - 3 / (s + 2), hence C = -3 and D = 3.
    zeroPoleGainToStateSpace (A, B, Cm, D, arr ({ { -1, 0 } }), arr ({ { -2, 0 } }), 3.0);
    EXPECT_EQ (A (0, 0), -2); EXPECT_EQ (B (0, 0), 1); EXPECT_EQ (Cm (0, 0), -3); EXPECT_EQ (D, 3);

    zeroPoleGainToStateSpace (A, B, Cm, D, arr ({}), arr ({ { -0.5, 0.5 }, { -0.5, -0.5 } }), 1.0);
    // The poles give s^2 + s + 0.5. The off-diagonal entries -r and r supply the constant term r *
    // r = 0.5, and C = 1 / r = sqrt (2) brings the numerator back to 1.
    const double r = std::sqrt (0.5);
    EXPECT_LT (fdtest::maxDifference (A, make (2, 2, { -1, -r, r, 0 })), 1e-15);
    EXPECT_LT (fdtest::maxDifference (B, make (2, 1, { 1, 0 })), 1e-15);
    EXPECT_LT (fdtest::maxDifference (Cm, make (1, 2, { 0, std::sqrt (2.0) })), 1e-15);
    EXPECT_EQ (D, 0);

    zeroPoleGainToStateSpace (A, B, Cm, D, arr ({}), arr ({ { -0.5, 0.5 }, { -0.5, -0.5 }, { -1, 0 } }), 1.0);
    // The real pole takes the first state even though it is listed last. With no zeros, that state
    // does not reach the output directly.
    EXPECT_EQ (A (0, 0), -1);
    EXPECT_EQ (Cm (0, 0), 0.0);
}

TEST (StateSpace, RealisationEqualsTheRationalFunction)
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<double> u (-1.5, -0.1), v (0.2, 2.0), w (-2, 2);
    for (int trial = 0; trial < 60; ++trial)
    {
        // The zero count does not exceed the pole count, so the function is proper and has a
        // state-space form. Trial 13 gives five poles and 13 % 6 = 1 zero.
        const int np = 1 + trial % 9, nz = trial % (np + 1);
        std::vector<Cd> p, z;
        while ((int) p.size() + 1 < np) { const Cd c (u (rng), v (rng)); p.push_back (c); p.push_back (c.conj()); }
        while ((int) p.size() < np) p.push_back (Cd (u (rng), 0));
        while ((int) z.size() + 1 < nz) { const Cd c (w (rng), v (rng)); z.push_back (c); z.push_back (c.conj()); }
        while ((int) z.size() < nz) z.push_back (Cd (w (rng), 0));
        // The poles lose their pairing order here; the zeros keep their conjugates side by side.
        std::shuffle (p.begin(), p.end(), rng);
        const double k = 0.5 + trial * 0.1;
        MatrixD A, B, Cm;
        double D;
        ASSERT_TRUE (zeroPoleGainToStateSpace (A, B, Cm, D, arr (z), arr (p), k));
        // There is one state for each pole, with none added for the zeros.
        ASSERT_EQ (A.rows, uint64_t (np));
        for (auto s : testPoints())
        {
            const C expected = fdtest::zpkValue (z, p, k, s);
            EXPECT_LT (std::abs (fdtest::transfer (A, B, Cm, D, s) - expected), 1e-10 * std::max (1.0, std::abs (expected)))
                << np << " poles " << nz << " zeros";
        }
    }
}

TEST (StateSpace, BandTransformationsSubstituteTheFrequency)
{
    // a third-order prototype with one zero
    const std::vector<Cd> z { { -3, 0 } }, p { { -0.5, 0.9 }, { -0.5, -0.9 }, { -1, 0 } };
    const double k = 2.0, Wn = 1.7, Bw = 0.6;
    StateSpace base;
    zeroPoleGainToStateSpace (base.A, base.B, base.C, base.D, arr (z), arr (p), k);

    struct Case { const char* name; int which; uint64_t states; };
    // The band-pass and band-stop substitutions are quadratic in s, so they double the three
    // states to six.
    const Case cases[] = { { "lowpass", 0, 3 }, { "highpass", 1, 3 }, { "bandpass", 2, 6 }, { "bandstop", 3, 6 } };
    for (auto& c : cases)
    {
        // The transformations change the model in place, so each case starts from its own copy of
        // the prototype.
        StateSpace ss = base;
        bool ok = true;
        switch (c.which)
        {
            case 0: ok = lowpassToLowpass (ss, Wn); break;
            case 1: ok = lowpassToHighpass (ss, Wn); break;
            case 2: ok = lowpassToBandpass (ss, Wn, Bw); break;
            default: ok = lowpassToBandstop (ss, Wn, Bw); break;
        }
        EXPECT_TRUE (ok) << c.name;
        EXPECT_EQ (ss.A.rows, c.states) << c.name;
        for (auto s : testPoints())
        {
            // The transformed model at s must equal the prototype at sp. For the band-pass, s = i
            // Wn gives sp = 0, so the centre frequency behaves like the prototype at frequency 0;
            // the band-stop has sp = 0 at s = 0 instead.
            C sp;
            switch (c.which)
            {
                case 0: sp = s / Wn; break;
                case 1: sp = Wn / s; break;
                case 2: sp = (s * s + Wn * Wn) / (Bw * s); break;
                default: sp = Bw * s / (s * s + Wn * Wn); break;
            }
            const C expected = fdtest::zpkValue (z, p, k, sp);
            EXPECT_LT (std::abs (fdtest::transfer (ss.A, ss.B, ss.C, ss.D, s) - expected), 1e-10 * std::max (1.0, std::abs (expected))) << c.name;
        }
    }

    // the first-order example: A = -2, B = 2, C = -1, D = 1
    StateSpace one;
    // The prototype is 1 / (s + 1). Replacing s by 2 / s gives s / (s + 2) = 1 - 2 / (s + 2), so D
    // = 1 and the product of C and B is -2.
    one.A = make (1, 1, { -1 }); one.B = make (1, 1, { 1 }); one.C = make (1, 1, { 1 }); one.D = 0;
    lowpassToHighpass (one, 2.0);
    EXPECT_NEAR (one.A (0, 0), -2, 1e-15);
    EXPECT_NEAR (one.B (0, 0), 2, 1e-15);
    EXPECT_NEAR (one.C (0, 0), -1, 1e-15);
    EXPECT_NEAR (one.D, 1, 1e-15);
}

TEST (StateSpace, BilinearMapsS)
{
    const std::vector<Cd> z { { -3, 0 } }, p { { -0.5, 0.9 }, { -0.5, -0.9 }, { -1, 0 } };
    StateSpace ss;
    zeroPoleGainToStateSpace (ss.A, ss.B, ss.C, ss.D, arr (z), arr (p), 2.0);
    StateSpace d = ss;
    // The argument 2.0 gives the factor 2 * 2.0 = 4 in the mapping checked below.
    ASSERT_TRUE (bilinear (d, 2.0));
    // H_d(z) = H(4 (z - 1) / (z + 1)); a state-space model in z evaluates as C (zI - A)^-1 B + D
    for (double w : { 0.1, 0.7, 1.9, 2.8 })
    {
        const C zz = std::exp (C (0, w));
        // On the unit circle this argument is 4i tan (w / 2), which stays finite because the
        // frequencies lie below pi.
        const C expected = fdtest::zpkValue (z, p, 2.0, 4.0 * (zz - 1.0) / (zz + 1.0));
        EXPECT_LT (std::abs (fdtest::transfer (d.A, d.B, d.C, d.D, zz) - expected), 1e-10 * std::max (1.0, std::abs (expected))) << w;
    }

    // a prewarped one-pole low-pass has its -3 dB point at f
    const double fs = 44100, f = 3000, uc = 4 * std::tan (3.14159265358979323846 * f / fs);
    StateSpace lp;
    lp.A = make (1, 1, { -uc }); lp.B = make (1, 1, { 1 }); lp.C = make (1, 1, { uc }); lp.D = 0;
    bilinear (lp, 2.0);
    // The analogue model is uc / (s + uc), whose magnitude at s = i uc is 1 / sqrt (2).
    const C h = fdtest::transfer (lp.A, lp.B, lp.C, lp.D, std::exp (C (0, 2 * 3.14159265358979323846 * f / fs)));
    EXPECT_NEAR (std::abs (h), std::sqrt (0.5), 1e-12);
}

TEST (StateSpace, ExactDigitalZeros)
{
    using T = DigitalFilterDesignBase;
    // Analogue zeros at infinity map to z = -1, one for each order of the low-pass.
    const auto lp = digitalZeros (3, 1.0, T::lowpass);
    ASSERT_EQ (lp.size(), 3u);
    EXPECT_TRUE (lp[2] == Cd (-1, 0));
    // High-pass zeros lie at s = 0, which maps to z = 1.
    const auto hp = digitalZeros (2, 1.0, T::highpass);
    EXPECT_TRUE (hp[0] == Cd (1, 0) && hp[1] == Cd (1, 0));
    // Order 2 gives four zeros, two from s = 0 and two from infinity. The middle two entries fix
    // the order: those at 1 come before those at -1.
    const auto bp = digitalZeros (2, 1.0, T::bandpass);
    ASSERT_EQ (bp.size(), 4u);
    EXPECT_TRUE (bp[1] == Cd (1, 0) && bp[2] == Cd (-1, 0));
    const auto bs = digitalZeros (2, 1.3, T::bandstop);
    // Inverts 4 tan (w / 2) = 1.3, so the notch at +-1.3i lands at an angle of about 0.63 on the
    // unit circle.
    const double w0 = 2 * std::atan2 (1.3, 4.0);
    ASSERT_EQ (bs.size(), 4u);
    // Conjugates alternate, with the positive imaginary part at the even indices.
    for (int kk = 0; kk < 4; ++kk)
    {
        EXPECT_NEAR (bs[std::size_t (kk)].re, std::cos (w0), 1e-15);
        EXPECT_NEAR (bs[std::size_t (kk)].im, kk % 2 ? -std::sin (w0) : std::sin (w0), 1e-15);
    }
}
