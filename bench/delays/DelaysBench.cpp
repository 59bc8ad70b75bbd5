// Delay lines, taps, the ramping matrix and the Hadamard transform, per
// block of 512 samples at 48 kHz.

#include "dsp/dsp/delays/Delay.h"
#include "dsp/dsp/delays/MultiTapOutEconomy.h"
#include "dsp/dsp/matrix/FastHadamardTransform.h"
#include "dsp/dsp/matrix/SignalMatrix.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Used both as the buffer size announced to the processors and as the length of each call, so the
// two cannot drift apart.
constexpr unsigned kBlock = 512;

// The fixed seed makes the noise the same in each run and in each call of the same length.
std::vector<float> noiseBlock (std::size_t n)
{
    std::vector<float> x (n);
    uint32_t s = 1;
    for (float& v : x)
    {
        // The generator relies on unsigned 32-bit wrap-around.
        s = s * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly. Dividing by 2^24 and
        // subtracting 0.5 gives values in [-0.5, 0.5); the first is 3967065 / 16777216 - 0.5,
        // about -0.264.
        v = static_cast<float> (s >> 8) / 16777216.0f - 0.5f;
    }
    return x;
}

// Cost of a line whose delay stands still, once per interpolation mode. The benchmark argument is
// the enum value itself.
void steadyLine (benchmark::State& state)
{
    const auto mode = static_cast<olv::Delay::InterpolationMode> (state.range (0));
    olv::Delay line (1000.0f, mode);
    line.setSampleRateAndBufferSize (48000.0f, kBlock, true);
    // About 257.2 ms at 48 kHz. The fraction of 0.37 matters: a whole number of samples would
    // leave the interpolating modes nothing to interpolate.
    line.setDelaySamples (12345.37f, true);
    const std::vector<float> in = noiseBlock (kBlock);
    std::vector<float> out (kBlock);
    for (auto _ : state)
    {
        line.processChannel (out.data(), in.data(), kBlock);
        benchmark::DoNotOptimize (out.data());
    }
    // The argument shows up as a bare number in the case name, so the mode is also given as text.
    state.SetLabel (olv::Delay::interpolationModeToString (mode));
    state.SetItemsProcessed (state.iterations() * kBlock);
}
BENCHMARK (steadyLine)->Arg (olv::Delay::nearest)->Arg (olv::Delay::linear)->Arg (olv::Delay::lagrange3)->Arg (olv::Delay::allpass);

void glidingLine (benchmark::State& state)
{
    olv::Delay line (1000.0f, olv::Delay::lagrange3);
    line.setSampleRateAndBufferSize (48000.0f, kBlock, true);
    line.setInterpolationTime (1e6f); // a glide that never ends during the run
    // Comes after setInterpolationTime so that the long glide time is already set when the delay
    // starts to move.
    line.setDelay (900.0f, false);
    const std::vector<float> in = noiseBlock (kBlock);
    std::vector<float> out (kBlock);
    for (auto _ : state)
    {
        line.processChannel (out.data(), in.data(), kBlock);
        benchmark::DoNotOptimize (out.data());
    }
    state.SetItemsProcessed (state.iterations() * kBlock);
}
BENCHMARK (glidingLine);

// Runs the same 32 taps with the economy setting on and off, so the two cases differ in that
// switch alone.
void taps32 (benchmark::State& state)
{
    const bool economy = state.range (0) != 0;
    olv::MultiTapOutEconomy taps (32, 500.0f);
    taps.setSampleRateAndBufferSize (48000.0f, kBlock, true);
    taps.setInterpolationMode (olv::Delay::lagrange3);
    taps.setEconomy (economy);
    // The delays go from 3.1 to 3.1 + 13.7 * 31 = 427.8, which stays below the 500 given to the
    // constructor. More taps or a wider spacing need a larger value there.
    for (unsigned t = 0; t < 32; ++t)
        taps.setTapDelay (t, 3.1f + 13.7f * static_cast<float> (t), true);
    const std::vector<float> in = noiseBlock (kBlock);
    std::vector<std::vector<float>> out (32, std::vector<float> (kBlock));
    // These pointers refer to the storage of the vectors in out, so out must not be resized once
    // they are taken.
    std::vector<float*> outs;
    for (auto& o : out)
        outs.push_back (o.data());
    for (auto _ : state)
    {
        taps.processTaps (outs.data(), in.data(), kBlock);
        benchmark::DoNotOptimize (outs.data());
    }
    state.SetLabel (economy ? "economy on" : "economy off");
    state.SetItemsProcessed (state.iterations() * kBlock);
}
BENCHMARK (taps32)->Arg (1)->Arg (0);

void rampingMatrix16 (benchmark::State& state)
{
    olv::SignalMatrix m (16, 16);
    m.setSampleRateAndBufferSize (48000.0f, kBlock, true);
    // The input channels carry the same noise, but each has its own copy in memory.
    std::vector<std::vector<float>> in (16, noiseBlock (kBlock)), out (16, std::vector<float> (kBlock));
    std::vector<float*> ins, outs;
    for (unsigned c = 0; c < 16; ++c)
    {
        ins.push_back (in[c].data());
        outs.push_back (out[c].data());
    }
    float g = 0.1f;
    for (auto _ : state)
    {
        // Climbs in steps of 0.01 and falls back to 0.1 once past 0.9, so the gains stay bounded
        // however long the run lasts.
        g = g > 0.9f ? 0.1f : g + 0.01f; // new targets every block: every pair ramps
        m.setGains (g, false);
        m.process (outs.data(), ins.data(), kBlock);
        benchmark::DoNotOptimize (outs.data());
    }
    // Counts sample frames, not frames times 16 channels, so the rate is directly comparable with
    // the sample rate.
    state.SetItemsProcessed (state.iterations() * kBlock);
}
BENCHMARK (rampingMatrix16);

void hadamard64 (benchmark::State& state)
{
    const auto ordering = static_cast<olv::FastHadamardTransform::HadamardOrdering> (state.range (0));
    // A fast Hadamard transform needs a power of two, here 2^6. The channel buffers and pointer
    // lists below must keep the same count.
    olv::FastHadamardTransform t (64, ordering);
    std::vector<std::vector<float>> in (64, noiseBlock (kBlock)), out (64, std::vector<float> (kBlock));
    std::vector<float*> ins, outs;
    for (unsigned c = 0; c < 64; ++c)
    {
        ins.push_back (in[c].data());
        outs.push_back (out[c].data());
    }
    for (auto _ : state)
    {
        t.process (outs.data(), ins.data(), kBlock);
        benchmark::DoNotOptimize (outs.data());
    }
    state.SetLabel (olv::FastHadamardTransform::toString (ordering));
    state.SetItemsProcessed (state.iterations() * kBlock);
}
BENCHMARK (hadamard64)->Arg (olv::FastHadamardTransform::natural)->Arg (olv::FastHadamardTransform::sequency);

} // namespace
