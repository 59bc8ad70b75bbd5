// Tests of the interaural time difference models (space/pan/InterauralTimeDifference.h).

#include "space/hrtf/HrtfData.h"
#include "space/pan/InterauralTimeDifference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using namespace Vort;
using Itd = InterauralTimeDifference;

// Single-precision models against double closed forms: a few ulps of
// milliseconds around 1.
constexpr float kTol = 2e-5f;
// Speed of sound in m/s; with the head radius below in m, kA * 1000 / kC is about 0.25495 ms, the
// factor that scales the closed forms. The expected values hold only while the models use the same
// two numbers.
constexpr double kC = 343.2;
constexpr double kA = 0.0875;

/** The point at navigation azimuth az and elevation el (degrees), distance r. */
olv::Point3 at (double azDeg, double elDeg, double r = 1.0)
{
    // Azimuth runs from +y (ahead) towards +x (right) and elevation towards +z, so at (90, 0) is
    // about (1, 0, 0) and at (180, 0) about (0, -1, 0). The work is done in double and narrowed
    // once at the end.
    const double az = azDeg * M_PI / 180.0, el = elDeg * M_PI / 180.0;
    return { (float) (r * std::cos (el) * std::sin (az)), (float) (r * std::cos (el) * std::cos (az)),
             (float) (r * std::sin (el)) };
}

Itd make (Itd::Type type, Itd::LatencyMode mode = Itd::fixedlatency)
{
    // The head radius stays at its default, which the closed forms take to be kA.
    Itd itd;
    itd.setType (type);
    itd.setLatencyMode (mode);
    return itd;
}

// Recovers the signed half difference in ms. A latency common to both ears cancels in l - r, and a
// positive result means that the left ear hears the source later, so the source is on the right.
float halfOf (const Itd& itd, const olv::Point3& p)
{
    float l = 0, r = 0;
    itd.computeDelays (p, HrtfPoint(), l, r);
    return (l - r) * 0.5f;
}

//==============================================================================
// Closed forms evaluated here in double, from the model descriptions.
struct ModelCase
{
    const char* name;
    Itd::Type type;
    double azDeg, elDeg, r;
    double expectedHalfMs;
};

double woodworthLR (double az)
{
    // Behind the ears the angle is folded back to the front: 135 degrees gives sin (135) + pi -
    // 135 degrees = 0.7071 + 0.7854, the same as 45 degrees. At 90 degrees both forms give 1 + pi
    // / 2, so the branches meet.
    if (az > M_PI / 2) return std::sin (az) + M_PI - az;
    if (az < -M_PI / 2) return std::sin (az) - M_PI - az;
    return az + std::sin (az);
}

double basicHalf (double az, double r)
{
    // A source inside the head is moved out to its surface, so a distance of 0.01 is computed as
    // 0.0875.
    r = std::max (r, kA);
    // The sign is turned so that the first root is the distance to the left ear. At 90 degrees and
    // r = 1, s is -1 and the roots are 1.0875 and 0.9125; half their difference is kA whatever the
    // distance, which is why basic_right and basic_left_far expect plain kA * 1000 / kC.
    const double s = std::sin (-az);
    return (std::sqrt (r * r + kA * kA - 2 * kA * r * s) - std::sqrt (r * r + kA * kA + 2 * kA * r * s)) * 0.5 * 1000
           / kC;
}

double millerHalf (double az, double el, double d)
{
    const double r = std::max (d, kA);
    // t is the lateral angle towards the right ear, d0 the length of the tangent from the source
    // to the sphere, and phi the angle at the centre between the source and the tangent point.
    const double t = std::asin (std::sin (az) * std::cos (el));
    const double d0 = std::sqrt (r * r - kA * kA), phi = std::acos (kA / r);
    double l = std::sqrt (kA * kA + r * r + 2 * r * kA * std::sin (t));
    double rr = std::sqrt (kA * kA + r * r - 2 * r * kA * std::sin (t));
    // An ear at least as far away as the tangent point is in the shadow, so its straight line is
    // replaced by the tangent plus the arc round the head. For 45 degrees at 3 m, d0 is 2.9987:
    // the left line of 3.0625 becomes 3.0700, the right one of 2.9388 stays, and the half
    // difference is about 0.191 ms.
    if (d0 <= l) l = (t + M_PI / 2 - phi) * kA + d0;
    if (d0 <= rr) rr = (M_PI / 2 - t - phi) * kA + d0;
    return (l - rr) * 0.5 * 1000 / kC;
}

const double kRad = M_PI / 180.0;
// Expected values are half differences in ms, positive for a source on the right. The literal
// 0.32772 is 0.25495 * (pi / 2 + 1) / 2. In the larcherjot row the sine of the lateral angle is
// sin 60 * cos 30 = 0.75, which gives about 0.2037.
const ModelCase modelCases[] = {
    { "woodworth_right", Itd::woodworth, 90, 0, 1, 0.32772 },
    { "woodworth_left", Itd::woodworth, -90, 0, 1, -0.32772 },
    { "woodworth_front", Itd::woodworth, 0, 0, 1, 0.0 },
    { "woodworth_back", Itd::woodworth, 180, 0, 1, 0.0 },
    { "woodworth_135", Itd::woodworth, 135, 0, 2, kA * 1000 / kC * woodworthLR (135 * kRad) * 0.5 },
    { "basic_right", Itd::basic, 90, 0, 1, kA * 1000 / kC },
    { "basic_left_far", Itd::basic, -90, 0, 20, -kA * 1000 / kC },
    { "basic_30_near", Itd::basic, 30, 0, 0.5, basicHalf (30 * kRad, 0.5) },
    { "basic_inside_head", Itd::basic, 60, 0, 0.01, basicHalf (60 * kRad, 0.01) },
    { "larcherjot_60_el30", Itd::larcherjot, 60, 30, 1,
      (std::asin (std::sin (60 * kRad) * std::cos (30 * kRad)) + std::sin (60 * kRad) * std::cos (30 * kRad)) * kA
          * 0.5 * 1000 / kC },
    { "savioja_120_el45", Itd::savioja, 120, 45, 1,
      std::cos (45 * kRad) * kA * 1000 / kC * woodworthLR (120 * kRad) * 0.5 },
    { "miller_45_far", Itd::miller, 45, 0, 3, millerHalf (45 * kRad, 0, 3) },
    { "miller_100_el20_near", Itd::miller, 100, 20, 0.3, millerHalf (100 * kRad, 20 * kRad, 0.3) },
    { "none_right", Itd::none, 90, 0, 1, 0.0 },
};

class ItdModelCases : public ::testing::TestWithParam<ModelCase> {};

TEST_P (ItdModelCases, HalfDifferenceMatchesTheClosedForm)
{
    const auto& c = GetParam();
    EXPECT_NEAR (halfOf (make (c.type), at (c.azDeg, c.elDeg, c.r)), c.expectedHalfMs, kTol);
}

// The row name becomes part of the test name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P (ItdModels, ItdModelCases, ::testing::ValuesIn (modelCases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
const Itd::Type analytic[] = { Itd::basic, Itd::woodworth, Itd::larcherjot, Itd::savioja, Itd::miller };

TEST (ItdModels, AnalyticModelsAreOddInAzimuth)
{
    for (auto type : analytic)
        for (double az = -180; az <= 180; az += 7.5)
            for (double el : { 0.0, 35.0 })
            {
                const Itd itd = make (type);
                EXPECT_NEAR (halfOf (itd, at (-az, el, 1.5)), -halfOf (itd, at (az, el, 1.5)), kTol)
                    << Itd::typeToString (type) << " az " << az << " el " << el;
            }
}

TEST (ItdModels, BranchesJoinContinuously)
{
    // A 0.01 degree step moves h by at most about a * 1000 / c * 2 * step:
    // 0.00009 ms; a jump between branches would be far larger.
    for (auto type : { Itd::woodworth, Itd::savioja, Itd::miller })
    {
        const Itd itd = make (type);
        // The samples are offset by half a step, so they pass on either side of 0 and of plus or
        // minus 90 degrees instead of landing on them.
        float previous = halfOf (itd, at (-179.995, 10, 0.5));
        for (double az = -179.985; az < 180.0; az += 0.01)
        {
            const float h = halfOf (itd, at (az, 10, 0.5));
            // The limit is more than five times the largest regular step. ASSERT ends the test at
            // the first jump, which avoids thousands of follow-up failures.
            ASSERT_LT (std::fabs (h - previous), 0.0005f) << Itd::typeToString (type) << " az " << az;
            previous = h;
        }
    }
}

TEST (ItdModels, LatencyModesSplitTheDifference)
{
    for (auto type : analytic)
        for (double az = -180; az <= 180; az += 15)
        {
            const olv::Point3 p = at (az, 0, 1);
            float l = 0, r = 0, ln = 0, rn = 0;
            make (type).computeDelays (p, HrtfPoint(), l, r);
            make (type, Itd::nolatency).computeDelays (p, HrtfPoint(), ln, rn);
            // The shared reference for both modes. With h = 0.255 the fixed latency gives 1.255
            // and 0.745, while no latency gives 0.51 on the left and 0 on the right.
            const float h = make (type).computeHalfDifference (p, HrtfPoint());
            EXPECT_NEAR (l - r, 2 * h, 1e-6f);
            EXPECT_GE (l, 0.0f);
            EXPECT_GE (r, 0.0f);
            EXPECT_NEAR (std::max (l, r) - std::min (l, r), std::fabs (2 * h), 1e-6f);
            EXPECT_FLOAT_EQ (ln, std::max (2 * h, 0.0f));
            EXPECT_FLOAT_EQ (rn, std::max (-2 * h, 0.0f));
        }
}

TEST (ItdModels, MeasurementTakesThePointsItd)
{
    HrtfPoint point;
    point.itd = 0.6f;
    float l = 0, r = 0;
    // The stored ITD is the full difference, so each ear gets half of it around the 1 ms latency:
    // 1 + 0.3 and 1 - 0.3. Without latency the whole 0.6 goes to the later ear.
    make (Itd::measurement).computeDelays (at (10, 0), point, l, r);
    EXPECT_FLOAT_EQ (l, 1.3f);
    EXPECT_FLOAT_EQ (r, 0.7f);
    make (Itd::measurement, Itd::nolatency).computeDelays (at (10, 0), point, l, r);
    EXPECT_FLOAT_EQ (l, 0.6f);
    EXPECT_FLOAT_EQ (r, 0.0f);
    // A type outside the table is measured too; a mode outside gives 0.
    make (static_cast<Itd::Type> (9)).computeDelays (at (10, 0), point, l, r);
    EXPECT_FLOAT_EQ (l, 1.3f);
    make (Itd::measurement, static_cast<Itd::LatencyMode> (5)).computeDelays (at (10, 0), point, l, r);
    // l still held 1.3 from the call before, so a zero shows that the outputs are written and not
    // just left alone.
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (r, 0.0f);
}

TEST (ItdModels, NoneGivesTheLatencyOnly)
{
    float l = 0, r = 0;
    make (Itd::none).computeDelays (at (90, 0), HrtfPoint(), l, r);
    EXPECT_EQ (l, 1.0f);
    EXPECT_EQ (r, 1.0f);
    make (Itd::none, Itd::nolatency).computeDelays (at (90, 0), HrtfPoint(), l, r);
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (r, 0.0f);
}

TEST (ItdModels, FiniteAtTheOriginOnTheZAxisAndWithoutAHead)
{
    // The square of 1e-30 underflows to 0 in single precision, so that point has a nonzero
    // coordinate but a zero length. The last point lies inside the default head.
    const olv::Point3 points[] = { { 0, 0, 0 }, { 0, 0, 1 }, { 0, 0, -2 }, { 1e-30f, 0, 0 }, { 0, 0.05f, 0 } };
    for (auto type : analytic)
        for (float radius : { 0.0875f, 0.0f })
            for (const auto& p : points)
            {
                Itd itd = make (type);
                itd.setHeadRadius (radius);
                // Starting at -1 makes an output that is never written fail the checks for
                // non-negative delays.
                float l = -1, r = -1;
                itd.computeDelays (p, HrtfPoint(), l, r);
                EXPECT_TRUE (std::isfinite (l) && std::isfinite (r))
                    << Itd::typeToString (type) << " radius " << radius << " at " << p.x << " " << p.y << " " << p.z;
                EXPECT_GE (l, 0.0f);
                EXPECT_GE (r, 0.0f);
            }
    // miller with a = d = 0 makes acos (0 / 0): h is 0.
    Itd itd = make (Itd::miller);
    itd.setHeadRadius (0.0f);
    EXPECT_EQ (itd.computeHalfDifference ({ 0, 0, 0 }, HrtfPoint()), 0.0f);
}

//==============================================================================
struct RingSet : HrtfData
{
    // The test fills the set through setData, so there is nothing to load.
    void load (const olv::String&) override {}
};

TEST (ItdModels, DelaysFromASetUseTheNearestPoint)
{
    // Four points at 0, 90, 180, -90 degrees with distinct ITDs.
    RingSet set;
    olv::Point3Array positions (4);
    const float itds[] = { 0.0f, 0.8f, 0.1f, -0.8f };
    for (unsigned i = 0; i < 4; ++i)
        positions[i] = at (90.0 * i, 0);
    set.setData (olv::Matrix<float> (4, 6), olv::Matrix<float> (4, 6), olv::Vector<float> (itds, itds + 4), positions,
                 44100.0f, olv::StringDictionary (true));
    // The search tree has to follow setData, since the lookups below depend on the positions
    // stored there.
    set.buildSearchTree();

    float l = 0, r = 0;
    const Itd measured = make (Itd::measurement);
    // The point at 90 degrees is nearest although the source is raised and twice as far out. Its
    // ITD of 0.8 gives 1 + 0.4 and 1 - 0.4; there is no interpolation with the neighbour at 0
    // degrees.
    measured.computeDelaysFromSet (at (80, 10, 2), &set, l, r);
    EXPECT_FLOAT_EQ (l, 1.4f);
    EXPECT_FLOAT_EQ (r, 0.6f);
    measured.computeDelaysFromSet (at (-100, 0, 1), &set, l, r);
    EXPECT_FLOAT_EQ (l, 0.6f);
    EXPECT_FLOAT_EQ (r, 1.4f);

    // No set: 0 on both ears, even with a fixed latency.
    measured.computeDelaysFromSet (at (80, 0), nullptr, l, r);
    // A missing set differs from the type none, which still gives the 1 ms latency on both ears.
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (r, 0.0f);

    // An analytic model ignores the set.
    float lb = 0, rb = 0;
    make (Itd::basic).computeDelaysFromSet (at (80, 0), nullptr, l, r);
    make (Itd::basic).computeDelays (at (80, 0), HrtfPoint(), lb, rb);
    EXPECT_EQ (l, lb);
    EXPECT_EQ (r, rb);
    make (Itd::basic).computeDelaysFromSet (at (80, 0), &set, l, r);
    EXPECT_EQ (l, lb);
}

TEST (ItdModels, NamesConvertBothWays)
{
    struct Row { const char* name; Itd::Type type; };
    const Row rows[] = { { "LARCHERJOT", Itd::larcherjot }, { "NoITD", Itd::none }, { "none", Itd::none },
                         { "woodworth3D", Itd::larcherjot }, { "foo", Itd::measurement },
                         { "sphericalheadbasicmodel", Itd::basic } };
    for (const auto& row : rows)
        EXPECT_EQ (Itd::typeFromString (row.name), row.type) << row.name;
    // Covers the seven type values. An unknown name converts to measurement, so a wrong spelling
    // from typeToString shows up as a mismatch for the other six.
    for (int t = 0; t <= 6; ++t)
        EXPECT_EQ (Itd::typeFromString (Itd::typeToString (static_cast<Itd::Type> (t))), t);
    EXPECT_EQ (Itd::latencyModeFromString ("NoLatency"), Itd::nolatency);
    EXPECT_EQ (Itd::latencyModeFromString ("bar"), Itd::fixedlatency);
    EXPECT_EQ (Itd::latencyModeToString (static_cast<Itd::LatencyMode> (3)), "fixedlatency");
}
} // namespace
