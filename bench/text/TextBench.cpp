// Cost of the conversions that sit in every OSC message and status text
// (integers and fixed decimals to text, the quote-aware tokenizer) and of
// building packets in a memory output stream.
#include "dsp/memory/MemoryOutputStream.h"
#include "dsp/text/StringHelper.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace SH = olv::StringHelper;

namespace {

void BM_IntegerToString (benchmark::State& state)
{
    int64_t v = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (SH::toString (v));
        v = (v + 7919) % 1000003;
    }
}
BENCHMARK (BM_IntegerToString);

void BM_FixedDecimals (benchmark::State& state)
{
    const int decimals = static_cast<int> (state.range (0));
    double v = 0.0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (SH::toString (v, decimals));
        v += 1.2345;
    }
}
BENCHMARK (BM_FixedDecimals)->Arg (2)->Arg (6)->Arg (0);

void BM_SplitQuoted (benchmark::State& state)
{
    const std::string text = "/source/3/position 'front left' 0.25 -1.5 2 \"x y\" 17";
    for (auto _ : state)
        benchmark::DoNotOptimize (SH::splitQuoted (text, '\''));
}
BENCHMARK (BM_SplitQuoted);

void BM_MemoryOutputStream (benchmark::State& state)
{
    for (auto _ : state)
    {
        olv::MemoryOutputStream out (0);
        for (int64_t i = 0; i < state.range (0); ++i)
        {
            out.writeIntBigEndian (static_cast<int32_t> (i));
            out.writeFloatBigEndian (0.5f);
        }
        benchmark::DoNotOptimize (out.getData());
    }
    state.SetBytesProcessed (state.iterations() * state.range (0) * 8);
}
BENCHMARK (BM_MemoryOutputStream)->Arg (64)->Arg (4096);

} // namespace
