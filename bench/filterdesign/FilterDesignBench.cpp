// Filter design costs: an order-10 high-pass design (the near-field
// compensation filters' request) and the real FFT.
#include "dsp/filterdesign/FilterDesignPipeline.h"
#include "dsp/filterdesign/RealFft.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

static void HighpassOrder10 (benchmark::State& state)
{
    // The request is filled once outside the loop, so only the design itself is timed.
    olv::detail::DesignRequest r;
    r.order = 10;
    r.f1 = 120;
    r.sampleRate = 48000;
    r.type = olv::DigitalFilterDesignBase::highpass;
    for (auto _ : state)
    {
        // A fresh matrix for each pass means no design starts from the storage of the one before;
        // its construction and destruction are part of the measured time.
        olv::MatrixD sections;
        benchmark::DoNotOptimize (olv::detail::designSections (sections, r));
    }
}
BENCHMARK (HighpassOrder10);

static void RealFftForwardInverse (benchmark::State& state)
{
    const auto n = uint32_t (state.range (0));
    // Built once, so setting up the transform is not timed.
    olv::RealFft fft (n);
    std::vector<double> x (n), y (n);
    std::vector<olv::Complex<double>> X (n);
    std::mt19937 rng (1);
    std::normal_distribution<double> g;
    for (auto& v : x) v = g (rng);
    for (auto _ : state)
    {
        fft.forward (X.data(), x.data());
        fft.inverse (y.data(), X.data());
        benchmark::DoNotOptimize (y.data());
    }
    // One item is one real sample taken through both directions, so a pass counts n and not 2n.
    state.SetItemsProcessed (int64_t (state.iterations()) * n);
}
BENCHMARK (RealFftForwardInverse)->Arg (1024)->Arg (65536);
