#pragma once

// Vector-base amplitude panning in the horizontal plane (VBAP, Pulkki 1997):
// the source direction as a non-negative combination of the direction
// vectors of the two neighbouring loudspeakers that enclose it.

#include "dsp/geometry/Point3.h"

#include <cstdint>

namespace Vort
{
namespace Vbap2DLaw
{
/** A loudspeaker of the sorted ring: x and y (metres), the navigation
    azimuth in degrees (-180 up to 180: 0 to the front, positive clockwise)
    and the output channel. */
struct Point2D
{
    double x = 0.0;
    double y = 0.0;
    double azimuth = 0.0;
    uint32_t index = 0;
};

/** Two neighbouring loudspeakers of the ring, each coordinate rounded to six
    decimals. */
struct Matrix2D
{
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
};

/** 270 - atan2 (y, x) in degrees, brought into 0..360, minus 180: the
    navigation azimuth in 64 bits (the origin gives 90). */
double azimuthOf (double x, double y) noexcept;

/** round (v * 10^6) / 10^6. */
double roundToSixDecimals (double v) noexcept;

/** Sorts the n loudspeakers by azimuth (stable) into points and builds the n
    pairs: pair k joins points k and k+1, the last pair the last point and
    point 0. Heights are ignored. Never allocates. */
void buildRing (const olv::Point3* speakers, unsigned n, Point2D* points, Matrix2D* pairs) noexcept;

/** The first pair k (0 to n-2) with azimuth(k) <= az <= azimuth(k+1); the
    wrap-around pair n-1 when none holds az. */
unsigned findPair (const Point2D* points, unsigned n, double az) noexcept;

/** Solves the pair for the source direction (x, y): the determinant held at
    1e-10 in magnitude, both coefficients clamped below at 0, both 1 when
    both are 0; adds them to gains[first] and gains[second]. */
void addPairGains (const Matrix2D& pair, uint32_t first, uint32_t second, double x, double y,
                   float* gains) noexcept;

/** Amplitude form: g / max (sqrt (sum of g^2), 1e-10). */
void normalizeAmplitude (float* gains, unsigned n) noexcept;

/** Intensity form (VBIP): sqrt (g / max (sum of g, 1e-20)). */
void normalizeIntensity (float* gains, unsigned n) noexcept;

/** The unnormalised gains of one direction over the ring: zeroes numOutputs
    gains, finds the pair of p's azimuth and adds its coefficients. */
void computePairGains (const Point2D* points, const Matrix2D* pairs, unsigned n, const olv::Point3& p,
                       float* gains, unsigned numOutputs) noexcept;
} // namespace Vbap2DLaw
} // namespace Vort
