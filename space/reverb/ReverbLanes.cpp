/*
 * Runs blocks of a feedback delay network of 2 to 16 lines, four lines to a vector, and prepares
 * frames for the kept runs of the wide kernel. run turns the line count into a template argument,
 * picks the AVX2 or baseline build and hands over to runLines, which loads the section states,
 * cuts the block where a ring wraps and lets runPiece filter, feed back, mix and write. The kept
 * path needs keep first, then optionally keepChannels, before runKept or runOne. Compilers without
 * the GCC or Clang vector extensions get stubs that report the kernel as unavailable.
 */
#include "space/reverb/ReverbLanes.h"

#include "dsp/math/VectorOpsWide.h"
#include "space/reverb/ReverbLanesDetail.h"

#include <algorithm>
#include <cstring>

namespace Vort
{
namespace reverblanes
{
#if defined(__GNUC__) || defined(__clang__)
namespace
{
using namespace detail;

/** The butterflies between lanes (0, 1) and (2, 3): x + y, x - y. */
inline Float4 butterflyHalves (Float4 v) noexcept
{
    // Lanes (a, b, c, d) become (a + c, b + d, a - c, b - d). Indices 4 and 5 take the first two
    // lanes of the difference, as its other two hold c - a and d - b, with the sign reversed.
    const Float4 other = __builtin_shufflevector (v, v, 2, 3, 0, 1);
    const Float4 sum = v + other, difference = v - other;
    return __builtin_shufflevector (sum, difference, 0, 1, 4, 5);
}

/** The butterflies between lanes 0 and 1, 2 and 3. */
inline Float4 butterflyPairs (Float4 v) noexcept
{
    // Lanes (a, b, c, d) become (a + b, a - b, c + d, c - d). An input (1, 2, 3, 4) to
    // butterflyHalves arrives here as (4, 6, -2, -2) and leaves as (10, -2, -4, 0).
    const Float4 other = __builtin_shufflevector (v, v, 1, 0, 3, 2);
    const Float4 sum = v + other, difference = v - other;
    return __builtin_shufflevector (sum, difference, 0, 4, 2, 6);
}

/** Shuffle's mix of N lines held in G groups of four lanes, before its
    scale: the natural-order butterflies stage by stage (half N / 2 down to
    1), three 4-point transforms for 12, or the Householder reflection with
    its sum formed line after line. */
template <unsigned N>
inline void mix (Float4* v) noexcept
{
    constexpr unsigned G = (N + 3) / 4;
    // N & (N - 1) is zero for powers of two, so 2, 4, 8 and 16 take the butterflies, 12 its three
    // transforms, and the rest, such as 3 or 10, the reflection.
    constexpr Mix kind = N == 12 ? Mix::mixed : (N & (N - 1)) == 0 ? Mix::hadamard : Mix::householder;
    if constexpr (kind == Mix::householder)
    {
        float lanes[4 * G];
        std::memcpy (lanes, v, sizeof (lanes));
        // The lanes are added one by one because float addition rounds differently in another
        // order. Lanes from N on stay out of the sum; they do receive it below, but runPiece
        // stores no lane past the last line.
        float sum = lanes[0];
        for (unsigned c = 1; c < N; ++c)
            sum = sum + lanes[c];
        sum = sum * (-2.0f / static_cast<float> (N));
        for (unsigned k = 0; k < G; ++k)
            v[k] = v[k] + sum;
    }
    else
    {
        // Stages between whole groups: 16 lines pair groups two apart, then neighbours; 8 lines
        // have one such stage. With a single group half starts at 0 and the loop is skipped, and
        // 12 lines leave it out so that their groups stay separate.
        if constexpr (kind == Mix::hadamard)
            for (unsigned half = G / 2; half >= 1; half /= 2)
                for (unsigned g = 0; g < G; g += 2 * half)
                    for (unsigned k = 0; k < half; ++k)
                    {
                        const Float4 x = v[g + k], y = v[g + k + half];
                        v[g + k] = x + y;
                        v[g + k + half] = x - y;
                    }
        for (unsigned k = 0; k < G; ++k)
        {
            if constexpr (N >= 4)
                v[k] = butterflyHalves (v[k]);
            v[k] = butterflyPairs (v[k]);
        }
    }
}

/** fb = y + g x (the sum, the copy or the difference for g = 1, 0, -1), as
    the block path forms it; Product: g is none of these. */
template <bool Product>
inline Float4 feedback (Float4 y, Float4 x, float g) noexcept
{
    // Product is a constant chosen in runLines, which spares the general case a test on g per
    // sample. The separate cases also matter for the result: with g = 0 and an infinite x, y + x *
    // g would be NaN where the copy gives y.
    if constexpr (Product)
        return y + x * g;
    if (g == 1.0f)
        return y + x;
    if (g == 0.0f)
        return y;
    if (g == -1.0f)
        return y - x;
    return y + x * g;
}

/** One sample of N lines in G groups of four lanes: x as read, u as
    input; the outputs y / g into o, the mix times the scale into v. */
template <unsigned N, bool Air, bool Product>
inline __attribute__ ((always_inline)) void runSample (Section* decay, Section* air, const Float4* x,
                                                       const Float4* u, Float4* o, Float4* v, float g, float invG,
                                                       float scale) noexcept
{
    constexpr unsigned G = (N + 3) / 4;
#pragma GCC unroll 4
    for (unsigned k = 0; k < G; ++k)
    {
        Float4 y = decay[k].step (x[k]);
        if constexpr (Air)
            y = air[k].step (y);
        v[k] = feedback<Product> (y, u[k], g);
        // The output is taken before the mix and does not contain this sample's input u, which
        // enters through the feedback sum alone and is heard after a trip through a ring.
        o[k] = y * invG;
    }
    mix<N> (v);
#pragma GCC unroll 4
    for (unsigned k = 0; k < G; ++k)
        v[k] = v[k] * scale;
}

/** len samples of N lines whose reads and writes do not wrap: four samples
    at a time through 4 x 4 tiles (each line's samples loaded and stored as a
    row), then one at a time. */
template <unsigned N, bool Air, bool Product>
inline void runPiece (Section* decaySections, Section* airSections, const Frame& f, const float* const* read,
                      float* const* mixedWrite, const float* const* in, float* const* out, unsigned len) noexcept
{
    constexpr unsigned G = (N + 3) / 4;
    const float g = f.g, invG = f.invG, scale = f.scale;
    // Local copies, so that the sections stay in registers across the
    // samples' stores.
    Section decay[G], air[G];
    for (unsigned k = 0; k < G; ++k)
    {
        decay[k] = decaySections[k];
        if constexpr (Air)
            air[k] = airSections[k];
    }
    unsigned i = 0;
    // For len = 10 this loop takes samples 0..7 in two tiles and the single-sample loop takes 8
    // and 9. A tile reads its four samples before it writes any: with a delay of 3, its last read
    // would need the value its first sample has yet to write.
    for (; i + 4 <= len; i += 4)
    {
        // Tiles [line][sample] turned into [sample][line] and back; every
        // input row is read before any output row is written.
        Float4 x[4][G], u[4][G], o[4][G], v[4][G];
#pragma GCC unroll 4
        for (unsigned k = 0; k < G; ++k)
        {
            Float4 r[4] {}, w[4] {};
#pragma GCC unroll 4
            for (unsigned l = 0; l < 4; ++l)
                if (4 * k + l < N)
                {
                    r[l] = lanes::load (read[4 * k + l] + i);
                    w[l] = lanes::load (in[4 * k + l] + i);
                }
            transpose (r[0], r[1], r[2], r[3]);
            transpose (w[0], w[1], w[2], w[3]);
#pragma GCC unroll 4
            for (unsigned s = 0; s < 4; ++s)
            {
                x[s][k] = r[s];
                u[s][k] = w[s];
            }
        }
#pragma GCC unroll 4
        for (unsigned s = 0; s < 4; ++s)
            runSample<N, Air, Product> (decay, air, x[s], u[s], o[s], v[s], g, invG, scale);
#pragma GCC unroll 4
        for (unsigned k = 0; k < G; ++k)
        {
            Float4 a = o[0][k], b = o[1][k], c = o[2][k], d = o[3][k];
            transpose (a, b, c, d);
            const Float4 rows[4] = { a, b, c, d };
            a = v[0][k], b = v[1][k], c = v[2][k], d = v[3][k];
            transpose (a, b, c, d);
            const Float4 mixedRows[4] = { a, b, c, d };
#pragma GCC unroll 4
            for (unsigned l = 0; l < 4; ++l)
                if (4 * k + l < N)
                {
                    lanes::store (out[4 * k + l] + i, rows[l]);
                    lanes::store (mixedWrite[4 * k + l] + i, mixedRows[l]);
                }
        }
    }
    for (; i < len; ++i)
    {
        Float4 x[G], u[G], o[G], v[G];
        // Lanes past the last line read zeros.
        auto at = [i] (const float* const* p, unsigned c) { return c < N ? p[c][i] : 0.0f; };
#pragma GCC unroll 4
        for (unsigned k = 0; k < G; ++k)
        {
            x[k] = Float4 { at (read, 4 * k), at (read, 4 * k + 1), at (read, 4 * k + 2), at (read, 4 * k + 3) };
            u[k] = Float4 { at (in, 4 * k), at (in, 4 * k + 1), at (in, 4 * k + 2), at (in, 4 * k + 3) };
        }
        runSample<N, Air, Product> (decay, air, x, u, o, v, g, invG, scale);
#pragma GCC unroll 4
        for (unsigned k = 0; k < G; ++k)
#pragma GCC unroll 4
            for (unsigned l = 0; l < 4; ++l)
                if (4 * k + l < N)
                {
                    out[4 * k + l][i] = o[k][l];
                    mixedWrite[4 * k + l][i] = v[k][l];
                }
    }
    for (unsigned k = 0; k < G; ++k)
    {
        decaySections[k] = decay[k];
        if constexpr (Air)
            airSections[k] = air[k];
    }
}

// Runs one block for a fixed line count: the sections are loaded from the frame once, carried
// through one or more runPiece calls and stored at the end. Positions advance in local copies, so
// the frame's own stay as the owner set them. Forced inlining builds this code for the instruction
// set of the function that calls it.
template <unsigned N, bool Air>
inline __attribute__ ((always_inline)) void runLines (Frame& f, float* const* out, const float* const* in,
                                                      unsigned n) noexcept
{
    constexpr unsigned G = (N + 3) / 4;
    Section decay[G], air[G];
    for (unsigned k = 0; k < G; ++k)
    {
        decay[k].load (f.decayTaps, f.decayStates, 4 * k, N);
        if constexpr (Air)
            air[k].load (f.airTaps, f.airStates, 4 * k, N);
    }
    const bool product = ! (f.g == 1.0f || f.g == 0.0f || f.g == -1.0f);
    // f.read and f.mixedWrite already point at the start positions and hold for f.piece samples,
    // so a block within that length can use them directly; n = 0 then skips the loop below.
    if (n <= f.piece)
    {
        // The usual block: no line wraps.
        if (product)
            runPiece<N, Air, true> (decay, air, f, f.read, f.mixedWrite, in, out, n);
        else
            runPiece<N, Air, false> (decay, air, f, f.read, f.mixedWrite, in, out, n);
        n = 0;
    }
    uint64_t readPosition[N], writePosition[N];
    for (unsigned c = 0; c < N && n > 0; ++c)
    {
        readPosition[c] = f.readPosition[c];
        writePosition[c] = f.writePosition[c];
    }
    for (unsigned done = 0; done < n;)
    {
        // The longest piece in which no line's read or write wraps.
        uint64_t len = n - done;
        const float* read[N];
        // By mixed channel: channel permutation[c] is written to line c.
        float* mixedWrite[N];
        for (unsigned c = 0; c < N; ++c)
        {
            const uint64_t size = f.mask[c] + 1;
            // With a ring of 1024, a read at 1000, a write at 1010 and 64 samples to go, the piece
            // is 14 long (the write wraps), the next 10 (the read wraps) and the last 40.
            // Positions no larger than the mask keep len at 1 or more, so the loop advances.
            len = std::min (len, std::min (size - readPosition[c], size - writePosition[c]));
            read[c] = f.ring[c] + readPosition[c];
            mixedWrite[f.permutation[c]] = f.ring[c] + writePosition[c];
        }
        const unsigned m = static_cast<unsigned> (len);
        const float* inputs[N];
        float* outputs[N];
        for (unsigned c = 0; c < N; ++c)
        {
            inputs[c] = in[c] + done;
            outputs[c] = out[c] + done;
        }
        if (product)
            runPiece<N, Air, true> (decay, air, f, read, mixedWrite, inputs, outputs, m);
        else
            runPiece<N, Air, false> (decay, air, f, read, mixedWrite, inputs, outputs, m);
        for (unsigned c = 0; c < N; ++c)
        {
            // The mask wraps the position, which relies on ring sizes being powers of two: 1010 +
            // 14 with mask 1023 gives 0.
            readPosition[c] = (readPosition[c] + m) & f.mask[c];
            writePosition[c] = (writePosition[c] + m) & f.mask[c];
        }
        done += m;
    }
    for (unsigned k = 0; k < G; ++k)
    {
        decay[k].store (f.decayStates, 4 * k, N);
        if constexpr (Air)
            air[k].store (f.airStates, 4 * k, N);
    }
}

template <unsigned N>
void runCount (Frame& f, float* const* out, const float* const* in, unsigned n) noexcept
{
    if (f.air)
        runLines<N, true> (f, out, in, n);
    else
        runLines<N, false> (f, out, in, n);
}

#if defined(__x86_64__)
/** runCount for processors with AVX2 (the caller checks): the same
    operations on the same four lanes, in the three-operand encoding. */
template <unsigned N>
__attribute__ ((target ("avx2"))) void runCountWide (Frame& f, float* const* out, const float* const* in,
                                                     unsigned n) noexcept
{
    // The eight-lane kernel does not handle wraps, so a block longer than f.piece goes through
    // runLines instead, which splits it.
    if ((N == 8 || N == 16) && n <= f.piece && runEightWide (f, out, in, n))
        return;
    if (f.air)
        runLines<N, true> (f, out, in, n);
    else
        runLines<N, false> (f, out, in, n);
}
#endif

template <unsigned N>
inline void runDispatch (Frame& f, float* const* out, const float* const* in, unsigned n) noexcept
{
#if defined(__x86_64__)
    // The check comes before the call because AVX2 instructions fault on a processor that lacks
    // them.
    if (olv::VectorOps::wide::enabled)
    {
        runCountWide<N> (f, out, in, n);
        return;
    }
#endif
    runCount<N> (f, out, in, n);
}
} // namespace

bool isAvailable() noexcept
{
    return true;
}

unsigned economicBlockLimit (unsigned numLines) noexcept
{
#if defined(__x86_64__)
    if ((numLines == 8 || numLines == 16) && olv::VectorOps::wide::enabled)
        return 0xffffffffu;
#endif
    (void) numLines;
    return 15;
}

bool canKeep (const Frame& f) noexcept
{
#if defined(__x86_64__)
    return (f.numLines == 8 || f.numLines == 16) && olv::VectorOps::wide::enabled;
#else
    (void) f;
    return false;
#endif
}

// Gathers the per-line coefficients and states into rows that a vector load can take whole. They
// are copies: new taps, a changed air flag or states moved on by run reach the kept runs only
// after another keep.
void keep (Frame& f) noexcept
{
    for (unsigned c = 0; c < f.numLines && c < maximumLines; ++c)
    {
        // Taps b0 b1 b2 a0 a1 a2 (a0 = 1, not kept).
        static constexpr unsigned tap[5] = { 0, 1, 2, 4, 5 };
        for (unsigned r = 0; r < 5; ++r)
        {
            f.decayLanes[r][c] = f.decayTaps[c][tap[r]];
            f.airLanes[r][c] = f.air ? f.airTaps[c][tap[r]] : 0.0f;
        }
        for (unsigned r = 0; r < 2; ++r)
        {
            f.decayLaneStates[r][c] = f.decayStates[c][r];
            f.airLaneStates[r][c] = f.air ? f.airStates[c][r] : 0.0f;
        }
    }
#if defined(__x86_64__)
    detail::chooseOneWide (f);
#endif
}

// Notes the channel tables and ring distances for the packed one-sample run. That form needs the
// channels of one sample side by side in memory and the rings within reach of a 32-bit index;
// otherwise the function returns early with packed false and runOne unchanged.
void keepChannels (Frame& f, float* const* out, const float* const* in, uint64_t end) noexcept
{
    f.packed = false;
    const unsigned numLines = f.numLines;
    if (numLines == 0 || numLines > maximumLines || end > 0x7fffffffu)
        return;
    const uintptr_t base = reinterpret_cast<uintptr_t> (f.read[0]);
    for (unsigned c = 0; c < numLines; ++c)
    {
        const uintptr_t step = c * sizeof (float);
        if (reinterpret_cast<uintptr_t> (in[c]) != reinterpret_cast<uintptr_t> (in[0]) + step
            || reinterpret_cast<uintptr_t> (out[c]) != reinterpret_cast<uintptr_t> (out[0]) + step)
            return;
        // The byte distance, in floats, as a signed index the gather adds.
        const uintptr_t bytes = reinterpret_cast<uintptr_t> (f.read[c]) - base;
        // The unsigned difference wraps for a ring below the first, and the signed view restores
        // the sign: 64 bytes below gives -64 and index -16.
        const int64_t distance = static_cast<int64_t> (bytes);
        if (distance % static_cast<int64_t> (sizeof (float)) != 0)
            return;
        const int64_t index = distance / static_cast<int64_t> (sizeof (float));
        // Leaves room for the offset added later: with end = 1000 the largest index accepted is
        // 2147482647, so index plus offset stays within int32.
        if (index < INT32_MIN || index > INT32_MAX - static_cast<int64_t> (end))
            return;
        f.readOffsets[c] = static_cast<int32_t> (index);
        f.packedIn[c] = in[c];
        f.packedOut[c] = out[c];
    }
    f.readBase = f.read[0];
#if defined(__x86_64__)
    if (f.runOne == nullptr || ! canKeep (f))
        return;
    f.packed = true;
    detail::choosePackedWide (f);
#endif
}

void runKept (Frame& f, float* const* out, const float* const* in, unsigned n, uint64_t offset) noexcept
{
#if defined(__x86_64__)
    detail::runEightWideKept (f, out, in, n, offset);
#else
    (void) f, (void) out, (void) in, (void) n, (void) offset;
#endif
}

void moveWriteIndices (Frame& f) noexcept
{
#if defined(__x86_64__)
    detail::moveWriteIndicesWide (f);
#else
    (void) f;
#endif
}

void run (Frame& f, float* const* out, const float* const* in, unsigned n) noexcept
{
    // Each count gets its own instance, so loops over lines have constant bounds; a count outside
    // 2..16 returns with the outputs untouched.
    switch (f.numLines)
    {
        case 2: runDispatch<2> (f, out, in, n); break;
        case 3: runDispatch<3> (f, out, in, n); break;
        case 4: runDispatch<4> (f, out, in, n); break;
        case 5: runDispatch<5> (f, out, in, n); break;
        case 6: runDispatch<6> (f, out, in, n); break;
        case 7: runDispatch<7> (f, out, in, n); break;
        case 8: runDispatch<8> (f, out, in, n); break;
        case 9: runDispatch<9> (f, out, in, n); break;
        case 10: runDispatch<10> (f, out, in, n); break;
        case 11: runDispatch<11> (f, out, in, n); break;
        case 12: runDispatch<12> (f, out, in, n); break;
        case 13: runDispatch<13> (f, out, in, n); break;
        case 14: runDispatch<14> (f, out, in, n); break;
        case 15: runDispatch<15> (f, out, in, n); break;
        case 16: runDispatch<16> (f, out, in, n); break;
        default: break;
    }
}
#else
// Without the vector extensions the functions from here on are stubs: run writes no output, so the
// owner has to ask isAvailable and canKeep first.
bool isAvailable() noexcept
{
    return false;
}

unsigned economicBlockLimit (unsigned) noexcept
{
    return 0;
}

void run (Frame&, float* const*, const float* const*, unsigned) noexcept {}

bool canKeep (const Frame&) noexcept
{
    return false;
}

void keep (Frame&) noexcept {}

void keepChannels (Frame& f, float* const*, const float* const*, uint64_t) noexcept
{
    f.packed = false;
}

void runKept (Frame&, float* const*, const float* const*, unsigned, uint64_t) noexcept {}

void moveWriteIndices (Frame&) noexcept {}
#endif
} // namespace reverblanes
} // namespace Vort
