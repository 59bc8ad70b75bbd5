// The NFC-HOA encoder driven on three threads: blocks on one, OSC moves that
// queue high-pass designs and main-thread settings on another, the design
// thread in between. Also run in the ThreadSanitizer tree.

#include "dsp/osc/OscBundle.h"
#include "dsp/osc/OscMessage.h"
#include "space/pan/NfcHoaPanning.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Vort;

TEST (NfcHoaPanning, BlocksOscMovesAndDesignsOnThreeThreads)
{
    constexpr unsigned numSources = 2, numChannels = 9, blockSize = 64;
    NFCHOAPanning3D pan (numSources, numChannels);
    pan.setSampleRateAndBufferSize (44100.0f, blockSize, true);
    pan.setNfcStagesActive (true);

    // The pointers collected below point into these vectors, so none of them may be resized while
    // the audio thread runs.
    std::vector<std::vector<double>> in (numSources, std::vector<double> (blockSize, 0.1));
    std::vector<std::vector<double>> out (numChannels, std::vector<double> (blockSize, 0.0));
    std::vector<double*> inPointers, outPointers;
    for (auto& c : in)
        inPointers.push_back (c.data());
    for (auto& c : out)
        outPointers.push_back (c.data());

    // Both flags are shared between the threads, hence atomic. The samples in out are not: the
    // audio thread alone writes and checks them.
    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::thread audio ([&] {
        while (! stop.load())
        {
            pan.processWithFlags (outPointers.data(), inPointers.data(), blockSize, 0, 0, 0);
            for (const auto& c : out)
                for (double v : c)
                    if (! std::isfinite (v))
                        finite.store (false);
        }
    });

    for (int k = 0; k < 200; ++k)
    {
        olv::OSCBundle bundle;
        // Source 1 moves from 0.3 m to 0.79 m in each run of 50 steps, source 2 from 1.2 m down to
        // 0.71 m, so the radii keep changing and new designs are needed.
        bundle.addMessage (olv::OSCMessage::fromText ("/source/1/aed " + std::to_string (k * 3) + " 0 "
                                                      + std::to_string (0.3 + 0.01 * (k % 50))));
        bundle.addMessage (olv::OSCMessage::fromText ("/source/2/aed " + std::to_string (-k * 3) + " 5 "
                                                      + std::to_string (1.2 - 0.01 * (k % 50))));
        pan.postToPendingBundle (bundle);
        // Both settings change last at k = 180, which leaves the radius at 1.5 and the stages
        // active.
        if (k % 20 == 0)
            pan.setNfcReferenceRadius (k % 40 == 0 ? 1.0f : 1.5f);
        if (k % 30 == 0)
            pan.setNfcStagesActive (k % 60 == 0);
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }
    // Waits at most 2000 * 5 ms = 10 s, so a design that never finishes fails the check below
    // instead of hanging. Blocks go on running meanwhile and for 20 ms more, so the last moves can
    // still take effect.
    for (int k = 0; k < 2000 && pan.isDesignPending(); ++k)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    stop.store (true);
    // After the join no block runs, so the panner's state can be read without a race.
    audio.join();

    EXPECT_TRUE (finite.load());
    EXPECT_FALSE (pan.isDesignPending());
    // The newest radius of every high-pass is the source's last distance.
    for (unsigned s = 0; s < numSources; ++s)
    {
        const auto& p = pan.getSourcePositions()[s];
        const float d = std::sqrt (p.x * p.x + p.y * p.y + p.z * p.z);
        // The last step, k = 199, leaves distances of 0.79 and 0.71 m, both above the 0.2 m floor,
        // so radius and distance must agree.
        EXPECT_NEAR (pan.getSource (s).getHighPassBank().getHighPass (2).getRadius(), d, 1e-6);
    }
}
} // namespace
