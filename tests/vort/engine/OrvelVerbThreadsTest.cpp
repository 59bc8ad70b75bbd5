// Every setter, clearing, the loudspeaker layout, completing transitions and
// reading the state on one thread while another renders through the block driver
// (space/reverb/OrvelVerb.h: the pending-change hand-over and the engine lock).

#include "space/reverb/OrvelVerb.h"

#include "space/geometry/Layouts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using Vort::OrvelVerb;

olv::Point3 atAzimuth (double degrees, double distance)
{
    const double a = degrees * M_PI / 180.0;
    return olv::Point3 ((float) (distance * std::sin (a)), (float) (distance * std::cos (a)), 0.0f);
}

TEST (OrvelVerbThreads, SettersClearAndLayoutWhileBlocksRun)
{
    constexpr unsigned numSources = 2, numSpeakers = 4, n = 64;
    OrvelVerb engine (8);
    engine.configure (44100.0f, n, numSources, numSpeakers);

    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        std::vector<std::vector<double>> in (numSources, std::vector<double> (n, 0.1)),
            out (numSpeakers, std::vector<double> (n));
        std::vector<double*> ip, op;
        for (auto& c : in)
            ip.push_back (c.data());
        for (auto& c : out)
            op.push_back (c.data());
        while (! stop.load())
        {
            engine.processWithFlags (op.data(), ip.data(), n, 0, 0, 0);
            for (auto& c : out)
                for (double v : c)
                    if (! std::isfinite (v))
                        finite = false;
            ++blocks;
        }
    });

    const olv::Point3Array square = Vort::defaultLayout (numSpeakers);
    olv::Point3Array turned = square;
    for (auto& p : turned)
        p = atAzimuth (p.getAzimuth() + 10.0, 1.0);

    // Until both sides have done enough: the setters' rounds and the blocks interleave.
    for (int i = 0; i < 600 || blocks.load() < 400; ++i)
    {
        const float f = (float) (i % 10);
        engine.setSourcePosition ((unsigned) i % numSources, atAzimuth (i * 13.0, 0.5 + f));
        engine.setDirectFilterParameters (olv::HLShelfParameters (-f, 1, 0, -1, 200, 6000));
        engine.setRoomFilterParameters (olv::HLShelfParameters (-1, f * 0.1f, 0, 0, 300, 5000));
        engine.setEarlyFilterParameters (olv::HLShelfParameters (-f, 0, 0, 0, 250, 4000));
        engine.setClusterFilterParameters (olv::HLShelfParameters (-f, 0, 0, 0, 250, 4000));
        engine.setEarlyStart (10.0f + f);
        engine.setEarlyEnd (40.0f + 5.0f * f);
        engine.setEarlyDistribution (0.3f + 0.05f * f);
        engine.setEarlyWidth (3.0f * f);
        engine.setEarlyShape (0.1f * f);
        engine.setClusterStart (45.0f + f);
        engine.setClusterEnd (110.0f + 10.0f * f);
        engine.setClusterDistribution (0.4f + 0.02f * f);
        engine.setReverbStart (90.0f + 10.0f * f);
        engine.setModalDensity (0.5f + 0.1f * f);
        engine.setReverbParameters (Vort::Reverb::DecayParameters (0.5f + f, 1, 1, 0.5f, 250, 8000), -f);
        engine.setReverbGain (-f);
        engine.setAirAbsorption (i % 2 == 0);
        engine.setAirCutoff (3000.0f + 500.0f * f);
        engine.setInfinite (i % 7 == 0);
        if (i % 10 == 0)
            engine.clear();
        if (i % 15 == 0)
            engine.setSpeakersPositions (i % 30 == 0 ? turned : square);
        if (i % 25 == 0)
            engine.completeTransitions();
        // The record answers at once.
        EXPECT_EQ (engine.getParameters().reverbGain, -f);
        // The state, whose /dsp part holds the mute and bypass flags the
        // driver writes every block, is read while blocks run.
        if (i % 5 == 0)
        {
            EXPECT_GT (engine.getState().size(), 0u);
        }
        if (i % 20 == 0)
            std::this_thread::yield();
    }
    stop = true;
    audio.join();
    EXPECT_TRUE (finite.load());
}

} // namespace
