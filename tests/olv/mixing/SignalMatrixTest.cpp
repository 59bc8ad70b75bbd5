// olv::SignalMatrix and olv::StaticSignalMatrix: the segment grid of the
// gain ramps, the thresholds, setSize.

#include "dsp/dsp/matrix/SignalMatrix.h"
#include "dsp/dsp/matrix/StaticSignalMatrix.h"
#include "tests/olv/support/BlockRunner.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

namespace
{
/** Runs a constant 1 through a 1 x 1 matrix in the given block lengths. */
std::vector<float> run (olv::SignalMatrix& m, std::size_t count, const std::vector<unsigned>& blocks)
{
    olvtest::RunOptions options;
    options.blockLengths = blocks;
    return olvtest::runBlocks (m, { std::vector<float> (count, 1.0f) }, options)[0];
}

TEST (SignalMatrix, GainChangeWaitsForTheNextSegmentThenRampsOverIt)
{
    // 30 ms at 44.1 kHz = 1323-sample segments on the matrix's own grid. A
    // target set 1000 samples into a segment waits 323 samples, ramps from 0
    // to 1 over the next 1323 and then holds 1, whatever the block lengths.
    std::mt19937 random (3);
    for (int trial = 0; trial < 5; ++trial)
    {
        std::vector<unsigned> blocks;
        for (int b = 0; b < 40; ++b)
            blocks.push_back (1 + random() % 300);
        olv::SignalMatrix m (1, 1);
        m.setSampleRateAndBufferSize (44100.0f, 512, true);
        run (m, 1000, { 1000 });
        m.setGain (0, 0, 1.0f, false);
        const std::vector<float> y = run (m, 323 + 1323 + 500, blocks);
        const double s = 1.0 / 1323.0;
        for (std::size_t i = 0; i < 323; ++i)
            ASSERT_EQ (y[i], 0.0f) << i;
        for (std::size_t k = 0; k < 1323; ++k)
        {
            // Sample k of the segment lies between k s and (k + 1) s: each
            // piece of a block ramps to the value at its end.
            ASSERT_GE (y[323 + k], k * s - 1e-6) << "trial " << trial << " sample " << k;
            ASSERT_LE (y[323 + k], (k + 1) * s + 1e-6) << "trial " << trial << " sample " << k;
            if (k > 0)
            {
                ASSERT_GE (y[323 + k], y[323 + k - 1] - 1e-7f);
            }
        }
        for (std::size_t i = 323 + 1323; i < y.size(); ++i)
            ASSERT_EQ (y[i], 1.0f) << i;
    }
}

struct ThresholdCase
{
    const char* name;
    float gain;
    bool contributes;
};

class SignalMatrixThreshold : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P (SignalMatrixThreshold, SmallGainsAreSkipped)
{
    const ThresholdCase& c = GetParam();
    olv::SignalMatrix ramped (1, 1);
    ramped.setGain (0, 0, c.gain, true);
    const std::vector<float> y = run (ramped, 64, { 64 });
    EXPECT_EQ (y[10], c.contributes ? c.gain : 0.0f);

    olv::StaticSignalMatrix fixed (1, 1);
    fixed.setGains (olv::Matrix<float> (1, 1, c.gain));
    const std::vector<float> z = olvtest::runBlocks (fixed, { std::vector<float> (64, 1.0f) })[0];
    EXPECT_EQ (z[10], c.contributes ? c.gain : 0.0f);
}

INSTANTIATE_TEST_SUITE_P (SignalMatrix, SignalMatrixThreshold,
    ::testing::Values (ThresholdCase { "atThreshold", 0.0001f, false },
                       ThresholdCase { "negativeAtThreshold", -0.0001f, false },
                       ThresholdCase { "twiceThreshold", 0.0002f, true },
                       ThresholdCase { "negativeTwice", -0.0002f, true }),
    [] (const ::testing::TestParamInfo<ThresholdCase>& info) { return std::string (info.param.name); });

TEST (SignalMatrix, NearlyEqualSegmentEndsGiveAConstantGain)
{
    olv::SignalMatrix m (1, 1);
    m.setGain (0, 0, 0.5f, true);
    m.setGain (0, 0, 0.5000005f, false); // |b - a| <= 1e-6 once in force
    const std::vector<float> y = run (m, 1323 * 3, { 512 });
    for (std::size_t i = 1323; i < y.size(); ++i)
        ASSERT_EQ (y[i], 0.5000005f) << i;
}

TEST (SignalMatrix, ShortRampTimesDisableSmoothing)
{
    for (float ms : { 0.0f, -3.0f, 0.02f })
    {
        olv::SignalMatrix m (1, 2);
        m.setRampTime (ms);
        EXPECT_EQ (m.getRampLength(), 0) << ms;
        m.setGain (0, 1, 0.75f, false);
        float a[4], b[4];
        float in[4] = { 1, 1, 1, 1 };
        float* outs[] = { a, b };
        float* ins[] = { in };
        m.process (outs, ins, 4);
        EXPECT_EQ (b[0], 0.75f) << ms;
        EXPECT_EQ (a[0], 0.0f);
    }
}

TEST (SignalMatrix, SetSizeKeepsOrResets)
{
    olv::SignalMatrix m (2, 3);
    m.setRampTime (5.0f);
    m.setGain (1, 2, 0.5f, true);
    m.setSize (2, 3);
    EXPECT_EQ (m.getTargetGains()[1 * 3 + 2], 0.5f);
    EXPECT_EQ (m.getRampTime(), 5.0f);
    m.setSize (3, 2);
    EXPECT_EQ (m.getNumInputs(), 3u);
    EXPECT_EQ (m.getNumOutputs(), 2u);
    EXPECT_EQ (m.getTargetGains().size(), 6u);
    for (float g : m.getTargetGains())
        EXPECT_EQ (g, 0.0f);
    EXPECT_EQ (m.getRampTime(), 30.0f);
    EXPECT_EQ (m.getRampLength(), 1323);
}

TEST (SignalMatrix, InputMajorMixSkipsUnconnectedInlets)
{
    olv::SignalMatrix m (3, 2);
    const float row0[] = { 1.0f, 2.0f }, row1[] = { 10.0f, 20.0f }, row2[] = { 100.0f, 200.0f };
    m.setInputGains (0, row0, true);
    m.setInputGains (1, row1, true);
    m.setInputGains (2, row2, true);
    olvtest::RunOptions options;
    options.connections = { 1, 1, 0, 1, 1 }; // inlet 2 off
    const std::vector<float> one (64, 1.0f);
    const olvtest::Channels y = olvtest::runBlocks (m, { one, one, one }, options);
    EXPECT_EQ (y[0][5], 11.0f);
    EXPECT_EQ (y[1][5], 22.0f);
}

TEST (SignalMatrix, StaticMatrixTakesRowsAsInputs)
{
    olv::StaticSignalMatrix m (2, 3);
    olv::Matrix<float> g (2, 3);
    for (unsigned i = 0; i < 2; ++i)
        for (unsigned o = 0; o < 3; ++o)
            g (i, o) = static_cast<float> (1 + i * 3 + o);
    m.setGains (g);
    const olvtest::Channels y = olvtest::runBlocks (m, { std::vector<float> (8, 1.0f), std::vector<float> (8, 2.0f) });
    // output o = 1 x g(0, o) + 2 x g(1, o)
    EXPECT_EQ (y[0][3], 1.0f + 2 * 4.0f);
    EXPECT_EQ (y[1][3], 2.0f + 2 * 5.0f);
    EXPECT_EQ (y[2][3], 3.0f + 2 * 6.0f);
}

TEST (SignalMatrix, BlockLength)
{
    const olvtest::ProcessorFactory factory = [] {
        auto m = std::make_unique<olv::SignalMatrix> (2, 2);
        m->setSampleRateAndBufferSize (48000.0f, 256, true);
        m->setGain (0, 1, 0.7f, false);
        m->setGain (1, 0, -0.4f, false);
        return std::unique_ptr<olv::AudioProcessorBase> (std::move (m));
    };
    olvtest::RunOptions options;
    options.blockLengths = { 700, 33 };
    EXPECT_TRUE (olvtest::sameOutputAfterUnitBufferSize (factory, { olvtest::noise (5000, 1), olvtest::noise (5000, 2) },
                                                         options));
}

TEST (SignalMatrix, SteadyMatricesAddTheInputsInTheirOrder)
{
    // Each output gets out + in_i x g_io for i in input order, one product
    // and one sum per term (gains within the threshold skipped), wherever
    // the blocks lie: the outputs apart from the inputs, one of them an
    // input, the two sets interleaved in one buffer without meeting, or an
    // output overlapping an input by part of the block (the pairwise loop's
    // order then). For fixed gains and for gains that ramp no more.
    constexpr unsigned numIn = 5, numOut = 3;
    olv::Matrix<float> g (numIn, numOut);
    for (unsigned i = 0; i < numIn; ++i)
        for (unsigned o = 0; o < numOut; ++o)
            g (i, o) = (i + o) % 4 == 3 ? 0.00005f : 0.1f + 0.37f * static_cast<float> (i) - 0.21f * static_cast<float> (o);
    enum Layout { apart, aliased, interleaved, overlapped };
    const char* const names[] = { "apart", "aliased", "interleaved", "overlapped" };
    for (unsigned n : { 37u, 1u })
    for (Layout layout : { apart, aliased, interleaved, overlapped })
    {
        // One buffer; channel offsets by layout (the inputs first, then the
        // outputs; interleaved: input, output, input...).
        std::vector<std::size_t> inAt (numIn), outAt (numOut);
        for (unsigned i = 0; i < numIn; ++i)
            inAt[i] = (layout == interleaved ? 2 * i : i) * n;
        for (unsigned o = 0; o < numOut; ++o)
            outAt[o] = (layout == interleaved ? 2 * o + 1 : numIn + o) * n;
        if (layout == aliased)
            outAt[1] = inAt[3]; // output 1 is input 3's buffer
        if (layout == overlapped)
            outAt[1] = inAt[3] + n / 2; // output 1 starts within input 3
        std::vector<float> store = olvtest::noise ((numIn + numOut + 1) * n, 50);
        std::vector<float> expected = store;
        std::vector<float*> in, out, ein, eout;
        for (unsigned i = 0; i < numIn; ++i)
        {
            in.push_back (store.data() + inAt[i]);
            ein.push_back (expected.data() + inAt[i]);
        }
        for (unsigned o = 0; o < numOut; ++o)
        {
            out.push_back (store.data() + outAt[o]);
            eout.push_back (expected.data() + outAt[o]);
        }
        for (unsigned i = 0; i < numIn; ++i)
            for (unsigned o = 0; o < numOut; ++o)
                if (std::fabs (g (i, o)) > 0.0001f)
                    for (unsigned k = 0; k < n; ++k)
                        eout[o][k] = eout[o][k] + ein[i][k] * g (i, o);

        // The same block through a static matrix and through a steady ramped one.
        const std::vector<float> before = store;
        for (bool ramped : { false, true })
        {
            store = before;
            olv::StaticSignalMatrix fixed (numIn, numOut);
            fixed.setGains (g);
            olv::SignalMatrix steady (numIn, numOut);
            steady.setRampTime (0.0f);
            for (unsigned i = 0; i < numIn; ++i)
                for (unsigned o = 0; o < numOut; ++o)
                    steady.setGain (i, o, g (i, o), true);
            // A first block of nothing gathers the terms that one sample then takes.
            std::vector<float> none (numIn + numOut, 0.0f);
            std::vector<float*> noneIn, noneOut;
            for (unsigned i = 0; i < numIn; ++i)
                noneIn.push_back (none.data() + i);
            for (unsigned o = 0; o < numOut; ++o)
                noneOut.push_back (none.data() + numIn + o);
            if (ramped)
            {
                steady.processAccumulate (noneOut.data(), noneIn.data(), 1);
                steady.processAccumulate (out.data(), in.data(), n);
            }
            else
            {
                fixed.processAccumulate (noneOut.data(), noneIn.data(), 1);
                fixed.processAccumulate (out.data(), in.data(), n);
            }
            for (std::size_t k = 0; k < store.size(); ++k)
                ASSERT_EQ (store[k], expected[k]) << (ramped ? "SignalMatrix " : "StaticSignalMatrix ")
                                                  << names[layout] << " blocks of " << n << " cell " << k;
        }
    }
}

/** One block of every channel of `inputs` from sample `from` to `to`
    accumulated into `outputs` through m (outputs apart from inputs). */
template <typename M>
void accumulateRange (M& m, std::vector<std::vector<float>>& outputs, std::vector<std::vector<float>>& inputs,
                      unsigned from, unsigned to)
{
    std::vector<float*> out, in;
    for (auto& o : outputs)
        out.push_back (o.data() + from);
    for (auto& i : inputs)
        in.push_back (i.data() + from);
    m.processAccumulate (out.data(), in.data(), to - from);
}

TEST (SignalMatrix, SettledRampsGiveTheSegmentSumsAtAnyBlockLength)
{
    // A ramped matrix whose gains have reached their targets sums without
    // its segments; a change of target or of the connections in the middle
    // must be taken as before. Reference: the same matrix, changes and
    // blocks (1..70 samples) with one more input, silent, whose gain to
    // output 0 changes before every block, so that it never settles and
    // every block takes the segment path; its products are zeros, which
    // leave the sums as they are. The samples must agree to the bit.
    static constexpr unsigned numIn = 3, numOut = 2, count = 6000;
    const unsigned changes[] = { 0, 1000, 3100, 4000, 5000, count };
    auto change = [] (olv::SignalMatrix& m, unsigned step) {
        const unsigned inlets = m.getNumInputs();
        std::vector<short> flags (inlets + numOut, 1);
        switch (step)
        {
            case 0:
                for (unsigned i = 0; i < numIn; ++i)
                    for (unsigned o = 0; o < numOut; ++o)
                        m.setGain (i, o, 0.3f + 0.2f * static_cast<float> (i) - 0.45f * static_cast<float> (o), true);
                break;
            case 1: m.setGain (1, 0, -0.8f, false); break; // ramps from 1440 to 2880
            case 2: flags[inlets] = 0; m.setConnections (flags.data()); break; // outlet 0
            case 3: m.setConnections (flags.data()); m.setGain (2, 1, 0.0f, false); break;
            default: m.setGains (0.25f, false); break;
        }
    };
    std::vector<std::vector<float>> inputs;
    for (unsigned i = 0; i < numIn; ++i)
        inputs.push_back (olvtest::noise (count, 60 + i));
    std::vector<std::vector<float>> referenceInputs = inputs;
    referenceInputs.push_back (std::vector<float> (count, 0.0f));
    for (unsigned block = 1; block <= 70; ++block)
    {
        olv::SignalMatrix m (numIn, numOut), reference (numIn + 1, numOut);
        for (olv::SignalMatrix* x : { &m, &reference })
            x->setSampleRateAndBufferSize (48000.0f, 512, true); // 1440-sample segments
        std::vector<std::vector<float>> outputs (numOut, std::vector<float> (count, 0.0f)), expected = outputs;
        unsigned c = 0;
        for (unsigned k = 0; k < count;)
        {
            if (k == changes[c])
            {
                change (m, c);
                change (reference, c++);
            }
            const unsigned end = std::min (k + block, changes[c]);
            reference.setGain (numIn, 0, (k / block) % 2 == 0 ? 0.5f : 0.6f, false);
            accumulateRange (reference, expected, referenceInputs, k, end);
            accumulateRange (m, outputs, inputs, k, end);
            k = end;
        }
        for (unsigned o = 0; o < numOut; ++o)
            for (unsigned k = 0; k < count; ++k)
                ASSERT_EQ (outputs[o][k], expected[o][k]) << "blocks of " << block << ", output " << o << ", sample " << k;
    }
}

TEST (SignalMatrix, StaticMatrixTakesNewGainsAndConnectionsAtTheNextBlock)
{
    // The terms kept from block to block follow setGains, an inactive inlet
    // and an unconnected outlet at once: each block's sums from that
    // block's gains and flags.
    static constexpr unsigned numIn = 2, numOut = 2;
    for (unsigned n : { 5u, 1u })
    {
        olv::StaticSignalMatrix m (numIn, numOut);
        std::vector<std::vector<float>> inputs { olvtest::noise (4 * n, 70), olvtest::noise (4 * n, 71) };
        std::vector<std::vector<float>> outputs (numOut, std::vector<float> (4 * n, 0.0f));
        olv::Matrix<float> g (numIn, numOut);
        g (0, 0) = 0.5f;
        g (0, 1) = -0.25f;
        g (1, 0) = 2.0f;
        g (1, 1) = 0.75f;
        m.setGains (g);
        accumulateRange (m, outputs, inputs, 0, n);
        g (1, 0) = 0.0f;
        m.setGains (g);
        accumulateRange (m, outputs, inputs, n, 2 * n);
        // Inlet 0 silent for the automute attack (1 s at 8 kHz): inactive.
        m.setSampleRateAndBufferSize (8000.0f, 8000, true);
        m.setAutoMuteActive (true);
        m.setAutoMuteAttack (1.0f);
        std::vector<float> silence (8000, 0.0f), sound (8000, 0.5f);
        float* analysed[numIn] = { silence.data(), sound.data() };
        m.analyseInlets (analysed, 8000);
        ASSERT_FALSE (m.isInletActive (0));
        accumulateRange (m, outputs, inputs, 2 * n, 3 * n);
        m.setAutoMuteActive (false);
        silence[0] = 1.0f;
        m.analyseInlets (analysed, 8000);
        ASSERT_TRUE (m.isInletActive (0));
        const short noOutlet1[numIn + numOut] = { 1, 1, 1, 0 };
        m.setConnections (noOutlet1);
        accumulateRange (m, outputs, inputs, 3 * n, 4 * n);
        for (unsigned k = 0; k < 4 * n; ++k)
        {
            const unsigned block = k / n;
            const float x0 = inputs[0][k], x1 = inputs[1][k];
            float y0 = 0.0f, y1 = 0.0f;
            if (block != 2)
            {
                y0 = y0 + x0 * 0.5f;
                y1 = y1 + x0 * -0.25f;
            }
            if (block == 0)
                y0 = y0 + x1 * 2.0f;
            y1 = y1 + x1 * 0.75f;
            if (block == 3)
                y1 = 0.0f;
            EXPECT_EQ (outputs[0][k], y0) << "blocks of " << n << ", sample " << k;
            EXPECT_EQ (outputs[1][k], y1) << "blocks of " << n << ", sample " << k;
        }
    }
}

} // namespace
