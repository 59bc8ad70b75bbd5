// The model panners: the ITD panner's delays and gains, the IACC filters,
// the head-shadow filter of a sphere, the spherical head and the snowman.

#include "BinauralTestSupport.h"

#include "space/pan/BinauralHeadModels.h"
#include "space/pan/BinauralPanningIacc.h"
#include "space/pan/BinauralPanningItd.h"
#include "space/pan/BinauralPanningSnowman.h"
#include "space/pan/BinauralPanningSphericalHead.h"
#include "space/pan/InterauralTimeDifference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

namespace
{
using namespace Vort;

/** The two ear responses of one source to an impulse at the rate. */
bintest::Buffers impulseResponse (Pan& pan, std::size_t n = 2048)
{
    bintest::Buffers b (pan.getNumInputs(), 2, n);
    // The impulse enters input 0 at sample 0, so the index of an output's peak is that ear's delay
    // in samples.
    b.in[0][0] = 1.0f;
    bintest::runBlocks (b, 256, [&] (float** o, float** i, unsigned m) { pan.process (o, i, m); });
    return b;
}

// The sum of an impulse response is the filter's gain at DC, so a test can check that gain without
// a steady input. Adding in double keeps float rounding out of the tight tolerances.
double sum (const std::vector<float>& x)
{
    double s = 0.0;
    for (float v : x)
        s += v;
    return s;
}

TEST (BinauralModels, ItdPanner)
{
    // At 40 kHz every expected delay is a whole number of samples.
    struct Case { olv::Point3 p; std::size_t left, right; double gainLeft, gainRight; };
    // 0.7071, the gain both ears share when the source has x = 0.
    const double g0 = std::sqrt (2.0) * 0.5;
    // Delay and gain follow x alone, held to one metre: the left ear gets 1 + 0.35 x ms and g0 -
    // 0.35 x, the right ear the opposite signs. For x = 0.5 the left delay is 1.175 ms, 47 samples
    // at 40 kHz, with a gain of 0.7071 - 0.175 = 0.532.
    const Case cases[] = {
        { { 1, 0, 0 }, 54, 26, g0 - 0.35, g0 + 0.35 },          // 1.35 ms, 0.65 ms
        { { 3, 0, 0 }, 54, 26, g0 - 0.35, g0 + 0.35 },          // held at one metre
        { { -1, 0, 0 }, 26, 54, g0 + 0.35, g0 - 0.35 },
        { { 0.5f, 0, 0 }, 47, 33, g0 - 0.175, g0 + 0.175 },    // 1.175 ms, 0.825 ms
        { { 0, 0, 0 }, 40, 40, g0, g0 },
        { { 0, -2, 0 }, 40, 40, g0, g0 },
    };
    for (const auto& c : cases)
    {
        // A new panner for each case keeps delay lines and ramps of the previous position out of
        // the response.
        BinauralPanningITD pan (1, 2);
        pan.setSampleRateAndBufferSize (40000.0f, 256, true);
        pan.setSourcePosition (0, c.p, true, true);
        const auto b = impulseResponse (pan);
        EXPECT_EQ (bintest::peakIndex (b.out[0]), c.left) << c.p.x;
        EXPECT_EQ (bintest::peakIndex (b.out[1]), c.right) << c.p.x;
        // With a whole-sample delay the impulse lands in one sample, so the peak value is the gain
        // itself.
        EXPECT_NEAR (b.out[0][c.left], c.gainLeft, 2e-5);
        EXPECT_NEAR (b.out[1][c.right], c.gainRight, 2e-5);
    }
    EXPECT_NEAR (0.70710678 - 0.35, 0.3571, 1e-4);
    EXPECT_NEAR (0.70710678 + 0.35, 1.0571, 1e-4);

    // A new panner renders its source at once: no glide from silence.
    // (1 ms at 44.1 kHz: 44.1 samples, the allpass fraction passing DC.)
    BinauralPanningITD fresh (1, 2);
    const auto first = impulseResponse (fresh);
    for (unsigned ch = 0; ch < 2; ++ch)
    {
        // At 44.1 samples the impulse is spread over neighbouring samples. Its peak stays at 44,
        // but the gain has to be read from the sum.
        EXPECT_EQ (bintest::peakIndex (first.out[ch]), 44u);
        EXPECT_NEAR (sum (first.out[ch]), g0, 1e-4);
    }

    BinauralPanningITD muted (1, 2);
    muted.setSourceMuted (0, true);
    // The mute is set before the first block, so exact silence is expected from the first sample,
    // without a fade.
    EXPECT_EQ (bintest::maxAbs (impulseResponse (muted).out[0]), 0.0);
    EXPECT_EQ (muted.getInterpolationTime(), 30.0f);
    EXPECT_FALSE (muted.loadHrtf ("kemar"));
}

//==============================================================================
// The 44100 Hz rows of the IACC tables, gain first.
const double kMid44100[9] = { 0.501260996, -1.933375, 0.947238982, -1.92660606, 0.940694988,
                              -1.94952703, 0.950951993, -1.961725, 0.962924004 };
const double kSide44100[9] = { 0.496764004, -1.91775501, 0.93135798, -1.92476702, 0.93809998,
                               -1.98039901, 0.98131901, -1.96014905, 0.961326003 };

double tableResponse (const double (&c)[9], double z)
{
    double h = c[0];
    for (int s = 0; s < 2; ++s)
        h *= (1 + c[1 + 4 * s] / z + c[2 + 4 * s] / (z * z)) / (1 + c[3 + 4 * s] / z + c[4 + 4 * s] / (z * z));
    return h;
}

/** The settled outputs of the IACC panner for two inputs a (n) and b (n). */
std::vector<float> iaccSettled (float rate, float a, float b, bool alternate)
{
    BinauralPanningIACC pan (2, 2);
    pan.setSampleRateAndBufferSize (rate, 512, true);
    // The slowest poles in the two 44100 Hz rows have a radius of about 0.98, so their ringing is
    // long gone after 44100 samples and the last sample is the steady state.
    bintest::Buffers x (2, 2, 44100);
    for (std::size_t n = 0; n < 44100; ++n)
    {
        // Flipping the sign on every second sample makes a tone at the Nyquist frequency; without
        // it the input is plain DC.
        const float s = alternate && (n % 2 == 1) ? -1.0f : 1.0f;
        x.in[0][n] = a * s;
        x.in[1][n] = b * s;
    }
    bintest::runBlocks (x, 512, [&] (float** o, float** i, unsigned m) { pan.process (o, i, m); });
    // The last index, 44099, is odd, so the alternating input ends on -1. Multiplying by the same
    // sign leaves the signed gain, comparable with the DC cases.
    const float s = alternate && (44099 % 2 == 1) ? -1.0f : 1.0f;
    return { x.out[0].back() * s, x.out[1].back() * s };
}

TEST (BinauralModels, IaccFiltersFromTheTables)
{
    // z = 1 is DC and z = -1 is Nyquist, the two frequencies where the response is real and one
    // settled sample is enough to measure it.
    const double midDc = tableResponse (kMid44100, 1.0), sideDc = tableResponse (kSide44100, 1.0);
    const double midNyquist = tableResponse (kMid44100, -1.0), sideNyquist = tableResponse (kSide44100, -1.0);
    // The literals check the helper and the copied rows first, before they serve as the reference
    // for the panner.
    EXPECT_NEAR (midDc, 0.58621, 1e-5);
    EXPECT_NEAR (sideDc, 0.39617, 1e-5);
    EXPECT_NEAR (midNyquist, 0.49989, 1e-5);
    EXPECT_NEAR (sideNyquist, 0.50007, 1e-5);

    // Both inputs alike: mid alone (2 x); opposite: side alone.
    struct Case { float rate, a, b; bool alternate; double left, right; };
    // Mid is the sum of the inputs and side their difference; left is mid plus side, right is mid
    // minus side. Inputs 1 and -1 give mid 0 and side 2, so at DC left is 2 * 0.39617 = 0.79234
    // and right is the same with a minus sign.
    const Case cases[] = {
        { 44100.0f, 1, 1, false, 2 * midDc, 2 * midDc },
        { 44100.0f, 1, -1, false, 2 * sideDc, -2 * sideDc },
        { 44100.0f, 1, 1, true, 2 * midNyquist, 2 * midNyquist },
        { 44100.0f, 1, -1, true, 2 * sideNyquist, -2 * sideNyquist },
        { 44099.0f, 1, 1, false, 2 * midDc, 2 * midDc }, // the 44100 Hz row
    };
    for (const auto& c : cases)
    {
        const auto y = iaccSettled (c.rate, c.a, c.b, c.alternate);
        EXPECT_NEAR (y[0], c.left, 2e-4) << c.rate << " " << c.b << " " << c.alternate;
        EXPECT_NEAR (y[1], c.right, 2e-4) << c.rate << " " << c.b << " " << c.alternate;
    }
    // A rate without its own row takes a neighbouring one: 44099 Hz must give exactly the
    // coefficients of 44100 Hz.
    const auto a = BinauralPanningIACC::midCoefficients (44099.0f), b = BinauralPanningIACC::midCoefficients (44100.0f);
    const auto c = BinauralPanningIACC::midCoefficients (48000.0f);
    ASSERT_EQ (a.getNumSections(), 2u);
    // Six values per section spell out the leading coefficients too, so two sections make a list
    // of 12.
    const olv::BiquadCoefficients::Layout six = olv::BiquadCoefficients::sixPerSection;
    EXPECT_EQ (a.toFloatList (&six).size(), 12u);
    EXPECT_EQ (a.toFloatList (&six), b.toFloatList (&six));
    // Without this check, a lookup that returned the same row for every rate would pass.
    EXPECT_NE (c.toFloatList (&six), b.toFloatList (&six));
}

TEST (BinauralModels, IaccSumsAndConnections)
{
    auto run = [] (BinauralPanningIACC& pan) {
        bintest::Buffers x (3, 2, 4096);
        // All three inputs carry a constant 1, so the last sample of each output is a sum of DC
        // gains.
        for (auto& ch : x.in)
            std::fill (ch.begin(), ch.end(), 1.0f);
        bintest::runBlocks (x, 512, [&] (float** o, float** i, unsigned m) { pan.process (o, i, m); });
        return std::vector<float> { x.out[0].back(), x.out[1].back() };
    };
    BinauralPanningIACC all (3, 2);
    BinauralPanningIACC muted (3, 2);
    muted.setSourceMuted (0, true);
    muted.setSourceMuted (1, true);
    muted.setSourceMuted (2, true);
    const auto y = run (all), z = run (muted);
    // Sources 0 and 1 are summed whatever their mute; a muted source 2 is not.
    const double midDc = tableResponse (kMid44100, 1.0), sideDc = tableResponse (kSide44100, 1.0);
    // Source 2 counts as a left input: it adds 1 to both mid and side. Mid is then 1 + 1 + 1 = 3
    // and side 1 - 1 + 1 = 1, which gives 2.1548 on the left and 1.3625 on the right.
    EXPECT_NEAR (y[0], 3 * midDc + sideDc, 3e-4);
    EXPECT_NEAR (y[1], 3 * midDc - sideDc, 3e-4);
    // With source 2 gone, mid is 2 and side 0, so both outputs settle at 2 * 0.58621 = 1.1724.
    EXPECT_NEAR (z[0], 2 * midDc, 3e-4);
    EXPECT_NEAR (z[1], 2 * midDc, 3e-4);

    BinauralPanningIACC open (3, 2);
    // Just the last of the five counts is 0, yet both outputs must be silent: one open connection
    // stops the whole panner and not a single channel.
    const short counts[] = { 1, 1, 1, 1, 0 };
    open.setConnections (counts);
    const auto w = run (open);
    EXPECT_EQ (w[0], 0.0f);
    EXPECT_EQ (w[1], 0.0f);
}

//==============================================================================
TEST (BinauralModels, HeadShadowFilterOverTheAngle)
{
    // alpha is 1.05 + 0.95 cos (6 theta / 5). It is largest at 0, where it is 2, and smallest at
    // 150 degrees, where the cosine reaches -1 and 0.1 remains.
    EXPECT_NEAR (BinauralHeadModels::alpha (0.0f), 2.0f, 1e-6f);
    EXPECT_NEAR (BinauralHeadModels::alpha (5.0f * (float) M_PI / 6.0f), 0.1f, 1e-6f);
    // The first K belongs to a head of 0.0875 m at 44.1 kHz. The other two lie well off it, to
    // show that the gains at DC and Nyquist do not depend on K.
    for (float K : { 0.08894f, 0.02f, 0.5f })
        for (int k = 0; k <= 36; ++k)
        {
            const float theta = (float) (k * M_PI / 36);
            float c[3];
            BinauralHeadModels::shadowCoefficients (theta, K, c);
            // H(z) = (b0 + b1 z^-1) / (1 + a1 z^-1): DC and Nyquist.
            const double dc = ((double) c[0] + c[1]) / (1.0 + c[2]);
            // At z = -1 the odd terms change sign. This gain must equal alpha, while the gain at
            // DC stays 1 for every angle.
            const double nyquist = ((double) c[0] - c[1]) / (1.0 - c[2]);
            // Past 150 degrees alpha rises again: at 180 degrees it is 1.05 - 0.95 * 0.809 =
            // 0.281, the bright spot behind the sphere.
            const double alpha = 1.05 + 0.95 * std::cos (theta * 6.0 / 5.0);
            EXPECT_NEAR (dc, 1.0, 1e-5) << theta;
            EXPECT_NEAR (nyquist, alpha, 1e-5) << theta;
        }
}

TEST (BinauralModels, PathDelayAroundASphere)
{
    const float a = 0.0875f;
    // The time sound takes to travel one radius, here 0.255 ms; the expected delays are multiples
    // of it.
    const double unit = a * 1000.0 / 343.2;
    // The two branches meet at pi / 2: up to there the delay is (1 - cos theta) units, beyond it
    // theta - pi / 2 + 1 units. Both give 1 here.
    EXPECT_NEAR (BinauralHeadModels::pathDelayAroundSphere ((float) M_PI / 2, a), unit, 1e-5);
    EXPECT_NEAR (BinauralHeadModels::pathDelayAroundSphere ((float) M_PI / 4, a), (1 - std::cos (M_PI / 4)) * unit, 1e-6);
    EXPECT_NEAR (BinauralHeadModels::pathDelayAroundSphere ((float) M_PI, a), unit * (M_PI / 2 + 1), 1e-5);
    // The sign of the angle must not matter; at either end the delay is 2.5708 * 0.255 = 0.655 ms.
    EXPECT_NEAR (BinauralHeadModels::pathDelayAroundSphere (-(float) M_PI, a), unit * (M_PI / 2 + 1), 1e-5);
    // Continuous: no step between neighbouring angles beyond the slope.
    const int steps = 20000;
    float previous = BinauralHeadModels::pathDelayAroundSphere (0.0f, a);
    for (int k = 1; k <= steps; ++k)
    {
        const float d = BinauralHeadModels::pathDelayAroundSphere ((float) (M_PI * k / steps), a);
        // The slope is at most one unit per radian, about 4.0e-5 ms per step. The bound of 1.5
        // times that, plus 1e-6 for float rounding, passes the curve but catches a jump where the
        // branches meet.
        ASSERT_LE (std::abs (d - previous), 1.5 * unit * M_PI / steps + 1e-6) << k;
        previous = d;
    }
}

TEST (BinauralModels, SphericalHead)
{
    BinauralPanningSphericalHeadModel pan (1, 2);
    EXPECT_EQ (pan.getItdType(), InterauralTimeDifference::larcherjot);
    // In front both ears see the source at pi/2: the same filter.
    const float K = 343.2f / (0.0875f * 44100.0f);
    EXPECT_NEAR (K, 0.08894f, 1e-5f);
    float c[3];
    BinauralHeadModels::shadowCoefficients ((float) M_PI / 2, K, c);
    const auto& v = pan.getVoice (0);
    for (const auto* f : { &v.leftFilter, &v.rightFilter })
    {
        EXPECT_NEAR (f->getActiveOrIncomingFilter().b0, c[0], 1e-6f);
        EXPECT_NEAR (f->getActiveOrIncomingFilter().a1, c[2], 1e-6f);
    }
    // The radius has a floor of 0.01 m. K divides by the radius, so 0 would make it infinite.
    pan.setHeadRadius (0.0f);
    EXPECT_EQ (pan.getHeadRadius(), 0.01f);

    // A lateral source: the ears' delays by impulse, against the model.
    BinauralPanningSphericalHeadModel lateral (1, 2);
    lateral.setSampleRateAndBufferSize (40000.0f, 256, true);
    lateral.setSourcePosition (0, olv::Point3 (1.5f, 0.0f, 0.0f), true, true);
    // The reference is a separate delay model set to the type the panner reports. The null set
    // means the delays come from geometry and not from measurements.
    InterauralTimeDifference model;
    model.setType (InterauralTimeDifference::larcherjot);
    float leftMs = 0.0f, rightMs = 0.0f;
    model.computeDelaysFromSet (olv::Point3 (1.5f, 0.0f, 0.0f), nullptr, leftMs, rightMs);
    // A source at positive x is on the right, so the left ear hears it later. The comparisons
    // below rely on this.
    ASSERT_GT (leftMs, rightMs);
    const auto b = impulseResponse (lateral);
    // One millisecond is 40 samples at this rate. The margin of one sample covers the fractional
    // delay, which can move the peak.
    EXPECT_NEAR ((double) bintest::peakIndex (b.out[0]), leftMs * 40.0, 1.0);
    EXPECT_NEAR ((double) bintest::peakIndex (b.out[1]), rightMs * 40.0, 1.0);
    // The near ear is boosted at high frequencies, the far one cut; both pass DC.
    EXPECT_NEAR (sum (b.out[0]), 1.0, 1e-3);
    EXPECT_NEAR (sum (b.out[1]), 1.0, 1e-3);
    // Both responses have the same sum, so the different peaks come from the shadow filters and
    // not from a level difference.
    EXPECT_GT (bintest::maxAbs (b.out[1]), 1.5 * bintest::maxAbs (b.out[0]));
}

//==============================================================================
TEST (BinauralModels, TorsoShadowAgainstARayAndSphereIntersection)
{
    // The torso's centre lies below the head's by head radius, neck and torso radius: 0.0875 +
    // 0.053 + 0.169 = 0.3095.
    const olv::Point3 T (0.0f, 0.0f, -0.3095f);
    const float rho = 0.169f;
    int shadowed = 0, clear = 0;
    for (const olv::Point3 E : { olv::Point3 (-0.0875f, 0, 0), olv::Point3 (0.0875f, 0, 0) })
        for (int i = 0; i <= 36; ++i)
            for (int j = 0; j < 72; ++j)
            {
                const double el = M_PI * i / 36 - M_PI / 2, az = 2 * M_PI * j / 72;
                const double u[3] = { std::cos (el) * std::cos (az), std::cos (el) * std::sin (az), std::sin (el) };
                // From the torso's centre to the ear. Points on the ray from the ear along u then
                // satisfy t^2 + 2 t wu + c = 0, with disc as a quarter of its discriminant.
                const double w[3] = { (double) E.x - T.x, (double) E.y - T.y, (double) E.z - T.z };
                const double wu = w[0] * u[0] + w[1] * u[1] + w[2] * u[2];
                const double c = w[0] * w[0] + w[1] * w[1] + w[2] * w[2] - (double) rho * rho;
                const double disc = wu * wu - c; // |E + t u - T|^2 = rho^2
                // Near a tangent, float rounding in the tested function can tip the answer either
                // way, so these rays prove nothing.
                if (std::abs (disc) < 1e-4)
                    continue; // grazing rays
                // The ear is outside the torso, c being about 0.075, so both roots have the same
                // sign. A positive smaller root means that the torso lies ahead of the ear;
                // negative roots put it behind.
                const bool hits = disc > 0 && -wu - std::sqrt (disc) > 0;
                // The reference ray leaves the ear parallel to u and does not aim at p, so the
                // function is held to the direction of the source; the distance of 2 is just a
                // scale.
                const olv::Point3 p ((float) (2 * u[0]), (float) (2 * u[1]), (float) (2 * u[2]));
                EXPECT_EQ (BinauralPanningSnowmanModel::isTorsoShadowed (p, E, rho, T), hits) << el << " " << az;
                (hits ? shadowed : clear)++;
            }
    // Both answers must occur often, or a function that returned a constant could pass a lopsided
    // grid.
    EXPECT_GT (shadowed, 50);
    EXPECT_GT (clear, 50);
    // An ear inside the torso is never shadowed.
    EXPECT_FALSE (BinauralPanningSnowmanModel::isTorsoShadowed (olv::Point3 (0, 0, -1), T, rho, T));
}

TEST (BinauralModels, Snowman)
{
    BinauralPanningSnowmanModel pan (2, 2);
    EXPECT_NEAR (pan.getTorsoMidpoint().z, -0.3095f, 1e-6f);
    pan.setNeckHeight (0.1f);
    // The torso follows the neck: 0.0875 + 0.1 + 0.169 = 0.3565.
    EXPECT_NEAR (pan.getTorsoMidpoint().z, -0.3565f, 1e-6f);
    // Back to the starting height, so that the voices below are checked with the default body.
    pan.setNeckHeight (0.053f);

    // From straight below, the torso blocks both ears; from straight above, it blocks neither.
    pan.setSourcePosition (0, olv::Point3 (0, 0, -1), true, true);
    pan.setSourcePosition (1, olv::Point3 (0, 0, 1), true, true);
    EXPECT_TRUE (pan.getVoice (0).left.shadowed);
    EXPECT_TRUE (pan.getVoice (0).right.shadowed);
    EXPECT_FALSE (pan.getVoice (1).left.shadowed);
    EXPECT_FALSE (pan.getVoice (1).right.shadowed);

    // A source on the left: the far (right) ear keeps the whole path around
    // the head, a / c (pi / 2 + 1).
    pan.setSourcePosition (0, olv::Point3 (-1, 0, 0), true, true);
    EXPECT_NEAR (pan.getVoice (0).right.directDelay.getDelayMs(), 0.0875 / 343.2 * 1000 * (M_PI / 2 + 1), 1e-4);
    EXPECT_NEAR (pan.getVoice (0).left.directDelay.getDelayMs(), 0.0f, 1e-6f);
    BinauralPanningSnowmanModel lateral (1, 2);
    lateral.setSampleRateAndBufferSize (40000.0f, 256, true);
    lateral.setSourcePosition (0, olv::Point3 (-1, 0, 0), true, true);
    const auto b = impulseResponse (lateral);
    // The far ear's 0.655 ms are 26.2 samples at 40 kHz. The near ear's direct sound has no delay
    // and must outweigh the later torso reflection, so its peak is at 0.
    EXPECT_NEAR ((double) bintest::peakIndex (b.out[1]), 0.0875 / 343.2 * 40000 * (M_PI / 2 + 1), 1.0);
    EXPECT_EQ (bintest::peakIndex (b.out[0]), 0u);

    BinauralPanningSnowmanModel muted (1, 2);
    muted.setSourceMuted (0, true);
    EXPECT_EQ (bintest::maxAbs (impulseResponse (muted).out[0]), 0.0);
}

TEST (BinauralModels, FiniteAtTheListenerAndAlongTheEarToTorsoAxis)
{
    const olv::Point3 ear (-0.0875f, 0, 0), torso (0, 0, -0.3095f);
    // Positions where a vector can have no length or two directions can coincide, which leads to 0
    // / 0 or to an acos argument just above 1. The square of 1e-20 is below the smallest normal
    // float, so a length computed from it loses precision.
    const olv::Point3 cases[] = { { 0, 0, 0 }, ear - torso, torso - ear, { 0, 0, -1 }, { 1e-20f, 0, 0 } };
    for (const auto& p : cases)
    {
        for (auto subType : { Pan::snowmanmodel, Pan::sphericalheadmodel })
        {
            std::unique_ptr<Pan> pan (Pan::createPanner (1, 2, Pan::binaural, subType));
            pan->setSourcePosition (0, p, false, true);
            bintest::Buffers x (1, 2, 4096);
            // A fixed seed keeps a failure repeatable.
            std::mt19937 gen (3);
            std::uniform_real_distribution<float> d (-1.0f, 1.0f);
            for (auto& v : x.in[0])
                v = d (gen);
            bintest::runBlocks (x, 256, [&] (float** o, float** i, unsigned m) { pan->process (o, i, m); });
            for (const auto& ch : x.out)
                for (float v : ch)
                    ASSERT_TRUE (std::isfinite (v)) << p.x << " " << p.y << " " << p.z;
            // Silence is finite too, so the output must also carry signal.
            EXPECT_GT (bintest::maxAbs (x.out[0]), 0.01);
        }
        // The geometry is also called directly, so that a NaN is traced to its angle or delay and
        // not just seen in the audio.
        const auto r = BinauralPanningSnowmanModel::computeTorsoReflection (p, ear, 0.169f, torso, 0.0875f);
        const auto s = BinauralPanningSnowmanModel::computeTorsoShadow (p, ear, 0.169f, torso, 0.0875f);
        for (float v : { r.thetaHead, r.thetaReflection, r.extraDelayMs, s.thetaDirect, s.thetaTangent, s.thetaTorso })
            EXPECT_TRUE (std::isfinite (v)) << p.x << " " << p.y << " " << p.z;
    }
}
} // namespace
