// Per-block cost of the NFC-HOA encoder (order 5, 8 sources) and the cost of
// moving one source of the HOA encoder at orders 7 and 21.

#include "space/pan/Pan.h"

#include "bench/support/BenchChannels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using benchsupport::Channels;

// 8 sources, order 5 in 3-D (36 channels), blocks of 64 samples; argument 1
// switches the high-pass stage on.
void nfcHoaBlock (benchmark::State& state)
{
    const unsigned sources = 8, channels = 36, block = 64;
    std::unique_ptr<Vort::Pan> pan (Vort::Pan::createPanner (sources, channels, Vort::Pan::nfchoa3d, Vort::Pan::direct));
    pan->setSampleRateAndBufferSize (44100.0f, block, true);
    pan->setNfcStagesActive (state.range (0) != 0);
    for (unsigned s = 0; s < sources; ++s)
    {
        const float a = 0.78f * (float) s, d = 0.4f + 0.3f * (float) s;
        pan->setSourcePosition (s, olv::Point3 (d * std::sin (a), d * std::cos (a), 0.2f), true, false);
    }
    Channels in (sources, block), out (channels, block);
    for (auto _ : state)
    {
        pan->process (out.pointers.data(), in.pointers.data(), block);
        benchmark::DoNotOptimize (out.data[0][0]);
    }
    state.SetItemsProcessed (state.iterations() * block);
}
BENCHMARK (nfcHoaBlock)->Arg (0)->Arg (1);

// One source moved per iteration: the harmonics of a new direction (order
// 7 in single precision, 21 in double).
void hoaUpdate (benchmark::State& state)
{
    const unsigned order = (unsigned) state.range (0);
    const unsigned channels = (order + 1) * (order + 1);
    std::unique_ptr<Vort::Pan> pan (Vort::Pan::createPanner (1, channels, Vort::Pan::hoa3d, Vort::Pan::direct));
    unsigned step = 0;
    for (auto _ : state)
    {
        const float a = 0.01f * (float) (step++ % 628);
        pan->setSourcePosition (0, olv::Point3 (std::cos (a), std::sin (a), 0.3f), false, false);
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (hoaUpdate)->Arg (7)->Arg (21);
} // namespace
