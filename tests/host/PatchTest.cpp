// The maxhost command: statements, errors with their line numbers, timing
// of "at" and "dsp", the built-in file objects.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// Runs the maxhost program as a child process on small patches and checks its exit code, its two
// output streams and the WAV files it writes. Each test gets its own temporary folder: run()
// writes the patch there, starts the program inside it with both streams sent to files, and
// slurp() reads them back into an Outcome. Names inside a patch are relative to that folder, which
// is why readWav() can find what writewav~ left there. Tests that need another command line build
// it themselves.
struct Outcome
{
    // The status of the shell line, so a failed cd shows up here as non-zero too; -1 if the shell
    // did not end by a normal exit.
    int exitCode;
    std::string out, err;
};

// A file that cannot be opened gives an empty string, the same as an empty file. Binary mode keeps
// the bytes as written.
std::string slurp (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class HostPatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/hostpatch-XXXXXX";
        ASSERT_NE (::mkdtemp (tmpl), nullptr);
        dir = tmpl;
    }

    void TearDown() override { std::system (("rm -rf '" + dir + "'").c_str()); }

    /** Writes the patch and runs maxhost on it in the test's folder. */
    Outcome run (const std::string& patch, const std::string& options = "")
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the program reads it.
        std::ofstream (dir + "/test.patch") << patch;
        // The options are left unquoted so that the shell splits "--sr 1000 --vs 4" into four
        // words. The patch is named without its folder, hence the "test.patch:" at the head of the
        // expected errors.
        const std::string cmd = "cd '" + dir + "' && '" MAXHOST_EXE "' --path '" HOST_TEST_EXTERNALS "' " + options
                                + " test.patch > out.txt 2> err.txt";
        // system() returns a wait status and not the exit code, so it has to go through the macros
        // below.
        const int status = std::system (cmd.c_str());
        return { WIFEXITED (status) ? WEXITSTATUS (status) : -1, slurp (dir + "/out.txt"), slurp (dir + "/err.txt") };
    }

    /** Reads a WAV file written by the run (interleaved samples). */
    std::vector<float> readWav (const std::string& name, SF_INFO& info)
    {
        // libsndfile expects the format field to be zero when it opens a file for reading.
        info = SF_INFO {};
        SNDFILE* f = sf_open ((dir + "/" + name).c_str(), SFM_READ, &info);
        if (f == nullptr)
            return {};
        // sf_readf_float counts frames, not samples, so the buffer needs frames times channels:
        // 960 stereo frames take 1920 floats.
        std::vector<float> v (static_cast<size_t> (info.frames * info.channels));
        sf_readf_float (f, v.data(), info.frames);
        sf_close (f);
        return v;
    }

    std::string dir;
};
} // namespace

// Each case runs a fresh process and looks for its error as a part of standard error, so a case
// may stop where text from the system follows, as "cannot load" does.
TEST_F (HostPatch, ErrorsNameTheLineAndExitNonZero)
{
    struct Case { const char* name; const char* patch; const char* error; };
    const Case cases[] = {
        { "unknown statement", "obj p print\nbogus 1\n", "test.patch:2: bad statement: bogus" },
        { "short obj", "# comment\n\nobj p\n", "test.patch:3: bad statement: obj ID CLASS ARGS..." },
        { "duplicate id", "obj p print\nobj p print\n", "test.patch:2: bad id: p is already used" },
        { "unknown id", "obj p print\nsend q bang\n", "test.patch:2: bad id: q" },
        { "bad inlet", "obj p print\nsend p 3 bang\n", "test.patch:2: bad index: no inlet 3" },
        { "bad outlet", "obj n noise~\nobj w writewav~ x.wav 1\nconnect n 1 w 0\n",
          "test.patch:3: bad index: noise~ has no outlet 1 (it has 1)" },
        { "signal into message inlet", "obj n noise~\nobj p print\nconnect n 0 p 0\n",
          "test.patch:3: bad index: signal outlet 0 of noise~ into message inlet 0 of print" },
        { "unknown class", "obj x nosuchclass~\n",
          "test.patch:1: unknown class nosuchclass~ (no nosuchclass~.so on the search path)" },
        { "missing file", "obj r readwav~ missing.wav\n", "test.patch:1: could not create readwav~ (new gave no object)" },
        { "load failure", "obj g hostloader.garbage\n", "test.patch:1: cannot load " HOST_TEST_EXTERNALS "/hostloader.garbage.so: " },
        { "no entry", "obj g hostloader.noentry\n", "test.patch:1: no entry point (main or ext_main) in " },
        { "no class registered", "obj g hostloader.wrongname\n", "test.patch:1: " HOST_TEST_EXTERNALS "/hostloader.wrongname.so registered no class hostloader.wrongname" },
        { "new gives NULL", "obj g hostloader.null\n", "test.patch:1: could not create hostloader.null (new gave no object)" },
        { "bare comma", "obj p print\nsend p a , b\n", "test.patch:2: bad statement: bare , or ;" },
        { "unterminated quote", "obj p print \"x\n", "test.patch:1: bad statement: unterminated quote" },
        { "past time", "obj p print\ndsp 0.5\nat 0.25 p bang\n", "test.patch:3: bad statement: time 0.25 s is in the past" },
        { "bad dsp", "dsp -1\n", "test.patch:1: bad statement: dsp SECONDS" },
        { "negative wait", "wait -0.5\n", "test.patch:1: bad statement: wait SECONDS" },
        { "wait without time", "wait\n", "test.patch:1: bad statement: wait SECONDS" },
        { "wait of a symbol", "obj p print\nwait soon\n", "test.patch:2: bad statement: wait SECONDS" },
        { "wait of two times", "wait 0 1\n", "test.patch:1: bad statement: wait SECONDS" },
    };
    for (const Case& c : cases)
    {
        // run() overwrites the patch and both output files, so nothing of the previous case
        // remains.
        const Outcome r = run (c.patch);
        EXPECT_EQ (r.exitCode, 1) << c.name;
        EXPECT_NE (r.err.find (c.error), std::string::npos) << c.name << "\n" << r.err;
    }
}

// A leading integer is the inlet only when more follows it: "5" alone is the message int 5, while
// "0 1 2" sends the list 1 2 to inlet 0. A leading float is never an inlet, so "1.5 2" stays a
// list.
TEST_F (HostPatch, SendParsesInletAndLeadingNumbers)
{
    const Outcome r = run ("obj p print P\n"
                       "send p bang\n"
                       "send p 5\n"
                       "send p 2.5\n"
                       "send p 0 1 2\n"
                       "send p 1.5 2\n"
                       "send p 0 foo 3 \"a b\"\n"
                       "send p set 0.1\n");
    EXPECT_EQ (r.exitCode, 0) << r.err;
    EXPECT_EQ (r.out, "P: bang\nP: int 5\nP: float 2.5\nP: list 1 2\nP: list 1.5 2\nP: foo 3 \"a b\"\nP: set 0.1\n");
}

// Records sig~ to a file, so the frame at which the value changes shows when each message ran. The
// message for 0.01 s is still waiting when the first dsp ends at frame 12, and the second dsp runs
// it.
TEST_F (HostPatch, AtRunsBeforeTheFirstVectorAtOrAfterItsTime)
{
    // 1000 Hz, 4 samples a vector: 0.01 s is frame 10, inside the vector that
    // starts at 8, so the change shows from frame 12. dsp 0.01 runs 3 vectors;
    // chain time goes on across dsp statements.
    const Outcome r = run ("obj s sig~\n"
                       "obj w writewav~ out.wav 1\n"
                       "obj p print\n"
                       "connect s 0 w 0\n"
                       "at 0.01 s 1\n"
                       "at 0.012 p second\n"
                       "at 0.004 p first\n"
                       "at 0.016 s 2\n"
                       "dsp 0.01\n"
                       "dsp 0.01\n",
                       "--sr 1000 --vs 4");
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_EQ (r.out, "print: first\nprint: second\n");
    SF_INFO info;
    const auto x = readWav ("out.wav", info);
    // Each dsp 0.01 asks for 10 frames and gets 3 whole vectors, 12 frames, so two of them write
    // 24.
    ASSERT_EQ (info.frames, 24);
    EXPECT_EQ (info.samplerate, 1000);
    EXPECT_EQ (info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // 0.016 s is frame 16, exactly the start of a vector, so the value 2 is heard from that frame
    // and not one vector later.
    for (size_t k = 0; k < x.size(); ++k)
        EXPECT_EQ (x[k], k < 12 ? 0.0f : k < 16 ? 1.0f : 2.0f) << k;
}

// The first dsp covers frames 0 to 11 and runs the messages at frames 4 and 8. Those at frame 20
// wait, and "middle" at frame 16, though added later, has to go in ahead of them. Equal times keep
// the order of their lines.
TEST_F (HostPatch, AtMessagesRunByTimeThenByLine)
{
    // 1000 Hz, 4-sample vectors. Lines out of time order, ties at one time,
    // and at lines after a dsp statement that fall among the waiting ones.
    const Outcome r = run ("obj p print\n"
                       "at 0.02 p late1\n"
                       "at 0.008 p tie1\n"
                       "at 0.004 p early\n"
                       "at 0.008 p tie2\n"
                       "at 0.02 p late2\n"
                       "dsp 0.01\n"
                       "at 0.02 p late3\n"
                       "at 0.016 p middle\n"
                       "dsp 0.02\n",
                       "--sr 1000 --vs 4");
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_EQ (r.out, "print: early\nprint: tie1\nprint: tie2\nprint: middle\nprint: late1\nprint: late2\n"
                      "print: late3\n");
}

TEST_F (HostPatch, ReadwavPlaysASoxFileThenSilence)
{
    // sox makes the reference: 2 channels, 48 kHz, 0.01 s of two sines.
    const std::string cmd = "sox -n -r 48000 -c 2 -b 32 -e floating-point '" + dir
                            + "/in.wav' synth 0.01 sine 1000 sine 300 2>/dev/null";
    // Without sox on the machine this fails the test; it does not skip it.
    ASSERT_EQ (std::system (cmd.c_str()), 0);
    SF_INFO in;
    const auto ref = readWav ("in.wav", in);
    ASSERT_EQ (in.frames, 480);
    const Outcome r = run ("obj r readwav~ in.wav\nobj w writewav~ out.wav 2\n"
                       "connect r 0 w 0\nconnect r 1 w 1\ndsp 0.02\n",
                       "--sr 48000");
    ASSERT_EQ (r.exitCode, 0) << r.err;
    SF_INFO out;
    const auto x = readWav ("out.wav", out);
    // 0.02 s at 48000 Hz is 960 frames, twice the length of the input, so the second half tests
    // what follows the end of the file.
    ASSERT_EQ (out.frames, 960);
    ASSERT_EQ (out.channels, 2);
    // k counts interleaved samples: the reference holds 480 x 2 = 960 of them, and from there on
    // silence is expected. Both files hold floats, so the comparison can be exact.
    for (size_t k = 0; k < x.size(); ++k)
        ASSERT_EQ (x[k], k < ref.size() ? ref[k] : 0.0f) << k;

    // The patch has no dsp statement, so the rate has to be checked when the object is created.
    const Outcome wrongRate = run ("obj r readwav~ in.wav\n", "--sr 44100");
    EXPECT_EQ (wrongRate.exitCode, 1);
    EXPECT_NE (wrongRate.err.find ("in.wav has a rate of 48000 Hz, the host runs at 44100 Hz"), std::string::npos) << wrongRate.err;
}

TEST_F (HostPatch, ConsoleGoesToStandardErrorWithPrefixes)
{
    const Outcome r = run ("obj p hostprobe\nsend p formats\nsend p nosuch\n");
    // A message the object does not know is reported on the console but does not fail the run,
    // unlike a send to an unknown id.
    EXPECT_EQ (r.exitCode, 0);
    EXPECT_NE (r.err.find ("hostprobe: new hostprobe with 0 atoms\n"), std::string::npos) << r.err;
    // 1099511627776 is 2 to the power 40, so it would not survive being cut to 32 bits.
    EXPECT_NE (r.err.find ("warning: hostprobe: long 1099511627776 float 0.5\n"), std::string::npos) << r.err;
    // The newline in front proves that a plain post starts its line without a prefix.
    EXPECT_NE (r.err.find ("\nplain post 3\n"), std::string::npos) << r.err;
    EXPECT_NE (r.err.find ("alert: alert text\n"), std::string::npos) << r.err;
    EXPECT_NE (r.err.find ("error: hostprobe: hostprobe: no method for message \"nosuch\"\n"), std::string::npos) << r.err;
}

TEST_F (HostPatch, PatchThatIsNoRegularFileFails)
{
    // A FIFO with no writer would block the open for ever: the run is bounded
    // by timeout(1) so that a regression fails instead of hanging.
    ASSERT_EQ (::mkfifo ((dir + "/fifo.patch").c_str(), 0600), 0);
    ASSERT_EQ (::mkdir ((dir + "/folder.patch").c_str(), 0700), 0);
    struct Case { const char* patch; const char* error; };
    const Case cases[] = {
        { "folder.patch", "folder.patch: is a folder\n" },
        { "fifo.patch", "fifo.patch: is not a regular file\n" },
    };
    for (const Case& c : cases)
    {
        const std::string cmd = "cd '" + dir + "' && timeout 60 '" MAXHOST_EXE "' " + c.patch + " > out.txt 2> err.txt";
        const int status = std::system (cmd.c_str());
        // timeout gives 124 when it has to stop the program, so a hang cannot pass for the
        // expected 1.
        EXPECT_EQ (WIFEXITED (status) ? WEXITSTATUS (status) : -1, 1) << c.patch;
        // The whole text is compared here, so no other line may be printed.
        EXPECT_EQ (slurp (dir + "/err.txt"), c.error);
        EXPECT_EQ (slurp (dir + "/out.txt"), "");
    }
}

TEST_F (HostPatch, UsageErrors)
{
    // The rate is 1 to 768000 Hz, the vector size an integer 1 to 4096; a
    // value outside (1e9 Hz used to run without end) is a usage error.
    struct Case { const char* options; int exitCode; };
    // The values sit on both sides of each limit: 4096 passes and 4097 fails, 768000 passes and
    // 768001 fails. A rate may have a fraction, a vector size may not.
    const Case cases[] = {
        { "--vs 0", 2 },           { "--vs 4097", 2 },          { "--vs 2.5", 2 },     { "--vs 1e9", 2 },
        { "--sr -1", 2 },          { "--sr 0", 2 },             { "--sr 0.5", 2 },     { "--sr 768001", 2 },
        { "--sr 1e9", 2 },         { "--sr 1e300", 2 },         { "--sr nan", 2 },     { "--bogus", 2 },
        { "--sr 1 --vs 1", 0 },    { "--sr 768000 --vs 4096", 0 }, { "--sr 22050.5", 0 },   { "--inplace", 0 },
    };
    // Despite its name the patch has one statement, so accepted options also have to get through a
    // short run of the chain.
    std::ofstream (dir + "/empty.patch") << "dsp 0.001\n";
    for (const Case& c : cases)
    {
        const std::string cmd = "'" MAXHOST_EXE "' " + std::string (c.options) + " '" + dir + "/empty.patch' 2> '" + dir
                                + "/err.txt'";
        const int status = std::system (cmd.c_str());
        EXPECT_EQ (WEXITSTATUS (status), c.exitCode) << c.options;
        const std::string err = slurp (dir + "/err.txt");
        // Compares two truth values: the usage text must appear with exit code 2 and must be
        // absent otherwise.
        EXPECT_EQ (err.find ("usage: maxhost [--sr RATE] [--vs N] [--inplace] [--path DIR]... PATCH") != std::string::npos,
                   c.exitCode == 2) << c.options << ": " << err;
    }
    // A well-formed command line whose patch cannot be opened is a failed run, 1, not a usage
    // error, 2.
    const int status = std::system ("'" MAXHOST_EXE "' /nonexistent/x.patch 2>/dev/null");
    EXPECT_EQ (WEXITSTATUS (status), 1);
}
