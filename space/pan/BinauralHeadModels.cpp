#include "space/pan/BinauralHeadModels.h"

#include <cmath>

namespace Vort
{
namespace BinauralHeadModels
{
namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kFiveSixthsPi = 2.6179938f;
constexpr float kSpeedOfSound = 343.2f;
} // namespace

float alpha (float theta) noexcept
{
    return 1.05f + 0.95f * std::cos (theta * kPi / kFiveSixthsPi);
}

void shadowCoefficients (float theta, float K, float* c) noexcept
{
    const float a = alpha (theta);
    c[0] = (a + K) / (1.0f + K);
    c[1] = (K - a) / (1.0f + K);
    c[2] = (K - 1.0f) / (1.0f + K);
}

float pathDelayAroundSphere (float theta, float r) noexcept
{
    const float t = std::abs (theta);
    if (t < kHalfPi)
        return (1.0f - std::cos (theta)) * r * 1000.0f / kSpeedOfSound;
    // Up to and including pi: the far side of the sphere keeps its full path.
    if (t <= kPi)
        return r * 1000.0f / kSpeedOfSound * (t - kHalfPi + 1.0f);
    return 0.0f;
}
} // namespace BinauralHeadModels
} // namespace Vort
