// One perform call of tessel~: 100 sounding partials dealt over 8 outlets,
// with both LFOs on, at 44100 Hz; the vector size is the argument (64 and
// 4096). Items are samples of one outlet, so items/s over 44100 is the
// real-time factor of the object.

#include "externals/tessel/TesselObject.h"

#include "platform/maxhost/Host.h"
#include "platform/maxhost/HostTest.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
void BM_Perform100PartialsOver8Outlets (benchmark::State& state)
{
    const long vs = state.range (0);
    maxhost::test::reset();
    maxhost::test::setConsoleEcho (false);
    tessel_main();
    auto* x = reinterpret_cast<t_tessel*> (maxhost::createObject ("tessel~ 100 8"));
    if (x == nullptr)
    {
        state.SkipWithError ("no tessel~ object");
        return;
    }
    for (int n = 1; n <= 100; ++n)
        maxhost::sendText (&x->ob.z_ob, 0, "list " + std::to_string (n) + " " + std::to_string (55.0 * n) + " 0.01");
    maxhost::sendText (&x->ob.z_ob, 0, "set_transpo_lfo_depth 0.5");
    maxhost::sendText (&x->ob.z_ob, 0, "set_shift_lfo_depth 10.0");
    x->transpositionConnected = 1;
    x->shiftConnected = 1;

    std::vector<std::vector<double>> in (3, std::vector<double> (static_cast<size_t> (vs), 0.0));
    std::vector<std::vector<double>> out (8, std::vector<double> (static_cast<size_t> (vs), 0.0));
    in[0].assign (static_cast<size_t> (vs), 1.0);
    double* ins[3] = { in[0].data(), in[1].data(), in[2].data() };
    double* outs[8];
    for (size_t j = 0; j < 8; ++j)
        outs[j] = out[j].data();

    for (auto _ : state)
    {
        tessel_perform64 (x, nullptr, ins, 3, outs, 8, vs, 0, nullptr);
        benchmark::DoNotOptimize (outs[7][vs - 1]);
    }
    state.SetItemsProcessed (state.iterations() * vs);
    maxhost::test::reset();
}
} // namespace

BENCHMARK (BM_Perform100PartialsOver8Outlets)->Arg (64)->Arg (4096);
