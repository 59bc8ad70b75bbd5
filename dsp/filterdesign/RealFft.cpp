#include "dsp/filterdesign/RealFft.h"
#include "dsp/common/Exception.h"

#include <cassert>
#include <cmath>
#include <string>

namespace olv
{
namespace
{
constexpr double pi = 3.14159265358979323846;

/** A quarter-wave cosine table of a length L grid: q[k] = cos(2 pi k / L),
    k = 0 .. L/4. cos and sin of 2 pi i / L for any i follow by symmetry. */
struct Twiddles
{
    const double* q;
    int L;

    double cosAt (int i) const noexcept
    {
        i &= L - 1;
        const int quarter = L / 4;
        if (i <= quarter) return q[i];
        if (i <= 2 * quarter) return -q[2 * quarter - i];
        if (i <= 3 * quarter) return -q[i - 2 * quarter];
        return q[L - i];
    }
    double sinAt (int i) const noexcept { return cosAt (i - L / 4); }
};

/** In-place radix-2 complex FFT of N points (interleaved), sign -1 forward. */
void complexFft (double* a, int N, int sign, const Twiddles& tw, int stride) noexcept
{
    // bit reversal
    for (int i = 1, j = 0; i < N; ++i)
    {
        int bit = N >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
        {
            std::swap (a[2 * i], a[2 * j]);
            std::swap (a[2 * i + 1], a[2 * j + 1]);
        }
    }
    for (int len = 2; len <= N; len <<= 1)
    {
        const int half = len / 2;
        const int step = (N / len) * stride;   // angle 2 pi k / len on the table's grid
        for (int start = 0; start < N; start += len)
            for (int k = 0; k < half; ++k)
            {
                const double wr = tw.cosAt (k * step), wi = sign * tw.sinAt (k * step);
                double* u = a + 2 * (start + k);
                double* v = a + 2 * (start + k + half);
                const double tr = v[0] * wr - v[1] * wi;
                const double ti = v[0] * wi + v[1] * wr;
                v[0] = u[0] - tr;
                v[1] = u[1] - ti;
                u[0] += tr;
                u[1] += ti;
            }
    }
}

bool isPowerOfTwo (uint32_t n) { return n >= 2 && (n & (n - 1)) == 0; }
}

void realDft (int n, int direction, double* a, int* ip, double* w) noexcept
{
    assert (n >= 2 && (n & (n - 1)) == 0);
    if (n == 2)
    {
        const double x0 = a[0], x1 = a[1];
        if (direction >= 0)
        {
            a[0] = x0 + x1;
            a[1] = x0 - x1;
        }
        else
        {
            a[0] = 0.5 * (x0 + x1);
            a[1] = 0.5 * (x0 - x1);
        }
        return;
    }

    // tables: a quarter-wave cosine table of the largest length built so far
    if (n > 4 * ip[0])
    {
        const int quarter = n / 4;
        for (int k = 0; k <= quarter; ++k)
            w[k] = std::cos (2.0 * pi * k / n);
        ip[0] = quarter;
        ip[1] = quarter;
    }
    const Twiddles tw { w, 4 * ip[0] };
    const int stride = tw.L / n;          // the table's grid step for this length
    const int N = n / 2;

    if (direction >= 0)
    {
        complexFft (a, N, -1, tw, 2 * stride);
        // split the half-length spectrum Z into the real spectrum X:
        // X[k] = E[k] + e^(-2 pi i k/n) O[k]
        for (int k = 1; k < N / 2 + 1; ++k)
        {
            const int kk = N - k;
            const double zr = a[2 * k], zi = a[2 * k + 1];
            const double cr = a[2 * kk], ci = -a[2 * kk + 1];          // conj Z[N-k]
            const double er = 0.5 * (zr + cr), ei = 0.5 * (zi + ci);
            const double dr = 0.5 * (zr - cr), di = 0.5 * (zi - ci);   // Z[k] - conj Z[N-k], halved
            const double orr = di, oi = -dr;                           // O = d / i
            const double c = tw.cosAt (k * stride), s = -tw.sinAt (k * stride);
            const double xr = er + (c * orr - s * oi);
            const double xi = ei + (c * oi + s * orr);
            // X[N-k] = conj(E[k]) + e^(-2 pi i (N-k)/n) conj(O[k]) = conj(E[k] - e^(-2 pi i k/n) O[k])
            const double yr = er - (c * orr - s * oi);
            const double yi = -(ei - (c * oi + s * orr));
            a[2 * k] = xr;
            a[2 * k + 1] = -xi;     // I[k] = -Im X[k]
            if (kk != k)
            {
                a[2 * kk] = yr;
                a[2 * kk + 1] = -yi;
            }
        }
        const double z0r = a[0], z0i = a[1];
        a[0] = z0r + z0i;           // R[0]
        a[1] = z0r - z0i;           // R[n/2]
    }
    else
    {
        // rebuild Z[k] = E[k] + i O[k] from X (X[k] = R[k] - i I[k])
        const double r0 = a[0], rn = a[1];
        a[0] = 0.5 * (r0 + rn);
        a[1] = 0.5 * (r0 - rn);
        for (int k = 1; k < N / 2 + 1; ++k)
        {
            const int kk = N - k;
            const double xr = a[2 * k], xi = -a[2 * k + 1];
            const double cr = a[2 * kk], ci = a[2 * kk + 1];           // conj X[N-k] = (R, +I)
            const double er = 0.5 * (xr + cr), ei = 0.5 * (xi + ci);
            const double dr = 0.5 * (xr - cr), di = 0.5 * (xi - ci);
            // O = d e^(+2 pi i k/n)
            const double c = tw.cosAt (k * stride), s = tw.sinAt (k * stride);
            const double orr = dr * c - di * s, oi = dr * s + di * c;
            // Z[k] = E + i O; Z[N-k] = conj(E) + i conj(O e^{...}) computed alike
            const double zr = er - oi, zi = ei + orr;
            // for N-k: E' = conj(E), d' = -conj(d) -> O' = -conj(d) e^(+2 pi i (N-k)/n) = conj(d e^(2 pi i k/n)) = conj(O)
            const double zr2 = er + oi, zi2 = -ei + orr;
            a[2 * k] = zr;
            a[2 * k + 1] = zi;
            if (kk != k)
            {
                a[2 * kk] = zr2;
                a[2 * kk + 1] = zi2;
            }
        }
        complexFft (a, N, +1, tw, 2 * stride);
        // the unscaled inverse: N times the even and odd samples
    }
}

RealFft::RealFft (uint32_t n)
{
    setSize (n);
}

void RealFft::setSize (uint32_t n)
{
    if (! isPowerOfTwo (n))
        throw Exception ("invalid FFT size " + std::to_string (n), SourceLocation (__FILE__, __LINE__));
    if (n == size)
        return;
    const auto entries = std::size_t (2 + uint32_t (std::sqrt (float (n) * 0.5f)));
    Vector<int> table (entries, 0);
    Vector<double> cs (n / 2, 0.0), wk (n, 0.0);
    bitReversalTable.swap (table);
    cosSinTable.swap (cs);
    work.swap (wk);
    bitReversalTable[0] = 0;
    size = n;
}

void RealFft::forward (Complex<double>* X, const double* x) noexcept
{
    const uint32_t n = size;
    for (uint32_t i = 0; i < n; ++i)
        work[i] = x[i];
    realDft (int (n), 1, work.data(), bitReversalTable.data(), cosSinTable.data());
    X[0] = Complex<double> (work[0], 0.0);
    X[n / 2] = Complex<double> (work[1], 0.0);
    for (uint32_t k = 1; k < n / 2; ++k)
    {
        X[k] = Complex<double> (work[2 * k], -work[2 * k + 1]);
        X[n - k] = Complex<double> (work[2 * k], work[2 * k + 1]);
    }
}

void RealFft::inverse (double* x, const Complex<double>* X) noexcept
{
    const uint32_t n = size;
    work[0] = X[0].re;
    work[1] = X[n / 2].re;
    for (uint32_t k = 1; k < n / 2; ++k)
    {
        work[2 * k] = X[k].re;
        work[2 * k + 1] = X[k].im;
    }
    realDft (int (n), -1, work.data(), bitReversalTable.data(), cosSinTable.data());
    const double scaleFactor = 2.0 / n;
    x[0] = work[0] * scaleFactor;
    for (uint32_t k = 1; k < n; ++k)
        x[k] = work[n - k] * scaleFactor;
}
}
