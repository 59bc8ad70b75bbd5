// Timings of the OSC layer. The matcher's work is bounded by pattern length
// times target length; the hostile cases show that a pattern made to defeat
// a backtracking matcher costs no more than its size.

#include "dsp/memory/MemoryOutputStream.h"
#include "dsp/osc/OscBundle.h"
#include "dsp/osc/OscInputStream.h"
#include "dsp/osc/OscInterface.h"
#include "dsp/osc/OscOutputStream.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

void MatchLiteralPart (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (olv::matchOscPattern ("xyz", "xyz"));
}
BENCHMARK (MatchLiteralPart);

void MatchTypicalPattern (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (olv::matchOscPattern ("{on,off}[0-9]*x?", "off7abcxy"));
}
BENCHMARK (MatchTypicalPattern);

/** "*a*a...*a b" against a run of a: exponential for a backtracking matcher. */
void MatchHostileStars (benchmark::State& state)
{
    std::string pattern;

    for (int i = 0; i < state.range (0); ++i)
        pattern += "*a";

    pattern += "b";
    const std::string target ((size_t) state.range (0) * 2, 'a');

    for (auto _ : state)
        benchmark::DoNotOptimize (olv::matchOscPattern (pattern, target));

    state.SetComplexityN (state.range (0));
}
BENCHMARK (MatchHostileStars)->RangeMultiplier (4)->Range (4, 1024)->Complexity();

/** Many empty alternatives: every one is a branch at every position. */
void MatchHostileGroups (benchmark::State& state)
{
    std::string pattern;

    for (int i = 0; i < state.range (0); ++i)
        pattern += "{,a}";

    const std::string target ((size_t) state.range (0), 'a');

    for (auto _ : state)
        benchmark::DoNotOptimize (olv::matchOscPattern (pattern, target));
}
BENCHMARK (MatchHostileGroups)->RangeMultiplier (4)->Range (4, 1024);

void MessageMatchesThroughCache (benchmark::State& state)
{
    const olv::OSCMessage literal ("/source/3/xyz");
    const olv::OSCMessage pattern ("/source/*/xyz");

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (literal.matches ("/source/3/xyz"));
        benchmark::DoNotOptimize (pattern.matches ("/source/3/xyz"));
        benchmark::DoNotOptimize (literal.matchesPrefix ("/preset"));
    }
}
BENCHMARK (MessageMatchesThroughCache);

void PacketWriteAndRead (benchmark::State& state)
{
    olv::OSCBundle bundle;

    for (int i = 0; i < 32; ++i)
        bundle.addMessage (olv::OscPatternAddress ("/source/" + std::to_string (i) + "/xyz"), 1.0f, 2.0f, 3.0f, 4.0f);

    for (auto _ : state)
    {
        olv::MemoryOutputStream out (4096);
        olv::OscOutputStream::writeBundle (out, bundle);
        benchmark::DoNotOptimize (olv::OscInputStream::readPacket (out.getData(), (size_t) out.getDataSize()));
    }
}
BENCHMARK (PacketWriteAndRead);

/** An ".xml" preset of N leaves (/preset/v VALUE, about 13 bytes a
    leaf: 1 MB at 80,000) read into its messages. The reading is linear in
    the leaves: 80,000 must take well under 0.5 s. */
void ReadXmlPresetLeaves (benchmark::State& state)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preset>\n";

    for (int i = 0; i < state.range (0); ++i)
        text += "<v>" + std::to_string (i % 1000) + ".5</v>\n";

    text += "</preset>\n";

    for (auto _ : state)
        benchmark::DoNotOptimize (olv::OscInterface::readXmlPresetFromText (text, "bench.xml"));

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
}
BENCHMARK (ReadXmlPresetLeaves)->Arg (10000)->Arg (80000)->Unit (benchmark::kMillisecond);

} // namespace
