/*
 * Supplies analog lowpass prototypes as poles, zeros and gain, before any scaling to a real
 * cutoff. Butterworth and both Chebyshev types are computed from closed formulas, while the Bessel
 * poles and the reverse Bessel roots are copied from tables. An order of zero, or one beyond a
 * table, gives a result without poles, so callers have to check for that.
 */
#include "dsp/filterdesign/DigitalFilterDesigner.h"
#include "dsp/filterdesign/BesselTables.h"
#include "dsp/filterdesign/PolynomialHelpers.h"

#include <algorithm>
#include <cmath>

namespace olv
{
namespace
{
constexpr double pi = 3.14159265358979323846;

double clampDb (double value, double lo, double hi) noexcept
{
    // min and max don't reliably filter NaN, so it is mapped to the lower limit first.
    if (std::isnan (value))
        return lo;
    return std::min (std::max (value, lo), hi);
}
}

ZeroPoleGain DigitalFilterDesigner::butterworthPrototype (uint32_t n)
{
    ZeroPoleGain zpk;
    if (n == 0)
        return zpk;
    const double step = pi / (2.0 * n);
    zpk.poles.resize (n);
    for (uint32_t i = 0; i < n; ++i)
    {
        // The angles lie strictly between pi/2 and 3pi/2, which puts the poles on the left half of
        // the unit circle. Order 2 gives 3pi/4 and 5pi/4, so about -0.707 ± 0.707j.
        const double angle = (n + 1 + 2.0 * i) * step;
        zpk.poles[i] = Complex<double> (std::cos (angle), std::sin (angle));
    }
    return zpk;
}

ZeroPoleGain DigitalFilterDesigner::chebyshevType1Prototype (uint32_t n, double rippleDb)
{
    ZeroPoleGain zpk;
    if (n == 0)
        return zpk;
    // The lower limit keeps eps above zero, as 1 / eps is needed below. A ripple of 3 dB gives eps
    // of about 0.998.
    const double rp = clampDb (rippleDb, 0.01, 30.0);
    const double eps = std::sqrt (std::pow (10.0, 0.1 * rp) - 1.0);
    const double mu = std::asinh (1.0 / eps) / n;

    Vector<Complex<double>> phasors (n);
    for (uint32_t i = 0; i < n; ++i)
    {
        const double a = pi * (2.0 * i + 1.0) / (2.0 * n) + pi / 2.0;
        phasors[i] = Complex<double> (std::cos (a), std::sin (a));
    }
    zpk.poles.resize (n);
    for (uint32_t i = 0; i < n; ++i)
    {
        const auto& e = phasors[i];
        // The angles of e and f add up to 2 pi, so they are conjugates up to rounding. Averaging
        // them makes the pole pairs match exactly and gives the middle pole of an odd order an
        // imaginary part of zero.
        const auto& f = phasors[n - 1 - i];
        zpk.poles[i] = Complex<double> (std::sinh (mu) * (e.re + f.re) / 2.0,
                                        std::cosh (mu) * (e.im - f.im) / 2.0);
    }
    Complex<double> product (1.0, 0.0);
    for (auto& p : zpk.poles)
        product = product * (-p);
    zpk.gain = product.re;
    // The product alone gives unity gain at 0 rad/s. An even order starts at the bottom of the
    // ripple there, so 3 dB lowers the gain to about 0.708.
    if (n % 2 == 0)
        zpk.gain /= std::sqrt (1.0 + eps * eps);
    return zpk;
}

ZeroPoleGain DigitalFilterDesigner::chebyshevType2Prototype (uint32_t n, double attenuationDb)
{
    ZeroPoleGain zpk;
    if (n == 0)
        return zpk;
    const double rs = clampDb (attenuationDb, 0.01, 200.0);
    const double de = 1.0 / std::sqrt (std::pow (10.0, 0.1 * rs) - 1.0);
    const double mu = std::asinh (1.0 / de) / n;

    // poles: the reciprocals of the Chebyshev type I poles of ripple de,
    // taken for the upper half (k) and mirrored, so conjugates are exact
    for (uint32_t k = 0; k < n / 2; ++k)
    {
        const double theta = pi * (2.0 * k + 1.0) / (2.0 * n);
        const Complex<double> p1 (-std::sinh (mu) * std::sin (theta), std::cosh (mu) * std::cos (theta));
        const Complex<double> p = Complex<double> (1.0, 0.0) / p1;
        zpk.poles.push_back (p);
        zpk.poles.push_back (p.conj());

        // zeros at j / cos(theta): where the attenuation reaches Rs again
        const double w = 1.0 / std::cos (theta);
        zpk.zeros.push_back (Complex<double> (0.0, w));
        zpk.zeros.push_back (Complex<double> (0.0, -w));
    }
    // The middle pole of an odd order is real and has no zero, since its theta is pi/2 and 1 / cos
    // would be infinite. Order 5 thus has five poles and four zeros.
    if (n % 2 == 1)
        zpk.poles.push_back (Complex<double> (-1.0 / std::sinh (mu), 0.0));

    // unity gain at 0 rad/s
    Complex<double> num (1.0, 0.0), den (1.0, 0.0);
    for (auto& p : zpk.poles)
        num = num * (-p);
    for (auto& z : zpk.zeros)
        den = den * (-z);
    // The response at 0 is the gain times the product of -z over the product of -p, so this
    // quotient makes it one.
    zpk.gain = (num / den).re;
    return zpk;
}

ZeroPoleGain DigitalFilterDesigner::besselPrototype (uint32_t n)
{
    ZeroPoleGain zpk;
    if (n < 1 || n > (uint32_t) detail::besselPoleMaxOrder)
        return zpk;
    // Rows are packed one after another with real and imaginary parts interleaved, hence the
    // factor 2 on a start counted in roots.
    const double* row = detail::besselPoleTable + 2 * detail::triangularRowStart ((int) n);
    zpk.poles.resize (n);
    for (uint32_t i = 0; i < n; ++i)
        zpk.poles[i] = Complex<double> (row[2 * i], row[2 * i + 1]);
    return zpk;
}

void getReverseBesselRoots (int n, Vector<Complex<double>>& roots)
{
    // The caller's vector is emptied on a bad order, so no roots of an earlier call remain.
    if (n < 1 || n > detail::reverseBesselMaxOrder)
    {
        roots.clear();
        return;
    }
    const double* row = detail::reverseBesselRootTable + 2 * detail::triangularRowStart (n);
    roots.resize (std::size_t (n));
    for (int i = 0; i < n; ++i)
        roots[std::size_t (i)] = Complex<double> (row[2 * i], row[2 * i + 1]);
}
}
