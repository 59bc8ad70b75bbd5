// The headless host's own cost.
//   hostVector:    a chain of one sig~ into one sink (a writewav~ without the
//                  file: the samples go as floats into a buffer reserved
//                  first). Counter us_per_vector: CPU time of all threads per
//                  64-sample vector. Target: at most 1 (onevector:0; onevector:1
//                  forces one vector per hand-off, for comparison).
//   hostVsEngine:  60 s at 48 kHz in vectors of 64 of orvelverb~ @numsources 1
//                  @numspeakers 2 @numinternals 8 through the host (a source
//                  playing engine_bench's noise block, the sink, the driver's
//                  hand-offs and runUntilIdle as maxhost runs them) against
//                  the same audio through Vort::OrvelVerb alone, set up as a
//                  new orvelverb~ sets up its engine, in two ways:
//                    driver:  the engine's block driver on double vectors,
//                             what the external's perform routine calls and
//                             must do for each vector (engine lock, pending
//                             changes and OSC, automute analysis, conversion
//                             to float and back): the like-for-like engine run;
//                    process: engine_bench's loop, process on float vectors,
//                             without the driver's work.
//                  Each iteration renders the three minutes in ten pieces of
//                  6 s, the three kinds alternating piece by piece; the
//                  counters are medians over the iterations: engine_cpu_s
//                  (process), driver_cpu_s, host_cpu_s (user + system, all
//                  threads), ratio = host / driver (target: at most 1.15),
//                  ratio_process = host / process (each ratio from the
//                  three minutes of one iteration), handoffs (runs of
//                  vectors handed to the audio thread in the minute: one per
//                  piece while nothing gives another thread work) and
//                  us_per_handoff (the host's extra CPU time over the driver
//                  run, per hand-off).
//   build/release/bench/host/host_bench --benchmark_counters_tabular=true

#include "platform/maxhost/HostTest.h"
#include "space/reverb/OrvelVerb.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr long kBlock = 64;
constexpr long kMinuteVectors = static_cast<long> (60 * 48000 / kBlock);

/** User + system CPU time of every thread of the process, in seconds. */
double processCpuSeconds()
{
    rusage u {};
    getrusage (RUSAGE_SELF, &u);
    return static_cast<double> (u.ru_utime.tv_sec + u.ru_stime.tv_sec)
           + 1e-6 * static_cast<double> (u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

/** engine_bench's input: uniform noise in [-0.5, 0.5) from a 32-bit LCG. */
std::vector<float> noiseBlock()
{
    std::vector<float> block (kBlock);
    uint32_t state = 12345;
    for (float& x : block)
    {
        state = state * 1664525u + 1013904223u;
        x = static_cast<float> (state >> 8) / 16777216.0f - 0.5f;
    }
    return block;
}

// ---- the bench's own objects ------------------------------------------------

/** benchsink~ CH: what writewav~ does on the audio thread, into a ring. */
struct Sink
{
    t_pxobject ob;
    std::vector<float>* ring;
    size_t at;
};

/** benchblock~: plays noiseBlock() in every vector. */
struct Block
{
    t_pxobject ob;
    std::vector<double>* samples;
};

t_class* sinkClass = nullptr;
t_class* blockClass = nullptr;

void* sinkNew (t_symbol*, long ac, t_atom* av)
{
    auto* x = static_cast<Sink*> (object_alloc (sinkClass));
    x->ring = new std::vector<float> (static_cast<size_t> (kBlock) * 4096);
    x->at = 0;
    z_dsp_setup (&x->ob, ac > 0 ? static_cast<long> (atom_getlong (av)) : 1);
    return x;
}

void sinkFree (Sink* x)
{
    z_dsp_free (&x->ob);
    delete x->ring;
}

void sinkPerform (t_object* ob, t_object*, double** ins, long numins, double**, long, long frames, long, void*)
{
    auto* x = reinterpret_cast<Sink*> (ob);
    std::vector<float>& r = *x->ring;
    const size_t need = static_cast<size_t> (frames * numins);
    if (x->at + need > r.size())
        x->at = 0;
    maxhost::interleaveAsFloats (r.data() + x->at, ins, numins, frames);
    x->at += need;
}

void sinkDsp64 (Sink* x, t_object* dsp64, short*, double, long, long)
{
    dsp_add64 (dsp64, &x->ob.z_ob, sinkPerform, 0, nullptr);
}

void* blockNew (t_symbol*, long, t_atom*)
{
    auto* x = static_cast<Block*> (object_alloc (blockClass));
    const std::vector<float> noise = noiseBlock();
    x->samples = new std::vector<double> (noise.begin(), noise.end());
    z_dsp_setup (&x->ob, 0);
    outlet_new (x, "signal");
    return x;
}

void blockFree (Block* x)
{
    z_dsp_free (&x->ob);
    delete x->samples;
}

void blockPerform (t_object* ob, t_object*, double**, long, double** outs, long, long frames, long, void*)
{
    const auto* x = reinterpret_cast<const Block*> (ob);
    std::memcpy (outs[0], x->samples->data(), sizeof (double) * static_cast<size_t> (std::min (frames, kBlock)));
}

void blockDsp64 (Block* x, t_object* dsp64, short*, double, long, long)
{
    dsp_add64 (dsp64, &x->ob.z_ob, blockPerform, 0, nullptr);
}

t_class* registerSignalClass (const char* name, method mnew, method mfree, long size, method dsp64)
{
    t_class* c = class_new (name, mnew, mfree, size, nullptr, A_GIMME, 0);
    class_addmethod (c, dsp64, "dsp64", A_CANT, 0);
    class_dspinit (c);
    class_register (CLASS_BOX, c);
    return c;
}

/** A fresh host at 48 kHz / 64 with the bench's classes and orvelverb~. */
void freshHost()
{
    maxhost::test::reset();
    maxhost::test::setConsoleEcho (false);
    maxhost::clearSearchPath();
    maxhost::addSearchPath (HOST_BENCH_EXTERNALS);
    maxhost::registerBuiltinClasses();
    if (sinkClass == nullptr)
    {
        sinkClass = registerSignalClass ("benchsink~", reinterpret_cast<method> (sinkNew), reinterpret_cast<method> (sinkFree),
                                         sizeof (Sink), reinterpret_cast<method> (sinkDsp64));
        blockClass = registerSignalClass ("benchblock~", reinterpret_cast<method> (blockNew),
                                          reinterpret_cast<method> (blockFree), sizeof (Block),
                                          reinterpret_cast<method> (blockDsp64));
    }
    maxhost::setSampleRate (kRate);
    maxhost::setVectorSize (kBlock);
}

/** Runs count vectors as maxhost's dsp statement does; returns the number
    of hand-offs to the audio thread. */
long renderAsMaxhost (long count)
{
    long handOffs = 0;
    for (long done = 0; done < count; ++handOffs)
    {
        done += std::max (maxhost::runVectorsUntilWork (count - done), 1L);
        maxhost::runUntilIdle();
    }
    return handOffs;
}

void hostVector (benchmark::State& state)
{
    freshHost();
    t_object* sig = maxhost::createObject ("sig~ 0.25");
    t_object* sink = maxhost::createObject ("benchsink~ 1");
    if (sig == nullptr || sink == nullptr || ! maxhost::connect (sig, 0, sink, 0) || ! maxhost::startChain())
    {
        state.SkipWithError ("chain not built");
        return;
    }
    // Argument 1: one vector per hand-off, the test switch (what a driver
    // without runs costs).
    maxhost::test::setOneVectorPerHandOff (state.range (0) != 0);
    constexpr long kRun = 4096;
    renderAsMaxhost (kRun);
    const double cpuStart = processCpuSeconds();
    for (auto _ : state)
        renderAsMaxhost (kRun);
    const double cpu = processCpuSeconds() - cpuStart;
    state.counters["us_per_vector"] = 1e6 * cpu / (static_cast<double> (state.iterations()) * kRun);
    maxhost::test::reset();
}
BENCHMARK (hostVector)->ArgName ("onevector")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

/** What a new orvelverb~ sets: its attributes' defaults (the external's table). */
void setAsTheExternal (Vort::OrvelVerb& e)
{
    const olv::HLShelfParameters flat (0.0f, 0.0f, 0.0f, 0.0f, 177.0f, 5657.0f);
    e.setDirectFilterParameters (flat);
    e.setRoomFilterParameters (flat);
    e.setEarlyFilterParameters (flat);
    e.setClusterFilterParameters (flat);
    e.setReverbParameters (Vort::Reverb::DecayParameters (1.995f, 1.0f, 1.0f, 0.5f, 250.0f, 8000.0f), 0.0f);
    e.setModalDensity (0.86f);
    e.setAirAbsorption (false);
    e.setAirCutoff (10000.0f);
    e.setInfinite (false);
    e.setEarlyStart (22.22f);
    e.setEarlyEnd (39.71f);
    e.setEarlyDistribution (0.5f);
    e.setClusterStart (42.47f);
    e.setClusterEnd (105.64f);
    e.setClusterDistribution (0.5f);
    e.setReverbStart (95.37f);
    e.setEarlyWidth (30.0f);
    e.setEarlyShape (0.5f);
    e.setAutoMuteAttack (20.0f);
}

/** A new engine as orvelverb~ 1/2/8 has it once its chain starts: the
    external's settings, then what its dsp64 does (rate and block size, the
    connection counts of one source and two loudspeakers, all connected). */
std::unique_ptr<Vort::OrvelVerb> engineAsTheExternal()
{
    auto e = std::make_unique<Vort::OrvelVerb> (8);
    e->configure (static_cast<float> (kRate), kBlock, 1, 2);
    setAsTheExternal (*e);
    e->completeTransitions();
    e->setSampleRateAndBufferSize (static_cast<float> (kRate), kBlock, true);
    const short counts[3] = { 1, 1, 1 };
    e->setConnections (counts);
    return e;
}

// The three ways of rendering the minute, each run in pieces (its state
// kept from one piece to the next) so that the pieces of the three kinds can
// alternate: the load of the machine then weighs on the three alike.

/** engine_bench's loop: process on float vectors, nothing else. */
struct ProcessRun
{
    explicit ProcessRun (const std::vector<float>& noise) : engine (engineAsTheExternal()), in (noise)
    {
        for (int b = 0; b < 200; ++b)
            piece (1);
    }

    void piece (long vectors)
    {
        float* outs[2] = { left.data(), right.data() };
        float* ins[1] = { in.data() };
        for (long b = 0; b < vectors; ++b)
        {
            engine->process (outs, ins, kBlock);
            benchmark::ClobberMemory();
        }
    }

    std::unique_ptr<Vort::OrvelVerb> engine;
    std::vector<float> left = std::vector<float> (kBlock), right = std::vector<float> (kBlock), in;
};

/** The engine alone doing what orvelverb~'s perform routine has it do: the
    block driver on the host's double vectors (the engine lock, the pending
    changes and OSC, the automute analysis, the conversions both ways). */
struct DriverRun
{
    explicit DriverRun (const std::vector<float>& noise)
        : engine (engineAsTheExternal()), in (noise.begin(), noise.end())
    {
        for (int b = 0; b < 200; ++b)
            piece (1);
    }

    void piece (long vectors)
    {
        double* outs[2] = { left.data(), right.data() };
        double* ins[1] = { in.data() };
        for (long b = 0; b < vectors; ++b)
        {
            engine->processWithFlags (outs, ins, kBlock, 0, 0, 0);
            benchmark::ClobberMemory();
        }
    }

    std::unique_ptr<Vort::OrvelVerb> engine;
    std::vector<double> left = std::vector<double> (kBlock), right = std::vector<double> (kBlock), in;
};

/** The host: benchblock~ into orvelverb~ 1/2/8 into benchsink~ 2. */
struct HostRun
{
    HostRun()
    {
        freshHost();
        t_object* src = maxhost::createObject ("benchblock~");
        t_object* verb = maxhost::createObject ("orvelverb~ @numsources 1 @numspeakers 2 @numinternals 8");
        t_object* sink = maxhost::createObject ("benchsink~ 2");
        built = src != nullptr && verb != nullptr && sink != nullptr && maxhost::connect (src, 0, verb, 0)
                && maxhost::connect (verb, 0, sink, 0) && maxhost::connect (verb, 1, sink, 1) && maxhost::startChain();
        if (built)
        {
            maxhost::runUntilIdle();
            renderAsMaxhost (200);
        }
    }

    ~HostRun() { maxhost::test::reset(); }

    void piece (long vectors) { handOffs += renderAsMaxhost (vectors); }

    bool built = false;
    long handOffs = 0;
};

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

/** CPU seconds of one piece. */
template <typename Run>
double timed (Run& run, long vectors)
{
    const double start = processCpuSeconds();
    run.piece (vectors);
    return processCpuSeconds() - start;
}

void hostVsEngine (benchmark::State& state)
{
    constexpr long kPieces = 10; // of 6 s each
    const std::vector<float> noise = noiseBlock();
    std::vector<double> engine, driver, host, ratio, ratioProcess;
    long handOffs = 0;
    for (auto _ : state)
    {
        ProcessRun processRun (noise);
        DriverRun driverRun (noise);
        HostRun hostRun;
        if (! hostRun.built)
        {
            state.SkipWithError ("orvelverb~ chain not built");
            return;
        }
        double e = 0.0, d = 0.0, h = 0.0;
        for (long p = 0; p < kPieces; ++p)
        {
            const long vectors = kMinuteVectors * (p + 1) / kPieces - kMinuteVectors * p / kPieces;
            e += timed (processRun, vectors);
            d += timed (driverRun, vectors);
            h += timed (hostRun, vectors);
        }
        handOffs = hostRun.handOffs;
        engine.push_back (e);
        driver.push_back (d);
        host.push_back (h);
        ratio.push_back (h / d);
        ratioProcess.push_back (h / e);
    }
    state.counters["engine_cpu_s"] = median (engine);
    state.counters["driver_cpu_s"] = median (driver);
    state.counters["host_cpu_s"] = median (host);
    state.counters["ratio"] = median (ratio);
    state.counters["ratio_process"] = median (ratioProcess);
    // What the host spends per hand-off beyond the engine (a due clock or
    // queued work ends a run, and so does each piece).
    state.counters["handoffs"] = static_cast<double> (handOffs);
    state.counters["us_per_handoff"] =
        handOffs > 0 ? 1e6 * (median (host) - median (driver)) / static_cast<double> (handOffs) : 0.0;
}
BENCHMARK (hostVsEngine)->Iterations (7)->Unit (benchmark::kMillisecond);
} // namespace
