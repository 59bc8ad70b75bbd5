#pragma once

namespace Vort {
namespace BuiltinHrtf {

// The constant tables of the built-in "kemar" set (BuiltinHrtfTables.cpp,
// written by scripts/gen_builtin_hrtf.py).
constexpr int numDirections = 710;
constexpr int numSections = 6;
constexpr int numFilterValues = 5 * numSections;
constexpr double samplingRate = 44100.0;

// Navigation azimuth (degrees, 0 ahead, clockwise) and elevation (degrees)
// of each direction, ring after ring from -40 degrees.
extern const double directions[numDirections][2];

// Left-ear filter of each direction: six sections b0 b1 b2 a1 a2 (a0 = 1),
// the overall gain in the first one, for 44100 Hz.
extern const double filters[numDirections][numFilterValues];

// Interaural time difference of each direction in milliseconds, positive
// for sources on the right.
extern const double itds[numDirections];

} // namespace BuiltinHrtf
} // namespace Vort
