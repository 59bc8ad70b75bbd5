#pragma once

#include "dsp/dsp/filters/FadedFilters.h"

namespace olv
{
/** A crossfaded cascade of second-order sections; changes are six floats per
    section. Linear law. OSC: "/cascades" (five numbers per section; a new
    count resizes both cascades), "/mute", "/bypass". */
class FadedCascade : public FadedFilters<CascadeIPP>
{
public:
    /** numSections identity sections in both filters. Allocates. */
    explicit FadedCascade (unsigned numSections);

    /** Both cascades get n sections (restarted), changes 6n floats and
        nothing pending. Thread: main or the OSC delivery, takes the engine
        lock; allocates. */
    void setNumSections (unsigned n);

    /** The section count of both filters. */
    unsigned getNumSections() const noexcept { return filterA.getNumSections(); }

    /** Publishes the first getNumSections() sections of the list, crossfaded
        unless immediate. Nothing happens without sections; false (nothing
        changed) for a shorter list. Throws olv::Exception "invalid filter
        parameter" for a value that is not finite. */
    bool setCoefficients (const Vector<BiquadCoefficients*>& sections, bool immediate);

    using FadedFilters<CascadeIPP>::setCoefficients;

    /** The base addresses, then "/cascades", "/mute" and "/bypass". */
    bool processOscMessage (const OSCMessage& message, int& origin) override;

    /** The `/dsp` state as a nested bundle, then "/cascades" with the sections
        of the filter that is or is becoming active. */
    OSCBundle getState() const override;
};

} // namespace olv
