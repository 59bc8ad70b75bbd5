// The analysis kernels against numpy/scipy fixtures and closed forms.

#include "externals/vano/analysis/VanoAnalysis.h"
#include "VanoFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using vanotest::lcg;
using vanotest::readFloats;

// Checks the numeric kernels one by one, without the host: transform, windows, decimation and
// collection, then the peak steps from interpolation through masking to sorting. Expected values
// come from committed fixture files or from formulas worked out in the test. Fixture comparisons
// need the lcg input to repeat the generator's sequence, seed included. The kernels work on
// buffers and pointer tables owned by the test, so the peak tests must call them in pipeline
// order: Bark value and slope, masking, threshold, then excess.
TEST (VanoKernels, HartleyTransformMatchesNumpy)
{
    for (int N : { 128, 256, 2048, 8192, 16384 })
    {
        SCOPED_TRACE (N);
        const std::vector<float> expected = readFloats ("fht_" + std::to_string (N) + ".f32");
        // A missing fixture reads as an empty vector, so this stops the test before the loops
        // index into it.
        ASSERT_EQ (expected.size(), static_cast<size_t> (N));
        std::vector<float> x (N);
        const std::vector<double> in = lcg (N);
        std::copy (in.begin(), in.end(), x.begin());
        VanoFhtWork work;
        vano_fht (x.data(), N, work);
        float peak = 0.0f;
        for (float v : expected)
            peak = std::max (peak, std::fabs (v));
        // Single precision through log2 N passes: well inside 1e-5 of the largest value.
        const float tol = 1e-5f * peak;
        for (int k = 0; k < N; ++k)
            ASSERT_NEAR (x[k], expected[k], tol) << "bin " << k;
    }
}

// Needs no fixture: the transform works in place, and running it twice returns the input scaled by
// N, hence the division before comparing. The loop doubles N, so it covers each power of two in
// the supported range.
TEST (VanoKernels, HartleyTransformIsItsOwnInverseTimesN)
{
    for (int N = kVanoMinN; N <= kVanoMaxN; N *= 2)
    {
        SCOPED_TRACE (N);
        const std::vector<double> in = lcg (N, 99);
        std::vector<float> x (in.begin(), in.end());
        VanoFhtWork work;
        vano_fht (x.data(), N, work);
        vano_fht (x.data(), N, work);
        for (int n = 0; n < N; ++n)
            ASSERT_NEAR (x[n] / N, in[n], 2e-5) << n; // two float transforms of |x| <= 1
    }
}

TEST (VanoKernels, WindowsMatchNumpyAndAreSymmetric)
{
    const std::vector<float> expected = readFloats ("windows.f32");
    // Six windows at two lengths, 6 * 1152 = 6912 values, stored by length first and then by type;
    // the running offset below relies on that order.
    ASSERT_EQ (expected.size(), 6u * (128 + 1024));
    size_t at = 0;
    for (int N : { 128, 1024 })
        for (int type = 0; type < kVanoWindowCount; ++type)
        {
            SCOPED_TRACE (testing::Message() << vano_window_name (type) << " " << N);
            // The filler lies outside the range of window values, so an entry the kernel leaves
            // unwritten shows up.
            std::vector<float> w (N, -7.0f);
            vano_make_window (w.data(), type, N);
            for (int k = 0; k < N; ++k)
                ASSERT_NEAR (w[k], expected[at + k], 1.2e-7f) << k; // float rounding of a double value
            // The symmetry is that of a periodic window: entry k mirrors N - k, so entry 0 has no
            // partner and N / 2 is its own. The match must be exact, not merely close.
            for (int k = 1; k < N; ++k)
                ASSERT_EQ (w[k], w[N - k]) << k;
            at += N;
        }
    std::vector<float> w (128, -7.0f);
    vano_make_window (w.data(), 6, 128);
    EXPECT_EQ (w[5], -7.0f); // another type leaves it unchanged
    // Names are matched exactly, case included, and an unknown name gives -1.
    EXPECT_EQ (vano_window_index ("Cosine"), 3);
    EXPECT_EQ (vano_window_index ("cosine"), -1);
    EXPECT_EQ (vano_window_index ("Hann"), -1);
}

TEST (VanoKernels, DecimationFilterMatchesLfilterAcrossVectors)
{
    const std::vector<double> in = lcg (512, 777);
    for (int D : { 2, 4 })
    {
        const std::vector<float> expected = readFloats ("decim_" + std::to_string (D) + ".f32");
        ASSERT_EQ (expected.size(), 512u);
        float ymax = 0.0f;
        for (float v : expected)
            ymax = std::max (ymax, std::fabs (v));
        // Each buffer keeps the history in front of the current vector, which is why the outputs
        // are read from kVanoHistory on.
        std::vector<float> x (kVanoHistory + kVanoMaxVector), y (kVanoHistory + kVanoMaxVector);
        VanoDecimator d;
        d.x = x.data();
        d.y = y.data();
        // The same 512 samples are cut into 1, 4, 8 or 512 vectors; the output must not depend on
        // the cut.
        for (int vs : { 512, 128, 64, 1 })
        {
            SCOPED_TRACE (testing::Message() << "D " << D << " vs " << vs);
            std::fill (x.begin(), x.end(), 5.0f); // cleared by init
            std::fill (y.begin(), y.end(), 5.0f);
            vano_decim_init (d, D == 2 ? kVanoDecimA2 : kVanoDecimA4, D == 2 ? kVanoDecimB2 : kVanoDecimB4);
            // Single-precision recursion with poles near the unit circle
            // (D = 4): rounding grows through the feedback.
            const float tol = (D == 2 ? 2e-5f : 2e-3f) * ymax;
            for (int start = 0; start < 512; start += vs)
            {
                vano_decim_filter (d, in.data() + start, vs);
                for (int n = 0; n < vs; ++n)
                    ASSERT_NEAR (y[kVanoHistory + n], expected[start + n], tol) << start + n;
                // Runs after the outputs are read and before the next vector is filtered, as the
                // recursion continues from the history it leaves behind.
                vano_decim_carry (d, vs);
            }
        }
    }
}

TEST (VanoKernels, CollectionPicksEveryDthFilteredSample)
{
    const std::vector<double> in = lcg (512, 777);
    const std::vector<float> expected = readFloats ("decim_4.f32");
    std::vector<float> x (kVanoHistory + kVanoMaxVector), y (kVanoHistory + kVanoMaxVector);
    VanoDecimator d;
    d.x = x.data();
    d.y = y.data();
    vano_decim_init (d, kVanoDecimA4, kVanoDecimB4);
    const int N = 128;
    std::vector<float> w (N), frame (N, 0.0f);
    // Window type 5 has to leave samples unscaled, because the frame is compared with the bare
    // filter output.
    vano_make_window (w.data(), 5, N);
    int pos = 0;
    for (int v = 0; v < 4; ++v)
        pos = vano_collect_decimated (d, 4, frame.data(), w.data(), pos, N, in.data() + 128 * v, 128);
    ASSERT_EQ (pos, N); // N * D / vs = 4 vectors
    for (int m = 0; m < N; ++m)
        ASSERT_NEAR (frame[m], expected[4 * m], 2e-3f) << m;
    // D = 1: at most N - pos samples; N * D below vs takes N.
    std::vector<double> big (256, 0.5);
    std::fill (frame.begin(), frame.end(), 0.0f);
    // Of the 256 samples offered only 128 fit; the count returned is the number that completed the
    // frame.
    EXPECT_EQ (vano_collect_input (frame.data(), w.data(), 0, N, big.data(), 256), N);
    EXPECT_EQ (frame[N - 1], 0.5f);
}

TEST (VanoKernels, PsychoacousticValuesMatchClosedForms)
{
    // Frequencies are in kHz: 13 atan(0.76) + 3.5 atan(1 / 56.25) = 8.448 + 0.062.
    EXPECT_NEAR (vano_bark (1.0), 8.5105, 1e-4);
    EXPECT_NEAR (vano_threshold_in_quiet (1.0), 3.369, 1e-3);
    EXPECT_NEAR (vano_threshold_in_quiet (3.3), -4.981, 1e-3);
    // The expected value is 1 - 1/e.
    EXPECT_NEAR (vano_weight (0.7, 15.0), 0.63212, 1e-5);
    // 0.2 * 80 - 24 - 0.23 / 1 = -8.23, the same rule that gives the slope sa in the masking test.
    EXPECT_NEAR (vano_slope (80.0, 1.0), -8.23, 1e-12);
}

TEST (VanoKernels, CubicMaximum)
{
    struct Case
    {
        const char* name;
        // Samples of the curve at t = 0, 1, 2 and 3; the first row, for example, holds 1, 3, -1,
        // -17.
        double y[4];
        bool found;
        // Compared only when a maximum is expected.
        double t, level;
    };
    // p(t) = 1 + 3t - t^3: maximum at t = 1, p = 3 (c3 = -1).
    // Parabola 5 - (t - 1.4)^2: c3 = 0, vertex 1.4, level 5.
    // p(t) = t^3 - 3t^2 + 6t: p' = 3t^2 - 6t + 6 has no root (delta < 0).
    // Upward parabola (t - 1.5)^2: no maximum.
    // 1 + 3t - t^3 shifted by 3: maximum at t = -2 outside [0, 3].
    const auto p1 = [] (double t) { return 1 + 3 * t - t * t * t; };
    const auto p2 = [] (double t) { return 5 - (t - 1.4) * (t - 1.4); };
    const auto p3 = [] (double t) { return t * t * t - 3 * t * t + 6 * t; };
    const auto p4 = [] (double t) { return (t - 1.5) * (t - 1.5); };
    const auto p5 = [] (double t) { return 1 + 3 * (t + 3) - (t + 3) * (t + 3) * (t + 3); };
    const Case cases[] = {
        { "cubic", { p1 (0), p1 (1), p1 (2), p1 (3) }, true, 1.0, 3.0 },
        { "parabola", { p2 (0), p2 (1), p2 (2), p2 (3) }, true, 1.4, 5.0 },
        { "negative delta", { p3 (0), p3 (1), p3 (2), p3 (3) }, false, 0, 0 },
        { "upward parabola", { p4 (0), p4 (1), p4 (2), p4 (3) }, false, 0, 0 },
        { "outside", { p5 (0), p5 (1), p5 (2), p5 (3) }, false, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        double t = -99, level = -99;
        ASSERT_EQ (vano_lagrange_max (c.y[0], c.y[1], c.y[2], c.y[3], &t, &level), c.found);
        if (c.found)
        {
            EXPECT_NEAR (t, c.t, 1e-6); // the root goes through float
            EXPECT_NEAR (level, c.level, 1e-9);
            // The parabola has no cubic term, so a root formula that divides by that coefficient
            // would end here with an infinity or NaN.
            EXPECT_TRUE (std::isfinite (t));
        }
    }
}

// Two peaks at 1 and 2 kHz mask each other. Seen from a, the higher peak b falls off by 27 dB per
// Bark; seen from b, the lower peak a falls off by its own level-dependent slope sa. The peaks are
// about 4.59 Bark apart, so b adds only about 0.0002 to a, while a adds about 1.55 to b.
TEST (VanoKernels, MaskingOfTwoPeaksByHand)
{
    VanoPeak a {}, b {};
    a.f = 1.0, a.L = 60.0;
    b.f = 2.0, b.L = 50.0;
    VanoPeak* table[2] = { &a, &b };
    // Fills z and s of each peak, which the masking step reads, so it has to come first.
    vano_bark_and_slope (table, 0, 2);
    vano_masking (table, 2, 0, 2);
    const double za = 13 * std::atan (0.76) + 3.5 * std::atan (1 / 56.25);
    const double zb = 13 * std::atan (1.52) + 3.5 * std::atan (4 / 56.25);
    const double sa = 0.2 * 60 - 24 - 0.23;
    // Nothing lies below a, nor above b further down, so these sums must be exactly zero.
    EXPECT_NEAR (a.lowerSum, 0.0, 0.0);
    EXPECT_NEAR (a.upperSum, std::pow (10.0, (50 - 27 * (zb - za)) / 20), 1e-12);
    EXPECT_NEAR (b.lowerSum, std::pow (10.0, (60 + sa * (zb - za)) / 20), 1e-12);
    EXPECT_NEAR (b.upperSum, 0.0, 0.0);
    // The excess step reads TQ but does not compute it, so the test sets it beforehand.
    a.TQ = vano_threshold_in_quiet (a.f);
    b.TQ = vano_threshold_in_quiet (b.f);
    VanoPeak* sp[2];
    int spCount = 0;
    vano_spl_excess (table, 0, 2, sp, &spCount);
    // The masking sum is an amplitude and is squared before the threshold's power is added; a's
    // lower sum is zero and drops out.
    EXPECT_NEAR (a.LX, 60 - 10 * std::log10 (a.upperSum * a.upperSum + std::pow (10.0, a.TQ / 10)), 1e-12);
    EXPECT_EQ (spCount, 2);
    // A lone peak: LX = L - TQ.
    VanoPeak c {};
    c.f = 4.0, c.L = 30.0;
    VanoPeak* lone[1] = { &c };
    vano_bark_and_slope (lone, 0, 1);
    vano_masking (lone, 1, 0, 1);
    c.TQ = vano_threshold_in_quiet (c.f);
    spCount = 0;
    vano_spl_excess (lone, 0, 1, sp, &spCount);
    // Without neighbours both sums are zero, and the logarithm of the threshold's power gives back
    // TQ itself.
    EXPECT_NEAR (c.LX, c.L - c.TQ, 1e-12);
}

TEST (VanoKernels, MaskingReachesFifteenBelowAndFourAbove)
{
    // Sized once and never grown, because the table holds the addresses of its elements.
    std::vector<VanoPeak> peaks (25);
    std::vector<VanoPeak*> table;
    for (int i = 0; i < 25; ++i)
    {
        peaks[i] = {};
        peaks[i].f = 0.1 + 0.01 * i;
        peaks[i].L = 40.0;
        table.push_back (&peaks[i]);
    }
    vano_bark_and_slope (table.data(), 0, 25);
    // The last two arguments are a half-open range, so only peak 20 gets its sums, while the whole
    // table of 25 stays available as maskers.
    vano_masking (table.data(), 25, 20, 21);
    double lower = 0, upper = 0;
    // Fifteen neighbours below are indices 5 to 19; peaks 0 to 4 are equally loud but must not
    // count. The four above are 21 to 24.
    for (int j = 5; j < 20; ++j)
        lower += std::pow (10.0, (40 + peaks[j].s * (peaks[20].z - peaks[j].z)) / 20);
    for (int j = 21; j < 25; ++j)
        upper += std::pow (10.0, (40 - 27 * (peaks[j].z - peaks[20].z)) / 20);
    EXPECT_NEAR (peaks[20].lowerSum, lower, 1e-9 * lower);
    EXPECT_NEAR (peaks[20].upperSum, upper, 1e-9 * upper);
}

TEST (VanoKernels, SortingKeepsTiesInOrderForEveryKey)
{
    // Six peaks with ties on every key; SP peaks have WS > 0.
    //            f    L   LX   WS
    const double rows[6][4] = {
        { 0.5, 60, 5, 0.3 },  // 0
        { 0.2, 70, 5, 0.0 },  // 1
        { 0.5, 60, 9, 0.3 },  // 2
        { 0.9, 70, 1, 0.5 },  // 3
        { 0.2, 50, 9, 0.0 },  // 4
        { 0.7, 60, 1, 0.3 },  // 5
    };
    // Expected orders from Python's stable sorted() on the same rows.
    struct Case
    {
        // Frequency sorts upwards; level, excess and weight sort downwards.
        int key;
        // Number of leading places filled by weight in the WS orders; the remaining peaks follow
        // by L or LX. With 2, peaks 3 and 0 lead and the others run 1, 2, 5, 4 by level, although
        // 2 and 5 have weight too.
        int sp;
        int order[6];
    };
    const Case cases[] = {
        { kVanoSortF, 0, { 1, 4, 0, 2, 5, 3 } },
        { kVanoSortL, 0, { 1, 3, 0, 2, 5, 4 } },
        { kVanoSortLX, 0, { 2, 4, 0, 1, 3, 5 } },
        { kVanoSortWSL, 4, { 3, 0, 2, 5, 1, 4 } },
        { kVanoSortWSLX, 4, { 3, 0, 2, 5, 4, 1 } },
        { kVanoSortWSL, 2, { 3, 0, 1, 2, 5, 4 } },
    };
    std::vector<VanoPeak> peaks (6);
    for (int i = 0; i < 6; ++i)
    {
        peaks[i] = {};
        peaks[i].f = rows[i][0], peaks[i].L = rows[i][1], peaks[i].LX = rows[i][2], peaks[i].WS = rows[i][3];
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "key " << c.key << " sp " << c.sp);
        VanoPeak* table[6];
        // The sort permutes these pointers, so the table is rebuilt for each case; ties are then
        // judged from row order and not from the previous result.
        for (int i = 0; i < 6; ++i)
            table[i] = &peaks[i];
        vano_sort_peaks (table, 6, c.key, c.sp);
        // The records stay in place, so a pointer's distance from the first one is its row number.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (table[i] - peaks.data(), c.order[i]) << "position " << i;
    }
}
