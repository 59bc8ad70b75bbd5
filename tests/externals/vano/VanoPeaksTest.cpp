// The spectrum and peak search on committed numpy frames: levels and
// positions against the script's transcription of the search.

#include "externals/vano/analysis/VanoAnalysis.h"
#include "VanoFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct ScriptPeak
{
    int k;
    double level, rightPos, rightLevel, leftPos, leftLevel;
    char branch;
    bool ambiguous;
};

struct Frame
{
    std::string name;
    int N = 0, window = 0;
    std::vector<std::pair<double, double>> sines; // bin, amplitude
    std::vector<ScriptPeak> peaks;
};

std::vector<Frame> readFrames()
{
    std::ifstream in (std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/peaks.txt");
    std::vector<Frame> frames;
    std::string line;
    while (std::getline (in, line))
    {
        std::istringstream s (line);
        std::string tag;
        s >> tag;
        if (tag == "frame")
        {
            frames.emplace_back();
            int count;
            s >> frames.back().name >> frames.back().N >> frames.back().window >> count;
        }
        else if (tag == "sine")
        {
            double b, a;
            s >> b >> a;
            frames.back().sines.emplace_back (b, a);
        }
        else if (tag == "peak")
        {
            ScriptPeak p;
            int amb;
            s >> p.k >> p.level >> p.rightPos >> p.rightLevel >> p.leftPos >> p.leftLevel >> p.branch >> amb;
            p.ambiguous = amb != 0;
            frames.back().peaks.push_back (p);
        }
    }
    return frames;
}

/** Windows, transforms and searches a frame as the object does (width 2,
    threshold 2 dB, reference 90 dB, 44.1 kHz, bins 2 to N/2 - 2). */
struct Analysis
{
    std::vector<float> frame, S;
    std::vector<VanoPeak> peaks = std::vector<VanoPeak> (kVanoMaxPeaks);
    VanoSearch search;
    float maxLevel = -150.0f;

    Analysis (const std::vector<float>& samples, int N, int window, bool keep = false)
        : frame (4 * N), S (N / 2)
    {
        std::vector<float> w (N);
        vano_make_window (w.data(), window, N);
        std::vector<double> in (samples.begin(), samples.end());
        const int end = vano_collect_input (frame.data(), w.data(), 0, N, in.data(), N);
        EXPECT_EQ (end, N);
        VanoFhtWork work;
        vano_fht (frame.data(), N, work);
        vano_power_spectrum (frame.data(), N, 0, N / 2);
        vano_spl_spectrum (frame.data(), S.data(), N, 0, N / 2, 90.0f, &maxLevel);
        search.S = S.data();
        search.resolution = 44.1 / N;
        search.keepUnderThreshold = keep;
        search.peaks = peaks.data();
        search.bin = 2;
        vano_find_peaks (search, N / 2 - 2);
    }
};
} // namespace

TEST (VanoPeaks, LevelsAndPositionsMatchTheScript)
{
    const std::vector<Frame> frames = readFrames();
    ASSERT_EQ (frames.size(), 5u);
    for (const Frame& f : frames)
    {
        SCOPED_TRACE (f.name);
        const std::vector<float> samples = vanotest::readFloats ("frame_" + f.name + ".f32");
        ASSERT_EQ (samples.size(), static_cast<size_t> (f.N));
        Analysis a (samples, f.N, f.window);
        // The noise floor lies far below the threshold in quiet: only the sines remain.
        ASSERT_EQ (a.search.count, static_cast<int> (f.peaks.size()));
        for (size_t i = 0; i < f.peaks.size(); ++i)
        {
            const ScriptPeak& p = f.peaks[i];
            const VanoPeak& got = a.peaks[i];
            // Float spectrum against the double one of numpy.
            EXPECT_NEAR (a.S[p.k], p.level, 2e-3) << "bin " << p.k;
            // The branch the library took (rounding decides it for equal neighbours).
            const bool right = a.S[p.k + 1] > a.S[p.k - 1];
            const bool plateau = a.S[p.k + 1] == a.S[p.k - 1];
            if (!p.ambiguous)
            {
                EXPECT_EQ (right ? 'R' : 'L', p.branch);
            }
            const double bins = got.f / a.search.resolution;
            if (plateau)
            {
                EXPECT_NEAR (bins, p.k, 1e-9);
                EXPECT_NEAR (got.L, a.S[p.k], 1e-9);
            }
            else
            {
                EXPECT_NEAR (bins, right ? p.rightPos : p.leftPos, 1e-3);
                EXPECT_NEAR (got.L, right ? p.rightLevel : p.leftLevel, 1e-2);
            }
            EXPECT_NEAR (got.linear, std::pow (10.0, (got.L - 90.0) / 20.0), 1e-12);
        }
        // Off-bin sines: the cubic lands near the true frequency.
        if (f.name.find ("offbin") != std::string::npos || f.name == "hann_two")
        {
            for (size_t i = 0; i < f.sines.size(); ++i)
                EXPECT_NEAR (a.peaks[i].f / a.search.resolution, f.sines[i].first, 0.15);
        }
    }
}

TEST (VanoPeaks, UnitSineAtBin100HasLevel86dot99)
{
    const Frame f = readFrames().front();
    ASSERT_EQ (f.name, "hann_centred");
    Analysis a (vanotest::readFloats ("frame_hann_centred.f32"), 1024, 0);
    EXPECT_NEAR (a.S[100], 86.990, 1e-3); // 3.01 dB above the windowed amplitude
    EXPECT_NEAR (a.maxLevel, 86.990, 1e-3);
}

TEST (VanoPeaks, ThresholdInQuietDropsPeaksUnlessKept)
{
    // A quiet sine (about 1 dB SPL) at bin 5.3 of 1024: f = 0.228 kHz, TQ ~ 11.8 dB.
    const int N = 1024;
    std::vector<float> x (N);
    for (int n = 0; n < N; ++n)
        x[n] = static_cast<float> (5e-5 * std::cos (2 * M_PI * 5.3 * n / N));
    Analysis dropped (x, N, 0, false);
    Analysis kept (x, N, 0, true);
    EXPECT_EQ (dropped.search.count, 0);
    ASSERT_GE (kept.search.count, 1);
    EXPECT_NEAR (kept.peaks[0].f / kept.search.resolution, 5.3, 0.15);
    EXPECT_GT (kept.peaks[0].TQ, kept.peaks[0].L);
    EXPECT_EQ (dropped.search.bin, kept.search.bin); // the same bins skipped either way
}

TEST (VanoPeaks, SearchResumesAndStopsAtTheMaximum)
{
    const Frame f = readFrames()[3]; // two sines at 57.25 and 200.7
    const std::vector<float> samples = vanotest::readFloats ("frame_" + f.name + ".f32");
    Analysis whole (samples, f.N, f.window);
    ASSERT_EQ (whole.search.count, 2);

    // The same search in four parts gives the same peaks.
    Analysis parts (samples, f.N, f.window);
    parts.search.count = 0;
    parts.search.bin = 2;
    const int end = f.N / 2 - 2;
    for (int q = 1; q <= 4; ++q)
        vano_find_peaks (parts.search, end * q / 4);
    ASSERT_EQ (parts.search.count, 2);
    EXPECT_EQ (parts.peaks[1].f, whole.peaks[1].f);

    // A maximum of 1 stops after the first; 0 searches nothing.
    for (int maxPeaks : { 1, 0 })
    {
        parts.search.count = 0;
        parts.search.bin = 2;
        parts.search.maxPeaks = maxPeaks;
        vano_find_peaks (parts.search, end);
        EXPECT_EQ (parts.search.count, maxPeaks);
        EXPECT_LT (parts.search.bin, maxPeaks == 0 ? 3 : 100);
    }
}

TEST (VanoPeaks, PlateauIsReportedAtTheBin)
{
    // Equal neighbours: no interpolation.
    std::vector<float> S = { 0, 0, 10, 20, 30, 20, 10, 0, 0, 0 };
    std::vector<VanoPeak> peaks (kVanoMaxPeaks);
    VanoSearch s;
    s.S = S.data();
    s.resolution = 0.1;
    s.peaks = peaks.data();
    s.keepUnderThreshold = true;
    s.bin = 2;
    vano_find_peaks (s, 5);
    ASSERT_EQ (s.count, 1);
    EXPECT_DOUBLE_EQ (peaks[0].f, 0.4);
    EXPECT_DOUBLE_EQ (peaks[0].L, 30.0);
    EXPECT_EQ (s.bin, 7); // k + w + 1
}

TEST (VanoPeaks, FailedInterpolationIsReturnedAndTheSearchGoesOn)
{
    // A candidate's cubic always has its maximum between its neighbours, so
    // a failure needs a level that is not a number: the right case through
    // S[3..6] fails, the peak goes to k + 0.25 at S[k], and the search goes on.
    const float nan = std::nanf ("");
    std::vector<float> S = { 0, 0, 0, 10, 40, 20, nan, 0, 5, 30, 5, 0, 0 };
    std::vector<VanoPeak> peaks (kVanoMaxPeaks);
    std::vector<int> failures;
    VanoSearch s;
    s.S = S.data();
    s.width = 1;
    s.resolution = 1.0;
    s.peaks = peaks.data();
    s.keepUnderThreshold = true;
    s.bin = 2;
    s.failureContext = &failures;
    s.onFailure = [] (void* c, int n) { static_cast<std::vector<int>*> (c)->push_back (n); };
    vano_find_peaks (s, 11);
    ASSERT_EQ (failures, std::vector<int> { 0 });
    ASSERT_EQ (s.count, 2);
    EXPECT_DOUBLE_EQ (peaks[0].f, 4.25);
    EXPECT_DOUBLE_EQ (peaks[0].L, 40.0);
    EXPECT_DOUBLE_EQ (peaks[1].f, 9.0); // a plateau: 5 == 5
}

TEST (VanoPeaks, PeaksAtOrBelowZeroHertzAreDropped)
{
    // Levels from bin -2 on: a plateau at bin 0 (position 0, no threshold
    // in quiet there) and a left-case peak at bin 0 are dropped even with
    // the keep flag; the search still skips w bins after them.
    struct Case
    {
        const char* name;
        std::vector<float> levels; // bins -2 ..
    };
    const Case cases[] = {
        { "plateau", { 0, 40, 60, 40, 0, 0, 0, 0 } },
        { "left", { 30, 59, 60, 20, 0, 0, 0, 0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<VanoPeak> peaks (kVanoMaxPeaks);
        VanoSearch s;
        s.S = c.levels.data() + 2;
        s.width = 1;
        s.resolution = 0.1;
        s.peaks = peaks.data();
        s.keepUnderThreshold = true;
        s.bin = 0;
        vano_find_peaks (s, 1);
        EXPECT_EQ (s.count, 0);
        EXPECT_EQ (s.bin, 2);
    }
}
