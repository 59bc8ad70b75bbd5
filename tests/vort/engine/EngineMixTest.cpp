// The engine's element loops (short blocks in plain loops, long ones in four-
// and eight-lane kernels) against element-by-element references written
// from their stated order of operations: the same bits for every block length
// 1..70 and every tap count 2..16, and the block gains stepped as
// Ramp::advance steps them.

#include "space/reverb/EngineMix.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using namespace Vort::enginemix;

// Samples in every noise buffer and the longest block tried. Lengths 1 to 70 leave every remainder
// of four and eight lanes, both alone and after several full groups.
constexpr unsigned maxLength = 70;

/** Channels of noise with a few signed zeros, infinities and subnormals. */
std::vector<std::vector<float>> channelsOfNoise (unsigned count, unsigned seed)
{
    std::vector<std::vector<float>> c;
    for (unsigned k = 0; k < count; ++k)
    {
        std::vector<float> x = olvtest::noise (maxLength, seed + k);
        x[3] = -0.0f;
        x[10] = 1.0e-40f;
        // Only channel 3 holds an infinity, at sample 20; the others hold -1e30 somewhere in 17 to
        // 21. With one infinity in a set, a sum over its channels never meets infinity minus
        // infinity.
        x[17 + k % 5] = k == 3 ? INFINITY : -1.0e30f;
        c.push_back (x);
    }
    return c;
}

// The pointers borrow the channels' storage, so the argument must be a named object that outlives
// the result and is not resized.
std::vector<const float*> pointers (const std::vector<std::vector<float>>& c)
{
    std::vector<const float*> p;
    for (const auto& x : c)
        p.push_back (x.data());
    return p;
}

// Compares bytes, not values: +0 and -0 count as different, and a NaN matches a NaN of the same
// bits, where == would say the opposite in both cases.
bool sameBits (const float* a, const float* b, unsigned n)
{
    return std::memcmp (a, b, n * sizeof (float)) == 0;
}

// Even taps fold into pair channel 0 and odd taps into channel 1. With 5 taps, channel 0 sums taps
// 0, 2 and 4 and channel 1 sums taps 1 and 3.
TEST (EngineMix, WeightAndFoldTapsForEveryTapCountAndLength)
{
    for (unsigned numTaps = 2; numTaps <= 16; ++numTaps)
    {
        const auto taps = channelsOfNoise (numTaps, 40);
        const std::vector<const float*> t = pointers (taps);
        std::vector<float> gains;
        // Even taps get rising positive gains, odd taps falling ones that turn negative from tap 5
        // on (0.3 - 0.355 = -0.055), so both signs meet in the larger folds.
        for (unsigned c = 0; c < numTaps; ++c)
            gains.push_back (0.3f + 0.071f * static_cast<float> (c) * (c % 2 == 0 ? 1.0f : -1.0f));
        const float gain = 0.353553f;
        for (unsigned n = 1; n <= maxLength; ++n)
        {
            // One extra element holding 9 shows a write past the block.
            std::vector<float> p0 (n + 1, 9.0f), p1 (n + 1, 9.0f);
            float* pair[2] = { p0.data(), p1.data() };
            weightAndFoldTaps (pair, t.data(), gains.data(), numTaps, gain, n);
            for (unsigned k = 0; k < 2; ++k)
            {
                std::vector<float> expected (n);
                for (unsigned i = 0; i < n; ++i)
                {
                    // The sum starts from the first product rather than from 0, because 0 + -0 is
                    // +0 and would lose the sign of a negative zero. Each tap is multiplied by its
                    // own gain first and by the common gain second; multiplying the gains together
                    // first could round differently.
                    float a = (taps[k][i] * gains[k]) * gain;
                    for (unsigned c = k + 2; c < numTaps; c += 2)
                        a = a + (taps[c][i] * gains[c]) * gain;
                    expected[i] = a;
                }
                ASSERT_TRUE (sameBits (pair[k], expected.data(), n)) << numTaps << " taps, " << n << " samples, pair " << k;
                EXPECT_EQ (pair[k][n], 9.0f) << "written past the block";
            }
        }
    }
}

/** The expected pair channel k of one fold, from the stated order. */
float foldReference (const std::vector<std::vector<float>>& taps, const std::vector<float>& gains, unsigned numTaps,
                     float gain, unsigned k, unsigned i)
{
    float a = (taps[k][i] * gains[k]) * gain;
    for (unsigned c = k + 2; c < numTaps; c += 2)
        a = a + (taps[c][i] * gains[c]) * gain;
    return a;
}

using OneSampleFold = void (*) (float*, float*, const float* const*, const float*, float);
using AlignedMix = void (*) (float*, const float*, const float*, const float*, const float*);

// The tap count and the mix length are template arguments here, so tables of function pointers
// list the instances to try. The folds are held to foldReference; the mixes, counted and fixed, to
// one plain loop.
TEST (EngineMix, OneSampleFoldAndFixedMixesForEveryCount)
{
    const struct
    {
        unsigned numTaps;
        OneSampleFold fold;
    } folds[] = {
        { 2, weightAndFoldOneSample<2> },   { 4, weightAndFoldOneSample<4> },   { 6, weightAndFoldOneSample<6> },
        { 8, weightAndFoldOneSample<8> },   { 10, weightAndFoldOneSample<10> }, { 12, weightAndFoldOneSample<12> },
        { 14, weightAndFoldOneSample<14> }, { 16, weightAndFoldOneSample<16> },
    };
    for (const auto& f : folds)
    {
        const auto taps = channelsOfNoise (f.numTaps, 140);
        std::vector<float> gains;
        for (unsigned c = 0; c < f.numTaps; ++c)
            gains.push_back (0.3f + 0.071f * static_cast<float> (c) * (c % 2 == 0 ? 1.0f : -1.0f));
        const float gain = -0.353553f;
        // Every sample of the noise (signed zeros, subnormals, infinities) as the one sample.
        for (unsigned i = 0; i < maxLength; ++i)
        {
            // Moving every tap pointer on by i makes sample i the one sample the fold reads.
            std::vector<const float*> t;
            for (const auto& x : taps)
                t.push_back (x.data() + i);
            // The two results go to elements 0 and 2. Element 1 keeps its 9 unless the fold writes
            // both as neighbours.
            float p[3] = { 9.0f, 9.0f, 9.0f };
            f.fold (&p[0], &p[2], t.data(), gains.data(), gain);
            for (unsigned k = 0; k < 2; ++k)
            {
                const float expected = foldReference (taps, gains, f.numTaps, gain, k, i);
                ASSERT_TRUE (sameBits (&p[2 * k], &expected, 1)) << f.numTaps << " taps, sample " << i << ", pair " << k;
            }
            EXPECT_EQ (p[1], 9.0f) << "written between the pair";
        }
    }

    const struct
    {
        unsigned n;
        AlignedMix aligned;
    } mixes[] = { { 4, mixScaledPairFixedAligned<4> },
                  { 8, mixScaledPairFixedAligned<8> },
                  { 16, mixScaledPairFixedAligned<16> } };
    const auto x = channelsOfNoise (2, 160);
    const float g = 0.70710677f, h = -1.3e-3f;
    // Steps of 3 floats are 12 bytes, so the inputs start at each of the four float positions
    // within 16 bytes, and an aligned load of them would not go unnoticed everywhere.
    for (const auto& m : mixes)
        for (unsigned offset = 0; offset + m.n <= maxLength; offset += 3)
        {
            std::vector<float> counted (m.n + 1, 9.0f), expected (m.n + 1, 9.0f);
            for (unsigned i = 0; i < m.n; ++i)
                expected[i] = x[0][offset + i] * g + x[1][offset + i] * h;
            mixScaledPair (counted.data(), x[0].data() + offset, g, x[1].data() + offset, h, m.n);
            std::vector<float> aligned (m.n + 1, 9.0f);
            // Four copies of g, then four of h. The array is 16-byte aligned and lanes + 4 lies 16
            // bytes on, so both gain pointers are aligned.
            alignas (16) const float lanes[8] = { g, g, g, g, h, h, h, h };
            m.aligned (aligned.data(), x[0].data() + offset, lanes, x[1].data() + offset, lanes + 4);
            // Comparing n + 1 elements includes the trailing 9, so this also catches a write past
            // the end.
            ASSERT_TRUE (sameBits (counted.data(), expected.data(), m.n + 1)) << m.n << " counted, from " << offset;
            ASSERT_TRUE (sameBits (aligned.data(), expected.data(), m.n + 1)) << m.n << " aligned gains, from " << offset;
        }
}

TEST (EngineMix, SendsAndChannelGainsForEveryLength)
{
    const auto sources = channelsOfNoise (5, 60);
    const std::vector<const float*> s = pointers (sources);
    const float gains[5] = { 0.7f, -0.25f, 1.0e-3f, 3.0f, 0.0f };
    // Starts at no sources: the room must then be overwritten with zeros, not keep its 9s.
    for (unsigned numSources = 0; numSources <= 5; ++numSources)
        for (unsigned n = 1; n <= maxLength; ++n)
        {
            std::vector<float> room (n, 9.0f), expected (n);
            sumSends (room.data(), s.data(), gains, numSources, n);
            for (unsigned i = 0; i < n; ++i)
            {
                // Unlike the fold, this sum starts from +0, so a lone product of -0 comes out as
                // +0.
                float a = 0.0f;
                for (unsigned k = 0; k < numSources; ++k)
                    a = a + sources[k][i] * gains[k];
                expected[i] = a;
            }
            ASSERT_TRUE (sameBits (room.data(), expected.data(), n)) << numSources << " sources, " << n << " samples";
        }

    const unsigned channels = 6;
    const float g = -0.6180339f;
    for (unsigned n = 1; n <= maxLength; ++n)
    {
        // Six destination channels against five sources: scaling and adding are called for five
        // and must leave the sixth as it was, while zeroing covers all six.
        auto dst = channelsOfNoise (channels, 80);
        auto scaled = dst, added = dst, zeroed = dst, inPlace = dst;
        std::vector<float*> ps, pa, pz;
        for (unsigned c = 0; c < channels; ++c)
        {
            ps.push_back (scaled[c].data());
            pa.push_back (added[c].data());
            pz.push_back (zeroed[c].data());
        }
        const std::vector<const float*> src = pointers (sources);
        scaleChannels (ps.data(), src.data(), g, 5, n);
        addScaledChannels (pa.data(), src.data(), g, 5, n);
        zeroChannels (pz.data(), channels, n);
        scaleInPlace (inPlace[0].data(), g, n);
        for (unsigned c = 0; c < channels; ++c)
        {
            // The references start as copies of the destination and change only in the first n
            // samples. Comparing all maxLength samples then shows any write past n.
            std::vector<float> s1 (dst[c]), a1 (dst[c]), z1 (dst[c]);
            for (unsigned i = 0; i < n; ++i)
            {
                if (c < 5)
                {
                    s1[i] = sources[c][i] * g;
                    // In channel 3, sample 20 is infinite in both operands and g is negative, so
                    // the sum is infinity minus infinity, a NaN; the byte comparison can still
                    // match it.
                    a1[i] = dst[c][i] + sources[c][i] * g;
                }
                z1[i] = 0.0f;
            }
            ASSERT_TRUE (sameBits (scaled[c].data(), s1.data(), maxLength)) << "scale, " << n << " samples";
            ASSERT_TRUE (sameBits (added[c].data(), a1.data(), maxLength)) << "add, " << n << " samples";
            ASSERT_TRUE (sameBits (zeroed[c].data(), z1.data(), maxLength)) << "zero, " << n << " samples";
        }
        std::vector<float> p1 (dst[0]);
        for (unsigned i = 0; i < n; ++i)
            p1[i] = p1[i] * g;
        ASSERT_TRUE (sameBits (inPlace[0].data(), p1.data(), maxLength)) << "in place, " << n << " samples";
    }
}

// Two ramps get the same targets; a is moved by takeBlockGain and b by Ramp::advance, and they
// must agree after every block.
TEST (EngineMix, BlockGainsStepAsRampAdvance)
{
    // A run, runs of zero samples (0.001 ms: the jump waits for the next
    // step), one to -0 from +0, an immediate jump and a ramp at rest.
    struct Step
    {
        float target;
        float ms;
        unsigned blocks;
    };
    // At 48 kHz the first step's 2 ms are 96 samples. Block lengths 1 to 13 add up to 91, so the
    // 14th block runs past the ramp's end and the remaining 16 play at rest.
    const Step steps[] = { { 0.8f, 2.0f, 30 }, { -0.5f, 0.001f, 3 }, { 0.0f, 1.0f, 40 }, { -0.0f, 0.001f, 4 },
                           { 1.0f, 0.0f, 5 } };
    olv::Ramp a, b;
    for (olv::Ramp* r : { &a, &b })
        r->setSampleRate (48000.0f);
    unsigned length = 1;
    for (const Step& s : steps)
    {
        a.rampTo (s.target, s.ms);
        b.rampTo (s.target, s.ms);
        // The length carries on from step to step: the 82 blocks run through 1 to 70 and then 1 to
        // 12, so ramps start and end at varied lengths.
        for (unsigned k = 0; k < s.blocks; ++k, length = length % maxLength + 1)
        {
            // Read before advancing, because a block plays the value at its start; takeBlockGain
            // must return that value and only then move its ramp.
            const float expected = b.getCurrentValue();
            b.advance (length);
            const float got = takeBlockGain (a, length);
            ASSERT_TRUE (sameBits (&got, &expected, 1)) << s.target << " block " << k;
            // The state left behind is compared as well, so a right gain with a wrong step fails
            // in the block where it happens.
            const float ca = a.getCurrentValue(), cb = b.getCurrentValue();
            ASSERT_TRUE (sameBits (&ca, &cb, 1)) << s.target << " block " << k;
            ASSERT_EQ (a.getRemainingSamples(), b.getRemainingSamples());
        }
    }
}

} // namespace
