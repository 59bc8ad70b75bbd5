/*
 * Feeds float test signals to a processor as host blocks of doubles and gathers its output as
 * floats. runBlocks applies the connection counts, picks the block lengths and calls runOneBlock
 * with a growing offset until the signal is used up. sameOutputAfterUnitBufferSize runs that twice
 * on two fresh processors and compares the results. Processor state carries over from block to
 * block, since nothing here resets it.
 */
#include "tests/olv/support/BlockRunner.h"

#include "dsp/dsp/AudioProcessorWithAutoMute.h"
#include "tests/olv/support/Measurements.h"

#include <algorithm>
#include <sstream>

namespace olvtest
{
namespace
{
std::size_t signalLength (const Channels& inputs)
{
    std::size_t length = 0;
    for (const auto& c : inputs)
        length = std::max (length, c.size());
    return length;
}
} // namespace

// Allocates its work buffers on each call, so an allocation counter held around it also counts
// those, not just the processor's own.
void runOneBlock (olv::AudioProcessorBase& processor, const Channels& inputs, Channels& outputs,
                  std::size_t offset, unsigned n, const RunOptions& options)
{
    const unsigned numIn = processor.getNumInputs();
    const unsigned numOut = processor.getNumOutputs();
    std::vector<std::vector<double>> in (numIn, std::vector<double> (n, 0.0));
    std::vector<std::vector<double>> out (numOut, std::vector<double> (n, 0.0));
    // Buffers start at zero and only existing samples are copied, so missing channels and signals
    // that end inside the block are padded with silence.
    for (unsigned c = 0; c < numIn && c < inputs.size(); ++c)
        for (unsigned k = 0; k < n && offset + k < inputs[c].size(); ++k)
            in[c][k] = inputs[c][offset + k];

    std::vector<double*> inPtrs, outPtrs;
    for (auto& c : in)
        inPtrs.push_back (c.data());
    for (auto& c : out)
        outPtrs.push_back (c.data());

    processor.processWithFlags (outPtrs.empty() ? nullptr : outPtrs.data(), inPtrs.empty() ? nullptr : inPtrs.data(), n,
                                options.muteFlag, options.bypassFlag, options.disabledFlag);

    outputs.resize (numOut);
    for (unsigned c = 0; c < numOut; ++c)
    {
        // Grows a channel but never shortens it. Offset 64 with n = 32 needs 96 samples; anything
        // new before the offset stays 0.
        if (outputs[c].size() < offset + n)
            outputs[c].resize (offset + n, 0.0f);
        for (unsigned k = 0; k < n; ++k)
            outputs[c][offset + k] = static_cast<float> (out[c][k]);
    }
}

Channels runBlocks (olv::AudioProcessorBase& processor, const Channels& inputs, const RunOptions& options)
{
    // Only the raw pointer is passed on, without a length, so the list must hold an entry for each
    // inlet and outlet the processor reads. Other processor types ignore the option.
    if (! options.connections.empty())
        if (auto* withAutoMute = dynamic_cast<olv::AudioProcessorWithAutoMute*> (&processor))
            withAutoMute->setConnections (options.connections.data());

    const std::size_t length = options.numSamples > 0 ? options.numSamples : signalLength (inputs);
    Channels outputs (processor.getNumOutputs(), std::vector<float> (length, 0.0f));
    std::vector<unsigned> lengths = options.blockLengths;
    if (lengths.empty())
        lengths.push_back (processor.getBufferSize() > 0 ? processor.getBufferSize() : 512u);

    std::size_t offset = 0, which = 0;
    while (offset < length)
    {
        // The last block is cut to what remains: 100 samples with lengths {64, 16} run as 64, 16,
        // 20. A length of 0 is raised to 1, otherwise the offset might never advance.
        const unsigned n = static_cast<unsigned> (std::min<std::size_t> (std::max (lengths[which % lengths.size()], 1u), length - offset));
        runOneBlock (processor, inputs, outputs, offset, n, options);
        offset += n;
        ++which;
    }
    return outputs;
}

::testing::AssertionResult sameOutputAfterUnitBufferSize (const ProcessorFactory& factory, const Channels& inputs,
                                                          const RunOptions& options, double tolerance)
{
    auto reference = factory();
    auto unit = factory();
    RunOptions fixed = options;
    // Fixes the default length from the reference before the other buffer size changes. Left
    // empty, runBlocks would ask each processor for its own size and the two runs could get
    // different host blocks.
    if (fixed.blockLengths.empty())
        fixed.blockLengths.push_back (reference->getBufferSize() > 0 ? reference->getBufferSize() : 512u);
    unit->setBufferSize (1);

    const Channels a = runBlocks (*reference, inputs, fixed);
    const Channels b = runBlocks (*unit, inputs, fixed);
    for (std::size_t c = 0; c < a.size(); ++c)
    {
        const double d = maxAbsDifference (a[c], b[c]);
        // Written as a negation so that a NaN difference fails as well; d > tolerance would let it
        // pass.
        if (! (d <= tolerance))
            return ::testing::AssertionFailure() << "output " << c << " differs by " << d
                                                 << " after setBufferSize (1)";
    }
    return ::testing::AssertionSuccess();
}

} // namespace olvtest
