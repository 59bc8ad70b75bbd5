// The direct binaural panner: the nearest point named by its level, the
// reloads, the ITD scaling, the latency, SOFA sets loaded by name, "/hrtf"
// loaded off the block's thread; every binaural panner's process against
// cleared outputs and processAccumulate.

#include "BinauralTestSupport.h"

#include "dsp/common/Exception.h"
#include "dsp/osc/OscBundle.h"
#include "dsp/osc/OscMessage.h"
#include "space/hrtf/Hrtf.h"
#include "space/pan/BinauralPanningDirect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Vort;

// The direct panner's process applies this gain and its processAccumulate does not; levels read
// through process have to be divided by it.
const float kHalfSqrt2 = static_cast<float> (std::sqrt (2.0) * 0.5);

std::string fixture (const char* stem)
{
    return std::string (ORVEL_BINAURAL_FIXTURES) + "/" + stem + ".sofa";
}

/** Directions on a grid at distance 1 (8 azimuths x 3 elevations, the poles). */
std::vector<olv::Point3> gridDirections()
{
    // The order fixes the point numbers: index (e + 1) * 8 + a for the grid, then 24 and 25 for
    // the poles, 26 in all. The direction (1, 0, 0) has e = 0 and a = 0 and is point 8.
    std::vector<olv::Point3> d;
    for (int e = -1; e <= 1; ++e)
        for (int a = 0; a < 8; ++a)
        {
            const double az = a * M_PI / 4, el = e * M_PI / 4;
            d.emplace_back ((float) (std::cos (el) * std::cos (az)), (float) (std::cos (el) * std::sin (az)),
                            (float) std::sin (el));
        }
    d.emplace_back (0.0f, 0.0f, 1.0f);
    d.emplace_back (0.0f, 0.0f, -1.0f);
    return d;
}

/** The set whose point i has both ears a pure gain of (i + 1) / 100. */
bintest::TestSet gainSet (const std::vector<olv::Point3>& positions, const std::vector<float>& itds = {})
{
    // Each point gets its own level, so the output tells which point was used. Counting from i + 1
    // keeps point 0 from being silent.
    return bintest::makeSet (positions, 2, 6, Hrtfs::BiquadCells, Hrtfs::Binaural,
                             [] (unsigned i, unsigned) { return bintest::gainSections ((float) (i + 1) / 100.0f, 1); },
                             itds);
}

/** The last sample of a run of n ones through process. */
float settledLevel (Pan& pan, unsigned ear, std::size_t n = 2048)
{
    // 2048 samples at 44.1 kHz are 46 ms, far more than the starting crossfade of 5 ms, so the
    // last sample shows the level after the fades. Every input is fed with ones, so with several
    // sources the result is their sum.
    bintest::Buffers b (pan.getNumInputs(), 2, n);
    for (auto& c : b.in)
        std::fill (c.begin(), c.end(), 1.0f);
    bintest::runBlocks (b, 256, [&] (float** o, float** i, unsigned m) { pan.process (o, i, m); });
    return b.out[ear].back();
}

TEST (BinauralDirect, ChosenPointIsTheNearestByBruteForce)
{
    const auto directions = gridDirections();
    BinauralPanningDirect pan (1, 2);
    ASSERT_TRUE (pan.setHrtf (gainSet (directions)));
    // A tilted head makes the test depend on the rotation: a search with the unrotated position
    // would often name another point.
    const olv::Quaternion q = olv::Quaternion (0.1f, -0.2f, 0.3f, 0.9f).normalized();
    pan.setListenerOrientation (q);

    std::mt19937 gen (7);
    std::uniform_real_distribution<float> u (-2.0f, 2.0f);
    for (int trial = 0; trial < 40; ++trial)
    {
        const olv::Point3 source (u (gen), u (gen), u (gen));
        pan.setSourcePosition (0, source, false);
        olv::Point3 rel = source;
        // The listener stays at the origin, so rotating the source is all that its head-relative
        // position needs.
        rel.rotate (q);
        std::size_t best = 0;
        double bestDistance = 1e30;
        for (std::size_t k = 0; k < directions.size(); ++k)
        {
            const double dx = rel.x - directions[k].x, dy = rel.y - directions[k].y, dz = rel.z - directions[k].z;
            const double d2 = dx * dx + dy * dy + dz * dz;
            // The strict comparison keeps the first of two equally near points.
            if (d2 < bestDistance)
                bestDistance = d2, best = k;
        }
        // The ear alternates with the trial, left on even and right on odd, as both carry the same
        // gain.
        const float level = settledLevel (pan, trial % 2);
        // Undoes the process gain and the numbering: point 8 has a gain of 0.09, comes out at
        // 0.0636, and 0.0636 / 0.7071 * 100 - 1 gives 8 again.
        EXPECT_EQ (std::lround (level / kHalfSqrt2 * 100.0f) - 1, (long) best) << "trial " << trial;
        EXPECT_EQ (pan.getVoice (0).currentPoint, (int32_t) best);
    }
}

TEST (BinauralDirect, ReloadsOnlyWhenThePointChangesOrASettingAsks)
{
    BinauralPanningDirect pan (2, 2);
    // One measured delay of 0.3 ms for each of the 26 points.
    ASSERT_TRUE (pan.setHrtf (gainSet (gridDirections(), std::vector<float> (26, 0.3f))));
    pan.setSourcePosition (0, olv::Point3 (1.0f, 0.05f, 0.0f), false);
    // The blocks let the first load finish, so that a pending change seen later belongs to the
    // step under test.
    settledLevel (pan, 0);
    const auto& v = pan.getVoice (0);
    const int32_t point = v.currentPoint;
    const float delay = v.left.getDelay().getDelayMs();

    // Still nearest to point 8, so the filters must be left alone, although the position itself is
    // new.
    pan.setSourcePosition (0, olv::Point3 (1.0f, 0.06f, 0.01f), false);
    EXPECT_EQ (v.currentPoint, point);
    EXPECT_FALSE (v.left.getCascade().hasPendingChange());

    // Asks for the same point again: the filters are loaded anew, while the delay comes out as
    // before.
    pan.refreshAllPoints();
    EXPECT_TRUE (v.left.getCascade().hasPendingChange());
    EXPECT_EQ (v.left.getDelay().getDelayMs(), delay);

    // A new ITD model reaches the source that does not move, and the other.
    const float still = pan.getVoice (1).left.getDelay().getDelayMs();
    pan.setItdType (InterauralTimeDifference::woodworth);
    EXPECT_NE (v.left.getDelay().getDelayMs(), delay);
    // In front: the measured 0.3 ms gave 1.15 ms; the model gives none.
    EXPECT_EQ (still, 1.15f);
    // The fixed latency of 1 ms remains. Before, half of the measured 0.3 ms was added to it, 1 +
    // 0.15 = 1.15; for a source in front the model adds 0.
    EXPECT_NEAR (pan.getVoice (1).left.getDelay().getDelayMs(), 1.0f, 1e-6f);

    // The scaling is a percentage held between 50 and 200, so 500 and 20 end at the two limits. It
    // multiplies the whole delay of the ear, the fixed 1 ms included, which is why the expected
    // values are plain multiples of this one.
    const float at100 = v.left.getDelay().getDelayMs();
    pan.setItdScaling (500.0f);
    EXPECT_EQ (pan.getItdScaling(), 200.0f);
    EXPECT_NEAR (v.left.getDelay().getDelayMs(), 2.0f * at100, 1e-4f);
    pan.setItdScaling (20.0f);
    EXPECT_EQ (pan.getItdScaling(), 50.0f);
    EXPECT_NEAR (v.left.getDelay().getDelayMs(), 0.5f * at100, 1e-4f);
}

TEST (BinauralDirect, SourcesStartLoaded)
{
    BinauralPanningDirect pan (3, 2);
    for (unsigned i = 0; i < 3; ++i)
    {
        // Nothing has been rendered yet, so the constructor alone has to bring each source to a
        // point with its filters and delays settled.
        const auto& v = pan.getVoice (i);
        EXPECT_GE (v.currentPoint, 0);
        for (const HrtfFiltering* ear : { &v.left, &v.right })
        {
            EXPECT_FALSE (ear->getCascade().hasPendingChange());
            EXPECT_LE (ear->getCascade().getCrossfadeState(), 1u); // steady on A or B
            EXPECT_FALSE (ear->getDelay().getDelayRamp().isRamping());
        }
    }
}

TEST (BinauralDirect, MutedSingleSourceIsSilent)
{
    BinauralPanningDirect pan (1, 2);
    pan.setSourceMuted (0, true);
    // Exactly 0, with every input at 1: the muted source must not leave even a small remainder.
    EXPECT_EQ (settledLevel (pan, 0), 0.0f);
    EXPECT_EQ (settledLevel (pan, 1), 0.0f);
}

TEST (BinauralDirect, Latency)
{
    struct Case { float rate; InterauralTimeDifference::LatencyMode mode; bool firSet; unsigned latency; };
    // The latency is the fixed 1 ms in whole samples, 44.1 giving 44. It is 0 with nolatency, and
    // also for the FIR set of the last row, which carries no delays and so leaves the ears' delay
    // out of use, whatever the mode says.
    const Case cases[] = {
        { 44100.0f, InterauralTimeDifference::fixedlatency, false, 44 },
        { 48000.0f, InterauralTimeDifference::fixedlatency, false, 48 },
        { 48000.0f, InterauralTimeDifference::nolatency, false, 0 },
        { 44100.0f, InterauralTimeDifference::fixedlatency, true, 0 },
    };
    for (const auto& c : cases)
    {
        BinauralPanningDirect pan (1, 2);
        pan.setSampleRateAndBufferSize (c.rate, 256, true);
        pan.setItdLatencyMode (c.mode);
        if (c.firSet)
        {
            ASSERT_TRUE (pan.loadHrtf (fixture ("hrir_six")));
        }
        EXPECT_EQ (pan.getLatency(), c.latency) << c.rate;
    }
}

TEST (BinauralDirect, LoadsSofaSetsByName)
{
    struct Case { const char* stem; HrtfFiltering::Type type; unsigned coefficients; bool delays; };
    // The last column is what getUseDelay must report: for a FIR set it depends on whether the
    // file holds delays, and this cascade set has none in use either. Its 12 coefficients are two
    // sections.
    const Case cases[] = {
        { "hrir_six", HrtfFiltering::fir, 8, false },
        { "hrir_six_delay", HrtfFiltering::fir, 8, true },
        { "sos_six", HrtfFiltering::biquadCascade, 12, false },
    };
    for (const auto& c : cases)
    {
        BinauralPanningDirect pan (1, 2);
        ASSERT_TRUE (pan.loadHrtf (fixture (c.stem))) << c.stem;
        EXPECT_EQ (pan.getHrtfInfos().getName(), fixture (c.stem));
        const auto& v = pan.getVoice (0);
        EXPECT_EQ (v.left.getFilterType(), c.type);
        EXPECT_EQ (v.right.getNumCoefficients(), c.coefficients);
        EXPECT_EQ (v.left.getUseDelay(), c.delays);
        std::vector<olv::String> lines;
        pan.getInfoLines (lines);
        EXPECT_FALSE (lines.empty());
        // The lines describe the loaded set and must not open with the panner's own type line.
        EXPECT_EQ (lines[0].find ("panning type"), std::string::npos);

        // SOFA's 270 degrees is the right: point 3, left 0.4, right 0.04.
        pan.setSourcePosition (0, olv::Point3 (2.0f, 0.0f, 0.0f), false);
        EXPECT_EQ (pan.getVoice (0).currentPoint, 3);
        EXPECT_NEAR (settledLevel (pan, 0), 0.4f * kHalfSqrt2, 1e-5f) << c.stem;
        EXPECT_NEAR (settledLevel (pan, 1), 0.04f * kHalfSqrt2, 1e-6f) << c.stem;
    }
    BinauralPanningDirect pan (1, 2);
    const olv::String before = pan.getHrtfInfos().getName();
    // A set that cannot be read throws out of loadHrtf, and the one in use has to survive it.
    EXPECT_THROW (pan.loadHrtf (fixture ("no_such_set")), olv::Exception);
    EXPECT_EQ (pan.getHrtfInfos().getName(), before);
}

//==============================================================================
struct Exposed : BinauralPanningDirect
{
    Exposed() : BinauralPanningDirect (1, 2) {}
    // Opens the inherited receiver to the test, which has to attach its listener there.
    PanOSCReceiver& receiver() { return oscReceiver; }
};

struct Console : olv::MaxConsoleNotifier::Listener
{
    void consoleTextPosted (olv::MaxConsoleNotifier&, int& level, const olv::String& text) override
    {
        // The text may arrive from the loading thread while the test reads the list, so each
        // access to posted holds this mutex.
        std::lock_guard<std::mutex> lock (mutex);
        posted.push_back ({ level, text });
    }
    // Waits up to 2000 times 10 ms, about 20 s, for the n-th message and returns false after that
    // instead of hanging. The inner scope gives the lock back before the sleep; held through it,
    // it would keep the callback from posting.
    bool waitFor (std::size_t n)
    {
        for (int k = 0; k < 2000; ++k)
        {
            {
                std::lock_guard<std::mutex> lock (mutex);
                if (posted.size() >= n)
                    return true;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return false;
    }
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> posted;
};

void runHostBlock (Pan& pan)
{
    // One input and two outputs of 64 samples, to match the panner and block size of the test
    // below. A posted bundle is taken up by such a block, so messages have no effect until this
    // runs.
    std::vector<double> in (64, 0.0), l (64, 0.0), r (64, 0.0);
    double* ins[] = { in.data() };
    double* outs[] = { l.data(), r.data() };
    pan.processWithFlags (outs, ins, 64, 0, 0, 0);
}

TEST (BinauralDirect, HrtfMessageLoadsOffTheBlocksThread)
{
    Exposed pan;
    pan.setSampleRateAndBufferSize (44100.0f, 64, true);
    Console console;
    // Attached before anything is posted, so that no console message can be missed.
    pan.receiver().addListener (&console);
    const olv::String before = pan.getHrtfInfos().getName();

    // A legacy BiquadCells set of the loader tests (a SOFA file read on the
    // long-lived loader thread leaves the TLS library's thread state to the
    // leak checker at exit).
    const std::string legacy = std::string (ORVEL_SOURCE_DIR) + "/tests/vort/hrtf/fixtures/iir_ok.hrtf";
    // Reading the file directly gives the counts to expect, without writing them into the test.
    const Hrtf reference (legacy);
    const unsigned sections = reference.getNumCoefficients() / 6, points = reference.getNumPoints();
    // The new set must differ in size from the built-in one, or its arrival could not be told from
    // no change at all.
    ASSERT_NE (points, pan.getHrtf()->getNumPoints());

    // A load inside the block would be refused by the set itself, so a set
    // that arrives was read elsewhere.
    olv::OSCBundle bundle;
    bundle.addMessage (olv::OSCMessage::fromText ("/hrtf '" + legacy + "'"));
    pan.postToPendingBundle (bundle);
    runHostBlock (pan);
    // The message is the signal that the load is over; the set may be inspected only after it.
    ASSERT_TRUE (console.waitFor (1));
    {
        std::lock_guard<std::mutex> lock (console.mutex);
        // Level 0 marks a plain notice; the failed load below is posted with level 2.
        EXPECT_EQ (console.posted[0].first, 0);
        EXPECT_EQ (console.posted[0].second, "hrtf loaded from: \"" + legacy + "\"");
    }
    EXPECT_EQ (pan.getHrtfInfos().getName(), legacy);
    EXPECT_EQ (pan.getVoice (0).left.getCascade().getNumSections(), sections);
    EXPECT_EQ (pan.getHrtf()->getNumPoints(), points);
    // One more block, so that the newly installed set is also rendered once.
    runHostBlock (pan);

    // A failure is posted as an error; the set stays.
    olv::OSCBundle missing;
    missing.addMessage (olv::OSCMessage::fromText ("/load 'nothing.txt'")); // no loader takes it
    pan.postToPendingBundle (missing);
    runHostBlock (pan);
    ASSERT_TRUE (console.waitFor (2));
    {
        std::lock_guard<std::mutex> lock (console.mutex);
        EXPECT_EQ (console.posted[1].first, 2);
        EXPECT_EQ (console.posted[1].second, "error loading hrtf from: \"nothing.txt\"");
    }
    EXPECT_EQ (pan.getHrtfInfos().getName(), legacy);
    // console is declared after pan and is destroyed first, so it has to be detached here or the
    // receiver would keep a pointer to a dead listener.
    pan.receiver().removeListener (&console);
    EXPECT_NE (before, legacy);
}

//==============================================================================
// process against cleared outputs and processAccumulate, every subtype.

struct FormCase { const char* name; Pan::SubType subType; unsigned sources; float factor; };

class BinauralForms : public ::testing::TestWithParam<FormCase> {};

TEST_P (BinauralForms, ProcessIsClearedOutputsPlusAccumulate)
{
    const auto& c = GetParam();
    // Each form needs a panner of its own, since filters, delays and ramps keep state between
    // blocks. Both are built by the same steps so that they start alike.
    auto make = [&] {
        std::unique_ptr<Pan> pan (Pan::createPanner (c.sources, 2, Pan::binaural, c.subType));
        pan->setSampleRateAndBufferSize (44100.0f, 128, true);
        // Spreads the sources from left to right: x is -0.5, 0.1 and 0.7 for the first three.
        for (unsigned i = 0; i < c.sources; ++i)
            pan->setSourcePosition (i, olv::Point3 (0.6f * (float) i - 0.5f, 0.8f, 0.1f * (float) i), false);
        return pan;
    };
    auto a = make(), b = make();
    bintest::Buffers x (c.sources, 2, 1024), y (c.sources, 2, 1024);
    std::mt19937 gen (11);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    for (unsigned i = 0; i < c.sources; ++i)
        for (std::size_t n = 0; n < 1024; ++n)
            x.in[i][n] = y.in[i][n] = d (gen);
    for (auto& ch : x.out)
        std::fill (ch.begin(), ch.end(), 5.0f); // process must overwrite
    bintest::runBlocks (x, 128, [&] (float** o, float** i, unsigned n) { a->process (o, i, n); });
    // Accumulating adds to what is there, so y.out has to start at zero for the comparison to
    // hold.
    bintest::runBlocks (y, 128, [&] (float** o, float** i, unsigned n) { b->processAccumulate (o, i, n); });
    for (unsigned ch = 0; ch < 2; ++ch)
    {
        EXPECT_GT (bintest::maxAbs (y.out[ch]), 1e-3);
        // Exact equality leaves no room for rounding: both forms must do the same arithmetic in
        // the same order, with the factor applied last.
        for (std::size_t n = 0; n < 1024; ++n)
            ASSERT_EQ (x.out[ch][n], y.out[ch][n] * c.factor) << "channel " << ch << " sample " << n;
    }
}

// Only the direct rows have a factor other than 1. Each subtype runs with one source and with
// three, to cover a path of its own for a single source; iacc starts at two, because the factory
// answers one input with a null panner, which would fail the level check.
const FormCase formCases[] = {
    { "direct_1", Pan::direct, 1, kHalfSqrt2 },
    { "direct_3", Pan::direct, 3, kHalfSqrt2 },
    { "itd_1", Pan::early, 1, 1.0f },
    { "itd_3", Pan::early, 3, 1.0f },
    { "iacc_2", Pan::diffuse, 2, 1.0f },
    { "iacc_3", Pan::diffuse, 3, 1.0f },
    { "nearfield_1", Pan::nearfield, 1, 1.0f },
    { "nearfield_3", Pan::nearfield, 3, 1.0f },
    { "sphericalhead_1", Pan::sphericalheadmodel, 1, 1.0f },
    { "sphericalhead_3", Pan::sphericalheadmodel, 3, 1.0f },
    { "snowman_1", Pan::snowmanmodel, 1, 1.0f },
    { "snowman_3", Pan::snowmanmodel, 3, 1.0f },
    { "continuous_1", Pan::continuous, 1, 1.0f },
    { "continuous_3", Pan::continuous, 3, 1.0f },
};
INSTANTIATE_TEST_SUITE_P (BinauralDirect, BinauralForms, ::testing::ValuesIn (formCases),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
