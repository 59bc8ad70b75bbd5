// The elliptic prototype: Landen sequences, Jacobi functions and their
// inverse, the degree equation, and the prototype against scipy and its
// equiripple closed forms.
#include "dsp/filterdesign/EllipticDesign.h"
#include "dsp/common/Exception.h"
#include "FilterDesignTestSupport.h"

#include <complex>

using namespace olv;
using fdtest::Cd;
namespace E = olv::EllipticDesign;

namespace
{
// A transfer function in factored form: the gain times the product of (s - zero), divided by the
// product of (s - pole). The response function below evaluates it in that form.
struct Proto { ComplexArray<double> zeros, poles; double gain = 1; };

Proto design (uint32_t n, double rp, double rs)
{
    Proto p;
    E::prototypeGain (p.gain, p.zeros, p.poles, n, rp, rs);
    return p;
}

std::complex<double> response (const Proto& p, std::complex<double> s)
{
    std::complex<double> h = p.gain;
    for (auto& z : p.zeros) h *= s - std::complex<double> (z.re, z.im);
    for (auto& q : p.poles) h /= s - std::complex<double> (q.re, q.im);
    return h;
}

// Exactly on a zero of the response this gives minus infinity, which still satisfies the upper
// bounds in the stopband check.
double dB (std::complex<double> h) { return 20 * std::log10 (std::abs (h)); }

/** sn(u, m) by the arithmetic-geometric mean (Abramowitz and Stegun 16.4),
    an independent reference; u in radians, k the modulus. */
double snReference (double u, double k)
{
    // The loop stops at n = 18 at the latest, so the highest index written is 18 and the arrays of
    // 20 suffice.
    double a[20], c[20];
    a[0] = 1;
    double b = std::sqrt (1 - k * k);
    c[0] = k;
    int n = 0;
    while (std::abs (c[n]) > 1e-17 && n < 18)
    {
        // Both new values need the old b, so b is replaced last; its own update still reads the
        // old a[n].
        a[n + 1] = (a[n] + b) / 2;
        c[n + 1] = (a[n] - b) / 2;
        b = std::sqrt (a[n] * b);
        ++n;
    }
    // The descent ends with an angle of 2^n * a[n] * u, and the loop below halves it back one
    // level at a time. For k = 0 no level is needed and the result is plain sin(u).
    double phi = std::ldexp (a[n] * u, n);
    for (int i = n; i > 0; --i)
        phi = (phi + std::asin (c[i] / a[i] * std::sin (phi))) / 2;
    return std::sin (phi);
}

/** pi / (2 agm (1, b)). */
double agmIntegral (double b)
{
    double a = 1;
    // The mean converges quadratically, so 40 rounds are more than enough and the surplus ones
    // change next to nothing.
    for (int i = 0; i < 40; ++i)
    {
        // Held in t because the square root still needs the old a.
        const double t = (a + b) / 2;
        b = std::sqrt (a * b);
        a = t;
    }
    return 3.14159265358979323846 / (2 * a);
}

/** K(k) = pi / (2 agm (1, k')) and K'(k) = pi / (2 agm (1, k)), by the
    arithmetic-geometric mean. */
double kReference (double k) { return agmIntegral (std::sqrt (1 - k * k)); }
// The complement of k' is k itself, so it is passed on directly and no digits are lost in 1 - k^2.
double kPrimeReference (double k) { return agmIntegral (k); }
}

TEST (EllipticPrototype, LandenSequencesAndIntegrals)
{
    // The moduli 0 and 1 map to themselves under the Landen step and come back as a single entry.
    // A modulus already below the tolerance needs no step and gives an empty sequence, as 0.5 does
    // with a tolerance of 1.
    EXPECT_EQ (E::landenSequence (0, E::landenTolerance), (Vector<double> { 0.0 }));
    EXPECT_EQ (E::landenSequence (1, E::landenTolerance), (Vector<double> { 1.0 }));
    EXPECT_TRUE (E::landenSequence (1e-17, E::landenTolerance).empty());
    EXPECT_TRUE (E::landenSequence (0.5, 1.0).empty());
    const auto v = E::landenSequence (0.9, E::landenTolerance);
    ASSERT_FALSE (v.empty());
    for (std::size_t i = 1; i < v.size(); ++i)
        EXPECT_LT (v[i], v[i - 1]);
    EXPECT_LE (v.back(), E::landenTolerance);

    // K grows without bound as k nears 1, and K' as k nears 0, so these ends must return infinity.
    EXPECT_TRUE (std::isinf (E::completeIntegrals (1.0, E::landenTolerance).first));
    EXPECT_TRUE (std::isinf (E::completeIntegrals (0.0, E::landenTolerance).second));
    for (double k : { 1e-7, 1e-3, 0.1, 0.5, 0.9, 0.999, 0.9999999 })
    {
        const auto [K, Kp] = E::completeIntegrals (k, E::landenTolerance);
        EXPECT_NEAR (K, kReference (k), 1e-12 * K) << k;
        // K' goes through sqrt(1 - k^2) near 1, which costs digits
        EXPECT_NEAR (Kp, kPrimeReference (k), 1e-10 * Kp) << k;
    }
}

TEST (EllipticPrototype, JacobiFunctionsAndInverse)
{
    for (double k : { 0.1, 0.5, 0.9, 0.99 })
    {
        const double K = kReference (k);
        for (double u : { 0.0, 0.1, 0.37, 0.5, 0.9, 1.0 })
        {
            // The argument u is counted in quarter periods, so u = 1 means K. The reference works
            // in radians and is given u * K.
            EXPECT_NEAR (E::jacobiSn (u, k, E::landenTolerance), snReference (u * K, k), 1e-13) << k << " " << u;
            // cd(u K) = sn((1 - u) K)
            EXPECT_NEAR (E::jacobiCd (u, k, E::landenTolerance), snReference ((1 - u) * K, k), 1e-13) << k << " " << u;
        }
        EXPECT_NEAR (E::jacobiCd (0.0, k, E::landenTolerance), 1.0, 1e-15);
        EXPECT_NEAR (E::jacobiSn (1.0, k, E::landenTolerance), 1.0, 1e-15);

        // inverse: cd(inverse(w)) = w, for real and complex w
        for (Cd w : { Cd (0.3, 0), Cd (0.8, 0.2), Cd (-0.4, 1.5), Cd (2.0, 0.5) })
        {
            // The round trip starts from w because cd is periodic and even: many u share one w, so
            // going from u to w and back need not return the same u.
            const Cd u = E::inverseJacobiCd (w, k, E::landenTolerance);
            const Cd back = E::jacobiCd (u, k, E::landenTolerance);
            EXPECT_LT (fdtest::distance (back, w), 1e-10 * std::max (1.0, w.abs())) << k;
        }
        // w = 1 stays 1 through the recursion up to rounding, which acos
        // magnifies to about sqrt(eps)
        const Cd one = E::inverseJacobiCd (Cd (1, 0), k, E::landenTolerance);
        EXPECT_LT (one.abs(), 1e-7);
        // On the line u = 1 + it the function cd is purely imaginary, so an imaginary w must come
        // back with a real part of exactly 1.
        const Cd imaginary = E::inverseJacobiCd (Cd (0, 0.7), k, E::landenTolerance);
        EXPECT_EQ (imaginary.re, 1.0);
    }
    // the vector forms call the scalar form
    const Vector<double> u { 0.2, 0.6 };
    const auto cd = E::jacobiCd (u, 0.7, E::landenTolerance);
    EXPECT_EQ (cd[1], E::jacobiCd (0.6, 0.7, E::landenTolerance));
}

TEST (EllipticPrototype, AgainstScipyEllipap)
{
    fdtest::Reader in ("prototypes.txt");
    for (auto h = in.header(); ! h.empty(); h = in.header())
    {
        // Zeros, poles and gain are read before the kind is tested, so that a skipped record
        // leaves the reader at the next header.
        const auto zeros = in.complexList();
        const auto poles = in.complexList();
        const double gain = in.number();
        if (h[0] != "ellip")
            continue;
        const auto n = uint32_t (std::stoi (h[1]));
        const double rp = std::strtod (h[2].c_str(), nullptr), rs = std::strtod (h[3].c_str(), nullptr);
        const auto p = design (n, rp, rs);
        // Zeros can lie far out on the imaginary axis, so their tolerance grows with the largest
        // one. Starting from 1 also covers a record without zeros.
        double scale = 1;
        for (auto& z : zeros)
            scale = std::max (scale, z.abs());
        EXPECT_TRUE (fdtest::sameSet (zeros, fdtest::toList (p.zeros), 1e-8 * scale)) << n << " " << rp << " " << rs;
        EXPECT_TRUE (fdtest::sameSet (poles, fdtest::toList (p.poles), 1e-8)) << n << " " << rp << " " << rs;
        EXPECT_NEAR (p.gain, gain, 1e-8 * gain) << n << " " << rp << " " << rs;
    }
}

TEST (EllipticPrototype, EquirippleClosedForms)
{
    struct Case { uint32_t n; double rp, rs; };
    const Case cases[] = { { 2, 1, 40 }, { 3, 1, 40 }, { 4, 1, 40 }, { 5, 0.5, 60 }, { 6, 0.1, 80 }, { 7, 3, 50 } };
    for (auto& c : cases)
    {
        const auto p = design (c.n, c.rp, c.rs);
        // Ripple and attenuation become the factors ep and es in |H|^2 = 1 / (1 + e^2). For 1 dB
        // and 40 dB they are about 0.509 and 99.995, a ratio of about 0.0051.
        const double ep = std::sqrt (std::pow (10.0, 0.1 * c.rp) - 1);
        const double es = std::sqrt (std::pow (10.0, 0.1 * c.rs) - 1);
        // The passband ends at 1 and the stopband begins at 1/k, so k follows from the order and
        // the ratio of the two factors.
        const double k = E::solveDegreeEquation (c.n, ep / es, E::landenTolerance);
        // An odd order starts at a peak of the ripple, 0 dB, and an even order at its lowest
        // point, -rp.
        EXPECT_NEAR (dB (response (p, 0.0)), c.n % 2 ? 0.0 : -c.rp, 1e-8);
        EXPECT_NEAR (dB (response (p, { 0, 1 })), -c.rp, 1e-7);
        EXPECT_NEAR (dB (response (p, { 0, 1 / k })), -c.rs, 1e-6);
        for (int i = 0; i <= 500; ++i)
        {
            // One sweep serves both bands: w covers the passband from 0 to 1, and the factor 1 +
            // 20w carries the stopband points from 1/k out to 21/k.
            const double w = i / 500.0;
            const double g = dB (response (p, { 0, w }));
            EXPECT_LE (g, 1e-7);
            EXPECT_GE (g, -c.rp - 1e-7);
            EXPECT_LE (dB (response (p, { 0, (1 / k) * (1 + 20 * w) })), -c.rs + 1e-6);
        }
        for (auto& q : p.poles)
            EXPECT_LT (q.re, 0.0);
        for (auto& z : p.zeros)
        {
            EXPECT_EQ (z.re, 0.0);
            // No zero may lie below the stopband edge; the small factor only allows for rounding.
            EXPECT_GE (std::abs (z.im), 1 / k * (1 - 1e-12));
        }
        // pairs first, negative imaginary part first; an odd order's real pole last
        for (std::size_t i = 0; i + 1 < (c.n & ~1u); i += 2)
            EXPECT_LT (p.poles[i].im, 0.0);
        // For order 5 the loop above looks at poles 0 and 2, the leading members of the two pairs,
        // which leaves the last pole to be checked here.
        if (c.n % 2)
        {
            EXPECT_EQ (p.poles.back().im, 0.0);
        }
    }

    // order 1: a real pole at -1/ep, gain 1/ep; order 0: gain 10^(-Rp/20)
    const auto p1 = design (1, 1, 40);
    const double ep = std::sqrt (std::pow (10.0, 0.1) - 1);
    ASSERT_EQ (p1.poles.size(), 1u);
    EXPECT_TRUE (p1.zeros.empty());
    // The filter is (1/ep) / (s + 1/ep), with 1/ep about 1.965 at 1 dB, so its gain at s = 0 is 1.
    EXPECT_NEAR (p1.poles[0].re, -1 / ep, 1e-12);
    EXPECT_NEAR (p1.gain, 1 / ep, 1e-12);
    const auto p0 = design (0, 1, 40);
    EXPECT_TRUE (p0.poles.empty() && p0.zeros.empty());
    EXPECT_NEAR (p0.gain, std::pow (10.0, -1 / 20.0), 1e-15);
    const auto p4 = design (4, 1, 40);
    // An even order has as many zeros as poles, so the response tends to the gain itself at high
    // frequency. That is the stopband level, 10^(-40/20) = 0.01.
    EXPECT_NEAR (p4.gain, 0.01, 1e-6);

    // the nome series below a discrimination of 1e-6
    const double k1 = std::sqrt (std::pow (10.0, 0.001) - 1) / std::sqrt (std::pow (10.0, 12.0) - 1);
    // The ratio here is about 0.048 / 1e6 = 4.8e-8. The assertion keeps the case below the limit
    // if its ripple or attenuation is ever changed.
    ASSERT_LT (k1, 1e-6);
    const auto tiny = design (6, 0.01, 120);
    EXPECT_NEAR (dB (response (tiny, { 0, 1 })), -0.01, 1e-6);
}

TEST (EllipticPrototype, TooLargeAnOrderThrowsBeforeWriting)
{
    // Stays 0 if no order throws, which then fails the lower bound at the end.
    uint32_t first = 0;
    for (uint32_t n = 1; n < 200; ++n)
    {
        // Fresh arrays for each order, with a marker zero of 9 + 9i and a gain of 42, so that any
        // write before the exception can be seen.
        ComplexArray<double> zeros, poles;
        zeros.push_back (Cd (9, 9));
        double gain = 42;
        try
        {
            E::analogPrototype (gain, zeros, poles, n, 1, 40);
        }
        catch (const olv::Exception& e)
        {
            // Message, file label and line number are compared literally, so all three must stay
            // as they are when the throwing code is edited or moved.
            EXPECT_STREQ (e.what(), "FilterOrderTooLarge");
            EXPECT_EQ (e.getLocation().getFileName(), "OrvelDspEllipticDesign");
            EXPECT_EQ (e.getLocation().getLine(), 640u);
            EXPECT_EQ (gain, 42);
            ASSERT_EQ (zeros.size(), 1u);
            EXPECT_TRUE (poles.empty());
            // Orders are tried in rising sequence, so the first one to throw is the smallest.
            first = n;
            break;
        }
    }
    // at 1 dB and 40 dB double precision runs out near order 55
    EXPECT_GE (first, 50u);
    EXPECT_LE (first, 60u);
}
