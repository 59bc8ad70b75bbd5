#include "space/reverb/ClusterKernel.h"

#include "dsp/dsp/matrix/HadamardNetwork.h"
#include "dsp/math/VectorOps.h"

#include <utility>

namespace Vort
{
namespace
{
#if defined(__GNUC__) || defined(__clang__)
#define ORVEL_INLINE inline __attribute__ ((always_inline))
#else
#define ORVEL_INLINE inline
#endif

/** The shuffler's unscaled mix of N values in mode M: the Hadamard
    transform; three 4-point ones (mixed); or x + (-2 / N) sum x, the sum
    taken from channel 0 up (householder). */
template <unsigned N, Shuffle::Mode M, typename V>
ORVEL_INLINE void mix (V* v) noexcept
{
    if constexpr (M == Shuffle::hadamard)
        olv::naturalHadamardNetwork<N> (v);
    else if constexpr (M == Shuffle::mixed)
    {
        olv::naturalHadamardNetwork<4> (v);
        olv::naturalHadamardNetwork<4> (v + 4);
        olv::naturalHadamardNetwork<4> (v + 8);
    }
    else
    {
        V sum = v[0];
#pragma GCC unroll 16
        for (unsigned k = 1; k < N; ++k)
            sum = sum + v[k];
        sum = sum * (-2.0f / static_cast<float> (N));
#pragma GCC unroll 16
        for (unsigned k = 0; k < N; ++k)
            v[k] = v[k] + sum;
    }
}

/** W floats at any float's address: a float, or a vector of floats with
    unaligned loads and stores (typed, so the pointer tables stay in
    registers across them). */
template <unsigned W>
struct Lanes
{
    typedef float V;
    static void load (V& v, const float* p) noexcept { v = *p; }
    static void store (float* p, const V& v) noexcept { *p = v; }
};

#if defined(__GNUC__) || defined(__clang__)
template <>
struct Lanes<4>
{
    typedef float V __attribute__ ((vector_size (16)));
    typedef V Unaligned __attribute__ ((aligned (4)));
    static void load (V& v, const float* p) noexcept { v = *reinterpret_cast<const Unaligned*> (p); }
    static void store (float* p, const V& v) noexcept { *reinterpret_cast<Unaligned*> (p) = v; }
};

#if defined(__x86_64__)
template <>
struct Lanes<8>
{
    typedef float V __attribute__ ((vector_size (32)));
    typedef V Unaligned __attribute__ ((aligned (4)));
    // By reference: no vector crosses a call's boundary outside AVX code.
    static void load (V& v, const float* p) noexcept { v = *reinterpret_cast<const Unaligned*> (p); }
    static void store (float* p, const V& v) noexcept { *reinterpret_cast<Unaligned*> (p) = v; }
};
#endif
#endif

/** W samples from s: the inputs mixed, scaled and stored into the rings,
    then the reads copied out. The reads come after the writes: a read lies
    at or behind its line's write position, so it finds every sample of the
    block up to its own, as in a block of the line. */
template <unsigned N, Shuffle::Mode M, unsigned W>
ORVEL_INLINE void runGroup (const ClusterBlock& b, float scale, unsigned s) noexcept
{
    const unsigned at = b.ringOffset + s;
    using L = Lanes<W>;
    using V = typename L::V;
    V v[N];
#pragma GCC unroll 16
    for (unsigned k = 0; k < N; ++k)
        L::load (v[k], b.inputs[k] + s);
    mix<N, M> (v);
#pragma GCC unroll 16
    for (unsigned k = 0; k < N; ++k)
        // The householder scale is 1: its product is the value itself.
        L::store (b.rings[k] + at, M == Shuffle::householder ? v[k] : V (v[k] * scale));
#pragma GCC unroll 16
    for (unsigned c = 0; c < N; ++c)
    {
        V r;
        L::load (r, b.reads[c] + at);
        L::store (b.outputs[c] + s, r);
    }
}

/** Samples [from, n), W at a time; returns the first sample not done. */
template <unsigned N, Shuffle::Mode M, unsigned W>
ORVEL_INLINE unsigned runSamples (const ClusterBlock& b, unsigned from, unsigned n) noexcept
{
    const float scale = b.scale; // not reloaded after each store
    unsigned s = from;
    for (; s + W <= n; s += W)
        runGroup<N, M, W> (b, scale, s);
    return s;
}

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
/** runSamples eight at a time, for processors with AVX2 (the caller checks). */
template <unsigned N, Shuffle::Mode M>
__attribute__ ((target ("avx2"))) unsigned runEightAtATime (const ClusterBlock& b, unsigned n) noexcept
{
    return runSamples<N, M, 8> (b, 0, n);
}
#endif

template <unsigned N, Shuffle::Mode M>
void runBlock (const ClusterBlock& b, unsigned n)
{
    if (n == 1)
    {
        runGroup<N, M, 1> (b, b.scale, 0); // without a loop's set-up
        return;
    }
    unsigned s = 0;
#if defined(__GNUC__) || defined(__clang__)
    if (n >= 4)
    {
#if defined(__x86_64__)
        if (n >= olv::VectorOps::wide::minimumLength && olv::VectorOps::wide::enabled)
            s = runEightAtATime<N, M> (b, n);
#endif
        s = runSamples<N, M, 4> (b, s, n);
    }
#endif
    runSamples<N, M, 1> (b, s, n);
}

template <unsigned N, Shuffle::Mode M>
ORVEL_INLINE void step (const ClusterRun& run, float* const* inputs, float* const* outputs, unsigned at) noexcept
{
    float v[N];
#pragma GCC unroll 16
    for (unsigned k = 0; k < N; ++k)
        v[k] = inputs[k][0];
    mix<N, M> (v);
    const float scale = run.scale;
#pragma GCC unroll 16
    for (unsigned k = 0; k < N; ++k)
        run.rings[k][at] = M == Shuffle::householder ? v[k] : v[k] * scale;
#pragma GCC unroll 16
    for (unsigned c = 0; c < N; ++c)
        outputs[c][0] = run.reads[c][at];
}

template <unsigned N, Shuffle::Mode M>
void runStep (const ClusterRun& run, float* const* inputs, float* const* outputs, unsigned at)
{
    step<N, M> (run, inputs, outputs, at);
}

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
/** runStep with the three-operand instructions of processors with AVX2
    (the same scalar operations, without the register copies). */
template <unsigned N, Shuffle::Mode M>
__attribute__ ((target ("avx2"))) void runStepWide (const ClusterRun& run, float* const* inputs,
                                                    float* const* outputs, unsigned at)
{
    step<N, M> (run, inputs, outputs, at);
}
#define ORVEL_CLUSTER_STEP_WIDE 1
#endif

constexpr bool isPowerOfTwo (unsigned n) noexcept
{
    return n != 0 && (n & (n - 1)) == 0;
}

constexpr Shuffle::Mode modeOf (unsigned n) noexcept
{
    return n == 12 ? Shuffle::mixed : isPowerOfTwo (n) ? Shuffle::hadamard : Shuffle::householder;
}

template <unsigned... N>
ClusterKernel kernelOf (unsigned n, std::integer_sequence<unsigned, N...>) noexcept
{
    constexpr ClusterKernel table[] = { &runBlock<N + 1, modeOf (N + 1)>... };
    return n >= 1 && n <= sizeof... (N) ? table[n - 1] : nullptr;
}

template <unsigned... N>
ClusterStep stepOf (unsigned n, std::integer_sequence<unsigned, N...>) noexcept
{
    if (n < 1 || n > sizeof... (N))
        return nullptr;
#if defined(ORVEL_CLUSTER_STEP_WIDE)
    if (olv::VectorOps::wide::enabled)
    {
        constexpr ClusterStep wideTable[] = { &runStepWide<N + 1, modeOf (N + 1)>... };
        return wideTable[n - 1];
    }
#endif
    constexpr ClusterStep table[] = { &runStep<N + 1, modeOf (N + 1)>... };
    return table[n - 1];
}
} // namespace

ClusterKernel findClusterKernel (Shuffle::Mode mode, unsigned numChannels) noexcept
{
    if (numChannels == 0 || mode != modeOf (numChannels))
        return nullptr;
    return kernelOf (numChannels, std::make_integer_sequence<unsigned, 16> {});
}

ClusterStep findClusterStep (Shuffle::Mode mode, unsigned numChannels) noexcept
{
    if (numChannels == 0 || mode != modeOf (numChannels))
        return nullptr;
    return stepOf (numChannels, std::make_integer_sequence<unsigned, ClusterRun::maximumChannels> {});
}

} // namespace Vort
