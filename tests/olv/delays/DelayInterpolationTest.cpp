// The nine read modes of olv::Delay against closed forms: polynomial
// reproduction, the impulse at a whole-sample delay, allpass magnitude,
// ties to even.

#include "dsp/dsp/delays/Delay.h"
#include "tests/olv/support/Measurements.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using olv::Delay;

/** Runs x through a line at a constant delay (samples), blocks of 64. */
std::vector<float> delayed (const std::vector<float>& x, float delaySamples, Delay::InterpolationMode mode)
{
    Delay line (100.0f, mode);
    line.setDelaySamples (delaySamples, true);
    std::vector<float> y (x.size(), 0.0f);
    for (std::size_t i = 0; i < x.size(); i += 64)
        line.processChannel (y.data() + i, x.data() + i, static_cast<unsigned> (std::min<std::size_t> (64, x.size() - i)));
    return y;
}

struct PolynomialCase
{
    const char* name;
    Delay::InterpolationMode mode;
    int degree; // highest degree reproduced exactly
};

class PolynomialReproduction : public ::testing::TestWithParam<PolynomialCase> {};

// x[n] = t^k with t = (n - 600) / 2: the step of 1/2 makes the error of
// degree k + 1 (about h^(k+1)) far larger than float rounding of t^k <= 3^4.
constexpr double kStep = 0.5;
constexpr double kExactTol = 2e-4; // float kernels on values up to 81
constexpr double kFailMin = 2e-3;  // smallest error expected one degree up

double worstError (Delay::InterpolationMode mode, int k, double delaySamples)
{
    std::vector<float> x (1280);
    for (std::size_t n = 0; n < x.size(); ++n)
        x[n] = static_cast<float> (std::pow ((static_cast<double> (n) - 600.0) * kStep, k));
    const std::vector<float> y = delayed (x, static_cast<float> (delaySamples), mode);
    double worst = 0.0;
    // Outputs whose four read points lie where |t| <= 3.
    for (std::size_t n = 600 + 100 - 3; n <= 600 + 100 + 3; ++n)
    {
        const double t = (static_cast<double> (n) - delaySamples - 600.0) * kStep;
        worst = std::max (worst, std::fabs (y[n] - std::pow (t, k)));
    }
    return worst;
}

TEST_P (PolynomialReproduction, ExactUpToItsDegreeAndNotBeyond)
{
    const PolynomialCase& c = GetParam();
    for (double fraction : { 0.25, 0.7 })
    {
        const double d = 100.0 + fraction;
        for (int k = 0; k <= c.degree; ++k)
            EXPECT_LT (worstError (c.mode, k, d), kExactTol) << "degree " << k << " fraction " << fraction;
        EXPECT_GT (worstError (c.mode, c.degree + 1, d), kFailMin) << "degree " << c.degree + 1 << " fraction " << fraction;
    }
}

INSTANTIATE_TEST_SUITE_P (DelayInterpolation, PolynomialReproduction,
    ::testing::Values (PolynomialCase { "linear", Delay::linear, 1 },
                       PolynomialCase { "watte3", Delay::watte3, 1 },
                       PolynomialCase { "bspline3", Delay::bspline3, 1 },
                       PolynomialCase { "parabolic", Delay::parabolic, 1 },
                       PolynomialCase { "hermite3", Delay::hermite3, 2 },
                       PolynomialCase { "lagrange3", Delay::lagrange3, 3 }),
    [] (const ::testing::TestParamInfo<PolynomialCase>& info) { return std::string (info.param.name); });

struct ImpulseCase
{
    const char* name;
    Delay::InterpolationMode mode;
    float before, at, after; // output at 440, 441, 442
};

class WholeSampleImpulse : public ::testing::TestWithParam<ImpulseCase> {};

TEST_P (WholeSampleImpulse, ComesOut441SamplesLater)
{
    const ImpulseCase& c = GetParam();
    const std::vector<float> y = delayed (olvtest::impulse (1024), 441.0f, c.mode);
    constexpr double kTol = 1e-7; // the allpass leaves -1e-20 where nothing was
    for (std::size_t n = 0; n < y.size(); ++n)
    {
        const double expected = n == 440 ? c.before : n == 441 ? c.at : n == 442 ? c.after : 0.0;
        ASSERT_NEAR (y[n], expected, kTol) << "sample " << n;
    }
}

INSTANTIATE_TEST_SUITE_P (DelayInterpolation, WholeSampleImpulse,
    ::testing::Values (ImpulseCase { "nearest", Delay::nearest, 0, 1, 0 },
                       ImpulseCase { "nearestXfade", Delay::nearestXfade, 0, 1, 0 },
                       ImpulseCase { "linear", Delay::linear, 0, 1, 0 },
                       ImpulseCase { "lagrange3", Delay::lagrange3, 0, 1, 0 },
                       ImpulseCase { "hermite3", Delay::hermite3, 0, 1, 0 },
                       ImpulseCase { "watte3", Delay::watte3, 0, 1, 0 },
                       ImpulseCase { "allpass", Delay::allpass, 0, 1, 0 },
                       // (x(j-1) + 4 x(j) + x(j+1)) / 6 and (x(j-1) + 2 x(j) + x(j+1)) / 4
                       ImpulseCase { "bspline3", Delay::bspline3, 1.0f / 6, 4.0f / 6, 1.0f / 6 },
                       ImpulseCase { "parabolic", Delay::parabolic, 0.25f, 0.5f, 0.25f }),
    [] (const ::testing::TestParamInfo<ImpulseCase>& info) { return std::string (info.param.name); });

TEST (DelayInterpolation, AllpassHasUnitMagnitudeAndTheFractionalDelay)
{
    constexpr double fs = 44100.0;
    for (double f : { 100.0, 1000.0, 5000.0 })
    {
        const std::vector<float> x = olvtest::sine (f, fs, 44100);
        const std::vector<float> y = delayed (x, 20.3f, Delay::allpass);
        const std::complex<double> g = olvtest::goertzelGain (y, x, f, fs, 2048);
        EXPECT_NEAR (std::abs (g), 1.0, 1e-3) << f << " Hz";
        if (f == 100.0) // low frequencies: the phase delay is the delay itself
        {
            const double delay = -std::arg (g) / (2.0 * M_PI * f / fs);
            EXPECT_NEAR (delay, 20.3, 0.01);
        }
    }
}

TEST (DelayInterpolation, AllpassCoefficientIsOneThirdAtHalfASample)
{
    // Impulse through 10.5 samples: y[10] = c, then y[11] = 1 - c^2 (the
    // allpass c + z^-1 over 1 + c z^-1 after 10 samples), c = 0.5 / 1.5.
    const std::vector<float> y = delayed (olvtest::impulse (64), 10.5f, Delay::allpass);
    const double c = 1.0 / 3.0;
    EXPECT_NEAR (y[10], c, 1e-6);
    EXPECT_NEAR (y[11], 1.0 - c * c, 1e-6);
    EXPECT_NEAR (y[12], -c * (1.0 - c * c), 1e-6);
}

TEST (DelayInterpolation, HalfSampleNearestRoundsToTheEvenPosition)
{
    // x[n] = n + 1 through 10.5 samples. At a steady delay the position of a
    // block's first sample decides for the whole block: it rounds to the even
    // ring position, 10 samples back when the block starts at an even write
    // position, 11 when it starts at an odd one.
    std::vector<float> x (640);
    for (std::size_t n = 0; n < x.size(); ++n)
        x[n] = static_cast<float> (n + 1);
    for (unsigned first : { 64u, 63u })
    {
        Delay line (100.0f, Delay::nearest);
        line.setDelaySamples (10.5f, true);
        std::vector<float> y (x.size());
        line.processChannel (y.data(), x.data(), first);
        for (std::size_t i = first; i + 64 <= x.size(); i += 64)
        {
            line.processChannel (y.data() + i, x.data() + i, 64);
            const std::size_t back = i % 2 == 0 ? 10 : 11;
            for (std::size_t n = i; n < i + 64; ++n)
                ASSERT_EQ (y[n], static_cast<float> (n + 1 - back)) << "first block " << first << ", sample " << n;
        }
    }
    // Linear takes the mean of the two.
    const std::vector<float> z = delayed (x, 10.5f, Delay::linear);
    for (std::size_t n = 12; n < x.size(); ++n)
        ASSERT_EQ (z[n], static_cast<float> (n + 1) - 10.5f) << n;
}

TEST (DelayInterpolation, NamesRoundTripAndUnknownsAreLinear)
{
    const char* names[] = { "nearest", "linear", "lagrange3", "allpass", "nearestXfade",
                            "hermite3", "watte3", "bspline3", "parabolic" };
    for (int value = 0; value < 9; ++value)
    {
        const auto mode = static_cast<Delay::InterpolationMode> (value);
        EXPECT_EQ (Delay::interpolationModeToString (mode), names[value]);
        EXPECT_EQ (Delay::interpolationModeFromString (names[value]), mode);
    }
    EXPECT_EQ (Delay::interpolationModeFromString ("HERMITE3"), Delay::hermite3);
    EXPECT_EQ (Delay::interpolationModeFromString ("cubic"), Delay::linear);
    EXPECT_EQ (Delay::interpolationModeToString (static_cast<Delay::InterpolationMode> (12)), "linear");
}

} // namespace
