/*
 * Places the zeros and poles of an elliptic low-pass prototype and finds its gain. The Jacobi
 * functions rest on landenSequence, which shrinks the modulus until cd and sn are practically
 * cosine and sine; descend then climbs back to the wanted modulus. prototypeGain calls
 * analogPrototype, which turns ripple and attenuation into a selectivity through the degree
 * equation, evaluates cd at evenly spaced arguments and pairs the conjugates.
 */
#include "dsp/filterdesign/EllipticDesign.h"
#include "dsp/filterdesign/PolynomialHelpers.h"
#include "dsp/common/Exception.h"

#include <cmath>
#include <complex>
#include <limits>

namespace olv::EllipticDesign
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double kmin = 1e-6;
constexpr double pairingTolerance = 2.220446049250313e-14;

using C = std::complex<double>;

const C& j()
{
    static const C unit (0.0, 1.0);
    return unit;
}

double kmax()
{
    static const double value = std::sqrt (1.0 - kmin * kmin);
    return value;
}

double landenProduct (const Vector<double>& v)
{
    double p = 1.0;
    for (double x : v)
        p *= 1.0 + x;
    return p;
}

// Starts at the smallest modulus, so v is read from its end. A peak stays a peak: with w = 1 and v
// = 0.25 the step gives 1.25 / 1.25 = 1.
template <typename T>
T descend (T w, const Vector<double>& v)
{
    for (std::size_t n = v.size(); n-- > 0;)
        w = (1.0 + v[n]) * w / (1.0 + v[n] * w * w);
    return w;
}

double sign (double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }

/** Symmetric remainder: x reduced to [-y/2, y/2]. */
double srem (double x, double y)
{
    if (y == 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    // With x = 3 and y = 4 the truncated remainder is 3, above 2, so the result is 3 - 4 = -1.
    double rem = x == y ? 0.0 : x - y * std::trunc (x / y);
    if (std::abs (rem) > y / 2.0)
        rem = rem - y * sign (rem);
    return rem;
}

C toStd (Complex<double> z) { return C (z.re, z.im); }
Complex<double> fromStd (C z) { return Complex<double> (z.real(), z.imag()); }
}

Vector<double> landenSequence (double k, double tol)
{
    Vector<double> v;
    // Both values are fixed points of the step below; 1 would never fall to tol and the loop would
    // not end.
    if (k == 0.0 || k == 1.0)
    {
        v.push_back (k);
        return v;
    }
    if (! (tol < 1.0) || ! (k > tol))
        return v;
    do
    {
        const double kp = std::sqrt (1.0 - k * k);
        // k = 0.8 gives kp = 0.6 and (0.8 / 1.6) squared = 0.25; the next value is already about
        // 0.016.
        k = (k / (1.0 + kp)) * (k / (1.0 + kp));
        v.push_back (k);
    }
    while (k > tol);
    return v;
}

std::pair<double, double> completeIntegrals (double k, double tol)
{
    double K, Kp;
    if (k == 1.0)
        K = std::numeric_limits<double>::infinity();
    else if (k > kmax())
    {
        const double kp = std::sqrt (1.0 - k * k);
        const double L = -std::log (kp / 4.0);
        K = L + (L - 1.0) * kp * kp / 4.0;
    }
    else
        K = pi / 2.0 * landenProduct (landenSequence (k, tol));

    if (k == 0.0)
        Kp = std::numeric_limits<double>::infinity();
    else if (k < kmin)
    {
        const double L = -std::log (k / 4.0);
        Kp = L + (L - 1.0) * k * k / 4.0;
    }
    else
        Kp = pi / 2.0 * landenProduct (landenSequence (std::sqrt (1.0 - k * k), tol));
    return { K, Kp };
}

double jacobiCd (double u, double k, double tol)
{
    return descend (std::cos (u * pi / 2.0), landenSequence (k, tol));
}

double jacobiSn (double u, double k, double tol)
{
    return descend (std::sin (u * pi / 2.0), landenSequence (k, tol));
}

Complex<double> jacobiCd (Complex<double> u, double k, double tol)
{
    return fromStd (descend (std::cos (toStd (u) * (pi / 2.0)), landenSequence (k, tol)));
}

Complex<double> jacobiSn (Complex<double> u, double k, double tol)
{
    return fromStd (descend (std::sin (toStd (u) * (pi / 2.0)), landenSequence (k, tol)));
}

Vector<double> jacobiCd (const Vector<double>& u, double k, double tol)
{
    Vector<double> out (u.size());
    for (std::size_t i = 0; i < u.size(); ++i)
        out[i] = jacobiCd (u[i], k, tol);
    return out;
}

Vector<double> jacobiSn (const Vector<double>& u, double k, double tol)
{
    Vector<double> out (u.size());
    for (std::size_t i = 0; i < u.size(); ++i)
        out[i] = jacobiSn (u[i], k, tol);
    return out;
}

// Undoes descend one modulus at a time, so it runs through v forwards; each step needs the modulus
// before it, which is k itself at first. What remains is an arccosine.
Complex<double> inverseJacobiCd (Complex<double> win, double k, double tol)
{
    const auto v = landenSequence (k, tol);
    C w = toStd (win);
    for (std::size_t n = 0; n < v.size(); ++n)
    {
        const double p = n == 0 ? k : v[n - 1];
        w = w / (1.0 + std::sqrt (1.0 - w * w * (p * p))) * (2.0 / (1.0 + v[n]));
    }

    C u;
    // On the imaginary axis, where analogPrototype's argument j / ep starts, acos (jy) equals pi /
    // 2 - j asinh (y), which is written out here.
    if (w.real() == 0.0)
    {
        const double y = w.imag();
        u = C (1.0, 0.0) - j() * (2.0 / pi * std::log (y + std::sqrt (y * y + 1.0)));
    }
    else
        u = (2.0 / pi) * std::acos (w);
    if (w == C (1.0, 0.0))
        u = C (0.0, 0.0);

    const auto [K, Kp] = completeIntegrals (k, tol);
    const double R = Kp / K;
    return Complex<double> (srem (u.real(), 4.0), srem (u.imag(), 2.0 * R));
}

double solveDegreeEquationByNome (double e, double k, double tol)
{
    const auto [K, Kp] = completeIntegrals (k, tol);
    const double q = std::exp (-pi * Kp / K);
    const double q1 = std::pow (q, e);
    double a = 0.0, b = 0.0;
    for (int m = 1; m <= 7; ++m)
    {
        a += std::pow (q1, double (m * (m + 1)));
        b += std::pow (q1, double (m * m));
    }
    const double r = (1.0 + a) / (1.0 + 2.0 * b);
    return 4.0 * std::sqrt (q1) * r * r;
}

// With k1 below kmin, kc would lie within about 5e-13 of 1 and keep few digits of k1, so the nome
// is used. Otherwise the result's complementary modulus is kc^N times the fourth power of a
// product of sn values; N = 1 has an empty product and returns k1 up to rounding.
double solveDegreeEquation (uint32_t N, double k1, double tol)
{
    if (k1 < kmin)
        return solveDegreeEquationByNome (1.0 / N, k1, tol);
    const uint32_t L = N / 2;
    const double kc = std::sqrt (1.0 - k1 * k1);
    double product = 1.0;
    for (uint32_t i = 1; i <= L; ++i)
        product *= jacobiSn ((2.0 * i - 1.0) / N, kc, landenTolerance);
    const double p2 = product * product;
    const double kp = std::pow (kc, double (N)) * p2 * p2;
    return std::sqrt (1.0 - kp * kp);
}

// Needs Rp above 0, since ep is a divisor, and Rs above Rp, so that k1 stays below 1. For Rp = 1
// and Rs = 40, ep is about 0.509, es about 100 and k1 about 0.0051.
void analogPrototype (double& gain, ComplexArray<double>& zeros, ComplexArray<double>& poles,
                      uint32_t N, double Rp, double Rs)
{
    const uint32_t L = N / 2, r = N - 2 * L;
    const double Gp = std::pow (10.0, Rp / -20.0);
    const double ep = std::sqrt (std::pow (10.0, 0.1 * Rp) - 1.0);
    const double es = std::sqrt (std::pow (10.0, 0.1 * Rs) - 1.0);
    const double k1 = ep / es;

    const double k = solveDegreeEquation (N, k1, landenTolerance);
    if (k >= 1.0)
        throw Exception ("FilterOrderTooLarge", SourceLocation ("OrvelDspEllipticDesign", 640));

    Vector<double> u (L);
    for (uint32_t i = 1; i <= L; ++i)
        u[i - 1] = (2.0 * i - 1.0) / N;
    const auto zeta = jacobiCd (u, k, landenTolerance);

    // The inverse sn is taken as 1 minus the inverse cd. v0 carries the ripple into the pole
    // positions and moves them off the imaginary axis.
    const C v0 = -j() * (C (1.0, 0.0) - toStd (inverseJacobiCd (fromStd (j() / ep), k1, landenTolerance))) / double (N);

    ComplexArray<double> za, pa;
    for (uint32_t i = 0; i < L; ++i)
        za.push_back (fromStd (j() / (k * zeta[i])));
    for (uint32_t i = 0; i < L; ++i)
        pa.push_back (fromStd (j() * toStd (jacobiCd (fromStd (C (u[i], 0.0) - j() * v0), k, landenTolerance))));
    for (uint32_t i = 0; i < L; ++i)
        za.push_back (za[i].conj());
    for (uint32_t i = 0; i < L; ++i)
        pa.push_back (pa[i].conj());
    if (r == 1)
        pa.push_back (fromStd (j() * toStd (jacobiSn (fromStd (j() * v0), k, landenTolerance))));

    pairComplexConjugates (zeros, za, pairingTolerance);
    pairComplexConjugates (poles, pa, pairingTolerance);
    gain = r == 1 ? 1.0 : Gp;
}

void prototypeGain (double& gain, ComplexArray<double>& zeros, ComplexArray<double>& poles,
                    uint32_t N, double Rp, double Rs)
{
    double H0 = 1.0;
    analogPrototype (H0, zeros, poles, N, Rp, Rs);
    // At s = 0 the transfer function is, up to sign, the gain times the product of the zeros over
    // that of the poles, so the inverse ratio scaled by H0 is the gain. The magnitude drops the
    // sign and any imaginary rounding residue.
    const C ratio = toStd (complexProduct (poles)) / toStd (complexProduct (zeros));
    gain = std::abs (H0 * ratio);
}
}
