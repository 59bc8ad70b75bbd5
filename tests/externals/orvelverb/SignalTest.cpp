// The signal side of orvelverb~: assistance, dsp64, perform with mute and
// bypass, clear, the first block, and the external run by the maxhost command.

#include "OrvelVerbFixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// The largest magnitude in [from, to), with to cut to the length of x. An empty range gives 0.0,
// the same as silence. A NaN sample leaves p as it was, so finiteness needs its own test with
// std::isfinite.
double peak (const std::vector<double>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    double p = 0.0;
    for (size_t i = from; i < x.size() && i < to; ++i)
        p = std::max (p, std::fabs (x[i]));
    return p;
}

std::vector<double> impulse (size_t n)
{
    std::vector<double> x (n, 0.0);
    // n must be at least 1, because the first sample is written without a check.
    x[0] = 1.0;
    return x;
}

std::vector<double> noise (size_t n, unsigned seed)
{
    std::vector<double> x (n);
    unsigned s = seed;
    for (double& v : x)
    {
        s = s * 1664525u + 1013904223u;
        // With a 32-bit unsigned, s >> 8 leaves 24 bits, 0 to 16777215, which map to [-1, 1). Seed
        // 1 gives s = 1015568748, then 3967065, then about -0.527. The results are exact at single
        // precision, so the float casts in the bypass test lose nothing of the input.
        v = (static_cast<double> (s >> 8) / 16777216.0) * 2.0 - 1.0;
    }
    return x;
}
} // namespace

class OrvelVerbSignal : public OrvelVerbHostTest
{
};

TEST_F (OrvelVerbSignal, AssistTextsAndOutlets)
{
    t_orvelverb* x = make ("orvelverb~ @numsources 3 @numspeakers 2 @numinternals 4");
    ASSERT_EQ (maxhost::getOutletCount (ob (x)), 3);
    struct Case
    {
        long io, index;
        const char* text;
    };
    // io 1 asks for an inlet and 2 for an outlet; 3 is neither and gets an empty text. Indices
    // count from 0 but the texts from 1. Outlet index 2 equals the number of loudspeakers, which
    // makes it the dump outlet.
    const Case cases[] = {
        { 1, 0, "source #1" },  { 1, 2, "source #3" },   { 2, 0, "speaker #1" },
        { 2, 1, "speaker #2" }, { 2, 2, "dumpout" },     { 3, 0, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ (maxhost::test::assist (ob (x), c.io, c.index), c.text) << c.io << " " << c.index;
}

TEST_F (OrvelVerbSignal, TheFirstBlockCarriesTheDirectSound)
{
    // One source at 0 degrees, eight loudspeakers (the second at 0 degrees):
    // the impulse leaves loudspeaker 2 at once with sqrt(1/8), the direct
    // gain over the eight internal channels, and nowhere else.
    t_orvelverb* x = make ("orvelverb~ @numsources 1 @numspeakers 8 @numinternals 8");
    maxhost::test::setSignalInput (ob (x), 0, impulse (64));
    for (long o = 0; o < 8; ++o)
        maxhost::test::captureSignal (ob (x), o);
    ASSERT_TRUE (maxhost::test::run (64));
    // Outlets count from 0, so outlet 1 is loudspeaker 2; the loop below leaves it out for the
    // same reason.
    const std::vector<double> out2 = maxhost::test::capturedSignal (ob (x), 1);
    ASSERT_EQ (out2.size(), 64u);
    EXPECT_NEAR (out2[0], std::sqrt (1.0 / 8.0), 1e-4);
    for (long o : { 0L, 2L, 3L, 4L, 5L, 6L, 7L })
        EXPECT_LT (std::fabs (maxhost::test::capturedSignal (ob (x), o)[0]), 1e-6) << o;
}

TEST_F (OrvelVerbSignal, MuteSilencesAndBypassCopies)
{
    t_orvelverb* x = make ("orvelverb~ @numsources 2 @numspeakers 3 @numinternals 4");
    const std::vector<double> in0 = noise (512, 1), in1 = noise (512, 2);
    maxhost::test::setSignalInput (ob (x), 0, in0);
    maxhost::test::setSignalInput (ob (x), 1, in1);
    for (long o = 0; o < 3; ++o)
        maxhost::test::captureSignal (ob (x), o);
    send (x, "mute 1");
    ASSERT_TRUE (maxhost::test::run (512));
    for (long o = 0; o < 3; ++o)
        EXPECT_EQ (peak (maxhost::test::capturedSignal (ob (x), o)), 0.0) << o;

    // The second half starts from a new object that is not muted, so bypass is tested alone. The
    // inputs and captures are set again for that object.
    maxhost::test::reset();
    x = make ("orvelverb~ @numsources 2 @numspeakers 3 @numinternals 4 @bypass 1");
    maxhost::test::setSignalInput (ob (x), 0, in0);
    maxhost::test::setSignalInput (ob (x), 1, in1);
    for (long o = 0; o < 3; ++o)
        maxhost::test::captureSignal (ob (x), o);
    ASSERT_TRUE (maxhost::test::run (512));
    const auto out0 = maxhost::test::capturedSignal (ob (x), 0), out1 = maxhost::test::capturedSignal (ob (x), 1);
    ASSERT_EQ (out0.size(), 512u);
    for (size_t i = 0; i < 512; ++i)
    {
        EXPECT_FLOAT_EQ (static_cast<float> (out0[i]), static_cast<float> (in0[i]));
        EXPECT_FLOAT_EQ (static_cast<float> (out1[i]), static_cast<float> (in1[i]));
    }
    // Bypass copies source i to loudspeaker i. Two sources fill outlets 0 and 1; the third outlet
    // has no source of its own and must stay at exactly 0.
    EXPECT_EQ (peak (maxhost::test::capturedSignal (ob (x), 2)), 0.0);

    // With the older records gone, the first post is the answer to postdspstatus.
    maxhost::test::clearRecords();
    send (x, "postdspstatus");
    EXPECT_EQ (posts().at (0), "dsp processing is bypassed");
}

TEST_F (OrvelVerbSignal, EveryDsp64ReconfiguresTheEngine)
{
    t_orvelverb* x = make ("orvelverb~ @numsources 1 @numspeakers 2 @numinternals 4");
    maxhost::setSampleRate (48000);
    maxhost::setVectorSize (256);
    maxhost::test::captureSignal (ob (x), 0);
    maxhost::test::setSignalInput (ob (x), 0, impulse (256));
    ASSERT_TRUE (maxhost::test::run (48000 / 2));
    EXPECT_EQ (engine (x).getSampleRate(), 48000.0f);
    EXPECT_EQ (engine (x).getBufferSize(), 256u);
    const auto first = maxhost::test::capturedSignal (ob (x), 0);
    EXPECT_GT (peak (first, first.size() - 256), 0.0); // the tail still rings
    // A second dsp64 with the same rate and size is forced: the state is cleared.
    maxhost::stopChain();
    ASSERT_TRUE (maxhost::startChain());
    maxhost::test::captureSignal (ob (x), 0);
    ASSERT_TRUE (maxhost::test::run (256));
    const auto second = maxhost::test::capturedSignal (ob (x), 0);
    // The subtraction below is unsigned. With fewer than 256 samples it would wrap to a huge
    // start, peak would visit nothing and return 0.0, and the silence check would pass without
    // reading a sample.
    ASSERT_GE (second.size(), 256u);
    // The comparison is exact, since no new impulse is set and whatever the first run left in the
    // engine would show here.
    EXPECT_EQ (peak (second, second.size() - 256), 0.0);
    EXPECT_EQ (engine (x).getSampleRate(), 48000.0f);
}

TEST_F (OrvelVerbSignal, ClearSilencesTheTailAtOnce)
{
    // A decay time of 5 s keeps the tail above 1e-4 after the 11025 samples that run before clear.
    // Without an audible tail, the silence afterwards would prove nothing.
    t_orvelverb* x = make ("orvelverb~ @numsources 1 @numspeakers 2 @numinternals 8 @tr0 5");
    maxhost::test::setSignalInput (ob (x), 0, impulse (64));
    maxhost::test::captureSignal (ob (x), 0);
    ASSERT_TRUE (maxhost::test::run (44100 / 4));
    const auto before = maxhost::test::capturedSignal (ob (x), 0);
    EXPECT_GT (peak (before, before.size() - 64), 1e-4);
    send (x, "clear");
    ASSERT_TRUE (maxhost::test::run (64));
    const auto after = maxhost::test::capturedSignal (ob (x), 0);
    // Only the last 64 samples belong to the run after clear, so the peak is taken from there.
    EXPECT_EQ (peak (after, after.size() - 64), 0.0);
}

TEST_F (OrvelVerbSignal, MessagesWhileTheAudioRunsKeepTheOutputFinite)
{
    // Setters, layout changes and clears from the main thread meet running
    // blocks; every block stays finite and nothing is posted.
    t_orvelverb* x = make ("orvelverb~ @numsources 2 @numspeakers 4 @numinternals 8");
    maxhost::test::setSignalInput (ob (x), 0, noise (44100, 3));
    maxhost::test::setSignalInput (ob (x), 1, noise (44100, 4));
    for (long o = 0; o < 4; ++o)
        maxhost::test::captureSignal (ob (x), o);
    const char* const messages[] = {
        "tr0 3", "early 1 2 3 4 300 6000", "speaker 2 azim 60", "reverb start 150", "cluster start 60",
        "source 1 aed 30 0 2", "speakers ad 0 1 90 1 180 1 -90 1", "early_width 90", "modaldensity 2",
        "clear", "direct -6 0 0 0 250 4000", "air 1", "infinite 1", "infinite 0", "reset",
    };
    // The 15 messages are sent 20 times, 300 in all, while the blocks run. Within a round infinite
    // 1 is followed by infinite 0, so the endless tail is switched off again before the next
    // round.
    ASSERT_TRUE (maxhost::test::runWhileSending (44100 / 2, [&] {
        for (int round = 0; round < 20; ++round)
            for (const char* m : messages)
                send (x, m);
    }));
    // gtest evaluates the streamed text only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE (errors().empty()) << errors().front();
    for (long o = 0; o < 4; ++o)
    {
        const auto out = maxhost::test::capturedSignal (ob (x), o);
        ASSERT_FALSE (out.empty());
        for (double v : out)
            ASSERT_TRUE (std::isfinite (v)) << o;
    }
}

TEST_F (OrvelVerbSignal, PostdspstatePostsTheEngineStatus)
{
    t_orvelverb* x = make();
    send (x, "postdspstate");
    const auto lines = engine (x).getStatusText();
    // An empty status would equal an empty list of posts, so that case is ruled out first.
    ASSERT_FALSE (lines.empty());
    EXPECT_EQ (posts(), std::vector<std::string> (lines.begin(), lines.end()));
}

TEST_F (OrvelVerbSignal, TheExternalRendersThroughTheMaxhostCommand)
{
    // The process id keeps test processes that run at the same time in separate folders.
    const fs::path folder = fs::temp_directory_path() / ("orvelverb-render-" + std::to_string (::getpid()));
    fs::create_directories (folder);
    const fs::path patch = folder / "impulse.patch";
    const fs::path wav = folder / "out.wav";
    {
        // The inner scope closes the stream at its end, so the whole patch is written out before
        // the command reads it.
        std::ofstream p (patch);
        p << "obj c click~\n"
          << "obj r orvelverb~ @numsources 1 @numspeakers 8 @numinternals 8\n"
          << "obj w writewav~ " << wav.string() << " 8\n"
          << "connect c 0 r 0\n";
        for (int o = 0; o < 8; ++o)
            p << "connect r " << o << " w " << o << "\n";
        p << "dsp 0.5\n";
    }
    // ORVEL_EXTERNALS_DIR_DEFINE stands between string literals and must be one itself, because
    // the compiler joins them into a single literal.
    const std::string command = std::string (MAXHOST_COMMAND) + " --sr 48000 --vs 64 --path " ORVEL_EXTERNALS_DIR_DEFINE
                                + " " + patch.string() + " 2>&1";
    ASSERT_EQ (std::system (command.c_str()), 0) << command;
    ASSERT_TRUE (fs::exists (wav));
    // Read back with numpy: 8 channels, finite, not silent, the direct sound on loudspeaker 2 at sample 0.
    const std::string check = "/usr/bin/python3 -c \"import sys, numpy as np, scipy.io.wavfile as w; "
                              "r, x = w.read(sys.argv[1]); "
                              "ok = r == 48000 and x.shape[1] == 8 and np.isfinite(x).all() and np.abs(x).max() > 0 "
                              "and abs(x[0, 1] - np.sqrt(1 / 8)) < 1e-4; sys.exit(0 if ok else 1)\" "
                              + wav.string();
    // The script exits with 0 only when all its conditions hold. An interpreter or module that
    // cannot be loaded also gives another status and fails the test.
    EXPECT_EQ (std::system (check.c_str()), 0);
    std::error_code ignored;
    fs::remove_all (folder, ignored);
}
