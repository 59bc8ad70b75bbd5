// Per-block cost of the binaural panners: the direct panner with 16 sources,
// the continuous panner with 4 and the snowman with 8 (blocks of 64 samples
// at 44.1 kHz, sources moving every block or standing still).

#include "space/pan/Pan.h"

#include "bench/support/BenchChannels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using benchsupport::Channels;

/** Argument 0: sources still; 1: every source moves by 1 degree a block. */
void binauralBlock (benchmark::State& state, Vort::Pan::SubType subType, unsigned sources)
{
    const unsigned block = 64;
    std::unique_ptr<Vort::Pan> pan (Vort::Pan::createPanner (sources, 2, Vort::Pan::binaural, subType));
    pan->setSampleRateAndBufferSize (44100.0f, block, true);
    const bool moving = state.range (0) != 0;
    auto place = [&] (unsigned step) {
        for (unsigned s = 0; s < sources; ++s)
        {
            const float a = 0.39f * (float) s + 0.01745f * (float) step, d = 1.0f + 0.1f * (float) s;
            pan->setSourcePosition (s, olv::Point3 (d * std::sin (a), d * std::cos (a), 0.1f), false, false);
        }
    };
    place (0);
    Channels in (sources, block), out (2, block);
    unsigned step = 0;
    for (auto _ : state)
    {
        if (moving)
            place (++step);
        pan->process (out.pointers.data(), in.pointers.data(), block);
        benchmark::DoNotOptimize (out.data[0][0]);
    }
    state.SetItemsProcessed (state.iterations() * block);
}

void direct16 (benchmark::State& state) { binauralBlock (state, Vort::Pan::direct, 16); }
void continuous4 (benchmark::State& state) { binauralBlock (state, Vort::Pan::continuous, 4); }
void snowman8 (benchmark::State& state) { binauralBlock (state, Vort::Pan::snowmanmodel, 8); }
BENCHMARK (direct16)->Arg (0)->Arg (1);
BENCHMARK (continuous4)->Arg (0)->Arg (1);
BENCHMARK (snowman8)->Arg (0)->Arg (1);
} // namespace

BENCHMARK_MAIN();
