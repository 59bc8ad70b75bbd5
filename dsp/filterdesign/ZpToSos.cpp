/*
 * Groups the zeros and poles of a filter into second-order sections, one matrix row of three
 * numerator and three denominator coefficients each. convert pairs conjugates, orders the poles by
 * distance from the unit circle into P, and picks for each pole in turn the nearest remaining
 * zero, collecting these in M. Rows are then built from equal positions in M and P, so the order
 * of both lists decides which roots share a section. Finally the rows may be reversed, and
 * scaleSections supplies the gain.
 */
#include "dsp/filterdesign/ZpToSos.h"
#include "dsp/filterdesign/FilterNorm.h"
#include "dsp/filterdesign/PolynomialHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace olv
{
namespace
{
using Cd = Complex<double>;

// The distance to the circle point at the same angle, in effect | |z| - 1 |. At the origin the
// angle is 0 and the distance 1.
double circleDistance (const Cd& z) noexcept
{
    const double theta = std::atan2 (z.im, z.re);
    return std::hypot (z.re - std::cos (theta), z.im - std::sin (theta));
}

double realCircleDistance (double x) noexcept
{
    // Zero keeps sign 0, so its distance is 0 and a real pole at the origin sorts with those on
    // the circle, whereas circleDistance gives it 1.
    const double s = x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0);
    return std::abs (x - s);
}

int threeWay (double a, double b) noexcept { return a < b ? -1 : (a > b ? 1 : 0); }

/** The index of the value of list nearest to target (earliest on ties). */
std::size_t nearest (const ComplexArray<double>& list, const Cd& target)
{
    // An empty list also gives 0, so callers must make sure that there is an entry to take.
    std::size_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        const double d = std::hypot (list[i].re - target.re, list[i].im - target.im);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void eraseAt (ComplexArray<double>& list, std::size_t i) { list.erase (list.begin() + std::ptrdiff_t (i)); }

Vector<double> polyReal (std::initializer_list<Cd> roots)
{
    Vector<Cd> r (roots.begin(), roots.end());
    ComplexArray<double> c;
    polynomialFromRoots (c, r.data(), r.size());
    Vector<double> out (c.size());
    // The imaginary parts are dropped, so the roots passed in must be real or form a conjugate
    // pair.
    VectorOps::realParts (out.data(), c.data(), c.size());
    return out;
}

void setRow (MatrixD& m, uint64_t row, const Vector<double>& b, const Vector<double>& a)
{
    // a numerator with fewer coefficients is aligned to the highest power
    for (uint64_t j = 0; j < 3; ++j)
    {
        // SIZE_MAX marks a position with no coefficient. For b = {1, -0.5} the row gets 0, 1,
        // -0.5, while a short denominator is filled with zeros at the end.
        const std::size_t bi = j + b.size() >= 3 ? std::size_t (j + b.size() - 3) : SIZE_MAX;
        m (row, j) = bi < b.size() ? b[bi] : 0.0;
        m (row, 3 + j) = j < a.size() ? a[j] : 0.0;
    }
}

bool pairWithFallback (ComplexArray<double>& v)
{
    // The looser tolerance is tried only when the tighter one fails.
    return pairComplexConjugatesInPlace (v, 1e-6) || pairComplexConjugatesInPlace (v, 1e-3);
}
}

int compareByUnitCircleDistance (const Complex<double>& a, const Complex<double>& b) noexcept
{
    return threeWay (circleDistance (a), circleDistance (b));
}

int compareRealByUnitCircleDistance (double a, double b) noexcept
{
    return threeWay (realCircleDistance (a), realCircleDistance (b));
}

bool ZpToSos::convert (MatrixD& sections, double& gainOut, const ComplexArray<double>& zerosIn,
                       const ComplexArray<double>& polesIn, double gain)
{
    const std::size_t nz = zerosIn.size(), np = polesIn.size();
    // Both failure returns come before any output is written, so the caller's sections and gain
    // stay as they were.
    if (nz > np)
        return false;
    if (nz == 0 && np == 0)
    {
        sections = MatrixD (1, 6, 0.0);
        sections (0, 0) = 1.0;
        sections (0, 3) = 1.0;
        gainOut = gain;
        return true;
    }

    ComplexArray<double> zeros = zerosIn, poles = polesIn;
    if (! pairWithFallback (zeros) || ! pairWithFallback (poles))
        return false;

    // One section for two poles, with an odd pole getting its own: 5 poles give 3 sections.
    const uint64_t N = uint64_t (std::ceil (float (np) * 0.5f));

    ComplexArray<double> zc, pc;
    Vector<double> zr, pr;
    splitComplexAndReal (zc, zr, zeros);
    splitComplexAndReal (pc, pr, poles);

    // complex poles: conjugate pairs kept together, ordered as units by
    // distance, then real part, then |imaginary part|; each pair negative
    // imaginary part first
    {
        struct Pair { Cd lower, upper; double distance; };
        std::vector<Pair> pairs;
        for (std::size_t k = 0; k + 1 < pc.size(); k += 2)
        {
            Cd a = pc[k], b = pc[k + 1];
            if (a.im > b.im)
                std::swap (a, b);
            pairs.push_back ({ a, b, circleDistance (a) });
        }
        // Poles closest to the unit circle come first. Sorting whole pairs keeps conjugates next
        // to each other, which the section building relies on when it takes P two at a time.
        std::stable_sort (pairs.begin(), pairs.end(), [] (const Pair& x, const Pair& y)
        {
            if (x.distance != y.distance) return x.distance < y.distance;
            if (x.lower.re != y.lower.re) return x.lower.re < y.lower.re;
            return std::abs (x.lower.im) < std::abs (y.lower.im);
        });
        pc.clear();
        for (auto& pr2 : pairs)
        {
            pc.push_back (pr2.lower);
            pc.push_back (pr2.upper);
        }
    }
    std::stable_sort (pr.begin(), pr.end(), [] (double a, double b) { return compareRealByUnitCircleDistance (a, b) < 0; });

    // P keeps the final pole order for the sections; Pc and Pr below are working copies used up by
    // the matching. With the real poles last, an odd pole left at the end is real.
    ComplexArray<double> P = pc;
    for (double r : pr)
        P.push_back (Cd (r, 0.0));

    // match zeros to poles
    ComplexArray<double> M, Zc = zc, Pc = pc, Pr;
    for (double r : pr)
        Pr.push_back (Cd (r, 0.0));
    ComplexArray<double> Zr;
    for (double r : zr)
        Zr.push_back (Cd (r, 0.0));

    const std::size_t complexZeroPairs = Zc.size() / 2;
    // Complex zeros are matched before real ones, so M starts with whole pairs and an odd last
    // zero is real. No step uses up more poles than zeros, and nz <= np, so the poles do not run
    // out early.
    for (std::size_t rep = 0; rep < complexZeroPairs; ++rep)
    {
        if (! Pc.empty())
        {
            for (int twice = 0; twice < 2 && ! Pc.empty() && ! Zc.empty(); ++twice)
            {
                const auto i = nearest (Zc, Pc[0]);
                M.push_back (Zc[i]);
                eraseAt (Zc, i);
                eraseAt (Pc, 0);
            }
        }
        else if (! Pr.empty())
        {
            // the conjugate pair holding the zero nearest to the real pole,
            // negative imaginary part first
            const auto i = nearest (Zc, Pr[0]);
            std::size_t partner = i;
            double best = std::numeric_limits<double>::infinity();
            for (std::size_t k = 0; k < Zc.size(); ++k)
            {
                // The plus sign measures the distance to the conjugate of Zc[i], so the partner is
                // the entry closest to being its mirror image.
                const double d = std::hypot (Zc[k].re - Zc[i].re, Zc[k].im + Zc[i].im);
                if (k != i && d < best)
                {
                    best = d;
                    partner = k;
                }
            }
            Cd lower = Zc[i], upper = Zc[partner];
            if (lower.im > upper.im)
                std::swap (lower, upper);
            M.push_back (lower);
            M.push_back (upper);
            // The larger index goes first, because erasing the smaller one would shift it.
            eraseAt (Zc, std::max (i, partner));
            if (partner != i)
                eraseAt (Zc, std::min (i, partner));
            eraseAt (Pr, 0);
        }
    }
    const std::size_t realZeros = Zr.size();
    for (std::size_t rep = 0; rep < realZeros; ++rep)
    {
        if (! Pc.empty())
        {
            const auto i = nearest (Zr, Pc[0]);
            M.push_back (Zr[i]);
            eraseAt (Zr, i);
            eraseAt (Pc, 0);
        }
        else if (! Pr.empty())
        {
            std::size_t best = 0;
            for (std::size_t k = 1; k < Zr.size(); ++k)
                if (std::abs (Zr[k].re - Pr[0].re) < std::abs (Zr[best].re - Pr[0].re))
                    best = k;
            M.push_back (Zr[best]);
            eraseAt (Zr, best);
            eraseAt (Pr, 0);
        }
    }

    // sections
    MatrixD built (N, 6, 0.0);
    // The numerator 0, 0, 1 is z^-2, so the section equals 1 / (z^2 + a1 z + a2) and adds no
    // finite zeros.
    auto polePair = [&] (std::size_t i) { setRow (built, i / 2, Vector<double> { 0, 0, 1 }, polyReal ({ P[i], P[i + 1] })); };
    auto firstOrderPole = [&]
    {
        // In the same way, this row is z^-1 / (1 - p z^-1) = 1 / (z - p) for the last, unpaired
        // pole.
        setRow (built, N - 1, Vector<double> { 0, 1, 0 }, Vector<double> { 1, -P[np - 1].re, 0 });
    };
    if (nz == 0)
    {
        for (std::size_t i = 0; i + 1 < np; i += 2)
            polePair (i);
        if (np % 2 == 1)
            firstOrderPole();
    }
    else if (nz % 2 == 0)
    {
        for (std::size_t i = 0; i + 1 < nz; i += 2)
            setRow (built, i / 2, polyReal ({ M[i], M[i + 1] }), polyReal ({ P[i], P[i + 1] }));
        // Poles beyond the last zero fill the remaining rows. With nz = 2 and np = 5, row 0 has
        // both zeros, row 1 takes P[2] and P[3], and row 2 the single pole P[4].
        for (std::size_t i = nz; i + 1 < np; i += 2)
            polePair (i);
        if (np % 2 == 1)
            firstOrderPole();
    }
    else
    {
        for (std::size_t i = 0; i + 3 <= nz; i += 2)
            setRow (built, i / 2, polyReal ({ M[i], M[i + 1] }), polyReal ({ P[i], P[i + 1] }));
        // The odd zero left over is M[nz - 1]. If the counts are equal it shares a first-order
        // section with the last pole.
        const std::size_t j = nz - 1;
        if (np == nz)
            setRow (built, N - 1, Vector<double> { 1, -M[j].re, 0 }, Vector<double> { 1, -P[j].re, 0 });
        else
        {
            // Otherwise the single zero goes with two poles. For nz = 3 and np = 6, row 1 takes
            // M[2] with P[2] and P[3], and the loop below starts at pole 4 for row 2.
            setRow (built, j / 2, polyReal ({ M[j] }), polyReal ({ P[j], P[j + 1] }));
            for (std::size_t i = nz + 1; i + 1 < np; i += 2)
                polePair (i);
            if (np % 2 == 1)
                firstOrderPole();
        }
    }

    MatrixD result = built;
    // Reversing the rows moves the poles nearest the unit circle from the first section to the
    // last. It is done before scaling so that scaleSections sees the sections in their final
    // order.
    if (order == 1)
        for (uint64_t r = 0; r < N; ++r)
            for (uint64_t c = 0; c < 6; ++c)
                result (r, c) = built (N - 1 - r, c);

    const double g = scaleSections (*this, result, gain, uint32_t (N));
    sections = result;
    gainOut = g;
    return true;
}
}
