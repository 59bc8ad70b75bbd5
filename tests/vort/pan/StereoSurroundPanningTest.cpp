// Tests of the stereo, surround, recursive and subwoofer panners
// (space/pan/StereoMSPanning.h ... SubwoofersPanning.h, StereoLaws.h, SquareLaw.h).

#include "PanLawSupport.h"

#include "../../olv/support/Measurements.h"
#include "../../olv/support/ReferenceFilters.h"
#include "dsp/common/Exception.h"
#include "dsp/geometry/Angles.h"
#include "dsp/osc/OscMessage.h"
#include "space/geometry/Layouts.h"
#include "space/pan/RecursivePanning.h"
#include "space/pan/StereoABPanning.h"
#include "space/pan/StereoMSPanning.h"
#include "space/pan/StereoPanLaw.h"
#include "space/pan/StereoXYPanning.h"
#include "space/pan/SubwoofersPanning.h"
#include "space/pan/SurroundPanning.h"

#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <memory>
#include <string>

namespace
{
using namespace Vort;
using namespace pantest;

constexpr double kTol = 1e-5; // single-precision trigonometry on values near 1
// About 0.7071, the gain at which two equal outputs add up to unit power.
const double kHalf = std::sqrt (0.5);

//==============================================================================
// Closed forms typed in from the laws.
struct GainCase
{
    const char* name;
    // Makes a new panner that the caller owns, so each test starts from a fresh one and the static
    // table holds none.
    std::function<AmplitudePanning*()> make;
    olv::Point3 source;
    // One gain per output, in output order.
    std::vector<double> expected;
};

// Takes the law as a plain number so that the table can also ask for one beyond the named laws,
// such as 7. The caller owns the result.
AmplitudePanning* lawPanner (int law)
{
    auto* p = new StereoPanLaw (1, 2);
    p->setLawType (static_cast<StereoPanLaw::LawType> (law));
    return p;
}

// The pan position is 0 at the left loudspeaker (-30 degrees) and 0.5 straight behind (180). Going
// round the left side these are 150 degrees apart, and -90 is 60 of them along: 0.5 * 60 / 150 =
// 0.2.
const double q90 = 0.2; // pan position at -90 degrees
const GainCase gainCases[] = {
    { "ms_front", [] { return new StereoMSPanning (1, 2); }, { 0, 1, 0 }, { 1, 0 } },
    { "ms_origin", [] { return new StereoMSPanning (1, 2); }, { 0, 0, 0 }, { 0.5, 0 } },
    { "ms_left", [] { return new StereoMSPanning (1, 2); }, { -1, 0, 0 }, { 0.5, 0.5 } },
    { "ms_behind", [] { return new StereoMSPanning (1, 2); }, { 0, -2, 0 }, { 0, 0 } },
    { "xy_origin", [] { return new StereoXYPanning (1, 2); }, { 0, 0, 0 }, { 0.41421, 0.41421 } },
    { "xy_front", [] { return new StereoXYPanning (1, 2); }, { 0, 3, 0 }, { 0.41421 * (1 + kHalf), 0.41421 * (1 + kHalf) } },
    { "xy_right", [] { return new StereoXYPanning (1, 2); }, { 1, 0, 0 }, { 0.41421 * (1 - kHalf), 0.41421 * (1 + kHalf) } },
    { "law2_left_speaker", [] { return lawPanner (2); }, aed (-30, 0), { 1, 0 } },
    { "law2_front", [] { return lawPanner (2); }, aed (0, 0), { kHalf, kHalf } },
    { "law2_behind", [] { return lawPanner (2); }, aed (180, 0), { kHalf, kHalf } },
    { "law2_minus_90", [] { return lawPanner (2); }, aed (-90, 0), { std::sin ((1 - q90) * M_PI / 2), std::sin (q90 * M_PI / 2) } },
    { "law0_middle", [] { return lawPanner (0); }, aed (0, 0), { 0.5, 0.5 } },
    { "law1_middle", [] { return lawPanner (1); }, aed (0, 0), { std::pow (0.5, 0.75), std::pow (0.5, 0.75) } },
    { "law3_middle", [] { return lawPanner (3); }, aed (0, 0), { 0.5, 0.5 } },
    { "law4_middle", [] { return lawPanner (4); }, aed (0, 0), { 0.5946, 0.5946 } },
    { "law5_middle", [] { return lawPanner (5); }, aed (0, 0), { kHalf, kHalf } },
    { "law4_minus_90", [] { return lawPanner (4); }, aed (-90, 0), { std::pow (0.8, 0.75), std::pow (0.2, 0.75) } },
    { "law7_outside", [] { return lawPanner (7); }, aed (-90, 0), { 0.5, 0.5 } },
    { "surround3_front", [] { return new SurroundPanning (1, 3); }, aed (0, 0), { kHalf, kHalf, 0 } },
    { "surround3_behind", [] { return new SurroundPanning (1, 3); }, aed (180, 0), { 0, 0, 1 } },
    { "surround3_left_speaker", [] { return new SurroundPanning (1, 3); }, aed (-30, 0, 2), { 1, 0, 0 } },
    { "surround3_origin", [] { return new SurroundPanning (1, 3); }, { 0, 0, 0 }, { 0.5, 0.5, kHalf } },
    { "surround4_front", [] { return new SurroundPanning (1, 4); }, aed (0, 0), { 0, 1, 0, 0 } },
    { "surround4_right_speaker", [] { return new SurroundPanning (1, 4); }, aed (30, 0), { 0, 0, 1, 0 } },
    { "panr4_origin", [] { return new RecursivePanning (1, 4); }, { 0, 0, 0 }, { 0.5, 0.5, 0.5, 0.5 } },
    { "panr4_zenith", [] { return new RecursivePanning (1, 4); }, { 0, 0, 1 }, { 0.5, 0.5, 0.5, 0.5 } },
};

class StereoSurroundGains : public ::testing::TestWithParam<GainCase> {};

TEST_P (StereoSurroundGains, MatchTheClosedForm)
{
    const auto& c = GetParam();
    // Takes ownership of the panner the factory made.
    std::unique_ptr<AmplitudePanning> pan (c.make());
    const auto g = gainsAt (*pan, c.source);
    // Stops here on a mismatch, because the loop below indexes both lists with one counter.
    ASSERT_EQ (g.size(), c.expected.size());
    for (size_t k = 0; k < g.size(); ++k)
        EXPECT_NEAR (g[k], c.expected[k], 1e-4) << "output " << k;
}

// The row names become part of the test names, so they have to be unique and may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (StereoSurroundPanning, StereoSurroundGains, ::testing::ValuesIn (gainCases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (StereoSurroundPanning, FrontSourcesSoundWithoutBeingMoved)
{
    // Every source is computed at construction: the current gains (not only
    // the targets) of a source straight ahead are in place.
    std::unique_ptr<AmplitudePanning> panners[] = {
        std::make_unique<StereoMSPanning> (2, 2), std::make_unique<StereoXYPanning> (2, 2),
        std::make_unique<StereoPanLaw> (2, 2), std::make_unique<SurroundPanning> (2, 3),
        std::make_unique<RecursivePanning> (2, 8),
    };
    for (auto& pan : panners)
    {
        const auto n = pan->getNumOutputs();
        // Source 0 carries a constant 1 and source 1 is silent, so all the output power comes from
        // source 0.
        std::vector<float> in0 (64, 1.0f), in1 (64, 0.0f);
        std::vector<std::vector<float>> outs (n, std::vector<float> (64, 0.0f));
        float* ins[] = { in0.data(), in1.data() };
        std::vector<float*> o;
        for (auto& v : outs)
            o.push_back (v.data());
        pan->process (o.data(), ins, 64);
        double power = 0;
        // Only the first sample counts: a gain that was still gliding up from 0 would leave almost
        // nothing there.
        for (auto& v : outs)
            power += (double) v[0] * v[0];
        EXPECT_GT (power, 0.1) << n << " outputs";
    }
    StereoABPanning ab (1, 2);
    // A source straight ahead is 45 degrees off both microphone axes, so the gain is (cos 45 + 1)
    // * 0.44936, about 0.767.
    EXPECT_NEAR (ab.getVoice (0).gainLeft.getCurrentValue(), (kHalf + 1) * 0.44936, kTol);
    // The delay for a source in front, 1 ms, is the middle value; the impulse test below finds
    // 1.25 and 0.75 ms for a source at the far right.
    EXPECT_NEAR (ab.getVoice (0).delayLeft.getDelayMs(), 1.0, kTol);
}

TEST (StereoSurroundPanning, EnergyPerLawOverSweeps)
{
    // sumOfGains picks which sum must be 1: the plain sum for laws 0 and 3, the sum of squares for
    // the other rows. Laws 1 and 4 have no row because they keep neither: their two middle gains
    // of 0.5946 add up to 1.19, and their squares to 0.71.
    struct Row { const char* name; std::function<AmplitudePanning*()> make; bool sumOfGains; };
    const Row rows[] = {
        { "surround3", [] { return new SurroundPanning (1, 3); }, false },
        { "surround4", [] { return new SurroundPanning (1, 4); }, false },
        { "panr4", [] { return new RecursivePanning (1, 4); }, false },
        { "panr5", [] { return new RecursivePanning (1, 5); }, false },
        { "panr6", [] { return new RecursivePanning (1, 6); }, false },
        { "panr7", [] { return new RecursivePanning (1, 7); }, false },
        { "panr8", [] { return new RecursivePanning (1, 8); }, false },
        { "panr12", [] { return new RecursivePanning (1, 12); }, false },
        { "law2", [] { return lawPanner (2); }, false },
        { "law5", [] { return lawPanner (5); }, false },
        { "law0", [] { return lawPanner (0); }, true },
        { "law3", [] { return lawPanner (3); }, true },
    };
    for (const auto& row : rows)
    {
        std::unique_ptr<AmplitudePanning> pan (row.make());
        // Only the recursive panners are given a layout; the cast yields null for the others,
        // which keep the one they were built with.
        if (auto* r = dynamic_cast<RecursivePanning*> (pan.get()))
            r->setSpeakersPositions (defaultLayout (r->getNumOutputs()));
        // Three elevations, three distances and 144 azimuths make 1296 positions per row, so the
        // sum has to hold off the horizontal plane and inside the unit sphere as well.
        for (double el : { 0.0, 25.0, -60.0 })
            for (double dist : { 0.3, 1.0, 4.0 })
                for (double az = -180; az < 180; az += 2.5)
                {
                    const auto g = gainsAt (*pan, aed (az, el, dist));
                    ASSERT_NEAR (row.sumOfGains ? sum (g) : sumOfSquares (g), 1.0, 1e-5)
                        << row.name << " az " << az << " el " << el << " d " << dist;
                }
    }
}

TEST (StereoSurroundPanning, ContinuousLawsMoveSmoothly)
{
    const std::function<AmplitudePanning*()> makers[] = {
        [] { return new StereoMSPanning (1, 2); }, [] { return new StereoXYPanning (1, 2); },
        [] { return lawPanner (2); },              [] { return lawPanner (4); },
        [] { return new SurroundPanning (1, 4); }, [] { return new RecursivePanning (1, 7); },
        [] { return new RecursivePanning (1, 12); },
    };
    for (const auto& make : makers)
    {
        std::unique_ptr<AmplitudePanning> pan (make());
        // Applies to the recursive panners with 7 and 12 outputs; the rest keep the layout they
        // were built with.
        if (pan->getNumOutputs() > 4)
            pan->setSpeakersPositions (defaultLayout (pan->getNumOutputs()));
        // The surround law's two back corners are one azimuth (180 degrees):
        // its square position jumps there from one back corner to the other,
        // which only shows once the source is raised or inside 1 m. The
        // surround panner is swept on the horizontal unit circle.
        const bool surround = dynamic_cast<SurroundPanning*> (pan.get()) != nullptr;
        const double el = surround ? 0.0 : 10.0, dist = surround ? 1.0 : 0.9;
        // The sweep runs from -180 to 180 degrees, so its two ends are the same direction and the
        // seam behind the listener is covered.
        std::vector<float> previous = gainsAt (*pan, aed (-180, el, dist));
        for (int step = 1; step <= 36000; ++step)
        {
            const auto g = gainsAt (*pan, aed (-180 + step * 0.01, el, dist));
            // The bound applies to each output on its own. It allows steep slopes, yet a gain that
            // switches between two loudspeakers within 0.01 degrees goes well past it.
            for (size_t k = 0; k < g.size(); ++k)
                ASSERT_LE (std::fabs (g[k] - previous[k]), 0.1f)
                    << pan->getNumOutputs() << " outputs, step " << step << " output " << k;
            previous = g;
        }
    }
}

//==============================================================================
/** Runs every source on its loudspeaker: 1 there, 0 elsewhere. */
void expectOneOnEachLoudspeaker (RecursivePanning& pan, const olv::Point3Array& layout,
                                 const std::vector<unsigned>& outputs, const std::string& what)
{
    for (unsigned j : outputs)
    {
        // Twice as far away in the same direction, so the source is on the loudspeaker's line but
        // not at its position.
        const auto g = gainsAt (pan, layout[j] * 2.0f);
        for (unsigned k = 0; k < (unsigned) g.size(); ++k)
            EXPECT_NEAR (g[k], k == j ? 1.0 : 0.0, 1e-3) << what << ": source on " << j << ", output " << k;
    }
}

/** The layout turned clockwise; unturned, the layout itself. */
olv::Point3Array turned (const olv::Point3Array& layout, double degrees)
{
    // Returning the input as it is avoids the rounding of a trip through azimuth and back, and
    // keeps each point's own elevation and distance.
    if (degrees == 0.0)
        return layout;
    olv::Point3Array out (layout.size());
    // Rebuilds each point from its azimuth alone: the elevation becomes 0 and the distance the
    // default of aed.
    for (size_t k = 0; k < layout.size(); ++k)
        out[k] = aed (layout[k].getAzimuth() + degrees, 0);
    return out;
}

TEST (StereoSurroundPanning, RecursiveSourceOnALoudspeakerFeedsItAlone)
{
    // The 12-loudspeaker case is not part of this range, since its corners lie between
    // loudspeakers; the next test covers it. The turn by 15 degrees shows that the corners follow
    // the layout set and are not fixed angles.
    for (unsigned n = 4; n <= 8; ++n)
        for (double turn : { 0.0, 15.0 })
        {
            RecursivePanning pan (1, n);
            const olv::Point3Array layout = turned (defaultLayout (n), turn);
            pan.setSpeakersPositions (layout);
            std::vector<unsigned> all (n);
            for (unsigned k = 0; k < n; ++k)
                all[k] = k;
            // Every output is checked here; the list lets a caller choose just some of them.
            expectOneOnEachLoudspeaker (pan, layout, all, std::to_string (n) + " turned " + std::to_string (turn));
        }
}

TEST (StereoSurroundPanning, RecursiveTwelveCornersAreCircularMeans)
{
    // The corners lie between loudspeakers 11 and 0, 3 and 2, 5 and 6, 9 and
    // 8; a source at a corner feeds outputs 0, 4, 6 and 10 alone.
    for (double turn : { 0.0, 15.0 })
    {
        RecursivePanning pan (1, 12);
        const olv::Point3Array layout = turned (defaultLayout (12), turn);
        pan.setSpeakersPositions (layout);
        // Each corner is halfway between its two loudspeakers, and the mean has to be circular:
        // 330 and 0 degrees average to -15, whereas a plain mean would give 165.
        const double corners[] = { -15 + turn, 75 + turn, 165 + turn, 255 + turn };
        const unsigned outputs[] = { 0, 4, 6, 10 };
        for (int c = 0; c < 4; ++c)
        {
            // Adding 180 before the wrap and taking it off afterwards brings the difference into
            // -180 to 180. A corner reported as 345 for an expected -15 differs by 360, which
            // becomes 540, then 180, then 0.
            EXPECT_NEAR (olv::angles::wrap360 (pan.getCornerAzimuths()[c] - (float) corners[c] + 180.0f) - 180.0f,
                         0.0, 1e-3)
                << "corner " << c << " turned " << turn;
            // The source stands between two loudspeakers, yet only one output of the pair sounds:
            // the law treats a corner as a single output.
            const auto g = gainsAt (pan, aed (corners[c], 0));
            for (unsigned k = 0; k < 12; ++k)
                EXPECT_NEAR (g[k], k == outputs[c] ? 1.0 : 0.0, 1e-3) << "corner " << c << " output " << k;
        }
    }
}

TEST (StereoSurroundPanning, SurroundFollowsTheFrontLoudspeakers)
{
    SurroundPanning pan (1, 4);
    olv::Point3Array layout (4);
    // With four outputs the order is left, centre, right, surround, so the front corners come from
    // entries 0 and 2, moved here to -40 and 40 degrees.
    layout[0] = aed (-40, 0);
    layout[1] = aed (0, 0);
    layout[2] = aed (40, 0);
    layout[3] = aed (180, 0);
    pan.setSpeakersPositions (layout);
    EXPECT_NEAR (pan.getCornerAzimuths()[0], -40, 1e-4);
    EXPECT_NEAR (pan.getCornerAzimuths()[1], 40, 1e-4);
    // The source moves with the loudspeaker: at the new left corner it feeds the left output
    // alone.
    const auto g = gainsAt (pan, aed (-40, 0));
    EXPECT_NEAR (g[0], 1, kTol);
    EXPECT_EQ (pan.getOutletDescription (0), "L");
    EXPECT_EQ (pan.getOutletDescription (1), "C");
    EXPECT_EQ (pan.getOutletDescription (3), "S");
    // An index past the last output gives an empty text.
    EXPECT_EQ (pan.getOutletDescription (4), "");
    SurroundPanning three (1, 3);
    // With three outputs there is no centre, so R and S each move down by one index.
    EXPECT_EQ (three.getOutletDescription (1), "R");
    EXPECT_EQ (three.getOutletDescription (2), "S");
    StereoMSPanning ms (1, 2);
    EXPECT_EQ (ms.getOutletDescription (0), "mid");
    EXPECT_EQ (ms.getOutletDescription (1), "side");
    EXPECT_EQ (ms.getOutletDescription (2), "");
}

//==============================================================================
TEST (StereoSurroundPanning, LawNamesAndMessages)
{
    struct Row { const char* name; int law; };
    // Matching ignores case, takes "root" for sqrt and "cos/sin" for sin/cos, and does not need
    // the space before dB. The empty name falls back to law 2.
    const Row rows[] = { { "SIN/COS -6 DB", 0 }, { "sin -4.5 dB", 1 }, { "Sin/Cos (Constant Power)", 2 },
                         { "root -6dB", 3 },     { "SQRT -4.5DB", 4 }, { "root (constant power)", 5 },
                         { "cos/sin -3 dB", 2 }, { "", 2 } };
    for (const auto& row : rows)
        EXPECT_EQ (StereoPanLaw::lawFromString (row.name), row.law) << row.name;
    EXPECT_EQ (StereoPanLaw::lawToString (StereoPanLaw::sinCos4_5dB), "sin/cos -4.5 db");
    // A number outside the laws is given the name of law 2, the same fallback as for names.
    EXPECT_EQ (StereoPanLaw::lawToString (static_cast<StereoPanLaw::LawType> (9)), "sin/cos -3 db");

    StereoPanLaw pan (1, 2);
    int origin = 0;
    // The quotes keep the name, spaces included, together as one string argument.
    EXPECT_TRUE (pan.processOscMessage (olv::OSCMessage::fromText ("/law 'SQRT -6 DB'"), origin));
    EXPECT_EQ (pan.getLawType(), StereoPanLaw::sqrt6dB);
    // A middle gain of 0.5 instead of 0.7071 shows that the new law is applied to the gains and
    // not just stored.
    EXPECT_NEAR (gainsAt (pan, aed (0, 0))[0], 0.5, kTol);
    // An unknown name still counts as handled and sets the law back to sin/cos -3 dB; it does not
    // keep the law set before.
    EXPECT_TRUE (pan.processOscMessage (olv::OSCMessage::fromText ("/law nonsense"), origin));
    EXPECT_EQ (pan.getLawType(), StereoPanLaw::sinCos3dB);
    // The law is taken by name only; a number is refused.
    EXPECT_FALSE (pan.processOscMessage (olv::OSCMessage::fromText ("/law 3"), origin));
    // This panner refuses source messages, unlike the AB panner further down, while the general
    // /dsp/mute is handled.
    EXPECT_FALSE (pan.processOscMessage (olv::OSCMessage::fromText ("/source/1/aed 30 0 1"), origin));
    EXPECT_TRUE (pan.processOscMessage (olv::OSCMessage::fromText ("/dsp/mute 1"), origin));
    EXPECT_TRUE (pan.isMuted());

    const olv::OSCBundle state = pan.getState().flattened();
    const auto& elements = state.getElements();
    ASSERT_FALSE (elements.empty());
    // The law is the last message of the state, with its name as the only argument.
    const auto& last = elements.back().getMessage();
    EXPECT_EQ (last.getAddress().getText(), "/law");
    ASSERT_TRUE (last.hasSingleArgument ('s'));
    EXPECT_EQ (std::string (last[0].getString()), "sin/cos -3 db");
    // Started at 0, rfind can match only at the very beginning, so this asks that no address
    // starts with /source.
    for (const auto& e : elements)
        EXPECT_NE (e.getMessage().getAddress().getText().rfind ("/source", 0), 0u);
}

//==============================================================================
/** The phase delay (samples) and magnitude of an impulse response at a low
    frequency, where the allpass interpolation's phase delay equals its
    fractional delay to within (w / 2)^2. */
void delayAndGain (const std::vector<float>& h, double& delaySamples, double& gain)
{
    // 20 Hz in radians per sample at 44100 Hz.
    const double w = 2 * M_PI * 20.0 / 44100.0;
    std::complex<double> sum = 0;
    // Sums the Fourier transform of h at this one frequency. A pure delay of d samples and gain g
    // comes out as g times exp (-i w d).
    for (size_t n = 0; n < h.size(); ++n)
        sum += (double) h[n] * std::exp (std::complex<double> (0, -w * (double) n));
    // The phase is known only within half a turn, so delays are unambiguous up to 44100 / 40 =
    // 1102.5 samples, far above the values tested.
    delaySamples = -std::arg (sum) / w;
    gain = std::abs (sum);
}

TEST (StereoSurroundPanning, AbDelaysAndGainsByImpulse)
{
    StereoABPanning pan (1, 2);
    pan.setSourcePosition (0, { 1, 0, 0 }, true, false); // far right
    const unsigned n = 4096;
    std::vector<float> x (n, 0.0f), left (n), right (n);
    // A unit impulse, so each output is directly the impulse response of its channel.
    x[0] = 1.0f;
    float* ins[] = { x.data() };
    float* outs[] = { left.data(), right.data() };
    pan.process (outs, ins, n); // one long block, run in pieces
    double d = 0, g = 0;
    delayAndGain (left, d, g);
    // 1.25 ms at 44100 Hz: the source at the right is farther from the left microphone, which adds
    // 0.25 ms to the 1 ms of a frontal source.
    EXPECT_NEAR (d, 55.125, 0.01);
    // The right direction is 135 degrees from the left axis, whose cosine is -0.7071, which leaves
    // a gain of about 0.132.
    EXPECT_NEAR (g, (1 - kHalf) * 0.44936, 1e-4);
    delayAndGain (right, d, g);
    // 0.75 ms, as much below 1 ms as the left delay is above it.
    EXPECT_NEAR (d, 33.075, 0.01);
    EXPECT_NEAR (g, (1 + kHalf) * 0.44936, 1e-4);
}

TEST (StereoSurroundPanning, AbMuteAndInactiveSourcesAreSilent)
{
    // Once with the muted source as the only one, and once beside two others whose inputs are
    // silent.
    for (unsigned sources : { 1u, 3u })
    {
        StereoABPanning pan (sources, 2);
        int origin = 0;
        ASSERT_TRUE (pan.processOscMessage (olv::OSCMessage::fromText ("/source/1/mute 1"), origin));
        // Moving the source after muting it must not make it sound again. Source numbers in
        // messages start at 1, so this is input 0.
        ASSERT_TRUE (pan.processOscMessage (olv::OSCMessage::fromText ("/source/1/aed 40 0 1"), origin));
        std::vector<std::vector<float>> in (sources, std::vector<float> (256, 0.0f));
        in[0].assign (256, 1.0f);
        // The outputs start at 5, so silence is measured only if process overwrites them.
        std::vector<float> left (256, 5.0f), right (256, 5.0f);
        std::vector<float*> ins;
        for (auto& v : in)
            ins.push_back (v.data());
        float* outs[] = { left.data(), right.data() };
        pan.process (outs, ins.data(), 256);
        EXPECT_LT (olvtest::rms (left, 0, 256) + olvtest::rms (right, 0, 256), 1e-12) << sources;
        ASSERT_TRUE (pan.processOscMessage (olv::OSCMessage::fromText ("/source/1/mute 0"), origin));
        pan.process (outs, ins.data(), 256);
        // Leaves out the first half of the block, where the source is only starting to come back.
        EXPECT_GT (olvtest::rms (left, 128, 128), 0.1) << sources;
    }
    // Without sources the getters give the values last set.
    StereoABPanning none (0, 2);
    // With no source there is no voice to hold these settings, so the panner has to keep them
    // itself.
    none.setInterpolationTime (12.5f);
    none.setDelayInterpolationMode (olv::Delay::lagrange3);
    EXPECT_EQ (none.getInterpolationTime(), 12.5f);
    EXPECT_EQ (none.getDelayInterpolationMode(), olv::Delay::lagrange3);
    // NaN is refused with an exception.
    EXPECT_THROW (none.setInterpolationTime (std::nanf ("")), olv::Exception);
    StereoABPanning one (1, 2);
    EXPECT_EQ (one.getDelayInterpolationMode(), olv::Delay::allpass);
    EXPECT_EQ (one.getInterpolationTime(), 30.0f);
}

//==============================================================================
TEST (StereoSurroundPanning, SubwoofersLowPassTheSum)
{
    // RBJ cookbook low-pass, 125 Hz, Q 0.7, evaluated here.
    const double fs = 44100, f0 = 125, q = 0.7;
    const double w0 = 2 * M_PI * f0 / fs, alpha = std::sin (w0) / (2 * q), c = std::cos (w0);
    // The order is b0, b1, b2, a0, a1, a2, with a0 not divided out. The gain at 0 Hz is 1, since
    // both coefficient sums come to 2 - 2c.
    const olvtest::ReferenceBiquad reference ((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    // One frequency below the cutoff, one at it, where the magnitude equals q, 0.7, and one three
    // octaves above.
    for (double f : { 40.0, 125.0, 1000.0 })
    {
        SubwoofersPanning pan (2, 1);
        pan.setSourcePosition (0, aed (70, 0), false);
        const unsigned n = 44100;
        std::vector<float> a (n), b (n), y (n);
        // Both inputs carry the same sine at half amplitude, so their sum has amplitude 1.
        for (unsigned k = 0; k < n; ++k)
            a[k] = b[k] = (float) (0.5 * std::sin (2 * M_PI * f * k / fs));
        float* ins[] = { a.data(), b.data() };
        // 44100 is 86 blocks of 512 and a last one of 68, hence the minimum on the block length;
        // the filter has to carry its state across the borders.
        for (unsigned start = 0; start < n; start += 512)
        {
            float* in2[] = { ins[0] + start, ins[1] + start };
            float* out[] = { y.data() + start };
            pan.process (out, in2, std::min (512u, n - start));
        }
        const double expected = std::abs (reference.response (olvtest::omegaOf (f, fs)));
        std::vector<float> sine (n);
        // The gain is measured against the sum of the inputs; against one input alone it would
        // read twice as high.
        for (unsigned k = 0; k < n; ++k)
            sine[k] = a[k] + b[k];
        const double measured = std::abs (olvtest::goertzelGain (y, sine, f, fs, 22050));
        // The tolerance is 0.2 percent, but not below 1e-4. The floor takes effect at 1000 Hz,
        // where the expected gain is only about 0.016.
        EXPECT_NEAR (measured, expected, 2e-3 * std::max (expected, 0.05)) << f << " Hz";
    }
}

TEST (StereoSurroundPanning, SubwoofersPanTheirFeedsWithVbap)
{
    SubwoofersPanning pan (1, 4);
    olv::Point3Array layout (4);
    for (unsigned k = 0; k < 4; ++k)
        layout[k] = aed (-45 + 90.0 * k, 0);
    pan.setSpeakersPositions (layout);
    pan.setSourcePosition (0, aed (-45, 0), true, false);
    // The inner panner holds the gains; with a single source the first four entries are its gains
    // to the four subwoofers.
    const auto& rows = pan.getSubwooferPanner().getTargetGains();
    // The source is in the direction of loudspeaker 0, so that one takes everything.
    EXPECT_NEAR (rows[0], 1.0f, kTol);
    EXPECT_NEAR (rows[1] + rows[2] + rows[3], 0.0f, kTol);
    // An infinite time throws, whereas a finite one that is too long, such as 500, is cut to 200.
    EXPECT_THROW (pan.setInterpolationTime (INFINITY), olv::Exception);
    pan.setInterpolationTime (500);
    EXPECT_EQ (pan.getInterpolationTime(), 200.0f);
}
} // namespace
