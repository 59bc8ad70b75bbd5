// Real-time factor of the reverberator engine: Vort::OrvelVerb rendering at
// 48 kHz in blocks of 64 samples, for 1 source / 2 loudspeakers / 8 internal
// channels, 8 / 8 / 16 and 16 / 32 / 16. The counter "realtime" is seconds
// of audio per second of CPU time on one core (the benchmark thread); the
// target for 1 / 2 / 8 is at least 300.
//   build/rel/bench/engine_bench --benchmark_counters_tabular=true

#include "space/reverb/OrvelVerb.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <vector>

namespace
{
constexpr float rate = 48000.0f;
constexpr unsigned block = 64;

struct Channels
{
    Channels (unsigned count) : data (count, std::vector<float> (block, 0.0f))
    {
        for (auto& d : data)
            pointers.push_back (d.data());
    }
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

/** Uniform noise in [-0.5, 0.5) from a 32-bit LCG, one buffer per source. */
void fillNoise (Channels& channels)
{
    uint32_t state = 12345;
    for (auto& d : channels.data)
        for (float& x : d)
        {
            state = state * 1664525u + 1013904223u;
            x = static_cast<float> (state >> 8) / 16777216.0f - 0.5f;
        }
}

/** CPU time of the calling thread, in seconds. */
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

void engineBlock (benchmark::State& state)
{
    const auto sources = static_cast<unsigned> (state.range (0));
    const auto speakers = static_cast<unsigned> (state.range (1));
    const auto internals = static_cast<unsigned> (state.range (2));
    Vort::OrvelVerb engine (internals);
    engine.configure (rate, block, sources, speakers);
    if (! engine.isConfigured())
    {
        state.SkipWithError ("engine not configured");
        return;
    }
    engine.completeTransitions();
    Channels in (sources), out (speakers);
    fillNoise (in);
    // Fill the lines before timing, so that the tail is running.
    for (int b = 0; b < 200; ++b)
        engine.process (out.pointers.data(), in.pointers.data(), block);
    const double cpuStart = threadCpuSeconds();
    for (auto _ : state)
    {
        engine.process (out.pointers.data(), in.pointers.data(), block);
        benchmark::ClobberMemory();
    }
    const double cpu = threadCpuSeconds() - cpuStart;
    const double audio = static_cast<double> (state.iterations()) * block / rate;
    state.counters["realtime"] = cpu > 0.0 ? audio / cpu : 0.0;
}
BENCHMARK (engineBlock)
    ->ArgNames ({ "sources", "speakers", "internals" })
    ->Args ({ 1, 2, 8 })
    ->Args ({ 8, 8, 16 })
    ->Args ({ 16, 32, 16 });
} // namespace
