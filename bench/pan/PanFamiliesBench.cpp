// The KNN panner with 16 sources on 64 loudspeakers (a k-d tree search per
// moved source, then the block), and the AB panner with 16 sources (two delay
// lines and two gain ramps per source per block).

#include "dsp/geometry/Point3Array.h"
#include "space/pan/KnnPanning.h"
#include "space/pan/StereoABPanning.h"

#include "bench/support/BenchChannels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
using benchsupport::Channels;

// Every source moves before each 64-sample block; k = 3.
void knnMovesAndBlock (benchmark::State& state)
{
    const unsigned sources = 16, speakers = 64, block = 64;
    Vort::KnnPanning pan (sources, speakers);
    pan.setSpeakersPositions (olv::Point3Array::makeEqualAreaSphere (speakers));
    for (unsigned s = 0; s < sources; ++s)
        pan.setSourceNeighbourCount (s, 3);
    Channels in (sources, block), out (speakers, block);
    unsigned step = 0;
    for (auto _ : state)
    {
        ++step;
        for (unsigned s = 0; s < sources; ++s)
        {
            const float a = 0.01f * (float) step + 0.39f * (float) s;
            pan.setSourcePosition (s, olv::Point3 (std::sin (a), std::cos (a), 0.3f * std::sin (2 * a)), false);
        }
        pan.process (out.pointers.data(), in.pointers.data(), block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * block);
}
BENCHMARK (knnMovesAndBlock);

// The search alone: one source moved per iteration.
void knnSourceMove (benchmark::State& state)
{
    Vort::KnnPanning pan (16, 64);
    pan.setSpeakersPositions (olv::Point3Array::makeEqualAreaSphere (64));
    pan.setSourceNeighbourCount (0, (unsigned) state.range (0));
    unsigned step = 0;
    for (auto _ : state)
    {
        const float a = 0.01f * (float) (step++);
        pan.setSourcePosition (0, olv::Point3 (std::sin (a), std::cos (a), 0.2f), false);
    }
}
BENCHMARK (knnSourceMove)->Arg (1)->Arg (3)->Arg (16);

// 16 moving sources through the AB pair, blocks of 64 samples.
void abBlock (benchmark::State& state)
{
    const unsigned sources = 16, block = 64;
    Vort::StereoABPanning pan (sources, 2);
    Channels in (sources, block), out (2, block);
    unsigned step = 0;
    for (auto _ : state)
    {
        const float a = 0.01f * (float) (step++);
        pan.setSourcePosition (step % sources, olv::Point3 (std::sin (a), std::cos (a), 0.0f), false);
        pan.process (out.pointers.data(), in.pointers.data(), block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * block);
}
BENCHMARK (abBlock);
} // namespace

BENCHMARK_MAIN();
