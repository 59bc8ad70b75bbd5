// Per-block cost of the filters at 512 samples: a biquad, a 4-section
// cascade, a FIR of order 127, and a crossfaded cascade steady and fading.
#include "dsp/dsp/filters/CascadeIPP.h"
#include "dsp/dsp/filters/FadedCascade.h"
#include "dsp/dsp/filters/Fir.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Also the length of testSignal, which fir127 uses as its coefficients, so it must not drop below
// 128.
constexpr unsigned kBlock = 512;

// Repeatable noise in [-0.5, 0.5): the top 24 bits of a 32-bit generator with a fixed seed, scaled
// by 2^24.
std::vector<float> testSignal()
{
    std::vector<float> x (kBlock);
    unsigned s = 1;
    for (auto& v : x)
        v = float ((s = s * 1664525u + 1013904223u) >> 8) / float (1u << 24) - 0.5f;
    return x;
}

void biquad (benchmark::State& state)
{
    olv::BiquadIPP f;
    // Read as b0, b1, b2, a0, a1, a2, the poles have a radius of sqrt(0.2), about 0.45, so the
    // recursion is well inside stability. The gain at zero frequency is 0.7 / 0.7 = 1.
    const float c[6] = { 0.2f, 0.3f, 0.2f, 1.0f, -0.5f, 0.2f };
    f.setCoefficients (c);
    auto x = testSignal();
    std::vector<float> y (kBlock);
    for (auto _ : state)
    {
        f.process (y.data(), x.data(), kBlock);
        benchmark::DoNotOptimize (y.data());
    }
    state.SetItemsProcessed (int64_t (state.iterations()) * kBlock);
}

// The four sections have the same coefficients as the single biquad above, so the two timings show
// what a cascade costs per section.
void cascade4 (benchmark::State& state)
{
    olv::CascadeIPP f (4);
    for (unsigned i = 0; i < 4; ++i)
        f.setSection (i, olv::BiquadCoefficients (0.2f, 0.3f, 0.2f, 1.0f, -0.5f, 0.2f));
    auto x = testSignal();
    std::vector<float> y (kBlock);
    for (auto _ : state)
    {
        f.process (y.data(), x.data(), kBlock);
        benchmark::DoNotOptimize (y.data());
    }
    state.SetItemsProcessed (int64_t (state.iterations()) * kBlock);
}

void fir127 (benchmark::State& state)
{
    // Held in a variable because the constructor takes the mode by address.
    const olv::Fir::Mode mode = olv::Fir::timeDomain;
    olv::Fir f (127, &mode);
    // Order 127 means 128 coefficients, taken from the start of the 512 noise values. Their values
    // do not matter for the cost of a direct convolution.
    const auto h = testSignal();
    f.setCoefficients (h.data());
    auto x = testSignal();
    std::vector<float> y (kBlock);
    for (auto _ : state)
    {
        f.process (y.data(), x.data(), kBlock);
        benchmark::DoNotOptimize (y.data());
    }
    state.SetItemsProcessed (int64_t (state.iterations()) * kBlock);
}

void fadedCascade (benchmark::State& state)
{
    // Argument 0 runs without a coefficient change, argument 1 with a fade under way during the
    // timing.
    const bool fading = state.range (0) != 0;
    olv::FadedCascade f (4);
    f.crossfadeTime = 1e6f; // a fade that lasts for the whole run
    olv::Vector<olv::BiquadCoefficients*> sections (4u);
    for (unsigned i = 0; i < 4; ++i)
        sections.setSection (i, olv::BiquadCoefficients (0.2f, 0.3f, 0.2f, 1.0f, -0.5f, 0.2f));
    // Must follow the assignment of crossfadeTime, so that the fade starts with the long duration.
    if (fading)
        f.setCoefficients (sections, false);
    auto x = testSignal();
    std::vector<float> y (kBlock);
    for (auto _ : state)
    {
        f.processChannel (y.data(), x.data(), kBlock, false);
        benchmark::DoNotOptimize (y.data());
    }
    state.SetItemsProcessed (int64_t (state.iterations()) * kBlock);
}
} // namespace

BENCHMARK (biquad);
BENCHMARK (cascade4);
BENCHMARK (fir127);
// The argument name makes the cases read fading:0 and fading:1 in the results.
BENCHMARK (fadedCascade)->Arg (0)->Arg (1)->ArgNames ({ "fading" });
