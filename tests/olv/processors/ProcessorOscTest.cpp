// The processors' OSC layer: the /dsp addresses through a processor with a
// handler of its own and one without, the /dsp state and documentation, the
// pending-bundle delivery at block start, state replay from a preset, and
// the status texts.

#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"
#include "tests/olv/processors/SpyProcessor.h"
#include "tests/olv/support/BlockRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using namespace olvtest;

namespace
{
using Plain = Spy<olv::AudioProcessorWithOscInAudioInterrupt>;

/** A processor with a handler of its own: the base chain, then "/gain", and
    two addresses that throw. */
struct Handled : Plain
{
    Handled() : Plain (2, 2) {}

    // Returns true once some handler has taken the message and false when none has. A "/gain"
    // message whose argument check fails falls through to the final false and leaves gain as it
    // was.
    bool processOscMessage (const olv::OSCMessage& message, int& origin) override
    {
        // The base chain runs first and ends the search when it accepts, so the addresses below
        // are compared only for messages it has turned down.
        if (processBaseOscMessage (message, origin))
            return true;
        if (message.hasSingleArgument ('n') && message.matches ("/gain"))
        {
            gain = message[0].getFloat();
            return true;
        }
        // This test looks at the address alone, so the message throws whatever arguments it
        // carries.
        if (message.matches ("/boom"))
            throw std::runtime_error ("boom failure");
        // An int does not derive from std::exception, so a handler for std::exception cannot catch
        // it. It exercises the path that has no what() text to report, where the pending-bundle
        // test expects "unknown error occurred".
        if (message.matches ("/weird"))
            throw 42;
        return false;
    }

    // The DSP state goes in first, as a nested bundle, followed by the processor's own value.
    // "/post/state" relies on this order: its first posted line is expected to be the sample rate.
    olv::OSCBundle getState() const override
    {
        olv::OSCBundle state;
        state.addBundle (getDspState());
        state.addMessage ("/gain", gain);
        return state;
    }

    // The second entry repeats an address of the base documentation on purpose. DocumentationOrder
    // expects "/dsp/mute" to appear once, at its base position, and "/gain" after the last base
    // entry.
    olv::OscDocumentation getProcessorOscDocumentation() const override
    {
        olv::OscDocumentation doc;
        doc.add ("/gain", "[number]", "sets the gain");
        doc.add ("/dsp/mute", "[boolean]", "mutes the DSP rendering"); // already there: skipped
        return doc;
    }

    float gain = 1.0f;
};

/** Collects what an endpoint posts. */
struct Console : olv::MaxConsoleNotifier::Listener
{
    // Level 2 is collected as an error and any other level as a message, so a test can count the
    // two kinds separately.
    void consoleTextPosted (olv::MaxConsoleNotifier&, int& level, const olv::String& text) override
    {
        (level == 2 ? errors : messages).push_back (text);
    }
    std::vector<std::string> messages, errors;
};

// ---------------------------------------------------------------------------
enum class Field { none, rate, size, mute, bypass, automute, clear, post };

struct DspCase
{
    const char* name;
    olv::OSCMessage message;
    // The expected return value. For rate and size rows it also gives the expected number of hook
    // calls: one when accepted, none when refused.
    bool handled;
    // Selects the branch of the switch that checks the outcome. With none, only the return value
    // is compared.
    Field field;
    double expected; // rate, size, flag (0/1); automute: attack, with `active` below
    // Read for automute rows only, because those check two values at once: the switch and the
    // attack time.
    bool active = false;
};

olv::OSCMessage msg (const char* address) { return olv::OSCMessage (address); }
// The C++ type of each argument decides the OSC type that is sent, which is why the rows spell out
// std::int32_t, std::int64_t or a float literal. The fold expression appends the arguments from
// left to right.
template <typename... Args>
olv::OSCMessage msg (const char* address, Args... args)
{
    olv::OSCMessage m (address);
    (m.addArgument (olv::OSCArgument (args)), ...);
    return m;
}
// Goes through addBool so that the message carries a real boolean. The rows need this apart from
// the integers 0 and 1, which "/dsp/mute" also accepts.
olv::OSCMessage msgBool (const char* address, bool value)
{
    olv::OSCMessage m (address);
    m.addBool (value);
    return m;
}

// One row per message, each meant for a freshly built processor. A refused row that names a
// setting expects its initial value, such as 44100 Hz, 512 samples or an attack of 20 s, so it
// proves that the refusal changed nothing.
std::vector<DspCase> dspCases()
{
    // Accepted numbers are clamped: a rate of 0 gives 8000 and 1000000 gives 384000, while attacks
    // of 0.5 and 1000 give 1 and 500. A 64-bit size keeps its low 32 bits, so 2^32 + 64 gives 64.
    // An attack of 0 switches the auto-mute off and leaves the stored 20 s alone. For mute, the
    // integer 1 means true and 2 is accepted as false.
    return {
        { "RateZeroGives8000", msg ("/dsp/samplerate", 0.0f), true, Field::rate, 8000 },
        { "RateIntClamps", msg ("/dsp/samplerate", std::int32_t (1000000)), true, Field::rate, 384000 },
        { "RateInt64", msg ("/dsp/samplerate", std::int64_t (48000)), true, Field::rate, 48000 },
        { "RateStringRefused", msg ("/dsp/samplerate", olv::String ("fast")), false, Field::rate, 44100 },
        { "RateNaNRefused", msg ("/dsp/samplerate", NAN), false, Field::rate, 44100 },
        { "RateTwoArgumentsRefused", msg ("/dsp/samplerate", 1.0f, 2.0f), false, Field::rate, 44100 },
        { "SizeZeroGivesOne", msg ("/dsp/buffersize", std::int32_t (0)), true, Field::size, 1 },
        { "SizeOneGivesOne", msg ("/dsp/buffersize", std::int32_t (1)), true, Field::size, 1 },
        { "SizeClamps", msg ("/dsp/buffersize", std::int32_t (100000)), true, Field::size, 81920 },
        { "SizeInt64LowBits", msg ("/dsp/buffersize", (std::int64_t (1) << 32) + 64), true, Field::size, 64 },
        { "SizeNegativeRefused", msg ("/dsp/buffersize", std::int32_t (-4)), false, Field::size, 512 },
        { "SizeFloatRefused", msg ("/dsp/buffersize", 64.0f), false, Field::size, 512 },
        { "MuteTrue", msgBool ("/dsp/mute", true), true, Field::mute, 1 },
        { "MuteIntOne", msg ("/dsp/mute", std::int32_t (1)), true, Field::mute, 1 },
        { "MuteIntTwoIsFalse", msg ("/dsp/mute", std::int32_t (2)), true, Field::mute, 0 },
        { "MuteFloatRefused", msg ("/dsp/mute", 1.0f), false, Field::mute, 0 },
        { "MuteByWildcard", msgBool ("/dsp/mu?e", true), true, Field::mute, 1 },
        { "BypassTrue", msgBool ("/dsp/bypass", true), true, Field::bypass, 1 },
        { "AutomuteActive", msgBool ("/dsp/automute/active", true), true, Field::automute, 20, true },
        { "AttackClampsAndSwitchesOn", msg ("/dsp/automute/attack", 0.5f), true, Field::automute, 1, true },
        { "AttackZeroSwitchesOff", msg ("/dsp/automute/attack", 0.0f), true, Field::automute, 20, false },
        { "AttackInt", msg ("/dsp/automute/attack", std::int32_t (1000)), true, Field::automute, 500, true },
        { "AttackInfinityRefused", msg ("/dsp/automute/attack", INFINITY), false, Field::automute, 20, false },
        { "Clear", msg ("/dsp/clear"), true, Field::clear, 1 },
        { "ClearWithArgumentRefused", msg ("/dsp/clear", std::int32_t (1)), false, Field::clear, 0 },
        { "Post", msg ("/dsp/post"), true, Field::post, 8 },
        { "DspAloneRefused", msg ("/dsp"), false, Field::none, 0 },
        { "UnknownDspAddressRefused", msg ("/dsp/volume", 1.0f), false, Field::none, 0 },
        { "OtherPrefixRefused", msg ("/dspx/mute", std::int32_t (1)), false, Field::mute, 0 },
    };
}

// The fixture adds no state; it only carries the row type. GoogleTest puts the instantiation name
// in front, so the parameterised tests run as "Rows/ProcessorOsc" and stay apart from the plain
// tests registered under "ProcessorOsc".
class ProcessorOsc : public ::testing::TestWithParam<DspCase>
{
};

TEST_P (ProcessorOsc, DspRowsThroughAHandler)
{
    const DspCase& t = GetParam();
    Handled p;
    Console console;
    p.addListener (&console);
    // The counters restart just before the message, so the expectations below see only the hook
    // calls that the message itself causes.
    p.resetCounts();
    int origin = 0;
    EXPECT_EQ (p.processOscMessage (t.message, origin), t.handled);
    switch (t.field)
    {
        // A new rate must reach sampleRateChanged exactly once and must not clear the state, so
        // clearCalls stays 0 for accepted rows too. The size branch follows the same rule.
        case Field::rate:
            EXPECT_EQ (p.getSampleRate(), static_cast<float> (t.expected));
            EXPECT_EQ (p.rateCalls, t.handled ? 1 : 0);
            EXPECT_EQ (p.clearCalls, 0);
            break;
        case Field::size:
            EXPECT_EQ (p.getBufferSize(), static_cast<unsigned> (t.expected));
            EXPECT_EQ (p.sizeCalls, t.handled ? 1 : 0);
            EXPECT_EQ (p.clearCalls, 0);
            break;
        case Field::mute: EXPECT_EQ (p.isMuted(), t.expected != 0); break;
        case Field::bypass: EXPECT_EQ (p.isBypassed(), t.expected != 0); break;
        // Both values are compared in every automute row, so switching the auto-mute on must leave
        // the attack at 20, and setting a positive attack must also switch it on.
        case Field::automute:
            EXPECT_EQ (p.getAnalyzer().active, t.active);
            EXPECT_EQ (p.getAnalyzer().attackSeconds, static_cast<float> (t.expected));
            break;
        case Field::clear: EXPECT_EQ (p.clearCalls, static_cast<int> (t.expected)); break;
        case Field::post: EXPECT_EQ (console.messages.size(), static_cast<std::size_t> (t.expected)); break;
        case Field::none: break;
    }
    // The console is declared after the processor and is therefore destroyed first. Removing it
    // here keeps the processor from holding a pointer to a dead listener.
    p.removeListener (&console);
}

// Runs the same rows through a processor that does not override processOscMessage. The row's own
// expectations are ignored: even a valid "/dsp" message must return false and leave the initial
// settings in place.
TEST_P (ProcessorOsc, NothingWithoutAHandler)
{
    const DspCase& t = GetParam();
    Plain p (2, 2);
    p.resetCounts();
    int origin = 0;
    EXPECT_FALSE (p.processOscMessage (t.message, origin));
    EXPECT_EQ (p.getSampleRate(), 44100.0f);
    EXPECT_EQ (p.getBufferSize(), 512u);
    EXPECT_FALSE (p.isMuted());
    EXPECT_FALSE (p.getAnalyzer().active);
    // The counters only ever go up from zero, so a sum of 0 means that none of the three hooks
    // ran.
    EXPECT_EQ (p.clearCalls + p.rateCalls + p.sizeCalls, 0);
}

// The row name becomes part of the test name, so it must be unique and made of letters and digits,
// with no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P (Rows, ProcessorOsc, ::testing::ValuesIn (dspCases()),
                          [] (const auto& info) { return std::string (info.param.name); });

// ---------------------------------------------------------------------------
TEST (ProcessorOsc, FreshDspState)
{
    Handled p;
    const olv::OSCBundle state = p.getDspState();
    EXPECT_EQ (state.toText ("\n"), "/dsp/samplerate 44100\n/dsp/buffersize 512\n/dsp/mute 0\n/dsp/bypass 0\n"
                                    "/dsp/automute/active 0\n/dsp/automute/attack 20");
    // In OSC a time tag of 1 means "immediately".
    EXPECT_EQ (state.getTimeTag(), 1u);

    // The text form prints a false flag as 0, just like an integer 0. The type tags tell them
    // apart: the three switches must be real booleans (F), the buffer size an integer, the rate
    // and the attack floats.
    std::vector<std::string> tags;
    for (const auto& element : state.getElements())
    {
        const auto t = element.getMessage().getTypeTags();
        tags.push_back (std::string (t.begin(), t.end()));
    }
    EXPECT_EQ (tags, (std::vector<std::string> { "f", "i", "F", "F", "F", "f" }));

    // Without a getState override the bundle is empty, even though the processor has a rate, a
    // size and flags; a processor has to add getDspState itself, as Handled does.
    Plain plain (1, 1);
    EXPECT_TRUE (plain.getState().getElements().empty());
}

TEST (ProcessorOsc, DocumentationOrder)
{
    Handled p;
    const auto lines = p.getOscDocumentation().toTextLines (false);
    // Addresses without an argument show two spaces before the colon, because the empty argument
    // column still gets its separators.
    const std::vector<std::string> expected = {
        "/dsp/samplerate [number] : sets the sampling rate (in Hz)",
        "/dsp/buffersize [int] : sets the buffer size (in samples)",
        "/dsp/clear  : clears the internal state of the audio processor",
        "/dsp/mute [boolean] : mutes the DSP rendering",
        "/dsp/bypass [boolean] : bypass the DSP rendering",
        "/dsp/automute/active [boolean] : enables/disables the auto-mute",
        "/dsp/automute/attack [number] : sets the duration (in seconds) before auto-muting",
        "/dsp/post  : post various informations (audio must be turned on)",
        "/post/version  : prints the object version in the Max window",
        "/dump  : send the current state of the object through the dump outlet",
        "/preset/load [string] : loads a preset from file (.txt, .xml, .osc)",
        "/preset/export [string] : exports a preset to file (.txt, .xml, .osc, .json)",
        "/gain [number] : sets the gain",
    };
    EXPECT_EQ (std::vector<std::string> (lines.begin(), lines.end()), expected);
}

TEST (ProcessorOsc, GenericAddressesComeFirst)
{
    Handled p;
    Console console;
    p.addListener (&console);
    int origin = 0;
    // "/set" in front of an address is accepted by the base chain and has the same effect as the
    // bare address, here muting the processor.
    olv::OSCMessage set ("/set/dsp/mute");
    set.addBool (true);
    EXPECT_TRUE (p.processOscMessage (set, origin));
    EXPECT_TRUE (p.isMuted());
    EXPECT_TRUE (p.processOscMessage (olv::OSCMessage ("/post/state"), origin));
    // This has to be an ASSERT: calling front() on an empty vector below would be undefined.
    ASSERT_FALSE (console.messages.empty());
    EXPECT_EQ (console.messages.front(), "/dsp/samplerate 44100");
    p.removeListener (&console);
}

// ---------------------------------------------------------------------------
TEST (ProcessorOsc, PendingBundleGovernsTheCurrentBlock)
{
    Handled p;
    olv::OSCBundle pending;
    pending.addMessage ("/dsp/mute", true);
    pending.addMessage ("/gain", 0.5f);
    // Posting only stores the bundle. Its messages are handled at the start of the next block,
    // which is why the gain is checked after runBlocks and not here.
    p.postToPendingBundle (pending);
    RunOptions opts;
    opts.blockLengths = { 32 };
    const Channels out = runBlocks (p, { std::vector<float> (32, 1.0f), std::vector<float> (32, 1.0f) }, opts);
    EXPECT_EQ (p.gain, 0.5f);
    EXPECT_EQ (p.processCalls, 0) << "the /dsp/mute of the pending bundle muted this block";
    // Unmuted, this sample would be 2 * 1 + 0.25 = 2.25, so 0 shows that the output was silenced
    // as well as process skipped.
    EXPECT_EQ (out[0][0], 0.0f);

    // The driver's flags hold again at the next block.
    runBlocks (p, { std::vector<float> (32, 1.0f), std::vector<float> (32, 1.0f) }, opts);
    // The counter is not reset between the two runs, so 1 is the total: none from the muted block
    // and one from this block.
    EXPECT_EQ (p.processCalls, 1);
}

TEST (ProcessorOsc, ThrowingPendingBundlePostsOneErrorAndTheBlockGoesOn)
{
    struct Row
    {
        const char* address;
        const char* error;
    };
    // The first row expects the text of the std::exception to be posted, the second a fixed text
    // for a thrown value that has none.
    for (const Row& row : { Row { "/boom", "boom failure" }, Row { "/weird", "unknown error occurred" } })
    {
        Handled p;
        Console console;
        p.addListener (&console);
        olv::OSCBundle pending;
        pending.addMessage (row.address, 1.0f);
        p.postToPendingBundle (pending);
        p.resetCounts();
        RunOptions opts;
        opts.blockLengths = { 16 };
        const Channels in = { std::vector<float> (16, 1.0f), std::vector<float> (16, 1.0f) };
        const Channels out = runBlocks (p, in, opts);
        EXPECT_EQ (console.errors, (std::vector<std::string> { row.error }));
        EXPECT_EQ (p.processCalls, 1);
        // The block is rendered normally after the error: output 1 gives 2 * 1 + 0.25 * 2 = 2.5.
        EXPECT_EQ (out[1][3], spyRule (in, 1, 3));
        std::string blockError;
        EXPECT_FALSE (p.takeBlockError (blockError)) << "preProcess keeps its own errors";
        // Nothing is left pending.
        runBlocks (p, in, opts);
        // The list still holds the single error of the first run, so the bundle was dropped
        // although its handler threw. Had it been kept, each block would post the error again.
        EXPECT_EQ (console.errors.size(), 1u);
        p.removeListener (&console);
    }
}

TEST (ProcessorOsc, PresetFromAnotherRateKeepsTheHostConfiguration)
{
    Handled p;
    // Stands for the configuration set by the host, which the preset must not override. The
    // counters are reset afterwards so that this call does not show up in them.
    p.setSampleRateAndBufferSize (44100.0f, 512, true);
    p.resetCounts();
    int origin = 0;
    const std::string path = std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/dsp_state_fs48000_bs64.txt";
    EXPECT_TRUE (p.loadPreset (path, origin));
    EXPECT_EQ (p.getSampleRate(), 44100.0f);
    EXPECT_EQ (p.getBufferSize(), 512u);
    // Keeping the values is not enough: the rate and size rows of the preset must not trigger any
    // hook either, while its automute rows below do take effect.
    EXPECT_EQ (p.rateCalls + p.sizeCalls + p.clearCalls, 0);
    EXPECT_TRUE (p.getAnalyzer().active);
    EXPECT_EQ (p.getAnalyzer().attackSeconds, 5.0f);

    // The same rows sent directly keep their effect.
    olv::OSCMessage rate ("/dsp/samplerate");
    rate.addFloat (48000.0f);
    EXPECT_TRUE (p.processOscMessage (rate, origin));
    EXPECT_EQ (p.getSampleRate(), 48000.0f);

    // A state replayed with restoreState is treated like a preset.
    Handled q;
    q.resetCounts();
    // By now p runs at 48000 Hz with an attack of 5 s. The fresh q must take over the attack but
    // stay at its own 44100 Hz.
    olv::OSCBundle saved = p.getState();
    EXPECT_TRUE (q.restoreState (saved, origin));
    EXPECT_EQ (q.getSampleRate(), 44100.0f);
    EXPECT_EQ (q.rateCalls + q.sizeCalls, 0);
    EXPECT_EQ (q.getAnalyzer().attackSeconds, 5.0f);
    EXPECT_EQ (q.gain, 1.0f);
}

// ---------------------------------------------------------------------------
struct Latent : Handled
{
    // 441 samples at the initial 44100 Hz last exactly 10 ms, which gives round numbers in both
    // status formats.
    unsigned getLatency() const override { return 441; }
};

TEST (ProcessorOsc, StatusLinesAndText)
{
    Latent p;
    // One entry per inlet, then one per outlet. With two of each, { 1, 0 } gives one connected
    // inlet and { 1, 1 } two connected outlets.
    const short counts[] = { 1, 0, 1, 1 };
    p.setConnections (counts);
    const auto dspLines = p.getDspStatusLines();
    const std::vector<std::string> lines (dspLines.begin(), dspLines.end());
    const std::vector<std::string> expected = {
        "samplerate = 44.1 kHz", "buffersize = 512", "num inlets = 2", "num outlets = 2",
        "num inlets connected = 1", "num outlets connected = 2", "num inlets active = 2",
        "latency = 10 ms = 441 samples",
    };
    EXPECT_EQ (lines, expected);

    std::ostringstream text;
    p.printStatus (text);
    EXPECT_EQ (text.str(), "samplerate           : 44.1 kHz\n"
                           "buffersize           : 512\n"
                           "latency              : 441 samples = 10 ms\n");
    // The same text as printStatus, split at the newlines. The final newline produces the empty
    // last element.
    const auto statusText = p.getStatusText();
    EXPECT_EQ (std::vector<std::string> (statusText.begin(), statusText.end()),
               (std::vector<std::string> { "samplerate           : 44.1 kHz", "buffersize           : 512",
                                           "latency              : 441 samples = 10 ms", "" }));

    int origin = 0;
    // Muting brings the reported latency down to 0 in both formats, whatever getLatency returns,
    // and the unit is then left out.
    p.processOscMessage (msgBool ("/dsp/mute", true), origin);
    EXPECT_EQ (p.getDspStatusLines().back(), "latency = 0");
    std::ostringstream muted;
    p.printStatus (muted);
    EXPECT_NE (muted.str().find ("latency              : 0\n"), std::string::npos);
}

} // namespace

#include "tests/olv/support/AllocationCounter.h"

namespace
{
// Each block looks for a pending bundle. When there is none, that check and the rest of the block
// must not touch the heap, since this runs on the audio thread.
TEST (ProcessorOsc, EmptyDrainAllocatesNothing)
{
    Handled p;
    // The spy's log builds strings and grows a vector, and those allocations would be counted.
    p.logging = false;
    p.setSampleRateAndBufferSize (48000.0f, 256, true);
    p.setAutoMuteAttack (2.0f);
    std::vector<std::vector<double>> in (2, std::vector<double> (1024, 0.5)), out (2, std::vector<double> (1024));
    double* ins[] = { in[0].data(), in[1].data() };
    double* outs[] = { out[0].data(), out[1].data() };
    // Created only after the buffers and the configuration are in place, so that their allocations
    // are left out of the count.
    olvtest::AllocationCounter counter;
    for (int block = 0; block < 1000; ++block)
        p.processWithFlags (outs, ins, 256, 0, 0, 0);
    p.processWithFlags (outs, ins, 1024, 0, 0, 0);
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_EQ (p.processCalls, 1002); // the driver keeps its 512 frames of construction: 2 chunks
}
} // namespace
