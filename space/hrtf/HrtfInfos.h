#pragma once

#include "dsp/common/String.h"
#include "dsp/text/StringDictionary.h"
#include "space/hrtf/HrtfTypes.h"

#include <cstdint>

namespace Vort
{
/** The descriptive block of an HRTF set. The defaults describe no set: empty
    name, architecture unspecified, filter type unknown, every count and the
    sampling rate 0, no name-value pairs (keys compared without case). */
struct HrtfInfos
{
    /** The name or path the set was loaded from. */
    olv::String name;
    Hrtfs::Architecture architecture = Hrtfs::unspecified;
    Hrtfs::FilterType filterType = Hrtfs::unknown;
    /** Coefficients per channel. */
    uint32_t numCoefficients = 0;
    /** Channels per point. */
    uint32_t numChannels = 0;
    /** Hz. */
    float samplingRate = 0.0f;
    uint32_t numPoints = 0;
    /** Free-form metadata, keys case-insensitive. */
    olv::StringDictionary nameValues { true };

    /** A copy of the name. */
    olv::String getName() const { return name; }

    /** Back to the defaults; the dictionary is emptied. */
    void reset();

    /** One shared default block, built on first use and never changed.
        Panners without a set report it. Thread: any. */
    static const HrtfInfos& getDefault();
};
} // namespace Vort
