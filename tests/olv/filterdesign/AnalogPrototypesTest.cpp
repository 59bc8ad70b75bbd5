// Butterworth, Chebyshev I and II and Bessel prototypes against scipy and
// closed forms; the Bessel tables against scipy's own Bessel algorithm.
#include "dsp/filterdesign/DigitalFilterDesigner.h"
#include "FilterDesignTestSupport.h"

#include <complex>

using namespace olv;
using fdtest::Cd;

namespace
{
std::complex<double> response (const ZeroPoleGain& zpk, double w)
{
    // H is the gain times the product of (s - zero) over the product of (s - pole), taken at s =
    // jw. With no zeros or poles this is just the gain.
    const std::complex<double> s (0, w);
    std::complex<double> h = zpk.gain;
    for (auto& z : zpk.zeros) h *= s - std::complex<double> (z.re, z.im);
    for (auto& p : zpk.poles) h /= s - std::complex<double> (p.re, p.im);
    return h;
}

// At an exact zero of the response this is minus infinity, which still passes the upper limits
// checked below.
double dB (std::complex<double> h) { return 20 * std::log10 (std::abs (h)); }

struct ScipyRecord { std::string family; int order; double p1, p2; std::vector<Cd> zeros, poles; double gain; };

std::vector<ScipyRecord> scipyRecords()
{
    std::vector<ScipyRecord> rows;
    fdtest::Reader in ("prototypes.txt");
    // An empty header ends the file. Zeros, poles and gain must be read in this order after each
    // header, since the reader goes forward through the text.
    for (auto h = in.header(); ! h.empty(); h = in.header())
    {
        ScipyRecord r;
        r.family = h[0];
        r.order = std::stoi (h[1]);
        r.p1 = std::strtod (h[2].c_str(), nullptr);
        r.p2 = std::strtod (h[3].c_str(), nullptr);
        r.zeros = in.complexList();
        r.poles = in.complexList();
        r.gain = in.number();
        rows.push_back (r);
    }
    return rows;
}

/** theta_n(0)^(1/n) = ((2n)! / (2^n n!))^(1/n), through logarithms. */
double besselScale (int n)
{
    // lgamma (k + 1) is ln k!. For n = 2 this is ln (24 / (4 x 2)) = ln 3, and the result is
    // 3^(1/2) = 1.732.
    const double logTheta0 = std::lgamma (2.0 * n + 1) - n * std::log (2.0) - std::lgamma (n + 1.0);
    return std::exp (logTheta0 / n);
}
}

TEST (AnalogPrototypes, AgainstScipy)
{
    for (auto& r : scipyRecords())
    {
        ZeroPoleGain zpk;
        // Records that match none of these branches are passed over. Among them are Bessel orders
        // above 25, for which besselPrototype gives no poles; their roots are compared in the
        // table test below.
        if (r.family == "butter")
            zpk = DigitalFilterDesigner::butterworthPrototype (uint32_t (r.order));
        else if (r.family == "cheby1")
            zpk = DigitalFilterDesigner::chebyshevType1Prototype (uint32_t (r.order), r.p1);
        else if (r.family == "cheby2")
            zpk = DigitalFilterDesigner::chebyshevType2Prototype (uint32_t (r.order), r.p2);
        else if (r.family == "bessel" && r.order <= 25)
            zpk = DigitalFilterDesigner::besselPrototype (uint32_t (r.order));
        else
            continue;
        const auto label = r.family + " " + std::to_string (r.order) + " " + std::to_string (r.p1 + r.p2);
        EXPECT_TRUE (fdtest::sameSet (r.zeros, fdtest::toList (zpk.zeros), 1e-12 * 4)) << label;
        EXPECT_TRUE (fdtest::sameSet (r.poles, fdtest::toList (zpk.poles), 1e-12)) << label;
        // The gain is compared relative to its own size, because it can be far from 1.
        EXPECT_NEAR (zpk.gain, r.gain, 1e-12 * std::abs (r.gain)) << label;
    }
}

TEST (AnalogPrototypes, ClosedForms)
{
    // Butterworth: |H(jw)|^2 = 1 / (1 + w^2n); order 1 keeps the sine of pi
    for (uint32_t n = 1; n <= 10; ++n)
    {
        // std::norm is the squared magnitude. For n = 1 and w = 2 the expected value is 1 / (1 +
        // 4) = 0.2.
        const auto b = DigitalFilterDesigner::butterworthPrototype (n);
        for (double w : { 0.1, 0.5, 1.0, 2.0, 7.0 })
            EXPECT_NEAR (std::norm (response (b, w)), 1 / (1 + std::pow (w, 2.0 * n)), 1e-13) << n;
    }
    const auto b1 = DigitalFilterDesigner::butterworthPrototype (1);
    EXPECT_EQ (b1.poles[0].re, -1.0);
    // The sine of pi in double precision is about 1.22e-16, and the pole keeps it. Rounding it to
    // 0 would make this check fail.
    EXPECT_NE (b1.poles[0].im, 0.0);
    EXPECT_NEAR (b1.poles[0].im, 1.2246467991473532e-16, 1e-30);

    // Chebyshev I: between 1 and 10^(-Rp/20) on [0, 1], at -Rp at w = 1
    for (uint32_t n = 1; n <= 9; ++n)
        for (double rp : { 0.1, 1.0, 3.0 })
        {
            const auto c = DigitalFilterDesigner::chebyshevType1Prototype (n, rp);
            // Walks the pass band from 0 to 1 rad/s in steps of 0.005. The small margin allows for
            // rounding at the ripple's peaks and at its lowest points.
            for (int i = 0; i <= 200; ++i)
            {
                const double g = dB (response (c, i / 200.0));
                EXPECT_LE (g, 1e-9);
                EXPECT_GE (g, -rp - 1e-9);
            }
            EXPECT_NEAR (dB (response (c, 1.0)), -rp, 1e-9);
            // The Chebyshev polynomial is 0 at w = 0 for odd orders, which gives 0 dB. For even
            // orders it is 1 or -1 there, so the response starts at the bottom of the ripple.
            EXPECT_NEAR (dB (response (c, 0.0)), n % 2 ? 0.0 : -rp, 1e-9);
        }
    // ripple clamps (NaN counts as the smallest)
    const auto lo = DigitalFilterDesigner::chebyshevType1Prototype (3, 0.01);
    // The tolerance is 0: a ripple below 0.01 must give the very same poles as 0.01. NaN fails
    // ordinary comparisons, so the clamp has to deal with it too.
    for (double rp : { 0.0, -5.0, double (NAN) })
        EXPECT_TRUE (fdtest::sameSet (fdtest::toList (lo.poles), fdtest::toList (DigitalFilterDesigner::chebyshevType1Prototype (3, rp).poles), 0));
    // At the other end a ripple of 50 dB gives the poles of 30 dB.
    const auto hi = DigitalFilterDesigner::chebyshevType1Prototype (4, 30.0);
    EXPECT_TRUE (fdtest::sameSet (fdtest::toList (hi.poles), fdtest::toList (DigitalFilterDesigner::chebyshevType1Prototype (4, 50.0).poles), 0));
    // order 1 at 3 dB: one pole at -1/eps, gain 1/eps
    const double eps = std::sqrt (std::pow (10.0, 0.3) - 1);
    const auto c1 = DigitalFilterDesigner::chebyshevType1Prototype (1, 3.0);
    EXPECT_NEAR (c1.poles[0].re, -1 / eps, 1e-15);
    EXPECT_NEAR (c1.gain, 1 / eps, 1e-15);

    // Chebyshev II: 1 at 0 rad/s, at most -Rs from 1 rad/s on, equal there
    for (uint32_t n = 1; n <= 9; ++n)
        for (double rs : { 20.0, 40.0, 80.0 })
        {
            const auto c = DigitalFilterDesigner::chebyshevType2Prototype (n, rs);
            EXPECT_NEAR (std::abs (response (c, 0.0)), 1.0, 1e-12);
            EXPECT_NEAR (dB (response (c, 1.0)), -rs, 1e-8);
            // Covers 1 to 21 rad/s in steps of 0.05. The stop band rises again between its zeros,
            // so one point at the edge would not be enough.
            for (int i = 0; i <= 400; ++i)
                EXPECT_LE (dB (response (c, 1.0 + i / 20.0)), -rs + 1e-8) << n << " " << rs;
            // Poles with a negative real part make the filter stable. The magnitude checks cannot
            // show this, as a pole mirrored across the imaginary axis gives the same magnitude.
            for (auto& p : c.poles)
                EXPECT_LT (p.re, 0.0);
        }
}

TEST (BesselTables, AgainstScipyBessel)
{
    for (auto& r : scipyRecords())
    {
        if (r.family != "bessel")
            continue;
        const double tol = 1e-14;
        if (r.order <= 25)
        {
            const auto zpk = DigitalFilterDesigner::besselPrototype (uint32_t (r.order));
            EXPECT_TRUE (fdtest::sameSet (r.poles, fdtest::toList (zpk.poles), tol)) << r.order;
            double product = 1;
            for (auto& p : zpk.poles)
                product *= p.abs();
            // The poles are scaled so that their magnitudes multiply to 1. Rounding adds up with
            // the number of factors, so the tolerance grows with the order.
            EXPECT_NEAR (product, 1.0, 1e-15 * r.order) << r.order;
        }
        // reverse Bessel roots = 2 theta_n(0)^(1/n) x the normalised poles
        Vector<Complex<double>> rev;
        // This runs for orders above 25 as well, since the root table reaches further than the
        // prototypes.
        getReverseBesselRoots (r.order, rev);
        std::vector<Cd> expected;
        // For n = 2 the factor is 2 x 1.732 = 3.464, which takes the pole -0.866 + 0.5j to -3 +
        // 1.732j, the root that the next test expects. The tolerance below is scaled by it too.
        const double s = 2 * besselScale (r.order);
        for (auto& p : r.poles)
            expected.push_back (Cd (p.re * s, p.im * s));
        EXPECT_TRUE (fdtest::sameSet (expected, std::vector<Cd> (rev.begin(), rev.end()), tol * s * 4)) << r.order;
    }
}

TEST (BesselTables, RowsAndOrder)
{
    struct Row { int order; std::vector<Cd> values; };
    const Row poles[] = {
        { 1, { { -1, 0 } } },
        { 2, { { -0.8660254037844386, 0.5 }, { -0.8660254037844386, -0.5 } } },
        { 3, { { -0.9416000265332067, 0 }, { -0.7456403858480767, 0.7113666249728353 }, { -0.7456403858480767, -0.7113666249728353 } } },
    };
    for (auto& row : poles)
    {
        const auto zpk = DigitalFilterDesigner::besselPrototype (uint32_t (row.order));
        ASSERT_EQ (zpk.poles.size(), row.values.size());
        // Compared index by index, so the order of the poles counts here, unlike with sameSet. At
        // order 3 the real pole comes first, while getReverseBesselRoots puts it last.
        for (std::size_t i = 0; i < row.values.size(); ++i)
            EXPECT_LT (fdtest::distance (zpk.poles[i], row.values[i]), 1e-15) << row.order << " " << i;
    }
    // An order past the table gives an empty pole list and no exception.
    EXPECT_TRUE (DigitalFilterDesigner::besselPrototype (26).poles.empty());

    Vector<Complex<double>> rev;
    getReverseBesselRoots (2, rev);
    ASSERT_EQ (rev.size(), 2u);
    EXPECT_NEAR (rev[0].re, -3, 1e-14);                          // exactly -3 +- sqrt(3) j
    EXPECT_NEAR (rev[0].im, std::sqrt (3.0), 1e-14);
    getReverseBesselRoots (3, rev);
    EXPECT_EQ (rev[2].im, 0.0);                                  // the real root last
    EXPECT_GT (rev[0].im, 0.0);
    for (int n = 1; n <= 40; ++n)
    {
        getReverseBesselRoots (n, rev);
        ASSERT_EQ (rev.size(), std::size_t (n));
        // Steps through the conjugate pairs. With an odd n the last entry is the real root and has
        // no partner, so the limit leaves it out.
        for (int i = 0; i + 1 < n; i += 2)
        {
            // Compared without a tolerance: the two members of a pair must be the same to the last
            // bit.
            EXPECT_EQ (rev[i].re, rev[i + 1].re) << n;               // exact conjugates
            EXPECT_EQ (rev[i].im, -rev[i + 1].im) << n;
            // True just when another full pair follows. For n = 5 the pair at 0 is compared with
            // the pair at 2, and the real root at 4 is left out.
            if (i + 3 < n)
            {
                EXPECT_GT (rev[i].im, rev[i + 2].im) << n;           // decreasing imaginary parts
            }
        }
    }
    // Filled beforehand so that the check shows the list being emptied for an order outside 1 to
    // 40, not merely left as it was.
    rev.resize (3);
    getReverseBesselRoots (0, rev);
    EXPECT_TRUE (rev.empty());
    rev.resize (3);
    getReverseBesselRoots (41, rev);
    EXPECT_TRUE (rev.empty());
}
