/*
 * Checks the time-domain FIR filter against a plain double-precision convolution and against
 * responses simple enough to state by hand. Most checks load coefficients, stream a signal through
 * process in one or more blocks and compare each output sample, so the history carried between
 * calls is tested along with the arithmetic. The rest cover what happens to that history when it
 * is copied, or when the filter length changes.
 */
#include "dsp/dsp/filters/Fir.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// The bound k <= n treats samples before the start as zero, which matches a filter with a cleared
// history. The result has the length of x, so the tail after the input is dropped.
std::vector<double> convolve (const std::vector<float>& h, const std::vector<float>& x)
{
    std::vector<double> y (x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
        for (size_t k = 0; k < h.size() && k <= n; ++k)
            y[n] += double (h[k]) * x[n - k];
    return y;
}

// Filters in place. The length is clipped to what is left, so the last block ends exactly at the
// end of the signal, and the minimum of 1 guarantees progress.
void runInRandomBlocks (olv::Filter& f, std::vector<float>& signal, std::mt19937& rng)
{
    std::uniform_int_distribution<unsigned> length (1, 200);
    for (size_t at = 0; at < signal.size();)
    {
        const unsigned n = unsigned (std::min<size_t> (length (rng), signal.size() - at));
        f.process (signal.data() + at, signal.data() + at, n);
        at += n;
    }
}

TEST (Fir, MatchesNaiveConvolutionInPlace)
{
    std::mt19937 rng (99);
    const olv::Fir::Mode mode = olv::Fir::timeDomain;
    for (unsigned order : { 0u, 1u, 3u, 4u, 31u, 127u })
    {
        olv::Fir fir (order, &mode);
        EXPECT_EQ (fir.getNumCoefficients(), order + 1);
        const std::vector<float> h = olvtest::noise (order + 1, order + 3);
        fir.setCoefficients (h.data());
        const std::vector<float> x = olvtest::noise (3000, order);
        std::vector<float> y = x;
        runInRandomBlocks (fir, y, rng);
        const std::vector<double> want = convolve (h, x);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR (y[i], want[i], 1e-5 * (order + 1)) << "order " << order << " sample " << i;
    }
}

TEST (Fir, SimpleResponses)
{
    olv::FirTimeDomain f (3);
    EXPECT_EQ (f.getNumCoefficients(), 4u);
    std::vector<float> x = olvtest::noise (10, 4), y (10);
    f.process (y.data(), x.data(), 10);
    EXPECT_EQ (y, std::vector<float> (10, 0.0f)); // new: silence
    const float delay3[4] = { 0, 0, 0, 1 };
    f.setCoefficients (delay3);
    f.clearState();
    f.process (y.data(), x.data(), 5);
    // The split at 5 makes y[5] depend on x[2] from the previous call, so the history must survive
    // between blocks.
    f.process (y.data() + 5, x.data() + 5, 5);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (y[i], i < 3 ? 0.0f : x[i - 3]) << i;
    const float average[4] = { 0.25f, 0.25f, 0.25f, 0.25f };
    f.setCoefficients (average);
    // Without this, the last three samples of x would still add to the first outputs of the
    // impulse response.
    f.clearState();
    const std::vector<float> imp = olvtest::impulse (8);
    f.process (y.data(), imp.data(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (y[i], i < 4 ? 0.25f : 0.0f) << i;
}

TEST (Fir, CopyStateFromContinuesTheOther)
{
    const olv::Fir::Mode mode = olv::Fir::timeDomain;
    olv::Fir a (15, &mode), b (15, &mode), other (7, &mode);
    const std::vector<float> h = olvtest::noise (16, 8);
    a.setCoefficients (h.data());
    b.setCoefficients (h.data());
    const std::vector<float> x = olvtest::noise (100, 9);
    std::vector<float> ya (100), yb (100);
    a.process (ya.data(), x.data(), 37);
    // b has processed nothing so far; only the copied history lets it match a from sample 37 on.
    b.copyStateFrom (a);
    a.process (ya.data() + 37, x.data() + 37, 63);
    b.process (yb.data() + 37, x.data() + 37, 63);
    for (int i = 37; i < 100; ++i)
        EXPECT_EQ (ya[i], yb[i]) << i;

    // Another length: cleared instead.
    b.copyStateFrom (other);
    // After clearing, the first output has a single product. Any history left in b would add terms
    // with h[1] to h[15].
    b.process (yb.data(), x.data(), 1);
    EXPECT_FLOAT_EQ (yb[0], h[0] * x[0]);

    // setMode changes nothing; every mode is time-domain.
    const olv::Fir::Mode other2 = static_cast<olv::Fir::Mode> (3);
    olv::Fir c (3, &other2);
    EXPECT_EQ (c.getNumCoefficients(), 4u);
    c.setMode (&mode);
    EXPECT_EQ (c.getMode(), other2);
}

TEST (Fir, ShrinkAndGrowClearTheState)
{
    const olv::Fir::Mode mode = olv::Fir::timeDomain;
    olv::Fir f (31, &mode);
    const std::vector<float> h = olvtest::noise (32, 12);
    f.setCoefficients (h.data());
    // 29 lies beyond the 8 coefficients kept below, so a write position carried over from before
    // the shrink would be out of range.
    std::vector<float> x = olvtest::noise (29, 13); // write position 29
    f.process (x.data(), x.data(), 29);
    f.setNumCoefficients (8);
    EXPECT_EQ (f.getNumCoefficients(), 8u);
    EXPECT_EQ (f.getImplementation().getCoefficients()[7], h[7]); // kept values kept
    const std::vector<float> in = olvtest::noise (50, 14);
    std::vector<float> y = in;
    f.process (y.data(), y.data(), 50);
    const std::vector<double> want = convolve (std::vector<float> (h.begin(), h.begin() + 8), in);
    for (int i = 0; i < 50; ++i)
        EXPECT_NEAR (y[i], want[i], 1e-5) << i;
    f.setNumCoefficients (12);
    // Coefficient 11 held h[11] before the shrink; growing again must give zero, not the old
    // value.
    EXPECT_EQ (f.getImplementation().getCoefficients()[11], 0.0f);
    f.setNumCoefficients (0);
    EXPECT_EQ (f.getNumCoefficients(), 1u);
    f.process (y.data(), in.data(), 5); // no division by zero
}

} // namespace
