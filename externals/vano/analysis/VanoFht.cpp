// The in-place fast Hartley transform: bit reversal, a radix-4 or radix-8
// first pass, then radix-4 passes whose twiddle factors come from Buneman's
// recurrence (each new sine and cosine is a half-secant times the sum of two
// earlier ones), refreshed from constant tables at every pass.

#include "externals/vano/analysis/VanoAnalysis.h"

#include <cmath>

namespace
{
// Matches the array lengths in VanoFhtWork. The largest index used is k, which reaches 12 for N =
// 16384.
constexpr int kTableSize = 20;

/** Constant tables: c[i] = cos(pi / 2^(i+1)), s[i] = sin(pi / 2^(i+1)),
    h[i] = 1 / (2 cos(pi / 2^(i+1))). Built once (thread-safe static). */
struct FhtTables
{
    float c[kTableSize];
    float s[kTableSize];
    float h[kTableSize];

    FhtTables()
    {
        const double pi = 3.14159265358979323846;
        for (int i = 0; i < kTableSize; ++i)
        {
            const double angle = pi / std::ldexp (1.0, i + 1);
            c[i] = static_cast<float> (std::cos (angle));
            s[i] = static_cast<float> (std::sin (angle));
            // The half-secant of entry 0 is a huge number, but the recurrence reads h only from
            // index 2 upwards.
            h[i] = static_cast<float> (0.5 / std::cos (angle));
        }
        // Pi is rounded, so the library cosine would be tiny but not zero. The recurrence reads
        // this entry, so the exact value is set.
        c[0] = 0.0f; // cos(pi / 2)
    }
};

const FhtTables& tables()
{
    static const FhtTables t;
    return t;
}

constexpr float kSqrt2 = 1.4142135f;
} // namespace

void vano_fht (float* fz, int n, VanoFhtWork& work) noexcept
{
    const FhtTables& t = tables();
    // The recurrence overwrites its sines and cosines, so it works on the caller's copies and
    // leaves the shared tables unchanged.
    for (int i = 0; i < kTableSize; ++i)
    {
        work.c[i] = t.c[i];
        work.s[i] = t.s[i];
    }

    // Bit-reversal permutation.
    for (int k1 = 1, k2 = 0; k1 < n; ++k1)
    {
        int k = n >> 1;
        // Adds one to k2 from the top bit downwards, carrying to lower bits. For n = 8, k2 runs
        // through 4, 2, 6, 1, 5, 3, 7.
        while (!((k2 ^= k) & k))
            k >>= 1;
        // Each pair comes up twice, for example 1 with 4 and 4 with 1. Swapping only when k1 is
        // larger avoids undoing the exchange.
        if (k1 > k2)
        {
            const float a = fz[k1];
            fz[k1] = fz[k2];
            fz[k2] = a;
        }
    }

    int k = 0;
    while ((1 << k) < n)
        ++k;
    // Keeps only the parity of log2 n: 4096 (12) gives 0 and starts with blocks of 4, 8192 (13)
    // gives 1 and starts with blocks of 8. Later passes multiply the block size by four and so end
    // exactly at n.
    k &= 1;
    float* const fn = fz + n;
    if (k == 0)
    {
        // For four points cos + sin is always 1 or -1, so additions and subtractions are enough.
        for (float* fi = fz; fi < fn; fi += 4)
        {
            const float f1 = fi[0] - fi[1];
            const float f0 = fi[0] + fi[1];
            const float f3 = fi[2] - fi[3];
            const float f2 = fi[2] + fi[3];
            fi[2] = f0 - f2;
            fi[0] = f0 + f2;
            fi[3] = f1 - f3;
            fi[1] = f1 + f3;
        }
    }
    else
    {
        for (float *fi = fz, *gi = fz + 1; fi < fn; fi += 8, gi += 8)
        {
            const float bc1 = fi[0] - gi[0];
            const float bs1 = fi[0] + gi[0];
            const float bc2 = fi[2] - gi[2];
            const float bs2 = fi[2] + gi[2];
            const float bc3 = fi[4] - gi[4];
            const float bs3 = fi[4] + gi[4];
            const float bc4 = fi[6] - gi[6];
            const float bs4 = fi[6] + gi[6];
            const float bf1 = bs1 - bs2;
            const float bf0 = bs1 + bs2;
            const float bg1 = bc1 - bc2;
            const float bg0 = bc1 + bc2;
            const float bf3 = bs3 - bs4;
            const float bf2 = bs3 + bs4;
            // For eight points the angle pi / 4 appears, where cos + sin is the square root of 2;
            // this is the pass's only multiplier.
            const float bg3 = kSqrt2 * bc4;
            const float bg2 = kSqrt2 * bc3;
            fi[4] = bf0 - bf2;
            fi[0] = bf0 + bf2;
            fi[6] = bf1 - bf3;
            fi[2] = bf1 + bf3;
            gi[4] = bg0 - bg2;
            gi[0] = bg0 + bg2;
            gi[6] = bg1 - bg3;
            gi[2] = bg1 + bg3;
        }
    }
    // The first pass already completes blocks of 4 or 8, and the loop below runs at least once, so
    // it must not start on a shorter array.
    if (n < 16)
        return;

    int k4 = 0;
    do
    {
        // Each round joins four blocks of k1 values into one of k4. For n = 4096, k4 takes the
        // values 16, 64, 256, 1024 and 4096.
        k += 2;
        const int k1 = 1 << k;
        const int k2 = k1 << 1;
        k4 = k2 << 1;
        const int k3 = k2 + k1;
        const int kx = k1 >> 1;
        {
            // Positions 0 and kx of each block are their own mirror partners and need no general
            // rotation, so they are handled apart from the loop over ii.
            float* fi = fz;
            float* gi = fi + kx;
            do
            {
                const float f1 = fi[0] - fi[k1];
                const float f0 = fi[0] + fi[k1];
                const float f3 = fi[k2] - fi[k3];
                const float f2 = fi[k2] + fi[k3];
                fi[k2] = f0 - f2;
                fi[0] = f0 + f2;
                fi[k3] = f1 - f3;
                fi[k1] = f1 + f3;
                const float g1 = gi[0] - gi[k1];
                const float g0 = gi[0] + gi[k1];
                const float g3 = kSqrt2 * gi[k3];
                const float g2 = kSqrt2 * gi[k2];
                gi[k2] = g0 - g2;
                gi[0] = g0 + g2;
                gi[k3] = g1 - g3;
                gi[k1] = g1 + g3;
                gi += k4;
                fi += k4;
            } while (fi < fn);
        }

        // Buneman: refresh the work copies for this pass.
        for (int i = 2; i <= k; ++i)
        {
            work.c[i] = t.c[i];
            work.s[i] = t.s[i];
        }
        int lambda = 0;
        for (int ii = 1; ii < kx; ++ii)
        {
            ++lambda;
            int i = 0;
            // The lowest set bit of lambda tells which table entry holds the current angle, ii *
            // pi / 2^(k+1).
            while (!((1 << i) & lambda))
                ++i;
            i = k - i;
            // Read before the update below, which prepares this entry for its next use.
            const float s1 = work.s[i];
            const float c1 = work.c[i];
            if (i > 1)
            {
                int j = k - i + 2;
                while ((1 << j) & lambda)
                    ++j;
                j = k - j;
                // Uses sin A + sin B = 2 sin((A + B) / 2) cos((A - B) / 2). With k = 3 and ii = 1,
                // entry 3 moves from pi / 16 to 3 pi / 16, the mean of pi / 8 and pi / 4, ready
                // for ii = 3.
                work.s[i] = t.h[i] * (work.s[i - 1] + work.s[j]);
                work.c[i] = t.h[i] * (work.c[i - 1] + work.c[j]);
            }
            // Double-angle formulas give the second twiddle factor without another table.
            const float c2 = c1 * c1 - s1 * s1;
            const float s2 = 2.0f * (c1 * s1);
            float* fi = fz + ii;
            // A Hartley rotation mixes a value with its mirror, so ii and k1 - ii are processed
            // together and ii needs to run only up to kx.
            float* gi = fz + k1 - ii;
            do
            {
                // The k1 and k3 quarters turn by the double angle first; the two halves are then
                // joined using the single angle. All inputs are read into locals before their
                // places are overwritten.
                float b = s2 * fi[k1] - c2 * gi[k1];
                float a = c2 * fi[k1] + s2 * gi[k1];
                const float f1 = fi[0] - a;
                const float f0 = fi[0] + a;
                const float g1 = gi[0] - b;
                const float g0 = gi[0] + b;
                b = s2 * fi[k3] - c2 * gi[k3];
                a = c2 * fi[k3] + s2 * gi[k3];
                const float f3 = fi[k2] - a;
                const float f2 = fi[k2] + a;
                const float g3 = gi[k2] - b;
                const float g2 = gi[k2] + b;
                b = s1 * f2 - c1 * g3;
                a = c1 * f2 + s1 * g3;
                fi[k2] = f0 - a;
                fi[0] = f0 + a;
                gi[k3] = g1 - b;
                gi[k1] = g1 + b;
                b = c1 * g2 - s1 * f3;
                a = s1 * g2 + c1 * f3;
                gi[k2] = g0 - a;
                gi[0] = g0 + a;
                fi[k3] = f1 - b;
                fi[k1] = f1 + b;
                gi += k4;
                fi += k4;
            } while (fi < fn);
        }
    } while (k4 < n);
}
