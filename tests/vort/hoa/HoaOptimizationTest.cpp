// Vort::HoaOptimization: order weights, their names and the largest Legendre roots.

#include "space/hoa/HoaOptimization.h"

#include "tests/olv/ambisonics/CsvFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using Vort::HoaOptimization::Type;
namespace HO = Vort::HoaOptimization;

namespace
{
const double kPi = 3.14159265358979323846;

// With the root of P_k at index k - 2, the root of P_(N+1), which belongs to order N, is found at
// index N - 1.
std::vector<double> largestRootsFromNumpy()
{
    // Row k - 2 holds the largest root of P_k, from numpy's legroots.
    const auto table = olvtest::readCsvFixture (std::string (ORVEL_SOURCE_DIR)
                                                + "/tests/olv/ambisonics/fixtures/legendre_roots.csv");
    std::vector<double> roots;
    for (const auto& row : table.rows)
        roots.push_back (row[1]);
    return roots;
}

/** The order weight of channel i (the weight of every channel of its order). */
void expectOrderWeights (const olv::Vector<float>& w, unsigned order, int dimension, const std::vector<double>& g,
                         double tolerance, const char* what)
{
    // Channel counts are 2N + 1 in 2-D and (N + 1) * (N + 1) in 3-D. A mismatch leaves this helper
    // at once, before the loop could read g beyond its end.
    ASSERT_EQ (w.size(), dimension == 2 ? 2 * order + 1 : (order + 1) * (order + 1)) << what;
    for (std::size_t i = 0; i < w.size(); ++i)
    {
        // Finds the order of a channel. In 2-D channels 3 and 4 both give 2. In 3-D the root is
        // truncated, so channels 4 to 8 give 2 and channel 9 gives 3.
        const auto n = dimension == 2 ? (i + 1) / 2 : static_cast<std::size_t> (std::sqrt (static_cast<double> (i)));
        EXPECT_NEAR (w[i], g[n], tolerance) << what << " order " << order << " channel " << i;
    }
}

// One expected set of weights, where orderWeights[n] applies to each channel of order n. It
// therefore needs order + 1 entries.
struct WeightCase
{
    const char* name;
    Type type;
    unsigned order;
    int dimension;
    std::vector<double> orderWeights;
};

TEST (HoaEncoding, OrderWeightsOfTheFirstOrder)
{
    // The 2-D maxRe weight of order 1 is cos(pi / 4), which equals sqrt(0.5).
    const double r2 = std::sqrt (0.5);
    // The largest root of P_2, 1 / sqrt(3), is the 3-D maxRe weight of order 1.
    const double root2 = 0.577350269189626;
    const WeightCase cases[] = {
        { "basic 3-D", Type::basic, 1, 3, { 1, 1 } },
        { "basic 2-D", Type::basic, 2, 2, { 1, 1, 1 } },
        { "maxRe 3-D", Type::maxRe, 1, 3, { 1, root2 } },
        { "maxRe 2-D", Type::maxRe, 1, 2, { 1, r2 } },
        { "in-phase 3-D", Type::inPhase, 1, 3, { 1, 1.0 / 3.0 } },
        { "in-phase 2-D", Type::inPhase, 1, 2, { 1, 0.5 } },
        { "inv-maxRe 3-D", Type::invMaxRe, 1, 3, { 1, 1.0 / root2 } },
        { "inv-maxRe 2-D", Type::invMaxRe, 1, 2, { 1, 1.0 / r2 } },
        { "inv-in-phase 3-D", Type::invInPhase, 1, 3, { 1, 3 } },
        { "inv-in-phase 2-D", Type::invInPhase, 1, 2, { 1, 2 } },
        { "unknown type is basic", static_cast<Type> (9), 2, 3, { 1, 1, 1 } },
        { "order 0", Type::maxRe, 0, 3, { 1 } },
    };
    for (const auto& c : cases)
        expectOrderWeights (HO::getWeights (c.type, c.order, c.dimension), c.order, c.dimension, c.orderWeights, 1e-7,
                            c.name);
}

/** n! as an exact integer (n <= 20). */
std::uint64_t exactFactorial (unsigned n)
{
    // Starting at 1 makes 0! and 1! come out right without entering the loop. 21! no longer fits
    // in 64 bits, which sets the bound on n.
    std::uint64_t f = 1;
    for (unsigned k = 2; k <= n; ++k)
        f *= k;
    return f;
}

TEST (HoaEncoding, InPhaseWeightsMatchExactFactorials)
{
    // Order 9 needs at most (9 + 9 + 1)! = 19!, still within exactFactorial's range.
    for (unsigned order = 1; order <= 9; ++order)
    {
        std::vector<double> g2 (order + 1), g3 (order + 1);
        for (unsigned n = 0; n <= order; ++n)
        {
            // (N!)^2 / ((N-n)! (N+n)!) and (N+1) (N!)^2 / ((N-n)! (N+n+1)!), as ratios of exact integers.
            const double square = static_cast<double> (exactFactorial (order) * exactFactorial (order));
            // For order 2 and n = 1 the 2-D weight is 4 / (1! * 3!) = 2/3 and the 3-D weight is 3
            // * 4 / (1! * 4!) = 1/2. Both formulas give 1 at n = 0.
            g2[n] = square / (static_cast<double> (exactFactorial (order - n)) * static_cast<double> (exactFactorial (order + n)));
            g3[n] = (order + 1) * square
                    / (static_cast<double> (exactFactorial (order - n)) * static_cast<double> (exactFactorial (order + n + 1)));
        }
        expectOrderWeights (HO::getInPhaseWeights (order, 2), order, 2, g2, 1e-7, "in-phase 2-D");
        expectOrderWeights (HO::getInPhaseWeights (order, 3), order, 3, g3, 1e-7, "in-phase 3-D");
        const auto inverse = HO::getWeights (Type::invInPhase, order, 3);
        for (std::size_t i = 0; i < inverse.size(); ++i)
        {
            const auto n = static_cast<std::size_t> (std::sqrt (static_cast<double> (i)));
            // The tolerance is relative because the inverses grow quickly. At order 9, n = 9 the
            // value is 92378, where neighbouring floats are already about 0.008 apart.
            EXPECT_NEAR (inverse[i], 1.0 / g3[n], 1e-6 / g3[n]) << "order " << order << " channel " << i;
        }
    }
    // Order 30 involves 61!, far beyond 64-bit integers, so no exact reference is formed. The
    // smallest weight is near 4e-18, which a float can still hold, so a zero, infinity or NaN
    // would mean that an intermediate result left its range.
    const auto high = HO::getInPhaseWeights (30, 3);
    for (float w : high)
        EXPECT_TRUE (w > 0.0f && std::isfinite (w));
}

TEST (HoaEncoding, LargestLegendreRootsMatchNumpy)
{
    const auto roots = largestRootsFromNumpy();
    ASSERT_EQ (roots.size(), 19u); // k = 2 .. 20
    for (unsigned k = 2; k <= 16; ++k)
        EXPECT_NEAR (HO::getLargestLegendreRoot (k), roots[k - 2], 1e-14) << k; // the table has 14-15 digits
    // The last tabulated degree must return its stored constant exactly, which pins the border
    // between the table and the approximation.
    EXPECT_EQ (HO::getLargestLegendreRoot (16), 0.98940093499165);
    // Above the table the approximation is off in the fifth decimal.
    for (unsigned k = 17; k <= 20; ++k)
    {
        const double error = std::abs (HO::getLargestLegendreRoot (k) - roots[k - 2]);
        // The lower bound makes the test notice if the approximation is replaced by a more
        // accurate root, which would alter the weights of high orders.
        EXPECT_GT (error, 1e-6) << k;
        EXPECT_LT (error, 1e-4) << k;
    }
}

/** Gauss-Legendre nodes and weights on [-1, 1] (Newton on std::legendre). */
void gaussLegendre (unsigned count, std::vector<double>& nodes, std::vector<double>& weights)
{
    // Appends to both vectors, so they must arrive empty. The count must be at least 1, because
    // count - 1 is unsigned. Nodes come out from the largest to the smallest.
    for (unsigned i = 1; i <= count; ++i)
    {
        // A cosine estimate close enough for Newton to reach the i-th root: with two nodes the
        // first guess is 0.588 and it settles at 0.57735.
        double x = std::cos (kPi * (i - 0.25) / (count + 0.5));
        for (int k = 0; k < 100; ++k)
        {
            // The derivative follows from P_count and P_(count-1). It divides by x * x - 1, so x
            // has to stay strictly between -1 and 1.
            const double dp = count * (x * std::legendre (count, x) - std::legendre (count - 1, x)) / (x * x - 1.0);
            const double dx = std::legendre (count, x) / dp;
            x -= dx;
            if (std::abs (dx) < 1e-16)
                break;
        }
        // Evaluated again because the value in the loop belongs to x before its last step. With
        // two nodes, dp squared is 3 and the weight is 2 / ((2/3) * 3) = 1.
        const double dp = count * (x * std::legendre (count, x) - std::legendre (count - 1, x)) / (x * x - 1.0);
        nodes.push_back (x);
        weights.push_back (2.0 / ((1.0 - x * x) * dp * dp));
    }
}

TEST (HoaEncoding, MaxReWeightsMaximiseTheEnergyVector)
{
    // A source on the axis u, decoded by a continuous mode-matching decoder:
    // G(v) = sum g_n (2n+1) P_n(u.v) in 3-D, g_0 + 2 sum g_n cos(n phi) in 2-D;
    // rE = integral of G^2 (u.v) over integral of G^2, by exact quadrature.
    const auto roots = largestRootsFromNumpy();
    // Order 15 uses the root of P_16, the last exact table entry. Higher orders would bring in the
    // error of the approximation.
    for (unsigned order = 1; order <= 15; ++order)
    {
        const auto w = HO::getMaxReWeights (order, 3);
        std::vector<double> nodes, weights;
        // This many nodes integrate polynomials up to degree 4 * order + 3 exactly, and the
        // integrand for the moment has degree 2 * order + 1.
        gaussLegendre (2 * order + 2, nodes, weights);
        double energy = 0.0, moment = 0.0;
        for (std::size_t k = 0; k < nodes.size(); ++k)
        {
            double gain = 0.0;
            for (unsigned n = 0; n <= order; ++n)
                gain += w[n * n] * (2.0 * n + 1.0) * std::legendre (n, nodes[k]);
            energy += weights[k] * gain * gain;
            moment += weights[k] * gain * gain * nodes[k];
        }
        // The largest reachable rE is the largest root of P_(order+1). For order 1, G = 1 +
        // sqrt(3) x gives an energy of 4 and a moment of 4 / sqrt(3), hence 0.57735.
        EXPECT_NEAR (moment / energy, roots[order - 1], 2e-6) << "3-D order " << order;
    }
    for (unsigned order = 1; order <= 20; ++order)
    {
        const auto w = HO::getMaxReWeights (order, 2);
        // Equally spaced points sum a trigonometric polynomial exactly when their number exceeds
        // its degree, here at most 2 * order + 1. Their common weight cancels in the ratio, so it
        // is left out.
        const unsigned count = 4 * order + 4;
        double energy = 0.0, moment = 0.0;
        for (unsigned k = 0; k < count; ++k)
        {
            const double phi = 2.0 * kPi * k / count;
            double gain = w[0];
            for (unsigned n = 1; n <= order; ++n)
                gain += 2.0 * w[2 * n] * std::cos (n * phi);
            energy += gain * gain;
            moment += gain * gain * std::cos (phi);
        }
        // For order 1, G = 1 + sqrt(2) cos(phi) has mean energy 2 and mean moment sqrt(2). The
        // ratio 0.7071 is cos(pi / 4).
        EXPECT_NEAR (moment / energy, std::cos (kPi / (2.0 * order + 2.0)), 2e-6) << "2-D order " << order;
        const auto inverse = HO::getWeights (Type::invMaxRe, order, 2);
        for (std::size_t i = 0; i < w.size(); ++i)
            EXPECT_EQ (inverse[i], 1.0f / w[i]);
    }
}

// Printing uses one fixed lower-case spelling per type, while parsing ignores case and also
// accepts variants with a hyphen added or left out. Values and names that are not recognised fall
// back to basic in both directions.
TEST (HoaEncoding, OptimizationNames)
{
    const std::pair<Type, const char*> printed[] = { { Type::basic, "basic" },
                                                     { Type::maxRe, "maxre" },
                                                     { Type::inPhase, "in-phase" },
                                                     { Type::invMaxRe, "inv-maxre" },
                                                     { Type::invInPhase, "inv-in-phase" },
                                                     { static_cast<Type> (9), "basic" },
                                                     { static_cast<Type> (-1), "basic" } };
    for (const auto& c : printed)
        EXPECT_EQ (HO::toString (c.first), c.second);

    const std::pair<const char*, Type> parsed[] = { { "basic", Type::basic },         { "None", Type::basic },
                                                    { "maxRe", Type::maxRe },         { "MAXRE", Type::maxRe },
                                                    { "max-re", Type::maxRe },        { "In-Phase", Type::inPhase },
                                                    { "inphase", Type::inPhase },     { "inv-maxre", Type::invMaxRe },
                                                    { "inv-max-re", Type::invMaxRe }, { "inv-in-phase", Type::invInPhase },
                                                    { "INV-INPHASE", Type::invInPhase }, { "maximum", Type::basic } };
    for (const auto& c : parsed)
        EXPECT_EQ (HO::fromString (c.first), c.second) << c.first;
}
} // namespace
