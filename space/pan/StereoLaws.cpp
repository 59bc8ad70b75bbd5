/*
 * Turns a position, or an azimuth, into a pair of gains without keeping any state. The coincident
 * pairs first go through project, and their gains depend on its angle and clamped distance; the
 * loudspeaker laws take two steps, panPosition and then panLawGains.
 */
#include "space/pan/StereoLaws.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
namespace StereoLaws
{
namespace
{
constexpr float kQuarterPi = 0.7853982f;
constexpr float kHalfPi = 1.5707964f;
} // namespace

void project (const olv::Point3& p, float& phi, float& rho) noexcept
{
    phi = std::atan2 (p.y, p.x);
    const float r = p.getDistance();
    // The test avoids 0 / 0 at the origin, and the clamp keeps a ratio rounded past 1 from making
    // asin return NaN.
    const float el = r > 0.0f ? std::asin (std::clamp (p.z / r, -1.0f, 1.0f)) : 0.0f;
    rho = std::clamp (std::cos (el) * r, 0.0f, 1.0f);
}

void msGains (const olv::Point3& p, float gains[2]) noexcept
{
    float phi, rho;
    project (p, phi, rho);
    // Straight ahead at 1 m gives mid 1, side 0; far left gives 0.5 and 0.5, far right 0.5 and
    // -0.5, so mid + side favours the left.
    gains[0] = (std::sin (phi) * rho + 1.0f) * 0.5f;
    gains[1] = std::cos (phi) * -0.5f * rho;
}

void xyGains (const olv::Point3& p, float gains[2]) noexcept
{
    float phi, rho;
    project (p, phi, rho);
    gains[0] = (std::sin (kQuarterPi - (kHalfPi - phi)) * rho + 1.0f) * 0.41421f;
    gains[1] = (std::sin ((kHalfPi - phi) + kQuarterPi) * rho + 1.0f) * 0.41421f;
}

float panPosition (float az) noexcept
{
    if (az >= -30.0f && az <= 30.0f)
        return (az + 30.0f) / 60.0f;
    // Azimuth -105 gives 0.5 - 75 / 150 * 0.5 = 0.25, and 105 gives 0.75. NaN or an angle beyond
    // 180 either way falls through to the middle.
    if (az >= -180.0f && az <= -30.0f)
        return 0.5f - (az + 180.0f) / 150.0f * 0.5f;
    if (az >= 30.0f && az <= 180.0f)
        return 1.0f - (az - 30.0f) / 150.0f * 0.5f;
    return 0.5f;
}

void panLawGains (int law, float q, float gains[2]) noexcept
{
    if (law < 0 || law > 5)
    {
        gains[0] = gains[1] = 0.5f;
        return;
    }
    // At q = 0.5, law 0 squares sin (45 deg) to 0.5 and law 2 leaves it at 0.7071. q must lie in
    // 0..1, or pow may get a negative base and return NaN.
    const float e = (law == 1 || law == 4) ? 4.5f : (law == 2 || law == 5) ? 3.0f : 6.0f;
    if (law <= 2)
    {
        gains[0] = std::pow (std::sin ((1.0f - q) * kHalfPi), e / 3.0f);
        gains[1] = std::pow (std::sin (q * kHalfPi), e / 3.0f);
    }
    else
    {
        gains[0] = std::pow (1.0f - q, e / 6.0f);
        gains[1] = std::pow (q, e / 6.0f);
    }
}
} // namespace StereoLaws
} // namespace Vort
