// The driver hands the audio thread runs of vectors up to the next point
// where another thread has work. A patch with timed messages, clocks armed
// on the main and on the audio thread, a clock that re-arms itself, queue
// elements and deferred work renders the same file and the same console as
// a run forced to one vector per hand-off, and its clocks and messages land
// on the vectors that the times give.

#include "platform/maxhost/HostTest.h"
#include "platform/maxhost/tool/PatchRunner.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
/** handoffprobe~: one signal inlet and outlet (a copy). When its input
    changes, the perform routine arms the clock 2 ms ahead (audio thread).
    "arm MS" arms it from the main thread; "defer" queues low work. The clock
    posts the chain frame, sets the queue element and re-arms itself every
    7 ms while it has rounds left ("rounds N"). */
struct Probe
{
    t_pxobject ob;
    void* clock;
    void* qelem;
    double last;
    long rounds;
};

t_class* probeClass = nullptr;

long long frame()
{
    return maxhost::getChainFrames();
}

void probeTick (Probe* x)
{
    object_post (&x->ob.z_ob, "clock at %lld main %ld", frame(), systhread_ismainthread());
    qelem_set (x->qelem);
    if (x->rounds > 0)
    {
        --x->rounds;
        clock_fdelay (x->clock, 7.0);
    }
}

void probeQelem (Probe* x)
{
    object_post (&x->ob.z_ob, "qelem at %lld main %ld", frame(), systhread_ismainthread());
}

void probeDeferred (Probe* x, t_symbol*, long, t_atom*)
{
    object_post (&x->ob.z_ob, "deferred at %lld", frame());
}

void* probeNew (t_symbol*, long, t_atom*)
{
    auto* x = static_cast<Probe*> (object_alloc (probeClass));
    z_dsp_setup (&x->ob, 1);
    outlet_new (x, "signal");
    x->clock = clock_new (x, reinterpret_cast<method> (probeTick));
    x->qelem = qelem_new (x, reinterpret_cast<method> (probeQelem));
    x->last = 0.0;
    x->rounds = 0;
    return x;
}

void probeFree (Probe* x)
{
    z_dsp_free (&x->ob);
    object_free (x->clock);
    qelem_free (x->qelem);
}

void probePerform (t_object* ob, t_object*, double** ins, long, double** outs, long, long frames, long, void*)
{
    auto* x = reinterpret_cast<Probe*> (ob);
    for (long k = 0; k < frames; ++k)
        outs[0][k] = ins[0][k];
    if (ins[0][0] != x->last)
        clock_fdelay (x->clock, 2.0);
    x->last = ins[0][frames - 1];
}

void probeDsp64 (Probe* x, t_object* dsp64, short*, double, long, long)
{
    dsp_add64 (dsp64, &x->ob.z_ob, probePerform, 0, nullptr);
}

void probeArm (Probe* x, double ms)
{
    object_post (&x->ob.z_ob, "arm at %lld", frame());
    clock_fdelay (x->clock, ms);
}

void probeRounds (Probe* x, long n)
{
    x->rounds = n;
}

void probeDefer (Probe* x)
{
    defer_low (x, reinterpret_cast<method> (probeDeferred), nullptr, 0, nullptr);
}

void registerProbe()
{
    if (probeClass != nullptr)
        return;
    probeClass = class_new ("handoffprobe~", reinterpret_cast<method> (probeNew), reinterpret_cast<method> (probeFree),
                            sizeof (Probe), nullptr, A_GIMME, 0);
    class_addmethod (probeClass, reinterpret_cast<method> (probeDsp64), "dsp64", A_CANT, 0);
    class_addmethod (probeClass, reinterpret_cast<method> (probeArm), "arm", A_FLOAT, 0);
    class_addmethod (probeClass, reinterpret_cast<method> (probeRounds), "rounds", A_LONG, 0);
    class_addmethod (probeClass, reinterpret_cast<method> (probeDefer), "defer", 0);
    class_dspinit (probeClass);
    class_register (CLASS_BOX, probeClass);
}

std::string slurp (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Render
{
    bool ok = false;
    std::vector<std::string> console; ///< "CLASS: text"
    std::string file;                 ///< the WAV file's bytes
};

class DriverHandOff : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/driverhandoff-XXXXXX";
        ASSERT_NE (::mkdtemp (tmpl), nullptr);
        dir = tmpl;
    }

    void TearDown() override
    {
        maxhost::test::reset();
        std::system (("rm -rf '" + dir + "'").c_str());
    }

    /** Runs the patch at 48 kHz / 64 in this process, as maxhost does. */
    Render render (const std::string& patch, bool oneVector)
    {
        maxhost::test::reset();
        maxhost::test::setConsoleEcho (false);
        maxhost::registerBuiltinClasses();
        registerProbe();
        maxhost::setSampleRate (48000.0);
        maxhost::setVectorSize (64);
        maxhost::test::setOneVectorPerHandOff (oneVector);
        const std::string path = dir + "/test.patch";
        std::ofstream (path) << patch;
        maxhost::setPatchFolder (dir);
        Render r;
        maxhost::PatchRunner runner;
        r.ok = runner.run (path);
        maxhost::freeAllObjects();
        for (const auto& line : maxhost::test::console())
            r.console.push_back (line.className + ": " + line.text);
        r.file = slurp (dir + "/out.wav");
        std::remove ((dir + "/out.wav").c_str());
        return r;
    }

    std::string dir;
};
} // namespace

TEST_F (DriverHandOff, RunsOfVectorsMatchOneVectorPerHandOff)
{
    const std::string patch = "obj s sig~ 0\n"
                              "obj h handoffprobe~\n"
                              "obj w writewav~ " + dir + "/out.wav 2\n"
                              "connect s 0 h 0\n"
                              "connect h 0 w 0\n"
                              "connect s 0 w 1\n"
                              "at 0.001 s 0.5\n"            // frame 48: the vector at 64
                              "at 0.0101 h arm 3.3\n"       // frame 484.8: the vector at 512
                              "at 0.02 h rounds 3\n"
                              "at 0.02 s 0.25\n"            // frame 960: the vector at 960
                              "at 0.05 h defer\n"
                              "at 0.1 h arm 0\n"            // due at once: fires after that vector
                              "dsp 0.15\n"
                              "send h defer\n"
                              "at 0.2 s -1\n"
                              "dsp 0.1\n";
    const Render batched = render (patch, false);
    const Render single = render (patch, true);
    ASSERT_TRUE (batched.ok);
    ASSERT_TRUE (single.ok);
    EXPECT_EQ (batched.console, single.console);
    ASSERT_FALSE (batched.file.empty());
    EXPECT_TRUE (batched.file == single.file) << "the two renders wrote other files";

    // Messages go before the first vector that starts at or after their
    // time; the scheduler time is the end of the last vector, so a clock
    // armed for T ms fires after the first vector ending at or past T x 48
    // frames; queued work runs after the vector in which it was queued.
    const char* const lines[] = {
        "handoffprobe~: clock at 192 main 0",  // perform at 64 (0.5 arrives): 64 + 96 = 160 -> 192
        "handoffprobe~: arm at 512",           // 0.0101 s = 484.8 frames -> the vector at 512
        "handoffprobe~: clock at 704 main 0",  // 512 + 3.3 x 48 = 670.4 -> 704
        "handoffprobe~: qelem at 704 main 1",
        "handoffprobe~: clock at 1088 main 0", // perform at 960 (0.25): 960 + 96 = 1056 -> 1088
        "handoffprobe~: clock at 1472 main 0", // re-armed for 7 ms: 1088 + 336 = 1424 -> 1472
        "handoffprobe~: clock at 1856 main 0", // 1472 + 336 = 1808 -> 1856
        "handoffprobe~: clock at 2240 main 0", // 1856 + 336 = 2192 -> 2240, the last round
        "handoffprobe~: deferred at 2496",     // 0.05 s = 2400 -> queued before the vector at 2432
        "handoffprobe~: arm at 4800",
        "handoffprobe~: clock at 4864 main 0", // due at once: after the vector 4800..4864
        "handoffprobe~: deferred at 7232",     // after the first dsp: 0.15 s in 113 vectors
        "handoffprobe~: clock at 9728 main 0", // perform at 9600 (-1): 9600 + 96 = 9696 -> 9728
    };
    std::vector<std::string> clockLines;
    for (const auto& l : batched.console)
        if (l.find (" at ") != std::string::npos && l.find ("qelem") == std::string::npos)
            clockLines.push_back (l);
    std::vector<std::string> expected (std::begin (lines), std::end (lines));
    expected.erase (std::remove_if (expected.begin(), expected.end(),
                                    [] (const std::string& l) { return l.find ("qelem") != std::string::npos; }),
                    expected.end());
    EXPECT_EQ (clockLines, expected);
    EXPECT_NE (std::find (batched.console.begin(), batched.console.end(), lines[3]), batched.console.end());

    // The file: channel 1 is sig~, which changes on the messages' vectors.
    SF_INFO info {};
    const std::string copy = dir + "/copy.wav";
    std::ofstream (copy, std::ios::binary) << batched.file;
    SNDFILE* f = sf_open (copy.c_str(), SFM_READ, &info);
    ASSERT_NE (f, nullptr);
    std::vector<float> samples (static_cast<size_t> (info.frames * info.channels));
    sf_readf_float (f, samples.data(), info.frames);
    sf_close (f);
    ASSERT_EQ (info.channels, 2);
    ASSERT_EQ (info.frames, 7232 + 4800);
    auto sig = [&] (size_t frameIndex) { return samples[2 * frameIndex + 1]; };
    EXPECT_EQ (sig (63), 0.0f);
    EXPECT_EQ (sig (64), 0.5f);
    EXPECT_EQ (sig (959), 0.5f);
    EXPECT_EQ (sig (960), 0.25f);
    EXPECT_EQ (sig (9599), 0.25f);
    EXPECT_EQ (sig (9600), -1.0f);
    EXPECT_EQ (samples[2 * 9600], -1.0f); // the probe's copy
}
