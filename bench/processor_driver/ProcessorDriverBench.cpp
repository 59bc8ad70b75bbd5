// The block driver's own cost: a 2x2 pass-through processor with automute on,
// driven through processWithFlags at 64 and 512 frames per host block.

#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
class PassThrough : public olv::AudioProcessorWithOscInAudioInterrupt
{
public:
    PassThrough() : AudioProcessorWithOscInAudioInterrupt (2, 2) {}

    // The channel count 2 is fixed here and has to agree with the 2 inputs and 2 outputs passed to
    // the base class constructor.
    void process (float** outputs, float** inputs, unsigned n) override
    {
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned k = 0; k < n; ++k)
                outputs[c][k] = inputs[c][k];
    }
};

void driverPassThrough (benchmark::State& state)
{
    const auto n = static_cast<unsigned> (state.range (0));
    PassThrough processor;
    // The same n is announced here and passed to every processWithFlags call, so each iteration
    // delivers exactly one full buffer.
    processor.setSampleRateAndBufferSize (48000.0f, n, true);
    const short connections[] = { 1, 1, 1, 1 };
    processor.setConnections (connections);
    processor.setAutoMuteAttack (1.0f);

    // Host samples are double while process works on float, so the measured cost includes the
    // conversion. The input is a constant 0.25 rather than silence.
    std::vector<std::vector<double>> in (2, std::vector<double> (n, 0.25)), out (2, std::vector<double> (n));
    double* ins[] = { in[0].data(), in[1].data() };
    double* outs[] = { out[0].data(), out[1].data() };
    for (auto _ : state)
    {
        processor.processWithFlags (outs, ins, n, 0, 0, 0);
        benchmark::DoNotOptimize (out[1][n - 1]);
    }
    // Items are frames: one iteration counts n, not 2n, although two channels are copied.
    state.SetItemsProcessed (static_cast<int64_t> (state.iterations()) * n);
}

BENCHMARK (driverPassThrough)->Arg (64)->Arg (512);

} // namespace
