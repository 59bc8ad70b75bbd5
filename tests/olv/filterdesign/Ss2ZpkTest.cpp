// State space back to zeros, poles and gain through the system-matrix
// reduction, checked against the transfer function solved directly.
#include "dsp/filterdesign/StateSpaceToZpk.h"
#include "FilterDesignTestSupport.h"

#include <random>

using namespace olv;
using fdtest::C;
using fdtest::Cd;
using fdtest::make;

namespace
{
// Builds a random single-input, single-output model. The caller has to pass D = 0 for a relative
// degree of 1 or 2; only values from 2 on change C here.
StateSpace randomModel (std::mt19937& rng, uint64_t n, double D, int relativeDegree)
{
    std::normal_distribution<double> g;
    StateSpace ss;
    ss.A = MatrixD (n, n);
    for (auto& v : ss.A.data) v = g (rng) * 0.5;
    // Subtracting 1.5 on the diagonal moves each eigenvalue, and so each pole, 1.5 to the left.
    for (uint64_t i = 0; i < n; ++i) ss.A (i, i) -= 1.5;
    ss.B = MatrixD (n, 1);
    for (auto& v : ss.B.data) v = g (rng);
    ss.C = MatrixD (1, n);
    for (auto& v : ss.C.data) v = g (rng);
    if (relativeDegree >= 2)
    {
        // C orthogonal to B: C B = 0
        double cb = 0, bb = 0;
        for (uint64_t i = 0; i < n; ++i) { cb += ss.C (0, i) * ss.B (i, 0); bb += ss.B (i, 0) * ss.B (i, 0); }
        // Removes from C its projection on B: the product becomes cb - cb / bb * bb = 0. The 1/s
        // term of the response at large s vanishes, which costs one more zero. Both sums must be
        // complete before C changes.
        for (uint64_t i = 0; i < n; ++i) ss.C (0, i) -= cb / bb * ss.B (i, 0);
    }
    ss.D = D;
    return ss;
}
}

TEST (Ss2Zpk, OneStateExampleAndEmptyModels)
{
    // H(s) = 0.5 + 1 / (s + 1) = 0.5 (s + 3) / (s + 1), hence the zero at -3 and the gain 0.5.
    StateSpace ss;
    ss.A = make (1, 1, { -1 }); ss.B = make (1, 1, { 1 }); ss.C = make (1, 1, { 1 }); ss.D = 0.5;
    const auto zpk = stateSpaceToZeroPoleGain (ss);
    ASSERT_EQ (zpk.poles.size(), 1u);
    EXPECT_NEAR (zpk.poles[0].re, -1, 1e-15);
    ASSERT_EQ (zpk.zeros.size(), 1u);
    EXPECT_NEAR (zpk.zeros[0].re, -3, 1e-12);
    EXPECT_NEAR (zpk.zeros[0].im, 0, 1e-12);
    EXPECT_NEAR (zpk.gain, 0.5, 1e-15);

    ZeroPoleGain out;
    // With an empty B there are no zeros, and the gain is D.
    transmissionZeros (out, MatrixD (2, 2, 0.0), MatrixD (0, 0), MatrixD (1, 2, 1.0), 0.25);
    EXPECT_TRUE (out.zeros.empty());
    EXPECT_EQ (out.gain, 0.25);
}

TEST (Ss2Zpk, ZerosAndGainReproduceTheTransferFunction)
{
    std::mt19937 rng (23);
    struct Case { const char* name; double D; int relativeDegree; };
    const Case cases[] = { { "D nonzero", 0.7, 0 }, { "D zero, degree 1", 0.0, 1 }, { "D zero, degree 2", 0.0, 2 } };
    for (auto& c : cases)
        for (uint64_t n = 2; n <= 8; ++n)
            for (int trial = 0; trial < 3; ++trial)
            {
                const auto ss = randomModel (rng, n, c.D, c.relativeDegree);
                const auto zpk = stateSpaceToZeroPoleGain (ss);
                ASSERT_EQ (zpk.poles.size(), n) << c.name;
                // A nonzero D gives as many zeros as poles; otherwise the relative degree is
                // missing. n starts at 2, so the unsigned difference cannot wrap.
                const std::size_t expectedZeros = c.relativeDegree == 0 ? n : n - std::size_t (c.relativeDegree);
                EXPECT_EQ (zpk.zeros.size(), expectedZeros) << c.name << " n=" << n;
                const std::vector<Cd> z (zpk.zeros.begin(), zpk.zeros.end()), p (zpk.poles.begin(), zpk.poles.end());
                for (C s : { C (0.3, 0.8), C (-0.4, 2.1), C (2.0, -0.5) })
                {
                    // Comparing values of H makes the order of the roots irrelevant and also
                    // catches a wrong gain.
                    const C direct = fdtest::transfer (ss.A, ss.B, ss.C, ss.D, s);
                    const C fromZpk = fdtest::zpkValue (z, p, zpk.gain, s);
                    EXPECT_LT (std::abs (direct - fromZpk), 1e-8 * std::max (1.0, std::abs (direct))) << c.name << " n=" << n;
                }
            }
}
