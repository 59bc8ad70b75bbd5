// olv::Delay: ring sizes, the glide, limits and OSC, state, connections.

#include "dsp/dsp/delays/Delay.h"
#include "dsp/common/Exception.h"
#include "dsp/osc/OscMessage.h"
#include "tests/olv/support/BlockRunner.h"
#include "tests/olv/support/Measurements.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using olv::Delay;

struct RingCase
{
    const char* name;
    float maximumMs;   // constructor argument
    float rate;        // applied with setSampleRateAndBufferSize
    // A negative value skips the call. Otherwise the value replaces the stored maximum as given,
    // without the allowance the constructor adds: 3000 ms makes 3050 ms x 44.1 = 134505 samples,
    // plus 8193 is 142698, so L is 262144.
    float laterMaxMs;  // then setMaximumDelay when >= 0
    uint64_t ring;     // expected L: the next power of two of
                       // (max + 8192 samples' worth + 50 ms) x rate + 8193
};

class DelayRing : public ::testing::TestWithParam<RingCase> {};

// The constructor turns its allowance into milliseconds at 44.1 kHz, before the case's rate is
// applied. The allowance therefore grows in samples with the rate: 8192 samples are 185.76 ms,
// which at 96 kHz are about 17833 samples.
TEST_P (DelayRing, HoldsTheMaximumPlusItsMargin)
{
    const RingCase& c = GetParam();
    Delay line (c.maximumMs, Delay::linear);
    line.setSampleRateAndBufferSize (c.rate, 512, true);
    if (c.laterMaxMs >= 0.0f)
        line.setMaximumDelay (c.laterMaxMs);
    EXPECT_EQ (line.getRingSize(), c.ring);
    // L is a power of two, so L - 1 has all its low bits set and a bitwise AND with it wraps a
    // position into the ring.
    EXPECT_EQ (line.getMask(), c.ring - 1);
    // Storage reserves twice the ring when it grows and never shrinks.
    EXPECT_GE (line.getStorageCapacity(), c.ring + 8);
}

INSTANTIATE_TEST_SUITE_P (DelayLine, DelayRing,
    ::testing::Values (
        // 200 + 185.76 + 50 ms at 44.1 kHz = 19217 + 8193 samples
        RingCase { "max200_fs44100", 200.0f, 44100.0f, -1.0f, 32768 },
        // the same maximum (ms) at 96 kHz: 41833 + 8193
        RingCase { "max200_fs96000", 200.0f, 96000.0f, -1.0f, 65536 },
        RingCase { "max1000_fs44100", 1000.0f, 44100.0f, -1.0f, 65536 },
        // 3050 ms at 44.1 kHz = 134505 + 8193
        RingCase { "grown3000_fs44100", 1000.0f, 44100.0f, 3000.0f, 262144 },
        // shrinking the maximum shrinks the ring, not the storage
        RingCase { "shrunk10_fs44100", 1000.0f, 44100.0f, 10.0f, 16384 }),
    [] (const ::testing::TestParamInfo<RingCase>& info) { return std::string (info.param.name); });

// A new line already counts at 44.1 kHz, before any rate is set: 8192 samples are 185.76 ms, so a
// 200 ms argument is stored as 385.76 ms.
TEST (DelayLine, StoredMaximumIncludesTheAllowance)
{
    Delay line (200.0f, Delay::linear);
    EXPECT_NEAR (line.getMaximumDelay(), 200.0 + 8192.0 * 1000.0 / 44100.0, 1e-3);
}

// A growing delay makes the read head fall back from the write head, which lowers the pitch while
// the glide lasts. The test measures the tone inside the glide and after it, then one sample to
// pin the final delay, which a frequency alone can't show.
TEST (DelayLine, GlideFrom10To20MsPlaysAtTwoThirdsSpeed)
{
    constexpr double fs = 44100.0;
    Delay line (100.0f, Delay::linear);
    const std::vector<float> x = olvtest::sine (1000.0, fs, 8192);
    std::vector<float> y (x.size());
    line.setDelay (10.0f, true);
    line.processChannel (y.data(), x.data(), 2048);
    line.setDelay (20.0f, false); // 30 ms = 1323 samples from ~441 to ~882
    // The remaining 6144 samples make exactly 24 blocks. The glide of 1323 samples ends inside the
    // sixth, so it has to carry over from block to block and stop in the middle of one.
    for (std::size_t i = 2048; i < x.size(); i += 256)
        line.processChannel (y.data() + i, x.data() + i, 256);
    // The read head moves at 1 - 441/1323 = 2/3 of the write speed.
    const std::vector<float> glide (y.begin() + 2048 + 20, y.begin() + 2048 + 1300);
    // The slice leaves out the first 20 samples and the last 23 of the glide. Its 1280 samples
    // hold only about 19 periods of the lowered tone, hence the 1 % tolerance.
    EXPECT_NEAR (olvtest::zeroCrossingFrequency (glide, fs), 1000.0 * 2.0 / 3.0, 1000.0 * 2.0 / 3.0 * 0.01);
    // After the glide the tone is back at 1 kHz, 882 samples late.
    const std::vector<float> after (y.begin() + 4096, y.end());
    // The glide ends at sample 2048 + 1323 = 3371, so everything from 4096 on is steady.
    EXPECT_NEAR (olvtest::zeroCrossingFrequency (after, fs), 1000.0, 1.0);
    EXPECT_NEAR (y[5000], x[5000 - 882], 2e-3);
}

TEST (DelayLine, ImmediateDelayOf10MsIsTheFloatSampleCount)
{
    Delay line (100.0f, Delay::nearest);
    line.setDelay (10.0f, true);
    // Exact equality holds only if the line multiplies in the same order in float, because each
    // product is rounded.
    EXPECT_EQ (line.getDelaySamples(), 10.0f * 0.001f * 44100.0f);
    EXPECT_NEAR (line.getDelayMs(), 10.0, 1e-4);
}

// The sample count is what the line keeps, so the delay in milliseconds moves with the rate: 441
// samples are 10 ms at 44.1 kHz and 9.1875 ms at 48 kHz.
TEST (DelayLine, RateChangeKeepsSamples)
{
    Delay line (100.0f, Delay::linear);
    line.setDelaySamples (441.0f, true);
    line.setSampleRateAndBufferSize (48000.0f, 512, false);
    EXPECT_EQ (line.getDelaySamples(), 441.0f);
    EXPECT_NEAR (line.getDelayMs(), 441.0 * 1000.0 / 48000.0, 1e-4);
}

// ----- limits and OSC ------------------------------------------------------

struct SetterCase
{
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; kNaN
    // and kInf are constants at namespace scope.
    void (*call) (Delay&);
};

class DelayLimits : public ::testing::TestWithParam<SetterCase> {};

// A refused value has to be caught before the ring, the maximum or the delay is touched, so all
// three are compared with their state before the call.
TEST_P (DelayLimits, RefusedRequestsThrowAndChangeNothing)
{
    Delay line (100.0f, Delay::linear);
    line.setDelay (5.0f, true);
    const uint64_t ring = line.getRingSize();
    const float maximum = line.getMaximumDelay();
    EXPECT_THROW (GetParam().call (line), olv::Exception);
    EXPECT_EQ (line.getRingSize(), ring);
    EXPECT_EQ (line.getMaximumDelay(), maximum);
    EXPECT_NEAR (line.getDelayMs(), 5.0, 1e-4);
}

// Every ordered comparison with NaN is false, so a bare "greater than the limit" test would let it
// through; the NaN rows cover that.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P (DelayLine, DelayLimits,
    ::testing::Values (
        SetterCase { "delay40001", [] (Delay& d) { d.setDelay (40001.0f, false); } },
        SetterCase { "delay1e30", [] (Delay& d) { d.setDelay (1e30f, true); } },
        SetterCase { "delayNaN", [] (Delay& d) { d.setDelay (kNaN, false); } },
        SetterCase { "delayMinusInf", [] (Delay& d) { d.setDelay (-kInf, false); } },
        SetterCase { "samples1e9", [] (Delay& d) { d.setDelaySamples (1e9f, false); } },
        SetterCase { "samplesNaN", [] (Delay& d) { d.setDelaySamples (kNaN, false); } },
        SetterCase { "maximum1e30", [] (Delay& d) { d.setMaximumDelay (1e30f); } },
        SetterCase { "maximumInf", [] (Delay& d) { d.setMaximumDelay (kInf); } }),
    [] (const ::testing::TestParamInfo<SetterCase>& info) { return std::string (info.param.name); });

// The limit of 40000 ms is inclusive. At 384 kHz it is 15360000 samples, still below 2^24, up to
// which a float holds every whole number exactly.
TEST (DelayLine, LimitItselfIsAccepted)
{
    Delay line (100.0f, Delay::nearest);
    line.setSampleRateAndBufferSize (384000.0f, 512, true);
    EXPECT_NO_THROW (line.setDelay (40000.0f, true));
    EXPECT_NO_THROW (line.setMaximumDelay (40000.0f));
    EXPECT_THROW (Delay (40000.5f, Delay::linear), olv::Exception);
}

struct OscCase
{
    const char* name;
    const char* text;     // message in its text form
    // Handled does not mean that something changed. A negative delay or length and a zero time
    // return true and leave the setting alone, while a wrong type, a wrong argument count or a
    // value above the limit returns false.
    bool handled;
    float delayMs;        // afterwards (from 5 ms)
    float maximumMs;      // afterwards, < 0: unchanged
    const char* mode;     // afterwards
    float timeMs;         // afterwards
};

class DelayOsc : public ::testing::TestWithParam<OscCase> {};

// Each row starts from a fresh line at 5 ms and checks every setting, so a message that disturbs a
// setting other than its own fails too. An exception leaving processOscMessage would also fail the
// row: over OSC a value beyond the limit is refused by the return value, not by a throw as in the
// setters.
TEST_P (DelayOsc, AddressesTheirArgumentsAndLimits)
{
    const OscCase& c = GetParam();
    Delay line (100.0f, Delay::linear);
    line.setDelay (5.0f, true);
    const float maximum = line.getMaximumDelay();
    olv::OSCMessage message = olv::OSCMessage::fromText (c.text);
    int origin = 0;
    EXPECT_EQ (line.processOscMessage (message, origin), c.handled);
    EXPECT_NEAR (line.getDelayMs(), c.delayMs, 1e-3);
    EXPECT_NEAR (line.getMaximumDelay(), c.maximumMs < 0 ? maximum : c.maximumMs, 1e-3);
    EXPECT_EQ (line.getInterpolationModeName(), c.mode);
    EXPECT_EQ (line.getInterpolationTime(), c.timeMs);
}

// In "delayGrows" the line starts with a maximum of 285.76 ms. A delay of 3000 ms lies beyond it,
// so the maximum becomes exactly 3000, with no allowance on top.
INSTANTIATE_TEST_SUITE_P (DelayLine, DelayOsc,
    ::testing::Values (
        OscCase { "delay", "/delay 12.5", true, 12.5f, -1, "linear", 30 },
        OscCase { "delayNegativeIsHandled", "/delay -1", true, 5, -1, "linear", 30 },
        OscCase { "delayAboveLimit", "/delay 40001.0", false, 5, -1, "linear", 30 },
        OscCase { "delayText", "/delay ten", false, 5, -1, "linear", 30 },
        OscCase { "delayTwoArguments", "/delay 1 2", false, 5, -1, "linear", 30 },
        OscCase { "delayGrows", "/delay 3000", true, 3000, 3000, "linear", 30 },
        OscCase { "length", "/length 250", true, 5, 250, "linear", 30 },
        OscCase { "lengthNegative", "/length -3", true, 5, -1, "linear", 30 },
        OscCase { "lengthHuge", "/length 1e30", false, 5, -1, "linear", 30 },
        OscCase { "modeAnyCase", "/interpolation/mode HerMite3", true, 5, -1, "hermite3", 30 },
        OscCase { "modeUnknown", "/interpolation/mode cubic", true, 5, -1, "linear", 30 },
        OscCase { "modeNumber", "/interpolation/mode 3", false, 5, -1, "linear", 30 },
        OscCase { "time", "/interpolation/time 12", true, 5, -1, "linear", 12 },
        OscCase { "timeZero", "/interpolation/time 0", true, 5, -1, "linear", 30 },
        OscCase { "other", "/feedback 0.5", false, 5, -1, "linear", 30 }),
    [] (const ::testing::TestParamInfo<OscCase>& info) { return std::string (info.param.name); });

// The state is a list of messages which, replayed in order, set up another line. The target starts
// with a different delay, maximum, mode and time, so each of the four messages has to take effect.
TEST (DelayLine, StateRecreatesTheSettings)
{
    Delay source (100.0f, Delay::linear);
    source.setDelay (12.0f, true);
    source.setMaximumDelay (900.0f);
    source.setInterpolationMode (Delay::bspline3);
    source.setInterpolationTime (7.5f);
    source.setSampleRateAndBufferSize (44100.0f, 256, false);
    const olv::OSCBundle state = source.getState();
    const auto& elements = state.getElements();
    // An assertion that stops the test, because the next lines index into the elements.
    ASSERT_EQ (elements.size(), 5u);
    EXPECT_TRUE (elements[0].isBundle()); // the /dsp state first
    EXPECT_EQ (elements[1].getMessage().getAddressText(), "/delay");

    Delay target (100.0f, Delay::nearest);
    // Only the four messages are replayed; the nested /dsp bundle is passed over.
    for (const auto& element : elements)
        if (element.isMessage())
        {
            int origin = 0;
            EXPECT_TRUE (target.processOscMessage (element.getMessage(), origin)) << element.getMessage().toText();
        }
    EXPECT_NEAR (target.getDelayMs(), 12.0, 1e-4);
    EXPECT_EQ (target.getMaximumDelay(), 900.0f);
    EXPECT_EQ (target.getInterpolationMode(), Delay::bspline3);
    EXPECT_EQ (target.getInterpolationTime(), 7.5f);
}

TEST (DelayLine, DspAddressesComeFirst)
{
    Delay line (100.0f, Delay::linear);
    int origin = 0;
    EXPECT_TRUE (line.processOscMessage (olv::OSCMessage::fromText ("/dsp/bypass 1"), origin));
    EXPECT_TRUE (line.isBypassed());
}

// The input is all ones and the delay 3 samples, so a line that ran would give ones from sample 3
// on. With the inlet off the outlet is zeroed and the write position stays at 0 through all four
// blocks.
TEST (DelayLine, UnconnectedInletZeroesAndStandsStill)
{
    Delay line (100.0f, Delay::nearest);
    line.setDelaySamples (3.0f, true);
    olvtest::RunOptions options;
    options.connections = { 0, 1 }; // inlet off, outlet on
    options.blockLengths = { 64 };
    const olvtest::Channels out = olvtest::runBlocks (line, { std::vector<float> (256, 1.0f) }, options);
    for (float v : out[0])
        ASSERT_EQ (v, 0.0f);
    EXPECT_EQ (line.getWriteIndex(), 0u);
}

TEST (DelayLine, ScaledBlocksAreTheBlocksOfTheScaledInput)
{
    // processChannelScaled (x, g) writes x[i] x g as it goes: the output is
    // processChannel's of the products, to the bit, through a steady delay,
    // a glide and a block longer than the 8192-sample pieces.
    Delay plain (100.0f, Delay::linear), scaled (100.0f, Delay::linear);
    for (Delay* d : { &plain, &scaled })
    {
        // 3.3 ms at 48 kHz is 158.4 samples. The fraction makes linear mode mix two neighbours, so
        // the scaling is tested through the interpolation and not just through a copy.
        d->setSampleRateAndBufferSize (48000.0f, 64, true);
        d->setDelay (3.3f, true);
    }
    const float gain = 0.35355338f;
    const unsigned blocks[] = { 64, 7, 9000, 64, 1 };
    unsigned seed = 11;
    for (unsigned b = 0; b < 5; ++b)
    {
        // The glide to 960 samples lasts 30 ms, or 1440 samples, so it starts and ends inside the
        // 9000-sample block, which itself splits into 8192 + 808.
        if (b == 2)
            for (Delay* d : { &plain, &scaled })
                d->setDelay (20.0f, false);
        const unsigned n = blocks[b];
        // The seed moves on with each block, so samples left over from an earlier block would not
        // match.
        const std::vector<float> x = olvtest::noise (n, seed++);
        std::vector<float> products (n), a (n), c (n);
        for (unsigned i = 0; i < n; ++i)
            products[i] = x[i] * gain;
        plain.processChannel (a.data(), products.data(), n);
        scaled.processChannelScaled (c.data(), x.data(), gain, n);
        for (unsigned i = 0; i < n; ++i)
            ASSERT_EQ (a[i], c[i]) << "block " << b << " sample " << i;
    }
}

// The stored maximum is 1185.76 ms, so asking for 3000 ms makes the ring grow, and growing does
// not carry the old samples over.
TEST (DelayLine, GrowingBeyondTheMaximumClearsTheRing)
{
    Delay line (1000.0f, Delay::nearest);
    const std::vector<float> ones (512, 1.0f);
    std::vector<float> y (512);
    line.setDelaySamples (10.0f, true);
    line.processChannel (y.data(), ones.data(), 512);
    line.setDelay (3000.0f, true);
    EXPECT_EQ (line.getRingSize(), 262144u);
    // The read position is now 132300 samples back, long before the first sample ever written, so
    // the whole block has to be silent although ones go in.
    line.processChannel (y.data(), ones.data(), 512);
    for (float v : y)
        ASSERT_EQ (v, 0.0f);
}

} // namespace
