// Precise against fast (lookup-table) HOA encoding of one direction, and the
// cost of building an order-7 table set. Build in Release; not run by CI.

#include "space/hoa/HoaEncodingVector.h"
#include "space/hoa/HoaLookupTableSet.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

namespace
{
using Mode = Vort::HoaEncodingVector::Mode;
using olv::Ambisonics::Normalization;

/** One encoder per (order, mode), built outside the timed loops. */
Vort::HoaEncodingVector& encoder (unsigned order, Mode mode)
{
    // The map lives for the whole process, so an encoder built on the first request is reused when
    // the library calls a benchmark again to settle its iteration count. Float and double runs
    // with the same order and mode share one encoder.
    static std::map<std::pair<unsigned, int>, std::unique_ptr<Vort::HoaEncodingVector>> cache;
    // Indexing inserts a null pointer for a new key, and the reference lets the assignment below
    // fill that same map entry.
    auto& e = cache[{ order, static_cast<int> (mode) }];
    if (e == nullptr)
        e = std::make_unique<Vort::HoaEncodingVector> (order, 3, Normalization::SN3D, mode);
    return *e;
}

template <typename T>
void encode (benchmark::State& state, Mode mode)
{
    const auto order = static_cast<unsigned> (state.range (0));
    auto& e = encoder (order, mode);
    olv::Vector<T> out;
    float angle = 0.0f;
    for (auto _ : state)
    {
        // Each pass encodes a new direction, so no result can be reused from the previous one. The
        // cosine and sine are timed too, equally in both modes.
        angle += 0.37f;
        e.compute (out, olv::Point3 (std::cos (angle), std::sin (angle), 0.3f));
        benchmark::DoNotOptimize (out.data());
    }
    // One item is one encoded direction, so the reported rate is encodings per second.
    state.SetItemsProcessed (state.iterations());
}

void PreciseFloat (benchmark::State& state) { encode<float> (state, Mode::precise); }
void FastFloat (benchmark::State& state) { encode<float> (state, Mode::fast); }
void PreciseDouble (benchmark::State& state) { encode<double> (state, Mode::precise); }
void FastDouble (benchmark::State& state) { encode<double> (state, Mode::fast); }

BENCHMARK (PreciseFloat)->Arg (1)->Arg (3)->Arg (7)->Arg (20);
BENCHMARK (FastFloat)->Arg (1)->Arg (3)->Arg (7)->Arg (20);
BENCHMARK (PreciseDouble)->Arg (25);
BENCHMARK (FastDouble)->Arg (25);

void BuildOrder7TableSet (benchmark::State& state)
{
    for (auto _ : state)
    {
        // The set is also destroyed inside the loop, so the time covers construction and release.
        Vort::HoaLookupTableSet set (7, 3, Normalization::SN3D);
        benchmark::DoNotOptimize (&set);
    }
}
BENCHMARK (BuildOrder7TableSet)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
