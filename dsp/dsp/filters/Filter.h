#pragma once

#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"

namespace olv
{
/** A processor with one input and one output that filters one channel with a
    set of coefficients and can take over the running state of another filter
    of its kind. Thread: `process` on the audio thread (never allocates);
    loading coefficients on the thread that runs the filter, or between
    blocks. */
class Filter : public AudioProcessorWithOscInAudioInterrupt
{
public:
    /** One input, one output. */
    Filter() : AudioProcessorWithOscInAudioInterrupt (1, 1) {}

    /** The block entry: channel 0 through `process (float*, const float*, n)`
        when inlet 0 and outlet 0 are both connected, otherwise every
        connected output is zeroed. Thread: audio. */
    void process (float** outputs, float** inputs, unsigned n) override;

    /** Filters n samples of one channel; output may be input. Thread: audio. */
    virtual void process (float* output, const float* input, unsigned n) noexcept = 0;

    /** Loads `getNumCoefficients()` floats in the filter's own order. */
    virtual void setCoefficients (const float* coefficients) noexcept = 0;

    /** Takes over the running state of a filter of the same kind (the IIR
        filters clear their own state instead). */
    virtual void copyStateFrom (const Filter& other) noexcept = 0;

    /** The number of floats `setCoefficients` reads. */
    virtual unsigned getNumCoefficients() const noexcept = 0;
};

namespace filterkernels
{
/** Runs a cascade of normalised sections (six taps each, b0 b1 b2 a0 a1 a2,
    a0 = 1) over n samples in direct form II transposed, single precision, two
    states per section; output may be input. */
void runCascade (float* output, const float* input, unsigned n, const float* taps, float* state,
                 unsigned numSections) noexcept;

/** Runs one normalised section per channel over n samples of numChannels
    channels: channel c reads inputs[c], writes outputs[c] (which may be
    inputs[c], but no other channel's buffer), with the six taps at taps[c]
    and the two states at states[c]. Each channel gets exactly the operations
    of runCascade with one section, in the same order, so the results are
    the same to the bit; the channels run side by side in vector lanes. */
void runSections (float* const* outputs, const float* const* inputs, const float* const* taps,
                  float* const* states, unsigned numChannels, unsigned n) noexcept;

/** runSections with each channel's taps and states in one row of eight
    floats, b0 b1 b2 a0 a1 a2 s1 s2 (a BiquadIPP's getTaps()), to the bit. */
void runSectionRows (float* const* outputs, const float* const* inputs, float* const* rows, unsigned numChannels,
                     unsigned n) noexcept;

/** runSectionPairs with rows as runSectionRows takes them, to the bit. */
void runSectionPairRows (float* const* outputs, const float* const* inputs, float* const* rows1,
                         float* const* rows2, unsigned numChannels, unsigned n) noexcept;

/** Two sections per channel in series, as runSections with the first
    sections (taps1, states1) followed by runSections with the second ones
    (taps2, states2) on its output, to the bit; both recursions run in the
    same loop. */
void runSectionPairs (float* const* outputs, const float* const* inputs, const float* const* taps1,
                      float* const* states1, const float* const* taps2, float* const* states2,
                      unsigned numChannels, unsigned n) noexcept;
} // namespace filterkernels

} // namespace olv
