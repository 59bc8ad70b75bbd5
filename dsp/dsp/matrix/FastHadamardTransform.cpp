#include "dsp/dsp/matrix/FastHadamardTransform.h"

#include "dsp/dsp/matrix/HadamardNetwork.h"

#include "dsp/common/Exception.h"
#include "dsp/math/VectorOps.h"
#include "dsp/text/StringHelper.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace olv
{
FastHadamardTransform::FastHadamardTransform (unsigned newSize, HadamardOrdering newOrdering, bool shouldNormalize)
    : ordering (newOrdering), normalize (shouldNormalize)
{
    checkSize (newSize);
    configure (newSize);
}

void FastHadamardTransform::checkSize (unsigned n)
{
    if (n < 2 || (n & (n - 1)) != 0)
        OLV_THROW ("Hadamard transform: the size " + std::to_string (n) + " is not a power of two of at least 2");
}

void FastHadamardTransform::configure (unsigned n)
{
    // Bit-reversal permutation: t[j + m] = 2 t[j] + 1 after doubling the first half.
    Vector<uint32_t> t (n, 0u);
    for (unsigned m = 1; m < n; m *= 2)
        for (unsigned j = 0; j < m; ++j)
        {
            t[j] = 2 * t[j];
            t[j + m] = t[j] + 1;
        }
    permutation.swap (t);
    size = n;
    log2Size = static_cast<unsigned> (std::lrintf (std::log2f (static_cast<float> (n))));
    halfSize = n / 2;
    inverseSize = 1.0f / static_cast<float> (n);
}

void FastHadamardTransform::setSize (unsigned newSize)
{
    checkSize (newSize);
    configure (newSize);
}

void FastHadamardTransform::setOrderingByName (const std::string& name)
{
    static const std::pair<const char*, HadamardOrdering> table[] = {
        { "SequencyWalshOrdering", sequency }, { "DyadicPaleyOrdering", dyadic },
        { "NaturalOrdering", natural },        { "natural", natural },
        { "dyadic", dyadic },                  { "sequency", sequency },
    };
    for (const auto& entry : table)
        if (StringHelper::equals (name, entry.first, true))
        {
            ordering = entry.second;
            return;
        }
    ordering = natural;
}

std::string FastHadamardTransform::toString (HadamardOrdering value)
{
    switch (value)
    {
        case sequency: return "sequency";
        case dyadic: return "dyadic";
        default: return "natural";
    }
}

void FastHadamardTransform::permuteRows (float** channels, unsigned n) const noexcept
{
    for (std::size_t i = 0; i < permutation.size(); ++i)
    {
        const uint32_t j = permutation[i];
        if (j < i)
            for (unsigned s = 0; s < n; ++s)
                std::swap (channels[i][s], channels[j][s]);
    }
}

namespace
{
/** One butterfly over n samples: (a, b) <- (x + y, x - y), flipped
    (x - y, x + y), four samples at a time where the vector lanes exist. */
inline void butterfly (float* a, float* b, unsigned n, bool flipped) noexcept
{
    unsigned s = 0;
#if defined(__GNUC__) || defined(__clang__)
    if (! VectorOps::lanes::shifted (a, b, n))
        for (; s + 4 <= n; s += 4)
        {
            const VectorOps::lanes::Float4 x = VectorOps::lanes::load (a + s), y = VectorOps::lanes::load (b + s);
            VectorOps::lanes::store (a + s, flipped ? x - y : x + y);
            VectorOps::lanes::store (b + s, flipped ? x + y : x - y);
        }
#endif
    for (; s < n; ++s)
    {
        const float x = a[s], y = b[s];
        a[s] = flipped ? x - y : x + y;
        b[s] = flipped ? x + y : x - y;
    }
}

#if defined(__GNUC__) || defined(__clang__)
/** The natural-order transform of N channels (4, 8 or 16) over n samples,
    four samples at a time held in vector registers through every stage: each
    output gets the additions and subtractions of the staged transform in the
    same order. Inputs are all read for a group of samples before its outputs
    are written. Returns the samples done (a multiple of four). */
template <unsigned N>
unsigned naturalInRegisters (float** outputs, float* const* inputs, unsigned from, unsigned n) noexcept
{
    using VectorOps::lanes::Float4;
    unsigned s = from;
    for (; s + 4 <= n; s += 4)
    {
        Float4 v[N];
#pragma GCC unroll 16
        for (unsigned k = 0; k < N; ++k)
            v[k] = VectorOps::lanes::load (inputs[k] + s);
        naturalHadamardNetwork<N> (v);
#pragma GCC unroll 16
        for (unsigned k = 0; k < N; ++k)
            VectorOps::lanes::store (outputs[k] + s, v[k]);
    }
    return s;
}

#if defined(__x86_64__)
/** naturalInRegisters eight samples at a time, for processors with AVX2
    (the caller checks): the same operations on twice the lanes. */
template <unsigned N>
__attribute__ ((target ("avx2"))) unsigned naturalEightAtATime (float** outputs, float* const* inputs,
                                                               unsigned n) noexcept
{
    typedef float Float8 __attribute__ ((vector_size (32)));
    unsigned s = 0;
    for (; s + 8 <= n; s += 8)
    {
        Float8 v[N];
#pragma GCC unroll 16
        for (unsigned k = 0; k < N; ++k)
            std::memcpy (&v[k], inputs[k] + s, sizeof (Float8));
        naturalHadamardNetwork<N> (v);
#pragma GCC unroll 16
        for (unsigned k = 0; k < N; ++k)
            std::memcpy (outputs[k] + s, &v[k], sizeof (Float8));
    }
    return s;
}
#endif

/** Eight, then four samples at a time; returns the samples done. */
template <unsigned N>
unsigned naturalInLanes (float** outputs, float* const* inputs, unsigned n) noexcept
{
    unsigned done = 0;
#if defined(__x86_64__)
    if (n >= VectorOps::wide::minimumLength && VectorOps::wide::enabled)
        done = naturalEightAtATime<N> (outputs, inputs, n);
#endif
    return naturalInRegisters<N> (outputs, inputs, done, n);
}
#endif

/** The natural-order transform of N channels (4, 8 or 16) one sample at a
    time, for the samples a block has beyond its groups of four: the same
    additions and subtractions in the same order as the staged transform. */
template <unsigned N>
void naturalSamples (float** outputs, float* const* inputs, unsigned from, unsigned n) noexcept
{
    for (unsigned s = from; s < n; ++s)
    {
        float v[N];
#pragma GCC unroll 16
        for (unsigned k = 0; k < N; ++k)
            v[k] = inputs[k][s];
        naturalHadamardNetwork<N> (v);
#pragma GCC unroll 16
        for (unsigned k = 0; k < N; ++k)
            outputs[k][s] = v[k];
    }
}
} // namespace

void FastHadamardTransform::butterflies (float** channels, unsigned n, bool sequencyKernel,
                                         unsigned firstStage) const noexcept
{
    unsigned stride = size, groups = 1, half = halfSize;
    for (unsigned stage = 0; stage < log2Size; ++stage)
    {
        if (stage >= firstStage)
            for (unsigned g = 0; g < groups; ++g)
            {
                const unsigned base = g * stride;
                const bool flipped = sequencyKernel && (g & 1u) != 0;
                for (unsigned k = 0; k < half; ++k)
                    butterfly (channels[base + k], channels[base + k + half], n, flipped);
            }
        stride /= 2;
        groups *= 2;
        half /= 2;
    }
}

void FastHadamardTransform::processInPlace (float** channels, unsigned n) const noexcept
{
    switch (ordering)
    {
        case dyadic:
            permuteRows (channels, n);
            butterflies (channels, n, false, 0);
            break;
        case natural:
            butterflies (channels, n, false, 0);
            break;
        default:
            permuteRows (channels, n);
            butterflies (channels, n, true, 0);
            break;
    }
}

void FastHadamardTransform::process (float** outputs, float* const* inputs, unsigned n) const noexcept
{
    if (ordering == natural)
    {
        unsigned done = 0;
#if defined(__GNUC__) || defined(__clang__)
        if (size == 4)
            done = naturalInLanes<4> (outputs, inputs, n);
        else if (size == 8)
            done = naturalInLanes<8> (outputs, inputs, n);
        else if (size == 16)
            done = naturalInLanes<16> (outputs, inputs, n);
#endif
        switch (size)
        {
            case 4: naturalSamples<4> (outputs, inputs, done, n); return;
            case 8: naturalSamples<8> (outputs, inputs, done, n); return;
            case 16: naturalSamples<16> (outputs, inputs, done, n); return;
            default: break;
        }
        // First stage from the inputs into the outputs, the rest in place.
        for (unsigned k = 0; k < halfSize; ++k)
        {
            const float* a = inputs[k];
            const float* b = inputs[k + halfSize];
            VectorOps::add (outputs[k], a, b, n);
            VectorOps::subtract (outputs[k + halfSize], a, b, n);
        }
        butterflies (outputs, n, false, 1);
        return;
    }
    for (unsigned c = 0; c < size; ++c)
        VectorOps::copy (outputs[c], inputs[c], n);
    processInPlace (outputs, n);
}

} // namespace olv
