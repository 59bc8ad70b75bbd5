// Real-time factor of the reverberator engine against Faust's library
// reverberators, in one run. The engine is the one an orvelverb~ object
// holds once it is made (the class is registered in this process and the
// object made by the host, so every attribute is at its default and the
// transitions are done), set to 48 kHz and the block size as the object's
// dsp64 sets it, and timed through its block. The Faust reverberators are
// generated at build time from bench/faust/*.dsp (skipped when faust is not
// installed).
//
// The counter "realtime" is seconds of audio per second of CPU time of the
// benchmark thread, noise in. Each case runs five times, interleaved with
// the others; the table at the end compares medians:
//   1/2/8 at 64-sample blocks  >= 2   x zita_rev1 at 64
//   1/2/8 at 16-sample blocks  >= 1   x zita_rev1 at 16
//   1/2/8 at 1-sample blocks   >= 0.5 x zita_rev1 at 1
//   8/8/16 at 64-sample blocks >= 1.5 x the 16-line fdnrev0 at 64
//   build/release/bench/engine_bench            (any Google Benchmark flag)

#include "externals/orvelverb/OrvelVerbObject.h"
#include "platform/maxhost/Host.h"
#include "space/reverb/OrvelVerb.h"

#include "bench/support/BenchChannels.h"

#include <benchmark/benchmark.h>

#ifdef ORVEL_HAVE_FAUST
#include <faust/dsp/dsp.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef ORVEL_HAVE_FAUST
dsp* makeFaust_zita_rev1();
dsp* makeFaust_zita_rev_fdn();
dsp* makeFaust_fdnrev0_16();
#endif

namespace
{
constexpr float rate = 48000.0f;
/** Samples run before timing, so that every line and the tail are full. */
constexpr unsigned warmUpSamples = 200 * 64;

using benchsupport::Channels;

/** Uniform noise in [-0.5, 0.5) from a 32-bit LCG, one buffer per channel. */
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

/** Runs render (one block) warmUpSamples long, fails the benchmark when the
    last block of that is silent on every channel, then times it. */
template <typename Render>
void timeBlocks (benchmark::State& state, unsigned block, Channels& out, Render&& render)
{
    for (unsigned done = 0; done < warmUpSamples; done += block)
        render();
    double energy = 0.0;
    for (const auto& d : out.data)
        for (unsigned i = 0; i < block; ++i)
            energy += static_cast<double> (d[i]) * d[i];
    if (! (energy > 0.0) || ! std::isfinite (energy))
    {
        state.SkipWithError ("the output is silent (or not finite) after the warm-up");
        return;
    }
    const double cpuStart = threadCpuSeconds();
    for (auto _ : state)
    {
        render();
        benchmark::ClobberMemory();
    }
    const double cpu = threadCpuSeconds() - cpuStart;
    const double audio = static_cast<double> (state.iterations()) * block / rate;
    state.counters["realtime"] = cpu > 0.0 ? audio / cpu : 0.0;
}

/** The in-process host with orvelverb~ registered, made once. */
void startHost()
{
    static bool started = false;
    if (started)
        return;
    maxhost::clearSearchPath();
    orvelverb_main();
    started = true;
}

void engineBlocks (benchmark::State& state, unsigned sources, unsigned speakers, unsigned internals, unsigned block)
{
    startHost();
    const std::string box = "orvelverb~ @numsources " + std::to_string (sources) + " @numspeakers "
                            + std::to_string (speakers) + " @numinternals " + std::to_string (internals);
    std::string why;
    t_object* object = maxhost::createObject (box, &why);
    if (object == nullptr)
    {
        state.SkipWithError (("no object: " + why).c_str());
        return;
    }
    Vort::OrvelVerb* engine = reinterpret_cast<t_orvelverb*> (object)->engine;
    // What the object's dsp64 does with the chain's rate and vector size.
    engine->setSampleRateAndBufferSize (rate, block, true);
    Channels in (sources, block, 0.0f), out (speakers, block, 0.0f);
    fillNoise (in);
    timeBlocks (state, block, out, [&] { engine->process (out.pointers.data(), in.pointers.data(), block); });
    object_free (object);
}

#ifdef ORVEL_HAVE_FAUST
void faustBlocks (benchmark::State& state, dsp* (*make)(), unsigned block)
{
    std::unique_ptr<dsp> reverb (make());
    reverb->init (static_cast<int> (rate));
    Channels in (static_cast<unsigned> (reverb->getNumInputs()), block, 0.0f);
    Channels out (static_cast<unsigned> (reverb->getNumOutputs()), block, 0.0f);
    fillNoise (in);
    timeBlocks (state, block, out,
                [&] { reverb->compute (static_cast<int> (block), in.pointers.data(), out.pointers.data()); });
}
#endif

std::string caseName (const char* what, unsigned block)
{
    return std::string (what) + "/block:" + std::to_string (block);
}

void registerCases()
{
    struct Engine { const char* name; unsigned sources, speakers, internals; std::vector<unsigned> blocks; };
    const Engine engines[] = { { "orvelverb_1-2-8", 1, 2, 8, { 1, 16, 64, 512 } },
                               { "orvelverb_8-8-16", 8, 8, 16, { 64 } },
                               { "orvelverb_16-32-16", 16, 32, 16, { 64 } } };
    for (const Engine& e : engines)
        for (unsigned block : e.blocks)
            benchmark::RegisterBenchmark (caseName (e.name, block).c_str(), [e, block] (benchmark::State& s) {
                engineBlocks (s, e.sources, e.speakers, e.internals, block);
            });
#ifdef ORVEL_HAVE_FAUST
    struct Faust { const char* name; dsp* (*make)(); std::vector<unsigned> blocks; };
    const Faust reverbs[] = { { "faust_zita_rev1", makeFaust_zita_rev1, { 1, 16, 64, 512 } },
                              { "faust_zita_rev_fdn", makeFaust_zita_rev_fdn, { 1, 16, 64, 512 } },
                              { "faust_fdnrev0_16", makeFaust_fdnrev0_16, { 64 } } };
    for (const Faust& f : reverbs)
        for (unsigned block : f.blocks)
            benchmark::RegisterBenchmark (caseName (f.name, block).c_str(),
                                          [f, block] (benchmark::State& s) { faustBlocks (s, f.make, block); });
#endif
}

/** The console table, plus each case's "realtime" (the median when the
    cases repeat) kept by name for the targets. */
class Collector : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            const bool wanted = r.run_type == Run::RT_Aggregate ? r.aggregate_name == "median"
                                                                  : r.repetitions <= 1;
            const auto counter = r.counters.find ("realtime");
            if (wanted && ! r.error_occurred && counter != r.counters.end())
                realtime[r.run_name.function_name] = counter->second.value;
            if (r.error_occurred)
                failed = true;
        }
        ConsoleReporter::ReportRuns (runs);
    }
    std::map<std::string, double> realtime;
    bool failed = false;
};

/** Prints the targets; false when one is missed or could not be measured. */
bool reportTargets (const std::map<std::string, double>& realtime)
{
    struct Target { const char* engine; const char* reference; unsigned block; double ratio; };
    const Target targets[] = { { "orvelverb_1-2-8", "faust_zita_rev1", 64, 2.0 },
                               { "orvelverb_1-2-8", "faust_zita_rev1", 16, 1.0 },
                               { "orvelverb_1-2-8", "faust_zita_rev1", 1, 0.5 },
                               { "orvelverb_8-8-16", "faust_fdnrev0_16", 64, 1.5 } };
#ifndef ORVEL_HAVE_FAUST
    std::printf ("\nfaust was not installed when this was built: no Faust reverberators, no targets "
                 "(scripts/install-deps installs it).\n");
    return true;
#endif
    std::printf ("\n%-28s %-26s %10s %10s %8s %8s\n", "engine", "against", "engine x", "faust x", "ratio",
                 "target");
    bool met = true;
    for (const Target& t : targets)
    {
        const auto e = realtime.find (caseName (t.engine, t.block));
        const auto f = realtime.find (caseName (t.reference, t.block));
        if (e == realtime.end() || f == realtime.end() || ! (f->second > 0.0))
        {
            std::printf ("%-28s %-26s not measured (filtered out or failed)\n", caseName (t.engine, t.block).c_str(),
                         caseName (t.reference, t.block).c_str());
            met = false;
            continue;
        }
        const double ratio = e->second / f->second;
        const bool ok = ratio >= t.ratio;
        met = met && ok;
        std::printf ("%-28s %-26s %10.1f %10.1f %8.2f %7.1f %s\n", e->first.c_str(), f->first.c_str(), e->second,
                     f->second, ratio, t.ratio, ok ? "met" : "MISSED");
    }
    std::printf ("%s\n", met ? "every target met" : "targets missed");
    return met;
}
} // namespace

int main (int argc, char** argv)
{
    // Five interleaved repetitions, medians only, unless the command line says otherwise.
    std::vector<std::string> defaults = { "--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                                          "--benchmark_report_aggregates_only=true",
                                          "--benchmark_counters_tabular=true" };
    std::vector<char*> args (argv, argv + argc);
    for (std::string& d : defaults)
    {
        const std::string key = d.substr (0, d.find ('='));
        bool given = false;
        for (int i = 1; i < argc; ++i)
            given = given || std::string (argv[i]).rfind (key, 0) == 0;
        if (! given)
            args.insert (args.begin() + 1, d.data());
    }
    int count = static_cast<int> (args.size());
    benchmark::Initialize (&count, args.data());
    if (benchmark::ReportUnrecognizedArguments (count, args.data()))
        return 1;
    registerCases();
    Collector collector;
    benchmark::RunSpecifiedBenchmarks (&collector);
    const bool met = reportTargets (collector.realtime);
    maxhost::freeAllObjects();
    benchmark::Shutdown();
    return collector.failed ? 2 : (met ? 0 : 1);
}
