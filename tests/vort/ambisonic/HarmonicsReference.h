#pragma once

// Real circular and spherical harmonics computed independently of the
// library, from the C++17 special functions, for the ambisonic tests.

#include "dsp/ambisonics/Ambisonics.h"
#include "dsp/geometry/Point3.h"

#include <cmath>
#include <vector>

namespace ambiref
{
inline double factorial (unsigned n)
{
    double f = 1.0;
    for (unsigned k = 2; k <= n; ++k)
        f *= k;
    return f;
}

/** Harmonic (n, m) of a direction, 3-D, SN3D or N3D: sqrt((2 - d_m0) (n-|m|)!/(n+|m|)!)
    P_n^|m|(sin el) (no Condon-Shortley phase) times cos(m az) or sin(|m| az). */
inline double spherical (unsigned n, int m, const olv::Point3& p, olv::Ambisonics::Normalization norm)
{
    const double x = p.x, y = p.y, z = p.z;
    const double r = std::sqrt (x * x + y * y + z * z);
    const double az = std::atan2 (y, x);
    const double sinEl = r > 0.0 ? z / r : 0.0;
    const unsigned am = (unsigned) std::abs (m);
    const double k = std::sqrt ((am == 0 ? 1.0 : 2.0) * factorial (n - am) / factorial (n + am));
    double v = k * std::assoc_legendre (n, am, sinEl) * (m >= 0 ? std::cos (am * az) : std::sin (am * az));
    if (norm == olv::Ambisonics::Normalization::N3D)
        v *= std::sqrt (2.0 * n + 1.0);
    return v;
}

/** The (N+1)^2 harmonics in ACN order. */
inline std::vector<double> spherical (unsigned order, const olv::Point3& p, olv::Ambisonics::Normalization norm)
{
    std::vector<double> out;
    for (unsigned n = 0; n <= order; ++n)
        for (int m = -(int) n; m <= (int) n; ++m)
            out.push_back (spherical (n, m, p, norm));
    return out;
}

/** The 2N+1 circular harmonics of a horizontal direction: 1, then sin n az,
    cos n az per order (times sqrt 2 in N2D). */
inline std::vector<double> circular (unsigned order, const olv::Point3& p, olv::Ambisonics::Normalization norm)
{
    const double az = std::atan2 ((double) p.y, (double) p.x);
    const double k = norm == olv::Ambisonics::Normalization::N2D ? std::sqrt (2.0) : 1.0;
    std::vector<double> out { 1.0 };
    for (unsigned n = 1; n <= order; ++n)
    {
        out.push_back (k * std::sin (n * az));
        out.push_back (k * std::cos (n * az));
    }
    return out;
}
} // namespace ambiref
