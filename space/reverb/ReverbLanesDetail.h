#pragma once
// The lane kernel's shared pieces (ReverbLanes.cpp, ReverbLanesWide.cpp).

#include "dsp/math/VectorOps.h"
#include "space/reverb/ReverbLanes.h"

#include <cstring>

namespace Vort
{
namespace reverblanes
{
#if defined(__GNUC__) || defined(__clang__)
namespace detail
{
// Four lines side by side (SSE2 on any x86-64); the operations are the
// element-wise IEEE ones of the block path (no contraction: -ffp-contract=off).
using olv::VectorOps::lanes::Float4;
namespace lanes = olv::VectorOps::lanes;

/** The rows of a 4 x 4 tile, transposed in place (moves only). */
inline void transpose (Float4& r0, Float4& r1, Float4& r2, Float4& r3) noexcept
{
    const Float4 t0 = __builtin_shufflevector (r0, r1, 0, 4, 1, 5);
    const Float4 t1 = __builtin_shufflevector (r0, r1, 2, 6, 3, 7);
    const Float4 t2 = __builtin_shufflevector (r2, r3, 0, 4, 1, 5);
    const Float4 t3 = __builtin_shufflevector (r2, r3, 2, 6, 3, 7);
    r0 = __builtin_shufflevector (t0, t2, 0, 1, 4, 5);
    r1 = __builtin_shufflevector (t0, t2, 2, 3, 6, 7);
    r2 = __builtin_shufflevector (t1, t3, 0, 1, 4, 5);
    r3 = __builtin_shufflevector (t1, t3, 2, 3, 6, 7);
}

/** One section of four lines, lane l holding line first + l (lanes past
    the last line hold zeros); as filterkernels' four-lane section. */
struct Section
{
    Float4 b0, b1, b2, a1, a2, s1, s2;

    inline __attribute__ ((always_inline)) void load (const float* const* taps, float* const* states,
                                                      unsigned first, unsigned numLines) noexcept
    {
        // Rows b0 b1 b2 a0 and b2 a0 a1 a2 of each line, transposed.
        Float4 p[4], q[4];
        float t1[4], t2[4];
#pragma GCC unroll 4
        for (unsigned l = 0; l < 4; ++l)
        {
            const bool line = first + l < numLines;
            p[l] = line ? lanes::load (taps[first + l]) : Float4 {};
            q[l] = line ? lanes::load (taps[first + l] + 2) : Float4 {};
            t1[l] = line ? states[first + l][0] : 0.0f;
            t2[l] = line ? states[first + l][1] : 0.0f;
        }
        transpose (p[0], p[1], p[2], p[3]);
        transpose (q[0], q[1], q[2], q[3]);
        b0 = p[0];
        b1 = p[1];
        b2 = p[2];
        a1 = q[2];
        a2 = q[3];
        s1 = Float4 { t1[0], t1[1], t1[2], t1[3] };
        s2 = Float4 { t2[0], t2[1], t2[2], t2[3] };
    }

    inline __attribute__ ((always_inline)) void store (float* const* states, unsigned first,
                                                       unsigned numLines) const noexcept
    {
        // Lane pairs (s1, s2) side by side, line after line.
        const Float4 pairs01 = __builtin_shufflevector (s1, s2, 0, 4, 1, 5);
        const Float4 pairs23 = __builtin_shufflevector (s1, s2, 2, 6, 3, 7);
        float v[8];
        lanes::store (v, pairs01);
        lanes::store (v + 4, pairs23);
#pragma GCC unroll 4
        for (unsigned l = 0; l < 4; ++l)
            if (first + l < numLines)
                std::memcpy (states[first + l], v + 2 * l, 2 * sizeof (float));
    }

    /** runCascade's three lines, lane by lane. */
    Float4 step (Float4 x) noexcept
    {
        const Float4 y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

#if defined(__x86_64__)
/** run for 8 or 16 lines whose reads and writes do not wrap within the
    block (n <= frame.piece), eight lines to a vector, for processors with
    AVX2 (the caller checks); false, doing nothing, for other line counts. */
bool runEightWide (Frame& frame, float* const* out, const float* const* in, unsigned n) noexcept;
/** runKept for 8 or 16 lines, with AVX2 (the caller checks). */
void runEightWideKept (Frame& frame, float* const* out, const float* const* in, unsigned n,
                       uint64_t offset) noexcept;
/** keep's choice of runOne for 8 or 16 lines, with AVX2 (the caller checks). */
void chooseOneWide (Frame& frame) noexcept;
/** After chooseOneWide, for a frame kept packed: runOne for packed channels
    (8 or 16 lines, with AVX2; the caller checks). */
void choosePackedWide (Frame& frame) noexcept;
/** moveWriteIndices for 8 or 16 lines, with AVX2 (the caller checks). */
void moveWriteIndicesWide (Frame& frame) noexcept;
#endif
} // namespace detail
#endif
} // namespace reverblanes
} // namespace Vort
