/*
 * Turns a design request into second-order sections. designSections first obtains digital zeros,
 * poles and gain: the edges are clamped and prewarped, the family's prototype goes into state
 * space, and that one model is changed in place by the band transform and then the bilinear map
 * before zeros and poles are read back. These are then grouped into rows. Both stages return false
 * on failure and assign their output last, so a failed call leaves the caller's data as it was.
 */
#include "dsp/filterdesign/FilterDesignPipeline.h"
#include "dsp/filterdesign/EllipticDesign.h"
#include "dsp/filterdesign/FrequencyTransforms.h"
#include "dsp/filterdesign/StateSpaceToZpk.h"
#include "dsp/filterdesign/ZpToSos.h"
#include "dsp/filterdesign/ZpkToStateSpace.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace olv::detail
{
namespace
{
constexpr double pi = 3.14159265358979323846;

/** Edges are kept between 10 Hz and 0.49 fs (the upper bound wins when the
    two cross); NaN designs at 10 Hz. */
double clampEdge (double f, double fs)
{
    if (std::isnan (f))
        f = 10.0;
    // With fs = 16 the bound 7.84 wins over 10. Staying below half the sample rate keeps the
    // tangent in prewarp finite and positive.
    return std::min (std::max (f, 10.0), 0.49 * fs);
}

// This is 2 x 2 x tan (pi f / fs), matching the rate of 2 passed to bilinear, so only the ratio f
// / fs matters: f = fs / 4 gives 4.
double prewarp (double f, double fs) { return 4.0 * std::tan (pi * f / fs); }

using Cx = std::complex<double>;

/** C (zI - A)^-1 B + D at one point, by Gaussian elimination with partial pivoting. */
Cx modelValue (const StateSpace& ss, Cx z)
{
    const std::size_t n = std::size_t (ss.A.rows);
    // Each row holds its part of zI - A and, in the last column, of B, so elimination carries the
    // right-hand side along.
    std::vector<Cx> m (n * (n + 1));
    auto at = [&] (std::size_t i, std::size_t j) -> Cx& { return m[i * (n + 1) + j]; };
    for (std::size_t i = 0; i < n; ++i)
    {
        for (std::size_t j = 0; j < n; ++j)
            at (i, j) = (i == j ? z : Cx (0.0)) - ss.A (i, j);
        at (i, n) = ss.B (i, 0);
    }
    for (std::size_t k = 0; k < n; ++k)
    {
        std::size_t pivot = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::abs (at (i, k)) > std::abs (at (pivot, k)))
                pivot = i;
        for (std::size_t j = 0; j <= n; ++j)
            std::swap (at (k, j), at (pivot, j));
        // A zero pivot is passed over; back substitution then sets that unknown to 0 instead of
        // dividing by it.
        if (at (k, k) == Cx (0.0))
            continue;
        for (std::size_t i = k + 1; i < n; ++i)
        {
            const Cx f = at (i, k) / at (k, k);
            for (std::size_t j = k; j <= n; ++j)
                at (i, j) -= f * at (k, j);
        }
    }
    std::vector<Cx> x (n);
    for (std::size_t k = n; k-- > 0;)
    {
        Cx v = at (k, n);
        for (std::size_t j = k + 1; j < n; ++j)
            v -= at (k, j) * x[j];
        x[k] = at (k, k) == Cx (0.0) ? Cx (0.0) : v / at (k, k);
    }
    Cx y = ss.D;
    for (std::size_t j = 0; j < n; ++j)
        y += ss.C (0, j) * x[j];
    return y;
}

/** The gain that makes k prod (z0 - z) / prod (z0 - p) equal the model at z0. */
double gainMatching (const StateSpace& ss, const ZeroPoleGain& zpk, Cx z0)
{
    Cx shape (1.0);
    for (auto& z : zpk.zeros)
        shape *= z0 - Cx (z.re, z.im);
    for (auto& p : zpk.poles)
        shape /= z0 - Cx (p.re, p.im);
    const Cx target = modelValue (ss, z0);
    const double k = (target / shape).real();
    // If z0 falls on a zero or a pole the quotient may not be finite; the gain already in zpk is
    // then kept.
    return std::isfinite (k) ? k : zpk.gain;
}
}

bool designZeroPoleGain (ZeroPoleGain& out, const DesignRequest& r)
{
    if (r.order < 1 || ! std::isfinite (r.sampleRate) || ! (r.sampleRate > 0.0))
        return false;
    if (r.family == DesignFamily::bessel && r.order > 25)
        return false;
    const auto n = uint32_t (r.order);
    const double fs = r.sampleRate;

    // edges
    double u1 = prewarp (clampEdge (r.f1, fs), fs), Wn = u1, Bw = 1.0;
    const bool band = r.type == DigitalFilterDesignBase::bandpass || r.type == DigitalFilterDesignBase::bandstop;
    if (band)
    {
        double u2 = prewarp (clampEdge (r.f2, fs), fs);
        // Sorted edges make Bw positive. Equal ones, which clamping can also cause, are spread by
        // 1 percent: 4 and 4 become 4 and 4.04, so Bw is 0.04 rather than 0.
        if (u1 > u2)
            std::swap (u1, u2);
        if (u1 == u2)
            u2 *= 1.01;
        Bw = u2 - u1;
        Wn = std::sqrt (u1 * u2);
    }

    // prototype
    ZeroPoleGain proto;
    switch (r.family)
    {
        case DesignFamily::chebyshevType1: proto = DigitalFilterDesigner::chebyshevType1Prototype (n, r.rippleDb); break;
        case DesignFamily::chebyshevType2: proto = DigitalFilterDesigner::chebyshevType2Prototype (n, r.attenuationDb); break;
        case DesignFamily::bessel: proto = DigitalFilterDesigner::besselPrototype (n); break;
        case DesignFamily::elliptic:
        {
            // A ripple of 0 would make the elliptic design divide by zero, and the 1 dB margin
            // below keeps its discrimination under 1.
            const double rp = (std::isnan (r.rippleDb) || r.rippleDb <= 0.0) ? 0.01 : r.rippleDb;
            const double rs = std::max (r.attenuationDb, rp + 1.0);
            EllipticDesign::prototypeGain (proto.gain, proto.zeros, proto.poles, n, rp, rs);
            break;
        }
        default: proto = DigitalFilterDesigner::butterworthPrototype (n); break;
    }

    StateSpace ss;
    zeroPoleGainToStateSpace (ss, proto);
    switch (r.type)
    {
        case DigitalFilterDesignBase::highpass: lowpassToHighpass (ss, Wn); break;
        case DigitalFilterDesignBase::bandpass: lowpassToBandpass (ss, Wn, Bw); break;
        case DigitalFilterDesignBase::bandstop: lowpassToBandstop (ss, Wn, Bw); break;
        default: lowpassToLowpass (ss, Wn); break;
    }
    bilinear (ss, 2.0);
    ZeroPoleGain digital = stateSpaceToZeroPoleGain (ss);
    if (r.family == DesignFamily::butterworth || r.family == DesignFamily::chebyshevType1)
    {
        digitalZeros (digital, n, Wn, r.type);
        // The gain of the reduction belongs to the zeros it found: when D is
        // below its tolerance (a low-pass far below the sample rate) fewer
        // zeros are found and that gain does not fit the exact zeros. Take
        // the gain from the model's value in the passband instead.
        Cx z0 (1.0);
        // The starting value 1 is 0 Hz, which low-pass and band-stop filters pass; -1 is half the
        // sample rate. The band-pass angle undoes prewarp at the centre: Wn = 4 gives pi / 2, a
        // quarter of the sample rate.
        if (r.type == DigitalFilterDesignBase::highpass)
            z0 = Cx (-1.0);
        else if (r.type == DigitalFilterDesignBase::bandpass)
            z0 = std::exp (Cx (0.0, 2.0 * std::atan2 (Wn, 4.0)));
        digital.gain = gainMatching (ss, digital, z0);
    }
    out = digital;
    return true;
}

bool sectionsFromZeroPoleGain (MatrixD& sections, const ZeroPoleGain& digital)
{
    MatrixD rows;
    double gain = 1.0;
    ZpToSos builder (1, 0);
    if (! builder.convert (rows, gain, digital.zeros, digital.poles, digital.gain))
        return false;
    // Only the three numerator coefficients of the first row take the gain; the finite check comes
    // afterwards so that an overflow in this product is caught too.
    for (uint64_t c = 0; c < 3; ++c)
        rows (0, c) *= gain;
    for (double v : rows.data)
        if (! std::isfinite (v))
            return false;
    sections = rows;
    return true;
}

bool designSections (MatrixD& sections, const DesignRequest& r)
{
    ZeroPoleGain digital;
    return designZeroPoleGain (digital, r) && sectionsFromZeroPoleGain (sections, digital);
}
}
