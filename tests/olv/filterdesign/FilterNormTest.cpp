// Filter norms, impulse-response lengths, filtering and convolution.
#include "dsp/filterdesign/FilterNorm.h"
#include "dsp/filterdesign/ZpToSos.h"
#include "dsp/common/Exception.h"
#include "FilterDesignTestSupport.h"

#include <random>

using namespace olv;
using namespace olv::FilterNorm;

TEST (FilterNorm, LengthTable)
{
    struct Case { const char* name; Vector<double> b, a; uint32_t length; };
    const Case cases[] = {
        { "one pole", { 1 }, { 1, -0.5 }, 26 },
        { "double pole", { 1 }, { 1, -1, 0.25 }, 53 },
        { "pole at 1", { 1 }, { 1, -1 }, 10 },
        { "poles +-j", { 1 }, { 1, 0, 1 }, 20 },
        { "unstable", { 1 }, { 1, -2 }, 19 },
        { "fir", { 1, 2, 3 }, { 1 }, 3 },
    };
    // 0.5^n falls to 1e-8 at n = 26.6, and the expected length is 26; the double pole's 53 is
    // twice 26.6, rounded down. Poles at +-j repeat every four samples, so 20 covers five periods.
    // An FIR filter's length is its number of coefficients.
    for (auto& c : cases)
        EXPECT_EQ (impulseResponseLength (c.b, c.a, 1e-8), c.length) << c.name;
}

TEST (FilterNorm, NormsAndRefusals)
{
    // one pole: sqrt(1 / (1 - p^2)), truncated after 26 samples
    const double p = 0.5, expected = std::sqrt ((1 - std::pow (p, 2 * 26)) / (1 - p * p));
    EXPECT_NEAR (filterNorm ({ 1 }, { 1, -p }, 0, 1e-8), expected, 1e-15);
    // Without poles the norm is the root of the summed squares: sqrt(9 + 16) = 5.
    EXPECT_NEAR (filterNorm ({ 3, 4 }, { 1 }, 0, 1e-8), 5.0, 1e-15);
    EXPECT_EQ (filterNorm ({}, { 1 }, 0, 1e-8), 0.0);
    // A third argument of 1 gives 0 for this stable filter, where 0 gave the root of the summed
    // squares.
    EXPECT_EQ (filterNorm ({ 1 }, { 1, -0.5 }, 1, 1e-8), 0.0);

    // The first has its pole at 1.5. The second factors into (z + 0.5)(z^2 + 1), so its poles at
    // +-j lie exactly on the unit circle and must count as unstable too.
    for (Vector<double> unstable : { Vector<double> { 1, -1.5 }, Vector<double> { 1, 0.5, 1, 0.5 } })
        try
        {
            filterNorm ({ 1 }, unstable, 0, 1e-8);
            FAIL() << "no throw";
        }
        catch (const Exception& e)
        {
            EXPECT_STREQ (e.what(), "unstable polynomial");
            // The reported line number is part of the expectation, so a change to the location the
            // exception carries fails this test.
            EXPECT_EQ (e.getLocation().getLine(), 123u);
        }
    EXPECT_THROW (filterNorm ({ 1 }, { 1, -1.5 }, 1, 1e-8), Exception);   // unstable before the type
}

TEST (FilterNorm, FilteringMatchesLfilter)
{
    fdtest::Reader in ("filter.txt");
    for (auto h = in.header(); ! h.empty(); h = in.header())
    {
        // Declarators in one declaration are initialised from left to right, so the four calls
        // take the record's lines in file order.
        const auto b = in.lineOfNumbers(), a = in.lineOfNumbers(), x = in.lineOfNumbers(), y = in.lineOfNumbers();
        Vector<double> out;
        filterSignal (out, Vector<double> (b.begin(), b.end()), Vector<double> (a.begin(), a.end()), Vector<double> (x.begin(), x.end()));
        ASSERT_EQ (out.size(), y.size());
        for (std::size_t i = 0; i < y.size(); ++i)
            EXPECT_NEAR (out[i], y[i], 1e-12 * std::max (1.0, std::abs (y[i]))) << h[1] << " states";
    }
}

TEST (FilterNorm, FftConvolutionEqualsDirect)
{
    std::mt19937 rng (8);
    std::normal_distribution<double> g;
    // The pairs cover equal lengths, a two-tap filter, and a signal shorter than the filter.
    for (auto sizes : { std::pair<std::size_t, std::size_t> { 32, 32 }, { 33, 2 }, { 100, 57 }, { 1, 200 } })
    {
        Vector<double> x (sizes.first), h (sizes.second), y;
        for (auto& v : x) v = g (rng);
        for (auto& v : h) v = g (rng);
        convolve (y, x, h);
        ASSERT_EQ (y.size(), x.size() + h.size() - 1);
        for (std::size_t k = 0; k < y.size(); ++k)
        {
            double s = 0;
            // k >= i is tested first because k - i is unsigned and would wrap to a huge index.
            for (std::size_t i = 0; i < x.size(); ++i)
                if (k >= i && k - i < h.size())
                    s += x[i] * h[k - i];
            EXPECT_NEAR (y[k], s, 1e-12) << sizes.first << "x" << sizes.second;
        }
    }
}

TEST (FilterNorm, SectionScalingKeepsTheResponse)
{
    MatrixD sos (2, 6, 0.0);
    const double rows[2][6] = { { 1, 2, 1, 1, -0.5, 0.2 }, { 1, -1, 0.3, 1, 0.3, 0.4 } };
    for (uint64_t r = 0; r < 2; ++r)
        for (uint64_t c = 0; c < 6; ++c)
            sos (r, c) = rows[r][c];
    const double g = 0.7;
    MatrixD scaled = sos;
    ZpToSos builder (1, 2);
    // Rescales the sections in place and returns the gain that makes up for it, so just the
    // product of gain and response can be compared with the original.
    const double newGain = scaleSections (builder, scaled, g, 2);
    for (double w : { 0.0, 0.5, 2.0 })
        EXPECT_LT (std::abs (newGain * fdtest::sosValue (scaled, w) - g * fdtest::sosValue (sos, w)), 1e-12);

    MatrixD untouched = sos;
    // This builder setting must return the gain as given and leave the matrix alone; the next one
    // throws, and must do so before changing any entry.
    EXPECT_EQ (scaleSections (ZpToSos (1, 0), untouched, g, 2), g);
    EXPECT_EQ (fdtest::maxDifference (untouched, sos), 0.0);
    EXPECT_THROW (scaleSections (ZpToSos (1, 1), untouched, g, 2), Exception);
    EXPECT_EQ (fdtest::maxDifference (untouched, sos), 0.0);
    EXPECT_EQ (scaleSections (ZpToSos (1, 2), untouched, g, 0), g);
}

TEST (FilterNorm, PoleMultiplicities)
{
    ComplexArray<double> p;
    for (auto z : { fdtest::Cd (0.5, 0), fdtest::Cd (0.9, 0), fdtest::Cd (0.5000001, 0), fdtest::Cd (0.2, 0) })
        p.push_back (z);
    // The result is sorted by falling magnitude, so order[0] is 1, the input index of 0.9. The
    // ranks follow that sorted order: 0.5 and 0.5000001 differ by 1e-7, within 0.001, and so count
    // as 1 and 2 of one pole.
    const auto [ranks, order] = poleMultiplicities (p, 0.001, true);
    ASSERT_EQ (ranks.size(), 4u);
    EXPECT_EQ (order[0], 1u);           // 0.9 first
    EXPECT_EQ (ranks[0], 1u);
    EXPECT_EQ (ranks[1], 1u);           // the pair near 0.5
    EXPECT_EQ (ranks[2], 2u);
    EXPECT_EQ (ranks[3], 1u);
}
