#pragma once

#include "dsp/containers/Vector.h"

#include <cstdint>
#include <string>

namespace olv
{
/** The size x size Hadamard (Walsh) matrix applied across channels with the
    fast transform: N log2 N additions and subtractions per sample position.

    Unnormalised: the entries are +1 and -1 and applying the transform twice
    multiplies by N. `inverseSize` and the normalise flag are stored for the
    caller; no kernel reads them. Output channel r is the sum over input
    channels c of row r, column c times input c, with the rows in one of
    three orderings:
    - natural: the Sylvester construction H(2N) = [H(N) H(N); H(N) -H(N)];
    - dyadic (Paley): the natural rows in bit-reversed order;
    - sequency (Walsh): rows by increasing number of sign changes.

    Not a processor and keeps no signal state. Thread: any; setSize
    allocates. */
class FastHadamardTransform
{
public:
    /** Row orderings. */
    enum HadamardOrdering : int32_t
    {
        sequency = 0,
        dyadic = 1,
        natural = 2
    };

    /** A transform of N = size channels. Throws olv::Exception unless size is
        a power of two of at least 2. Allocates. */
    FastHadamardTransform (unsigned size, HadamardOrdering ordering = natural, bool normalize = false);

    /** Changes N and rebuilds the permutation. Throws olv::Exception, changing
        nothing, unless size is a power of two of at least 2. Allocates. */
    void setSize (unsigned size);
    unsigned getSize() const noexcept { return size; }

    void setOrdering (HadamardOrdering newOrdering) noexcept { ordering = newOrdering; }
    HadamardOrdering getOrdering() const noexcept { return ordering; }

    /** Selects an ordering by name, ignoring letter case: "SequencyWalshOrdering",
        "DyadicPaleyOrdering", "NaturalOrdering", "natural", "dyadic",
        "sequency"; any other name gives natural. */
    void setOrderingByName (const std::string& name);

    /** "sequency", "dyadic" or "natural"; any other value gives "natural". */
    static std::string toString (HadamardOrdering ordering);

    /** Stores the normalise flag (read by the caller, not by the kernels). */
    void setNormalize (bool shouldNormalize) noexcept { normalize = shouldNormalize; }
    bool getNormalize() const noexcept { return normalize; }

    /** 1 / N. */
    float getInverseSize() const noexcept { return inverseSize; }
    /** The number of butterfly stages, log2 N. */
    unsigned getLog2Size() const noexcept { return log2Size; }

    /** Transforms N channel buffers of n samples in place. */
    void processInPlace (float** channels, unsigned n) const noexcept;

    /** Transforms N input buffers into N output buffers; inputs unchanged.
        Outputs and inputs must not overlap. */
    void process (float** outputs, float* const* inputs, unsigned n) const noexcept;

private:
    static void checkSize (unsigned size);
    void configure (unsigned size);
    void permuteRows (float** channels, unsigned n) const noexcept;
    void butterflies (float** channels, unsigned n, bool sequencyKernel, unsigned firstStage) const noexcept;

    unsigned size = 0;
    HadamardOrdering ordering = natural;
    unsigned log2Size = 0;
    unsigned halfSize = 0;
    float inverseSize = 0.0f;
    Vector<uint32_t> permutation;
    bool normalize = false;
};

} // namespace olv
