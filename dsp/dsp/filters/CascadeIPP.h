#pragma once

#include "dsp/dsp/filters/BiquadCoefficients.h"
#include "dsp/dsp/filters/Filter.h"

namespace olv
{
/** A cascade of second-order sections run as one filter in single precision
    (direct form II transposed, two states per section). Loading any section
    restarts the whole cascade from silence. With no section the input is
    copied to the output. OSC: "/cascades" (five numbers per section) replaces
    the sections, keeping the section count. */
class CascadeIPP : public Filter
{
public:
    /** numSections identity sections, cleared state. Allocates. */
    explicit CascadeIPP (unsigned numSections = 1);

    using Filter::process;

    /** Filters one channel; output may be input. Thread: audio. */
    void process (float* output, const float* input, unsigned n) noexcept override;

    /** Loads six floats per section (b0 b1 b2 a0 a1 a2); restarts from silence. */
    void setCoefficients (const float* c) noexcept override;

    /** Clears the state; `other` is ignored. */
    void copyStateFrom (const Filter& other) noexcept override;

    /** 6 x the section count. */
    unsigned getNumCoefficients() const noexcept override { return 6 * getNumSections(); }

    /** Every state to zero. */
    void clearState() override;

    /** Resizes the cascade (kept sections keep their values, new ones are the
        identity) and restarts it from silence; nothing when n is the current
        count. Thread: main, takes the engine lock; allocates. */
    void setNumSections (unsigned n);

    /** The section count. */
    unsigned getNumSections() const noexcept { return sections.getNumSections(); }

    /** Stores the normalised section at index (below the count) and restarts
        the cascade from silence. Never allocates. */
    void setSection (unsigned index, const BiquadCoefficients& s) noexcept;

    /** `setSection (i, *list[i])` for every section of this filter; false and
        nothing changed when the list holds fewer sections. */
    bool setSections (const Vector<BiquadCoefficients*>& list) noexcept;

    /** The current sections (normalised). */
    const Vector<BiquadCoefficients*>& getSections() const noexcept { return sections; }

    /** The base addresses, then "/cascades" with five numbers per section:
        refused (false, nothing changed) for a count that is not a positive
        multiple of 5, a non-numeric or non-finite argument, or fewer sections
        than the filter has. */
    bool processOscMessage (const OSCMessage& message, int& origin) override;

    /** The `/dsp` state as a nested bundle, then "/cascades" with the sections
        as five floats each. */
    OSCBundle getState() const override;

    /** "/cascades". */
    OscDocumentation getProcessorOscDocumentation() const override;

private:
    Vector<BiquadCoefficients*> sections;
    Vector<float> taps;
    Vector<float> state;
};

} // namespace olv
