#pragma once

#include "dsp/geometry/Point3.h"
#include "dsp/math/Matrix.h"

#include <cstdint>

namespace Vort
{
/** One measurement point of an HRTF set: a direction, an interaural time
    difference and one filter row per ear (row 0 left, row 1 right; columns
    are the coefficients, row-major). A new point lies straight ahead at
    (0, 1, 0) with no ITD, an empty 0 x 0 matrix and index 0. */
struct HrtfPoint
{
    /** Direction of the measurement; metres, x right, y front, z up. */
    olv::Point3 position { 0.0f, 1.0f, 0.0f };
    /** Interaural time difference in ms, positive when the source lies to
        the right (the left ear's delay is the larger). */
    float itd = 0.0f;
    /** One row per channel, one column per coefficient. */
    olv::Matrix<float> coefficients;
    /** The point's position in its set. */
    uint32_t index = 0;
};
} // namespace Vort
