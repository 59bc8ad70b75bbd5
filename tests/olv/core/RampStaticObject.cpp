// A ramp built by a static initialiser of its own translation unit, before
// main and in no particular order relative to the library's units.
#include "dsp/math/Ramp.h"

#include <cstdint>

namespace rampfixture {

struct Holder
{
    Holder()
    {
        ramp.rampTo (1.0f, 1.0f); // 1 ms
        rateAtConstruction = ramp.getSampleRate();
        samplesAtConstruction = ramp.getLengthSamples();
    }
    olv::Ramp ramp;
    float rateAtConstruction = 0.0f;
    uint64_t samplesAtConstruction = 0;
};

Holder staticHolder;

} // namespace rampfixture
