// Tests of space/pan/Shuffle.h: the channel shuffler.

#include "space/pan/Shuffle.h"

#include "tests/olv/support/AllocationCounter.h"
#include "tests/olv/support/BlockRunner.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace Vort;
using Matrix = std::vector<std::vector<double>>;

// Sylvester construction: H(2N) = [H H; H -H].
Matrix sylvester (unsigned n)
{
    // Starts from the 1 x 1 matrix and doubles the size until it reaches n, so n has to be a power
    // of two for the result to be n x n. Entries stay +1 or -1; the callers apply the scale.
    Matrix h { { 1.0 } };
    while (h.size() < n)
    {
        const size_t m = h.size();
        Matrix next (2 * m, std::vector<double> (2 * m));
        for (size_t r = 0; r < m; ++r)
            for (size_t c = 0; c < m; ++c)
            {
                next[r][c] = next[r][c + m] = next[r + m][c] = h[r][c];
                next[r + m][c + m] = -h[r][c];
            }
        // Replaced only after all four quadrants are filled, since each of them is read from the
        // old h.
        h = next;
    }
    return h;
}

// The expected shuffler matrix s * P * M for n channels, from the closed forms.
Matrix expectedMatrix (unsigned n, bool permute)
{
    // Builds the matrix without permutation first, by one of three forms chosen from n, and then
    // reorders its rows if asked.
    Matrix m (n, std::vector<double> (n, 0.0));
    // 12 has its own form and is tested first: it is not a power of two and would otherwise end in
    // the last branch.
    if (n == 12)
    {
        const Matrix h4 = sylvester (4);
        // Three independent groups of four channels; entries outside the diagonal blocks stay 0.
        // The factor 0.5 is 1 / sqrt (4), which gives each row unit length.
        for (unsigned b = 0; b < 3; ++b)
            for (unsigned r = 0; r < 4; ++r)
                for (unsigned c = 0; c < 4; ++c)
                    m[4 * b + r][4 * b + c] = 0.5 * h4[r][c];
    }
    else if ((n & (n - 1)) == 0)
    {
        // A power of two has a single bit set, so n & (n - 1) is 0; n = 1 also lands here and
        // gives the matrix { 1 }.
        const Matrix h = sylvester (n);
        for (unsigned r = 0; r < n; ++r)
            for (unsigned c = 0; c < n; ++c)
                m[r][c] = h[r][c] / std::sqrt ((double) n);
    }
    else
    {
        // The identity minus 2 / n everywhere. For n = 6 the diagonal is 2/3 and the rest -1/3, so
        // a row's power is 4/9 + 5/9 = 1.
        for (unsigned r = 0; r < n; ++r)
            for (unsigned c = 0; c < n; ++c)
                m[r][c] = (r == c ? 1.0 : 0.0) - 2.0 / n;
    }
    if (! permute)
        return m;

    // The permutation tables, written out independently of the code.
    std::vector<unsigned> p (n);
    // Without a table below, the order is a rotation by one: n = 5 gives 1, 2, 3, 4, 0.
    for (unsigned i = 0; i < n; ++i)
        p[i] = (i + 1) % n;
    if (n == 4) p = { 1, 2, 3, 0 };
    if (n == 6) p = { 1, 2, 3, 5, 4, 0 };
    if (n == 8) p = { 6, 1, 2, 3, 5, 4, 7, 0 };
    if (n == 12) p = { 11, 10, 0, 4, 3, 7, 9, 8, 6, 2, 1, 5 };
    if (n == 16) p = { 11, 15, 12, 10, 0, 4, 13, 3, 7, 9, 14, 8, 6, 2, 1, 5 };
    // Row p[i] of the plain matrix becomes output i; with n = 8, output 0 carries plain row 6.
    Matrix permuted (n);
    for (unsigned i = 0; i < n; ++i)
        permuted[i] = m[p[i]];
    return permuted;
}

// Column c of the shuffler's matrix: its response to an impulse on input c.
Matrix measuredMatrix (Shuffle& shuffle, unsigned n)
{
    // Runs one short block per input channel through the same shuffler. This is valid only because
    // a block leaves nothing behind for the next one.
    Matrix m (n, std::vector<double> (n));
    for (unsigned c = 0; c < n; ++c)
    {
        // The outputs start at 9, so a sample that process does not write fails the comparison
        // instead of passing as 0.
        std::vector<std::vector<float>> in (n, std::vector<float> (4, 0.0f)), out (n, std::vector<float> (4, 9.0f));
        in[c][0] = 1.0f;
        std::vector<float*> ip, op;
        for (unsigned k = 0; k < n; ++k)
        {
            ip.push_back (in[k].data());
            op.push_back (out[k].data());
        }
        shuffle.process (op.data(), ip.data(), 4);
        for (unsigned r = 0; r < n; ++r)
        {
            m[r][c] = out[r][0];
            // The impulse is at sample 0 only; anything at sample 1 would mean memory or an
            // unwritten output.
            EXPECT_EQ (out[r][1], 0.0f);
        }
    }
    return m;
}

TEST (Shuffle, ModeFollowsTheChannelCount)
{
    struct Case { unsigned n; Shuffle::Mode mode; const char* name; };
    const Case cases[] = {
        { 1, Shuffle::hadamard, "hadamard" },     { 2, Shuffle::hadamard, "hadamard" },
        { 6, Shuffle::householder, "householder" }, { 8, Shuffle::hadamard, "hadamard" },
        { 10, Shuffle::householder, "householder" }, { 12, Shuffle::mixed, "mixed" },
        { 16, Shuffle::hadamard, "hadamard" },
    };
    for (const auto& c : cases)
    {
        Shuffle shuffle (c.n);
        EXPECT_EQ (shuffle.getMode(), c.mode) << c.n;
        EXPECT_EQ (shuffle.getModeName(), c.name) << c.n;
        EXPECT_EQ (shuffle.getHadamardOrderingName(), "natural") << c.n;
    }
    // A value that names no mode gives an empty string.
    EXPECT_EQ (Shuffle::modeToString ((Shuffle::Mode) 3), "");
    // 10 channels have no table of their own and take the rotation by one.
    EXPECT_EQ (Shuffle::defaultPermutation (10), (olv::Vector<unsigned> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 0 }));
}

TEST (Shuffle, ImpulseMatricesAreOrthogonalAndMatchTheClosedForms)
{
    // Runs through the three modes, the single channel and the odd counts, each with and without
    // permutation.
    for (unsigned n = 1; n <= 16; ++n)
        for (bool permute : { true, false })
        {
            Shuffle shuffle (n);
            shuffle.setPermutationEnabled (permute);
            const Matrix m = measuredMatrix (shuffle, n);
            const Matrix e = expectedMatrix (n, permute);
            for (unsigned r = 0; r < n; ++r)
                for (unsigned c = 0; c < n; ++c)
                {
                    EXPECT_NEAR (m[r][c], e[r][c], 1e-6) << "n " << n << " row " << r << " col " << c;
                    double dot = 0.0; // columns orthonormal: M^T M = I
                    for (unsigned k = 0; k < n; ++k)
                        dot += m[k][r] * m[k][c];
                    // The tolerance is wider than for single entries because up to 16 products of
                    // rounded single-precision values add up here.
                    EXPECT_NEAR (dot, r == c ? 1.0 : 0.0, 1e-5) << "n " << n;
                }
        }
}

TEST (Shuffle, InPlaceEqualsOutOfPlaceForEveryBlockLength)
{
    // 4 and 16 channels use the Hadamard mode, 6 Householder and 12 the mixed one. 17 frames leave
    // a remainder after any even group size, and 1000 exceed the 512-sample buffers.
    for (unsigned n : { 4u, 6u, 12u, 16u })
        for (unsigned frames : { 17u, 64u, 1000u })
        {
            std::vector<std::vector<float>> a (n), b (n), outs (n, std::vector<float> (frames, 0.0f));
            std::vector<float*> ap, bp, op;
            for (unsigned c = 0; c < n; ++c)
            {
                // Each channel gets its own seed, so channels that were swapped or mixed with
                // wrong signs cannot cancel out unnoticed.
                a[c] = olvtest::noise (frames, 100 + c);
                b[c] = a[c];
                ap.push_back (a[c].data());
                bp.push_back (b[c].data());
                op.push_back (outs[c].data());
            }
            Shuffle separate (n), inPlace (n);
            separate.process (op.data(), ap.data(), frames);
            inPlace.process (bp.data(), bp.data(), frames);
            const Matrix m = expectedMatrix (n, true);
            for (unsigned c = 0; c < n; ++c)
                for (unsigned s = 0; s < frames; ++s)
                {
                    // Writing over the inputs must not change even the last bit, hence the exact
                    // comparison; only the double-precision reference below needs a tolerance.
                    ASSERT_EQ (outs[c][s], b[c][s]) << n << " " << frames;
                    double ref = 0.0;
                    for (unsigned k = 0; k < n; ++k)
                        ref += m[c][k] * a[k][s];
                    ASSERT_NEAR (outs[c][s], ref, 1e-5) << n << " " << frames << " sample " << s;
                }
        }
}

TEST (Shuffle, UnscaledMixTimesItsScaleIsTheOutput)
{
    // Every mode: process's output i is scale x channels[i] of mixUnscaled,
    // one product per element, so the two agree to the bit; the scale is
    // the closed form's (1/sqrt n, 0.5 for 12, 1 for householder).
    for (unsigned n : { 4u, 6u, 8u, 12u, 16u })
    {
        const unsigned frames = 37;
        std::vector<std::vector<float>> a (n), outs (n, std::vector<float> (frames, 0.0f));
        std::vector<float*> ap, op;
        for (unsigned c = 0; c < n; ++c)
        {
            a[c] = olvtest::noise (frames, 300 + c);
            ap.push_back (a[c].data());
            op.push_back (outs[c].data());
        }
        Shuffle mixed (n), unscaled (n);
        mixed.process (op.data(), ap.data(), frames);
        // Filled in by mixUnscaled, which hands back pointers to the mixed channels and returns
        // the scale still to be applied.
        float* const* channels = nullptr;
        const float scale = unscaled.mixUnscaled (ap.data(), frames, channels);
        // Computed in single precision so that the exact comparison with scale holds, for instance
        // 1 / sqrt (8) rounded to float.
        const float expected = n == 12 ? 0.5f : (n == 6 ? 1.0f : 1.0f / std::sqrt (static_cast<float> (n)));
        EXPECT_EQ (scale, expected) << n;
        for (unsigned c = 0; c < n; ++c)
            for (unsigned s = 0; s < frames; ++s)
                ASSERT_EQ (outs[c][s], channels[c][s] * scale) << n << " channel " << c << " sample " << s;
    }
}

TEST (Shuffle, SmallBuffersGiveTheSameOutput)
{
    for (unsigned n : { 6u, 8u, 12u })
    {
        olvtest::Channels in;
        for (unsigned c = 0; c < n; ++c)
            in.push_back (olvtest::noise (700, 7 + c));
        olvtest::RunOptions options;
        // Uneven lengths put the block borders at irregular places in the 700 samples.
        options.blockLengths = { 17, 300, 64 };
        EXPECT_TRUE (olvtest::sameOutputAfterUnitBufferSize ([n] { return std::make_unique<Shuffle> (n); }, in,
                                                             options))
            << n;
    }
}

TEST (Shuffle, ProcessNeverAllocates)
{
    for (unsigned n : { 5u, 8u, 12u })
    {
        Shuffle shuffle (n);
        std::vector<std::vector<float>> data (n, std::vector<float> (2000, 0.25f));
        std::vector<float*> p;
        for (auto& d : data)
            p.push_back (d.data());
        // A first run outside the count, so that the counter sees only what repeated blocks do.
        shuffle.process (p.data(), p.data(), 2000);
        olvtest::AllocationCounter counter;
        shuffle.process (p.data(), p.data(), 2000); // longer than the 512-sample buffers
        shuffle.process (p.data(), p.data(), 17);
        EXPECT_EQ (counter.count(), 0u) << n;
    }
}

TEST (Shuffle, OscAddressesAndState)
{
    Shuffle shuffle (6);
    int origin = 0;
    olv::OSCMessage off ("/permutation");
    off.addInt (0);
    EXPECT_TRUE (shuffle.processOscMessage (off, origin));
    EXPECT_FALSE (shuffle.isPermutationEnabled());
    // Built here but sent only after the switch is on again, so that its effect can be seen: the
    // value 2 turns the permutation off, as 0 does.
    olv::OSCMessage two ("/permutation");
    two.addInt (2);
    olv::OSCMessage on ("/permutation");
    on.addInt (1);
    EXPECT_TRUE (shuffle.processOscMessage (on, origin));
    EXPECT_TRUE (shuffle.isPermutationEnabled());
    EXPECT_TRUE (shuffle.processOscMessage (two, origin));
    EXPECT_FALSE (shuffle.isPermutationEnabled());

    // The mode follows from the channel count. With 6 channels, naming another mode is refused,
    // while naming the present one is accepted and changes nothing.
    olv::OSCMessage otherMode ("/mode");
    otherMode.addString ("hadamard");
    EXPECT_FALSE (shuffle.processOscMessage (otherMode, origin));
    olv::OSCMessage sameMode ("/mode");
    sameMode.addString ("householder");
    EXPECT_TRUE (shuffle.processOscMessage (sameMode, origin));
    // Arguments of the wrong type are refused: a number for the mode, and below a text for the
    // permutation.
    olv::OSCMessage numberMode ("/mode");
    numberMode.addFloat (1.0f);
    EXPECT_FALSE (shuffle.processOscMessage (numberMode, origin));
    olv::OSCMessage textPermutation ("/permutation");
    textPermutation.addString ("yes");
    EXPECT_FALSE (shuffle.processOscMessage (textPermutation, origin));

    // The ordering is accepted and kept although a 6-channel shuffler is in Householder mode.
    olv::OSCMessage sequency ("/hadamard");
    sequency.addString ("sequency");
    EXPECT_TRUE (shuffle.processOscMessage (sequency, origin));
    EXPECT_EQ (shuffle.getHadamardOrderingName(), "sequency");

    const auto state = shuffle.getState().flattened();
    const auto& elements = state.getElements();
    // The shuffler's own messages are the last three, in the order mode, permutation, ordering, so
    // they are indexed from the end whatever comes before them.
    ASSERT_GE (elements.size(), 3u);
    const auto& mode = elements[elements.size() - 3].getMessage();
    const auto& permutation = elements[elements.size() - 2].getMessage();
    const auto& ordering = elements[elements.size() - 1].getMessage();
    EXPECT_EQ (mode.getAddressText(), "/mode");
    EXPECT_EQ (mode[0].getString(), "householder");
    EXPECT_EQ (permutation.getAddressText(), "/permutation");
    // The OSC type F stands for false and carries no data; the state uses it where the messages
    // above sent an integer.
    EXPECT_EQ (permutation[0].getType(), 'F');
    EXPECT_EQ (ordering.getAddressText(), "/hadamard");
    EXPECT_EQ (ordering[0].getString(), "sequency");

    // The state loads back in full.
    Shuffle other (6);
    // Works only if /permutation takes F as well as integers, and because /mode names the mode
    // that 6 channels have anyway.
    EXPECT_TRUE (other.restoreState (shuffle.getState(), origin));
    EXPECT_FALSE (other.isPermutationEnabled());
    EXPECT_EQ (other.getHadamardOrderingName(), "sequency");
}

TEST (Shuffle, SequencyOrderingReordersTheHadamardRows)
{
    Shuffle shuffle (4);
    // The permutation would reorder the rows once more and hide the ordering under test.
    shuffle.setPermutationEnabled (false);
    shuffle.setHadamardOrderingByName ("sequency");
    // In natural order the four rows have 0, 3, 1 and 2 sign changes, so the ordering has to move
    // three of them.
    const Matrix m = measuredMatrix (shuffle, 4);
    // Walsh rows by number of sign changes: 0, 1, 2, 3.
    for (unsigned r = 0; r < 4; ++r)
    {
        int changes = 0;
        // Adds 1 for each pair of neighbours whose signs differ; the entries are +0.5 or -0.5, so
        // none is near 0.
        for (unsigned c = 1; c < 4; ++c)
            changes += (m[r][c] > 0) != (m[r][c - 1] > 0);
        EXPECT_EQ (changes, (int) r);
    }
}
} // namespace
