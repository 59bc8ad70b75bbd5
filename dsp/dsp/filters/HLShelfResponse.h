#pragma once

#include "dsp/dsp/filters/BiquadCookbook.h"
#include "dsp/dsp/filters/BiquadResponse.h"
#include "dsp/dsp/filters/HLShelfParameters.h"

namespace olv
{
/** The display model of the three-band shelf: the cookbook's hlshelf section
    at 44100 Hz (whatever rate the filter runs at) and its magnitude through
    `BiquadResponse`. It designs from its own clipped copy of the block, so
    the caller's block is never changed. Message thread. */
class HLShelfResponse : public BiquadResponse
{
public:
    /** The default block (0, 0, 0, 0 dB, 250 Hz, 4000 Hz), designed. */
    HLShelfResponse();

    /** Copies the block into the cookbook, clips that copy, designs the
        section at 44100 Hz and takes it as the section to evaluate. */
    void setParameters (const HLShelfParameters& block) noexcept;

    /** The clipped copy last designed. */
    const HLShelfParameters& getClippedParameters() const noexcept { return cookbook.shelf; }

private:
    BiquadCookbook cookbook;
    BiquadCoefficients section;
};

} // namespace olv
