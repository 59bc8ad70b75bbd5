#pragma once

// Helpers of the gain-law tests: gains of one direction read back from the
// target row of an amplitude panner, direction sampling and layouts.

#include "space/pan/AmplitudePanning.h"

#include <cmath>
#include <random>
#include <vector>

namespace pantest
{
/** The gains the panner gives source `source` at p (applied at once). */
inline std::vector<float> gainsAt (Vort::AmplitudePanning& pan, const olv::Point3& p, unsigned source = 0)
{
    pan.setSourcePosition (source, p, true, true);
    const auto& g = pan.getTargetGains();
    const unsigned n = pan.getNumOutputs();
    return std::vector<float> (g.begin() + (long) (n * source), g.begin() + (long) (n * (source + 1)));
}

/** The point at navigation azimuth and elevation (degrees), distance r. */
inline olv::Point3 aed (double azDeg, double elDeg, double r = 1.0)
{
    const double az = azDeg * M_PI / 180.0, el = elDeg * M_PI / 180.0;
    return { (float) (r * std::cos (el) * std::sin (az)), (float) (r * std::cos (el) * std::cos (az)),
             (float) (r * std::sin (el)) };
}

/** n directions uniform on the sphere (normalised Gaussian triples). */
inline std::vector<olv::Point3> randomDirections (unsigned n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::normal_distribution<double> normal;
    std::vector<olv::Point3> out;
    while (out.size() < n)
    {
        const double x = normal (rng), y = normal (rng), z = normal (rng);
        const double len = std::sqrt (x * x + y * y + z * z);
        if (len > 1e-6)
            out.push_back ({ (float) (x / len), (float) (y / len), (float) (z / len) });
    }
    return out;
}

/** The six axis points at radius r: +x, -x, +y, -y, +z, -z. */
inline olv::Point3Array octahedron (float r = 1.0f)
{
    olv::Point3Array a (6);
    a[0] = { r, 0, 0 };
    a[1] = { -r, 0, 0 };
    a[2] = { 0, r, 0 };
    a[3] = { 0, -r, 0 };
    a[4] = { 0, 0, r };
    a[5] = { 0, 0, -r };
    return a;
}

/** The eight corners of a cube, on the unit sphere. */
inline olv::Point3Array cube()
{
    olv::Point3Array a (8);
    const float c = (float) (1.0 / std::sqrt (3.0));
    for (unsigned i = 0; i < 8; ++i)
        a[i] = { (i & 1) ? c : -c, (i & 2) ? c : -c, (i & 4) ? c : -c };
    return a;
}

inline double sumOfSquares (const std::vector<float>& g)
{
    double s = 0;
    for (float v : g)
        s += (double) v * v;
    return s;
}

inline double sum (const std::vector<float>& g)
{
    double s = 0;
    for (float v : g)
        s += v;
    return s;
}
} // namespace pantest
