// The panners of the amplitude, stereo, surround, recursive and subwoofer
// families through the factory and the receiver: every one but the pan law
// answers the panner addresses, and none allocates while its sources move
// and its blocks run.

#include "../../olv/support/AllocationCounter.h"
#include "dsp/common/Exception.h"
#include "dsp/geometry/Angles.h"
#include "dsp/osc/OscMessage.h"
#include "space/geometry/Layouts.h"
#include "space/pan/DbapPanning2D.h"
#include "space/pan/RecursivePanning.h"
#include "space/pan/StereoABPanning.h"
#include "space/pan/SurroundPanning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Vort;

// Builds panners through `Pan::createPanner` and drives them with messages, setter calls and
// sample blocks, reading results back from the panner. The parameterised tests take their rows
// from `families`, and `build` gives each row two sources and a layout with as many points as it
// has outputs. The tests at the end send messages specific to one kind and cast to the concrete
// class to read what was stored. Messages count sources from 1, while the methods count from 0.
struct Family
{
    // Becomes the suffix of the test name, so it must be unique and made of letters, digits or
    // underscores. That is why the two rows of type `Pan::subwoofers` carry different names.
    const char* name;
    Pan::Type type;
    unsigned numOutputs;
};

const Family families[] = {
    { "vbap", Pan::vbap, 6 },       { "vbip", Pan::vbip, 6 },   { "dbap", Pan::dbap, 5 },
    { "dbap3d", Pan::dbap3d, 6 },   { "vdbap", Pan::vdbap, 6 }, { "spcap", Pan::spcap, 5 },
    { "knn", Pan::knn, 6 },         { "xy", Pan::xy, 2 },       { "ms", Pan::ms, 2 },
    { "ab", Pan::ab, 2 },           { "stereopan", Pan::stereopan, 2 }, { "surround", Pan::surround, 4 },
    { "panr", Pan::panr, 12 },      { "subwoofers", Pan::subwoofers, 3 }, { "subwoofer", Pan::subwoofers, 1 },
};

/** A layout every family accepts: the octahedron for six outputs (the 3-D
    kinds), the default layout otherwise. */
olv::Point3Array layoutFor (unsigned n)
{
    // The layout is chosen by the output count alone, so a new row with six outputs gets the
    // octahedron whatever its type.
    if (n != 6)
        return defaultLayout (n);
    olv::Point3Array a (6);
    const float axes[6][3] = { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 } };
    for (unsigned k = 0; k < 6; ++k)
        a[k] = { axes[k][0], axes[k][1], axes[k][2] };
    return a;
}

std::unique_ptr<Pan> build (const Family& f, unsigned sources)
{
    // The factory returns a raw pointer; the `unique_ptr` takes ownership at once.
    std::unique_ptr<Pan> pan (Pan::createPanner (sources, f.numOutputs, f.type, Pan::direct));
    pan->setSpeakersPositions (layoutFor (f.numOutputs));
    return pan;
}

class PanFamilies : public ::testing::TestWithParam<Family> {};

TEST_P (PanFamilies, ReceiverMovesSourcesExceptOnThePanLaw)
{
    const Family& f = GetParam();
    auto pan = build (f, 2);
    ASSERT_EQ (pan->getType(), f.type);
    int origin = 0;
    // Source 2 in the address is index 1 below: azimuth 30 degrees, elevation 10 degrees, distance
    // 2.
    const bool handled = pan->processOscMessage (olv::OSCMessage::fromText ("/source/2/aed 30 10 2"), origin);
    const olv::Point3& p = pan->getSourcePositions()[1];
    // The pan law leaves the message unhandled, and its source must still be at the start
    // position, straight ahead on +y.
    if (f.type == Pan::stereopan)
    {
        EXPECT_FALSE (handled);
        EXPECT_EQ (p, olv::Point3::unitY());
        return;
    }
    EXPECT_TRUE (handled);
    EXPECT_NEAR (p.getAzimuth(), 30.0f, 1e-3f);
    EXPECT_NEAR (p.getDistance(), 2.0f, 1e-5f);
    // Naming the count the panner already has is accepted as handled, without changing anything.
    EXPECT_TRUE (pan->processOscMessage (olv::OSCMessage::fromText ("/source/number 2"), origin));
}

TEST_P (PanFamilies, MovingSourcesAndBlocksAllocateNothing)
{
    const Family& f = GetParam();
    auto pan = build (f, 2);
    const unsigned n = f.numOutputs, block = 1000; // longer than the 512-sample block size
    // The outer vectors are filled before the data pointers are taken and are not resized
    // afterwards, so `ins` and `outs` stay valid for the whole test.
    std::vector<std::vector<float>> in (2, std::vector<float> (block, 0.25f)), out (n, std::vector<float> (block));
    std::vector<float*> ins, outs;
    for (auto& v : in)
        ins.push_back (v.data());
    for (auto& v : out)
        outs.push_back (v.data());
    // This first move, block and message run before the counter exists, which keeps one-time
    // set-up allocations out of the count. The message is also parsed here, so the loop measures
    // its handling and not its construction.
    pan->setSourcePosition (0, { 0.5f, 0.5f, 0.2f }, false);
    pan->process (outs.data(), ins.data(), block);
    int origin = 0;
    const auto message = olv::OSCMessage::fromText ("/source/1/aed 10 5 1.5");
    pan->processOscMessage (message, origin);

    olvtest::AllocationCounter counter;
    for (int step = 0; step < 50; ++step)
    {
        const float a = 0.13f * (float) step;
        pan->setSourcePosition (0, { std::sin (a), std::cos (a), 0.1f * std::sin (3 * a) }, false);
        // The third argument alternates from step to step, so both of its settings run under the
        // counter.
        pan->setSourcePosition (1, { 2 * std::cos (a), -std::sin (a), 0.0f }, step % 2 == 0, false);
        // The cast and `%` bind before the addition, so the count cycles through 1, 2, 3, 4: step
        // 3 gives 4 and step 4 gives 1 again.
        pan->setSourceNeighbourCount (1, 1 + (unsigned) step % 4);
        // Puts source index 0 back at azimuth 10, so it jumps twice in each step. The result is
        // ignored because the pan law does not handle the address.
        pan->processOscMessage (message, origin);
        pan->process (outs.data(), ins.data(), block);
        pan->processAccumulate (outs.data(), ins.data(), 64);
    }
    // The count is read before the output check, so the assertions below cannot add to it.
    EXPECT_EQ (counter.count(), 0u);
    for (auto& v : out)
        for (float s : v)
            ASSERT_TRUE (std::isfinite (s));
}

INSTANTIATE_TEST_SUITE_P (PanFamilyRows, PanFamilies, ::testing::ValuesIn (families),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (PanFamilyRows, ReceiverSpreadsDbapSources)
{
    std::unique_ptr<Pan> pan (Pan::createPanner (2, 4, Pan::dbap, Pan::direct));
    int origin = 0;
    ASSERT_TRUE (pan->processOscMessage (olv::OSCMessage::fromText ("/source/1/spread 50"), origin));
    // The percentage is divided by 100 and held at 1: 50 gives a blur of 0.5, and 250 gives 1.0
    // rather than 2.5.
    ASSERT_TRUE (pan->processOscMessage (olv::OSCMessage::fromText ("/source/2/spread 250"), origin));
    // A cast to a reference throws if the factory built another class, so a wrong type fails the
    // test here.
    auto& dbap = dynamic_cast<DbapPanning2D&> (*pan);
    EXPECT_FLOAT_EQ (dbap.getSourceBlur (0), 0.5f);
    EXPECT_FLOAT_EQ (dbap.getSourceBlur (1), 1.0f);
    olv::OSCMessage notFinite ("/source/1/spread");
    notFinite.addFloat (std::nanf (""));
    // A value that is not a number must throw before anything is stored; the 0.5 set earlier has
    // to survive.
    EXPECT_THROW (pan->processOscMessage (notFinite, origin), olv::Exception);
    EXPECT_FLOAT_EQ (dbap.getSourceBlur (0), 0.5f);
}

TEST (PanFamilyRows, ReceiverMutesAbSources)
{
    std::unique_ptr<Pan> pan (Pan::createPanner (2, 2, Pan::ab, Pan::direct));
    int origin = 0;
    ASSERT_TRUE (pan->processOscMessage (olv::OSCMessage::fromText ("/source/1/mute 1"), origin));
    EXPECT_TRUE (pan->isSourceMuted (0));
    EXPECT_FALSE (pan->isSourceMuted (1));
    // Only the muted source carries a signal and the other is all zeros, so any output could come
    // only from the muted one. The mute precedes the first block, so not even its first samples
    // may fade out audibly.
    std::vector<float> a (128, 1.0f), b (128, 0.0f), l (128), r (128);
    float* ins[] = { a.data(), b.data() };
    float* outs[] = { l.data(), r.data() };
    pan->process (outs, ins, 128);
    for (unsigned k = 0; k < 128; ++k)
        ASSERT_LT (std::fabs (l[k]) + std::fabs (r[k]), 1e-12f);
}

TEST (PanFamilyRows, ReceiverSetsSurroundAndRecursiveCorners)
{
    int origin = 0;
    std::unique_ptr<Pan> surround (Pan::createPanner (1, 4, Pan::surround, Pan::direct));
    ASSERT_TRUE (surround->processOscMessage (olv::OSCMessage::fromText ("/speakers/aed -40 0 1 0 0 1 40 0 1 180 0 1"),
                                              origin));
    // The corners skip the second point, the centre at 0 degrees: corner 0 comes from the first
    // point and corner 1 from the third.
    const float* corners = dynamic_cast<SurroundPanning&> (*surround).getCornerAzimuths();
    EXPECT_NEAR (corners[0], -40.0f, 1e-3f);
    EXPECT_NEAR (corners[1], 40.0f, 1e-3f);

    std::unique_ptr<Pan> panr (Pan::createPanner (1, 5, Pan::panr, Pan::direct));
    ASSERT_TRUE (panr->processOscMessage (
        olv::OSCMessage::fromText ("/speakers/aed -20 0 1 0 0 1 20 0 1 100 0 1 -100 0 1"), origin));
    corners = dynamic_cast<RecursivePanning&> (*panr).getCornerAzimuths();
    const float expected[] = { -20, 20, 100, -100 };
    // Compares angles modulo a full turn. A corner reported as 260 for an expected -100 gives 260
    // + 100 + 180 = 540, which wraps to 180 and leaves a difference of 0.
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR (olv::angles::wrap360 (corners[c] - expected[c] + 180.0f) - 180.0f, 0.0f, 1e-3f) << c;
}
} // namespace
