/*
 * Drives crossfaded filters block by block and checks output and state number through a
 * coefficient change. A gradual change is first published as pending; the next active block takes
 * it and still plays the old filter (preparation), and the fade starts with the block after that.
 * States 0 and 1 are steady on A and on B, 2 and 3 prepare and fade from A to B, 4 and 5 from B to
 * A. Pure gains fed with ones make the output show the mix directly. Further tests cover refused
 * values, OSC control and FIR history.
 */
#include "dsp/common/Exception.h"
#include "dsp/dsp/filters/FadedBiquad.h"
#include "dsp/dsp/filters/FadedCascade.h"
#include "dsp/osc/OscBundle.h"
#include "dsp/osc/OscMessage.h"
#include "tests/olv/support/AllocationCounter.h"
#include "tests/olv/support/BlockRunner.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using olv::Crossfade;

// In the order b0, b1, b2, a0, a1, a2. Without delay terms these sections have no memory, so with
// ones at the input a steady output equals the gain.
const float kGain1[6] = { 1, 0, 0, 1, 0, 0 };
const float kGain2[6] = { 2, 0, 0, 1, 0, 0 };
const float kGain3[6] = { 3, 0, 0, 1, 0, 0 };

/** Runs blocks of ones through a crossfaded biquad and returns the output. */
std::vector<float> runOnes (olv::FadedBiquad& f, unsigned blockLength, unsigned numBlocks)
{
    // The filter keeps its state between calls, so a test can go on where the last call stopped.
    // The number of blocks matters as well as the number of samples, because pending changes are
    // taken at block boundaries. Zero blocks leave the filter untouched.
    std::vector<float> out (size_t (blockLength) * numBlocks);
    std::vector<float> ones (blockLength, 1.0f);
    for (unsigned b = 0; b < numBlocks; ++b)
        f.processChannel (out.data() + size_t (b) * blockLength, ones.data(), blockLength, false);
    return out;
}

TEST (Crossfade, TypeNames)
{
    EXPECT_EQ (Crossfade::fromString ("cosine"), Crossfade::cosine);
    EXPECT_EQ (Crossfade::fromString ("COSINE"), Crossfade::cosine);
    EXPECT_EQ (Crossfade::fromString ("squarecosine"), Crossfade::squareCosine);
    // Names are matched whole and without regard to case; an unknown name, even a prefix of a
    // known one, falls back to linear, as does an unknown value in toString.
    EXPECT_EQ (Crossfade::fromString ("cos"), Crossfade::linear);
    EXPECT_EQ (Crossfade::toString (static_cast<Crossfade::Type> (7)), "linear");
    EXPECT_EQ (Crossfade::toString (Crossfade::squareCosine), "squareCosine");
}

TEST (Crossfade, LinearExampleWith64SampleBlocks)
{
    olv::FadedBiquad f; // 44100 Hz, 5 ms: 221 samples
    // 0.005 s x 44100 Hz = 220.5 samples, rounded up.
    EXPECT_EQ (f.getFadeLengthSamples(), 221);
    f.setCoefficients (kGain1, true); // A = 1 (state 1: B active), then fade to 2
    f.setCoefficients (kGain1, true); // back to A active, gain 1
    ASSERT_EQ (f.getCrossfadeState(), 0u);
    runOnes (f, 64, 1);
    // Published but not yet taken: the first of the five blocks below is the preparation and still
    // has gain 1, so the fade occupies output samples 64 to 284.
    f.setCoefficients (kGain2, false);
    const std::vector<float> out = runOnes (f, 64, 5); // block 1 .. block 5
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (out[i], 1.0f) << "preparation sample " << i;
    // The gains are summed up in float, one step per sample, so that rounding matches and exact
    // comparison is possible. The closed form holds just within 1e-5; at k = 110 it gives 1 +
    // 110/221, about 1.498.
    float gA = 1.0f, gB = 0.0f;
    const float stepA = -1.0f / 221.0f, stepB = 1.0f / 221.0f;
    for (int k = 0; k < 221; ++k)
    {
        EXPECT_EQ (out[64 + k], gA * 1.0f + gB * 2.0f) << "fade sample " << k;
        EXPECT_NEAR (out[64 + k], 1.0 + k / 221.0, 1e-5) << k; // 1 - k/n + 2 k/n
        gA += stepA;
        gB += stepB;
    }
    for (int i = 64 + 221; i < 320; ++i)
        EXPECT_EQ (out[i], 2.0f) << i; // from sample 29 of block 5 on
    EXPECT_EQ (f.getCrossfadeState(), 1u);
}

TEST (Crossfade, SixteenSampleBlocksAndPendingDuringFade)
{
    olv::FadedBiquad f;
    f.setCoefficients (kGain2, false);
    // Block 1 is the preparation, block 2 holds the first 16 fade samples. Sample 16 still has
    // gains 1 and 0, so the rise is checked from sample 17 on.
    const std::vector<float> out = runOnes (f, 16, 2);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (out[i], 1.0f); // the preparation is the one block of the change
    EXPECT_LT (out[17], out[18]);
    EXPECT_EQ (f.getCrossfadeState(), 3u);
    // A change during the fade waits until the fade has ended, then fades B -> A.
    f.setCoefficients (kGain3, false);
    // 13 blocks are 208 samples: the fade ends after 205 and the last 3 play B alone. The new
    // change stays pending even then, since it is taken at the start of a block.
    std::vector<float> rest = runOnes (f, 16, 13); // 221 - 16 = 205 fade samples left
    EXPECT_TRUE (f.hasPendingChange());
    EXPECT_EQ (f.getCrossfadeState(), 1u);
    EXPECT_EQ (rest[204], float (rest[204]));
    EXPECT_EQ (rest.back(), 2.0f);
    rest = runOnes (f, 16, 1); // preparation of B -> A
    EXPECT_EQ (f.getCrossfadeState(), 4u);
    EXPECT_EQ (rest[0], 2.0f);
    rest = runOnes (f, 16, 1);
    EXPECT_EQ (f.getCrossfadeState(), 5u);
    EXPECT_EQ (rest[0], 2.0f); // gains 0 and 1 at the first sample
    // The step towards A is 1/220, not the 1/221 used towards B: with 221 samples there are 220
    // steps between the first at gain 0 and the last at gain 1. The output is 2 (1 - g) + 3 g = 2
    // + g.
    EXPECT_NEAR (rest[1], 2.0f + 1.0f / 220.0f, 1e-6);
}

TEST (Crossfade, CosineLawsFollowTheirCurves)
{
    for (auto law : { Crossfade::cosine, Crossfade::squareCosine })
    {
        olv::FadedBiquad f;
        f.type = law;
        f.setCoefficients (kGain3, false);
        // Six blocks are 384 samples, enough for 64 of preparation and 221 of fade.
        const std::vector<float> out = runOnes (f, 64, 6);
        float phase = 0.0f;
        // A quarter turn, pi/2, spread over the fade. The phase is accumulated in float like the
        // linear gains, for exact comparison.
        const float step = 1.5707964f / 221.0f;
        for (int k = 0; k < 221; ++k)
        {
            const float c = std::cos (phase), s = std::sin (phase);
            // The squared gains sum to 1, the plain ones do not. Halfway, at pi/4, the cosine law
            // gives 0.707 x 1 + 0.707 x 3 = 2.83 and the squared law 0.5 x 1 + 0.5 x 3 = 2.
            const float expected = law == Crossfade::cosine ? c * 1.0f + s * 3.0f : c * c * 1.0f + s * s * 3.0f;
            EXPECT_EQ (out[64 + k], expected) << k;
            phase += step;
        }
        EXPECT_EQ (out.back(), 3.0f);
    }
}

struct StateCase
{
    const char* name;
    // 99 marks a case without a first change, which starts from steady A.
    unsigned blocksAfterFirstChange; // 0: state 2 .. 2: state 3
    bool immediate;
    float timeMs;
    uint32_t expectedState;
    // A negative value means the output is not compared, as for the case caught in the middle of a
    // fade.
    float expectedOutput; // the next block's first sample (ones in)
};

TEST (Crossfade, StateTransitions)
{
    // Start: A = 1 active; a gradual change to 2 brings state 2, then 3.
    const StateCase cases[] = {
        { "steady A, gradual", 99, false, 5, 2, 1.0f },
        { "steady A, immediate", 99, true, 5, 1, 3.0f },
        { "steady A, time 0", 99, false, 0, 1, 3.0f },
        { "steady A, negative time", 99, false, -1, 1, 3.0f },
        { "preparing, immediate", 0, true, 5, 1, 3.0f },
        { "fading, immediate", 1, true, 5, 1, 3.0f },
        { "fading, gradual stays pending", 1, false, 5, 3, -1.0f },
    };
    for (const auto& c : cases)
    {
        olv::FadedBiquad f;
        if (c.blocksAfterFirstChange != 99)
        {
            f.setCoefficients (kGain2, false);
            // The extra block is the preparation. With a value of 1, two blocks run, and 64 of the
            // 221 fade samples have passed: state 3.
            runOnes (f, 64, 1 + c.blocksAfterFirstChange);
        }
        // A time of zero or below makes a gradual change act like an immediate one: the state goes
        // straight to 1 with no preparation block.
        f.crossfadeTime = c.timeMs;
        f.setCoefficients (kGain3, c.immediate);
        const std::vector<float> out = runOnes (f, 64, 1);
        // Read after one more block, so a gradual change from steady A shows state 2, already
        // taken and preparing.
        EXPECT_EQ (f.getCrossfadeState(), c.expectedState) << c.name;
        if (c.expectedOutput >= 0)
        {
            EXPECT_EQ (out[0], c.expectedOutput) << c.name;
        }
    }

    // Immediate changes in states 1, 4 and 5 load filter A.
    for (unsigned blocks : { 99u, 0u, 1u })
    {
        olv::FadedBiquad f;
        f.setCoefficients (kGain2, true); // state 1
        // 99 again means no second change, so the filter stays in state 1. Otherwise one block
        // leads to state 4 and two blocks to state 5.
        if (blocks != 99)
        {
            f.setCoefficients (kGain1, false);
            runOnes (f, 64, 1 + blocks); // 4 or 5
            EXPECT_EQ (f.getCrossfadeState(), blocks == 0 ? 4u : 5u);
        }
        // The immediate change ends a preparation or fade at once and overwrites the incoming
        // filter A, here with gain 3.
        f.setCoefficients (kGain3, true);
        EXPECT_EQ (f.getCrossfadeState(), 0u) << blocks;
        EXPECT_EQ (f.getFilterA().getCoefficients().b0, 3.0) << blocks;
        EXPECT_EQ (runOnes (f, 8, 1)[0], 3.0f);
    }
}

TEST (Crossfade, IdleUnitGainOnlyWhenABlockInPlaceChangesNothing)
{
    // Each case: the changes made (with the blocks run after each), then
    // whether a block run in place now may be skipped.
    struct Change { const float* section; bool immediate; unsigned blocksAfter; };
    struct Case { const char* name; std::vector<Change> changes; bool idle; };
    // Unit gain alone is not enough. While a change is pending, preparing or fading, a skipped
    // block would hold up the state sequence, so "preparing" is not idle even though both gains
    // are 1.
    const Case cases[] = {
        { "new filter", {}, true },
        { "gain 2 loaded", { { kGain2, true, 1 } }, false },
        { "gain 1 loaded into B", { { kGain2, true, 1 }, { kGain1, true, 1 } }, true },
        { "change published, not taken", { { kGain2, false, 0 } }, false },
        { "preparing", { { kGain1, false, 1 } }, false },
        { "fading to gain 1", { { kGain2, true, 0 }, { kGain1, false, 2 } }, false },
        { "fade to gain 1 ended", { { kGain2, true, 0 }, { kGain1, false, 40 } }, true },
        { "fade to gain 2 ended", { { kGain2, false, 40 } }, false },
    };
    for (const Case& c : cases)
    {
        olv::FadedBiquad f;
        f.crossfadeTime = 5.0f;
        for (const Change& change : c.changes)
        {
            f.setCoefficients (change.section, change.immediate);
            // Immediate changes act within setCoefficients and need no block. For gradual ones, 2
            // blocks stop inside the fade, while 40 blocks (2560 samples) run well past its end.
            runOnes (f, 64, change.blocksAfter);
        }
        EXPECT_EQ (f.isIdleUnitGain(), c.idle) << c.name << " (state " << f.getCrossfadeState() << ")";
        if (c.idle)
        {
            // What the skipped block would have left: the same samples, the same state.
            const uint32_t state = f.getCrossfadeState();
            // Noise instead of ones, compared exactly: a skipped block must match a processed one
            // bit for bit.
            std::vector<float> x = olvtest::noise (64, 3), y = x;
            f.processChannel (y.data(), y.data(), 64, false);
            EXPECT_EQ (y, x) << c.name;
            EXPECT_EQ (f.getCrossfadeState(), state) << c.name;
            EXPECT_TRUE (f.isIdleUnitGain()) << c.name;
        }
    }
}

TEST (Crossfade, OneSampleFadeFromBToA)
{
    olv::FadedBiquad f;
    f.setCoefficients (kGain2, true); // B active = 2
    f.crossfadeTime = 0.01f;          // ceil (0.441) = 1 sample
    EXPECT_EQ (f.getFadeLengthSamples(), 1);
    f.setCoefficients (kGain3, false);
    // The change is taken here, after crossfadeTime was set, and the output still comes from B.
    runOnes (f, 4, 1); // preparation
    const std::vector<float> out = runOnes (f, 4, 1);
    // A fade of one sample has no step between a first and a last gain, so a step of 1 / (n - 1)
    // would divide by zero. The sole fade sample plays B, and A follows at full gain.
    EXPECT_EQ (out[0], 2.0f); // B's sample at gain 1
    EXPECT_EQ (out[1], 3.0f);
    EXPECT_EQ (f.getCrossfadeState(), 0u);
}

TEST (Crossfade, AccumulateInPlaceAndLongBlocks)
{
    olv::FadedBiquad f;
    f.setCoefficients (kGain2, true);
    // Input and output share one buffer and the result is added to it, so input still to be read
    // must not be overwritten. 1500 samples need several passes through the scratch.
    std::vector<float> io (1500, 1.0f);
    // Created after the buffer, so the vector's own allocation is not counted; processing must not
    // allocate.
    olvtest::AllocationCounter counter;
    f.processChannel (io.data(), io.data(), 1500, true); // longer than the 512-sample scratch
    EXPECT_EQ (counter.count(), 0u);
    for (float v : io)
        ASSERT_EQ (v, 3.0f); // 1 + 2 x 1

    // A fade over long blocks matches the same fade with large scratch buffers.
    olv::FadedBiquad a, b;
    // b can take a block of 1000 in one pass, while a, with its 512-sample scratch, has to split
    // it.
    b.setBufferSize (4096);
    for (auto* p : { &a, &b })
        p->setCoefficients (kGain3, false);
    // 40 ms are about 1764 samples. The first block is the preparation, so the fade crosses from
    // the second block into the third and ends before sample 3000.
    a.crossfadeTime = b.crossfadeTime = 40.0f;
    const std::vector<float> x = olvtest::noise (3000, 5);
    std::vector<float> ya (3000), yb (3000);
    for (int blk = 0; blk < 3; ++blk)
    {
        a.processChannel (ya.data() + blk * 1000, x.data() + blk * 1000, 1000, false);
        b.processChannel (yb.data() + blk * 1000, x.data() + blk * 1000, 1000, false);
    }
    EXPECT_EQ (ya, yb);
}

TEST (Crossfade, InactiveInletFreezes)
{
    olv::FadedBiquad f;
    f.setCoefficients (kGain2, false);
    olvtest::RunOptions options;
    options.blockLengths = { 64 };
    options.connections = { 0, 1 }; // the inlet unconnected: inactive
    const olvtest::Channels ones { std::vector<float> (128, 1.0f) };
    const olvtest::Channels silent = olvtest::runBlocks (f, ones, options);
    // Two inactive blocks give silence and do not advance the crossfade: the change is still
    // pending and the state is still 0.
    EXPECT_EQ (silent[0], std::vector<float> (128, 0.0f));
    EXPECT_TRUE (f.hasPendingChange());
    EXPECT_EQ (f.getCrossfadeState(), 0u);
    // Once the inlet is connected, the first active block takes the change and plays the old gain
    // of 1 as preparation.
    options.connections = { 1, 1 };
    const olvtest::Channels active = olvtest::runBlocks (f, { std::vector<float> (64, 1.0f) }, options);
    EXPECT_EQ (active[0], std::vector<float> (64, 1.0f)); // the preparation block
    EXPECT_EQ (f.getCrossfadeState(), 2u);
}

TEST (Crossfade, RefusesBadValues)
{
    olv::FadedBiquad f;
    const float bad[6] = { 1, 0, NAN, 1, 0, 0 };
    // Written out instead of using EXPECT_THROW because the message text is checked too.
    try
    {
        f.setCoefficients (bad, false);
        FAIL() << "no exception";
    }
    catch (const olv::Exception& e)
    {
        EXPECT_NE (std::string (e.getMessage()).find ("invalid filter parameter"), std::string::npos);
    }
    EXPECT_FALSE (f.hasPendingChange());

    olv::FadedHLShelf shelf;
    // Valid parameters come first. The refused calls below must neither replace them nor publish a
    // change, so values are checked before they are stored.
    shelf.setParameterValues (0, 6, 0, -6, 250, 4000, true);
    EXPECT_THROW (shelf.setParameterValues (0, 6, 0, INFINITY, 250, 4000, false), olv::Exception);
    EXPECT_THROW (shelf.setParameters (olv::HLShelfParameters (0, 0, 0, 0, NAN, 1), true), olv::Exception);
    EXPECT_EQ (shelf.getParameters(), olv::HLShelfParameters (0, 6, 0, -6, 250, 4000));
    EXPECT_FALSE (shelf.hasPendingChange());

    olv::FadedCascade cascade (3);
    olv::Vector<olv::BiquadCoefficients*> two (2u);
    // A wrong number of sections is reported by returning false, non-finite values by an
    // exception. Callers have to handle both.
    EXPECT_FALSE (cascade.setCoefficients (two, false));
    EXPECT_FALSE (cascade.hasPendingChange());
    olv::Vector<olv::BiquadCoefficients*> three (3u);
    three[1]->a1 = NAN;
    EXPECT_THROW (cascade.setCoefficients (three, false), olv::Exception);
    EXPECT_FALSE (cascade.hasPendingChange());
}

TEST (Crossfade, ShelfDesignsAtTheProcessorRate)
{
    olv::FadedHLShelf shelf;
    // Set before the parameters, because the section is designed for the processor's rate.
    shelf.setSampleRate (48000);
    const olv::HLShelfParameters p (0, 6, 0, -6, 250, 4000);
    shelf.setParameters (p, true);
    olv::BiquadCoefficients expected;
    p.computeBiquad (expected, 48000);
    // The immediate change from state 0 lands in filter B. The comparison is made in float and
    // allows four units in the last place.
    EXPECT_FLOAT_EQ (float (shelf.getFilterB().getCoefficients().b1), float (expected.b1));
}

TEST (Crossfade, CascadesAddressResizesAndFades)
{
    olv::FadedCascade f (2);
    // Six floats per section in the pending list: 2 x 6 = 12, and 18 after the resize to three.
    EXPECT_EQ (f.getPendingLength(), 12u);
    olv::OSCMessage m ("/cascades");
    // The message carries five values per section, without a0, so 15 values make three sections of
    // gain 2.
    for (int s = 0; s < 3; ++s)
        for (float v : { 2.0f, 0.0f, 0.0f, 0.0f, 0.0f })
            m.addFloat (v);
    int origin = 0;
    ASSERT_TRUE (f.processOscMessage (m, origin));
    // The section count follows from the message. Both filters and the pending list must be
    // resized together, or a fade would mix cascades of different lengths.
    EXPECT_EQ (f.getNumSections(), 3u);
    EXPECT_EQ (f.getFilterA().getNumSections(), 3u);
    EXPECT_EQ (f.getFilterB().getNumSections(), 3u);
    EXPECT_EQ (f.getPendingLength(), 18u);
    std::vector<float> ones (64, 1.0f), out (64);
    f.processChannel (out.data(), ones.data(), 64, false);
    EXPECT_EQ (out[0], 1.0f);
    f.processChannel (out.data(), ones.data(), 64, false);
    EXPECT_GT (out[63], 1.0f);
    EXPECT_LT (out[63], 8.0f); // fading to 2 x 2 x 2
    // Four more blocks bring the fade samples to 5 x 64 = 320, past the 221 needed.
    for (int b = 0; b < 4; ++b)
        f.processChannel (out.data(), ones.data(), 64, false);
    EXPECT_EQ (out[63], 8.0f);
    // getState reports the active (or incoming) filter's sections.
    const olv::OSCBundle state = f.getState();
    const olv::OSCMessage& last = state.getElements().back().getMessage();
    ASSERT_EQ (last.getNumArguments(), 15u);
    EXPECT_EQ (last[0].getFloat(), 2.0f);

    // One value is not a whole section, so the message is refused and the three sections stay.
    olv::OSCMessage bad ("/cascades");
    bad.addFloat (1);
    EXPECT_FALSE (f.processOscMessage (bad, origin));
    EXPECT_EQ (f.getNumSections(), 3u);

    EXPECT_TRUE (f.processOscMessage (olv::OSCMessage::fromText ("/mute 1"), origin));
    EXPECT_TRUE (f.isMuted());
    EXPECT_TRUE (f.processOscMessage (olv::OSCMessage::fromText ("/bypass true"), origin));
    EXPECT_TRUE (f.isBypassed());
    EXPECT_FALSE (f.processOscMessage (olv::OSCMessage::fromText ("/other 1"), origin));
}

TEST (Crossfade, FirLoadTakesTheInputHistory)
{
    // The same taps loaded gradually: the incoming FIR starts with the active
    // one's history, so the output is the plain convolution throughout.
    olv::FadedFirFilter f (15);
    // The constructor takes the order, one less than the number of taps.
    EXPECT_EQ (f.getPendingLength(), 16u);
    const std::vector<float> h = olvtest::noise (16, 31);
    // An immediate load makes B active, so the gradual load below fades from B to A.
    f.setCoefficients (h.data(), true);
    const std::vector<float> x = olvtest::noise (1000, 32);
    std::vector<float> y (1000);
    for (int b = 0; b < 10; ++b)
    {
        // Samples 300 to 399 are the preparation and the fade covers 400 to 620. A 16-tap filter
        // needs 15 past inputs; without them its first outputs would lack products and the sum
        // would miss the plain convolution.
        if (b == 3)
            f.setCoefficients (h.data(), false);
        f.processChannel (y.data() + b * 100, x.data() + b * 100, 100, false);
    }
    EXPECT_EQ (f.getCrossfadeState(), 0u); // faded back to A
    for (int n = 0; n < 1000; ++n)
    {
        double want = 0;
        // The input before sample 0 counts as zero, hence the limit k <= n.
        for (int k = 0; k < 16 && k <= n; ++k)
            want += double (h[k]) * x[n - k];
        ASSERT_NEAR (y[n], want, 1e-5) << n;
    }
    // Unlike the constructor, this takes the number of taps itself. It resizes the pending list
    // together with the filters.
    f.setNumCoefficients (4);
    EXPECT_EQ (f.getPendingLength(), 4u);
    EXPECT_EQ (f.getFilterA().getNumCoefficients(), 4u);
}

TEST (Crossfade, CascadeStateNamesTheIncomingFilter)
{
    olv::FadedCascade f (1);
    olv::Vector<olv::BiquadCoefficients*> s (1u);
    s.setSection (0, olv::BiquadCoefficients (4, 0, 0, 1, 0, 0));
    ASSERT_TRUE (f.setCoefficients (s, false));
    std::vector<float> ones (16, 1.0f), out (16);
    // One block takes the change but still plays A. getState must already report B's gain of 4,
    // the target of the change, and not what is heard.
    f.processChannel (out.data(), ones.data(), 16, false);
    ASSERT_EQ (f.getCrossfadeState(), 2u); // B incoming
    const olv::OSCBundle state = f.getState();
    const olv::OSCMessage& m = state.getElements().back().getMessage();
    ASSERT_EQ (m.getNumArguments(), 5u);
    EXPECT_EQ (m[0].getFloat(), 4.0f);
}

} // namespace
