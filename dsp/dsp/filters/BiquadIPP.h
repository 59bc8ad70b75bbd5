#pragma once

#include "dsp/dsp/filters/BiquadCoefficients.h"
#include "dsp/dsp/filters/Filter.h"

namespace olv
{
/** One second-order section run in single precision (direct form II
    transposed, two states). Loading a section restarts the filter from
    silence; a section without recursion and delayed input (`isGain`) is run
    as a plain multiply and keeps the states at zero. New: the identity. */
class BiquadIPP : public Filter
{
public:
    /** The identity section, cleared state. */
    BiquadIPP();

    using Filter::process;

    /** Filters one channel; output may be input. Thread: audio. */
    void process (float* output, const float* input, unsigned n) noexcept override;

    /** Loads b0 b1 b2 a0 a1 a2 (a0 must not be 0); restarts from silence. */
    void setCoefficients (const float* c) noexcept override;

    /** Loads a section, normalised to a0 = 1 (a0 must not be 0); restarts from silence. */
    void setCoefficients (const BiquadCoefficients& section) noexcept;

    /** Clears the state; `other` is ignored. */
    void copyStateFrom (const Filter& other) noexcept override;

    /** 6. */
    unsigned getNumCoefficients() const noexcept override { return 6; }

    /** Both states to zero. */
    void clearState() override;

    /** The current section (normalised when its a0 was not 0). */
    const BiquadCoefficients& getCoefficients() const noexcept { return coefficients; }

    /** True when the current section is a plain gain. */
    bool isGainOnly() const noexcept { return gainOnly; }

    /** The section as the kernel runs it (b0 b1 b2 a0 a1 a2, a0 = 1) and the
        two running states, for multi-channel kernels
        (filterkernels::runSections). Thread: audio. */
    const float* getTaps() const noexcept { return taps; }
    float* getStates() noexcept { return state; }
    /** The six taps followed by the two states, eight floats in a row (the
        states lie right after the taps), for filterkernels::runSectionRows.
        Thread: audio. */
    float* getTapsAndStates() noexcept { return taps; }

private:
    BiquadCoefficients coefficients;
    float taps[6] = { 1, 0, 0, 1, 0, 0 };
    float state[2] = { 0, 0 };
    bool gainOnly = true;
};

} // namespace olv
