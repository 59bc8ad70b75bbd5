#pragma once

// The gain laws of the stereo panners, as pure functions: the coincident
// pairs (mid/side, XY cardioids at +-45 degrees) and the two-loudspeaker pan
// laws. Positions are metres, x right, y front, z up.

#include "dsp/geometry/Point3.h"

namespace Vort
{
namespace StereoLaws
{
/** The projection of the coincident pairs: phi = atan2f (y, x) and the
    horizontal distance rho = cos (elevation) |p| clamped to 0..1, so a
    source inside the unit circle is drawn towards the middle. */
void project (const olv::Point3& p, float& phi, float& rho) noexcept;

/** Mid/side: mid (sin (phi) rho + 1) / 2, side -cos (phi) rho / 2. */
void msGains (const olv::Point3& p, float gains[2]) noexcept;

/** XY cardioids at +-45 degrees, scaled by 0.41421 so that a source straight
    ahead at 1 m or more gets 0.7071 on both. */
void xyGains (const olv::Point3& p, float gains[2]) noexcept;

/** The pan position q (0 left, 1 right) of a navigation azimuth (degrees):
    linear between the loudspeakers at -30 and 30 degrees, and back towards
    the middle behind the listener (0.5 straight behind). */
float panPosition (float azimuthDeg) noexcept;

/** Law 0..5 (sin/cos -6, -4.5, -3 dB; sqrt -6, -4.5, -3 dB) at pan position
    q: sin ((1 - q) pi/2)^(e/3) and sin (q pi/2)^(e/3), or (1 - q)^(e/6) and
    q^(e/6), e being 6, 4.5 or 3; both 0.5 for a law outside 0..5. */
void panLawGains (int law, float q, float gains[2]) noexcept;
} // namespace StereoLaws
} // namespace Vort
