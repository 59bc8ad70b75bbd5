// The Hartley transform at N = 16384, and one whole analysis of a frame
// (window, transform, spectra, peak search, psychoacoustic values, sort).

#include "externals/vano/analysis/VanoAnalysis.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Sums 20 harmonics of 37.3 cycles per frame with amplitudes 1/h. The fractional 37.3 keeps most
// partials between bins. For n = 1024 the harmonics from h = 14 on (522.2 cycles) exceed n/2 = 512
// and fold back into the spectrum.
std::vector<double> testSignal (int n)
{
    std::vector<double> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        for (int h = 1; h <= 20; ++h)
            x[static_cast<size_t> (i)] += std::cos (2.0 * M_PI * (37.3 * h) * i / n) / h;
    return x;
}
} // namespace

static void BM_VanoFht16384 (benchmark::State& state)
{
    const int N = kVanoMaxN;
    const std::vector<double> in = testSignal (N);
    std::vector<float> x (N);
    VanoFhtWork work;
    for (auto _ : state)
    {
        // The transform overwrites x, so each iteration needs a fresh copy of the input. The copy
        // runs with the timer paused to keep it out of the result.
        state.PauseTiming();
        for (int i = 0; i < N; ++i)
            x[i] = static_cast<float> (in[i]);
        state.ResumeTiming();
        vano_fht (x.data(), N, work);
        benchmark::DoNotOptimize (x.data());
    }
}
BENCHMARK (BM_VanoFht16384);

static void BM_VanoWholeAnalysis (benchmark::State& state)
{
    const int N = static_cast<int> (state.range (0));
    const std::vector<double> in = testSignal (N);
    std::vector<float> window (N), frame (4 * N), levels (N / 2);
    std::vector<VanoPeak> peaks (kVanoMaxPeaks);
    VanoPeak* table[kVanoMaxPeaks];
    VanoPeak* sp[kVanoMaxPeaks];
    // The window depends only on N, so it is built once, outside the measured loop.
    vano_make_window (window.data(), 2, N);
    VanoFhtWork work;
    for (auto _ : state)
    {
        // From here each stage reads what the one before left in frame, levels or the peak list,
        // so the calls cannot be reordered.
        vano_collect_input (frame.data(), window.data(), 0, N, in.data(), N);
        vano_fht (frame.data(), N, work);
        vano_power_spectrum (frame.data(), N, 0, N / 2);
        float maxLevel = -150.0f;
        vano_spl_spectrum (frame.data(), levels.data(), N, 0, N / 2, 90.0f, &maxLevel);
        VanoSearch s;
        s.S = levels.data();
        // Bin spacing in kHz at a 44.1 kHz sample rate: about 0.043 for N = 1024 and 0.0027 for N
        // = 16384.
        s.resolution = 44.1 / N;
        s.peaks = peaks.data();
        s.maxPeaks = kVanoMaxPeaks;
        s.bin = 2;
        vano_find_peaks (s, N / 2 - 2);
        // The pointer table is reset on each pass because the sort at the end of the previous pass
        // works on this same table.
        for (int i = 0; i < kVanoMaxPeaks; ++i)
            table[i] = &peaks[i];
        vano_bark_and_slope (table, 0, s.count);
        vano_masking (table, s.count, 0, s.count);
        int spCount = 0;
        vano_spl_excess (table, 0, s.count, sp, &spCount);
        vano_peak_weights (sp, 0, spCount);
        vano_sort_peaks (table, s.count, kVanoSortWSL, spCount);
        benchmark::DoNotOptimize (table[0]);
        state.counters["peaks"] = s.count;
    }
}
BENCHMARK (BM_VanoWholeAnalysis)->Arg (1024)->Arg (16384);
