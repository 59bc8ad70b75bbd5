// Blocks whose OSC delivery moves sources allocate nothing, in every binaural
// panner; neither do moves set between blocks.

#include "dsp/osc/OscBundle.h"
#include "dsp/osc/OscMessage.h"
#include "space/pan/Pan.h"
#include "tests/olv/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Vort;

// Owns the two-channel output and the constant 0.25 input, all sized at construction, so run()
// hands over existing pointers and adds no allocation to a count. The pointer tables refer to this
// object's own vectors; a copied Host would still point at the original's samples.
struct Host
{
    Host (unsigned inputs, unsigned n) : in (inputs, std::vector<double> (n, 0.25)), out (2, std::vector<double> (n, 0.0)), blockLength (n)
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

/** Moves both sources round the head, near and far. */
olv::OSCBundle moves (int block)
{
    olv::OSCBundle bundle;
    // Runs from 0.1 at block 0 to 2.83 at block 39, then starts again. The second source gets 3
    // minus this, so one is near while the other is far.
    const float distance = 0.1f + 0.07f * (float) (block % 40);
    // The middle value stays within -80 to 79: block 7 gives 91 % 160 - 80 = 11. The first value
    // is left unwrapped and reaches 553 at block 79.
    bundle.addMessage (olv::OSCMessage::fromText ("/source/1/aed " + std::to_string (block * 7) + " "
                                                  + std::to_string ((block * 13) % 160 - 80) + " " + std::to_string (distance)));
    bundle.addMessage (olv::OSCMessage::fromText ("/source/2/aed " + std::to_string (-block * 11) + " 0 "
                                                  + std::to_string (3.0f - distance)));
    return bundle;
}

class BinauralRealTime : public ::testing::TestWithParam<Pan::SubType> {};

TEST_P (BinauralRealTime, MovingSourcesAllocateNothing)
{
    std::unique_ptr<Pan> pan (Pan::createPanner (2, 2, Pan::binaural, GetParam()));
    pan->setSampleRateAndBufferSize (44100.0f, 64, true);
    Host host (2, 64);
    host.run (*pan);
    pan->postToPendingBundle (moves (0)); // the first delivery builds the OSC layer's tables
    host.run (*pan);
    for (int b = 1; b < 80; ++b)
    {
        // Posted before the counter exists, so building the strings and the bundle is not counted;
        // the count covers the block alone.
        pan->postToPendingBundle (moves (b));
        olvtest::AllocationCounter counter;
        host.run (*pan);
        ASSERT_EQ (counter.count(), 0u) << "block " << b;
    }
    for (int b = 0; b < 40; ++b)
    {
        // Here the counter starts before the setter, so the move itself must not allocate either.
        olvtest::AllocationCounter counter;
        pan->setSourcePosition (0, olv::Point3 (0.05f * (float) b - 1.0f, 0.3f, 0.02f * (float) b), false);
        host.run (*pan);
        ASSERT_EQ (counter.count(), 0u) << "move " << b;
    }
}

// The sub-type's string becomes part of the test name, which GoogleTest requires to be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P (BinauralBase, BinauralRealTime,
                          ::testing::Values (Pan::direct, Pan::early, Pan::diffuse, Pan::nearfield,
                                             Pan::sphericalheadmodel, Pan::snowmanmodel, Pan::continuous),
                          [] (const auto& info) { return Pan::subTypeToString (info.param); });
} // namespace
