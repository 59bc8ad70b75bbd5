// The binaural panning base: head-relative positions, the ITD and listener
// settings, the ear processor (FIR, cascade, delay, copy), the rule by which
// sets are installed, the factory rows and the receiver's binaural part.

#include "BinauralTestSupport.h"

#include "dsp/common/Exception.h"
#include "dsp/osc/OscMessage.h"
#include "space/pan/BinauralPanning.h"
#include "space/pan/BinauralPanningContinuous.h"
#include "space/pan/BinauralPanningDirect.h"
#include "space/pan/BinauralPanningIacc.h"
#include "space/pan/BinauralPanningItd.h"
#include "space/pan/BinauralPanningNearfield.h"
#include "space/pan/BinauralPanningSnowman.h"
#include "space/pan/BinauralPanningSphericalHead.h"
#include "space/pan/HrtfFiltering.h"
#include "space/pan/NullPanning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{
using namespace Vort;

/** Records the head-relative positions handed to the concrete panner. */
struct SpyBinaural : BinauralPanning
{
    SpyBinaural (unsigned inputs) : BinauralPanning (inputs, 2) {}
    void process (float**, float**, unsigned) override {}
    void processAccumulate (float**, float**, unsigned) override {}
    // The setters used in these tests must all arrive here unforced, so a forced update fails the
    // test at once, whichever setter sent it.
    void updateSourceDirection (unsigned source, const olv::Point3& p, bool, bool force) override
    {
        calls.push_back ({ source, p });
        EXPECT_FALSE (force);
    }
    struct Call { unsigned source; olv::Point3 p; };
    std::vector<Call> calls;
};

/** R(q) (p - listener) in double, with the rotation matrix of a quaternion. */
olv::Point3 headRelative (const olv::Point3& p, const olv::Point3& listener, double x, double y, double z, double w)
{
    // Dividing by the length first makes any non-zero quaternion a rotation: (0, 0, 0, 2) becomes
    // (0, 0, 0, 1), the identity. A zero quaternion would divide by zero.
    const double n = std::sqrt (x * x + y * y + z * z + w * w);
    x /= n, y /= n, z /= n, w /= n;
    const double v[3] = { (double) p.x - listener.x, (double) p.y - listener.y, (double) p.z - listener.z };
    // A quarter turn about z has z = w = 0.7071, which gives the rows (0, -1, 0), (1, 0, 0), (0,
    // 0, 1); the point (0, 1, 0) then lands on (-1, 0, 0).
    const double m[3][3] = { { 1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y) },
                             { 2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x) },
                             { 2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y) } };
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return olv::Point3 ((float) r[0], (float) r[1], (float) r[2]);
}

TEST (BinauralBase, OutletDescriptions)
{
    // Outlets 0 and 1 are the ears; the indices tested on either side of them, 2 and -1, both have
    // to give the dump outlet.
    std::unique_ptr<Pan> pan (Pan::createPanner (1, 2, Pan::binaural, Pan::early));
    EXPECT_EQ (pan->getOutletDescription (0), "left");
    EXPECT_EQ (pan->getOutletDescription (1), "right");
    EXPECT_EQ (pan->getOutletDescription (2), "dumpout");
    EXPECT_EQ (pan->getOutletDescription (-1), "dumpout");
}

TEST (BinauralBase, HeadRelativePositionsFollowTheQuaternionMatrix)
{
    // The quaternions are given as x, y, z, w with half angles, so the third row's 0.25 pi is a
    // turn of 90 degrees. The last two rows are not of unit length and also move the listener,
    // which checks that the offset is taken before the rotation.
    struct Case { olv::Point3 listener; double x, y, z, w; olv::Point3 source; };
    const Case cases[] = {
        { { 0, 0, 0 }, 0, 0, 0, 1, { 0.3f, 1.2f, -0.4f } },
        { { 0, 0, 0 }, 0, 0, 0, 2, { 0.3f, 1.2f, -0.4f } },        // normalised to the identity
        { { 0, 0, 0 }, 0, 0, std::sin (0.25 * M_PI), std::cos (0.25 * M_PI), { 0, 1, 0 } },
        { { 1, -2, 0.5f }, 0.1, -0.3, 0.2, 0.9, { -1, 2, 3 } },
        { { -0.5f, 0.25f, 1 }, 0.7, 0.1, -0.1, 0.3, { 2, 0, -1 } },
    };
    for (const auto& c : cases)
    {
        SpyBinaural pan (2);
        pan.setListenerPosition (c.listener);
        pan.setListenerOrientation (olv::Quaternion ((float) c.x, (float) c.y, (float) c.z, (float) c.w));
        // The two listener setters above also report every source, so their calls are dropped to
        // leave just the one made by setSourcePosition.
        pan.calls.clear();
        pan.setSourcePosition (1, c.source, true);
        ASSERT_EQ (pan.calls.size(), 1u);
        EXPECT_EQ (pan.calls[0].source, 1u);
        const auto expected = headRelative (c.source, c.listener, c.x, c.y, c.z, c.w);
        EXPECT_NEAR (pan.calls[0].p.x, expected.x, 2e-6f * 4);
        EXPECT_NEAR (pan.calls[0].p.y, expected.y, 2e-6f * 4);
        EXPECT_NEAR (pan.calls[0].p.z, expected.z, 2e-6f * 4);
        // Exact equality: the position the panner stores has to be the very one it handed on, not
        // a second computation of it.
        EXPECT_EQ (pan.getRelativePosition (1), pan.calls[0].p);
    }
    SpyBinaural pan (1);
    pan.setListenerOrientation (olv::Quaternion (0, 0, 0, 2));
    // The getter gives back the normalised quaternion, not the one that was passed in.
    const auto& q = pan.getListenerOrientation();
    EXPECT_EQ (q.x, 0.0f);
    EXPECT_EQ (q.w, 1.0f);
}

TEST (BinauralBase, SettingsRecomputeEverySourceOnlyWhenTheyChange)
{
    SpyBinaural pan (3);
    // The rows run in order on one panner, so each starts from what the rows before it left. The
    // two "same" rows rely on measurement and fixedlatency being the starting values. A row that
    // recomputes counts 3 calls, one per source; the head radius is stored without any, as the
    // check after the loop confirms.
    const struct { const char* name; std::function<void()> set; size_t calls; } cases[] = {
        { "same itd type", [&] { pan.setItdType (InterauralTimeDifference::measurement); }, 0 },
        { "other itd type", [&] { pan.setItdType (InterauralTimeDifference::woodworth); }, 3 },
        { "same latency mode", [&] { pan.setItdLatencyMode (InterauralTimeDifference::fixedlatency); }, 0 },
        { "other latency mode", [&] { pan.setItdLatencyMode (InterauralTimeDifference::nolatency); }, 3 },
        { "listener position", [&] { pan.setListenerPosition (olv::Point3 (0, 0, 0)); }, 3 },
        { "listener orientation", [&] { pan.setListenerOrientation (olv::Quaternion (0, 0, 0, 1)); }, 3 },
        { "head radius", [&] { pan.setHeadRadius (0.1f); }, 0 },
    };
    for (const auto& c : cases)
    {
        pan.calls.clear();
        c.set();
        EXPECT_EQ (pan.calls.size(), c.calls) << c.name;
    }
    EXPECT_EQ (pan.getHeadRadius(), 0.1f);
}

TEST (BinauralBase, NonFiniteSettingsAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Pan::SubType subTypes[] = { Pan::direct, Pan::early, Pan::nearfield, Pan::sphericalheadmodel,
                                      Pan::snowmanmodel, Pan::continuous };
    // A refused value has to throw before anything is stored, so the old interpolation time and
    // the identity orientation are read back afterwards. A NaN compares false with everything, so
    // a plain range check can let it through.
    for (auto subType : subTypes)
    {
        std::unique_ptr<Pan> pan (Pan::createPanner (1, 2, Pan::binaural, subType));
        const float before = pan->getInterpolationTime();
        EXPECT_THROW (pan->setInterpolationTime (nan), olv::Exception) << pan->getSubTypeName();
        EXPECT_EQ (pan->getInterpolationTime(), before);
        EXPECT_THROW (pan->setHeadRadius (inf), olv::Exception);
        EXPECT_THROW (pan->setListenerPosition (olv::Point3 (nan, 0, 0)), olv::Exception);
        EXPECT_THROW (pan->setListenerOrientation (olv::Quaternion (0, 0, inf, 1)), olv::Exception);
        EXPECT_EQ (pan->getListenerOrientation().w, 1.0f);
    }
    BinauralPanningDirect direct (1, 2);
    EXPECT_THROW (direct.setItdScaling (nan), olv::Exception);
    EXPECT_EQ (direct.getItdScaling(), 100.0f);
    EXPECT_THROW (direct.setCrossfadeDuration (inf), olv::Exception);
    EXPECT_EQ (direct.getCrossfadeDuration(), 5.0f);
    BinauralPanningSnowmanModel snowman (1, 2);
    EXPECT_THROW (snowman.setTorsoRadius (nan), olv::Exception);
    EXPECT_THROW (snowman.setNeckHeight (-inf), olv::Exception);
    // The midpoint is read after both refusals and must still have its starting value.
    EXPECT_NEAR (snowman.getTorsoMidpoint().z, -0.3095f, 1e-6f);
}

//==============================================================================
// The ear processor.

std::vector<float> noise (std::size_t n, unsigned seed)
{
    // A fixed seed repeats the same signal on each run. The standard fixes the numbers of mt19937
    // but not how the distribution maps them, so no test may count on particular sample values.
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    std::vector<float> x (n);
    for (auto& v : x)
        v = d (gen);
    return x;
}

void runEar (HrtfFiltering& ear, const std::vector<float>& in, std::vector<float>& out, unsigned block)
{
    // The output is resized and cleared here, so a caller may pass an empty vector.
    out.assign (in.size(), 0.0f);
    // The ear keeps its state from one call to the next, so the result also checks the joins
    // between blocks. The last block may be short: 1000 samples in blocks of 64 are 15 whole
    // blocks and one of 40.
    for (std::size_t k = 0; k < in.size(); k += block)
    {
        const unsigned n = (unsigned) std::min<std::size_t> (block, in.size() - k);
        ear.processReplace (out.data() + k, in.data() + k, n);
    }
}

TEST (BinauralBase, FirEarMatchesNaiveConvolution)
{
    HrtfFiltering ear (HrtfFiltering::fir);
    EXPECT_FALSE (ear.getUseDelay());
    EXPECT_EQ (ear.getNumCoefficients(), 512u);
    // setCoefficients takes a bare pointer, so the count has to be set first and match the array;
    // with the starting 512 the ear would expect far more than the 24 taps given.
    ear.setNumCoefficients (24);
    const auto taps = noise (24, 1);
    // The loop below compares from sample 0 with no allowance for a fade, so the taps passed with
    // true have to be in force at once.
    ear.setCoefficients (taps.data(), true);
    const auto in = noise (1000, 2);
    std::vector<float> out;
    runEar (ear, in, out, 64);
    for (std::size_t n = 0; n < in.size(); ++n)
    {
        double y = 0.0;
        // The bound k <= n treats the input before the start as zero, as the ear's cleared history
        // does: out[2] is taps[0] * in[2] + taps[1] * in[1] + taps[2] * in[0].
        for (std::size_t k = 0; k < taps.size() && k <= n; ++k)
            y += (double) taps[k] * in[n - k];
        // 24 float products and sums of values below 1 in magnitude.
        ASSERT_NEAR (out[n], y, 24 * 6e-8 * 4) << n;
    }
}

TEST (BinauralBase, CascadeEarMatchesDoubleDirectForm)
{
    HrtfFiltering ear (HrtfFiltering::biquadCascade);
    EXPECT_TRUE (ear.getUseDelay());
    // A cascade ear starts with its delay in use; left on, it could shift the output against the
    // reference, which has none.
    ear.setUseDelay (false);
    EXPECT_EQ (ear.getNumCoefficients(), 36u);
    // Six stable sections (poles of radius 0.5 to 0.9), a0 not 1 in two.
    std::vector<float> c;
    for (int s = 0; s < 6; ++s)
    {
        // For s = 0 and s = 3, a0 is 2 and all six values are doubled with it. The response stays
        // the same only if the ear divides by a0, so an ear that takes a0 for 1 fails here.
        const double r = 0.5 + 0.08 * s, theta = 0.3 + 0.4 * s, a0 = s % 3 == 0 ? 2.0 : 1.0;
        const double b[3] = { 0.5 + 0.1 * s, -0.3, 0.2 - 0.05 * s };
        // Each section is laid out as b0, b1, b2, a0, a1, a2. The poles sit at radius r and angle
        // theta, hence a1 = -2 r cos (theta) and a2 = r * r; six sections make the 36 values the
        // ear expects.
        c.insert (c.end(), { (float) (b[0] * a0), (float) (b[1] * a0), (float) (b[2] * a0), (float) a0,
                             (float) (-2 * r * std::cos (theta) * a0), (float) (r * r * a0) });
    }
    ear.setCoefficients (c.data(), true);
    const auto in = noise (2000, 3);
    std::vector<float> out;
    runEar (ear, in, out, 100);

    // The reference runs one section over the whole signal, in place, before the next one starts.
    // That equals a sample by sample cascade, since each section needs only the output of the one
    // before it.
    std::vector<double> x (in.begin(), in.end());
    for (int s = 0; s < 6; ++s)
    {
        const double* k = nullptr;
        double kk[6];
        for (int j = 0; j < 6; ++j)
            kk[j] = c[6 * s + j];
        k = kk;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& v : x)
        {
            const double y = (k[0] * v + k[1] * x1 + k[2] * x2 - k[4] * y1 - k[5] * y2) / k[3];
            // The history has to be shifted before v is overwritten: x1 must keep this section's
            // input, and v = y then passes the output to the next section. The older values move
            // first, or x2 would become a copy of the new x1.
            x2 = x1, x1 = v, y2 = y1, y1 = y;
            v = y;
        }
    }
    double peak = 0.0;
    for (double v : x)
        peak = std::max (peak, std::abs (v));
    // The tolerance scales with the largest output, because the rounding error of a recursion
    // grows with the level it carries.
    for (std::size_t n = 0; n < x.size(); ++n)
        ASSERT_NEAR (out[n], x[n], 1e-4 * peak) << n; // float recursions with poles up to 0.9
}

TEST (BinauralBase, EarDelayByImpulseAndClamp)
{
    HrtfFiltering ear (HrtfFiltering::biquadCascade);
    const std::vector<float> identity = bintest::gainSections (1.0f, 6);
    ear.setCoefficients (identity.data(), true);
    const float samples = 100.0f;
    // 100 samples at 44.1 kHz are 2.268 ms. No sample rate is set on this ear, so the peak at
    // index 100 also rests on its starting rate being 44100.
    ear.setDelay (samples * 1000.0f / 44100.0f, true);
    std::vector<float> in (400, 0.0f), out;
    in[0] = 1.0f;
    runEar (ear, in, out, 64);
    EXPECT_EQ (bintest::peakIndex (out), 100u);
    // With unity sections the impulse comes out at full height, so a delay that smeared it between
    // two samples would be caught as well.
    EXPECT_NEAR (out[100], 1.0f, 1e-4f);

    // Longer than the line: clamped, the line not reallocated.
    const auto allocated = ear.getDelay().getAllocatedSize();
    ear.setDelay (50.0f, true);
    EXPECT_NEAR (ear.getDelay().getDelayMs(), HrtfFiltering::maxDelayMs, 1e-3f);
    EXPECT_EQ (ear.getDelay().getAllocatedSize(), allocated);
    // Passing false asks for a change without the restart of the calls above, and it too has to
    // make do with the line already allocated.
    ear.setDelay (6.06f, false);
    EXPECT_EQ (ear.getDelay().getAllocatedSize(), allocated);
}

TEST (BinauralBase, CopyEarPassesItsInput)
{
    HrtfFiltering ear (HrtfFiltering::copy);
    // A gain of 0.25 and a delay of 2 ms are set on purpose: a copy ear has to ignore both and
    // return the input bit for bit.
    const std::vector<float> gains = bintest::gainSections (0.25f, 6);
    ear.setCoefficients (gains.data(), true);
    ear.setDelay (2.0f, true);
    EXPECT_EQ (ear.getCrossfadeDuration(), 0.0f);
    EXPECT_EQ (ear.getCrossfadeType(), olv::Crossfade::linear);
    const auto in = noise (300, 4);
    std::vector<float> out;
    runEar (ear, in, out, 64);
    EXPECT_EQ (out, in);
    std::vector<float> acc (in.size(), 1.0f);
    ear.processAccumulate (acc.data(), in.data(), (unsigned) in.size());
    // The expected value is the same single float addition onto 1 that the ear makes, so the
    // comparison can be exact.
    for (std::size_t n = 0; n < in.size(); ++n)
        EXPECT_EQ (acc[n], 1.0f + in[n]);
}

TEST (BinauralBase, SameFilterTypeKeepsTheState)
{
    const auto taps = noise (32, 5);
    const auto in = noise (256, 6);
    // Both ears get the same taps and the same first half, so any difference in the second half
    // can come only from the setFilterType call on b.
    auto make = [&] {
        auto ear = std::make_unique<HrtfFiltering> (HrtfFiltering::fir);
        ear->setNumCoefficients (32);
        ear->setCoefficients (taps.data(), true);
        return ear;
    };
    auto a = make(), b = make();
    std::vector<float> ya (256), yb (256);
    a->processReplace (ya.data(), in.data(), 128);
    b->processReplace (yb.data(), in.data(), 128);
    // With 32 taps, sample 128 still needs inputs 97 to 127 from the first half. Had this call
    // cleared the history, yb would differ from ya from there on.
    b->setFilterType (HrtfFiltering::fir);
    a->processReplace (ya.data() + 128, in.data() + 128, 128);
    b->processReplace (yb.data() + 128, in.data() + 128, 128);
    EXPECT_EQ (ya, yb);
    // Another type clears: the cascade starts from rest.
    b->setFilterType (HrtfFiltering::biquadCascade);
    // The new type also brings its own starting settings: the delay is in use and 36 values
    // replace the 32 taps.
    EXPECT_TRUE (b->getUseDelay());
    EXPECT_EQ (b->getNumCoefficients(), 36u);
    EXPECT_EQ (HrtfFiltering::fromHrtfFilterType (Hrtfs::FIR), HrtfFiltering::fir);
    EXPECT_EQ (HrtfFiltering::fromHrtfFilterType (Hrtfs::BiquadCells), HrtfFiltering::biquadCascade);
}

//==============================================================================
TEST (BinauralBase, SetAcceptanceRule)
{
    const std::vector<olv::Point3> positions = { { 0, 1, 0 }, { 1, 0, 0 }, { 0, -1, 0 }, { -1, 0, 0 } };
    // Builds the filter of one point and ear. Each whole group of six gets b0 = a0 = 1, a section
    // that passes its input. A count that is no multiple of six, such as 256, is a FIR row, and
    // its first tap then becomes 0.1 * (i + 1 + c), 0.1 for point 0 and ear 0. With 0 coefficients
    // neither branch touches the empty vector.
    auto gainRow = [] (unsigned coefficients) {
        return [coefficients] (unsigned i, unsigned c) {
            std::vector<float> v (coefficients, 0.0f);
            for (unsigned k = 0; k + 5 < coefficients; k += 6)
                v[k] = v[k + 3] = 1.0f;
            if (coefficients % 6 != 0 && coefficients > 0)
                v[0] = 0.1f * (float) (i + 1 + c);
            return v;
        };
    };
    struct Case
    {
        const char* name;
        unsigned channels, coefficients;
        Hrtfs::FilterType filterType;
        Hrtfs::Architecture architecture;
        // The ear fields after this one hold what the ears must show after the attempt, so for a
        // refused set they describe the ears of the built-in set.
        bool accepted;
        HrtfFiltering::Type earType;
        unsigned earCoefficients;
    };
    // The last row is the special one: a set without coefficients is accepted and its points
    // replace the old ones, but the ears keep their 36 values, since there is no new count to
    // take.
    const Case cases[] = {
        { "3 channels", 3, 36, Hrtfs::BiquadCells, Hrtfs::Binaural, false, HrtfFiltering::biquadCascade, 36 },
        { "near-field set", 2, 36, Hrtfs::BiquadCells, Hrtfs::NearfieldCompensationFilter, false,
          HrtfFiltering::biquadCascade, 36 },
        { "SH coefficients", 2, 36, Hrtfs::SH_COEFF, Hrtfs::Binaural, false, HrtfFiltering::biquadCascade, 36 },
        { "48 biquad values", 2, 48, Hrtfs::BiquadCells, Hrtfs::Binaural, true, HrtfFiltering::biquadCascade, 48 },
        { "256 FIR taps", 2, 256, Hrtfs::FIR, Hrtfs::Binaural, true, HrtfFiltering::fir, 256 },
        { "no coefficients", 2, 0, Hrtfs::BiquadCells, Hrtfs::Binaural, true, HrtfFiltering::biquadCascade, 36 },
    };
    for (const auto& c : cases)
    {
        // A fresh panner for each row, so that a set accepted by one row cannot serve as the
        // "before" of the next.
        BinauralPanningDirect pan (2, 2);
        const olv::String before = pan.getHrtfInfos().getName();
        const unsigned pointsBefore = pan.getHrtf()->getNumPoints();
        const auto set = bintest::makeSet (positions, c.channels, c.coefficients, c.filterType, c.architecture,
                                           gainRow (c.coefficients));
        EXPECT_EQ (pan.setHrtf (set), c.accepted) << c.name;
        EXPECT_EQ (pan.getHrtfInfos().getName(), c.accepted ? olv::String ("test set") : before) << c.name;
        EXPECT_EQ (pan.getHrtf()->getNumPoints(), c.accepted ? 4u : pointsBefore) << c.name;
        // Both sources are checked, the type on the left ear and the count on the right, so an
        // installation that skipped a source or an ear would show.
        for (unsigned i = 0; i < 2; ++i)
        {
            const auto& v = pan.getVoice (i);
            EXPECT_EQ (v.left.getFilterType(), c.earType) << c.name;
            EXPECT_EQ (v.right.getNumCoefficients(), c.earCoefficients) << c.name;
        }
        if (c.earType == HrtfFiltering::biquadCascade)
        {
            // Six values per section: 36 give 6 sections and 48 give 8.
            EXPECT_EQ (pan.getVoice (0).left.getCascade().getNumSections(), c.earCoefficients / 6) << c.name;
        }
    }
}

//==============================================================================
TEST (BinauralBase, FactoryRows)
{
    struct Case { unsigned inputs, outputs; Pan::SubType subType; const std::type_info& expected; const char* type; const char* subtype; };
    // A combination that cannot be built still yields a panner, a NullPanning, whose names are
    // "null" and "direct" whatever subtype was asked for. Each binaural row has two outputs;
    // diffuse also needs more than one input, so 1 x 2 gives the null panner where 2 x 2 gives the
    // IACC one.
    const Case cases[] = {
        { 1, 2, Pan::direct, typeid (BinauralPanningDirect), "binaural", "direct" },
        { 1, 3, Pan::direct, typeid (NullPanning), "null", "direct" },
        { 1, 2, Pan::early, typeid (BinauralPanningITD), "binaural", "early" },
        { 1, 2, Pan::diffuse, typeid (NullPanning), "null", "direct" },
        { 2, 2, Pan::diffuse, typeid (BinauralPanningIACC), "binaural", "diffuse" },
        { 3, 1, Pan::diffuse, typeid (NullPanning), "null", "direct" },
        { 1, 2, Pan::nearfield, typeid (BinauralPanningNearfield), "binaural", "nearfield" },
        { 1, 2, Pan::sphericalheadmodel, typeid (BinauralPanningSphericalHeadModel), "binaural", "sphericalheadmodel" },
        { 1, 2, Pan::snowmanmodel, typeid (BinauralPanningSnowmanModel), "binaural", "snowmanmodel" },
        { 1, 2, Pan::continuous, typeid (BinauralPanningContinuous), "binaural", "continuous" },
        { 1, 4, Pan::continuous, typeid (NullPanning), "null", "direct" },
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<Pan> pan (Pan::createPanner (c.inputs, c.outputs, Pan::binaural, c.subType));
        // typeid of a reference to a polymorphic class names the dynamic type. The named reference
        // keeps the pointer's dereference out of typeid, which would have to evaluate it.
        const Pan& built = *pan;
        EXPECT_EQ (typeid (built), c.expected)
            << c.inputs << " " << c.outputs << " " << Pan::subTypeToString (c.subType);
        EXPECT_EQ (pan->getTypeName(), c.type);
        EXPECT_EQ (pan->getSubTypeName(), c.subtype);
    }
    EXPECT_TRUE (Pan::isNumberOfSpeakersSupported (Pan::binaural, 2));
    EXPECT_FALSE (Pan::isNumberOfSpeakersSupported (Pan::binaural, 3));
}

//==============================================================================
bool deliver (Pan& pan, const std::string& line)
{
    // The result tells whether the panner took the message: false means that it was refused, as
    // for the word "fast" given as a time below.
    int origin = 0;
    return pan.processOscMessage (olv::OSCMessage::fromText (line), origin);
}

std::vector<std::string> stateLines (const Pan& pan)
{
    std::vector<std::string> lines;
    // Searching backwards from position 0 can match only at the start, so this drops the lines
    // that begin with "/dsp" and keeps those that merely contain it.
    for (const auto& line : pan.getState().flattened().toTextLines())
        if (line.rfind ("/dsp", 0) != 0)
            lines.push_back (line);
    return lines;
}

TEST (BinauralBase, ReceiverRows)
{
    std::unique_ptr<Pan> pan (Pan::createPanner (2, 2, Pan::binaural, Pan::direct));
    // The rows run in order on one panner. The two spellings of the interpolation time and mode
    // reach the same setting, so they carry different values to show that each one works. A
    // scaling of 300 is accepted but held at 200. The orientation row turns the head by 90 degrees
    // so that the yaw row has something to undo.
    const struct { const char* line; std::function<bool()> applied; } cases[] = {
        { "/itd/interpolation/time 20", [&] { return pan->getInterpolationTime() == 20.0f; } },
        { "/interpolation/time 15", [&] { return pan->getInterpolationTime() == 15.0f; } },
        { "/itd/interpolation/mode nearest", [&] { return pan->getDelayInterpolationMode() == olv::Delay::nearest; } },
        { "/interpolation/mode lagrange3", [&] { return pan->getDelayInterpolationMode() == olv::Delay::lagrange3; } },
        { "/itd/type woodworth", [&] { return pan->getItdType() == InterauralTimeDifference::woodworth; } },
        { "/itd/latencymode nolatency", [&] { return pan->getItdLatencyMode() == InterauralTimeDifference::nolatency; } },
        { "/itd/scaling 300", [&] { return pan->getItdScaling() == 200.0f; } },
        { "/crossfade/duration 12", [&] { return pan->getCrossfadeDuration() == 12.0f; } },
        { "/crossfade/type cosine", [&] { return pan->getCrossfadeType() == olv::Crossfade::cosine; } },
        { "/listener/orientation 0 0 0.7071068 0.7071068",
          [&] { return std::abs (pan->getListenerOrientation().z - 0.7071068f) < 1e-6f; } },
        { "/listener/yaw 0", [&] { return std::abs (pan->getListenerOrientation().w - 1.0f) < 1e-6f; } },
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE (deliver (*pan, c.line)) << c.line;
        EXPECT_TRUE (c.applied()) << c.line;
    }
    EXPECT_FALSE (deliver (*pan, "/itd/interpolation/time fast"));

    const auto lines = stateLines (*pan);
    // An ASSERT, because the loop at the end indexes these lines. Five of them describe the two
    // sources and nine the panner's settings.
    ASSERT_EQ (lines.size(), 14u);
    std::vector<std::string> heads;
    for (const auto& l : lines)
        heads.push_back (l.substr (0, l.find (' ')));
    const std::vector<std::string> order = { "/source/number", "/source/1/aed", "/source/2/aed", "/source/1/mute",
                                             "/source/2/mute", "/hrtf", "/itd/type", "/itd/scaling",
                                             "/itd/latencymode", "/interpolation/time", "/interpolation/mode",
                                             "/crossfade/duration", "/crossfade/type", "/listener/orientation" };
    EXPECT_EQ (heads, order);

    // The state restores another panner's settings (its "/hrtf" queues a load).
    std::unique_ptr<Pan> other (Pan::createPanner (2, 2, Pan::binaural, Pan::direct));
    // Kept in a variable so that the bundle lives as long as the loop that reads its elements.
    const olv::OSCBundle state = pan->getState().flattened();
    for (const auto& element : state.getElements())
    {
        int origin = 0;
        EXPECT_TRUE (other->processOscMessage (element.getMessage(), origin)) << element.getMessage().toText();
    }
    // Index 6 is "/itd/type". The lines before it are the five for the sources and "/hrtf", whose
    // load is only queued here and so is not compared.
    for (std::size_t k = 6; k < lines.size(); ++k)
        EXPECT_EQ (stateLines (*other)[k], lines[k]);
}
} // namespace
