/*
 * Compares the biquad, cascade and first-order filters with double-precision references,
 * closed-form responses and exact expected values. Random sections are built from poles inside the
 * unit circle, loaded into both the filter and its reference, and driven by the same noise or
 * sine. Other tests pin down the rules around the arithmetic: a0 is normalised to 1 on loading,
 * new sections pass the signal through, and each filter type has its own rule on whether loading
 * clears the state. The last part of the cascade tests loads and reads back sections as OSC
 * messages.
 */
#include "dsp/dsp/filters/BiquadIPP.h"
#include "dsp/dsp/filters/CascadeIPP.h"
#include "dsp/dsp/filters/FirstOrder.h"
#include "dsp/osc/OscBundle.h"
#include "dsp/osc/OscMessage.h"
#include "tests/olv/support/AllocationCounter.h"
#include "tests/olv/support/Measurements.h"
#include "tests/olv/support/ReferenceFilters.h"
#include "tests/olv/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using olv::BiquadCoefficients;

constexpr double kRelRmsTol = 1e-5; // single-precision recursion against double, 4096 samples

// Places a conjugate pole pair at radius r and angle theta, which gives a1 = -2 r cos(theta) and
// a2 = r * r. With r at most 0.9 the section is stable and rings out quickly. For r = 0.5 and
// cos(theta) = 0.5 the result is a1 = -0.5, a2 = 0.25. b0 stays between 0.5 and 1.5, so the
// section cannot be silent.
BiquadCoefficients randomStableSection (std::mt19937& rng)
{
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    std::uniform_real_distribution<double> radius (0.1, 0.9);
    const double r = radius (rng), theta = std::acos (u (rng));
    return BiquadCoefficients (float (1 + 0.5 * u (rng)), float (u (rng)), float (0.5 * u (rng)), 1.0f,
                               float (-2 * r * std::cos (theta)), float (r * r));
}

double relativeRmsError (const std::vector<float>& got, const std::vector<double>& want)
{
    double e = 0, s = 0;
    for (size_t i = 0; i < got.size(); ++i)
    {
        e += (got[i] - want[i]) * (got[i] - want[i]);
        s += want[i] * want[i];
    }
    return std::sqrt (e / s);
}

std::vector<double> toDoubles (const std::vector<float>& x) { return std::vector<double> (x.begin(), x.end()); }

TEST (IirFilters, CascadeMatchesDoubleReferenceOnNoise)
{
    std::mt19937 rng (77);
    for (unsigned n : { 1u, 2u, 4u, 7u })
    {
        olv::CascadeIPP cascade (n);
        olvtest::ReferenceCascade reference;
        olv::Vector<BiquadCoefficients*> list (n);
        for (unsigned i = 0; i < n; ++i)
        {
            BiquadCoefficients s = randomStableSection (rng);
            // Doubling all six values leaves the ratio of numerator to denominator, and so the
            // response, unchanged.
            s.set (s.b0 * 2, s.b1 * 2, s.b2 * 2, 2, s.a1 * 2, s.a2 * 2); // a0 = 2 is normalised away
            list.setSection (i, s);
            reference.addSection (olvtest::ReferenceBiquad (s.b0, s.b1, s.b2, s.a0, s.a1, s.a2));
        }
        ASSERT_TRUE (cascade.setSections (list));
        EXPECT_EQ (cascade.getSections()[0]->a0, 1.0);
        const std::vector<float> x = olvtest::noise (4096, 5 + n);
        std::vector<float> y (x.size());
        // In place, in uneven blocks.
        y = x;
        // Steps through block lengths 1, 4, 13, 40, 121, 364, 71 and so on. The remainder plus one
        // keeps b between 1 and 511, so the loop advances each time. at is moved by the old b
        // before b changes.
        for (size_t at = 0, b = 1; at < y.size(); at += b, b = b * 3 % 511 + 1)
            cascade.process (y.data() + at, y.data() + at, unsigned (std::min (b, y.size() - at)));
        EXPECT_LE (relativeRmsError (y, reference.process (toDoubles (x))), kRelRmsTol) << n << " sections";
    }

    std::mt19937 rng2 (3);
    const BiquadCoefficients s = randomStableSection (rng2);
    olv::BiquadIPP biquad;
    biquad.setCoefficients (s);
    olvtest::ReferenceBiquad ref (s.b0, s.b1, s.b2, s.a0, s.a1, s.a2);
    const std::vector<float> x = olvtest::noise (4096, 11);
    std::vector<float> y (x.size());
    // Created after y is allocated and read before the reference allocates its own vectors, so
    // that only process is counted.
    olvtest::AllocationCounter counter;
    biquad.process (y.data(), x.data(), unsigned (x.size()));
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_LE (relativeRmsError (y, ref.process (toDoubles (x))), kRelRmsTol);
}

TEST (IirFilters, GoertzelGainMatchesResponse)
{
    const double fs = 48000;
    std::mt19937 rng (19);
    olv::CascadeIPP cascade (3);
    olvtest::ReferenceCascade reference;
    for (unsigned i = 0; i < 3; ++i)
    {
        const BiquadCoefficients s = randomStableSection (rng);
        cascade.setSection (i, s);
        reference.addSection (olvtest::ReferenceBiquad (s.b0, s.b1, s.b2, s.a0, s.a1, s.a2));
    }
    for (double f : { 50.0, 440.0, 3000.0, 12000.0, 20000.0 })
    {
        const std::vector<float> x = olvtest::sine (f, fs, 16384);
        std::vector<float> y (x.size());
        // Drops the ringing of the previous tone, which would otherwise add to this measurement.
        cascade.clearState();
        cascade.process (y.data(), x.data(), unsigned (x.size()));
        const double measured = std::abs (olvtest::goertzelGain (y, x, f, fs, 4096));
        const double expected = std::abs (reference.response (olvtest::omegaOf (f, fs)));
        // The relative part dominates for ordinary gains, and the small absolute part keeps the
        // limit usable where the response is close to zero. An expected gain of 2 allows an error
        // of 0.00201.
        EXPECT_NEAR (measured, expected, 1e-3 * expected + 1e-5) << f << " Hz";
    }
}

TEST (IirFilters, BiquadRestartsFromSilence)
{
    olv::BiquadIPP f;
    const std::vector<float> x = olvtest::noise (64, 1);
    std::vector<float> y (64);
    f.process (y.data(), x.data(), 64);
    EXPECT_EQ (y, x);

    // The order is b0, b1, b2, a0, a1, a2. Dividing by a0 = 4 gives b0 = 0.5 and zeros elsewhere,
    // a pure gain that floats represent exactly, hence the exact comparison below.
    const float half[6] = { 2, 0, 0, 4, 0, 0 };
    f.setCoefficients (half);
    EXPECT_TRUE (f.isGainOnly());
    EXPECT_EQ (f.getCoefficients().a0, 1.0);
    f.process (y.data(), x.data(), 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (y[i], x[i] * 0.5f);

    // Run a recursive section, then load another: the impulse response starts from silence.
    const float rec[6] = { 1, 0, 0, 2, -1.0f, 0.5f }; // a0 = 2: loads 0.5, 0, 0, 1, -0.5, 0.25
    f.setCoefficients (rec);
    EXPECT_EQ (f.getCoefficients().a1, -0.5);
    f.process (y.data(), x.data(), 64);
    // The noise has left values in the delay line, and loading the same coefficients again must
    // still clear them. The response then begins 0.5, 0.25, 0, -0.0625.
    f.setCoefficients (rec);
    const std::vector<float> imp = olvtest::impulse (8);
    std::vector<float> h (8);
    f.process (h.data(), imp.data(), 8);
    olvtest::ReferenceBiquad r (1, 0, 0, 2, -1, 0.5);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (h[i], r.processSample (i == 0 ? 1 : 0), 1e-7) << i;

    // A gain-only section clears the delay line, so going back to the recursion starts from zero.
    f.process (y.data(), x.data(), 64);
    // Copying the filter onto itself must leave the delay line at zero, although 64 samples of
    // noise have just passed through the recursion.
    f.copyStateFrom (f);
    f.process (h.data(), imp.data(), 8);
    r.reset();
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (h[i], r.processSample (i == 0 ? 1 : 0), 1e-7) << "after copyStateFrom " << i;
}

TEST (IirFilters, CascadeCountsAndEmptyCascade)
{
    olv::CascadeIPP none (0);
    const std::vector<float> x = olvtest::noise (32, 2);
    std::vector<float> y (32);
    none.process (y.data(), x.data(), 32);
    EXPECT_EQ (y, x);
    // Growing from nothing adds identity sections, with six stored values each: 3 * 6 = 18.
    none.setNumSections (3);
    EXPECT_EQ (none.getNumCoefficients(), 18u);
    none.process (y.data(), x.data(), 32);
    EXPECT_EQ (y, x); // identity sections

    // setSection restarts every section; setNumSections keeps the kept values.
    olv::CascadeIPP c (2);
    c.setSection (1, BiquadCoefficients (1, 0, 0, 1, -0.9f, 0));
    c.setNumSections (3);
    EXPECT_FLOAT_EQ (float (c.getSections()[1]->a1), -0.9f);
    EXPECT_EQ (c.getSections()[2]->b0, 1.0);
    olv::Vector<BiquadCoefficients*> shorter (2u);
    // Two sections for a cascade of three are refused as a whole, and the values already loaded
    // stay in place.
    EXPECT_FALSE (c.setSections (shorter));
    EXPECT_FLOAT_EQ (float (c.getSections()[1]->a1), -0.9f);
}

TEST (IirFilters, CascadesAddress)
{
    // Builds messages with five numbers per section, a0 being left out. The first of each five
    // equals scale and the others are small: with scale 2, argument 0 is 2 and argument 9 is 2 *
    // 0.09 = 0.18.
    auto numbers = [] (int count, float scale) {
        olv::OSCMessage m ("/cascades");
        for (int i = 0; i < count; ++i)
            m.addFloat (scale * (i % 5 == 0 ? 1.0f : 0.01f * float (i)));
        return m;
    };
    // Nine numbers plus one more argument make the accepted count of ten, so this message and the
    // next can fail only on the kind or value of the last argument.
    olv::OSCMessage text = numbers (9, 1);
    text.addString ("x");
    olv::OSCMessage nan = numbers (9, 1);
    nan.addFloat (NAN);
    struct Case
    {
        const char* name;
        olv::OSCMessage message;
        bool handled;
    };
    const Case cases[] = {
        { "ten numbers", numbers (10, 2), true },
        { "fifteen numbers: the first two sections", numbers (15, 2), true },
        { "twelve numbers", numbers (12, 2), false },
        { "five numbers: fewer sections", numbers (5, 2), false },
        { "a text", text, false },
        { "not a number", nan, false },
        { "no argument", numbers (0, 2), false },
    };
    for (const auto& c : cases)
    {
        // A new cascade for each case starts with b0 = 1, so a refused message that had changed
        // something would show up as a different value.
        olv::CascadeIPP cascade (2);
        int origin = 0;
        EXPECT_EQ (cascade.processOscMessage (c.message, origin), c.handled) << c.name;
        EXPECT_EQ (cascade.getNumSections(), 2u) << c.name;
        EXPECT_EQ (cascade.getSections()[0]->b0, c.handled ? 2.0 : 1.0) << c.name;
        EXPECT_EQ (cascade.getSections()[1]->a0, 1.0) << c.name;
    }

    olv::CascadeIPP cascade (2);
    int origin = 0;
    ASSERT_TRUE (cascade.processOscMessage (numbers (10, 2), origin));
    // The state is a nested bundle followed by the section message, which holds 2 * 5 numbers in
    // the same layout that the cascade accepts as input.
    const olv::OSCBundle state = cascade.getState();
    ASSERT_EQ (state.size(), 2u);
    EXPECT_TRUE (state.getElements()[0].isBundle());
    const olv::OSCMessage& last = state.getElements()[1].getMessage();
    EXPECT_EQ (last.getAddressText(), "/cascades");
    ASSERT_EQ (last.getNumArguments(), 10u);
    EXPECT_FLOAT_EQ (last[0].getFloat(), 2.0f);
    EXPECT_FLOAT_EQ (last[9].getFloat(), 0.18f);
    const auto docs = cascade.getProcessorOscDocumentation().toTextLines (false);
    ASSERT_EQ (docs.size(), 1u);
}

TEST (IirFilters, FirstOrder)
{
    olv::FirstOrder f;
    // The order is b0, b1, a1, so this is the mean of the current and the previous input. The
    // second call starts with (7 + 5) / 2 = 6, which needs the 5 kept from the first call.
    const float average[3] = { 0.5f, 0.5f, 0.0f };
    f.setCoefficients (average);
    const float in[6] = { 1, 3, 5, 7, 9, 11 };
    float out[6];
    f.process (out, in, 3);
    f.process (out + 3, in + 3, 3);
    const float expected[6] = { 0.5f, 2, 4, 6, 8, 10 };
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR (out[i], expected[i], 1e-6) << i;

    // The state is kept across loads.
    const float leaky[3] = { 1.0f, 0.0f, -0.5f };
    f.setCoefficients (leaky);
    EXPECT_EQ (f.x1, 11.0f);
    // Needed because loading kept the state: the last output, 10, would otherwise raise h[0] from
    // 1 to 6.
    f.clearState();
    float h[8];
    const std::vector<float> imp = olvtest::impulse (8);
    f.process (h, imp.data(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (h[i], std::pow (0.5, i), 1e-7) << i;
    // After the impulse the last output is 0.5 to the power 7, not zero, so the check of y1 shows
    // that copying onto itself clears the state.
    f.copyStateFrom (f);
    EXPECT_EQ (f.x1, 0.0f);
    EXPECT_EQ (f.y1, 0.0f);
}

TEST (IirFilters, BlockEntryFollowsConnections)
{
    olv::BiquadIPP f;
    std::vector<float> in (16, 1.0f), out (16, 7.0f);
    float* outs[1] = { out.data() };
    float* ins[1] = { in.data() };
    // The first flag stands for the inlet and the second for the outlet. The value 7 in out
    // reveals whether anything was written.
    const short outletOff[2] = { 1, 0 };
    f.setConnections (outletOff);
    // The qualified name selects the entry of Filter that takes arrays of channel pointers,
    // without virtual dispatch.
    f.olv::Filter::process (outs, ins, 16);
    EXPECT_EQ (out[0], 7.0f); // nothing written
    const short inletOff[2] = { 0, 1 };
    f.setConnections (inletOff);
    f.olv::Filter::process (outs, ins, 16);
    // With the inlet off but the outlet on, the output must be overwritten with silence rather
    // than left alone.
    EXPECT_EQ (out, std::vector<float> (16, 0.0f));
    const short both[2] = { 1, 1 };
    f.setConnections (both);
    f.olv::Filter::process (outs, ins, 16);
    EXPECT_EQ (out, in);
}

} // namespace
