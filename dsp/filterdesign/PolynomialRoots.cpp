/*
 * Finds the roots of a real polynomial by trimming zero coefficients at both ends and solving what
 * remains. findPolynomialRoots drops leading zeros, reverses the order to ascending and runs a
 * PolynomialRootFinder, which strips low-order zeros and tries companion-matrix eigenvalues before
 * Laguerre iteration. The stripped zeros come back as zero roots at the end. findRoots alters the
 * finder's coefficients, so a finder serves one polynomial.
 */
#include "dsp/filterdesign/PolynomialRoots.h"
#include "dsp/filterdesign/EigenSolver.h"
#include "dsp/filterdesign/LinearSolver.h"

#include <cmath>
#include <complex>

namespace olv
{
namespace
{
using C = std::complex<double>;
C toStd (const Complex<double>& z) { return C (z.re, z.im); }
Complex<double> fromStd (const C& z) { return Complex<double> (z.real(), z.imag()); }
bool isExactZero (const Complex<double>& z) { return z.re == 0.0 && z.im == 0.0; }
}

// c[0] must not be zero, as it divides the first row. For 1, -5, 6 the rows are 5, -6 and 1, 0,
// with eigenvalues 2 and 3.
void companionMatrix (MatrixD& out, const double* c, std::size_t n)
{
    const uint64_t size = n >= 1 ? n - 1 : 0;
    setShape (out, size, size);
    std::fill (out.data.begin(), out.data.end(), 0.0);
    for (uint64_t k = 0; k < size; ++k)
        out (0, k) = -(c[k + 1] / c[0]);
    for (uint64_t i = 1; i < size; ++i)
        out (i, i - 1) = 1.0;
}

PolynomialRootFinder::PolynomialRootFinder (const double* ascending, std::size_t n)
{
    a.resize (n);
    for (std::size_t i = 0; i < n; ++i)
        a[i] = Complex<double> (ascending[i], 0.0);
    rootValues.resize (n >= 1 ? n - 1 : 0);
}

// Coefficients ascend, so each zero at the front stands for one root at 0: 0, 0, -2, 1 becomes -2,
// 1.
void PolynomialRootFinder::removeLowOrderZeros()
{
    std::size_t k = 0;
    while (k < a.size() && isExactZero (a[k]))
        ++k;
    a.erase (a.begin(), a.begin() + std::ptrdiff_t (k));
}

void PolynomialRootFinder::laguerre (std::size_t m, const Complex<double>* coefficients, Complex<double>& root)
{
    static const double frac[] = { 0.0, 0.5, 0.25, 0.75, 0.13, 0.38, 0.62, 0.88, 1.0 };
    const double eps = filterDesignEpsilon;
    C x = toStd (root);
    for (int iter = 1; iter <= 80; ++iter)
    {
        // Horner's scheme yields b = p(x), d = p'(x) and f = p''(x) / 2. The update order f, d, b
        // matters, since each uses the previous value of the next. err estimates the rounding
        // error in b.
        C b = toStd (coefficients[m]), d = 0.0, f = 0.0;
        double err = std::abs (b);
        for (std::size_t j = m; j-- > 0;)
        {
            f = x * f + d;
            d = x * d + b;
            b = x * b + toStd (coefficients[j]);
            err = std::abs (b) + std::abs (x) * err;
        }
        err *= eps;
        // Stopping once b is within rounding error also prevents the divisions by b below from
        // meeting zero.
        if (std::abs (b) <= err)
            break;
        const C g = d / b;
        const C g2 = g * g;
        const C h = g2 - 2.0 * f / b;
        const double md = double (m);
        const C sq = std::sqrt ((md - 1.0) * (md * h - g2));
        C gp = g + sq;
        const C gm = g - sq;
        const double abp = std::abs (gp), abm = std::abs (gm);
        // The larger denominator gives the smaller step and avoids cancellation.
        if (abp < abm)
            gp = gm;
        // Both denominators vanish for x^3 - 1 at x = 0, for instance; a step of length 1 + |x|,
        // its angle set by iter, then moves x away.
        const C dx = std::max (abp, abm) > 0.0 ? md / gp
                                                : (1.0 + std::abs (x)) * C (std::cos (double (iter)), std::sin (double (iter)));
        const C x1 = x - dx;
        if (x == x1)
            break;
        // Each tenth iteration takes a fractional step, half at 10 and a quarter at 20, to break a
        // cycle.
        if (iter % 10 != 0)
            x = x1;
        else
            x = x - frac[iter / 10] * dx;
    }
    root = fromStd (x);
}

void PolynomialRootFinder::findRoots (bool polish)
{
    removeLowOrderZeros();
    const std::size_t np = a.size();
    numFound = np >= 1 ? np - 1 : 0;

    // companion path
    bool real = true;
    for (auto& c : a)
        if (c.im != 0.0)
            real = false;
    // The companion matrix divides by the highest coefficient, hence the test on a[np - 1].
    if (np >= 1 && ! isExactZero (a[np - 1]) && real)
    {
        Vector<double> descending (np);
        for (std::size_t i = 0; i < np; ++i)
            descending[i] = a[np - 1 - i].re;
        MatrixD companion;
        companionMatrix (companion, descending.data(), np);
        ComplexArray<double> eig;
        if (eigenvalues (eig, companion))
        {
            // rootValues was sized before low-order zeros were removed and can be longer than eig;
            // numFound tells how many entries count. These roots are returned without polishing.
            for (std::size_t i = 0; i < eig.size() && i < rootValues.size(); ++i)
                rootValues[i] = eig[i];
            return;
        }
    }

    // Laguerre with deflation
    if (np < 2)
        return;
    // Deflation works on a copy because polishing needs the full polynomial in a.
    ad = a;
    for (std::size_t j = np - 1; j-- > 0;)
    {
        Complex<double> x (0.0, 0.0);
        laguerre (j + 1, ad.data(), x);
        if (std::abs (x.im) <= 2e-30 * std::abs (x.re))
            x.im = 0.0;
        rootValues[j] = x;
        // Synthetic division by (x - root) lowers the degree by one. Coefficients 6, -5, 1 with
        // root 2 leave -3, 1, and the final b is the remainder, 0.
        Complex<double> b = ad[j + 1];
        for (std::size_t k = j + 1; k-- > 0;)
        {
            const Complex<double> c = ad[k];
            ad[k] = b;
            b = x * b + c;
        }
    }
    // Refining against the undeflated coefficients removes rounding error built up by the repeated
    // divisions.
    if (polish)
        for (std::size_t k = 0; k + 1 < np; ++k)
            laguerre (np - 1, a.data(), rootValues[k]);
}

bool findPolynomialRoots (const Vector<double>& coefficients, ComplexArray<double>& out)
{
    out.clear();
    const std::size_t n = coefficients.size();
    if (n < 2)
        return true;

    // leading exact zeros are roots at infinity: drop them (an all-zero list
    // keeps its n - 1 zero roots)
    std::size_t lead = 0;
    while (lead < n && coefficients[lead] == 0.0)
        ++lead;
    const std::size_t count = lead == n ? n : n - lead;
    const double* first = lead == n ? coefficients.data() : coefficients.data() + lead;
    if (count < 2)
        return true;

    Vector<double> ascending (count);
    for (std::size_t i = 0; i < count; ++i)
        ascending[i] = first[count - 1 - i];
    PolynomialRootFinder finder (ascending.data(), count);
    finder.findRoots (true);

    const auto& found = finder.getRoots();
    for (std::size_t i = 0; i < finder.getNumRootsFound() && i < found.size(); ++i)
        out.push_back (found[i]);
    // Restores the stripped zero roots. For 0, 1, -5, 6, 0 count is 4; the finder reports two
    // roots and one zero is added.
    while (out.size() < count - 1)
        out.push_back (Complex<double> (0.0, 0.0));
    return true;
}

ComplexArray<double> roots (const Vector<double>& coefficients)
{
    ComplexArray<double> out;
    if (! findPolynomialRoots (coefficients, out))
        out.clear();
    return out;
}
}
