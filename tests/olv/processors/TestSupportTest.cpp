// The test-support library against closed forms: generators, measurements,
// reference filters and delays, the allocation counter and the block runner.

#include "dsp/containers/Vector.h"
#include "tests/olv/processors/SpyProcessor.h"
#include "tests/olv/support/AllocationCounter.h"
#include "tests/olv/support/BlockRunner.h"
#include "tests/olv/support/Measurements.h"
#include "tests/olv/support/ReferenceFilters.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace olvtest;

namespace
{
constexpr double kFloatTol = 1e-6; // float samples of double-precision sines

TEST (TestSupport, SineRmsAndFrequency)
{
    const auto x = sine (1000.0, 48000.0, 4800, 0.5, 0.3);
    EXPECT_NEAR (rmsOverWholePeriods (x, 1000.0, 48000.0), 0.5 / std::sqrt (2.0), kFloatTol);
    // 440 Hz is no whole number of samples per period: the crossings interpolate.
    const auto y = sine (440.0, 44100.0, 44100);
    EXPECT_NEAR (zeroCrossingFrequency (y, 44100.0), 440.0, 1e-3);
    EXPECT_NEAR (rmsOverWholePeriods (y, 440.0, 44100.0, 100), 1.0 / std::sqrt (2.0), 1e-4);
}

TEST (TestSupport, GoertzelAmplitudeAndGain)
{
    const double fs = 48000.0, f = 1500.0;
    const auto x = sine (f, fs, 9600, 0.8, 0.0);
    // A sin (w n) has the complex amplitude A e^{-j pi/2}.
    const auto a = goertzel (x, f, fs, 0, 9600);
    EXPECT_NEAR (std::abs (a), 0.8, kFloatTol);
    EXPECT_NEAR (std::arg (a), -M_PI / 2.0, 1e-5);

    // y[n] = 0.5 x[n - 3]: gain 0.5 e^{-j 3 w}.
    std::vector<float> y (x.size(), 0.0f);
    for (std::size_t n = 3; n < x.size(); ++n)
        y[n] = 0.5f * x[n - 3];
    const auto g = goertzelGain (y, x, f, fs, 32);
    EXPECT_NEAR (std::abs (g), 0.5, 1e-6);
    EXPECT_NEAR (std::arg (g), std::remainder (-3.0 * omegaOf (f, fs), 2.0 * M_PI), 1e-5);
}

TEST (TestSupport, GeneratorsAreDeterministic)
{
    const auto i = impulse (8, 3, 0.5f);
    EXPECT_EQ (i, (std::vector<float> { 0, 0, 0, 0.5f, 0, 0, 0, 0 }));
    const auto a = noise (20000, 7), b = noise (20000, 7), c = noise (20000, 8);
    EXPECT_EQ (a, b);
    EXPECT_NE (a, c);
    double mean = 0.0;
    for (float v : a)
    {
        ASSERT_GE (v, -1.0f);
        ASSERT_LT (v, 1.0f);
        mean += v;
    }
    mean /= static_cast<double> (a.size());
    EXPECT_NEAR (mean, 0.0, 0.02);
    EXPECT_NEAR (rms (a, 0, a.size()), 1.0 / std::sqrt (3.0), 0.01); // uniform in +-1
}

TEST (TestSupport, ReferenceBiquadMatchesClosedForms)
{
    // y[n] = x[n] + 0.5 y[n-1] written with a0 = 2: impulse response 0.5^n.
    ReferenceBiquad onePole (2.0, 0.0, 0.0, 2.0, -1.0, 0.0);
    const auto h = onePole.process (toDouble (impulse (10)));
    for (std::size_t n = 0; n < h.size(); ++n)
        EXPECT_DOUBLE_EQ (h[n], std::pow (0.5, static_cast<double> (n)));
    EXPECT_NEAR (std::abs (onePole.response (0.0)), 2.0, 1e-12);
    EXPECT_NEAR (std::abs (onePole.response (M_PI)), 1.0 / 1.5, 1e-12);
    const double w = 0.7;
    EXPECT_NEAR (std::abs (onePole.response (w) - 1.0 / (1.0 - 0.5 * std::polar (1.0, -w))), 0.0, 1e-12);

    // A differentiator then the one pole: h[n] = 0.5^n - 0.5^(n-1).
    ReferenceCascade cascade ({ 1, -1, 0, 1, 0, 0, 1, 0, 0, 1, -0.5, 0 });
    const auto hc = cascade.process (toDouble (impulse (6)));
    EXPECT_DOUBLE_EQ (hc[0], 1.0);
    for (std::size_t n = 1; n < hc.size(); ++n)
        EXPECT_DOUBLE_EQ (hc[n], std::pow (0.5, static_cast<double> (n)) - std::pow (0.5, static_cast<double> (n) - 1.0));
    EXPECT_NEAR (std::abs (cascade.response (0.0)), 0.0, 1e-12);
    EXPECT_NEAR (std::abs (cascade.response (M_PI)), 2.0 / 1.5, 1e-12);
}

TEST (TestSupport, ReferenceDelays)
{
    using I = ReferenceDelay::Interpolation;
    EXPECT_EQ (ReferenceDelay (3.0, I::integer).getTaps(), (std::vector<double> { 0, 0, 0, 1 }));
    EXPECT_EQ (ReferenceDelay (2.25, I::linear).getTaps(), (std::vector<double> { 0, 0, 0.75, 0.25 }));
    EXPECT_EQ (ReferenceDelay (2.0, I::lagrange3).getTaps(), (std::vector<double> { 0, 0, 1, 0, 0 }));

    // Half-sample linear interpolation: |H| = cos (w / 2).
    const ReferenceDelay half (4.5, I::linear);
    for (double w : { 0.1, 1.0, 2.5 })
        EXPECT_NEAR (std::abs (half.response (w)), std::cos (w / 2.0), 1e-12);

    // Lagrange-3 is exact on cubics: n^3 delayed by 2.4 is (n - 2.4)^3.
    std::vector<double> cubic (20);
    for (std::size_t n = 0; n < cubic.size(); ++n)
        cubic[n] = std::pow (static_cast<double> (n), 3.0);
    const auto y = ReferenceDelay (2.4, I::lagrange3).process (cubic);
    for (std::size_t n = 5; n < cubic.size(); ++n)
        EXPECT_NEAR (y[n], std::pow (static_cast<double> (n) - 2.4, 3.0), 1e-9) << n;
    // Its phase is the delay's at low frequency.
    EXPECT_NEAR (std::arg (ReferenceDelay (2.4, I::lagrange3).response (0.01)), -0.024, 1e-6);
}

TEST (TestSupport, AllocationCounterSeesNewAndAlignedStorage)
{
    AllocationCounter counter;
    EXPECT_EQ (counter.count(), 0u);
    auto p = std::make_unique<int> (3);
    EXPECT_EQ (counter.count(), 1u);
    olv::Vector<float> v;
    v.resize (1000);
    EXPECT_GE (counter.count(), 2u) << "the library's aligned storage is counted";
    void* volatile m = std::malloc (10);
    const std::size_t withMalloc = counter.count();
    std::free (m);
    EXPECT_GE (withMalloc, 3u);
    counter.reset();
    v.resize (1000);
    EXPECT_EQ (counter.count(), 0u);
}

/** Keeps one block in a scratch buffer of getBufferSize() samples and copies
    it out; assumes, wrongly, that a host block is never longer. */
struct NonChunkingDelay : olvtest::SpyProcessor
{
    NonChunkingDelay() : SpyProcessor (1, 1) { logging = false; scratch.resize (512); }
    void bufferSizeChanged (unsigned size) override { scratch.resize (size); }
    void process (float** out, float** in, unsigned n) override
    {
        const unsigned m = std::min<unsigned> (n, static_cast<unsigned> (scratch.size()));
        for (unsigned k = 0; k < m; ++k)
            scratch[k] = in[0][k];
        for (unsigned k = 0; k < n; ++k)
            out[0][k] = k < m ? scratch[k] : 0.0f;
    }
    std::vector<float> scratch;
};

TEST (TestSupport, BlockRunnerAndTheUnitBufferCheck)
{
    const Channels in = { noise (1000, 3) };
    RunOptions opts;
    opts.blockLengths = { 64, 1, 200 };
    EXPECT_TRUE (sameOutputAfterUnitBufferSize ([] { return std::make_unique<olvtest::SpyProcessor> (1, 1); }, in, opts));
    EXPECT_FALSE (sameOutputAfterUnitBufferSize ([] { return std::make_unique<NonChunkingDelay>(); }, in, opts));

    // Connections reach the processor; lengths cycle.
    olvtest::SpyProcessor spy (1, 2);
    opts.connections = { 1, 1, 0 };
    opts.bypassFlag = 1;
    const Channels out = runBlocks (spy, in, opts);
    ASSERT_EQ (out.size(), 2u);
    EXPECT_EQ (out[0], in[0]);
    EXPECT_FALSE (spy.isOutletConnected (1));
    EXPECT_EQ (std::count (spy.log.begin(), spy.log.end(), "preProcess 1"), 4);
}

} // namespace
