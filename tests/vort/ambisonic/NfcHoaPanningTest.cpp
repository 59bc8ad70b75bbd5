// Tests of the NFC-HOA encoder (space/pan/NfcHoa*.*): the near-field filters
// against the analog model, the high-passes against the Butterworth -3 dB
// point, the chain, the panner's settings and its real-time behaviour.

#include "HarmonicsReference.h"

#include "dsp/common/Exception.h"
#include "dsp/filterdesign/DigitalFilterDesigner.h"
#include "dsp/osc/OscBundle.h"
#include "dsp/osc/OscMessage.h"
#include "space/pan/AccumulateChannels.h"
#include "space/pan/NfcHoaPanning.h"
#include "space/pan/Pan.h"
#include "tests/olv/support/AllocationCounter.h"
#include "tests/olv/support/BlockRunner.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Vort;
using Norm = olv::Ambisonics::Normalization;
using cd = std::complex<double>;
// Enters the expected alphas as 4 * fs * distance / c, for example 4 * 44100 * 1 / 343.2 =
// 513.986, so it has to equal the constant used by the model under test.
constexpr double c = 343.2;
constexpr double eps32 = 5.96e-8; // half an ulp of 1 in single precision

double factorial (unsigned n) { return ambiref::factorial (n); }

/** theta_n (x) / x^n = sum_k (n+k)!/((n-k)! k! 2^k) x^-k. */
cd thetaOverPower (unsigned n, cd x)
{
    // Order 1 gives 1 + 1 / x. The negative powers need a nonzero x for n > 0, which is why the
    // model test handles DC apart. For large x only the k = 0 term, 1, remains.
    cd sum = 0.0;
    for (unsigned k = 0; k <= n; ++k)
        sum += factorial (n + k) / (factorial (n - k) * factorial (k) * std::pow (2.0, k)) * std::pow (x, -(int) k);
    return sum;
}

/** The digital response of a cascade at z = e^{jw}, with a bound of its
    relative error from the rounding of each coefficient to single precision. */
cd cascadeResponse (const olv::Vector<olv::BiquadCoefficients*>& sections, double w, double& relativeBound)
{
    // The sections are polynomials in z^-1, so the unit circle is entered with -w. The denominator
    // includes a0, so the sections need not be normalized to a0 = 1.
    const cd z1 = std::exp (cd (0.0, -w)), z2 = z1 * z1;
    cd h = 1.0;
    relativeBound = 0.0;
    for (const auto* s : sections)
    {
        const cd num = s->b0 + s->b1 * z1 + s->b2 * z2;
        const cd den = s->a0 + s->a1 * z1 + s->a2 * z2;
        h *= num / den;
        // Rounding moves each coefficient by at most eps32 of its size, so the numerator moves by
        // at most eps32 times the sum of the magnitudes. Divided by |num| this grows when the
        // terms nearly cancel, as happens at low frequencies. To first order the errors of the
        // sections add up.
        relativeBound += eps32 * ((std::abs (s->b0) + std::abs (s->b1) + std::abs (s->b2)) / std::abs (num)
                                  + (std::abs (s->a0) + std::abs (s->a1) + std::abs (s->a2)) / std::abs (den));
    }
    return h;
}

//==============================================================================
struct ModelCase { unsigned order; double r, R; };
class NfcHoaModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P (NfcHoaModel, DigitalResponseIsTheBilinearImageOfTheAnalogFilter)
{
    const auto& p = GetParam();
    const double fs = 44100.0;
    // No sample rate is set here, so fs above has to match the model's default of 44100.
    NFCHOAFilterModeling model (p.order);
    model.setSourceDistance (p.r);
    model.setReferenceRadius (p.R);
    model.update();
    // Roots are paired into second-order sections, and an odd order leaves one over: order 5 needs
    // (5 + 1) / 2 = 3 sections.
    ASSERT_EQ (model.getNumSections(), (p.order + 1) / 2);
    // The model holds its distances in single precision, so the expected response must use the
    // rounded values too; 0.3 and 0.3f are not the same distance.
    const double r = (float) p.r, R = (float) p.R;

    for (double f : { 20.0, 63.0, 200.0, 1000.0, 5000.0, 15000.0, 21000.0 })
    {
        const double w = 2 * M_PI * f / fs;
        double bound = 0.0;
        const cd digital = cascadeResponse (model.getSections(), w, bound);
        // The bilinear transform maps the digital frequency w to the analog 2 fs tan (w / 2), so
        // the analog filter is evaluated there and not at f. The warping is strong near Nyquist:
        // 21000 Hz lands at about 187 kHz.
        const cd s (0.0, 2 * fs * std::tan (w / 2));
        const cd analog = thetaOverPower (p.order, r * s / c) / thetaOverPower (p.order, R * s / c);
        // The error is relative to the analog response. Where coefficient rounding alone could
        // exceed 1e-4, twice the computed bound takes over as the tolerance.
        EXPECT_LE (std::abs (digital - analog) / std::abs (analog), std::max (1e-4, 2 * bound))
            << "order " << p.order << " f " << f;
    }
    // DC gain (R/r)^n, Nyquist gain 1.
    double bound = 0.0;
    // At w = 0 the highest negative powers dominate and leave (R/r)^n: for order 6, r 0.25 and R 1
    // that is 4^6 = 4096. The quotient is compared with 1 so that the tolerance stays relative. At
    // w = pi the analog frequency goes to infinity and both polynomials tend to 1.
    const double dc = std::abs (cascadeResponse (model.getSections(), 0.0, bound));
    EXPECT_NEAR (dc / std::pow (R / r, p.order), 1.0, std::max (1e-4, 2 * bound));
    EXPECT_NEAR (std::abs (cascadeResponse (model.getSections(), M_PI, bound)), 1.0, std::max (1e-4, 2 * bound));
}

// The cases take odd and even orders, sources inside and outside the reference radius, and r equal
// to R, where the filter must reduce to gain 1.
const ModelCase modelCases[] = {
    { 1, 0.5, 1.0 }, { 2, 0.5, 1.0 }, { 3, 0.3, 1.5 }, { 4, 2.0, 1.0 }, { 5, 0.7, 2.0 }, { 6, 0.25, 1.0 },
    { 6, 3.0, 1.5 }, { 1, 0.2, 0.2 }, { 3, 1.0, 1.0 },
};
INSTANTIATE_TEST_SUITE_P (NfcHoaPanning, NfcHoaModel, ::testing::ValuesIn (modelCases));

TEST (NfcHoaPanning, AlphaAndRatesAndFloors)
{
    NFCHOAFilterModeling model (2);
    // The values show the defaults: source at 1 m, reference radius 1.5 m, rate 44100. The second
    // alpha is 1.5 times the first.
    EXPECT_NEAR (model.getSourceAlpha(), 513.986, 1e-3);
    EXPECT_NEAR (model.getRadiusAlpha(), 770.979, 1e-3);
    model.setSampleRate (96000.0);
    EXPECT_NEAR (model.getSourceAlpha(), 4 * 96000.0 * 1.0 / c, 1e-9);
    EXPECT_NEAR (model.getRadiusAlpha(), 4 * 96000.0 * 1.5 / c, 1e-9);
    EXPECT_TRUE (model.update()); // both halves recomputed for the new rate
    // update() tells whether it recomputed anything; with no setting changed since the last call
    // it has nothing to do.
    EXPECT_FALSE (model.update());
    // The setter returns whether the stored distance changed. 0.05 is raised to the floor of 0.2,
    // a change from 1; the next two calls end on the same 0.2 and report none.
    EXPECT_TRUE (model.setSourceDistance (0.05));
    // The floor is the single-precision 0.2f widened to double, which differs from the double 0.2,
    // hence the cast in an exact comparison.
    EXPECT_EQ (model.getSourceDistance(), (double) 0.2f);
    EXPECT_FALSE (model.setSourceDistance (0.1)); // also 0.2
    EXPECT_FALSE (model.setSourceDistance (std::nan (""))); // floored to 0.2 too
}

TEST (NfcHoaPanning, OrderFiveSectionsInImaginaryOrder)
{
    // Rows of the reverse Bessel table of order 5 (roots of 2^5 theta_5 (s/2)):
    // sorted by imaginary part, the real root last.
    olv::Vector<olv::Complex<double>> roots;
    olv::getReverseBesselRoots (5, roots);
    ASSERT_EQ (roots.size(), 5u);
    // Order 5 has two conjugate pairs and one real root. The start values of -1 lie below the
    // imaginary part of each upper root, so the first one found replaces them.
    double largest = -1, next = -1, realRoot = 0;
    for (const auto& z : roots)
        if (std::abs (z.imag()) < 1e-12)
            realRoot = z.real();
    for (const auto& z : roots)
        if (z.imag() > largest)
            largest = z.imag();
    for (const auto& z : roots)
    {
        // Only one root of order 5 lies strictly between the real axis and the largest imaginary
        // part, so the last assignment is also the only one.
        if (z.imag() > 1e-12 && z.imag() < largest)
            next = z.imag();
    }
    NFCHOAFilterModeling model (5);
    // One real part is kept per section: two for the conjugate pairs, one for the real root. The
    // comparisons below are exact, so the parts must be stored without rounding to single
    // precision.
    ASSERT_EQ (model.getRootRealParts().size(), 3u);
    for (const auto& z : roots)
    {
        if (z.imag() == largest)
        {
            EXPECT_EQ (model.getRootRealParts()[0], z.real());
        }
        if (z.imag() == next)
        {
            EXPECT_EQ (model.getRootRealParts()[1], z.real());
        }
    }
    EXPECT_EQ (model.getRootRealParts()[2], realRoot);
    // The last section is of first order.
    EXPECT_EQ (model.getSections()[2]->b2, 0.0);
    EXPECT_EQ (model.getSections()[2]->a2, 0.0);

    // 7 outputs in 2-D are order 3. The filter of order n has (n + 1) / 2 sections, hence 1, 1 and
    // 2.
    NFCHOAPanning2D p (1, 7);
    const auto& bank = p.getSource (0).getFilterBank();
    EXPECT_EQ (bank.getFilter (1).getNumSections(), 1u);
    EXPECT_EQ (bank.getFilter (2).getNumSections(), 1u);
    EXPECT_EQ (bank.getFilter (3).getNumSections(), 2u);
}

//==============================================================================
TEST (NfcHoaPanning, CutOffTable)
{
    const float twoD[] = { 77.12f, 131.43f, 185.74f }, threeD[] = { 97.99f, 155.24f, 212.48f };
    for (unsigned n = 1; n <= 3; ++n)
    {
        // The second argument is the number of dimensions and the third the radius in metres, here
        // 1.
        EXPECT_NEAR (NFCHOAHighPass::cutoffFrequency (n, 2, 1.0f), twoD[n - 1], 0.01) << n;
        EXPECT_NEAR (NFCHOAHighPass::cutoffFrequency (n, 3, 1.0f), threeD[n - 1], 0.01) << n;
    }
    // A dimension other than 2 or 3 gives 0 and does not throw.
    EXPECT_EQ (NFCHOAHighPass::cutoffFrequency (2, 4, 1.0f), 0.0f);
}

// The rounding bound is computed but dropped; the callers use fixed tolerances.
double magnitudeAt (const olv::Vector<olv::BiquadCoefficients*>& sections, double f, double fs)
{
    double bound = 0.0;
    return std::abs (cascadeResponse (sections, 2 * M_PI * f / fs, bound));
}

TEST (NfcHoaPanning, HighPassesAreMinus3dBAtTheirCutOffAfterARateChange)
{
    NFCHOAPanning3D p (1, 16);
    // The source is placed once, before the rates change, so each rate change must redesign the
    // filters and keep the radius of 0.5. Filters left at their 44100 design would have their
    // cut-off moved by 96000 / 44100, about 2.18 times, at the higher rate.
    p.setSourcePosition (0, { 0, 0.5f, 0 }, true, false);
    for (float fs : { 44100.0f, 96000.0f })
    {
        p.setSampleRate (fs);
        for (unsigned n = 1; n <= 3; ++n)
        {
            const auto& hp = p.getSource (0).getHighPassBank().getHighPass (n);
            EXPECT_EQ (hp.getRadius(), 0.5f);
            const double fc = NFCHOAHighPass::cutoffFrequency (n, 3, 0.5f);
            const auto sections = hp.getSections();
            EXPECT_EQ (sections.size(), (n + 1) / 2);
            // A Butterworth filter of any order has the gain 1 / sqrt 2 at its cut-off, and 20
            // log10 (0.7071) = -3.0103 dB. Just below Nyquist the gain must be back at 1.
            EXPECT_NEAR (20 * std::log10 (magnitudeAt (sections, fc, fs)), -3.0103, 0.01) << n << " at " << fs;
            EXPECT_NEAR (magnitudeAt (sections, fs / 2 * 0.999, fs), 1.0, 1e-3);
        }
    }
}

//==============================================================================
TEST (NfcHoaPanning, OnTheReferenceRadiusTheOutputIsTheEncodersGainsTimesTheInput)
{
    NFCHOAPanning3D p (1, 9);
    // 0.36 + 0.64 = 1, so r equals R and the near-field filters have numerator equal to
    // denominator.
    const olv::Point3 pos (0.6f, 0.8f, 0.0f); // 1 m: on the reference radius
    p.setSourcePosition (0, pos, true, true);
    const auto input = olvtest::noise (512, 3, 0.5);
    const auto out = olvtest::runBlocks (p, { input });
    const auto ref = ambiref::spherical (2, pos, Norm::SN3D);
    // The comparison starts at sample 0, so neither a gain ramp nor a filter delay may show.
    for (unsigned ch = 0; ch < 9; ++ch)
        for (std::size_t k = 0; k < input.size(); ++k)
            ASSERT_NEAR (out[ch][k], ref[ch] * input[k], 2e-6) << ch << " " << k;
}

TEST (NfcHoaPanning, HighPassShare)
{
    struct Row { float distance, share; };
    // The share is 1 - distance / reference radius, not below 0: 0.5 m gives 0.5, 2 m gives 0. The
    // distance is floored first, so 0.1 m counts as 0.2 and gives 0.8.
    const Row rows[] = { { 0.5f, 0.5f }, { 2.0f, 0.0f }, { 0.1f, 0.8f }, { 1.0f, 0.0f } };
    NFCHOAPanning2D p (1, 5);
    for (const auto& r : rows)
    {
        p.setSourcePosition (0, { 0, r.distance, 0 }, true, false);
        EXPECT_NEAR (p.getSource (0).getHighPassShare(), r.share, 1e-6) << r.distance;
    }
    p.setNfcReferenceRadius (2.0f);
    // The same position is set again after the radius change; the share becomes 1 - 0.5 / 2 =
    // 0.75.
    p.setSourcePosition (0, { 0, 0.5f, 0 }, true, false);
    EXPECT_NEAR (p.getSource (0).getHighPassShare(), 0.75f, 1e-6);
}

TEST (NfcHoaPanning, OrdersZeroAndFortyOneAtTheBoundaries)
{
    struct Row { Pan::Type type; unsigned outputs; bool built; };
    // Order 40 is the highest built: 41^2 = 1681 outputs in 3-D and 2 * 40 + 1 = 81 in 2-D. 42^2 =
    // 1764 and 83 would be order 41, 8 is no square, and 0 fits no order.
    const Row rows[] = { { Pan::nfchoa3d, 1, true }, { Pan::nfchoa3d, 4, true }, { Pan::nfchoa3d, 8, false },
                         { Pan::nfchoa3d, 1681, true }, { Pan::nfchoa3d, 1764, false }, { Pan::nfchoa2d, 1, true },
                         { Pan::nfchoa2d, 3, true }, { Pan::nfchoa2d, 81, true }, { Pan::nfchoa2d, 83, false },
                         { Pan::nfchoa2d, 0, false } };
    for (const auto& r : rows)
    {
        EXPECT_EQ (Pan::isNumberOfSpeakersSupported (r.type, r.outputs), r.built) << r.outputs;
        if (r.outputs > 100)
            continue; // building order 40 in 3-D is slow; the 2-D row builds it
        std::unique_ptr<Pan> p (Pan::createPanner (1, r.outputs, r.type, Pan::direct));
        EXPECT_EQ (dynamic_cast<NFCHOAPanning*> (p.get()) != nullptr, r.built) << r.outputs;
        // For an unsupported count the factory still returns an object, one whose type name is
        // "null", so p can be dereferenced in each row.
        EXPECT_EQ (p->getTypeName(), r.built ? Pan::typeToString (r.type) : "null");
    }
    std::unique_ptr<Pan> forty (Pan::createPanner (1, 81, Pan::nfchoa2d, Pan::direct));
    EXPECT_EQ (dynamic_cast<NFCHOAPanning&> (*forty).getOrder(), 40u);
    for (auto bad : { 83u, 8u, 0u })
    {
        try
        {
            NFCHOAPanning2D q (1, bad);
            // FAIL() returns from the test instead of throwing, so the handler below cannot
            // swallow it. Unlike the factory, the constructor itself throws for a bad count.
            FAIL() << bad;
        }
        catch (const olv::Exception& e)
        {
            EXPECT_EQ (std::string (e.what()), "cannot build an NFC-HOA panner for " + std::to_string (bad) + " outputs");
        }
    }

    // Order 0 renders its input times the W gain (1 in SN3D), near or far.
    for (auto type : { Pan::nfchoa3d, Pan::nfchoa2d })
    {
        std::unique_ptr<Pan> zero (Pan::createPanner (1, 1, type, Pan::direct));
        // 0.3 m is inside the reference radius, where higher orders would be filtered; order 0 has
        // nothing to compensate.
        zero->setSourcePosition (0, { 0, 0.3f, 0 }, true, false);
        const auto input = olvtest::noise (256, 5, 0.5);
        zero->setNfcStagesActive (true);
        const auto out = olvtest::runBlocks (*zero, { input });
        for (std::size_t k = 0; k < input.size(); ++k)
            ASSERT_NEAR (out[0][k], input[k], 1e-6) << k;
        std::vector<olv::String> lines;
        zero->getInfoLines (lines);
        EXPECT_EQ (lines[4], "nfc speakers radius : 1 m");
    }
}

TEST (NfcHoaPanning, NewPannerRendersAFrontSource)
{
    std::unique_ptr<Pan> p (Pan::createPanner (1, 4, Pan::nfchoa3d, Pan::direct));
    const auto out = olvtest::runBlocks (*p, { std::vector<float> (256, 1.0f) });
    // Front at 1 m = the reference radius: W and Y = 1 (SN3D), X = Z = 0.
    EXPECT_NEAR (out[0][255], 1.0, 1e-5);
    // Channels are in ACN order: W, Y, Z, X. The front is the y axis at an atan2 angle of 90
    // degrees, so channel 1 gets sin 90 = 1 and channel 3 gets cos 90 = 0.
    EXPECT_NEAR (out[1][255], 1.0, 1e-5);
    EXPECT_NEAR (out[2][255], 0.0, 1e-5);
    EXPECT_NEAR (out[3][255], 0.0, 1e-5);
}

TEST (NfcHoaPanning, MuteAndInletActivity)
{
    std::unique_ptr<Pan> p (Pan::createPanner (2, 4, Pan::nfchoa3d, Pan::direct));
    p->setSourcePosition (1, { 1, 0, 0 }, true, false); // right: X only besides W
    const std::vector<float> ones (256, 1.0f);
    int origin = 0;
    // OSC addresses count sources from 1, the methods from 0, so /source/1 is index 0. The front
    // source feeds channel 1 and the right one channel 3, which lets the two be told apart.
    ASSERT_TRUE (p->processOscMessage (olv::OSCMessage::fromText ("/source/1/mute 1"), origin));
    EXPECT_TRUE (p->isSourceMuted (0));
    auto out = olvtest::runBlocks (*p, { ones, ones });
    EXPECT_NEAR (out[1][255], 0.0, 1e-5); // no Y from the muted front source
    EXPECT_NEAR (out[3][255], 1.0, 1e-5); // X from the source on the right

    ASSERT_TRUE (p->processOscMessage (olv::OSCMessage::fromText ("/source/1/mute 0"), origin));
    olvtest::RunOptions options;
    // Flags for the 2 inlets come first, then those of the 4 outlets. Inlet 2 still carries ones,
    // but they must not be heard.
    options.connections = { 1, 0, 1, 1, 1, 1 }; // inlet 2 unconnected
    out = olvtest::runBlocks (*p, { ones, ones }, options);
    EXPECT_NEAR (out[1][255], 1.0, 1e-5);
    EXPECT_NEAR (out[3][255], 0.0, 1e-5);
}

TEST (NfcHoaPanning, SettingsInfoLinesAndReceiver)
{
    std::unique_ptr<Pan> p (Pan::createPanner (2, 9, Pan::nfchoa3d, Pan::direct));
    p->setNfcStagesActive (true);
    std::vector<olv::String> lines;
    p->getInfoLines (lines);
    const std::vector<olv::String> expected = { "order : 2",           "encoding norm : SN3D",
                                                "nfc compensation : true", "nfc high pass : true",
                                                "nfc speakers radius : 1 m", "computation mode : precise",
                                                "" };
    EXPECT_EQ (lines, expected);

    p->setNfcReferenceRadius (1.5f);
    p->setEncodingMode ("fast");
    // The vector is reused without clearing, so getInfoLines() has to replace its contents;
    // appended lines would leave the old "1 m" at index 4.
    p->getInfoLines (lines);
    EXPECT_EQ (lines[4], "nfc speakers radius : 1.5 m");
    EXPECT_EQ (lines[5], "computation mode : fast");
    // Non-finite settings and a 2-D normalization are refused by exception, and the normalization
    // in force stays as it was.
    EXPECT_THROW (p->setNfcReferenceRadius (std::nanf ("")), olv::Exception);
    EXPECT_THROW (p->setInterpolationTime (INFINITY), olv::Exception);
    EXPECT_THROW (p->setNormalization (Norm::SN2D), olv::Exception);
    EXPECT_EQ (p->getNormalization(), Norm::SN3D);

    int origin = 0;
    ASSERT_TRUE (p->processOscMessage (olv::OSCMessage::fromText ("/interpolation/time 80"), origin));
    EXPECT_EQ (p->getInterpolationTime(), 80.0f);
    auto& nfc = dynamic_cast<NFCHOAPanning&> (*p);
    // The panner's setting must reach its sources too, here the second one.
    EXPECT_EQ (nfc.getSource (1).getInterpolationTime(), 80.0f);

    // State: counts, two positions, two mutes, then the loudspeakers.
    const auto state = p->getState();
    std::vector<std::string> addresses;
    // Keeps the address before the first space. For a line without arguments find() gives npos and
    // substr() keeps the whole line.
    for (const auto& line : state.flattened().toTextLines())
        addresses.push_back (line.substr (0, line.find (' ')));
    auto has = [&] (const char* a) { return std::find (addresses.begin(), addresses.end(), a) != addresses.end(); };
    EXPECT_TRUE (has ("/source/number"));
    EXPECT_TRUE (has ("/source/2/aed"));
    EXPECT_TRUE (has ("/source/2/mute"));
    EXPECT_TRUE (has ("/speaker/number"));
    EXPECT_TRUE (has ("/speaker/9/aed"));

    // N3D reaches the gains at once, not only after the next move.
    p->setEncodingMode ("precise");
    p->setSourcePosition (0, { 0.6f, 0.8f, 0 }, true, false);
    p->setNormalization (Norm::N3D);
    const auto& gains = nfc.getSource (0).getChannelMatrix().getTargetGains();
    // Nine gains per row: row 1, channel 3, the ACN index 1 * 1 + 1 + 1 of harmonic (1, 1). Its
    // SN3D value is 0.6 and its N3D value 0.6 * sqrt 3 = 1.039, so stale gains would fail.
    EXPECT_NEAR (gains[1 * 9 + 3], ambiref::spherical (1, 1, { 0.6f, 0.8f, 0 }, Norm::N3D), 1e-5);
}

TEST (NfcHoaPanning, AccumulateChannelsOverTheCommonPart)
{
    olv::AudioBuffer<float> a (3, 4), b (2, 6);
    for (unsigned ch = 0; ch < 2; ++ch)
        for (unsigned k = 0; k < 6; ++k)
            b.getChannel (ch)[k] = 1.0f + (float) k;
    // The common part is 2 channels of 4 samples. Sample 3 of b is 4, so a gets 2 * 4 = 8 there,
    // while its third channel has no partner and stays 0.
    accumulateChannels (a, b, 2.0f);
    EXPECT_EQ (a.getChannel (1)[3], 8.0f);
    EXPECT_EQ (a.getChannel (2)[3], 0.0f);
    // The last argument limits the call to 2 samples. Sample 1 becomes 2 * 2 + 2 = 6; sample 2
    // lies beyond the limit and keeps 2 * 3 = 6 from the first call.
    accumulateChannels (a, b, 1.0f, 2);
    EXPECT_EQ (a.getChannel (0)[1], 6.0f);
    EXPECT_EQ (a.getChannel (0)[2], 6.0f);
}
} // namespace

namespace
{
TEST (NfcHoaPanning, WithoutSourcesTheGettersAreThoseOfANewSource)
{
    for (auto type : { Vort::Pan::nfchoa2d, Vort::Pan::nfchoa3d })
    {
        // With no source there is no per-source object to ask, so the getters must supply the
        // defaults. 9 outputs are order 4 in 2-D and order 2 in 3-D.
        std::unique_ptr<Vort::Pan> p (Vort::Pan::createPanner (0, 9, type, Vort::Pan::direct));
        EXPECT_EQ (p->getInterpolationTime(), 30.0f);
        EXPECT_EQ (p->getNormalization(), type == Vort::Pan::nfchoa2d ? Norm::SN2D : Norm::SN3D);
        std::vector<olv::String> lines;
        p->getInfoLines (lines);
        ASSERT_EQ (lines.size(), 7u);
        EXPECT_EQ (lines[0], type == Vort::Pan::nfchoa2d ? "order : 4" : "order : 2");
        EXPECT_EQ (lines[3], "nfc high pass : false");
        EXPECT_EQ (lines[4], "nfc speakers radius : 1 m");
        p->setNfcReferenceRadius (2.0f);
        p->setInterpolationTime (10.0f);
        // There is no input to take a length from, so the options give 64 samples. The output must
        // be silence.
        const auto out = olvtest::runBlocks (*p, {}, [] { olvtest::RunOptions o; o.numSamples = 64; return o; }());
        for (const auto& ch : out)
            for (float v : ch)
                EXPECT_EQ (v, 0.0f);
    }
}

TEST (NfcHoaPanning, LongBlocksRunInPieces)
{
    const auto input = olvtest::noise (700, 11, 0.5);
    // Each call builds a fresh panner, so no run starts with the filter state of another. The
    // source is about 0.46 m away, inside the reference radius, so the near-field stages have work
    // to do.
    auto factory = [] {
        auto p = std::make_unique<Vort::NFCHOAPanning3D> (1, 9);
        p->setSampleRateAndBufferSize (44100.0f, 64, true);
        p->setNfcStagesActive (true);
        p->setSourcePosition (0, { 0.2f, 0.4f, 0.1f }, true, false);
        return std::unique_ptr<olv::AudioProcessorBase> (std::move (p));
    };
    olvtest::RunOptions options;
    // With a buffer size of 64 the block of 300 must be split, as four pieces of 64 and one of 44;
    // 64 fits exactly and 17 is shorter.
    options.blockLengths = { 300, 64, 17 };
    EXPECT_TRUE (olvtest::sameOutputAfterUnitBufferSize (factory, { input }, options, 1e-5));
}

TEST (NfcHoaPanning, FarAwaySourcesStayFinite)
{
    for (auto type : { Vort::Pan::nfchoa3d, Vort::Pan::hoa3d, Vort::Pan::bformat, Vort::Pan::aep3d })
    {
        std::unique_ptr<Vort::Pan> p (Vort::Pan::createPanner (1, type == Vort::Pan::bformat ? 4 : 9, type,
                                                               Vort::Pan::direct));
        p->setNfcStagesActive (true);
        // The squared distance, 1.4e37, still fits in single precision, whose largest value is
        // about 3.4e38, but its own square would overflow to infinity.
        p->setSourcePosition (0, { 3e18f, -2e18f, 1e18f }, true, false);
        const auto out = olvtest::runBlocks (*p, { olvtest::noise (256, 2, 0.5) });
        for (const auto& ch : out)
            for (float v : ch)
                ASSERT_TRUE (std::isfinite (v)) << Vort::Pan::typeToString (type);
    }
}
} // namespace
