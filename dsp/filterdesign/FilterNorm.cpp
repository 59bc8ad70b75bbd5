/*
 * Rescales cascades of second-order sections by L2 norms and supplies the filtering, convolution
 * and pole analysis this takes. scaleSections multiplies sections into growing polynomials and
 * hands each partial cascade to filterNorm. That checks stability, has impulseResponseLength pick
 * a sample count from the roots of the denominator, runs an impulse through filterSignal and takes
 * the norm of the output. The count rests on decayLength, which asks poleMultiplicities how often
 * the largest pole repeats. One scaling run reuses a single FFT work record for its products.
 */
#include "dsp/filterdesign/FilterNorm.h"
#include "dsp/filterdesign/PolynomialRoots.h"
#include "dsp/filterdesign/RealFft.h"
#include "dsp/filterdesign/StabilityTest.h"
#include "dsp/filterdesign/ZpToSos.h"
#include "dsp/common/Exception.h"
#include "dsp/math/Sorting.h"
#include "dsp/math/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace olv
{
namespace
{
constexpr double pi = 3.14159265358979323846;

bool isUnitPolynomial (const Vector<double>& a) { return a.size() == 1 && a[0] == 1.0; }

double normL2 (const Vector<double>& x) { return x.empty() ? 0.0 : VectorOps::normL2 (x.data(), x.size()); }

/** The products of one scaling run share one FFT work record. */
struct ConvolutionWork
{
    std::unique_ptr<RealFft> fft;
    ComplexArray<double> X, H;
    Vector<double> xPadded, hPadded, y;

    void setLength (uint32_t F)
    {
        if (! fft)
            fft = std::make_unique<RealFft> (512);
        if (fft->getSize() != F)
            fft->setSize (F);
        X.resize (F);
        H.resize (F);
        xPadded.resize (F);
        hPadded.resize (F);
        y.resize (F);
    }
};

// The result is built locally and stored last, so out may be x or h itself; scaleSections relies
// on this when it multiplies num and den in place.
void convolveWith (ConvolutionWork& work, Vector<double>& out, const Vector<double>& x, const Vector<double>& h)
{
    if (x.size() + h.size() < 2)
    {
        out.clear();
        return;
    }
    const std::size_t N = x.size() + h.size() - 1;
    Vector<double> result (N);
    if (x.size() <= 32 && h.size() <= 32)
    {
        for (std::size_t k = 0; k < N; ++k)
        {
            double s = 0.0;
            for (std::size_t i = 0; i < x.size(); ++i)
                if (k >= i && k - i < h.size())
                    s += x[i] * h[k - i];
            result[k] = s;
        }
    }
    else
    {
        // F is the first power of two not below 2 N - 1: lengths 33 and 3 give N = 35 and F = 128.
        // Since F is at least N, the FFT's circular product cannot wrap onto the samples kept.
        uint32_t F = 1;
        while (F < 2 * N - 1)
            F *= 2;
        work.setLength (F);
        // The buffers are shared, so leftovers of an earlier product beyond the end of x or h
        // would enter the spectrum.
        std::fill (work.xPadded.begin(), work.xPadded.end(), 0.0);
        std::fill (work.hPadded.begin(), work.hPadded.end(), 0.0);
        std::copy (x.begin(), x.end(), work.xPadded.begin());
        std::copy (h.begin(), h.end(), work.hPadded.begin());
        work.fft->forward (work.H.data(), work.hPadded.data());
        work.fft->forward (work.X.data(), work.xPadded.data());
        for (uint32_t k = 0; k < F; ++k)
            work.X[k] = work.X[k] * work.H[k];
        work.fft->inverse (work.y.data(), work.X.data());
        std::copy (work.y.begin(), work.y.begin() + std::ptrdiff_t (N), result.begin());
    }
    out = result;
}
}

namespace FilterNorm
{
// The first free pole becomes the reference of a group and takes each later free pole within
// tolerance of it. Ranks are indexed by sorted position, not by input index: 0.5, 0.9, 0.9 sorts
// to 0.9, 0.9, 0.5 with ranks 1, 2, 1.
std::pair<Vector<uint64_t>, Vector<uint64_t>> poleMultiplicities (const ComplexArray<double>& poles,
                                                                 double tolerance, bool reorder)
{
    const std::size_t n = poles.size();
    Vector<uint64_t> order (n);
    if (reorder)
    {
        Vector<double> negatedModuli (n);
        for (std::size_t i = 0; i < n; ++i)
            negatedModuli[i] = -poles[i].abs();
        if (n > 0)
            VectorOps::sortIndices (order.data(), negatedModuli.data(), n);
    }
    else
        for (std::size_t i = 0; i < n; ++i)
            order[i] = i;

    Vector<uint64_t> ranks (n, 0);
    Vector<bool> taken (n, false);
    std::size_t remaining = n;
    std::size_t position = 0;   // first sorted position not yet taken
    while (remaining > 1)
    {
        while (taken[position])
            ++position;
        const Complex<double> p1 = poles[order[position]];
        // With only poles at the origin left, a bound relative to p1 would be zero and the strict
        // comparison would join none of them, so tolerance then counts as absolute.
        bool allZero = true;
        for (std::size_t k = 0; k < n; ++k)
            if (! taken[k] && poles[order[k]].abs() != 0.0)
                allZero = false;
        uint64_t rank = 1;
        for (std::size_t k = position; k < n; ++k)
        {
            if (taken[k])
                continue;
            const Complex<double> d = poles[order[k]] - p1;
            const bool member = allZero ? d.abs() < tolerance : d.abs() < tolerance * p1.abs();
            // The reference joins regardless of tolerance, so remaining falls on each pass and the
            // loop ends.
            if (member || k == position)
            {
                ranks[k] = rank++;
                taken[k] = true;
                --remaining;
            }
        }
    }
    for (std::size_t k = 0; k < n; ++k)
        if (! taken[k])
            ranks[k] = 1;
    return { ranks, order };
}

double decayLength (const ComplexArray<double>& polesIn, double tolerance, uint64_t delay)
{
    ComplexArray<double> poles = polesIn;
    // A pole at +1 has angle zero and would give an infinite period; mirrored to -1 it has angle
    // pi, a period of 2 samples and a length of 10.
    for (auto& p : poles)
        if ((p - Complex<double> (1.0, 0.0)).abs() < 1e-5)
            p = -p;

    double periods = 0.0;
    bool marginal = false;
    ComplexArray<double> rest;
    for (auto& p : poles)
    {
        // Such a pole hardly decays, so its length is counted in periods: angle pi / 2 means 4
        // samples a period, 20 in all.
        if (std::abs (p.abs() - 1.0) < 1e-5)
        {
            marginal = true;
            const double angle = std::abs (std::atan2 (p.im, p.re));
            periods = std::max (periods, 2.0 * pi / angle);
        }
        else
            rest.push_back (p);
    }
    periods = 5.0 * periods;   // five periods of the slowest oscillation, once

    if (rest.empty())
        return double (uint32_t (periods));

    std::size_t maxIndex = 0;
    for (std::size_t i = 1; i < rest.size(); ++i)
        if (rest[i].abs() > rest[maxIndex].abs())
            maxIndex = i;
    const double maxp = rest[maxIndex].abs();

    // the size of the multiplicity group that holds the largest pole
    const auto [ranks, order] = poleMultiplicities (rest, 0.001, true);
    // The run of ranks around the largest pole is followed back to a 1 and forward while it rises
    // by one; ranks 1, 2, 1 with that pole first give m = 2.
    std::size_t sortedPosition = 0;
    for (std::size_t k = 0; k < order.size(); ++k)
        if (order[k] == maxIndex)
            sortedPosition = k;
    std::size_t groupStart = sortedPosition;
    while (groupStart > 0 && ranks[groupStart] != 1)
        --groupStart;
    std::size_t groupEnd = groupStart + 1;
    while (groupEnd < ranks.size() && ranks[groupEnd] == ranks[groupEnd - 1] + 1)
        ++groupEnd;
    const double m = double (groupEnd - groupStart);

    // Solves maxp^k = tolerance for k and multiplies by m: 0.9 and 1e-8 give -8 / -0.0458, about
    // 175 samples, twice that for a double pole.
    const double N = maxp == 0.0 ? double (delay) : m * std::log10 (tolerance) / std::log10 (maxp) + double (delay);
    return marginal ? std::max (N, periods) : N;
}

uint32_t impulseResponseLength (const Vector<double>& b, const Vector<double>& a, double tolerance)
{
    if (isUnitPolynomial (a))
        return uint32_t (b.size());
    uint64_t delay = 0;
    while (delay < b.size() && b[delay] == 0.0)
        ++delay;
    if (delay == b.size())
        delay = 0;

    const auto p = roots (a);
    double largestUnstable = 0.0;
    for (auto& z : p)
        if (z.abs() > 1.0001)
            largestUnstable = std::max (largestUnstable, z.abs());
    double N;
    // Growth is followed until the largest pole's power reaches 1e6: modulus 2 gives 6 / 0.301,
    // about 19.9 samples. filterNorm throws before it could get here.
    if (largestUnstable > 0.0)
        N = 6.0 / std::log10 (largestUnstable);
    else
        N = decayLength (p, tolerance, delay);
    const double minimum = double (b.size() + a.size()) - 1.0;
    return uint32_t (std::floor (std::max (minimum, N)));
}

void impulseResponse (Vector<double>& h, const Vector<double>& b, const Vector<double>& a, uint32_t L)
{
    Vector<double> x (L, 0.0);
    if (L > 0)
        x[0] = 1.0;
    filterSignal (h, b, a, x);
}

double filterNorm (const Vector<double>& b, const Vector<double>& a, int normType, double tolerance)
{
    if (! isStable (a))
        throw Exception ("unstable polynomial", SourceLocation ("OrvelDspFilterNorm", 123));
    if (normType != 0)
        return 0.0;
    if (isUnitPolynomial (a))
        return normL2 (b);
    const auto p = roots (a);
    double largest = 0.0;
    for (auto& z : p)
        largest = std::max (largest, z.abs());
    // The length estimate assumes decay, so the computed roots are tested besides the isStable
    // result.
    if (largest >= 1.0)
        throw Exception ("unstable polynomial", SourceLocation ("OrvelDspFilterNorm", 159));
    const uint32_t L = impulseResponseLength (b, a, tolerance);
    if (L == 0)
        return 0.0;
    Vector<double> h;
    impulseResponse (h, b, a, L);
    return normL2 (h);
}
}

void filterSignal (Vector<double>& y, const Vector<double>& bIn, const Vector<double>& aIn,
                   const Vector<double>& x, const Vector<double>* initialState)
{
    const std::size_t n = std::max (bIn.size(), aIn.size());
    Vector<double> out (x.size());
    if (n == 0)
    {
        y = out;
        return;
    }
    // With n = 1 there is no state, only a gain; a missing a counts as 1.
    if (n == 1)
    {
        const double b0 = bIn.empty() ? 0.0 : bIn[0], a0 = aIn.empty() ? 1.0 : aIn[0];
        for (std::size_t i = 0; i < x.size(); ++i)
            out[i] = x[i] * b0 / a0;
        y = out;
        return;
    }
    Vector<double> b (n, 0.0), a (n, 0.0);
    std::copy (bIn.begin(), bIn.end(), b.begin());
    std::copy (aIn.begin(), aIn.end(), a.begin());
    if (! (bIn.size() == aIn.size() && a[0] == 1.0))
    {
        const double a0 = a[0];
        if (a0 != 1.0)
        {
            for (auto& v : b) v /= a0;
            for (auto& v : a) v /= a0;
        }
    }
    const std::size_t ns = n - 1;
    Vector<double> z (ns, 0.0);
    if (initialState != nullptr)
        std::copy (initialState->begin(), initialState->begin() + std::ptrdiff_t (std::min (ns, initialState->size())), z.begin());

    // A state count fixed at compile time gives the inner loop a constant bound. It must run
    // upward, since zz[i - 1] needs the old zz[i]. With b = { 1, 0 } and a = { 1, -0.5 } an
    // impulse gives 1 and leaves 0.5 in zz[0], the next output.
    auto run = [&] (auto stateCount)
    {
        constexpr std::size_t S = decltype (stateCount)::value;
        double zz[S];
        for (std::size_t i = 0; i < S; ++i) zz[i] = z[i];
        for (std::size_t t = 0; t < x.size(); ++t)
        {
            const double xv = x[t];
            const double yv = b[0] * xv + zz[0];
            for (std::size_t i = 1; i < S; ++i)
                zz[i - 1] = b[i] * xv + zz[i] - a[i] * yv;
            zz[S - 1] = b[S] * xv - a[S] * yv;
            out[t] = yv;
        }
    };
    switch (ns)
    {
        case 1: run (std::integral_constant<std::size_t, 1>()); break;
        case 2: run (std::integral_constant<std::size_t, 2>()); break;
        case 3: run (std::integral_constant<std::size_t, 3>()); break;
        case 4: run (std::integral_constant<std::size_t, 4>()); break;
        case 5: run (std::integral_constant<std::size_t, 5>()); break;
        case 6: run (std::integral_constant<std::size_t, 6>()); break;
        default:
            for (std::size_t t = 0; t < x.size(); ++t)
            {
                const double xv = x[t];
                const double yv = b[0] * xv + z[0];
                for (std::size_t i = 1; i < ns; ++i)
                    z[i - 1] = b[i] * xv + z[i] - a[i] * yv;
                z[ns - 1] = b[ns] * xv - a[ns] * yv;
                out[t] = yv;
            }
    }
    y = out;
}

void convolve (Vector<double>& y, const Vector<double>& x, const Vector<double>& h)
{
    ConvolutionWork work;
    convolveWith (work, y, x, h);
}

// s[i] is the norm of the numerators before section i over the denominators up to and including i.
// The factors cancel: s = { 2, 4 } and g = 3 scale the rows by 2 / 4 and 4 * 3 and return 1 / 2, a
// product of 3 again.
double scaleSections (const ZpToSos& builder, MatrixD& sections, double g, uint32_t n)
{
    const uint32_t mode = builder.getScaleMode();
    if (mode == 0)
        return g;
    if (mode == 1)
        throw Exception ("scale mode 1 is not supported", SourceLocation (__FILE__, __LINE__));
    if (n == 0)
        return g;

    auto bPart = [&] (uint32_t i) { return Vector<double> { sections (i, 0), sections (i, 1), sections (i, 2) }; };
    auto aPart = [&] (uint32_t i) { return Vector<double> { sections (i, 3), sections (i, 4), sections (i, 5) }; };
    auto scaleB = [&] (uint32_t i, double f) { for (uint64_t c = 0; c < 3; ++c) sections (i, c) *= f; };

    ConvolutionWork work;
    Vector<double> num { 1.0 }, den { 1.0 };
    Vector<double> s (n);
    s[0] = FilterNorm::filterNorm (Vector<double> { 1.0 }, aPart (0), 0, 1e-8);
    for (uint32_t i = 1; i < n; ++i)
    {
        // Row i - 1 must be read before scaleB changes it, as num has to stay the product of the
        // unscaled numerators.
        convolveWith (work, num, num, bPart (i - 1));
        convolveWith (work, den, den, aPart (i - 1));
        // A separate product, because den takes in section i itself at the start of the next pass.
        Vector<double> denWithNext;
        convolveWith (work, denWithNext, den, aPart (i));
        s[i] = FilterNorm::filterNorm (num, denWithNext, 0, 1e-8);
        scaleB (i - 1, s[i - 1] / s[i]);
    }
    scaleB (n - 1, s[n - 1] * g);
    return 1.0 / s[0];
}
}
