/*
 * Restores an info block field by field, so a new field needs its own line, and holds the shared
 * default block.
 */
#include "space/hrtf/HrtfInfos.h"

namespace Vort
{
void HrtfInfos::reset()
{
    name.clear();
    architecture = Hrtfs::unspecified;
    filterType = Hrtfs::unknown;
    numCoefficients = 0;
    numChannels = 0;
    samplingRate = 0.0f;
    numPoints = 0;
    nameValues.clear();
}

const HrtfInfos& HrtfInfos::getDefault()
{
    static const HrtfInfos defaults;
    return defaults;
}
} // namespace Vort
