// Blocks whose OSC delivery moves sources allocate nothing, in the HOA and
// NFC-HOA encoders; the high-pass designs queued from such blocks end up as
// a main-thread design would.

#include "dsp/filterdesign/DigitalFilterDesigner.h"
#include "dsp/osc/OscBundle.h"
#include "dsp/osc/OscMessage.h"
#include "space/pan/NfcHoaPanning.h"
#include "space/pan/Pan.h"
#include "tests/olv/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Vort;

// Owns the sample buffers and the arrays of channel pointers that the processor takes. The
// constructor makes all the allocations, so run adds none of its own to a count. The pointers
// refer to the inner vectors, so these must not be resized, and a copy of a Host would still point
// into the original.
struct Host
{
    Host (unsigned inputs, unsigned outputs, unsigned n)
        : in (inputs, std::vector<double> (n, 0.25)), out (outputs, std::vector<double> (n, 0.0)), blockLength (n)
    {
        for (auto& c : in)
            inPointers.push_back (c.data());
        for (auto& c : out)
            outPointers.push_back (c.data());
    }
    void run (olv::AudioProcessorBase& p) { p.processWithFlags (outPointers.data(), inPointers.data(), blockLength, 0, 0, 0); }

    std::vector<std::vector<double>> in, out;
    std::vector<double*> inPointers, outPointers;
    unsigned blockLength;
};

/** A bundle moving source 1 (and 2) to an azimuth and distance. */
olv::OSCBundle moves (int block)
{
    olv::OSCBundle bundle;
    // Goes from 0.25 to 2.2 over 40 blocks and then starts again, while source 2 moves the other
    // way, from 2.25 down to 0.3.
    const float distance = 0.25f + 0.05f * (float) (block % 40);
    bundle.addMessage (olv::OSCMessage::fromText ("/source/1/aed " + std::to_string (block * 7) + " 10 "
                                                  + std::to_string (distance)));
    bundle.addMessage (olv::OSCMessage::fromText ("/source/2/aed " + std::to_string (-block * 5) + " -20 "
                                                  + std::to_string (2.5f - distance)));
    return bundle;
}

void runMovingBlocks (Pan& pan, int numBlocks)
{
    pan.setSampleRateAndBufferSize (44100.0f, 64, true);
    Host host (pan.getNumInputs(), pan.getNumOutputs(), 64);
    host.run (pan); // first block: settles the automute state
    // The first delivery in a process builds the OSC layer's tables.
    pan.postToPendingBundle (moves (0));
    host.run (pan);
    for (int b = 0; b < numBlocks; ++b)
    {
        // Building the bundle allocates, so it is posted before the counter exists. Only the
        // processing of the block is measured.
        pan.postToPendingBundle (moves (b));
        olvtest::AllocationCounter counter;
        host.run (pan);
        // A failure here returns from this helper only; the calling test goes on.
        ASSERT_EQ (counter.count(), 0u) << "block " << b;
    }
    // Source 1 is sent to an elevation of 10 degrees, so its height is positive once a bundle has
    // been applied.
    EXPECT_EQ (pan.getSourcePositions()[0].z > 0.0f, true); // the moves arrived
}

TEST (AmbisonicPanning, BlocksMovingSourcesAllocateNothing)
{
    // 16 channels are order 3 in single precision, and 484 are order 21, which runs in double
    // precision.
    for (unsigned outputs : { 16u, 484u })
    {
        std::unique_ptr<Pan> p (Pan::createPanner (2, outputs, Pan::hoa3d, Pan::direct));
        runMovingBlocks (*p, 60);
    }
}

TEST (NfcHoaPanning, BlocksMovingSourcesAllocateNothingAndQueueTheHighPassDesigns)
{
    std::unique_ptr<Pan> p (Pan::createPanner (2, 16, Pan::nfchoa3d, Pan::direct));
    // Switched on before the moving blocks, so that the stages are active while the sources change
    // distance.
    p->setNfcStagesActive (true);
    runMovingBlocks (*p, 60);

    auto& nfc = dynamic_cast<NFCHOAPanning&> (*p);
    // Waits for at most 2000 * 5 ms = 10 s, so a design that never finishes fails the check below
    // instead of hanging the test.
    for (int k = 0; k < 2000 && nfc.isDesignPending(); ++k)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    ASSERT_FALSE (nfc.isDesignPending());

    // A few quiet blocks let the cascades take what was published.
    Host host (2, 16, 64);
    for (int b = 0; b < 40; ++b)
        host.run (*p);

    for (unsigned s = 0; s < 2; ++s)
    {
        const float radius = nfc.getSource (s).getHighPassBank().getHighPass (1).getRadius();
        const float expectedRadius = std::sqrt (p->getSourcePositions()[s].x * p->getSourcePositions()[s].x
                                                + p->getSourcePositions()[s].y * p->getSourcePositions()[s].y
                                                + p->getSourcePositions()[s].z * p->getSourcePositions()[s].z);
        // The radius follows the distance of the source but does not go below 0.2. The last bundle
        // was number 59, and 59 % 40 = 19 gives 0.25 + 0.95 = 1.2 for source 1 and 2.5 - 1.2 = 1.3
        // for source 2.
        EXPECT_NEAR (radius, std::max (expectedRadius, 0.2f), 1e-6);
        for (unsigned n = 1; n <= 3; ++n)
        {
            const auto& hp = nfc.getSource (s).getHighPassBank().getHighPass (n);
            // Designed here on the test's own thread, from the radius the filter reports, so that
            // both designs start from the same input. The 3 is the order that 16 channels hold.
            const auto reference = olv::DigitalFilterDesigner::design (
                (int) n, NFCHOAHighPass::cutoffFrequency (n, 3, hp.getRadius()), 0, 0, 0, 44100.0f, "highpass",
                "butterworth");
            const auto& active = hp.getFilter().getActiveOrIncomingFilter().getSections();
            ASSERT_EQ (active.size(), reference.size());
            for (unsigned k = 0; k < reference.size(); ++k)
            {
                // Both sides are rounded to float before the exact comparison, so differences
                // below single precision do not count.
                EXPECT_EQ ((float) active[k]->b0, (float) reference[k]->b0) << s << " " << n << " " << k;
                EXPECT_EQ ((float) active[k]->b1, (float) reference[k]->b1);
                EXPECT_EQ ((float) active[k]->a1, (float) reference[k]->a1);
                EXPECT_EQ ((float) active[k]->a2, (float) reference[k]->a2);
            }
        }
    }
}
} // namespace
