#include "space/pan/AmbisonicPanning.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
AmbisonicPanning::AmbisonicPanning (unsigned numInputs, unsigned numOutputs)
    : AmplitudePanning (numInputs, numOutputs)
{
    // Every source starts encoded at its stored position (the front unless
    // changed), so that a source left at the front is heard.
    for (unsigned i = 0; i < numInputs; ++i)
        updateSource (i, sourcePositions[i], true);
}

AmbisonicPanning::~AmbisonicPanning() = default;

std::string AmbisonicPanning::getOutletDescription (int i) const
{
    static const char* const names[] = { "W", "X", "Y", "Z" };
    if (i < 0 || i >= (int) getNumOutputs() || i > 3)
        return {};
    return names[i];
}

void AmbisonicPanning::computeGains (const olv::Point3& position, float* gains, unsigned)
{
    const float az = std::atan2 (position.y, position.x);
    const float r = std::sqrt (position.x * position.x + position.y * position.y + position.z * position.z);
    const float el = r > 0.0f ? std::asin (std::min (std::max (position.z / r, -1.0f), 1.0f)) : 0.0f;
    const float ce = std::cos (el);

    if (getNumOutputs() == 3)
    {
        const float k = std::sqrt (2.0f / 3.0f);
        gains[0] = std::sqrt (1.0f - (2.0f / 3.0f) * ce * ce);
        gains[1] = k * std::cos (az) * ce;
        gains[2] = k * std::sin (az) * ce;
    }
    else if (getNumOutputs() == 4)
    {
        const float k = std::sqrt (2.0f);
        gains[0] = static_cast<float> (1.0 / std::sqrt (3.0));
        gains[1] = k * std::cos (az) * ce;
        gains[2] = k * std::sin (az) * ce;
        gains[3] = k * std::sin (el);
    }
}
} // namespace Vort
