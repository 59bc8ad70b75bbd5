/*
 * Turns roots into coefficients, multiplies polynomials by convolution, and sorts complex values
 * into conjugate pairs. The pairing separates real from complex values with a relative tolerance,
 * sorts the complex ones so that partners meet, and publishes a result after its checks; the
 * in-place form adds a temporary so that a failure leaves the input intact. The remaining helpers
 * are single passes over raw arrays.
 */
#include "dsp/filterdesign/PolynomialHelpers.h"

#include <algorithm>
#include <cmath>

namespace olv
{
// Multiplies by (x - root) one root at a time, so roots must not point into out, which is
// overwritten first.
void polynomialFromRoots (ComplexArray<double>& out, const Complex<double>* roots, std::size_t n)
{
    out.resize (n + 1);
    for (auto& c : out)
        c = Complex<double> (0.0, 0.0);
    out[0] = Complex<double> (1.0, 0.0);
    // k runs downwards so that out[k - 1] still holds the previous polynomial's value. Roots 2 and
    // 3 take 1, 0, 0 to 1, -2, 0 and then to 1, -5, 6.
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t k = i; k >= 1; --k)
            out[k] = out[k] - roots[i - 1] * out[k - 1];
}

// Results are written while the inputs are still being read, so out must not overlap a or b.
void convolve (double* out, const double* a, std::size_t na, const double* b, std::size_t nb) noexcept
{
    if (na + nb < 2)
        return;
    const std::size_t n = na + nb - 1;
    for (std::size_t k = 0; k < n; ++k)
    {
        double s = 0.0;
        // The limits keep both i and k - i inside their arrays. For na = 2, nb = 3 and k = 3 both
        // limits are 1, leaving a[1] * b[2].
        const std::size_t iMin = k >= nb ? k - nb + 1 : 0;
        const std::size_t iMax = std::min (k, na - 1);
        for (std::size_t i = iMin; i <= iMax; ++i)
            s += a[i] * b[k - i];
        out[k] = s;
    }
}

Complex<double> complexProduct (const Complex<double>* z, std::size_t n) noexcept
{
    Complex<double> p (1.0, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        p = p * z[i];
    return p;
}

Complex<double> complexProduct (const ComplexArray<double>& z) noexcept
{
    return complexProduct (z.data(), z.size());
}

std::size_t countLeadingZeros (const double* x, std::size_t n) noexcept
{
    std::size_t k = 0;
    while (k < n && x[k] == 0.0)
        ++k;
    return k;
}

std::size_t countTrailingZeros (const double* x, std::size_t n) noexcept
{
    std::size_t k = 0;
    while (k < n && x[n - 1 - k] == 0.0)
        ++k;
    return k;
}

double maxModulus (const Complex<double>* z, std::size_t n) noexcept
{
    double m = 0.0;
    // std::max keeps m when compared with NaN, so a NaN modulus is passed over.
    for (std::size_t i = 0; i < n; ++i)
        m = std::max (m, z[i].abs());
    return m;
}

void splitComplexAndReal (ComplexArray<double>& complexOut, Vector<double>& realOut,
                          const ComplexArray<double>& in)
{
    complexOut.clear();
    realOut.clear();
    for (auto& z : in)
    {
        // There is no tolerance: an imaginary part of 1e-300 still makes a value complex, while a
        // NaN one sends it to realOut.
        if (std::abs (z.im) > 0.0)
            complexOut.push_back (z);
        else
            realOut.push_back (z.re);
    }
}

bool pairComplexConjugates (ComplexArray<double>& out, const ComplexArray<double>& in, double tol)
{
    // Clearing out first means it must not be the same array as in. Pairs reach out after the last
    // check, so a failed pairing leaves it empty.
    out.clear();
    if (in.empty())
        return true;

    // classify
    ComplexArray<double> complexValues, realValues;
    for (auto& z : in)
    {
        // With tol = 1e-10, 1 + 1e-12i counts as real. Zero does too, because 0 > 0 is false.
        if (std::abs (z.im) > tol * z.abs())
            complexValues.push_back (z);
        else
            realValues.push_back (z);
    }
    auto byReal = [] (const Complex<double>& a, const Complex<double>& b) { return a.re < b.re; };
    std::stable_sort (realValues.begin(), realValues.end(), byReal);

    if (complexValues.empty())
    {
        out = realValues;
        return realValues.size() == in.size();
    }
    if (complexValues.size() % 2 != 0)
        return false;

    std::stable_sort (complexValues.begin(), complexValues.end(), byReal);
    // After sorting, neighbours 0 and 1, 2 and 3 and so on must agree in real part.
    for (std::size_t k = 0; k + 1 < complexValues.size(); k += 2)
        if (std::abs (complexValues[k].re - complexValues[k + 1].re) > tol * complexValues[k].abs())
            return false;

    // group values of (nearly) equal real part and pair them
    ComplexArray<double> pairs;
    std::size_t first = 0;
    const std::size_t total = complexValues.size();
    while (first < total)
    {
        const double r0 = complexValues[first].re;
        std::size_t m = 0;
        for (std::size_t i = first; i < total; ++i)
            if (std::abs (complexValues[i].re - r0) <= tol * complexValues[i].abs())
                ++m;
        // An empty group would not advance first, and the loop would never end.
        if (m == 0)
            return false;

        // the group must be the next m values; they are sorted by real part,
        // so take them as they stand
        auto begin = complexValues.begin() + std::ptrdiff_t (first);
        // Descending imaginary parts put partners at opposite ends: 3, 2, -2, -3 pairs 3 with -3,
        // then 2 with -2.
        std::stable_sort (begin, begin + std::ptrdiff_t (m),
                          [] (const Complex<double>& a, const Complex<double>& b) { return a.im > b.im; });
        for (std::size_t k = 0; k < m / 2; ++k)
        {
            const auto& upper = complexValues[first + k];
            const auto& lower = complexValues[first + m - 1 - k];
            if (std::abs (upper.im + lower.im) > tol * upper.abs())
                return false;
            pairs.push_back (lower);
            pairs.push_back (upper);
        }
        first += m;
    }
    // A group of odd size leaves its middle value unpaired, which shows up here as a short count.
    if (pairs.size() != total)
        return false;

    out = pairs;
    for (auto& z : realValues)
        out.push_back (z);
    return true;
}

bool pairComplexConjugatesInPlace (ComplexArray<double>& values, double tol)
{
    // The temporary is needed because pairComplexConjugates clears its output before reading its
    // input.
    ComplexArray<double> paired;
    if (! pairComplexConjugates (paired, values, tol))
        return false;
    if (! paired.empty())
        values = paired;
    return true;
}

namespace VectorOps
{
void realToComplex (Complex<double>* out, const double* x, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = Complex<double> (x[i], 0.0);
}

void realParts (double* out, const Complex<double>* z, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = z[i].re;
}

double normL2Complex (const Complex<double>* z, std::size_t n) noexcept
{
    // The squares are summed unscaled, so a component above about 1.3e154 gives infinity.
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        s += z[i].re * z[i].re + z[i].im * z[i].im;
    return std::sqrt (s);
}
}
}
