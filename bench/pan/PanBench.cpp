// Per-block cost of the 2-D VBAP panner and of the channel shuffler, and the
// cost of moving one source (a gain row) on a large layout.

#include "space/pan/Shuffle.h"
#include "space/pan/Vbap2DPanning.h"

#include "space/geometry/Layouts.h"

#include "bench/support/BenchChannels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
using benchsupport::Channels;

// 16 sources onto 64 loudspeakers, blocks of 64 samples, gains gliding.
void vbap2DBlock (benchmark::State& state)
{
    const unsigned sources = 16, speakers = 64, block = 64;
    Vort::Vbap2DPanning pan (sources, speakers);
    pan.setSpeakersPositions (Vort::circularLayout (speakers));
    for (unsigned s = 0; s < sources; ++s)
    {
        const float a = 0.39f * (float) s;
        pan.setSourcePosition (s, olv::Point3 (std::sin (a), std::cos (a), 0.0f), true, false);
    }
    Channels in (sources, block), out (speakers, block);
    unsigned step = 0;
    for (auto _ : state)
    {
        const float a = 0.01f * (float) (step++);
        pan.setSourcePosition (0, olv::Point3 (std::sin (a), std::cos (a), 0.0f), false, false);
        pan.process (out.pointers.data(), in.pointers.data(), block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * block);
}
BENCHMARK (vbap2DBlock);

// Moving one source on 64 loudspeakers: the pair search, solve and row write.
void vbap2DSourceMove (benchmark::State& state)
{
    Vort::Vbap2DPanning pan (1, 64);
    pan.setSpeakersPositions (Vort::circularLayout (64));
    unsigned step = 0;
    for (auto _ : state)
    {
        const float a = 0.01f * (float) (step++);
        pan.setSourcePosition (0, olv::Point3 (std::sin (a), std::cos (a), 0.0f), false, false);
    }
}
BENCHMARK (vbap2DSourceMove);

void shuffleBlock (benchmark::State& state)
{
    const auto n = (unsigned) state.range (0);
    const unsigned block = 64;
    Vort::Shuffle shuffle (n);
    Channels data (n, block);
    for (auto _ : state)
    {
        shuffle.process (data.pointers.data(), data.pointers.data(), block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * block);
}
BENCHMARK (shuffleBlock)->Arg (12)->Arg (16)->Arg (10);
} // namespace

BENCHMARK_MAIN();
