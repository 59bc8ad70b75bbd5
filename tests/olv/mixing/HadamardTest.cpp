// olv::FastHadamardTransform against the Sylvester matrix built here
// element by element: H(r, c) = (-1)^popcount (r & c).

#include "dsp/dsp/matrix/FastHadamardTransform.h"
#include "dsp/common/Exception.h"
#include "dsp/math/VectorOps.h"

#include <gtest/gtest.h>

#include <bitset>
#include <vector>

namespace
{
using olv::FastHadamardTransform;
using Rows = std::vector<std::vector<float>>;

// Checks the transform in its three orderings, first as a matrix and then on blocks of samples.
// matrixOf() recovers the matrix by feeding unit inputs, and sylvester(), bitReverse() and
// signChanges() supply what the natural, dyadic and sequency rows must satisfy.
// transformConstants() serves the small worked examples. The block tests compare longer runs with
// one-sample calls and compare two vector paths with each other; the latter switches a global flag
// that has to be put back.
int sylvester (unsigned r, unsigned c)
{
    // For r = 3, c = 1 the common bits are 01, an odd count, giving -1; for r = 3, c = 3 they are
    // 11, an even count, giving +1.
    return std::bitset<32> (r & c).count() % 2 == 0 ? 1 : -1;
}

// Mirrors the lowest `bits` bits of r: with 3 bits, 1 (001) becomes 4 (100) and 6 (110) becomes 3
// (011). Row r of the dyadic order is the natural row with this mirrored index.
unsigned bitReverse (unsigned r, unsigned bits)
{
    unsigned out = 0;
    for (unsigned b = 0; b < bits; ++b)
        if (r & (1u << b))
            out |= 1u << (bits - 1 - b);
    return out;
}

/** The transform's matrix: column c is the output for the unit input e_c. */
Rows matrixOf (const FastHadamardTransform& t, bool inPlace)
{
    const unsigned n = t.getSize();
    Rows m (n, std::vector<float> (n));
    for (unsigned c = 0; c < n; ++c)
    {
        // Both buffers are made anew for each column, since the in-place call overwrites its input
        // with the result.
        std::vector<float> in (n, 0.0f), out (n, 0.0f);
        in[c] = 1.0f;
        std::vector<float*> ip, op;
        for (unsigned k = 0; k < n; ++k)
        {
            ip.push_back (&in[k]);
            op.push_back (&out[k]);
        }
        if (inPlace)
            t.processInPlace (ip.data(), 1);
        else
            t.process (op.data(), ip.data(), 1);
        for (unsigned r = 0; r < n; ++r)
            m[r][c] = inPlace ? in[r] : out[r];
    }
    return m;
}

// Counts the neighbours in a row that differ in sign: + - - + gives 2. Zero would count as
// negative, but the caller has already checked that the entries are +1 or -1.
int signChanges (const std::vector<float>& row)
{
    int changes = 0;
    for (std::size_t k = 1; k < row.size(); ++k)
        changes += (row[k] > 0) != (row[k - 1] > 0);
    return changes;
}

TEST (Hadamard, MatricesOfAllOrderingsAndSizes)
{
    FastHadamardTransform t (2);
    // `bits` stays equal to log2 (n), for example 3 at n = 8, as bitReverse() needs the exact
    // index width.
    for (unsigned n = 2, bits = 1; n <= 64; n *= 2, ++bits)
    {
        t.setSize (n); // also checks resizing from the previous size
        for (auto ordering : { FastHadamardTransform::natural, FastHadamardTransform::dyadic,
                               FastHadamardTransform::sequency })
        {
            t.setOrdering (ordering);
            const Rows h = matrixOf (t, false);
            EXPECT_EQ (matrixOf (t, true), h) << "in place, N = " << n;
            for (unsigned r = 0; r < n; ++r)
            {
                // Entries +-1 and H H = N I.
                for (unsigned c = 0; c < n; ++c)
                {
                    ASSERT_TRUE (h[r][c] == 1.0f || h[r][c] == -1.0f);
                    // Row r times column c of the same matrix: applying the transform twice
                    // returns the input times N. The terms are +1 or -1 and at most 64 in number,
                    // so the sum is exact and can be compared for equality.
                    double dot = 0.0;
                    for (unsigned k = 0; k < n; ++k)
                        dot += h[r][k] * h[k][c];
                    ASSERT_EQ (dot, r == c ? n : 0.0) << "N = " << n << " (" << r << ", " << c << ")";
                }
                switch (ordering)
                {
                    case FastHadamardTransform::natural:
                        for (unsigned c = 0; c < n; ++c)
                            ASSERT_EQ (h[r][c], sylvester (r, c)) << "natural N = " << n;
                        break;
                    case FastHadamardTransform::dyadic:
                        for (unsigned c = 0; c < n; ++c)
                            ASSERT_EQ (h[r][c], sylvester (bitReverse (r, bits), c)) << "dyadic N = " << n;
                        break;
                    default:
                        // In sequency order the row index is the number of sign changes, from 0 in
                        // the constant row to n - 1 in the alternating one.
                        ASSERT_EQ (signChanges (h[r]), static_cast<int> (r)) << "sequency N = " << n << " row " << r;
                        break;
                }
            }
        }
    }
}

// Fills channel k with values[k] for three samples, transforms the block and returns the last
// sample of each output, so a call that handled only the first sample would be noticed. `values`
// needs at least n entries, because the pointer loop indexes one input per channel.
std::vector<float> transformConstants (unsigned n, FastHadamardTransform::HadamardOrdering ordering,
                                       const std::vector<float>& values)
{
    FastHadamardTransform t (n, ordering);
    std::vector<std::vector<float>> in, out (n, std::vector<float> (3));
    std::vector<float*> ip, op;
    for (float v : values)
        in.push_back (std::vector<float> (3, v));
    for (unsigned k = 0; k < n; ++k)
    {
        ip.push_back (in[k].data());
        op.push_back (out[k].data());
    }
    t.process (op.data(), ip.data(), 3);
    std::vector<float> result;
    for (auto& o : out)
        result.push_back (o[2]);
    EXPECT_EQ (in[0][0], values[0]); // inputs unchanged
    return result;
}

TEST (Hadamard, ExamplesOnConstantChannels)
{
    using F = FastHadamardTransform;
    EXPECT_EQ (transformConstants (4, F::natural, { 1, 0, 0, 0 }), (std::vector<float> { 1, 1, 1, 1 }));
    // Row 0 adds the four ones to 4 and the other rows cancel, which also shows that the output is
    // not divided by N.
    EXPECT_EQ (transformConstants (4, F::natural, { 1, 1, 1, 1 }), (std::vector<float> { 4, 0, 0, 0 }));
    const std::vector<float> step { 1, 1, 1, 1, -1, -1, -1, -1 };
    // The step changes sign once, so it matches sequency row 1. In natural order that is row 4,
    // whose sign depends on bit 2 of the column, and mirroring 1 in 3 bits gives 4, so the dyadic
    // order has it in row 1 too. The matching row sums to 8.
    EXPECT_EQ (transformConstants (8, F::sequency, step), (std::vector<float> { 0, 8, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ (transformConstants (8, F::dyadic, step), (std::vector<float> { 0, 8, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ (transformConstants (8, F::natural, step), (std::vector<float> { 0, 0, 0, 0, 8, 0, 0, 0 }));
}

TEST (Hadamard, OrderingNames)
{
    using F = FastHadamardTransform;
    // Long and short names are accepted in any of the letter cases listed, and the unknown "walsh"
    // falls back to natural.
    struct Case { const char* name; F::HadamardOrdering expected; } cases[] = {
        { "SequencyWalshOrdering", F::sequency }, { "DyadicPaleyOrdering", F::dyadic },
        { "dyadicpaleyordering", F::dyadic },     { "NaturalOrdering", F::natural },
        { "natural", F::natural },                { "DYADIC", F::dyadic },
        { "sequency", F::sequency },              { "walsh", F::natural },
    };
    for (const Case& c : cases)
    {
        // Starting from sequency shows that the fallback really sets natural and does not just
        // keep the current ordering.
        F t (4, F::sequency);
        t.setOrderingByName (c.name);
        EXPECT_EQ (t.getOrdering(), c.expected) << c.name;
    }
    EXPECT_EQ (F::toString (F::sequency), "sequency");
    EXPECT_EQ (F::toString (F::dyadic), "dyadic");
    EXPECT_EQ (F::toString (F::natural), "natural");
    EXPECT_EQ (F::toString (static_cast<F::HadamardOrdering> (5)), "natural");
}

TEST (Hadamard, SizesThatAreNotPowersOfTwoAreRefused)
{
    // 1 is refused although it is 2^0; the smallest size used in these tests is 2.
    for (unsigned bad : { 0u, 1u, 3u, 12u })
    {
        EXPECT_THROW (FastHadamardTransform t (bad), olv::Exception) << bad;
        FastHadamardTransform t (8);
        // A refused size must leave the object as it was: size 8, log2 3 and inverse 1/8, which is
        // exact in float.
        EXPECT_THROW (t.setSize (bad), olv::Exception) << bad;
        EXPECT_EQ (t.getSize(), 8u);
        EXPECT_EQ (t.getLog2Size(), 3u);
        EXPECT_EQ (t.getInverseSize(), 0.125f);
    }
}

TEST (Hadamard, NormaliseFlagIsStoredOnly)
{
    FastHadamardTransform t (4, FastHadamardTransform::natural, true);
    EXPECT_TRUE (t.getNormalize());
    EXPECT_EQ (transformConstants (4, FastHadamardTransform::natural, { 1, 1, 1, 1 })[0], 4.0f);
}

} // namespace

namespace
{
// Blocks of several samples (four at a time in vector lanes, then a tail):
// every sample as the one-sample transform gives it, to the bit, and as the
// transform's matrix applied in doubles.
TEST (Hadamard, BlocksMatchTheOneSampleTransformOnEverySample)
{
    // 37 samples are nine groups of four and a tail of one, so both the lanes and the tail are
    // run.
    constexpr unsigned samples = 37;
    const FastHadamardTransform::HadamardOrdering orderings[] = { FastHadamardTransform::natural,
                                                                  FastHadamardTransform::dyadic,
                                                                  FastHadamardTransform::sequency };
    uint32_t seed = 7;
    for (unsigned size = 2; size <= 16; size *= 2)
        for (auto ordering : orderings)
            for (bool inPlace : { false, true })
            {
                FastHadamardTransform t (size, ordering);
                const Rows m = matrixOf (t, false);
                // The outputs start at 9, beyond the largest possible result of 16 * 0.5 = 8, so a
                // sample left unwritten cannot pass.
                Rows x (size, std::vector<float> (samples)), y (size, std::vector<float> (samples, 9.0f));
                for (auto& channel : x)
                    for (float& v : channel)
                    {
                        seed = seed * 1664525u + 1013904223u;
                        // The shift leaves 24 bits, which a float holds exactly; dividing by 2^24
                        // and subtracting 0.5 gives values from -0.5 up to just below 0.5.
                        v = static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
                    }
                // The transform works on a copy, because the in-place call overwrites its input
                // and x is still needed for the references below.
                Rows block = x;
                std::vector<float*> in, out;
                for (unsigned c = 0; c < size; ++c)
                {
                    in.push_back (block[c].data());
                    out.push_back (y[c].data());
                }
                if (inPlace)
                    t.processInPlace (in.data(), samples);
                else
                    t.process (out.data(), in.data(), samples);
                const Rows& result = inPlace ? block : y;

                for (unsigned s = 0; s < samples; ++s)
                {
                    std::vector<float> one (size), oneOut (size);
                    std::vector<float*> ip, op;
                    for (unsigned c = 0; c < size; ++c)
                    {
                        one[c] = x[c][s];
                        ip.push_back (&one[c]);
                        op.push_back (&oneOut[c]);
                    }
                    t.process (op.data(), ip.data(), 1);
                    for (unsigned r = 0; r < size; ++r)
                    {
                        double expected = 0.0;
                        for (unsigned c = 0; c < size; ++c)
                            expected += (double) m[r][c] * x[c][s];
                        // Equality with the one-sample result asks for the same float rounding on
                        // either route; the check against the sum in doubles allows for rounding
                        // and catches an error common to both routes.
                        ASSERT_EQ (result[r][s], oneOut[r]) << "size " << size << " row " << r << " sample " << s;
                        ASSERT_NEAR (result[r][s], expected, 1e-5) << "size " << size << " row " << r << " sample " << s;
                    }
                }
            }
}
} // namespace

namespace
{
// From 16 samples the natural order runs eight samples at a time on
// processors with AVX2: the baseline four-lane path gives the same bits.
TEST (Hadamard, TheEightLanePathGivesTheBaselineBits)
{
    // 67 samples are eight groups of eight and a tail of three.
    constexpr unsigned samples = 67;
    const bool detected = olv::VectorOps::wide::enabled;
    uint32_t seed = 3;
    for (unsigned size : { 4u, 8u, 16u })
    {
        FastHadamardTransform t (size, FastHadamardTransform::natural);
        Rows x (size, std::vector<float> (samples));
        for (auto& channel : x)
            for (float& v : channel)
            {
                seed = seed * 1664525u + 1013904223u;
                v = static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
            }
        Rows results[2];
        for (int wide = 0; wide < 2; ++wide)
        {
            // The first pass forces the baseline path. The second enables the wide path only if it
            // was enabled at the start; otherwise both passes take the same path and agree
            // trivially.
            olv::VectorOps::wide::enabled = wide == 1 && detected;
            results[wide] = Rows (size, std::vector<float> (samples, 9.0f));
            std::vector<float*> in, out;
            for (unsigned c = 0; c < size; ++c)
            {
                in.push_back (x[c].data());
                out.push_back (results[wide][c].data());
            }
            t.process (out.data(), in.data(), samples);
        }
        // The flag is global and a failing ASSERT leaves the test at once, so it is restored
        // before the comparisons and later tests see the original setting.
        olv::VectorOps::wide::enabled = detected;
        for (unsigned r = 0; r < size; ++r)
            for (unsigned s = 0; s < samples; ++s)
                ASSERT_EQ (results[1][r][s], results[0][r][s]) << "size " << size << " row " << r << " sample " << s;
    }
}
} // namespace
