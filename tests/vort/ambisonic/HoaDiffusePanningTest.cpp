// Tests of the HOA diffuse panner (space/pan/HoaDiffusePanning.*).

#include "HarmonicsReference.h"

#include "dsp/common/Exception.h"
#include "space/pan/DiffusePanning.h"
#include "space/pan/HoaDiffusePanning.h"
#include "space/pan/HoaPanning.h"
#include "space/pan/Pan.h"
#include "tests/olv/support/BlockRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Vort;
using Norm = olv::Ambisonics::Normalization;

/** Navigation azimuth (degrees, clockwise from the front) and elevation
    (radians) to a unit point, x right, y front. */
olv::Point3 navigation (double azimuthDegrees, double elevation)
{
    // Navigation angles turn clockwise from the front, atan2 angles counter-clockwise from x,
    // hence 90 minus the azimuth: 0 gives 90 degrees and the point (0, 1, 0), 90 gives 0 degrees
    // and (1, 0, 0). The elevation is in radians already and must not be converted.
    const double az = (90.0 - azimuthDegrees) * M_PI / 180.0;
    return olv::Point3 ((float) (std::cos (elevation) * std::cos (az)), (float) (std::cos (elevation) * std::sin (az)),
                        (float) std::sin (elevation));
}

// Both casts are to references, so a panner of another kind throws std::bad_cast and fails the
// test instead of yielding a null pointer. The result is reached through p, so the caller keeps p
// alive while using it.
const HOAPanning& innerOf (const Pan& p)
{
    return dynamic_cast<const HOAPanning&> (dynamic_cast<const HoaDiffusePanning&> (p).getInnerPanner());
}

std::unique_ptr<Pan> make (unsigned inputs, unsigned outputs, Pan::Type type)
{
    return std::unique_ptr<Pan> (Pan::createPanner (inputs, outputs, type, Pan::diffuse));
}

TEST (HoaDiffusePanning, FactoryRows)
{
    struct Row { unsigned inputs, outputs; Pan::Type type; const char* kind; };
    // A 2-D row is of the HOA kind when its outputs are 2N+1 (5, 7), a 3-D row when they are
    // (N+1)^2 (9, 16). The other counts fall back to the plain diffuse panner, which still has to
    // report the requested type name.
    const Row rows[] = {
        { 4, 6, Pan::hoa2d, "plain" },     { 4, 7, Pan::hoa2d, "2d" },     { 4, 5, Pan::nfchoa2d, "2d" },
        { 4, 8, Pan::nfchoa2d, "plain" },  { 4, 9, Pan::hoa3d, "3d" },     { 4, 8, Pan::hoa3d, "plain" },
        { 4, 16, Pan::nfchoa3d, "3d" },    { 4, 15, Pan::nfchoa3d, "plain" },
    };
    for (const auto& r : rows)
    {
        auto p = make (r.inputs, r.outputs, r.type);
        const auto* hoa = dynamic_cast<const HoaDiffusePanning*> (p.get());
        // "other" matches no row, so a panner of neither class fails the comparison instead of
        // passing unnoticed.
        const std::string kind = hoa == nullptr ? (dynamic_cast<const DiffusePanning*> (p.get()) ? "plain" : "other")
                                                : (hoa->isTwoDimensional() ? "2d" : "3d");
        EXPECT_EQ (kind, r.kind) << Pan::typeToString (r.type) << " " << r.outputs;
        EXPECT_EQ (p->getTypeName(), Pan::typeToString (r.type));
        EXPECT_EQ (p->getSubTypeName(), "diffuse");
    }
    // The temporary panner lives until the end of the full expression, so the inner reference is
    // still valid when the order is read: 7 = 2 * 3 + 1.
    EXPECT_EQ (innerOf (*make (4, 7, Pan::hoa2d)).getOrder(), 3u);
}

TEST (HoaDiffusePanning, EightInputsUseTheFixedSet)
{
    auto p = make (8, 9, Pan::hoa3d);
    const auto& inner = innerOf (*p);
    const olv::Point3 expected = navigation (9.896091, 0.90865105);
    const olv::Point3 got = inner.getSourcePositions()[0];
    EXPECT_NEAR (got.x, expected.x, 1e-6);
    EXPECT_NEAR (got.y, expected.y, 1e-6);
    EXPECT_NEAR (got.z, expected.z, 1e-6);
    const olv::Point3 last = inner.getSourcePositions()[7];
    // The last direction is the antipode of the first: 9.896091 - 180 = -170.10391, with the
    // elevation's sign turned.
    const olv::Point3 lastExpected = navigation (-170.10391, -0.90865105);
    EXPECT_NEAR (last.x, lastExpected.x, 1e-6);
    EXPECT_NEAR (last.z, lastExpected.z, 1e-6);

    // Input 0 is encoded there, immediately, in SN3D.
    const auto ref = ambiref::spherical (2, expected, Norm::SN3D);
    // The gains of input 0 come first, one per output channel, so c indexes them directly.
    const auto& gains = inner.getTargetGains();
    for (unsigned c = 0; c < 9; ++c)
        EXPECT_NEAR (gains[c], ref[c], 1e-5) << c;
}

TEST (HoaDiffusePanning, SixteenInputsUseTheFixedSet)
{
    // 16 outputs make order 3; the last of the 16 directions is the one checked.
    auto p = make (16, 16, Pan::nfchoa3d);
    const olv::Point3 got = innerOf (*p).getSourcePositions()[15];
    const olv::Point3 expected = navigation (18.466803, 1.2994965);
    EXPECT_NEAR (got.x, expected.x, 1e-6);
    EXPECT_NEAR (got.y, expected.y, 1e-6);
    EXPECT_NEAR (got.z, expected.z, 1e-6);
}

TEST (HoaDiffusePanning, TwoDimensionsSpreadOnTheCircle)
{
    auto p = make (4, 5, Pan::hoa2d);
    const auto& inner = innerOf (*p);
    // Four inputs lie 360 / 4 = 90 degrees apart, starting at the front and going clockwise.
    const double azimuths[] = { 0, 90, 180, 270 };
    for (unsigned i = 0; i < 4; ++i)
    {
        const olv::Point3 e = navigation (azimuths[i], 0.0);
        EXPECT_NEAR (inner.getSourcePositions()[i].x, e.x, 1e-6) << i;
        EXPECT_NEAR (inner.getSourcePositions()[i].y, e.y, 1e-6) << i;
    }
    // The inner encoder is two-dimensional and works in SN2D, while the outer panner goes on
    // reporting SN3D.
    EXPECT_EQ (inner.getNormalization(), Norm::SN2D);
    EXPECT_EQ (p->getNormalization(), Norm::SN3D);

    // Blocks are the inner encoder's: input 1 (to the right) alone.
    const std::vector<float> zeros (64, 0.0f), ones (64, 1.0f);
    const auto out = olvtest::runBlocks (*p, { zeros, ones, zeros, zeros });
    // Azimuth 90 is the point (1, 0, 0), whose atan2 angle is 0, so the five expected values are
    // 1, 0, 1, 0, 1.
    const auto ref = ambiref::circular (2, navigation (90, 0), Norm::SN2D);
    for (unsigned c = 0; c < 5; ++c)
        EXPECT_NEAR (out[c][63], ref[c], 1e-5) << c;
}

TEST (HoaDiffusePanning, NormalizationGoesToTheInnerEncoder)
{
    auto p = make (4, 9, Pan::hoa3d);
    p->setNormalization (Norm::N3D);
    EXPECT_EQ (innerOf (*p).getNormalization(), Norm::N3D);
    EXPECT_EQ (p->getNormalization(), Norm::SN3D);
    // A 2-D normalization is refused by the 3-D encoder, and the refused call must leave the N3D
    // set before in place.
    EXPECT_THROW (p->setNormalization (Norm::SN2D), olv::Exception);
    EXPECT_EQ (innerOf (*p).getNormalization(), Norm::N3D);

    std::vector<olv::String> lines;
    p->getInfoLines (lines);
    EXPECT_EQ (lines, (std::vector<olv::String> { "panning type : hoa3d", "panning subtype : diffuse" }));
}

TEST (HoaDiffusePanning, FewInputsInThreeDimensionsGetDistinctUnitDirections)
{
    // These counts lie below the fixed set of eight, so the directions have to come from another
    // layout for each n.
    for (unsigned n = 1; n <= 7; ++n)
    {
        auto p = make (n, 16, Pan::hoa3d);
        const auto& inner = innerOf (*p);
        const auto& dirs = inner.getSourcePositions();
        for (unsigned i = 0; i < n; ++i)
        {
            const auto& a = dirs[i];
            EXPECT_NEAR (a.x * a.x + a.y * a.y + a.z * a.z, 1.0, 1e-5) << n << " " << i;
            for (unsigned j = 0; j < i; ++j)
            {
                const auto& b = dirs[j];
                // A squared chord of 0.1 is a distance of 0.316, or about 18 degrees between two
                // unit directions.
                EXPECT_GT ((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z), 0.1f)
                    << n << ": " << i << " " << j;
            }
        }
        for (float g : inner.getTargetGains())
            EXPECT_TRUE (std::isfinite (g));
        if (n == 1)
        {
            // A single input goes to the front, along y.
            EXPECT_NEAR (dirs[0].y, 1.0f, 1e-6);
        }
        if (n == 4)
        {
            EXPECT_NEAR (dirs[0].z, 1.0f, 1e-6); // one vertex up
            for (unsigned i = 0; i < 4; ++i)
                for (unsigned j = 0; j < i; ++j)
                {
                    // Any two vertices of a regular tetrahedron seen from its centre are acos
                    // (-1/3), about 109.47 degrees, apart. The dot product stays near -0.33, far
                    // from the ends of the acos range, where rounding could give NaN.
                    const double dot = dirs[i].x * dirs[j].x + dirs[i].y * dirs[j].y + dirs[i].z * dirs[j].z;
                    EXPECT_NEAR (std::acos (dot), std::acos (-1.0 / 3.0), 1e-5) << i << " " << j;
                }
        }
    }
}

TEST (HoaDiffusePanning, RateAndBlockSizeReachTheInnerEncoder)
{
    auto p = make (4, 9, Pan::hoa3d);
    // Set on the outer panner and read back from the inner one, which does the encoding.
    p->setSampleRateAndBufferSize (96000.0f, 128, false);
    EXPECT_EQ (innerOf (*p).getSampleRate(), 96000.0f);
    EXPECT_EQ (innerOf (*p).getBufferSize(), 128u);
}
} // namespace
