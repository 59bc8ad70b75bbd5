// Tests of ambisonic equivalent panning (space/pan/AmbisonicEquivalentPanning.*)
// against the addition theorem over harmonics made in the test, and the
// closed forms of the circular sums.

#include "HarmonicsReference.h"

#include "dsp/common/Exception.h"
#include "space/pan/AmbisonicEquivalentPanning.h"
#include "space/pan/Pan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace Vort;
using Norm = olv::Ambisonics::Normalization;

// The gains lie source after source in one array, one value per output. With 9 outputs, source 1
// takes elements 9 to 17. The result is a copy, so it keeps its values when the panner recomputes.
std::vector<float> rowOf (const AmplitudePanning& p, unsigned source)
{
    const auto& g = p.getTargetGains();
    const unsigned k = p.getNumOutputs();
    return std::vector<float> (g.begin() + source * k, g.begin() + (source + 1) * k);
}

// Draws again while the point is within about 0.22 of the origin (the square root of 0.05), where
// a direction is poorly defined. The points are not scaled to unit length.
olv::Point3 randomPoint (std::mt19937& rng, bool horizontal)
{
    std::uniform_real_distribution<float> u (-2.0f, 2.0f);
    for (;;)
    {
        olv::Point3 p (u (rng), u (rng), horizontal ? 0.0f : u (rng));
        if (p.x * p.x + p.y * p.y + p.z * p.z > 0.05f)
            return p;
    }
}

std::unique_ptr<AmbisonicEquivalentPanningAnalytic> make (unsigned dimension, unsigned inputs, unsigned outputs)
{
    std::unique_ptr<Pan> p (Pan::createPanner (inputs, outputs, dimension == 2 ? Pan::aep2d : Pan::aep3d, Pan::direct));
    // Gives null when the factory returned another kind of panner, such as the one named "null".
    // In that case p still owns the object and deletes it on return.
    auto* aep = dynamic_cast<AmbisonicEquivalentPanningAnalytic*> (p.get());
    if (aep == nullptr)
        return nullptr;
    // Ownership moves only once the cast has succeeded, and p has to let go before the new pointer
    // takes over, or the object would be deleted twice.
    p.release();
    return std::unique_ptr<AmbisonicEquivalentPanningAnalytic> (aep);
}

TEST (AepPanning, OrderFollowsTheCount)
{
    struct Row { unsigned dimension, outputs, order; };
    // In 2D the order is the largest N with 2N + 1 channels not above the count: 8 outputs hold
    // the 7 channels of order 3. In 3D it is the largest N with (N + 1)^2 not above the count: 24
    // outputs hold the 16 channels of order 3, but not the 25 of order 4.
    const Row rows[] = { { 2, 5, 2 }, { 2, 6, 2 }, { 2, 8, 3 }, { 2, 9, 4 },
                         { 3, 5, 1 }, { 3, 8, 1 }, { 3, 9, 2 }, { 3, 16, 3 }, { 3, 24, 3 } };
    for (const auto& r : rows)
    {
        auto p = make (r.dimension, 1, r.outputs);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getOrder(), r.order) << r.dimension << "D " << r.outputs;
        EXPECT_EQ (p->getNormalization(), r.dimension == 2 ? Norm::SN2D : Norm::SN3D);
        EXPECT_EQ (p->isTwoDimensional(), r.dimension == 2);
    }
    // Fewer than 5 outputs are refused for both types, even though 4 would hold the channels of
    // order 1 in 3D. The factory then returns a panner named "null", not a null pointer.
    for (unsigned outputs : { 0u, 1u, 4u })
        for (auto type : { Pan::aep2d, Pan::aep3d })
        {
            std::unique_ptr<Pan> p (Pan::createPanner (1, outputs, type, Pan::direct));
            EXPECT_EQ (p->getTypeName(), "null") << outputs;
            EXPECT_FALSE (Pan::isNumberOfSpeakersSupported (type, outputs));
        }
    EXPECT_TRUE (Pan::isNumberOfSpeakersSupported (Pan::aep3d, 5));
}

struct AdditionCase { const char* name; Norm normalization; unsigned outputs; };
class AepAddition : public ::testing::TestWithParam<AdditionCase> {};

// (1/L) sum over the channels of Y_c(source) Y_c(loudspeaker): sum P_n in
// SN3D, sum (2n + 1) P_n in N3D.
TEST_P (AepAddition, ThreeDimensionsMatchTheAdditionTheorem)
{
    const auto& c = GetParam();
    // Two sources are made and only source 1 is moved, so the test also covers the offset of a row
    // that is not the first.
    auto p = make (3, 2, c.outputs);
    ASSERT_NE (p, nullptr);
    p->setNormalization (c.normalization);
    // Seeding with the output count gives each count its own repeatable sequence.
    std::mt19937 rng (c.outputs);
    olv::Point3Array speakers (c.outputs);
    for (auto& s : speakers)
        s = randomPoint (rng, false);
    p->setSpeakersPositions (speakers);
    const unsigned order = p->getOrder();
    for (int k = 0; k < 20; ++k)
    {
        const olv::Point3 src = randomPoint (rng, false);
        p->setSourcePosition (1, src, true, false);
        const auto row = rowOf (*p, 1);
        const auto ys = ambiref::spherical (order, src, c.normalization);
        for (unsigned s = 0; s < c.outputs; ++s)
        {
            const auto yl = ambiref::spherical (order, speakers[s], c.normalization);
            const auto yl3 = ambiref::spherical (order, speakers[s], Norm::SN3D);
            double sum = 0.0;
            // In N3D both factors carry sqrt (2n + 1), and their product gives the weight 2n + 1.
            // In SN3D, yl and yl3 hold the same values and the weight is 1.
            for (std::size_t i = 0; i < ys.size(); ++i)
                sum += c.normalization == Norm::N3D ? ys[i] * yl[i] : ys[i] * yl3[i];
            // One float rounding of gamma (1e-7 rad) moves P_n by up to n^2 1e-7.
            EXPECT_NEAR (row[s], sum / c.outputs, 2e-6 * (order + 1) * (order + 1) * (2 * order + 1)) << s;
        }
    }
}
// The counts are perfect squares, so orders 2, 3 and 4 fill the outputs exactly. The tolerance
// above grows from 2e-6 * 9 * 5 = 9e-5 at order 2 to 2e-6 * 25 * 9 = 4.5e-4 at order 4.
const AdditionCase additionCases[] = {
    { "sn3d_9", Norm::SN3D, 9 }, { "n3d_9", Norm::N3D, 9 }, { "sn3d_25", Norm::SN3D, 25 }, { "n3d_16", Norm::N3D, 16 },
};
INSTANTIATE_TEST_SUITE_P (AepPanning, AepAddition, ::testing::ValuesIn (additionCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (AepPanning, TwoDimensionsMatchTheDirichletKernel)
{
    for (Norm norm : { Norm::SN2D, Norm::N2D })
    {
        auto p = make (2, 1, 11); // order 5, the default circle of 11
        ASSERT_NE (p, nullptr);
        p->setNormalization (norm);
        const double N = p->getOrder();
        std::mt19937 rng (3);
        for (int k = 0; k < 20; ++k)
        {
            const olv::Point3 src = randomPoint (rng, true);
            p->setSourcePosition (0, src, true, false);
            const auto row = rowOf (*p, 0);
            for (unsigned s = 0; s < 11; ++s)
            {
                const auto& l = p->getSpeakersPositions()[s];
                // Each azimuth lies between -pi and pi, so the difference can reach 2 pi. Azimuths
                // of 3 and -3 differ by 6, which the next step folds to about 0.283.
                double g = std::abs (std::atan2 ((double) src.y, (double) src.x) - std::atan2 ((double) l.y, (double) l.x));
                if (g > M_PI)
                    g = 2 * M_PI - g;
                if (g < 1e-3)
                    continue; // the closed form is 0/0 there
                // This quotient equals 1 + 2 * (cos g + ... + cos Ng). N2D uses it as it is, while
                // SN2D needs 1 + cos g + ... + cos Ng, which is 0.5 + d / 2. Both are then divided
                // by the 11 loudspeakers.
                const double d = std::sin ((N + 0.5) * g) / std::sin (g / 2);
                const double expected = norm == Norm::SN2D ? (0.5 + d / 2) / 11 : d / 11;
                EXPECT_NEAR (row[s], expected, 1e-5) << s;
            }
        }
    }
}

TEST (AepPanning, SourceOnALoudspeakerOfTheDefaultOctagon)
{
    // Default layout of 8: loudspeaker 1 in front, loudspeaker 5 behind.
    auto p = make (2, 1, 8);
    ASSERT_NE (p, nullptr);
    // Straight ahead at distance 2; the expected gains depend on the direction alone.
    p->setSourcePosition (0, { 0, 2, 0 }, true, true);
    auto row = rowOf (*p, 0);
    // Eight outputs give order 3. In front the sum is (1 + 1 + 1 + 1) / 8 = 0.5, and behind it is
    // (1 - 1 + 1 - 1) / 8 = 0.
    EXPECT_NEAR (row[1], 0.5, 1e-6);
    EXPECT_NEAR (row[5], 0.0, 1e-6);
    p->setNormalization (Norm::N2D);
    row = rowOf (*p, 0);
    // N2D doubles the terms above order 0: (1 + 2 * 3) / 8 = 0.875. The source was not moved
    // again, so the change of normalization alone updated the row.
    EXPECT_NEAR (row[1], 0.875, 1e-6);
}

TEST (AepPanning, OtherAcceptedNormalizationsGiveZeros)
{
    for (unsigned dimension : { 2u, 3u })
        for (Norm norm : { Norm::Unnormalized, Norm::FuMa, Norm::MaxN })
        {
            auto p = make (dimension, 1, 9);
            // No exception is expected for these values, unlike SN2D on a 3D panner in a later
            // test. They are accepted, and every gain is exactly zero.
            p->setNormalization (norm);
            p->setSourcePosition (0, { 1, 1, 0.5f }, true, true);
            for (float g : rowOf (*p, 0))
                EXPECT_EQ (g, 0.0f);
        }
}

/** Counts the gain computations, to see what setNormalization recomputes. */
class CountingAep : public AmbisonicEquivalentPanningAnalytic2D
{
public:
    using AmbisonicEquivalentPanningAnalytic2D::AmbisonicEquivalentPanningAnalytic2D;
    int calls = 0;

protected:
    // Counts the call and then hands it on to the base class, so the gains stay those of the real
    // panner.
    void computeGains (const olv::Point3& position, float* gains, unsigned source) override
    {
        ++calls;
        AmbisonicEquivalentPanningAnalytic2D::computeGains (position, gains, source);
    }
};

TEST (AepPanning, SetNormalizationRecomputesEvenWhenEqualAndRefusesInvalid)
{
    CountingAep p (3, 7);
    // Clears the counter so that only the calls caused by setNormalization are counted.
    p.calls = 0;
    p.setNormalization (Norm::SN2D);
    // One computation for each of the 3 sources, although SN2D is already the default in 2D.
    EXPECT_EQ (p.calls, 3);

    auto q = make (3, 1, 9);
    try
    {
        q->setNormalization (Norm::SN2D);
        FAIL() << "no exception";
    }
    catch (const olv::Exception& e)
    {
        EXPECT_STREQ (e.what(), "invalid normalization for 3D : SN2D");
    }
    // The refused value must leave the earlier setting in place.
    EXPECT_EQ (q->getNormalization(), Norm::SN3D);
}

TEST (AepPanning, OriginIsFinite)
{
    for (unsigned dimension : { 2u, 3u })
    {
        auto p = make (dimension, 1, 9);
        // The default positions are edited in a copy and handed back through the setter, which
        // moves only loudspeaker 2.
        olv::Point3Array speakers = p->getSpeakersPositions();
        speakers[2] = olv::Point3 (0, 0, 0);
        p->setSpeakersPositions (speakers);
        p->setSourcePosition (0, { 0, 0, 0 }, true, true);
        const auto row = rowOf (*p, 0);
        for (float g : row)
            EXPECT_TRUE (std::isfinite (g));
        // Both at the origin count as +x: the same direction, the largest gain.
        EXPECT_EQ (*std::max_element (row.begin(), row.end()), row[2]);
    }
}

TEST (AepPanning, InfoLines)
{
    auto p = make (3, 1, 9);
    std::vector<olv::String> lines;
    p->getInfoLines (lines);
    // The whole vector is compared, so the order of the lines and the empty last line count too.
    // Nine outputs give order 2.
    const std::vector<olv::String> expected = { "panning type : aep3d", "panning subtype : direct",
                                                "normalization : SN3D", "HOA order : 2",
                                                "dimension : 3",        "optimization : basic",
                                                "" };
    EXPECT_EQ (lines, expected);
}
} // namespace
