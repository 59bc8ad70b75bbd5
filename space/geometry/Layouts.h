#pragma once
// Default loudspeaker positions: the usual layouts for one to eight
// loudspeakers and an evenly spaced horizontal circle for any other count.

#include "dsp/geometry/Point3Array.h"

namespace Vort
{
/** The predefined layout for 1 to 8 loudspeakers, loudspeaker order, or null
    for any other count. Every point is at distance 1, elevation 0; the
    navigation azimuths (degrees, 0 front, clockwise) are
      1: 0 | 2: -30 30 | 3: -30 30 180 | 4: -45 45 135 -135
      5: -30 0 30 110 -110 | 6: -45 45 90 135 -135 -90
      7: -30 0 30 90 150 -150 -90 | 8: -45 0 45 90 135 180 -135 -90.
    The points belong to the library and stay valid for its lifetime; they
    are made once, thread-safely, on first use.  Thread: any. */
const olv::Point3* predefinedLayout (int count);

/** count points on the horizontal unit circle, point i at navigation azimuth
    i * 360 / count (single precision), clockwise from the front; empty for 0. */
olv::Point3Array circularLayout (unsigned count);

/** The default layout: empty for 0, a copy of the predefined layout for 1 to
    8, the circle otherwise. */
olv::Point3Array defaultLayout (unsigned count);
} // namespace Vort
