// The patch runner over a patch of N "at" lines in reverse time order (the
// worst order for an insertion sort), then one dsp statement that sends
// them all: 44100 Hz, 64-sample vectors, the messages spread over 1 s (the
// rendering of that second is part of the figure).

#include "platform/maxhost/Host.h"
#include "platform/maxhost/HostTest.h"
#include "platform/maxhost/tool/PatchRunner.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
/** Writes the patch at path: its times start at startSeconds, the host's
    chain time (which goes on from run to run in one process). */
bool writePatch (const std::string& path, long lines, double startSeconds)
{
    std::ofstream out (path);
    out << "obj s sig~\n";
    char text[64];
    for (long i = lines; i-- > 0;)
    {
        std::snprintf (text, sizeof text, "at %.9f s %ld\n", startSeconds + static_cast<double> (i) / lines, i % 7);
        out << text;
    }
    out << "dsp 1\n";
    return static_cast<bool> (out);
}

void BM_PatchOfTimedMessages (benchmark::State& state)
{
    const long lines = state.range (0);
    char folder[] = "/tmp/maxhost-bench-XXXXXX";
    if (::mkdtemp (folder) == nullptr)
    {
        state.SkipWithError ("cannot make a folder");
        return;
    }
    const std::string path = std::string (folder) + "/timed.patch";
    for (auto _ : state)
    {
        // A fresh host each time (44100 Hz, 64 samples), the patch from its chain time on.
        state.PauseTiming();
        maxhost::test::reset();
        maxhost::test::setConsoleEcho (false);
        maxhost::registerBuiltinClasses();
        if (! writePatch (path, lines, static_cast<double> (maxhost::getChainFrames() + 64) / 44100.0))
            state.SkipWithError ("cannot write the patch");
        state.ResumeTiming();
        maxhost::PatchRunner runner;
        if (! runner.run (path))
            state.SkipWithError ("the patch did not run");
        maxhost::freeAllObjects();
    }
    maxhost::test::reset();
    state.SetItemsProcessed (state.iterations() * lines);
    std::system (("rm -rf '" + std::string (folder) + "'").c_str());
}
BENCHMARK (BM_PatchOfTimedMessages)->Arg (1000)->Arg (10000)->Arg (60000)->Unit (benchmark::kMillisecond);
} // namespace
