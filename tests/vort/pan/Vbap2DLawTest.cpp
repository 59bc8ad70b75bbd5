// Tests of space/pan/Vbap2DLaw.h: pairs and gains of 2-D VBAP and VBIP.

#include "space/pan/Vbap2DLaw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace Vort;
using namespace Vort::Vbap2DLaw;

// Azimuth 0 is +y and grows towards +x, so sine goes to x and cosine to y: 90 degrees gives (1, 0,
// 0) and -90 gives (-1, 0, 0).
olv::Point3 atAzimuth (double degrees, double distance = 1.0)
{
    const double a = degrees * M_PI / 180.0;
    return olv::Point3 ((float) (distance * std::sin (a)), (float) (distance * std::cos (a)), 0.0f);
}

enum class Form { amplitude, intensity };

// Runs the whole chain for one source. The ring is built anew on each call, and the gains come
// back in the order of speakers, not in azimuth order.
std::vector<float> gainsFor (const std::vector<olv::Point3>& speakers, const olv::Point3& source, Form form)
{
    const auto n = (unsigned) speakers.size();
    std::vector<Point2D> points (n);
    std::vector<Matrix2D> pairs (n);
    buildRing (speakers.data(), n, points.data(), pairs.data());
    // The fill of -1 marks outputs that computePairGains leaves unwritten: such a value stays
    // nonzero through the normalisation and fails the comparison with an expected 0.
    std::vector<float> gains (n, -1.0f);
    // This needs the points and pairs that buildRing has filled, and it must come before the
    // normalisation, which rescales the gains in place.
    computePairGains (points.data(), pairs.data(), n, source, gains.data(), n);
    if (form == Form::amplitude)
        normalizeAmplitude (gains.data(), n);
    else
        normalizeIntensity (gains.data(), n);
    return gains;
}

TEST (Vbap2DPanning, AzimuthAndRounding)
{
    struct Case { double x, y, expected; };
    // Two conventions are fixed here: straight behind is -180 and not 180, and the origin, which
    // has no direction, counts as 90.
    const Case cases[] = { { 0, 1, 0 }, { 1, 0, 90 }, { 0, -1, -180 }, { -1, 0, -90 }, { 0, 0, 90 }, { 1, 1, 45 } };
    for (const auto& c : cases)
        EXPECT_NEAR (azimuthOf (c.x, c.y), c.expected, 1e-12) << c.x << " " << c.y;
    // The comparison is exact, so the result must be the same double as the literal. 0.12345649 is
    // 123456.49 millionths and goes down to 123456; the negative value, -707106.78 millionths,
    // goes to -707107.
    EXPECT_EQ (roundToSixDecimals (0.12345649), 0.123456);
    EXPECT_EQ (roundToSixDecimals (-0.7071067811865476), -0.707107);
}

TEST (Vbap2DPanning, RingIsSortedAndPairsWrapAround)
{
    const std::vector<olv::Point3> speakers { atAzimuth (135), atAzimuth (-45), atAzimuth (-135), atAzimuth (45) };
    Point2D points[4];
    Matrix2D pairs[4];
    buildRing (speakers.data(), 4, points, pairs);
    // Sorted by azimuth the inputs are -135 (input 2), -45 (input 1), 45 (input 3) and 135 (input
    // 0); index keeps the way back to the input order.
    const uint32_t order[] = { 2, 1, 3, 0 };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (points[k].index, order[k]) << k;
    EXPECT_NEAR (points[0].azimuth, -135.0, 1e-4);
    // Pair k joins sorted points k and k + 1, and the last pair closes the ring: pair 3 runs from
    // 135 degrees (input 0) to -135 degrees (input 2). The tolerance leaves room for coordinates
    // rounded to six decimals, an error of at most 5e-7.
    EXPECT_NEAR (pairs[3].x1, speakers[0].x, 1e-6);
    EXPECT_NEAR (pairs[3].x2, speakers[2].x, 1e-6);
    EXPECT_EQ (findPair (points, 4, 0.0), 1u);
    EXPECT_EQ (findPair (points, 4, 170.0), 3u);  // wrap-around pair
    // -170 lies below the smallest azimuth, -135, so it belongs to the same closing pair as 170.
    EXPECT_EQ (findPair (points, 4, -170.0), 3u);
    EXPECT_EQ (findPair (points, 4, -45.0), 0u);  // on a loudspeaker: the first pair that holds it
}

TEST (Vbap2DPanning, ClosedForms)
{
    const std::vector<olv::Point3> square { atAzimuth (-45), atAzimuth (45), atAzimuth (135), atAzimuth (-135) };
    const std::vector<olv::Point3> stereo { atAzimuth (-30), atAzimuth (30) };
    const float h = (float) std::sqrt (0.5);
    struct Case { const char* name; const std::vector<olv::Point3>* ring; olv::Point3 source; Form form;
                  std::vector<float> expected; };
    // Expected gains follow the ring's input order. For stereoSide, solving the pair at -30 and 30
    // for (1, 0) gives coefficients -1 and 1, and the negative one must end as 0. For
    // stereoBehindBothOne both coefficients are about -0.58, and the result is two equal gains
    // instead of silence.
    const Case cases[] = {
        { "squareFrontVbap", &square, atAzimuth (0), Form::amplitude, { h, h, 0, 0 } },
        { "squareFrontVbip", &square, atAzimuth (0), Form::intensity, { h, h, 0, 0 } },
        { "squareOnSpeaker", &square, atAzimuth (45, 4.0), Form::amplitude, { 0, 1, 0, 0 } },
        { "squareOnSpeakerVbip", &square, atAzimuth (45), Form::intensity, { 0, 1, 0, 0 } },
        { "stereoBehindBothOne", &stereo, atAzimuth (180), Form::amplitude, { h, h } },
        { "stereoSide", &stereo, atAzimuth (90), Form::amplitude, { 0, 1 } },
        // origin: azimuth 90, coefficients 0, both become 1 on the pair holding 90
        { "squareOrigin", &square, { 0, 0, 0 }, Form::amplitude, { 0, h, h, 0 } },
    };
    for (const auto& c : cases)
    {
        const auto g = gainsFor (*c.ring, c.source, c.form);
        for (size_t k = 0; k < g.size(); ++k)
            EXPECT_NEAR (g[k], c.expected[k], 1e-5) << c.name << " " << k;
    }

    // The determinant floor: two loudspeakers in one direction stay finite.
    const auto g = gainsFor ({ atAzimuth (10), atAzimuth (10, 2.0) }, atAzimuth (40), Form::amplitude);
    EXPECT_TRUE (std::isfinite (g[0]) && std::isfinite (g[1]));
}

TEST (Vbap2DPanning, UnitPowerAndDirectionOnRandomRings)
{
    std::mt19937 random (11);
    for (unsigned n = 3; n <= 16; ++n)
    {
        // Even ring with jitter (gaps stay below 180 degrees), radii 1 to 2.
        std::vector<olv::Point3> ring;
        std::uniform_real_distribution<double> jitter (-0.3, 0.3), radius (1.0, 2.0);
        for (unsigned k = 0; k < n; ++k)
            ring.push_back (atAzimuth ((k + jitter (random)) * 360.0 / n, radius (random)));
        // Shuffling separates the input index from the angular order, so a gain written to the
        // sorted position instead of the input index would point the sum elsewhere.
        std::shuffle (ring.begin(), ring.end(), random);
        for (int a = 0; a < 360; ++a)
        {
            const olv::Point3 source = atAzimuth (a + 0.5, 1.7);
            for (Form form : { Form::amplitude, Form::intensity })
            {
                const auto g = gainsFor (ring, source, form);
                double power = 0.0, sx = 0.0, sy = 0.0;
                for (unsigned k = 0; k < n; ++k)
                {
                    power += (double) g[k] * g[k];
                    // VBAP: sum of g l; VBIP: sum of g^2 l, both along the source
                    const double w = form == Form::amplitude ? g[k] : (double) g[k] * g[k];
                    // The loudspeaker vectors keep their radius of 1 to 2 here, because the pairs
                    // are built from positions and not from unit directions.
                    sx += w * ring[k].x;
                    sy += w * ring[k].y;
                }
                EXPECT_NEAR (power, 1.0, 1e-5) << n << " " << a;
                // Divided by both lengths, the cross product is the sine of the angle between the
                // sum and the source; 1e-4 is about 0.006 degrees. It is also 0 for a sum pointing
                // exactly backwards, which is why along must be positive too.
                const double cross = sx * source.y - sy * source.x;
                const double along = sx * source.x + sy * source.y;
                EXPECT_GT (along, 0.0) << n << " " << a;
                EXPECT_NEAR (cross / std::hypot (sx, sy) / 1.7, 0.0, 1e-4) << n << " " << a;
            }
        }
    }
}

TEST (Vbap2DPanning, MatchesNumpyReferenceOnShuffledRings)
{
    std::ifstream file (std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/vbap2d_rings_3to16.txt");
    ASSERT_TRUE (file.good());
    std::string line;
    int rows = 0;
    while (std::getline (file, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields (line);
        // The classic locale keeps the point as decimal separator, whatever the global locale is.
        fields.imbue (std::locale::classic());
        unsigned n = 0;
        double sx = 0, sy = 0;
        // A row holds n, the source x and y, n loudspeaker x y pairs, n VBAP gains and n VBIP
        // gains: 3 + 4n numbers, so 15 for n = 3.
        fields >> n >> sx >> sy;
        std::vector<olv::Point3> ring (n);
        for (auto& p : ring)
        {
            double x, y;
            fields >> x >> y;
            p = olv::Point3 ((float) x, (float) y, 0.0f);
        }
        std::vector<double> vbap (n), vbip (n);
        for (auto& v : vbap)
            fields >> v;
        for (auto& v : vbip)
            fields >> v;
        // A failed read leaves the stream failed, so one check after the last field covers the
        // whole row.
        ASSERT_FALSE (fields.fail()) << line;

        const olv::Point3 source ((float) sx, (float) sy, 0.0f);
        const auto ga = gainsFor (ring, source, Form::amplitude);
        const auto gi = gainsFor (ring, source, Form::intensity);
        for (unsigned k = 0; k < n; ++k)
        {
            // pair coordinates are rounded to six decimals: 1e-5 in the gains
            EXPECT_NEAR (ga[k], vbap[k], 2e-5) << "row " << rows << " output " << k;
            EXPECT_NEAR (gi[k], vbip[k], 2e-5) << "row " << rows << " output " << k;
        }
        ++rows;
    }
    // Without this, a fixture holding nothing but comments would pass with no gain compared.
    EXPECT_GT (rows, 0);
}
} // namespace
