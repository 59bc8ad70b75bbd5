// The real FFT against a naive long-double DFT and numpy's rfft.
#include "dsp/filterdesign/RealFft.h"
#include "dsp/common/Exception.h"
#include "FilterDesignTestSupport.h"

#include <random>

using namespace olv;

namespace
{
// The reference for the fast transform: a direct sum over all input samples for each bin, with
// exponent -2 pi i j k / n and no scaling. It takes n * n steps, so it suits the shorter lengths.
std::vector<std::complex<long double>> naiveDft (const std::vector<double>& x)
{
    const std::size_t n = x.size();
    const long double pi = 3.141592653589793238462643383279502884L;
    std::vector<std::complex<long double>> X (n);
    for (std::size_t k = 0; k < n; ++k)
    {
        std::complex<long double> s = 0;
        for (std::size_t j = 0; j < n; ++j)
        {
            // Reducing j * k modulo n as integers keeps the angle within one turn, so no precision
            // goes into whole turns. With n = 8 and j = k = 7, 49 % 8 = 1 gives -2 pi / 8.
            const long double a = -2 * pi * (long double) ((j * k) % n) / (long double) n;
            s += (long double) x[j] * std::complex<long double> (std::cos (a), std::sin (a));
        }
        X[k] = s;
    }
    return X;
}
}

TEST (RealFft, SmallCasesAndPacking)
{
    int ip[4] = { 0, 0, 0, 0 };
    double w[8] = {};
    double a2[2] = { 3, 5 };
    realDft (2, 1, a2, ip, w);
    // For two samples the packed result is sum and difference: 3 + 5 = 8 and 3 - 5 = -2.
    EXPECT_EQ (a2[0], 8);
    EXPECT_EQ (a2[1], -2);
    double a4[4] = { 1, 2, 3, 4 };
    realDft (4, 1, a4, ip, w);
    // The first two slots hold the purely real bins 0 and n/2: 1 + 2 + 3 + 4 = 10 and 1 - 2 + 3 -
    // 4 = -2. The real part of bin 1 follows: 1 - 3 = -2.
    EXPECT_NEAR (a4[0], 10, 1e-15);
    EXPECT_NEAR (a4[1], -2, 1e-15);
    EXPECT_NEAR (a4[2], -2, 1e-15);
    EXPECT_NEAR (a4[3], -2, 1e-15);   // the plus-sine sum x1 - x3

    // forward then inverse gives n/2 times the input
    double a8[8] = { 1, -2, 3, 0.5, 7, -1, 0, 2 }, orig[8];
    // realDft works in place, so the input has to be kept for the comparison.
    std::copy (a8, a8 + 8, orig);
    int ip8[4] = { 0, 0, 0, 0 };
    double w8[4] = {};
    realDft (8, 1, a8, ip8, w8);
    realDft (8, -1, a8, ip8, w8);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (a8[i], 4 * orig[i], 1e-13);

    // 3 is not a power of two, and 0 and 1 lie below the shortest length used here, which is 2.
    EXPECT_THROW (RealFft (3), Exception);
    EXPECT_THROW (RealFft (0), Exception);
    EXPECT_THROW (RealFft (1), Exception);
}

TEST (RealFft, AgainstNaiveDftAndRoundTrips)
{
    std::mt19937 rng (1);
    std::normal_distribution<double> g;
    for (uint32_t n = 2; n <= 4096; n *= 2)
    {
        std::vector<double> x (n);
        for (auto& v : x) v = g (rng);
        RealFft fft (n);
        std::vector<Complex<double>> X (n);
        fft.forward (X.data(), x.data());
        const auto ref = naiveDft (x);
        double err = 0, scale = 0;
        // All n bins are compared, so forward must also fill the mirrored upper half, not just
        // bins 0 to n/2.
        for (uint32_t k = 0; k < n; ++k)
        {
            err = std::max (err, (double) std::abs (std::complex<long double> (X[k].re, X[k].im) - ref[k]));
            scale = std::max (scale, (double) std::abs (ref[k]));
        }
        EXPECT_LT (err, 1e-13 * scale * std::log2 (double (n) + 1)) << n;

        std::vector<double> back (n);
        // Unlike the raw realDft pair, this inverse includes the scaling and returns the input
        // itself.
        fft.inverse (back.data(), X.data());
        for (uint32_t i = 0; i < n; ++i)
            EXPECT_NEAR (back[i], x[i], 1e-12) << n;
    }
    // These lengths get a round trip without the naive reference, which would need about 4.3
    // billion terms at 65536.
    for (uint32_t n = 8192; n <= 65536; n *= 2)
    {
        std::vector<double> x (n), back (n);
        for (auto& v : x) v = g (rng);
        RealFft fft (n);
        std::vector<Complex<double>> X (n);
        fft.forward (X.data(), x.data());
        fft.inverse (back.data(), X.data());
        double err = 0;
        for (uint32_t i = 0; i < n; ++i)
            err = std::max (err, std::abs (back[i] - x[i]));
        EXPECT_LT (err, 1e-11) << n;
    }
}

TEST (RealFft, ImpulsesNumpyAndResizing)
{
    RealFft fft (16);
    std::vector<double> x (16, 0.0);
    std::vector<Complex<double>> X (16);
    // An impulse at index 1 turns bin k into exp (-2 pi i k / 16), which pins the sign of the
    // exponent: bin 4 must be -i.
    x[1] = 1;
    fft.forward (X.data(), x.data());
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_NEAR (X[std::size_t (k)].re, std::cos (2 * 3.14159265358979323846 * k / 16), 1e-15);
        EXPECT_NEAR (X[std::size_t (k)].im, -std::sin (2 * 3.14159265358979323846 * k / 16), 1e-15);
    }

    fdtest::Reader in ("fft.txt");
    for (auto h = in.header(); ! h.empty(); h = in.header())
    {
        // A record is read in a fixed order: header with the length as second field, input
        // samples, expected bins. An empty header ends the loop.
        const auto n = uint32_t (std::stoi (h[1]));
        const auto xs = in.lineOfNumbers();
        const auto expected = in.complexList();
        RealFft f (n);
        std::vector<Complex<double>> out (n);
        f.forward (out.data(), xs.data());
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_LT (fdtest::distance (out[k], expected[k]), 1e-12) << n << " bin " << k;
    }

    // 512 -> 128 -> 512 keeps giving correct transforms; a smaller length after a larger one reuses the tables
    std::mt19937 rng (4);
    std::normal_distribution<double> g;
    RealFft r (512);
    for (uint32_t n : { 512u, 128u, 512u })
    {
        r.setSize (n);
        std::vector<double> v (n), back (n);
        for (auto& t : v) t = g (rng);
        std::vector<Complex<double>> V (n);
        r.forward (V.data(), v.data());
        const auto ref = naiveDft (v);
        EXPECT_LT (std::abs (std::complex<long double> (V[3].re, V[3].im) - ref[3]), 1e-11) << n;
        r.inverse (back.data(), V.data());
        EXPECT_NEAR (back[7], v[7], 1e-12);
    }
    int ip[64] = {};
    double w[2048] = {}, big[4096], small[1024], smallRef[1024];
    for (int i = 0; i < 4096; ++i) big[i] = g (rng);
    realDft (4096, 1, big, ip, w);
    const int built = ip[0];
    for (int i = 0; i < 1024; ++i) small[i] = smallRef[i] = g (rng);
    realDft (1024, 1, small, ip, w);
    EXPECT_EQ (ip[0], built);
    RealFft fresh (1024);
    std::vector<Complex<double>> S (1024);
    fresh.forward (S.data(), smallRef);
    // Bin k sits at 2k and 2k + 1 in the packed array, so bin 3 is at 6 and 7. The packed sine sum
    // has a plus sign, hence the negated imaginary part.
    EXPECT_NEAR (small[6], S[3].re, 1e-10);
    EXPECT_NEAR (small[7], -S[3].im, 1e-10);
}
