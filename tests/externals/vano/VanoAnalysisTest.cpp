// Analyses through the host: results and lists, the format transition,
// triggers, the step budget, vector sizes and the results race.

#include "VanoHostFixture.h"

#include <algorithm>

namespace
{
constexpr double kRate = 44100.0;

/** The non-zero entries of a result's lists, as frequencies in bins of N. */
std::vector<double> peakBins (const VanoHostTest::Result& r, int N, int D = 1)
{
    std::vector<double> out;
    for (const auto& l : r.lists)
        if (atom_getlong (l.data()) > 0 && atom_getfloat (l.data() + 1) > 0.0)
            out.push_back (atom_getfloat (l.data() + 1) * N * D / kRate);
    return out;
}
} // namespace

class VanoAnalysis : public VanoHostTest
{
protected:
    /** Plays the signal, bangs, runs the vectors. */
    void analyse (t_vano* x, const std::vector<double>& signal, long vectors)
    {
        play (x, signal);
        send (x, "bang");
        runVectors (vectors);
    }
};

TEST_F (VanoAnalysis, FiveThenThreePeaksClearTheVanishedEntries)
{
    t_vano* x = make ("vano~ 1024 1024");
    maxhost::runUntilIdle();
    send (x, "set_nmax_list_peaks 5");
    maxhost::test::clearRecords();
    analyse (x, sines (1024, { { 20, 0.5 }, { 60, 0.5 }, { 100, 0.5 }, { 150, 0.5 }, { 200, 0.5 } }, 1024), 40);
    analyse (x, sines (1024, { { 20, 0.5 }, { 60, 0.5 }, { 100, 0.5 } }, 1024), 40);
    const auto r = results (x);
    ASSERT_EQ (r.size(), 2u);
    EXPECT_EQ (r[0].peaks, 5);
    EXPECT_EQ (r[1].peaks, 3);
    // The first clears up to the 40 entries of "last time" (the start value), here limited to 5 lists.
    const std::vector<double> expected = { 20, 60, 100, 150, 200 };
    const auto first = peakBins (r[0], 1024);
    ASSERT_EQ (first.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR (first[i], expected[i], 0.05); // bin-centred Blackman: within the cubic's bias
    EXPECT_EQ (r[0].lists.size(), 41u); // 5 peaks, zeros up to the 40 of the start, the end list
    ASSERT_EQ (r[1].lists.size(), 6u);
    for (long k = 4; k <= 5; ++k)
    {
        const auto& l = r[1].lists[static_cast<size_t> (k - 1)];
        ASSERT_EQ (l.size(), 3u);
        EXPECT_EQ (atom_getlong (l.data()), k);
        EXPECT_EQ (atom_getfloat (l.data() + 1), 0.0);
        EXPECT_EQ (atom_getfloat (l.data() + 2), 0.0);
    }
    EXPECT_EQ (atom_getlong (r[1].lists.back().data()), -1);
    // Level: a bin-centred Blackman sine of 0.5 is 20 log10(0.5 * 0.42 * sqrt 2) dB from the reference.
    EXPECT_NEAR (r[1].maxDb, 90.0 + 20.0 * std::log10 (0.5 * 0.42 * std::sqrt (2.0)), 0.01);
    EXPECT_NEAR (r[1].maxLinear, std::pow (10.0, (r[1].maxDb - 90.0) / 20.0), 1e-9);
}

TEST_F (VanoAnalysis, FormatTransitionFromFourToThreeAtoms)
{
    t_vano* x = make ("vano~ 1024 1024");
    send (x, "set_nmax_list_peaks 2");
    const auto signal = sines (1024, { { 40, 0.5 }, { 120, 0.5 } }, 1024);
    struct Step
    {
        const char* format;
        size_t atoms;
    };
    const Step steps[] = { { "list_nfLWS", 4 }, { "list_nfL", 4 }, { "list_nfL", 3 }, { "list_nfLLX", 4 } };
    for (const Step& s : steps)
    {
        SCOPED_TRACE (s.format);
        maxhost::test::clearRecords();
        send (x, s.format);
        analyse (x, signal, 40);
        const auto r = results (x);
        ASSERT_EQ (r.size(), 1u);
        ASSERT_FALSE (r[0].lists.empty());
        for (const auto& l : r[0].lists)
            EXPECT_EQ (l.size(), s.atoms);
        if (std::string (s.format) == "list_nfL" && s.atoms == 4)
        {
            EXPECT_EQ (atom_getfloat (r[0].lists[0].data() + 3), 0.0);
        }
        if (std::string (s.format) == "list_nfLWS")
        {
            EXPECT_GT (atom_getfloat (r[0].lists[0].data() + 3), 0.0); // WS of a spectral-pattern peak
        }
    }
}

TEST_F (VanoAnalysis, BudgetZeroRunsTheWholeAnalysisAfterCollection)
{
    // Speed 1 with 32 samples: budget 32 / 64 = 0, so the steps run until the state falls below 3.
    maxhost::setVectorSize (32);
    t_vano* x = make ("vano~ 128 128");
    send (x, "set_speed_factor 1");
    play (x, sines (512, { { 10, 0.5 } }, 128));
    send (x, "bang");
    for (int v = 1; v <= 4; ++v)
    {
        ASSERT_TRUE (maxhost::runVectors (1));
        EXPECT_EQ (x->state, v < 4 ? 2 : 0) << "vector " << v; // 128 / 32 vectors to collect
    }
    maxhost::runUntilIdle();
    const auto r = results (x);
    ASSERT_EQ (r.size(), 1u);
    EXPECT_EQ (r[0].peaks, 1);
}

TEST_F (VanoAnalysis, AtMostEightStepsPerVector)
{
    t_vano* x = make ("vano~ 1024 1024");
    play (x, sines (4096, { { 100, 0.5 } }, 1024));
    send (x, "bang");
    long before = x->stepCount;
    long largest = 0, vectors = 0;
    bool sawEight = false;
    while (vectors < 40)
    {
        ASSERT_TRUE (maxhost::runVectors (1));
        ++vectors;
        const long steps = x->stepCount - before;
        before = x->stepCount;
        largest = std::max (largest, steps);
        sawEight = sawEight || steps == 8;
        if (x->state == 0 && vectors > 16)
            break;
    }
    EXPECT_LE (largest, 8);
    EXPECT_TRUE (sawEight);
    EXPECT_GT (vectors, 17); // the work after collection is spread over more than one vector
    maxhost::runUntilIdle();
    EXPECT_EQ (results (x).size(), 1u);
}

TEST_F (VanoAnalysis, BangDuringAnAnalysisStartsOneMore)
{
    t_vano* x = make ("vano~ 1024 1024");
    play (x, sines (64 * 200, { { 100, 0.5 } }, 1024));
    send (x, "bang");
    runVectors (5);
    EXPECT_EQ (x->state, 2);
    send (x, "bang");
    runVectors (80);
    EXPECT_EQ (results (x).size(), 2u);
    EXPECT_EQ (x->state, 0);
}

TEST_F (VanoAnalysis, PrintOnlyWhenIdleInManualMode)
{
    t_vano* x = make ("vano~ 1024 1024");
    play (x, sines (64 * 400, { { 100, 0.5 }, { 300, 0.25 } }, 1024));
    send (x, "auto_trigger");
    runVectors (30);
    maxhost::test::clearRecords();
    send (x, "print");
    runVectors (60);
    for (const auto& p : posts())
        EXPECT_EQ (p.find ("DETECTED"), std::string::npos) << p;
    EXPECT_GE (results (x).size(), 1u); // auto mode goes on

    send (x, "man_trigger");
    runVectors (40); // the analysis in progress ends
    ASSERT_EQ (x->state, 0);
    maxhost::test::clearRecords();
    send (x, "print");
    runVectors (2);
    const auto p = posts();
    ASSERT_EQ (p.size(), 4u);
    EXPECT_EQ (p[0], "2 PEAKS DETECTED");
    EXPECT_EQ (p[1], "2 SP PEAKS DETECTED");
    EXPECT_EQ (p[2].rfind ("Peak 1: \tf=4307 Hz, \tL=", 0), 0u) << p[2];
    EXPECT_EQ (p[3].rfind ("Peak 2: \tf=12920 Hz, \tL=", 0), 0u) << p[3];
    EXPECT_TRUE (results (x).empty()); // print posts, it sends no lists
    maxhost::test::clearRecords();
    send (x, "send_lists");
    runVectors (2);
    EXPECT_EQ (results (x).size(), 1u);
}

TEST_F (VanoAnalysis, DspRestartResetsToManualWithNoPeaks)
{
    t_vano* x = make ("vano~ 1024 1024");
    play (x, sines (64 * 400, { { 100, 0.5 } }, 1024));
    send (x, "auto_trigger");
    runVectors (60);
    EXPECT_GT (x->nPeaks, 0);
    maxhost::stopChain();
    send (x, "print"); // waits with DSP off; the restart cancels it
    ASSERT_TRUE (maxhost::startChain());
    EXPECT_EQ (x->autoMode, 0);
    EXPECT_EQ (x->nPeaks, 0);
    maxhost::test::clearRecords();
    runVectors (60);
    EXPECT_TRUE (results (x).empty());
    EXPECT_TRUE (posts().empty());
}

TEST_F (VanoAnalysis, VectorSizes)
{
    struct Case
    {
        long vs;
        const char* box;
        int N, D;
        long vectors;
    };
    const Case cases[] = {
        { 1, "vano~ 128 128", 128, 1, 300 },
        { 64, "vano~ 2048 2048 0 0 2", 2048, 2, 100 },
        { 4096, "vano~ 1024 1024 0 0 4", 1024, 4, 3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.vs);
        maxhost::stopChain();
        maxhost::test::clearRecords();
        maxhost::setVectorSize (c.vs);
        t_vano* x = make (c.box);
        // A sine at bin 10 of the decimated frame.
        const double bin = 10;
        analyse (x, sines (8192 + 256, { { bin / c.D, 0.5 } }, c.N), c.vectors);
        const auto r = results (x);
        ASSERT_EQ (r.size(), 1u);
        const auto bins = peakBins (r[0], c.N, c.D);
        ASSERT_FALSE (bins.empty());
        EXPECT_NEAR (bins[0], bin, 0.1);
        EXPECT_TRUE (errors().empty());
        object_free (ob (x));
    }
}

TEST_F (VanoAnalysis, RefusedVectorSizeAddsNoPerformRoutine)
{
    maxhost::setVectorSize (100);
    t_vano* x = make ("vano~ 1024 1024");
    play (x, sines (64 * 100, { { 100, 0.5 } }, 1024));
    EXPECT_EQ (errors(), std::vector<std::string> { "vano~: vector size must be a power of two from 1 to 4096" });
    send (x, "bang");
    runVectors (50);
    EXPECT_TRUE (results (x).empty());
    EXPECT_EQ (x->stepCount, 0);
}

TEST_F (VanoAnalysis, EveryListBelongsToItsFrame)
{
    // Auto mode, one vector per frame (N D <= vs), the work spread over
    // vectors (speed 1: two steps per vector) and the clocks serviced every
    // k vectors: each result must be one frame's, never a mix.
    const int N = 128;
    maxhost::setVectorSize (128);
    t_vano* x = make ("vano~ 128 128");
    send (x, "set_speed_factor 1");
    const std::vector<double> bins = { 5, 15, 25 };
    std::vector<double> signal;
    for (int v = 0; v < 600; ++v)
    {
        const int count = 1 + v % 3;
        std::vector<std::pair<double, double>> set;
        for (int i = 0; i < count; ++i)
            set.push_back ({ bins[static_cast<size_t> (i)], 0.5 });
        const auto frame = sines (N, set, N);
        signal.insert (signal.end(), frame.begin(), frame.end());
    }
    play (x, signal);
    send (x, "auto_trigger");
    size_t total = 0;
    for (long k : { 1L, 3L, 7L, 13L })
    {
        SCOPED_TRACE (k);
        maxhost::test::setClockInterval (k);
        maxhost::test::clearRecords();
        runVectors (140);
        const auto r = results (x);
        total += r.size();
        for (const auto& res : r)
        {
            ASSERT_GE (res.peaks, 1);
            ASSERT_LE (res.peaks, 3);
            const auto got = peakBins (res, N);
            ASSERT_EQ (got.size(), static_cast<size_t> (res.peaks));
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_NEAR (got[i], bins[i], 0.1);
            EXPECT_EQ (atom_getlong (res.lists.back().data()), -1);
        }
    }
    EXPECT_GT (total, 20u);
}

TEST_F (VanoAnalysis, TablesPointAtTheirRecordsBeforeEachSearch)
{
    // Sorting by level reorders the table; the next frame must not see the
    // old order (one entry twice, another lost).
    t_vano* x = make ("vano~ 1024 1024");
    send (x, "L_order");
    send (x, "set_nmax_list_peaks 2");
    analyse (x, sines (1024, { { 40, 0.1 }, { 120, 0.5 } }, 1024), 40);
    maxhost::test::clearRecords();
    analyse (x, sines (1024, { { 60, 0.1 }, { 200, 0.5 } }, 1024), 40);
    const auto r = results (x);
    ASSERT_EQ (r.size(), 1u);
    const auto bins = peakBins (r[0], 1024);
    ASSERT_EQ (bins.size(), 2u);
    EXPECT_NEAR (bins[0], 200, 0.05); // louder first
    EXPECT_NEAR (bins[1], 60, 0.05);
    EXPECT_EQ (r[0].sp, 2);
}
