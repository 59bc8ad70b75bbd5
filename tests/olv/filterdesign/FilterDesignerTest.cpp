// The design road (prewarping, prototype, state space, band transformation,
// bilinear transformation, zeros and poles, sections) against scipy.signal,
// and the designer's closed forms and clamps.
#include "dsp/filterdesign/FilterDesignPipeline.h"
#include "dsp/common/Exception.h"
#include "FilterDesignTestSupport.h"

using namespace olv;
using namespace olv::detail;
using fdtest::C;
using fdtest::Cd;
using T = DigitalFilterDesignBase;

namespace
{
constexpr double pi = 3.14159265358979323846;

// An unknown word falls back to low-pass, and an unknown family below to Butterworth, so a new
// fixture keyword needs a line here before it is tested as itself.
T::FilterType typeFrom (const std::string& s)
{
    if (s == "highpass") return T::highpass;
    if (s == "bandpass") return T::bandpass;
    if (s == "bandstop") return T::bandstop;
    return T::lowpass;
}

DesignFamily familyFrom (const std::string& s)
{
    if (s == "chebyshevType1") return DesignFamily::chebyshevType1;
    if (s == "chebyshevType2") return DesignFamily::chebyshevType2;
    if (s == "bessel") return DesignFamily::bessel;
    if (s == "elliptic") return DesignFamily::elliptic;
    return DesignFamily::butterworth;
}

/** Zeros counted as simple: those not within 1e-3 of another zero. */
std::vector<Cd> simpleOnes (const std::vector<Cd>& v)
{
    std::vector<Cd> out;
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        // Both members of a close pair are dropped: -1, -1 and 0.5 leave just 0.5. A root of
        // multiplicity m moves by roughly the m-th root of the rounding error, so 1e-16 can shift
        // a fourfold zero by about 1e-4, far beyond the tolerance used for simple ones.
        bool alone = true;
        for (std::size_t j = 0; j < v.size(); ++j)
            if (j != i && fdtest::distance (v[i], v[j]) < 1e-3)
                alone = false;
        if (alone)
            out.push_back (v[i]);
    }
    return out;
}

// A refused design is recorded as a non-fatal failure and the matrix is returned regardless, so
// the caller's comparisons still run.
MatrixD sections (const DesignRequest& r)
{
    MatrixD s;
    EXPECT_TRUE (designSections (s, r));
    return s;
}

// Converts hertz to radians per sample: f = fs / 2 lands on w = pi.
double magnitudeAt (const MatrixD& sos, double f, double fs) { return std::abs (fdtest::sosValue (sos, 2 * pi * f / fs)); }
}

TEST (FilterDesigner, StagesMatchScipy)
{
    fdtest::Reader in ("designs.txt");
    int cases = 0;
    for (auto h = in.header(); ! h.empty(); h = in.header())
    {
        // Header words 1 to 8 are family, type, order, two edges, ripple, attenuation and sample
        // rate. The zeros, poles and gain that follow must be read in that order to leave the
        // reader at the next header.
        DesignRequest r;
        r.family = familyFrom (h[1]);
        r.type = typeFrom (h[2]);
        r.order = std::stoi (h[3]);
        r.f1 = std::strtod (h[4].c_str(), nullptr);
        r.f2 = std::strtod (h[5].c_str(), nullptr);
        r.rippleDb = std::strtod (h[6].c_str(), nullptr);
        r.attenuationDb = std::strtod (h[7].c_str(), nullptr);
        r.sampleRate = std::strtod (h[8].c_str(), nullptr);
        const auto zeros = in.complexList();
        const auto poles = in.complexList();
        const double gain = in.number();
        const auto label = h[1] + " " + h[2] + " " + h[3] + " @" + h[8];
        ++cases;

        ZeroPoleGain zpk;
        ASSERT_TRUE (designZeroPoleGain (zpk, r)) << label;
        // Elliptic designs get a hundred times more room for their poles and zeros than the other
        // families.
        const double tol = r.family == DesignFamily::elliptic ? 1e-7 : 1e-9;
        EXPECT_TRUE (fdtest::sameSet (poles, fdtest::toList (zpk.poles), tol)) << label;
        const auto ours = fdtest::toList (zpk.zeros);
        EXPECT_EQ (ours.size(), zeros.size()) << label;
        // The number of zeros is compared in full but positions just for simple ones; repeated
        // zeros are covered by the response comparison below.
        const auto expectedSimple = simpleOnes (zeros);
        if (! expectedSimple.empty() && ours.size() == zeros.size())
        {
            EXPECT_TRUE (fdtest::sameSet (expectedSimple, simpleOnes (ours), tol)) << label;
        }

        // the sections before rounding give scipy's response
        const auto sos = sections (r);
        // The largest reference magnitude scales the error bound, so the check does not demand
        // relative accuracy where the response is close to a zero.
        double peak = 0;
        std::vector<C> ref (512);
        for (int i = 0; i < 512; ++i)
        {
            // Samples run from 0 to 511/512 of pi, so half the sample rate itself is left out.
            const double w = pi * i / 512;
            ref[std::size_t (i)] = fdtest::zpkValue (zeros, poles, gain, std::exp (C (0, w)));
            peak = std::max (peak, std::abs (ref[std::size_t (i)]));
        }
        double err = 0;
        for (int i = 0; i < 512; ++i)
            err = std::max (err, std::abs (fdtest::sosValue (sos, pi * i / 512) - ref[std::size_t (i)]));
        EXPECT_LE (err, (r.family == DesignFamily::elliptic ? 1e-5 : 1e-6) * peak) << label;
    }
    // Without this, a fixture with no records would run no comparisons and pass.
    EXPECT_GT (cases, 0);
}

TEST (FilterDesigner, ClosedForms)
{
    const double fs = 44100;
    // Butterworth high-pass: the bilinear Butterworth magnitude everywhere
    DesignRequest hp;
    hp.order = 2; hp.f1 = 1000; hp.sampleRate = fs; hp.type = T::highpass;
    const auto h = sections (hp);
    // At the edge the frequency ratio is 1, so the squared magnitude is 1 / (1 + 1), the
    // half-power point.
    EXPECT_NEAR (magnitudeAt (h, 1000, fs), std::sqrt (0.5), 1e-9);
    for (double f : { 50.0, 300.0, 2000.0, 10000.0, 20000.0 })
    {
        // The bilinear transformation maps f to tan(pi f / fs), so the analog formula holds
        // exactly in those terms, with exponent 2 * order = 4. At 50 Hz the ratio is about 20,
        // which gives a magnitude near 1 / 400.
        const double ratio = std::tan (pi * 1000 / fs) / std::tan (pi * f / fs);
        EXPECT_NEAR (magnitudeAt (h, f, fs), 1 / std::sqrt (1 + std::pow (ratio, 4)), 1e-9) << f;
    }

    // Butterworth band-pass and band-stop of order 2 from 500 to 2000 Hz
    DesignRequest bp;
    bp.order = 2; bp.f1 = 500; bp.f2 = 2000; bp.sampleRate = fs; bp.type = T::bandpass;
    const auto b = sections (bp);
    // The band transformation doubles the order, so order 2 becomes four poles and needs two
    // sections.
    EXPECT_EQ (b.rows, 2u);
    // The centre is the geometric mean of the warped edges, mapped back to hertz. It comes out
    // near 1002 Hz, not at the plain geometric mean of 1000 Hz, so the unwarped value would miss
    // the 1e-9 tolerance.
    const double f0 = std::atan (std::sqrt (std::tan (pi * 500 / fs) * std::tan (pi * 2000 / fs))) * fs / pi;
    EXPECT_NEAR (magnitudeAt (b, 500, fs), std::sqrt (0.5), 1e-9);
    EXPECT_NEAR (magnitudeAt (b, 2000, fs), std::sqrt (0.5), 1e-9);
    EXPECT_NEAR (magnitudeAt (b, f0, fs), 1.0, 1e-9);
    bp.type = T::bandstop;
    const auto s = sections (bp);
    EXPECT_NEAR (magnitudeAt (s, 500, fs), std::sqrt (0.5), 1e-9);
    // The band-stop puts its null at the frequency where the band-pass has its unit peak.
    EXPECT_NEAR (magnitudeAt (s, f0, fs), 0.0, 1e-9);

    // swapped and equal edges
    DesignRequest swapped = bp;
    // The copy was taken while bp was still a band-stop, so both requests are set back to
    // band-pass before their edges are compared in either order.
    swapped.type = T::bandpass;
    swapped.f1 = 2000; swapped.f2 = 500;
    bp.type = T::bandpass;
    EXPECT_LT (fdtest::maxDifference (sections (swapped), sections (bp)), 1e-12);
    // low-pass and high-pass ignore the second edge
    DesignRequest lp2 = hp;
    lp2.f2 = 7000;
    // Exact equality is demanded because a changed second edge must not enter the arithmetic at
    // all, not even as rounding.
    EXPECT_EQ (fdtest::maxDifference (sections (lp2), h), 0.0);

    // Chebyshev I: 0 dB and -Rp extremes in the passband
    DesignRequest c1;
    c1.order = 4; c1.f1 = 2000; c1.sampleRate = fs; c1.family = DesignFamily::chebyshevType1; c1.rippleDb = 1;
    const auto c = sections (c1);
    // The starting values lie outside the expected gain range, so the first sample replaces both.
    double hi = 0, lo = 10;
    for (int i = 1; i < 400; ++i)
    {
        // Covers 5 to 1995 Hz in steps of 5 Hz. The extremes may fall between samples, so the
        // bounds are wider than those for a single known frequency, most of all for the minimum.
        const double g = magnitudeAt (c, 2000.0 * i / 400, fs);
        hi = std::max (hi, g);
        lo = std::min (lo, g);
    }
    EXPECT_NEAR (20 * std::log10 (hi), 0.0, 1e-6);
    EXPECT_NEAR (20 * std::log10 (lo), -1.0, 1e-3);

    // Chebyshev II: at most -Rs in the stopband, -Rs at the edge
    DesignRequest c2;
    c2.order = 5; c2.f1 = 3000; c2.sampleRate = fs; c2.family = DesignFamily::chebyshevType2; c2.attenuationDb = 40;
    const auto d = sections (c2);
    // For this family f1 is the stopband edge, where the attenuation is first reached, and not a
    // half-power point.
    EXPECT_NEAR (20 * std::log10 (magnitudeAt (d, 3000, fs)), -40.0, 1e-6);
    for (int i = 0; i <= 200; ++i)
        EXPECT_LE (20 * std::log10 (magnitudeAt (d, 3000 + (fs / 2 - 3001) * i / 200, fs)), -40.0 + 1e-6);
    // A type II passband is flat at 0 Hz, so the gain there must be 1 with no ripple.
    EXPECT_NEAR (magnitudeAt (d, 0, fs), 1.0, 1e-9);
}

TEST (FilterDesigner, EdgeClampSweepStaysStableAndFinite)
{
    // The edges include values below 10 Hz, at and above half the rate, and NaN. With the second
    // edge at 0.3 fs, the band types also meet their edges in descending order.
    for (double fs : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (double f : { 5.0, 10.0, 1000.0, 0.45 * fs, 0.5 * fs, 30000.0, 1e9, double (NAN) })
            for (auto type : { T::lowpass, T::highpass, T::bandpass, T::bandstop })
            {
                DesignRequest r;
                r.order = 4; r.f1 = f; r.f2 = 0.3 * fs; r.sampleRate = fs; r.type = type;
                MatrixD s;
                ASSERT_TRUE (designSections (s, r)) << fs << " " << f;
                for (double v : s.data)
                    ASSERT_TRUE (std::isfinite (v));
                for (uint64_t row = 0; row < s.rows; ++row)
                {
                    // a stable quadratic: |a2| < 1, |a1| < 1 + a2
                    const double a1 = s (row, 4) / s (row, 3), a2 = s (row, 5) / s (row, 3);
                    // Low edges crowd the poles towards z = 1, where |a1| nearly equals 1 + a2. At
                    // 10 Hz and 192 kHz the gap is only about (2 pi * 10 / 192000)^2, or 1e-7,
                    // hence the small allowance in the second check.
                    EXPECT_LT (std::abs (a2), 1.0);
                    EXPECT_LT (std::abs (a1), 1.0 + a2 + 1e-12);
                }
                if (type == T::lowpass || type == T::highpass)
                {
                    // The edge the designer is expected to have used: 5 Hz becomes 10, and 30000
                    // Hz at 44100 becomes 21609. NaN is tested first because std::max (NaN, 10)
                    // returns NaN.
                    const double edge = std::isnan (f) ? 10.0 : std::min (std::max (f, 10.0), 0.49 * fs);
                    EXPECT_NEAR (magnitudeAt (s, edge, fs), std::sqrt (0.5), 1e-6) << fs << " " << f << " type " << int (type);
                }
            }

    MatrixD s;
    DesignRequest bad;
    // A zero, negative or non-finite rate is refused by returning false, not by throwing, and is
    // not clamped as the edges are.
    for (double fs : { 0.0, -44100.0, double (NAN), double (INFINITY) })
    {
        bad.sampleRate = fs;
        EXPECT_FALSE (designSections (s, bad));
    }
    // A valid rate is restored so that the order is what causes the next two refusals.
    bad.sampleRate = 44100;
    bad.order = 0;
    EXPECT_FALSE (designSections (s, bad));
    bad.order = 26;
    bad.family = DesignFamily::bessel;
    EXPECT_FALSE (designSections (s, bad));
}

TEST (FilterDesigner, EllipticGuardsItsParameters)
{
    // attenuation below ripple + 1 dB designs at ripple + 1 dB
    DesignRequest a, b;
    a.family = b.family = DesignFamily::elliptic;
    a.order = b.order = 4;
    a.f1 = b.f1 = 2000;
    a.rippleDb = b.rippleDb = 1;
    // 0.5 dB lies below the floor of 1 + 1 = 2 dB, so this request must design exactly what b asks
    // for.
    a.attenuationDb = 0.5;
    b.attenuationDb = 2.0;
    EXPECT_EQ (fdtest::maxDifference (sections (a), sections (b)), 0.0);
    // a NaN or non-positive ripple is taken as 0.01 dB
    DesignRequest n1 = a, n2 = a;
    n1.rippleDb = NAN;
    n2.rippleDb = 0.01;
    // Raised to 40 dB to stay clear of the ripple + 1 dB floor, so the ripple is the one thing
    // that differs between the two requests.
    n1.attenuationDb = n2.attenuationDb = 40;
    EXPECT_EQ (fdtest::maxDifference (sections (n1), sections (n2)), 0.0);
    DesignRequest tooLarge = a;
    tooLarge.order = 80;
    tooLarge.attenuationDb = 40;
    MatrixD s;
    // An elliptic order that is too high throws, unlike the bad orders in the sweep test, which
    // return false.
    EXPECT_THROW (designSections (s, tooLarge), Exception);
}
