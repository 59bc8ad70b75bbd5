// reverb~ (a Max 4 external) in the headless host at 44.1 kHz, vectors of 64:
// 8 noise inputs, all eight lines sounding (maximum delay 1 s). Counters:
// us_per_vector (wall time per 64-sample vector, host and Max 4 layer
// included) and realtime (seconds of audio per second of wall time).
//   build/release/bench/legacy/legacy_bench --benchmark_counters_tabular=true

#include "platform/maxhost/HostTest.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
void reverbVs64 (benchmark::State& state)
{
    maxhost::test::reset();
    maxhost::test::setConsoleEcho (false);
    maxhost::clearSearchPath();
    maxhost::addSearchPath (LEGACY_EXTERNALS);
    maxhost::setVectorSize (64);
    t_object* x = maxhost::createObject ("reverb~ 1000.");
    if (x == nullptr)
    {
        state.SkipWithError ("no reverb~");
        return;
    }
    for (int line = 1; line <= 8; ++line)
        maxhost::sendText (x, 8, "list " + std::to_string (line) + " 0.5 2. 1.5 1. 0.7 " + std::to_string (37 * line) + ".");
    const long frames = 64 * 690; // one second
    std::vector<double> noise (static_cast<size_t> (frames));
    uint32_t s = 12345;
    for (double& v : noise)
    {
        s = s * 1664525u + 1013904223u;
        v = static_cast<double> (s >> 8) / 16777216.0 - 0.5;
    }
    long vectors = 0;
    for (auto _ : state)
    {
        for (long k = 0; k < 8; ++k)
            maxhost::test::setSignalInput (x, k, noise);
        maxhost::test::run (frames);
        vectors += frames / 64;
    }
    state.counters["us_per_vector"] = benchmark::Counter (static_cast<double> (vectors) * 1e-6,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter (static_cast<double> (vectors) * 64 / 44100.0,
                                                     benchmark::Counter::kIsRate);
    maxhost::test::reset();
}
BENCHMARK (reverbVs64)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
