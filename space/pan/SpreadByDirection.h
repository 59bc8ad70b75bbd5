#pragma once

namespace Vort
{
/** A spread along each axis, as fractions 0..1 (all 0 by default); read by
    the distance-based panners, ignored by the others. */
struct SpreadByDirection
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
} // namespace Vort
