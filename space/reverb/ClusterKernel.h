#pragma once

#include "dsp/dsp/delays/Delay.h"
#include "space/pan/Shuffle.h"

namespace Vort
{
/** One steady block of the cluster in one pass, for lines that are not
    gliding and whose block lies in one piece of each ring: the shuffler's
    unscaled mix of the n taps, sample by sample in registers (vector lanes
    over time where the block is long enough), each mixed channel times the
    scale stored straight into its line's ring, then each line's read copied
    out, group by group. The same operations in the same order per sample as the shuffler's
    mixUnscaled followed by Delay::processChannelScaled, so the same samples
    to the bit. */
struct ClusterBlock
{
    /** rings[k]: the ring elements that receive mixed channel k. */
    float* const* rings;
    /** reads[c]: line c's ring elements read for output c. */
    const float* const* reads;
    float* const* inputs;
    float* const* outputs;
    /** The shuffler's scale (unused in the householder mode, where it is 1). */
    float scale;
    /** Added to every ring and read pointer. */
    unsigned ringOffset;
};

/** The pointers of the cluster's current steady run, kept across blocks:
    where the run's first sample goes into each ring and is read from each
    line (n channels up to 16, the kernels' own limit). */
struct ClusterRun
{
    static constexpr unsigned maximumChannels = 16;
    /** rings[k]: the ring elements that receive mixed channel k. */
    float* rings[maximumChannels] = {};
    /** reads[c]: line c's ring elements read for output c. */
    const float* reads[maximumChannels] = {};
    /** The shuffler's scale (unused in the householder mode, where it is 1). */
    float scale = 1.0f;
};

/** One sample at element `at` of a steady run (the block kernel's sums for
    n = 1, to the bit); the lines' write positions are left to the caller. */
using ClusterStep = void (*) (const ClusterRun& run, float* const* inputs, float* const* outputs, unsigned at);

/** Runs one block of n samples; the rings of a block and its reads must not
    overlap the inputs or outputs (outputs may be the inputs). */
using ClusterKernel = void (*) (const ClusterBlock& block, unsigned n);

/** The kernel of the shuffler mode and channel count (1..16, the mode the
    shuffler picks for it, natural Hadamard ordering); null for any other. */
ClusterKernel findClusterKernel (Shuffle::Mode mode, unsigned numChannels) noexcept;
/** The one-sample step of the same modes and counts (in AVX2 code when
    VectorOps::wide::enabled at the call); null where findClusterKernel
    gives null. */
ClusterStep findClusterStep (Shuffle::Mode mode, unsigned numChannels) noexcept;

} // namespace Vort
