#pragma once

#include <cstdint>

namespace olv
{
class Delay;
}

namespace Vort
{
/** The late stage's steady state in one pass per sample, the lines side by
    side in vector lanes: read each line's ring, its decay shelf (and air
    shelf), feedback y + g x and output y / g, the shuffler's mix in
    registers, the scaled write back. Every lane gets the element operations
    of the block path (filterkernels::runSections, the feedback loop,
    Shuffle's transforms, Delay::writeScaled) in their order, so the results
    are the same to the bit. Thread: audio; never allocates. */
namespace reverblanes
{
constexpr unsigned maximumLines = 16;

/** The mix that follows from the line count, as Shuffle chooses it. */
enum class Mix
{
    hadamard,    ///< the natural-order transform, n a power of two
    mixed,       ///< three 4-point transforms, n = 12
    householder  ///< I - (2/n) 1 1^T
};

/** One call's lines, as the owner found them steady. */
struct Frame
{
    unsigned numLines = 0;
    /** Ring position k of line c is ring[c][k] for k <= mask[c]. */
    float* ring[maximumLines] {};
    uint64_t mask[maximumLines] {};
    /** The first positions read and written, and the samples from them
        before the first line wraps. */
    uint64_t readPosition[maximumLines] {};
    uint64_t writePosition[maximumLines] {};
    uint64_t piece = 0;
    /** Line c's ring at its read position; the ring of the line that mixed
        channel j is written to (permutation[c] = j), at its write position. */
    const float* read[maximumLines] {};
    float* mixedWrite[maximumLines] {};
    /** The steady sections (b0 b1 b2 a0 a1 a2, a0 = 1) and their two states:
        the decay shelf, then the air shelf when `air`. */
    const float* decayTaps[maximumLines] {};
    float* decayStates[maximumLines] {};
    const float* airTaps[maximumLines] {};
    float* airStates[maximumLines] {};
    bool air = false;
    float g = 1.0f;
    float invG = 1.0f;
    /** Line c is written with mixed channel permutation[c] (a permutation),
        times scale. */
    unsigned permutation[maximumLines] {};
    float scale = 1.0f;
    /** The sections' coefficients lane by lane, rows b0 b1 b2 a1 a2 (copied
        by keep, for runKept). */
    alignas (32) float decayLanes[5][maximumLines] {};
    alignas (32) float airLanes[5][maximumLines] {};
    /** While kept: the sections' states lane by lane (rows s1 s2), which
        the kept runs read, and write with the sections' own states. */
    alignas (32) float decayLaneStates[2][maximumLines] {};
    alignas (32) float airLaneStates[2][maximumLines] {};
    /** While kept: the samples run since the positions, and the lines whose
        write indices runOne moves. */
    uint64_t offset = 0;
    olv::Delay* lines[maximumLines] {};
    /** Set by keepChannels: while packed, the one-sample runs whose channel
        tables hold exactly packedIn and packedOut (channel c at in[0] + c and
        out[0] + c) load and store the channels as vectors, and read line c at
        readBase + readOffsets[c] + offset (in floats) in one gather. */
    bool packed = false;
    const float* readBase = nullptr;
    alignas (32) int32_t readOffsets[maximumLines] {};
    alignas (32) const float* packedIn[maximumLines] {};
    alignas (32) float* packedOut[maximumLines] {};
    /** One sample on the kept frame (set by keep): what runKept gives for
        n = 1 at offset; then offset one further and each line's write index
        (writePosition + offset) & mask. */
    void (*runOne) (Frame& frame, float* const* out, const float* const* in) noexcept = nullptr;
};

/** True where the lane kernel is built (GCC or Clang vector extensions);
    elsewhere the owner keeps its block path. */
bool isAvailable() noexcept;

/** The longest block for which the kernel costs less than the owner's
    block path, on this processor: any block for 8 and 16 lines with AVX2
    (eight lines to a vector), 15 samples otherwise (four lanes). */
unsigned economicBlockLimit (unsigned numLines) noexcept;

/** n samples of frame's lines (2..16): reads from the read positions,
    writes the outputs out[c][i] and the mix at the write positions
    (wrapping); the section states are updated, the positions are not.
    out[c] may be in[c].
    Every delay must be at least 4 samples (positions read and written in one
    group of four samples never meet), so that a pass lasts exactly the
    delay. */
void run (Frame& frame, float* const* out, const float* const* in, unsigned n) noexcept;

/** True when runKept runs frame's lines on this processor (8 or 16 lines,
    eight to a vector with AVX2). */
bool canKeep (const Frame& frame) noexcept;

/** Copies the sections' coefficients (decayTaps, airTaps) and states into
    the lane rows, for the runKept and runOne calls that follow while they
    stay, and chooses runOne. Only where canKeep. */
void keep (Frame& frame) noexcept;

/** After keep: notes whether the one-sample runs may take the packed form
    for these channel tables (see Frame::packed), the reads staying within
    an int32 index of the first line's for the end samples the frame runs
    (end: the offset it may reach). */
void keepChannels (Frame& frame, float* const* out, const float* const* in, uint64_t end) noexcept;

/** What run gives for n samples once the frame's positions have moved by
    offset samples (offset + n <= piece, no wrap), with the coefficients
    that keep copied; the section states are read from the lane rows and
    updated there and in the sections, as run updates them. Only where
    canKeep. */
void runKept (Frame& frame, float* const* out, const float* const* in, unsigned n, uint64_t offset) noexcept;

/** Each line's write index to (writePosition + offset) & mask, after
    runKept (offset moved by the caller). Only where canKeep. */
void moveWriteIndices (Frame& frame) noexcept;
} // namespace reverblanes
} // namespace Vort
