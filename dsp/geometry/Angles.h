#pragma once
// Angle constants and the wrap of an angle into one turn, shared by every
// geometry, harmonic and rotation routine of olv. Everything is single
// precision: the constants are the 32-bit values the library has always used.

#include <cmath>

namespace olv
{
namespace angles
{
/** Degrees to radians (a 32-bit factor, not pi / 180 in double). */
constexpr float degToRad = 0.017453292f;
/** Radians to degrees (32-bit). */
constexpr float radToDeg = 57.29578f;
/** pi, pi / 2 and 2 pi as 32-bit floats. */
constexpr float pi = 3.1415927f;
constexpr float halfPi = 1.5707964f;
constexpr float twoPi = 6.2831855f;

/** Brings an angle into [0, turn): whole turns are added while the value is
    below 0, then subtracted while it is at or above the turn.

    For ordinary angles (within 16 turns) this is that loop, step for step,
    so the float rounding of each step is the same. Beyond, the exact floating
    remainder is used, so the wrap ends for every input: a NaN passes through,
    an infinite angle gives NaN.  Thread: any; pure. */
inline float wrapIntoTurn (float value, float turn) noexcept
{
    if (! (std::fabs (value) < 16.0f * turn))
    {
        if (! std::isfinite (value))
            return value != value ? value : value - value; // NaN stays, inf -> NaN
        const float r = std::fmod (value, turn); // exact
        value = (r == 0.0f) ? 0.0f : r;
    }
    while (value < 0.0f)
        value += turn;
    while (value >= turn)
        value -= turn;
    return value;
}

/** wrapIntoTurn with a turn of 360 degrees. */
inline float wrap360 (float degrees) noexcept { return wrapIntoTurn (degrees, 360.0f); }

/** wrapIntoTurn with a turn of 2 pi (6.2831855). */
inline float wrapTwoPi (float radians) noexcept { return wrapIntoTurn (radians, twoPi); }
} // namespace angles
} // namespace olv
