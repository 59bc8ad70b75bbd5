// Tests of the B-format and HOA encoders (space/pan/AmbisonicPanning.*,
// space/pan/HoaPanning.*), against harmonics computed in the test.

#include "HarmonicsReference.h"

#include "dsp/common/Exception.h"
#include "space/pan/AmbisonicPanning.h"
#include "space/pan/HoaPanning.h"
#include "space/pan/Pan.h"
#include "tests/olv/support/BlockRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace Vort;
using Norm = olv::Ambisonics::Normalization;

// Copies the gains of one source out of the array that holds them source after source. With 4
// outputs, source 1 takes elements 4 to 7.
std::vector<float> rowOf (const AmplitudePanning& p, unsigned source)
{
    const auto& g = p.getTargetGains();
    const unsigned k = p.getNumOutputs();
    return std::vector<float> (g.begin() + source * k, g.begin() + (source + 1) * k);
}

// Coordinates run from -3 to 3, and points within 0.1 of the origin are drawn again because their
// direction is poorly defined. The result is not a unit vector, so the encoders are also fed
// varying distances.
olv::Point3 randomDirection (std::mt19937& rng, bool horizontal)
{
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    for (;;)
    {
        olv::Point3 p (u (rng) * 3.0f, u (rng) * 3.0f, horizontal ? 0.0f : u (rng) * 3.0f);
        if (p.x * p.x + p.y * p.y + p.z * p.z > 0.01f)
            return p;
    }
}

//==============================================================================
struct BFormatCase
{
    const char* name;
    unsigned outputs;
    olv::Point3 position;
    // One gain per output, in outlet order. Its length must equal outputs, or the test stops
    // before it compares anything.
    std::vector<double> expected;
};

class BFormatGains : public ::testing::TestWithParam<BFormatCase> {};

TEST_P (BFormatGains, ClosedForms)
{
    const auto& c = GetParam();
    AmbisonicPanning p (1, c.outputs);
    p.setSourcePosition (0, c.position, true, true);
    const auto row = rowOf (p, 0);
    ASSERT_EQ (row.size(), c.expected.size());
    for (std::size_t k = 0; k < row.size(); ++k)
        EXPECT_NEAR (row[k], c.expected[k], 2e-6) << k;
}

// These constants and the two angles below are computed during start-up, in the order they are
// defined. They have to stay above bformatCases, which copies their values.
const double s23 = std::sqrt (2.0 / 3.0), r3 = 1.0 / std::sqrt (3.0), r2 = std::sqrt (2.0);
// A general direction: az = atan2 (2, 1), el = asin (2 / 3) for (1, 2, 2).
const double gAz = std::atan2 (2.0, 1.0), gEl = std::asin (2.0 / 3.0);
// Front is +y and right is +x. With four channels the first gain stays at 1 / sqrt (3) and the
// others are sqrt (2) times the direction cosines: (1, 2, 2) has length 3, so they are about
// 0.471, 0.943 and 0.943. With three channels the first gain grows with elevation instead, from 1
// / sqrt (3) on the horizon to 1 straight up.
const BFormatCase bformatCases[] = {
    { "four_front", 4, { 0, 1, 0 }, { r3, 0, r2, 0 } },
    { "four_right", 4, { 1, 0, 0 }, { r3, r2, 0, 0 } },
    { "four_up", 4, { 0, 0, 2 }, { r3, 0, 0, r2 } },
    { "four_origin_is_right", 4, { 0, 0, 0 }, { r3, r2, 0, 0 } },
    { "four_general", 4, { 1, 2, 2 },
      { r3, r2 * std::cos (gAz) * std::cos (gEl), r2 * std::sin (gAz) * std::cos (gEl), r2 * std::sin (gEl) } },
    { "three_up", 3, { 0, 0, 1 }, { 1, 0, 0 } },
    { "three_back_left", 3, { -1, -1, 0 }, { r3, -s23 / r2, -s23 / r2 } },
    { "three_general", 3, { 1, 2, 2 },
      { std::sqrt (1.0 - 2.0 / 3.0 * std::cos (gEl) * std::cos (gEl)), s23 * std::cos (gAz) * std::cos (gEl),
        s23 * std::sin (gAz) * std::cos (gEl) } },
};
INSTANTIATE_TEST_SUITE_P (AmbisonicPanning, BFormatGains, ::testing::ValuesIn (bformatCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (AmbisonicPanning, BFormatThreeChannelsKeepUnitPower)
{
    std::mt19937 rng (7);
    AmbisonicPanning p (1, 3);
    for (int k = 0; k < 50; ++k)
    {
        p.setSourcePosition (0, randomDirection (rng, false), true, true);
        const auto g = rowOf (p, 0);
        // The first gain squared is 1 - 2/3 cos^2 (el), and the other two squares add up to 2/3
        // cos^2 (el), so the sum is 1 in every direction.
        EXPECT_NEAR (g[0] * g[0] + g[1] * g[1] + g[2] * g[2], 1.0, 1e-5);
    }
}

TEST (AmbisonicPanning, BFormatDescriptionsAndDimension)
{
    // The three-channel form has no Z, so its last valid index is 2. An index below zero or past
    // the last channel gives an empty text here, whereas the HOA panners answer "dumpout".
    AmbisonicPanning four (1, 4), three (1, 3);
    EXPECT_EQ (four.getOutletDescription (0), "W");
    EXPECT_EQ (four.getOutletDescription (3), "Z");
    EXPECT_EQ (four.getOutletDescription (4), "");
    EXPECT_EQ (four.getOutletDescription (-1), "");
    EXPECT_EQ (three.getOutletDescription (2), "Y");
    EXPECT_EQ (three.getOutletDescription (3), "");
    EXPECT_FALSE (four.isTwoDimensional());
    EXPECT_TRUE (three.isTwoDimensional());
}

//==============================================================================
struct HoaCase
{
    const char* name;
    unsigned dimension;
    unsigned order;
    Norm normalization;
    // Multiplied by the size of the reference value when that exceeds 1, so it is a relative bound
    // for large values and an absolute one for small values.
    double tolerance;
};

class HoaGains : public ::testing::TestWithParam<HoaCase> {};

TEST_P (HoaGains, MatchRandomDirections)
{
    const auto& c = GetParam();
    // An order N needs 2N + 1 channels in 2D and (N + 1)^2 in 3D: order 7 takes 15 or 64, and
    // order 21 takes 43 or 484. The factory is given only this count, so getOrder below checks
    // that it finds the order again.
    const unsigned channels = olv::Ambisonics::getNumChannels (c.order, (int) c.dimension);
    std::unique_ptr<Pan> pan (Pan::createPanner (1, channels, c.dimension == 2 ? Pan::hoa2d : Pan::hoa3d, Pan::direct));
    // A view of the same object for the calls that Pan does not offer; pan keeps the ownership.
    auto* hoa = dynamic_cast<HOAPanning*> (pan.get());
    ASSERT_NE (hoa, nullptr);
    EXPECT_EQ (hoa->getOrder(), c.order);
    hoa->setNormalization (c.normalization);

    // The seed depends on the order and dimension, so both normalizations of one order are tried
    // with the same directions.
    std::mt19937 rng (c.order * 10 + c.dimension);
    for (int k = 0; k < 40; ++k)
    {
        // In 2D the source stays in the horizontal plane, so elevation plays no part in the
        // comparison.
        const olv::Point3 p = randomDirection (rng, c.dimension == 2);
        hoa->setSourcePosition (0, p, true, false);
        const auto row = rowOf (*hoa, 0);
        const auto ref = c.dimension == 2 ? ambiref::circular (c.order, p, c.normalization)
                                          : ambiref::spherical (c.order, p, c.normalization);
        // Stops the test if the sizes differ, since the loop indexes both with the same counter.
        ASSERT_EQ (row.size(), ref.size());
        for (std::size_t i = 0; i < ref.size(); ++i)
            ASSERT_NEAR (row[i], ref[i], c.tolerance * std::max (1.0, std::abs (ref[i]))) << "channel " << i;
    }
}

// Single precision up to order 20: a few ulps per recursion step of the
// harmonics. Above 20 the harmonics are double but their angles come from
// float (about 1e-7 rad), which order 21 multiplies by up to 21 (and N3D by
// sqrt (2n + 1) more).
const HoaCase hoaCases[] = {
    { "sn3d_order1", 3, 1, Norm::SN3D, 2e-6 }, { "sn3d_order7", 3, 7, Norm::SN3D, 2e-5 },
    { "n3d_order7", 3, 7, Norm::N3D, 2e-5 },    { "sn3d_order21", 3, 21, Norm::SN3D, 5e-6 },
    { "n3d_order21", 3, 21, Norm::N3D, 3.5e-5 },  { "sn2d_order7", 2, 7, Norm::SN2D, 1e-5 },
    { "n2d_order7", 2, 7, Norm::N2D, 1e-5 },    { "sn2d_order21", 2, 21, Norm::SN2D, 5e-6 },
};
INSTANTIATE_TEST_SUITE_P (AmbisonicPanning, HoaGains, ::testing::ValuesIn (hoaCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (AmbisonicPanning, HoaPrecisionFollowsTheOrder)
{
    // 441 is 21^2 and 484 is 22^2, the channel counts on both sides of the switch to double
    // precision.
    HOA3DPanning order20 (1, 441), order21 (1, 484);
    EXPECT_EQ (order20.getOrder(), 20u);
    EXPECT_FALSE (order20.usesDoublePrecision());
    EXPECT_EQ (order21.getOrder(), 21u);
    EXPECT_TRUE (order21.usesDoublePrecision());
}

TEST (AmbisonicPanning, HoaDefaultsAndNormalizationText)
{
    // Seven channels are 2 * 3 + 1, hence order 3. There are two sources so that the recomputation
    // below can be checked on one that is not the first.
    HOA2DPanning p (2, 7);
    EXPECT_EQ (p.getOrder(), 3u);
    EXPECT_EQ (p.getNormalization(), Norm::SN2D);
    EXPECT_TRUE (p.isTwoDimensional());
    EXPECT_EQ (HOA3DPanning (1, 16).getNormalization(), Norm::SN3D);

    p.setSourcePosition (1, { 1, 1, 0 }, true, false);
    const auto before = rowOf (p, 1);
    try
    {
        p.setNormalization (Norm::SN3D);
        FAIL() << "no exception";
    }
    catch (const olv::Exception& e)
    {
        EXPECT_STREQ (e.what(), "invalid normalization for 2D : SN3D");
    }
    // A refused normalization leaves the old one in place, which the ratio checked below relies
    // on.
    EXPECT_EQ (p.getNormalization(), Norm::SN2D);

    // N2D recomputes every source: sqrt 2 on every order above 0.
    p.setNormalization (Norm::N2D);
    const auto after = rowOf (p, 1);
    // Channel 0 is order 0, which both normalizations scale alike. That is why the loop below
    // starts at 1.
    EXPECT_NEAR (after[0], before[0], 1e-6);
    for (std::size_t i = 1; i < after.size(); ++i)
        EXPECT_NEAR (after[i], std::sqrt (2.0) * before[i], 1e-5) << i;

    HOA3DPanning q (1, 9);
    try
    {
        q.setNormalization (Norm::N2D);
        FAIL() << "no exception";
    }
    catch (const olv::Exception& e)
    {
        EXPECT_STREQ (e.what(), "invalid normalization for 3D : N2D");
    }
}

TEST (AmbisonicPanning, HoaEncodingModeAppliesFromTheNextMove)
{
    HOA3DPanning p (1, 16);
    // The azimuth is about 17.2 degrees and the elevation about 21.8. A direction on whole degrees
    // could give the same gains in both modes and make the inequality below fail.
    const olv::Point3 between (std::cos (0.3f), std::sin (0.3f), 0.4f); // not on the 1-degree grid
    p.setSourcePosition (0, between, true, false);
    const auto precise = rowOf (p, 0);
    p.setEncodingMode ("fast");
    EXPECT_EQ (p.getEncodingMode(), HoaEncodingVector::Mode::fast);
    // Changing the mode does not touch the gains already computed. They change only when the
    // source is set again, even to the same position as below.
    EXPECT_EQ (rowOf (p, 0), precise);

    p.setSourcePosition (0, between, true, true);
    const auto fast = rowOf (p, 0);
    EXPECT_NE (fast, precise);
    // Nearest whole degree: within about half a degree of the direction.
    for (std::size_t i = 0; i < fast.size(); ++i)
        EXPECT_NEAR (fast[i], precise[i], 0.05) << i;
}

TEST (AmbisonicPanning, HoaOutletDescriptions)
{
    HOA2DPanning two (1, 5);
    // The index counts from 0 and the label from 1. Five channels are order 2, so index 4 is the
    // last channel, and the index after it belongs to the dump outlet.
    EXPECT_EQ (two.getOutletDescription (4), "output #5 : Y(2,2) (U)");
    EXPECT_EQ (two.getOutletDescription (5), "dumpout");
    HOA3DPanning three (1, 4);
    EXPECT_EQ (three.getOutletDescription (0), "output #1 : Y(0,0) (W)");
    EXPECT_EQ (three.getOutletDescription (1), "output #2 : Y(1,-1) (Y)");
    // A negative index gets the same answer as the one just past the last channel.
    EXPECT_EQ (three.getOutletDescription (-1), "dumpout");
}

TEST (AmbisonicPanning, HoaInfoLines)
{
    std::unique_ptr<Pan> p (Pan::createPanner (1, 9, Pan::hoa3d, Pan::direct));
    std::vector<olv::String> lines;
    p->getInfoLines (lines);
    // The plain HOA panner also reports the nfc lines, with both switches off. The comparison is
    // exact, so a new, moved or reworded line has to be entered here too.
    const std::vector<olv::String> expected = { "panning type : hoa3d",     "panning subtype : direct",
                                                "order : 2",                "encoding norm : SN3D",
                                                "nfc compensation : false", "nfc high pass : false",
                                                "nfc speakers radius : 1 m", "computation mode : precise",
                                                "" };
    EXPECT_EQ (lines, expected);
}

//==============================================================================
TEST (AmbisonicPanning, NewEncodersRenderAFrontSource)
{
    // Neither panner is given a position: the front source must be heard
    // from the first sample.
    const std::vector<float> ones (256, 1.0f);
    {
        std::unique_ptr<Pan> p (Pan::createPanner (1, 4, Pan::bformat, Pan::direct));
        // The input is a constant 1, so each output sample equals the gain of its channel.
        const auto out = olvtest::runBlocks (*p, { ones });
        const double expected[] = { 1.0 / std::sqrt (3.0), 0.0, std::sqrt (2.0), 0.0 };
        // All samples are compared, so a gain that fades in from zero would fail at the start of
        // the block.
        for (unsigned c = 0; c < 4; ++c)
            for (std::size_t k = 0; k < out[c].size(); ++k)
                ASSERT_NEAR (out[c][k], expected[c], 1e-6) << c << " " << k;
    }
    {
        std::unique_ptr<Pan> p (Pan::createPanner (1, 9, Pan::hoa3d, Pan::direct));
        const auto out = olvtest::runBlocks (*p, { ones });
        const auto ref = ambiref::spherical (2, { 0, 1, 0 }, Norm::SN3D);
        // Only the first sample of each channel is compared, which is enough to show that the
        // gains are in place from the start.
        for (unsigned c = 0; c < 9; ++c)
            ASSERT_NEAR (out[c][0], ref[c], 1e-6) << c;
    }
}
} // namespace

namespace
{
struct FactoryRow
{
    unsigned outputs;
    Vort::Pan::Type type;
    // False means that the factory answers with the panner named "null" instead of an encoder.
    bool built;
};

TEST (AmbisonicPanning, FactoryRowsAtTheCountBoundaries)
{
    using Vort::Pan;
    // B-format takes 3 or 4 outputs, hoa2d an odd count, and hoa3d a perfect square. A count of 1
    // is valid for both HOA types, as it is order 0.
    const FactoryRow rows[] = {
        { 2, Pan::bformat, false }, { 3, Pan::bformat, true }, { 4, Pan::bformat, true }, { 5, Pan::bformat, false },
        { 0, Pan::hoa2d, false },   { 1, Pan::hoa2d, true },   { 2, Pan::hoa2d, false },  { 7, Pan::hoa2d, true },
        { 0, Pan::hoa3d, false },   { 1, Pan::hoa3d, true },   { 8, Pan::hoa3d, false },  { 9, Pan::hoa3d, true },
        { 484, Pan::hoa3d, true },
    };
    for (const auto& row : rows)
    {
        // The early subtype is requested because the fallback panner reports "direct", so the
        // subtype also tells the two results apart.
        std::unique_ptr<Pan> p (Pan::createPanner (2, row.outputs, row.type, Pan::early));
        // The pointer is set in both cases, so the class of the object has to be tested.
        const bool isEncoder = row.type == Pan::bformat ? dynamic_cast<Vort::AmbisonicPanning*> (p.get()) != nullptr
                                                        : dynamic_cast<Vort::HOAPanning*> (p.get()) != nullptr;
        EXPECT_EQ (isEncoder, row.built) << Pan::typeToString (row.type) << " " << row.outputs;
        EXPECT_EQ (p->getTypeName(), row.built ? Pan::typeToString (row.type) : "null");
        EXPECT_EQ (p->getSubTypeName(), row.built ? "early" : "direct");
        EXPECT_EQ (Pan::isNumberOfSpeakersSupported (row.type, row.outputs), row.built);
    }
    std::unique_ptr<Pan> two (Pan::createPanner (1, 5, Pan::hoa2d, Pan::direct));
    EXPECT_TRUE (two->isTwoDimensional());
    // The cast to a reference throws std::bad_cast if the object is not an HOA panner, so no null
    // check is needed.
    EXPECT_EQ (dynamic_cast<Vort::HOAPanning&> (*two).getOrder(), 2u);
}
} // namespace
