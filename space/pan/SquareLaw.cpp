/*
 * Maps a source position onto a square and shares it out among outputs laid clockwise around its
 * edge. squarePosition gives the coordinates, cornerWeights turns them into four weights that sum
 * to 1, and recursiveWeights divides those among the outputs with split, which preserves the sum.
 * That lets a caller take square roots and get unit power. The functions keep no state.
 */
#include "space/pan/SquareLaw.h"

#include "dsp/geometry/Angles.h"
#include "dsp/geometry/SphericalPoint.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
namespace SquareLaw
{
namespace
{
using olv::angles::wrap360;

float clamp1 (float v) noexcept { return std::clamp (v, -1.0f, 1.0f); }
float clamp01 (float v) noexcept { return std::clamp (v, 0.0f, 1.0f); }

/** The side coordinate of a warped angle: 1 over the 90 degrees centred on
    the side, falling linearly to -1 on the opposite side. */
float sideOf (float w) noexcept
{
    // Runs from 2 down to -2 and back, so the caller's clamp makes the flat parts: 30 degrees
    // gives 1.33, cut to 1, while 90 gives 0.
    return (w >= 0.0f && w <= 180.0f) ? 2.0f - w / 45.0f : (w - 180.0f) / 45.0f - 2.0f;
}
} // namespace

void squarePosition (const olv::Point3& p, const float cornerAzimuths[4], float& x, float& y) noexcept
{
    // 1. Direction and elevation fold.
    const float r = p.getDistance();
    float az = p.getAzimuth();
    const float el = r > 0.0f ? std::asin (clamp1 (p.z / r)) * olv::angles::radToDeg : 0.0f;
    // The distance acts as extra elevation: at elevation 0, r = 0.5 adds 60 degrees and m becomes
    // 0.5. From 1 m outwards the clamp makes the arc cosine 0, so distance has no more effect.
    float e = el + std::acos (clamp1 (r)) * olv::angles::radToDeg;
    if (e > 180.0f)
        e -= 360.0f;
    else if (e < -180.0f)
        e += 360.0f;
    float m = std::cos (e * olv::angles::degToRad);
    // Past the zenith the source comes down on the other side: elevation 60 at r = 0.5 gives 120
    // degrees, so m turns from -0.5 to 0.5 and the azimuth by half a turn.
    if (m < 0.0f)
    {
        m = -m;
        az += 180.0f;
    }

    // 2. Warp of the azimuth through the corners.
    float a0 = wrap360 (cornerAzimuths[0]);
    float a1 = wrap360 (cornerAzimuths[1]);
    float a2 = wrap360 (cornerAzimuths[2]);
    float a3 = wrap360 (cornerAzimuths[3]);
    while (a1 < a0) a1 += 360.0f;
    while (a2 < a1) a2 += 360.0f;
    while (a3 < a2) a3 += 360.0f;
    // Puts the azimuth in the turn that starts at the first corner. Corners -45, 45, 135, -135
    // unwrap to 315, 405, 495, 585, and azimuth 0 becomes 360, halfway along the first segment.
    const float a = wrap360 (az - a0) + a0;
    float w;
    if (a < a1)
        w = (a - a0) / (a1 - a0) * 90.0f;
    else if (a < a2)
        w = (a - a1) / (a2 - a1) * 90.0f + 90.0f;
    else if (a < a3)
        w = (a - a2) / (a3 - a2) * 90.0f + 180.0f;
    else
        w = (a - a3) / (a0 + 360.0f - a3) * 90.0f + 270.0f;
    if (! std::isfinite (w))
        w = 0.0f; // every corner at one azimuth
    // Moves the middle of the front side to 0. Azimuth 22.5 in that layout warps to 67.5, then
    // 22.5 here, which gives y = 1 and x = 0.5.
    w = wrap360 (w - 45.0f);

    // 3. The square.
    y = clamp1 (sideOf (w)) * m;
    x = clamp1 (sideOf (wrap360 (w - 90.0f))) * m;
}

Corners cornerWeights (float x, float y) noexcept
{
    x = clamp1 (x);
    y = clamp1 (y);
    Corners c;
    c.frontLeft = (1.0f + y) * (1.0f - x) * 0.25f;
    c.frontRight = (1.0f + y) * (1.0f + x) * 0.25f;
    c.backRight = (1.0f - y) * (1.0f + x) * 0.25f;
    c.backLeft = (1.0f - y) * (1.0f - x) * 0.25f;
    return c;
}

void split (float p, float q, float& first, float& middle, float& last) noexcept
{
    const float pp = clamp01 (p - q);
    const float qq = clamp01 (q - p);
    // For weights in 0..1 this is twice the smaller one: 0.25 and 0.75 split into 0, 0.5 and 0.5.
    middle = (p + q) - (pp + qq);
    first = pp;
    last = qq;
}

bool recursiveWeights (const Corners& c, unsigned count, float* g) noexcept
{
    switch (count)
    {
        case 4:
            g[0] = c.frontLeft;
            g[1] = c.frontRight;
            g[2] = c.backRight;
            g[3] = c.backLeft;
            return true;
        case 5:
            split (c.frontLeft, c.frontRight, g[0], g[1], g[2]);
            g[3] = c.backRight;
            g[4] = c.backLeft;
            return true;
        case 6:
            split (c.frontLeft, c.backLeft, g[0], g[5], g[4]);
            split (c.frontRight, c.backRight, g[1], g[2], g[3]);
            return true;
        case 7:
        {
            float a, b;
            split (c.frontLeft, c.frontRight, a, g[1], b);
            split (a, c.backLeft, g[0], g[6], g[5]);
            split (b, c.backRight, g[2], g[3], g[4]);
            return true;
        }
        case 8:
        {
            float t[6];
            // Starts from the six-output result, whose sides are already split, and splits its
            // front and back pairs. The back pair is passed left to right, so its outputs count
            // down from 6 to 4.
            recursiveWeights (c, 6, t);
            split (t[0], t[1], g[0], g[1], g[2]);
            g[3] = t[2];
            split (t[4], t[3], g[6], g[5], g[4]);
            g[7] = t[5];
            return true;
        }
        case 12:
        {
            float u[8], a, b;
            recursiveWeights (c, 8, u);
            // Two chained splits turn the three front weights into five, with the remainder a
            // passed on to the second. A source straight ahead has u[1] = 1 and its neighbours 0,
            // so a is 1 and output 2 gets everything.
            split (u[0], u[1], g[0], g[1], a);
            split (a, u[2], g[2], g[3], g[4]);
            g[5] = u[3];
            split (u[4], u[5], g[6], g[7], b);
            split (b, u[6], g[8], g[9], g[10]);
            g[11] = u[7];
            return true;
        }
        default:
            return false;
    }
}

float meanNavigationAzimuth (float radiansA, float radiansB) noexcept
{
    // Adding unit vectors avoids the seam: 170 and -170 degrees average to 180, where a plain mean
    // would give 0. Opposite angles cancel out and have no meaningful mean.
    const float x = std::cos (radiansA) + std::cos (radiansB);
    const float y = std::sin (radiansA) + std::sin (radiansB);
    return olv::Coordinates::radiansToNavigationAzimuth (std::atan2 (y, x));
}
} // namespace SquareLaw
} // namespace Vort
