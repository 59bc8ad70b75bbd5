// miskel4~: the matrix against numpy, the disabled path, texts and the banner.

#include "LegacyFixture.h"

#include "platform/maxhost/MaxApi.h"

#include <algorithm>
#include <cmath>

namespace
{
class Miskel4 : public LegacyTest
{
};

TEST_F (Miskel4, MatrixAgainstNumpy)
{
    const auto rows = readFixture ("miskel4.txt");
    ASSERT_EQ (rows.size(), 300u);
    t_object* x = make ("miskel4~");
    ASSERT_NE (x, nullptr);
    // One sample per vector, then 64: the output has to be the same whatever the block length.
    for (long vs : { 1L, 64L })
    {
        maxhost::setVectorSize (vs);
        std::vector<std::vector<double>> in (4);
        // Columns 0 to 3 are the inputs and 4 to 7 the expected outputs.
        for (const auto& r : rows)
            for (size_t k = 0; k < 4; ++k)
                in[k].push_back (r[k]);
        for (long k = 0; k < 4; ++k)
        {
            maxhost::test::setSignalInput (x, k, in[static_cast<size_t> (k)]);
            maxhost::test::captureSignal (x, k);
        }
        const long frames = static_cast<long> (rows.size());
        ASSERT_TRUE (maxhost::test::run (frames));
        for (long k = 0; k < 4; ++k)
        {
            const auto out = maxhost::test::capturedSignal (x, k);
            // 300 frames at 64 fill 5 vectors, 320 samples. Counting back from the end of the
            // capture finds where this pass began, whatever was recorded before it.
            const size_t start = out.size() - static_cast<size_t> ((frames + vs - 1) / vs * vs);
            for (size_t i = 0; i < rows.size(); ++i)
                // Three float additions of values below 1 and an exact halving.
                ASSERT_NEAR (out[start + i], rows[i][4 + static_cast<size_t> (k)], 4e-7) << vs << " " << k << " " << i;
        }
        // Stops before the next pass changes the vector size.
        maxhost::stopChain();
    }
}

TEST_F (Miskel4, EdgeCasesAndDisabled)
{
    t_object* x = make ("miskel4~");
    ASSERT_NE (x, nullptr);
    // One-sample inputs, an impulse on the first and then on the fourth input, read out one column
    // of the matrix each. The results are plus or minus 0.5, exact in float, so the comparison
    // needs no tolerance.
    const std::vector<std::vector<double>> cases[] = {
        { { 1 }, { 0 }, { 0 }, { 0 } },
        { { 0 }, { 0 }, { 0 }, { 1 } },
    };
    const double expected[2][4] = { { 0.5, 0.5, 0.5, 0.5 }, { 0.5, -0.5, 0.5, -0.5 } };
    for (int c = 0; c < 2; ++c)
    {
        // Each case starts from a reset host, so x is made again; after the loop it is the object
        // of the second case.
        maxhost::test::reset();
        maxhost::test::setConsoleEcho (false);
        x = make ("miskel4~");
        for (long k = 0; k < 4; ++k)
        {
            maxhost::test::setSignalInput (x, k, cases[c][static_cast<size_t> (k)]);
            maxhost::test::captureSignal (x, k);
        }
        ASSERT_TRUE (maxhost::test::run (64));
        for (long k = 0; k < 4; ++k)
            EXPECT_EQ (maxhost::test::capturedSignal (x, k)[0], expected[c][k]) << c << " " << k;
    }
    reinterpret_cast<t_pxobject*> (x)->z_disabled = 1;
    ASSERT_TRUE (maxhost::test::run (64));
    for (long k = 0; k < 4; ++k)
    {
        const auto out = maxhost::test::capturedSignal (x, k);
        // Only the last 64 samples belong to the disabled vector.
        EXPECT_TRUE (std::all_of (out.end() - 64, out.end(), [] (double v) { return v == 0.0; }));
    }
}

TEST_F (Miskel4, AssistTextsAndBanner)
{
    // The order of creation decides the order of the lines. reverb~ comes first and brings the
    // shared banner; the second miskel4~ adds nothing, so four objects leave four lines.
    make ("reverb~ 100.");
    t_object* x = make ("miskel4~");
    make ("miskel4~");
    make ("dorvan1~");
    // One banner for the three externals, first; then each one's own line.
    EXPECT_EQ (posts(), (std::vector<std::string> { "Vort~: version 3.4.1 for Max/MSP - ORVEL",
                                                    "- Vort~ extern lib : reverb~ -",
                                                    "- Vort~ extern lib : miskel4~ - ",
                                                    "- Vort~ extern lib : dorvan1~ -" }));
    const char* outs[] = { "out1 = (1+2-3-4)/sqrt(4)", "out2 = (1-2+3-4)/sqrt(4)",
                           "out3 = (1-2-3+4)/sqrt(4)", "out4 = (1+2+3+4)/sqrt(4)" };
    for (long k = 0; k < 4; ++k)
    {
        EXPECT_EQ (maxhost::test::assist (x, 1, k), "in" + std::to_string (k + 1));
        EXPECT_EQ (maxhost::test::assist (x, 2, k), outs[k]);
    }
    // An index past the last inlet gives an empty text.
    EXPECT_EQ (maxhost::test::assist (x, 1, 4), "");
    EXPECT_EQ (maxhost::getInletCount (x), 4);
    EXPECT_EQ (maxhost::getOutletCount (x), 4);
}
} // namespace
