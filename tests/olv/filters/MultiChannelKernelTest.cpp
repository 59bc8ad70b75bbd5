// The multi-channel section kernel and the multi-channel block call of the
// crossfaded biquads: the same results to the bit as the single-channel
// kernel and processChannel, channel by channel, and close to a
// double-precision reference of the recursion.

#include "dsp/dsp/filters/FadedBiquad.h"
#include "dsp/dsp/filters/Filter.h"
#include "dsp/math/VectorOpsWide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
/** Uniform values in [-0.5, 0.5) from a 32-bit LCG. */
struct Noise
{
    // The whole generator state. Equal seeds give equal sequences, which lets a check rebuild the
    // same data for each kernel path.
    uint32_t state;
    explicit Noise (uint32_t seed) : state (seed) {}
    float next()
    {
        // Unsigned overflow wraps modulo 2^32 by definition. Dropping the low 8 bits leaves 24,
        // which a float holds exactly, and dividing by 2^24 gives [0, 1) before the shift by 0.5.
        state = state * 1664525u + 1013904223u;
        return static_cast<float> (state >> 8) / 16777216.0f - 0.5f;
    }
};

/** A stable normalised section: poles of radius r at angle w, zeros free. */
std::vector<float> stableSection (Noise& noise)
{
    // next() + 0.5 lies in [0, 1), so the radius runs from 0.5 to just under 0.99 and the angle
    // from 0 to just under 3.1. Poles close to the unit circle make the state matter for many
    // samples.
    const double r = 0.5 + 0.49 * (noise.next() + 0.5);
    const double w = 3.1 * (noise.next() + 0.5);
    // Laid out as b0, b1, b2, a0, a1, a2 with a0 = 1. A braced list is evaluated from left to
    // right, so the draws from noise have a fixed order.
    return { 0.2f + noise.next(), noise.next(), noise.next(), 1.0f, static_cast<float> (-2.0 * r * std::cos (w)),
             static_cast<float> (r * r) };
}

/** y[i] of the direct form II transposed recursion in doubles. */
std::vector<double> referenceSection (const std::vector<float>& t, const float* x, unsigned n, double s1, double s2)
{
    std::vector<double> y (n);
    for (unsigned i = 0; i < n; ++i)
    {
        y[i] = t[0] * (double) x[i] + s1;
        // The order matters: y[i] uses the old s1, and s1 takes in the old s2 before s2 is
        // replaced. With b0 = 1, a1 = -0.5 and the rest zero, an impulse gives 1, 0.5, 0.25.
        s1 = t[1] * (double) x[i] - t[4] * y[i] + s2;
        s2 = t[2] * (double) x[i] - t[5] * y[i];
    }
    return y;
}

// One combination of sizes. The name becomes part of the test name, so it must be unique and made
// of letters and digits.
struct KernelCase
{
    const char* name;
    unsigned channels, samples;
    bool inPlace;
};

class FilterKernelsSections : public ::testing::TestWithParam<KernelCase>
{
};

/** Runs check with the AVX2 kernels off, then on when the processor has
    them: both paths must give the single-channel kernel's bits. */
template <typename Check>
void onBothPaths (Check&& check)
{
    // The switch is global, so its value is saved here and put back at the end for the tests that
    // follow.
    const bool detected = olv::VectorOps::wide::enabled;
    for (bool wide : { false, true })
    {
        // Forcing the eight-lane path on a processor without AVX2 would run instructions it does
        // not have.
        if (wide && ! detected)
            continue;
        olv::VectorOps::wide::enabled = wide;
        SCOPED_TRACE (wide ? "eight-lane path" : "four-lane path");
        // Runs up to twice, so check has to build its own data from a fixed seed each time. A
        // failed ASSERT inside it returns from the check function only, and the switch is still
        // restored below.
        check();
    }
    olv::VectorOps::wide::enabled = detected;
}

// Runs each channel through the single-channel kernel to get the expected output and end state,
// then all channels at once through runSections from the same starting state, and compares the two
// exactly.
void checkSections (const KernelCase& c)
{
    Noise noise (c.channels * 131u + c.samples);
    std::vector<std::vector<float>> taps, input, output, expected;
    std::vector<std::vector<float>> states, expectedStates;
    for (unsigned ch = 0; ch < c.channels; ++ch)
    {
        taps.push_back (stableSection (noise));
        std::vector<float> x (c.samples);
        for (float& v : x)
            v = noise.next();
        input.push_back (x);
        // Non-zero starting states, within 0.05 of zero, show whether the kernel loads the state
        // of each channel and not just stores it.
        states.push_back ({ 0.1f * noise.next(), 0.1f * noise.next() });
    }
    // Two copies are needed because each kernel writes its end state over the start state it was
    // given.
    expectedStates = states;
    for (unsigned ch = 0; ch < c.channels; ++ch)
    {
        std::vector<float> y (c.samples);
        olv::filterkernels::runCascade (y.data(), input[ch].data(), c.samples, taps[ch].data(),
                                        expectedStates[ch].data(), 1);
        expected.push_back (y);
    }

    // In place, the output starts as a copy of the input, so that input keeps the original samples
    // for the reference. Otherwise it is filled with 7, far outside the noise range, so that
    // samples left unwritten stand out.
    output = c.inPlace ? input : std::vector<std::vector<float>> (c.channels, std::vector<float> (c.samples, 7.0f));
    std::vector<float*> out;
    std::vector<const float*> in, tapPointers;
    std::vector<float*> statePointers;
    for (unsigned ch = 0; ch < c.channels; ++ch)
    {
        // These pointers refer to storage inside the vectors, which must not be resized until the
        // comparisons are finished.
        out.push_back (output[ch].data());
        in.push_back (c.inPlace ? output[ch].data() : input[ch].data());
        tapPointers.push_back (taps[ch].data());
        statePointers.push_back (states[ch].data());
    }
    // Saved before the call, since runSections advances states and the double-precision reference
    // has to start from the same point.
    const std::vector<std::vector<float>> initialStates = states;
    olv::filterkernels::runSections (out.data(), in.data(), tapPointers.data(), statePointers.data(), c.channels,
                                     c.samples);

    for (unsigned ch = 0; ch < c.channels; ++ch)
    {
        for (unsigned i = 0; i < c.samples; ++i)
            ASSERT_EQ (output[ch][i], expected[ch][i]) << "channel " << ch << " sample " << i;
        // The end states must match as well: an error here would not be heard until the next
        // block.
        EXPECT_EQ (states[ch][0], expectedStates[ch][0]) << "channel " << ch;
        EXPECT_EQ (states[ch][1], expectedStates[ch][1]) << "channel " << ch;
        if (! c.inPlace)
        {
            for (unsigned i = 0; i < c.samples; ++i)
                ASSERT_EQ (in[ch][i], input[ch][i]) << "input changed, channel " << ch;
        }

        // The exact comparison cannot reveal a mistake shared by both kernels. This one can, with
        // a tolerance that leaves room for single-precision rounding.
        const std::vector<double> reference =
            referenceSection (taps[ch], input[ch].data(), c.samples, initialStates[ch][0], initialStates[ch][1]);
        for (unsigned i = 0; i < c.samples; ++i)
            ASSERT_NEAR (output[ch][i], reference[i], 1e-4) << "channel " << ch << " sample " << i;
    }
}

// Two sections in series per channel: the two single-channel passes, to the bit.
void checkPairs (const KernelCase& c)
{
    Noise noise (c.channels * 17u + c.samples + 5u);
    std::vector<std::vector<float>> taps1, taps2, states1, states2, input, expected;
    for (unsigned ch = 0; ch < c.channels; ++ch)
    {
        taps1.push_back (stableSection (noise));
        taps2.push_back (stableSection (noise));
        states1.push_back ({ 0.1f * noise.next(), 0.1f * noise.next() });
        states2.push_back ({ 0.1f * noise.next(), 0.1f * noise.next() });
        std::vector<float> x (c.samples);
        for (float& v : x)
            v = noise.next();
        input.push_back (x);
    }
    std::vector<std::vector<float>> expectedStates1 = states1, expectedStates2 = states2;
    for (unsigned ch = 0; ch < c.channels; ++ch)
    {
        std::vector<float> y (c.samples);
        olv::filterkernels::runCascade (y.data(), input[ch].data(), c.samples, taps1[ch].data(),
                                        expectedStates1[ch].data(), 1);
        // The second pass works in place on the output of the first and has its own taps and
        // states, so the two sections share nothing but the signal.
        olv::filterkernels::runCascade (y.data(), y.data(), c.samples, taps2[ch].data(), expectedStates2[ch].data(), 1);
        expected.push_back (y);
    }

    std::vector<std::vector<float>> output =
        c.inPlace ? input : std::vector<std::vector<float>> (c.channels, std::vector<float> (c.samples, 7.0f));
    std::vector<float*> out, s1, s2;
    std::vector<const float*> in, t1, t2;
    for (unsigned ch = 0; ch < c.channels; ++ch)
    {
        out.push_back (output[ch].data());
        in.push_back (c.inPlace ? output[ch].data() : input[ch].data());
        t1.push_back (taps1[ch].data());
        t2.push_back (taps2[ch].data());
        s1.push_back (states1[ch].data());
        s2.push_back (states2[ch].data());
    }
    olv::filterkernels::runSectionPairs (out.data(), in.data(), t1.data(), s1.data(), t2.data(), s2.data(),
                                         c.channels, c.samples);
    for (unsigned ch = 0; ch < c.channels; ++ch)
    {
        for (unsigned i = 0; i < c.samples; ++i)
            ASSERT_EQ (output[ch][i], expected[ch][i]) << "channel " << ch << " sample " << i;
        // Compares both state values of the channel at once; a swap of the states of the two
        // sections would also fail here.
        EXPECT_EQ (states1[ch], expectedStates1[ch]) << "channel " << ch;
        EXPECT_EQ (states2[ch], expectedStates2[ch]) << "channel " << ch;
    }
}

TEST_P (FilterKernelsSections, MatchTheSingleChannelKernelToTheBit)
{
    onBothPaths ([this] { checkSections (GetParam()); });
}

TEST_P (FilterKernelsSections, PairsMatchTwoSingleChannelPasses)
{
    onBothPaths ([this] { checkPairs (GetParam()); });
}

// The channel counts lie on, below and above multiples of four and eight, the lane counts of the
// two paths: 11 is 8 + 3 and 9 is 8 + 1. Lengths such as 65, 29 and 7 do the same along time. With
// no samples the states must stay unchanged, and with no channels the pointer arrays are empty.
const KernelCase kernelCases[] = {
    { "OneChannel", 1, 64, false },     { "ThreeChannels", 3, 64, true },    { "FourChannels", 4, 65, false },
    { "FiveChannels", 5, 1, true },     { "EightChannels", 8, 64, true },    { "ElevenChannels", 11, 130, false },
    { "SixteenChannels", 16, 64, true }, { "NoSamples", 8, 0, false },       { "NoChannels", 0, 64, false },
    { "EightChannelsShortTail", 8, 29, false }, { "NineChannels", 9, 40, true }, { "SixteenChannelsFewSamples", 16, 7, false },
};

// One or two sections per channel, each with its taps and states in one row
// of eight floats: the single-channel passes, to the bit.
void checkRows (const KernelCase& c, bool pairs)
{
    Noise noise (c.channels * 29u + c.samples + (pairs ? 1u : 0u));
    std::vector<std::vector<float>> rows1, rows2, input, expected;
    // Captures noise by reference, so each call continues the sequence and yields a different row.
    auto row = [&noise] {
        std::vector<float> r = stableSection (noise);
        r.push_back (0.1f * noise.next());
        r.push_back (0.1f * noise.next());
        return r;
    };
    for (unsigned ch = 0; ch < c.channels; ++ch)
    {
        rows1.push_back (row());
        // Drawn even when only one section runs. The second rows must then come out untouched,
        // which the last comparison below confirms.
        rows2.push_back (row());
        std::vector<float> x (c.samples);
        for (float& v : x)
            v = noise.next();
        input.push_back (x);
    }
    std::vector<std::vector<float>> expectedRows1 = rows1, expectedRows2 = rows2;
    for (unsigned ch = 0; ch < c.channels; ++ch)
    {
        std::vector<float> y (c.samples);
        // The single-channel kernel takes taps and states separately, so it gets the start of the
        // row and the same row offset by 6.
        olv::filterkernels::runCascade (y.data(), input[ch].data(), c.samples, expectedRows1[ch].data(),
                                        expectedRows1[ch].data() + 6, 1);
        if (pairs)
            olv::filterkernels::runCascade (y.data(), y.data(), c.samples, expectedRows2[ch].data(),
                                            expectedRows2[ch].data() + 6, 1);
        expected.push_back (y);
    }
    std::vector<std::vector<float>> output =
        c.inPlace ? input : std::vector<std::vector<float>> (c.channels, std::vector<float> (c.samples, 7.0f));
    std::vector<float*> out, r1, r2;
    std::vector<const float*> in;
    for (unsigned ch = 0; ch < c.channels; ++ch)
    {
        out.push_back (output[ch].data());
        in.push_back (c.inPlace ? output[ch].data() : input[ch].data());
        r1.push_back (rows1[ch].data());
        r2.push_back (rows2[ch].data());
    }
    if (pairs)
        olv::filterkernels::runSectionPairRows (out.data(), in.data(), r1.data(), r2.data(), c.channels, c.samples);
    else
        olv::filterkernels::runSectionRows (out.data(), in.data(), r1.data(), c.channels, c.samples);
    for (unsigned ch = 0; ch < c.channels; ++ch)
    {
        for (unsigned i = 0; i < c.samples; ++i)
            ASSERT_EQ (output[ch][i], expected[ch][i]) << "channel " << ch << " sample " << i;
        // Compares the whole row, so a state written over a tap is caught too.
        EXPECT_EQ (rows1[ch], expectedRows1[ch]) << "channel " << ch;
        EXPECT_EQ (rows2[ch], expectedRows2[ch]) << "channel " << ch;
    }
}

TEST_P (FilterKernelsSections, RowsMatchTheSingleChannelKernelToTheBit)
{
    onBothPaths ([this] { checkRows (GetParam(), false); });
}

TEST_P (FilterKernelsSections, RowPairsMatchTwoSingleChannelPasses)
{
    onBothPaths ([this] { checkRows (GetParam(), true); });
}

// Names each instance after its case instead of its index, so a failure report shows the sizes
// directly.
INSTANTIATE_TEST_SUITE_P (Counts, FilterKernelsSections, ::testing::ValuesIn (kernelCases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
/** Runs the block call (one filter per channel, or two in series) and
    processChannel on twin filters and compares them block by block. */
void checkBlockCalls (bool pairs, const std::vector<unsigned>& blocks, bool changesEveryBlock)
{
    // Eleven channels do not divide evenly by four or eight. In pair mode this makes 22 filters in
    // each set.
    constexpr unsigned numChannels = 11;
    const unsigned perChannel = pairs ? 2 : 1;
    Noise noise (pairs ? 123 : 99);
    std::vector<std::unique_ptr<olv::FadedBiquad>> batch, single;
    // Both twins get identical settings. The time depends on k % 3 and the law on k % 4, so
    // neighbouring channels fade for different lengths and along different curves: at 48 kHz, 1 ms
    // is 48 samples and 3 ms is 144.
    for (unsigned k = 0; k < numChannels * perChannel; ++k)
        for (auto* set : { &batch, &single })
        {
            set->push_back (std::make_unique<olv::FadedBiquad>());
            olv::FadedBiquad& f = *set->back();
            f.setSampleRate (48000.0f);
            f.crossfadeTime.store (k % 3 == 0 ? 1.0f : 3.0f);
            if (k % 4 == 1)
                f.type = olv::Crossfade::cosine;
        }
    // Filter k of channel c is entry k * numChannels + c.
    std::vector<olv::FadedFilters<olv::BiquadIPP>*> pointers;
    for (auto& f : batch)
        pointers.push_back (f.get());

    const float gain[6] = { 0.5f, 0, 0, 1, 0, 0 };
    auto change = [&] (unsigned k, bool immediate, bool plainGain)
    {
        // Drawn even when the plain gain is used, so the noise sequence does not depend on that
        // choice. Both twins receive the same values.
        const std::vector<float> t = stableSection (noise);
        const float* values = plainGain ? gain : t.data();
        batch[k]->setCoefficients (values, immediate);
        single[k]->setCoefficients (values, immediate);
    };
    // Everything is loaded at once, without a fade. In pair mode filter 16 is the second of
    // channel 5 (11 + 5), so that channel starts with plain gains in both places, while the other
    // channels start recursive.
    for (unsigned k = 0; k < numChannels * perChannel; ++k)
        change (k, true, k == 5 || k == 16);

    unsigned round = 0;
    for (unsigned n : blocks)
    {
        // A few filters change each block (or once, in the middle), gradually or at once.
        if (changesEveryBlock || round == blocks.size() / 2)
            for (unsigned k = round % 3; k < numChannels * perChannel; k += 3)
                change (k, (k + round) % 5 == 0, (k + round) % 7 == 0);
        // Incremented before the comparisons, so the failure messages count blocks from 1.
        ++round;

        std::vector<std::vector<float>> x (numChannels, std::vector<float> (n));
        for (auto& ch : x)
            for (float& v : ch)
                v = noise.next();
        // The block call overwrites its input in a, while the twins read the untouched x and write
        // to b.
        std::vector<std::vector<float>> a = x, b (numChannels, std::vector<float> (n));
        std::vector<float*> out;
        for (auto& ch : a)
            out.push_back (ch.data());
        // In place, as the reverberator runs its lines.
        if (pairs)
            olv::FadedFilters<olv::BiquadIPP>::processChannelPairs (pointers.data(), pointers.data() + numChannels,
                                                                    out.data(), out.data(), numChannels, n);
        else
            olv::FadedFilters<olv::BiquadIPP>::processChannels (pointers.data(), out.data(), out.data(), numChannels,
                                                                n);
        for (unsigned c = 0; c < numChannels; ++c)
        {
            // Channel by channel, with the second filter of a pair working on the output of the
            // first, which is the order the pair call has to reproduce.
            single[c]->processChannel (b[c].data(), x[c].data(), n, false);
            if (pairs)
                single[numChannels + c]->processChannel (b[c].data(), b[c].data(), n, false);
        }

        // Compared after every block, even an empty one, so a fade that is out of step is reported
        // in the block where it begins, not when it becomes audible.
        for (unsigned k = 0; k < numChannels * perChannel; ++k)
        {
            EXPECT_EQ (batch[k]->getCrossfadeState(), single[k]->getCrossfadeState()) << "filter " << k;
            EXPECT_EQ (batch[k]->getCounter(), single[k]->getCounter()) << "filter " << k;
        }
        for (unsigned c = 0; c < numChannels; ++c)
            for (unsigned i = 0; i < n; ++i)
                ASSERT_EQ (a[c][i], b[c][i]) << "block " << round << " channel " << c << " sample " << i;
    }
}

// The block call against processChannel on twin filters, through coefficient
// changes that put the channels in every state at once: steady recursive,
// plain gains, preparing, fading (linear and cosine laws), immediate loads,
// blocks longer than the scratch buffers, an empty block.
const std::vector<unsigned> mixedBlocks { 64, 64, 17, 600, 64, 1, 64, 200, 64, 64, 1024, 64, 0, 64 };

// Leaves the kernel switch alone, so this test and the next run on whichever path is active for
// the processor.
TEST (FadedFiltersProcessChannels, MatchesProcessChannelOnEveryChannel)
{
    checkBlockCalls (false, mixedBlocks, true);
}

TEST (FadedFiltersProcessChannels, PairsMatchTwoProcessChannelCallsOnEveryChannel)
{
    checkBlockCalls (true, mixedBlocks, true);
}

// Steady channels (straight to the kernel) at every block length 1..70 twice
// over, with changes in the middle whose fades (1 and 3 ms) span many blocks.
TEST (FadedFiltersProcessChannels, SteadyBlocksOfAnyLengthMatchProcessChannel)
{
    // Builds 140 blocks. The change falls in round 140 / 2 = 70, the start of the second sweep, so
    // the first sweep runs without one. A fade of 144 samples then outlasts the next 16 blocks,
    // since 1 + 2 + ... + 16 = 136.
    std::vector<unsigned> blocks;
    for (unsigned round = 0; round < 2; ++round)
        for (unsigned n = 1; n <= 70; ++n)
            blocks.push_back (n);
    // Up to four runs, each with new filters and the same seed for its mode, so none depends on
    // the state left by another.
    for (bool pairs : { false, true })
    {
        SCOPED_TRACE (pairs ? "pairs" : "single sections");
        onBothPaths ([&] { checkBlockCalls (pairs, blocks, false); });
    }
}

} // namespace
