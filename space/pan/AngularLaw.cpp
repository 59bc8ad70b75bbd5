/*
 * Finds the two loudspeakers on either side of a source's angle and shares the signal between them
 * at constant power. buildTable sorts the loudspeakers by angle, and computeGains then searches
 * that table by bisection, relying on its ascending, distinct angles.
 */
#include "space/pan/AngularLaw.h"

#include "dsp/geometry/Angles.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
namespace AngularLaw
{
unsigned buildTable (const olv::Point3* speakers, unsigned n, Entry* entries) noexcept
{
    unsigned count = 0;
    for (unsigned k = 0; k < n; ++k)
    {
        const float a = std::atan2 (speakers[k].y, speakers[k].x);
        Entry* end = entries + count;
        Entry* at = std::lower_bound (entries, end, a, [] (const Entry& e, float v) { return e.angle < v; });
        if (at != end && at->angle == a)
        {
            at->speaker = k;
            continue;
        }
        // Shifts the larger angles up one place; the write at end stays within the n entries,
        // since count is at most k here.
        std::move_backward (at, end, end + 1);
        at->angle = a;
        at->speaker = k;
        ++count;
    }
    return count;
}

void computeGains (const Entry* entries, unsigned count, unsigned numOutputs, const olv::Point3& p,
                   float* gains) noexcept
{
    if (numOutputs == 0)
        return;
    if (numOutputs == 1)
    {
        gains[0] = 1.0f;
        return;
    }
    std::fill (gains, gains + numOutputs, 0.0f);
    if (count == 0)
        return;
    if (count == 1)
    {
        gains[entries[0].speaker] = 1.0f;
        return;
    }

    float a = std::atan2 (p.y, p.x);
    const Entry* end = entries + count;
    const Entry* upper = std::upper_bound (entries, end, a, [] (float v, const Entry& e) { return v < e.angle; });
    const Entry* lower;
    // With loudspeakers at -135, -45, 45 and 135 degrees, a source at 180 lies past the last: the
    // arc runs from 135 to -135, taken below as 225, so t is 45 degrees and both gains are about
    // 0.707.
    if (upper == end || upper == entries)
    {
        lower = end - 1;
        upper = entries;
    }
    else
    {
        lower = upper - 1;
    }

    const float aL = lower->angle;
    float aU = upper->angle;
    while (! (aL < aU))
        aU += olv::angles::twoPi;
    while (aL > a)
        a += olv::angles::twoPi;

    const float t = (std::min (std::max (a, aL), aU) - aL) * olv::angles::halfPi / (aU - aL);
    gains[lower->speaker] = std::cos (t);
    gains[upper->speaker] = std::sin (t);
}
} // namespace AngularLaw
} // namespace Vort
