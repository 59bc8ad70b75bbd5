#pragma once

// Drives an olv processor the way the host does: host blocks of doubles
// through processWithFlags, with the host's connection counts and flags.

#include "dsp/dsp/AudioProcessorBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace olvtest
{
using Channels = std::vector<std::vector<float>>;

struct RunOptions
{
    /** Host block lengths, used in turn and cycled; empty: the processor's
        block size (getBufferSize(), 512 when that is 0). */
    std::vector<unsigned> blockLengths;
    /** The host's connection counts (inlets, then outlets), applied before the
        first block to a processor with automute; empty: left as they are. */
    std::vector<short> connections;
    /** Samples to run; 0: the length of the longest input. */
    std::size_t numSamples = 0;
    /** The three driver flags, the same for every block. */
    int muteFlag = 0;
    int bypassFlag = 0;
    int disabledFlag = 0;
};

/** Runs `inputs` (one signal per input, all of one length) through the
    processor block by block and returns one signal per output of the same
    length. Missing input channels are fed zeros. */
Channels runBlocks (olv::AudioProcessorBase& processor, const Channels& inputs, const RunOptions& options = {});

/** Runs one host block of n samples at `offset` of each signal; outputs are
    written at the same offset. */
void runOneBlock (olv::AudioProcessorBase& processor, const Channels& inputs, Channels& outputs,
                  std::size_t offset, unsigned n, const RunOptions& options);

/** Makes a processor configured for a test (rate, block size, settings). */
using ProcessorFactory = std::function<std::unique_ptr<olv::AudioProcessorBase>()>;

/** The block-length check for processors with work buffers: two processors
    from the factory get the same input and host blocks; the second one is
    first given setBufferSize (1). Succeeds when both outputs agree within
    `tolerance` (0: sample-exact). */
::testing::AssertionResult sameOutputAfterUnitBufferSize (const ProcessorFactory& factory, const Channels& inputs,
                                                          const RunOptions& options = {}, double tolerance = 0.0);

} // namespace olvtest
