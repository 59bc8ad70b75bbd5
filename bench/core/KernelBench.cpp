// Throughput of the per-block kernels: gain ramps, the value ramp, products
// and sums, over 64 to 4096 values.
#include "dsp/containers/Vector.h"
#include "dsp/math/Ramp.h"
#include "dsp/math/VectorOps.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace VO = olv::VectorOps;

namespace {

// Repeatable test values from -0.5 to 0.5 with a period of 101: index 1 gives 37 * 0.01 - 0.5 =
// -0.13, index 3 gives 111 % 101 = 10 and so -0.4.
olv::Vector<float> signal (int64_t n)
{
    olv::Vector<float> x (static_cast<size_t> (n));
    for (int64_t i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = static_cast<float> ((i * 37) % 101) * 0.01f - 0.5f;
    return x;
}

// Must be called after the timing loop, when the iteration count is final. The first benchmark
// argument is taken as the number of values per pass.
void setItems (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * state.range (0));
}

void BM_MultiplyByRamp (benchmark::State& state)
{
    const auto src = signal (state.range (0));
    olv::Vector<float> dst (src.size());
    for (auto _ : state)
    {
        VO::multiplyByRamp (dst.data(), src.data(), 0.1f, 0.9f, src.size());
        // Passing the pointer on makes the compiler treat the buffer as used, so the writes are
        // not removed as dead work.
        benchmark::DoNotOptimize (dst.data());
    }
    setItems (state);
}

// The destination is not cleared between passes, so what the call adds keeps building up in it.
// Clearing it in the loop would add its own cost to the measurement.
void BM_AddProductWithRamp (benchmark::State& state)
{
    const auto src = signal (state.range (0));
    olv::Vector<float> dst (src.size());
    for (auto _ : state)
    {
        VO::addProductWithRamp (dst.data(), src.data(), 0.9f, 0.1f, src.size());
        benchmark::DoNotOptimize (dst.data());
    }
    setItems (state);
}

void BM_RampProcess (benchmark::State& state)
{
    const auto n = static_cast<uint64_t> (state.range (0));
    olv::Vector<float> out (n);
    olv::Ramp ramp;
    float target = 1.0f;
    for (auto _ : state)
    {
        // A new ramp starts only once the last one has ended. The sign flip makes the target
        // alternate between -1 and 1, starting with -1, so a restart has a distance to cover and
        // the kernel does not settle on a constant. Restarts fall inside the timed part.
        if (! ramp.isRamping())
        {
            target = -target;
            ramp.rampTo (target, 50.0f);
        }
        ramp.process (out.data(), n);
        benchmark::DoNotOptimize (out.data());
    }
    setItems (state);
}

void BM_AddProduct (benchmark::State& state)
{
    // Both inputs hold the same values but lie in separate buffers, so the kernel reads two memory
    // streams.
    const auto a = signal (state.range (0));
    const auto b = signal (state.range (0));
    olv::Vector<float> dst (a.size());
    for (auto _ : state)
    {
        VO::addProduct (dst.data(), a.data(), b.data(), a.size());
        benchmark::DoNotOptimize (dst.data());
    }
    setItems (state);
}

void BM_DotProduct (benchmark::State& state)
{
    const auto a = signal (state.range (0));
    const auto b = signal (state.range (0));
    // The sum is the only result here, so it is handed to DoNotOptimize; otherwise the whole call
    // could be dropped.
    for (auto _ : state)
        benchmark::DoNotOptimize (VO::dotProduct (a.data(), b.data(), a.size()));
    setItems (state);
}

// Walks the first input forwards and the second backwards from its last element, as a convolution
// does: with 64 values, a[0] meets b[63] and a[63] meets b[0]. The start pointer needs at least
// one value, which the smallest size of 64 ensures.
void BM_DotProductStrided (benchmark::State& state)
{
    const auto a = signal (state.range (0));
    const auto b = signal (state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (VO::dotProductStrided (a.data(), 1, b.data() + b.size() - 1, -1, a.size()));
    setItems (state);
}

void BM_ComplexProduct (benchmark::State& state)
{
    const auto n = static_cast<size_t> (state.range (0));
    // The product is written back into a, so the factors in b must have a modulus close to 1.
    // Theirs is about 1.0000005, which lets a grow by a factor of only about 1.65 over a million
    // passes instead of running into overflow or denormals that would change the timing.
    olv::Vector<olv::Complex<double>> a (n, { 0.999, 0.001 }), b (n, { 1.0, -0.001 });
    for (auto _ : state)
    {
        VO::multiplyComplexInPlace (a.data(), b.data(), n);
        benchmark::DoNotOptimize (a.data());
    }
    setItems (state);
}

void BM_Sum (benchmark::State& state)
{
    const auto x = signal (state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (VO::sum (x.data(), x.size()));
    setItems (state);
}

void BM_SumOfSquares (benchmark::State& state)
{
    const auto x = signal (state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (VO::sumOfSquares (x.data(), x.size()));
    setItems (state);
}

} // namespace

// The multiplier of 4 gives the sizes 64, 256, 1024 and 4096.
BENCHMARK (BM_MultiplyByRamp)->RangeMultiplier (4)->Range (64, 4096);
BENCHMARK (BM_AddProductWithRamp)->RangeMultiplier (4)->Range (64, 4096);
BENCHMARK (BM_RampProcess)->RangeMultiplier (4)->Range (64, 4096);
BENCHMARK (BM_AddProduct)->RangeMultiplier (4)->Range (64, 4096);
BENCHMARK (BM_DotProduct)->RangeMultiplier (4)->Range (64, 4096);
BENCHMARK (BM_DotProductStrided)->RangeMultiplier (4)->Range (64, 4096);
BENCHMARK (BM_ComplexProduct)->RangeMultiplier (4)->Range (64, 4096);
BENCHMARK (BM_Sum)->RangeMultiplier (4)->Range (64, 4096);
BENCHMARK (BM_SumOfSquares)->RangeMultiplier (4)->Range (64, 4096);
