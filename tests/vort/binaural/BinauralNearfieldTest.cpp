// The near-field panner: the rays from the ears onto the measurement sphere,
// the lift of close sources, the distance gain, the delays of BiquadCells and
// FIR sets, the head radius, the info lines.

#include "BinauralTestSupport.h"

#include "space/hrtf/Hrtf.h"
#include "space/pan/BinauralPanningNearfield.h"
#include "space/pan/InterauralTimeDifference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace Vort;

// The coordinates are widened before they are subtracted, so float rounding in the differences
// does not eat into the 2e-5 tolerance.
double distance (const olv::Point3& a, const olv::Point3& b)
{
    const double dx = (double) a.x - b.x, dy = (double) a.y - b.y, dz = (double) a.z - b.z;
    return std::sqrt (dx * dx + dy * dy + dz * dz);
}

TEST (BinauralNearfield, RaysMeetTheMeasurementSphere)
{
    BinauralPanningNearfield pan (1, 2);
    const olv::Point3 M (0, 0, 0);
    // The points lie inside and outside the sphere of 2.08 m, so the ray has to be shortened as
    // well as extended. The last one is just inside, at 2.06 m.
    const olv::Point3 qs[] = { { 0.3f, 0.3f, 0 }, { 0, 2.5f, 0 }, { -1, -1, 0.5f }, { 0, 0, 0.2f },
                               { 5, 0, 0 }, { -0.05f, 0.15f, 0.1f }, { 1.5f, -0.2f, -1.4f } };
    for (const auto& q : qs)
        for (const auto& E : { pan.getLeftEar(), pan.getRightEar() })
        {
            const olv::Point3 X = pan.projectOnMeasurementSphere (q, E);
            EXPECT_NEAR (distance (X, M), 2.08, 2e-5) << q.x << " " << q.y << " " << q.z;
            // X, E and q on one line, X on q's side of the ear.
            const double v[3] = { (double) q.x - E.x, (double) q.y - E.y, (double) q.z - E.z };
            const double x[3] = { (double) X.x - E.x, (double) X.y - E.y, (double) X.z - E.z };
            // The length of the cross product, divided by both distances, is the sine of the angle
            // between the two rays; 0 means one line.
            const double cross = std::hypot (v[1] * x[2] - v[2] * x[1], v[2] * x[0] - v[0] * x[2], v[0] * x[1] - v[1] * x[0]);
            EXPECT_NEAR (cross / (distance (q, E) * distance (X, E)), 0.0, 2e-6);
            // The line through the ear meets the sphere twice. The positive dot product rules out
            // the point behind the ear, which would pass the checks above.
            EXPECT_GT (v[0] * x[0] + v[1] * x[1] + v[2] * x[2], 0.0);
        }
    // Seen from the head midpoint, the two ears' rays for (0.3, 0.3, 0).
    EXPECT_NEAR (pan.projectOnMeasurementSphere (olv::Point3 (0.3f, 0.3f, 0), pan.getLeftEar()).getAzimuth(), 50.78f, 0.01f);
    EXPECT_NEAR (pan.projectOnMeasurementSphere (olv::Point3 (0.3f, 0.3f, 0), pan.getRightEar()).getAzimuth(), 37.28f, 0.01f);
}

TEST (BinauralNearfield, CloseSourcesAreLiftedAboveTheEars)
{
    BinauralPanningNearfield pan (1, 2);
    HrtfPoint l1, r1, l2, r2;
    pan.findEarPoints (olv::Point3 (0, 0.1f, -0.1f), l1, r1);
    // The partner point keeps x and y and has z raised until the distance is 0.2 m: 0.01 + 0.03 =
    // 0.2^2. The low source, 0.141 m away, must pick the same measurements.
    pan.findEarPoints (olv::Point3 (0, 0.1f, std::sqrt (0.03f)), l2, r2);
    EXPECT_EQ (l1.index, l2.index);
    EXPECT_EQ (r1.index, r2.index);
    Hrtf builtin;
    // Indices can be compared because the new panner and this Hrtf both start with the built-in
    // set.
    const auto* expected = builtin.getNearestPoint (pan.projectOnMeasurementSphere (olv::Point3 (0, 0.1f, 0.1732f), pan.getLeftEar()));
    ASSERT_NE (expected, nullptr);
    EXPECT_EQ (l1.index, expected->index);
    EXPECT_GT (l1.position.z, 0.0f);
}

TEST (BinauralNearfield, DistanceGainAndDelays)
{
    struct Case { olv::Point3 p; float gain; };
    // The gain is 2.08 over the distance, and the distance counts as at least 0.2 m. At 0.1 m and
    // at 0 it therefore stops at 2.08 / 0.2 = 10.4.
    const Case cases[] = { { { 0, 2.08f, 0 }, 1.0f }, { { 0, 1.04f, 0 }, 2.0f }, { { 0, 0.1f, 0 }, 10.4f },
                           { { 0, 4.16f, 0 }, 0.5f }, { { 0, 0, 0 }, 10.4f } };
    Hrtf builtin;
    for (const auto& c : cases)
    {
        BinauralPanningNearfield pan (1, 2);
        pan.setSourcePosition (0, c.p, true);
        const auto& v = pan.getVoice (0);
        EXPECT_NEAR (v.left.gain, c.gain, 1e-5f);
        // The ramp's target is read here because no block has been processed yet to move its
        // current value.
        EXPECT_NEAR (v.right.gainRamp.getTargetValue(), c.gain, 1e-5f);
        // BiquadCells: the measured ITD of the point nearest to the source.
        InterauralTimeDifference model;
        float leftMs = 0, rightMs = 0;
        model.computeDelaysFromSet (c.p, &builtin, leftMs, rightMs);
        // The left side reads the delay line itself and the right side the value kept in the
        // voice, so both places are covered.
        EXPECT_FLOAT_EQ (v.left.hrtfFilter.getDelay().getDelayMs(), leftMs);
        EXPECT_FLOAT_EQ (v.right.delayMs, rightMs);
    }
    // The gain is held for a block and steps over the ramp's 30 ms.
    BinauralPanningNearfield pan (1, 2);
    pan.setSampleRateAndBufferSize (44100.0f, 64, true);
    pan.setSourcePosition (0, olv::Point3 (0, 1.04f, 0), true);
    // 40 blocks of 64 samples last 58 ms, well past the 30 ms ramp, so its value must have landed
    // exactly on 2.
    bintest::Buffers b (1, 2, 64 * 40);
    std::fill (b.in[0].begin(), b.in[0].end(), 1.0f);
    bintest::runBlocks (b, 64, [&] (float** o, float** i, unsigned n) { pan.process (o, i, n); });
    EXPECT_EQ (pan.getVoice (0).left.gainRamp.getCurrentValue(), 2.0f);

    // A FIR set: both delays are the propagation over the radius.
    const auto allocated = pan.getVoice (0).left.hrtfFilter.getDelay().getAllocatedSize();
    ASSERT_TRUE (pan.loadHrtf (std::string (ORVEL_BINAURAL_FIXTURES) + "/hrir_six.sofa"));
    const auto& v = pan.getVoice (0);
    EXPECT_EQ (v.left.hrtfFilter.getFilterType(), HrtfFiltering::fir);
    EXPECT_TRUE (v.left.hrtfFilter.getUseDelay());
    // 2.08 m at 343.2 m/s take 6.0606 ms, the same for both ears.
    EXPECT_NEAR (v.left.delayMs, 6.0606f, 1e-4f);
    EXPECT_NEAR (v.right.hrtfFilter.getDelay().getDelayMs(), 6.0606f, 1e-3f);
    // The longer delay must fit into the memory already held; loading a set may not resize the
    // delay line.
    EXPECT_EQ (v.left.hrtfFilter.getDelay().getAllocatedSize(), allocated);
}

TEST (BinauralNearfield, HeadRadiusAndInfoLines)
{
    BinauralPanningNearfield pan (1, 2);
    pan.setHeadRadius (3.0f);
    // The radius is held between 0 and that of the measurement sphere. An ear thus stays inside or
    // on the sphere, and a ray leaving it has a point to meet.
    EXPECT_EQ (pan.getHeadRadius(), 2.08f);
    EXPECT_EQ (pan.getRightEar().x, 2.08f);
    EXPECT_EQ (pan.getLeftEar().x, -2.08f);
    pan.setHeadRadius (-1.0f);
    EXPECT_EQ (pan.getHeadRadius(), 0.0f);
    EXPECT_EQ (pan.getLeftEar().x, 0.0f);

    std::vector<olv::String> lines;
    pan.getInfoLines (lines);
    ASSERT_FALSE (lines.empty());
    EXPECT_EQ (lines[0], "HRTF INFOS : ");
    // The near-field set stays empty: its own (empty) infos.
    const auto defaults = HrtfData::getInfoLines (NearfieldCompensationFilters().getInfos());
    // The heading is searched for, so the test does not depend on how many lines the HRTF part
    // prints. The check that it was found must come before at + 1 is used.
    const auto at = std::find (lines.begin(), lines.end(), "NEARFIELD INFOS : ");
    ASSERT_NE (at, lines.end());
    EXPECT_EQ (std::vector<olv::String> (at + 1, lines.end()), defaults);
}

TEST (BinauralNearfield, SourceOnAnEarAndMutedSources)
{
    BinauralPanningNearfield pan (1, 2);
    pan.setHeadRadius (0.5f);
    // The source sits exactly on the right ear, so the ray has no direction. The expected answer
    // is the point straight out from that ear along x.
    const olv::Point3 X = pan.projectOnMeasurementSphere (olv::Point3 (0.5f, 0, 0), pan.getRightEar());
    EXPECT_NEAR (X.x, 2.08f, 1e-5f);
    EXPECT_NEAR (X.y, 0.0f, 1e-6f);
    pan.setSourcePosition (0, olv::Point3 (0.5f, 0, 0), false);
    bintest::Buffers b (1, 2, 2048);
    std::mt19937 gen (5);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    for (auto& v : b.in[0])
        v = d (gen);
    bintest::runBlocks (b, 256, [&] (float** o, float** i, unsigned n) { pan.process (o, i, n); });
    for (const auto& ch : b.out)
        for (float v : ch)
            ASSERT_TRUE (std::isfinite (v));
    // The right ear is the one with the undefined ray; it must still be heard.
    EXPECT_GT (bintest::maxAbs (b.out[1]), 0.01);

    // This panner has just played noise, so the exact zeros also rule out a fade or a filter tail
    // after muting.
    pan.setSourceMuted (0, true);
    bintest::runBlocks (b, 256, [&] (float** o, float** i, unsigned n) { pan.process (o, i, n); });
    EXPECT_EQ (bintest::maxAbs (b.out[0]), 0.0);
    EXPECT_EQ (bintest::maxAbs (b.out[1]), 0.0);
}
} // namespace
