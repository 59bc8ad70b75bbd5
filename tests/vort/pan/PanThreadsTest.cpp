// A panner changed on one thread while another runs blocks through the
// processor driver (space/pan/Vbap2DPanning.h under the engine lock).

#include "space/pan/Vbap2DPanning.h"

#include "dsp/common/Exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using namespace Vort;

// Azimuth 0 lies on +y and positive angles turn towards +x, so 90 degrees at distance 2 gives (2,
// 0, 0); z stays 0.
olv::Point3 atAzimuth (double degrees, double distance = 1.0)
{
    const double a = degrees * M_PI / 180.0;
    return olv::Point3 ((float) (distance * std::sin (a)), (float) (distance * std::cos (a)), 0.0f);
}

// Spaces n points evenly over the full circle from offset; with n = 8 neighbours lie 45 degrees
// apart.
olv::Point3Array ring (double offset, unsigned n)
{
    olv::Point3Array r;
    for (unsigned k = 0; k < n; ++k)
        r.push_back (atAzimuth (offset + k * 360.0 / n));
    return r;
}

TEST (PanThreads, SettersAndBlocksOnTwoThreadsEndAsOnOne)
{
    constexpr unsigned numSources = 4, numSpeakers = 8, blockSize = 64, numBlocks = 10000;
    Vbap2DPanning pan (numSources, numSpeakers);
    pan.setSampleRateAndBufferSize (48000.0f, blockSize, true);
    pan.setInterpolationTime (1.0f);

    olv::Point3Array rejected = ring (0.0, numSpeakers);
    for (auto& p : rejected)
        p.y = std::fabs (p.y) + 0.5f; // every loudspeaker in front: the origin is outside

    // The audio thread only ever clears this flag, and the test reads it after join, so the
    // assertion itself stays on the main thread.
    std::atomic<bool> finite { true };
    std::thread audio ([&] {
        std::vector<std::vector<double>> ins (numSources, std::vector<double> (blockSize, 0.5));
        std::vector<std::vector<double>> outs (numSpeakers, std::vector<double> (blockSize));
        std::vector<double*> ip, op;
        for (auto& v : ins)
            ip.push_back (v.data());
        for (auto& v : outs)
            op.push_back (v.data());
        for (unsigned b = 0; b < numBlocks; ++b)
        {
            pan.processWithFlags (op.data(), ip.data(), blockSize, 0, 0, 0);
            for (const auto& o : outs)
                for (double v : o)
                    if (! std::isfinite (v))
                        finite = false;
        }
    });

    unsigned rejections = 0;
    for (unsigned step = 0; step < 400; ++step)
    {
        for (unsigned s = 0; s < numSources; ++s)
            pan.setSourcePosition (s, atAzimuth (step * 7.0 + s * 90.0, 2.0), step % 3 == 0, false);
        try
        {
            // Even steps pass the rejected layout, so 400 steps give exactly 200 exceptions, and
            // the last step, 399, ends on an accepted one.
            pan.setSpeakersPositions (step % 2 == 0 ? rejected : ring (step * 0.5, numSpeakers));
        }
        catch (const olv::Exception&)
        {
            ++rejections;
        }
        pan.setSourceSpread (step % numSources, (float) (step % 50));
    }
    // Set before join, so this layout change can also land between running blocks.
    pan.setSpeakersPositions (ring (10.0, numSpeakers));
    audio.join();

    EXPECT_TRUE (finite.load());
    EXPECT_EQ (rejections, 200u);
    EXPECT_TRUE (pan.isSetupValid());

    // The same final settings on one thread.
    Vbap2DPanning reference (numSources, numSpeakers);
    for (unsigned s = 0; s < numSources; ++s)
    {
        // Repeats the positions of the last step, 399. The spreads are read back from pan because
        // each source got its last one at a different step: source 0 at 396 (46), source 3 at 399
        // (49).
        reference.setSourcePosition (s, atAzimuth (399 * 7.0 + s * 90.0, 2.0), false, false);
        reference.setSourceSpread (s, pan.getSourceSpread (s));
    }
    reference.setSpeakersPositions (ring (10.0, numSpeakers));
    // The reference has run no blocks, so the two panners are compared by their target gains, not
    // by anything that depends on processing.
    const auto& got = pan.getTargetGains();
    const auto& expected = reference.getTargetGains();
    ASSERT_EQ (got.size(), expected.size());
    for (size_t k = 0; k < got.size(); ++k)
        EXPECT_FLOAT_EQ (got[k], expected[k]) << k;
}
} // namespace
