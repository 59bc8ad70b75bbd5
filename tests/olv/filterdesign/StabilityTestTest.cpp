// The stability test through reflection coefficients.
#include "dsp/filterdesign/StabilityTest.h"
#include "dsp/filterdesign/PolynomialRoots.h"
#include "dsp/filterdesign/PolynomialHelpers.h"
#include "dsp/common/Exception.h"
#include "FilterDesignTestSupport.h"

#include <random>

using namespace olv;

TEST (StabilityTest, PartCases)
{
    struct Case { const char* name; Vector<double> a; bool stable; };
    // Coefficients run from the highest power down. { 1, 0.5, 1, 0.5 } is (z + 0.5)(z^2 + 1): its
    // last reflection coefficient is 0.5, and stepping down gives (1 - 0.5 * 0.5) / 0.75 = 1 for
    // the middle one.
    const Case cases[] = {
        { "empty", {}, true }, { "zero", { 0 }, true }, { "zeros", { 0, 0, 0 }, true },
        { "leading zero", { 0, 2, 1 }, true }, { "pole at 1", { 1, -1 }, false },
        { "poles on the circle", { 1, 0, 1 }, false }, { "stable", { 1, 0.5, 0.25 }, true },
        // a middle reflection coefficient of magnitude 1 answers false instead of throwing
        { "middle coefficient 1", { 1, 0.5, 1, 0.5 }, false },
        { "NaN", { 1, NAN, 0.2 }, false }, { "single NaN", { NAN }, true },
        { "trailing zeros", { 1, 0.5, 0, 0 }, true },
    };
    for (auto& c : cases)
        EXPECT_EQ (isStable (c.a), c.stable) << c.name;
}

TEST (StabilityTest, ReflectionCoefficientsAndStepDown)
{
    // The last coefficient is k[1] = 0.25; stepping down gives k[0] = (0.5 - 0.25 * 0.5) / (1 -
    // 0.0625) = 0.4.
    const auto k = ReflectionCoefficients::toReflectionCoefficients ({ 1, 0.5, 0.25 });
    ASSERT_EQ (k.size(), 2u);
    EXPECT_NEAR (k[0], 0.4, 1e-15);
    EXPECT_NEAR (k[1], 0.25, 1e-15);
    // Doubling the polynomial changes nothing, since the leading coefficient is divided out.
    const auto k2 = ReflectionCoefficients::toReflectionCoefficients ({ 2, 1, 0.5 });
    EXPECT_NEAR (k2[0], 0.4, 1e-15);

    try
    {
        // A zero leading coefficient throws here, although isStable answers for { 0, 2, 1 }.
        ReflectionCoefficients::toReflectionCoefficients ({ 0, 1 });
        FAIL();
    }
    catch (const Exception& e)
    {
        EXPECT_STREQ (e.what(), "invalid polynomial");
        EXPECT_EQ (e.getLocation().getLine(), 56u);
    }
    const auto [down, e] = DurbinStepDown ({ 1, 0.5, 0.25 }, 2.0);
    ASSERT_EQ (down.size(), 2u);
    EXPECT_NEAR (down[1], 0.4, 1e-15);
    // Going down one order divides the error by 1 - 0.25 * 0.25 = 0.9375.
    EXPECT_NEAR (e, 2.0 / 0.9375, 1e-15);
    try
    {
        // The last coefficient 1 would make that divisor zero.
        DurbinStepDown ({ 1, 0, 1 });
        FAIL();
    }
    catch (const Exception& ex)
    {
        EXPECT_STREQ (ex.what(), "invalid parameter");
        EXPECT_EQ (ex.getLocation().getLine(), 219u);
    }
}

TEST (StabilityTest, AgreesWithRootModuli)
{
    std::mt19937 rng (77);
    std::uniform_real_distribution<double> rad (0.05, 1.6), ang (0, 3.14159265358979323846);
    int checked = 0;
    for (int trial = 0; trial < 10000; ++trial)
    {
        const int n = 1 + trial % 8;
        std::vector<fdtest::Cd> roots;
        while ((int) roots.size() + 1 < n) { const double r = rad (rng), a = ang (rng); roots.push_back ({ r * std::cos (a), r * std::sin (a) }); roots.push_back (roots.back().conj()); }
        while ((int) roots.size() < n) roots.push_back ({ rad (rng) * (trial % 2 ? 1 : -1), 0 });
        double largest = 0;
        for (auto& z : roots) largest = std::max (largest, z.abs());
        // This close to the circle, rounding in the coefficients could decide the answer.
        if (std::abs (largest - 1.0) < 1e-6)
            continue;   // off the unit circle only
        ComplexArray<double> c;
        polynomialFromRoots (c, roots.data(), roots.size());
        Vector<double> a (c.size());
        // The factor 3 tests a leading coefficient other than 1. Imaginary parts can be dropped
        // because the roots are real or come in conjugate pairs.
        for (std::size_t i = 0; i < c.size(); ++i) a[i] = c[i].re * 3.0;
        EXPECT_EQ (isStable (a), largest < 1.0) << trial;
        ++checked;
    }
    // Makes sure the skip above has not emptied the test.
    EXPECT_GT (checked, 9000);
}
