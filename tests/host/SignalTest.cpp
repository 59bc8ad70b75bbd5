// The signal chain: order, connection counts, summing, buffers, the audio
// thread and dsp64 again after a new rate or vector size.

#include "HostFixture.h"

#include <cmath>
#include <map>
#include <sstream>

// Tests the signal chain inside the test process: the order of objects, the summing of cords,
// buffer sharing, restarts and messages during a run. A test makes objects from box text, connects
// them, asks for captures or feeds test input, and then runs a number of samples. The evidence is
// the captured outlets and the line that hostsig~ posts on "report". Captures have to be requested
// before the run whose samples they should hold.
class HostSignal : public HostTest
{
protected:
    /** The fields of hostsig~'s "report" line, by name. */
    std::map<std::string, std::string> report (t_object* s)
    {
        // Old lines are dropped first, so that the last post read below can only be the answer to
        // this message.
        maxhost::test::clearRecords();
        maxhost::sendText (s, 0, "report");
        std::istringstream in (lastPost (s));
        std::map<std::string, std::string> out;
        std::string key, value;
        // Reads the line as pairs of words, so "sr 44100 vs 64" fills two entries. A field that is
        // not there reads as an empty string in the callers, which fails their comparison.
        while (in >> key >> value)
            out[key] = value;
        return out;
    }
};

TEST_F (HostSignal, CountsAreCordsPerInletThenPerOutlet)
{
    t_object* a = make ("sig~ 1");
    t_object* b = make ("sig~ 2");
    t_object* s = make ("hostsig~ 2 3");
    t_object* sink = make ("hostsig~ 1 0");
    ASSERT_TRUE (maxhost::connect (a, 0, s, 1));
    ASSERT_TRUE (maxhost::connect (b, 0, s, 1));
    ASSERT_TRUE (maxhost::connect (s, 2, sink, 0));
    // The same cord is made twice on purpose: each one counts, which gives the final 2 in the
    // counts.
    ASSERT_TRUE (maxhost::connect (s, 2, sink, 0));
    ASSERT_TRUE (maxhost::test::run (64));
    auto r = report (s);
    // Two inlets, then three outlets: inlet 0 has no cord, inlet 1 has two, outlets 0 and 1 have
    // none and outlet 2 has two.
    EXPECT_EQ (r["counts"], "0,2,0,0,2");
    EXPECT_EQ (r["sr"], "44100");
    EXPECT_EQ (r["vs"], "64");
    EXPECT_EQ (r["thread"], "audio");
    EXPECT_EQ (r["nulls"], "0");
}

// The expected values rest on hostsig~ giving inlet 0 times 1 at outlet 0 and inlet 1 times 2 at
// outlet 1. The numbers are exact in binary, so no tolerance is needed.
TEST_F (HostSignal, SourcesRunFirstAndFanInIsSummed)
{
    // Created receiver first, so creation order alone would run it too early.
    t_object* s = make ("hostsig~ 2 2");
    t_object* a = make ("sig~ 0.25");
    t_object* b = make ("sig~ 0.5");
    ASSERT_TRUE (maxhost::connect (a, 0, s, 0));
    ASSERT_TRUE (maxhost::connect (b, 0, s, 0));
    maxhost::test::captureSignal (s, 0);
    maxhost::test::captureSignal (s, 1);
    ASSERT_TRUE (maxhost::test::run (128));
    const auto out0 = maxhost::test::capturedSignal (s, 0);
    const auto out1 = maxhost::test::capturedSignal (s, 1);
    ASSERT_EQ (out0.size(), 128u);
    ASSERT_EQ (out1.size(), 128u);
    for (size_t k = 0; k < 128; ++k)
    {
        ASSERT_EQ (out0[k], 0.75) << k;  // 1 x (0.25 + 0.5), in the same vector
        ASSERT_EQ (out1[k], 0.0) << k;   // 2 x the unconnected inlet's zeros
    }
}

// An inlet is its sources added in cord order on zero, then its test input,
// at every vector size (the host adds several samples at a time): so a lone
// -0 arrives as +0, and three sources give ((0 + a) + b) + c exactly.
TEST_F (HostSignal, InletSumsStartFromZeroAtEveryVectorSize)
{
    // Sizes such as 1, 3, 7 and 13 leave samples over when several are added at a time, so the
    // leftover part of the sum is tested as well.
    for (long vs : { 1L, 2L, 3L, 4L, 7L, 13L, 64L })
    {
        SCOPED_TRACE (vs);
        ASSERT_TRUE (maxhost::setVectorSize (vs));
        // Only a sum that starts from +0 turns this into +0; copying a lone source straight to the
        // inlet would keep the minus sign.
        t_object* minusZero = make ("sig~ -0.");
        t_object* a = make ("sig~ 0.1");
        t_object* b = make ("sig~ 0.2");
        t_object* c = make ("sig~ 1e-17");
        t_object* lone = make ("hostsig~ 1 1");
        t_object* three = make ("hostsig~ 1 1");
        t_object* fed = make ("hostsig~ 1 1");
        // A varying source first and last in a sum: each sample its own.
        t_object* rampFirst = make ("hostsig~ 1 1");
        t_object* rampLast = make ("hostsig~ 1 1");
        ASSERT_TRUE (maxhost::connect (minusZero, 0, lone, 0));
        for (t_object* src : { a, b, c })
            ASSERT_TRUE (maxhost::connect (src, 0, three, 0));
        ASSERT_TRUE (maxhost::connect (a, 0, fed, 0));
        ASSERT_TRUE (maxhost::connect (fed, 0, rampFirst, 0));
        ASSERT_TRUE (maxhost::connect (b, 0, rampFirst, 0));
        ASSERT_TRUE (maxhost::connect (b, 0, rampLast, 0));
        ASSERT_TRUE (maxhost::connect (fed, 0, rampLast, 0));
        std::vector<double> ramp;
        // Three vectors of input that changes from sample to sample: -0, 0.3, -0, 0.9 and so on. A
        // sample added at the wrong place in the vector would show.
        for (long k = 0; k < 3 * vs; ++k)
            ramp.push_back (k % 2 == 0 ? -0.0 : 0.3 * static_cast<double> (k));
        maxhost::test::setSignalInput (fed, 0, ramp);
        for (t_object* x : { lone, three, fed, rampFirst, rampLast })
            maxhost::test::captureSignal (x, 0);
        ASSERT_TRUE (maxhost::test::run (3 * vs));
        const auto outLone = maxhost::test::capturedSignal (lone, 0);
        const auto outThree = maxhost::test::capturedSignal (three, 0);
        const auto outFed = maxhost::test::capturedSignal (fed, 0);
        const auto outRampFirst = maxhost::test::capturedSignal (rampFirst, 0);
        const auto outRampLast = maxhost::test::capturedSignal (rampLast, 0);
        ASSERT_EQ (outLone.size(), static_cast<size_t> (3 * vs));
        ASSERT_EQ (outThree.size(), outLone.size());
        ASSERT_EQ (outFed.size(), outLone.size());
        ASSERT_EQ (outRampFirst.size(), outLone.size());
        ASSERT_EQ (outRampLast.size(), outLone.size());
        // volatile keeps the compiler from working out the sums beforehand, so they are done at
        // run time like those of the host.
        volatile double zero = 0.0, x = 0.1, y = 0.2, z = 1e-17;
        const double sum = ((zero + x) + y) + z; // not 0.1 + (0.2 + 1e-17)
        for (size_t k = 0; k < outLone.size(); ++k)
        {
            ASSERT_EQ (outLone[k], 0.0) << k;
            // -0.0 compares equal to 0.0, so the line above cannot tell them apart and the sign
            // needs its own check.
            ASSERT_FALSE (std::signbit (outLone[k])) << k;
            ASSERT_EQ (outThree[k], sum) << k;
            // The cord from a is added first and the test input last, each to the running sum.
            ASSERT_EQ (outFed[k], (zero + x) + ramp[k]) << k;
            ASSERT_EQ (outRampFirst[k], (zero + outFed[k]) + y) << k;
            ASSERT_EQ (outRampLast[k], (zero + y) + outFed[k]) << k;
        }
        // The objects, cords and captures of this round must not reach the next one. The new
        // vector size is set at the top of the loop, after this call.
        SetUp(); // a fresh host for the next size
    }
}

TEST_F (HostSignal, BuffersAreDistinctUnlessAliasingIsAsked)
{
    struct Case { const char* box; bool aliasing; const char* inplace; };
    const Case cases[] = {
        { "hostsig~ 3 2", false, "0" },
        { "hostsig~ 3 2", true, "2" },   // inlets 0 and 1 share outlets 0 and 1
        { "hostsig~ 3 2 1", true, "0" }, // Z_NO_INPLACE keeps every buffer its own
    };
    for (const Case& c : cases)
    {
        // Each case starts from an empty host, so the console echo is switched off again and the
        // aliasing mode set before the object is made.
        maxhost::test::reset();
        maxhost::test::setConsoleEcho (false);
        maxhost::setInPlaceAliasing (c.aliasing);
        t_object* s = make (c.box);
        std::vector<double> ramp (64);
        for (size_t k = 0; k < ramp.size(); ++k)
            ramp[k] = static_cast<double> (k);
        // Inlet 1 is fed because it is one of those that share a buffer with an outlet when
        // aliasing is on. Outlet 1 gives twice its input, so sample 5 must be 10.
        maxhost::test::setSignalInput (s, 1, ramp);
        maxhost::test::captureSignal (s, 1);
        ASSERT_TRUE (maxhost::test::run (64));
        auto r = report (s);
        EXPECT_EQ (r["inplace"], c.inplace) << c.box << " aliasing " << c.aliasing;
        // Stays 0 even when two inlets share a buffer with their outlets, so those wanted pairs
        // are not counted as overlap.
        EXPECT_EQ (r["overlap"], "0") << c.box;
        const auto out = maxhost::test::capturedSignal (s, 1);
        ASSERT_EQ (out.size(), 64u);
        for (size_t k = 0; k < out.size(); ++k)
            ASSERT_EQ (out[k], 2.0 * ramp[k]) << c.box << " at " << k; // input seen in both modes
    }
}

TEST_F (HostSignal, NewRateOrVectorSizeCallsDsp64Again)
{
    t_object* s = make ("hostsig~ 0 1");
    maxhost::test::captureSignal (s, 0);
    // Asks for one sample but runs a whole vector of 64, as the frame count further down shows.
    ASSERT_TRUE (maxhost::test::run (1));
    EXPECT_EQ (report (s)["dsp64"], "1");
    // The chain is still running after the run, so the new size reaches dsp64 at once: the next
    // report already says 2, with no further run.
    ASSERT_TRUE (maxhost::setVectorSize (4096));
    auto r = report (s);
    EXPECT_EQ (r["dsp64"], "2");
    EXPECT_EQ (r["vs"], "4096");
    ASSERT_TRUE (maxhost::setSampleRate (96000));
    r = report (s);
    EXPECT_EQ (r["dsp64"], "3");
    EXPECT_EQ (r["sr"], "96000");
    EXPECT_EQ (sys_getsr(), 96000.0);
    EXPECT_EQ (sys_getblksize(), 4096);
    ASSERT_TRUE (maxhost::test::run (4096));
    // The object goes on counting frames across the dsp64 calls: 64 from the first run and 4096
    // from this one.
    EXPECT_EQ (report (s)["frames"], std::to_string (64 + 4096));
    EXPECT_FALSE (maxhost::setVectorSize (4097));
    EXPECT_FALSE (maxhost::setVectorSize (0));
    EXPECT_FALSE (maxhost::setSampleRate (NAN));
    // The refused values have left the last good vector size in place.
    EXPECT_EQ (sys_getblksize(), 4096);
}

TEST_F (HostSignal, SignalLoopIsRefused)
{
    t_object* a = make ("hostsig~ 1 1");
    t_object* b = make ("hostsig~ 1 1");
    ASSERT_TRUE (maxhost::connect (a, 0, b, 0));
    ASSERT_TRUE (maxhost::connect (b, 0, a, 0));
    // Both cords were accepted; the loop is found only when the chain is to start, and the chain
    // then stays off.
    EXPECT_FALSE (maxhost::startChain());
    EXPECT_EQ (sys_getdspstate(), 0);
    ASSERT_EQ (errors().size(), 1u);
    EXPECT_NE (errors()[0].find ("signal loop"), std::string::npos);
}

TEST_F (HostSignal, ChainStateAndFreeWhileRunning)
{
    t_object* a = make ("sig~ 1");
    t_object* s = make ("hostsig~ 1 1");
    ASSERT_TRUE (maxhost::connect (a, 0, s, 0));
    maxhost::test::captureSignal (s, 0);
    EXPECT_EQ (sys_getdspstate(), 0);
    ASSERT_TRUE (maxhost::startChain());
    EXPECT_EQ (sys_getdspstate(), 1);
    ASSERT_TRUE (maxhost::test::run (64));
    object_free (a); // the chain stops, forgets the source and starts again
    EXPECT_EQ (sys_getdspstate(), 1);
    ASSERT_TRUE (maxhost::test::run (64));
    const auto out = maxhost::test::capturedSignal (s, 0);
    // The capture survives the restart and holds both runs, 64 samples from each.
    ASSERT_EQ (out.size(), 128u);
    // Sample 63 is the last one with the source connected and sample 64 the first without it,
    // where the inlet reads as zero.
    EXPECT_EQ (out[63], 1.0);
    EXPECT_EQ (out[64], 0.0);
    maxhost::stopChain();
    EXPECT_EQ (sys_getdspstate(), 0);
}

// The moment at which each message lands varies from run to run, so the samples are only checked
// to be whole numbers from 0 to 100.
TEST_F (HostSignal, MessagesWhileTheChainRuns)
{
    t_object* v = make ("sig~ 0");
    maxhost::test::captureSignal (v, 0);
    ASSERT_TRUE (maxhost::test::runWhileSending (64 * 200, [v] {
        for (int i = 1; i <= 100; ++i)
            maxhost::sendText (v, 0, std::to_string (i));
    }));
    const auto out = maxhost::test::capturedSignal (v, 0);
    ASSERT_EQ (out.size(), 64u * 200u);
    // Every vector holds one value set by a message (never a torn one).
    for (size_t k = 0; k < out.size(); ++k)
        ASSERT_TRUE (out[k] >= 0.0 && out[k] <= 100.0 && out[k] == std::floor (out[k])) << k;
    // One more vector after the last message, so that the final value, 100, must show even if the
    // sending outlasted the first run.
    ASSERT_TRUE (maxhost::test::run (64));
    EXPECT_EQ (maxhost::test::capturedSignal (v, 0).back(), 100.0);
}

TEST_F (HostSignal, BuiltinGenerators)
{
    t_object* c = make ("click~");
    t_object* n1 = make ("noise~ 5");
    t_object* n2 = make ("noise~ 5");
    t_object* n3 = make ("noise~ 6");
    for (t_object* x : { c, n1, n2, n3 })
        maxhost::test::captureSignal (x, 0);
    ASSERT_TRUE (maxhost::test::run (256));
    const auto click = maxhost::test::capturedSignal (c, 0);
    EXPECT_EQ (click[0], 1.0);
    // 256 samples are four vectors of 64, so this also shows that the click is not repeated at the
    // start of later vectors.
    for (size_t k = 1; k < click.size(); ++k)
        ASSERT_EQ (click[k], 0.0);
    const auto a = maxhost::test::capturedSignal (n1, 0);
    EXPECT_EQ (a, maxhost::test::capturedSignal (n2, 0)); // same seed, same noise
    EXPECT_NE (a, maxhost::test::capturedSignal (n3, 0));
    // The range is half open: -1 may occur, 1 may not.
    for (double v : a)
        ASSERT_TRUE (v >= -1.0 && v < 1.0);
}
