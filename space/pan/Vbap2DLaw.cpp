/*
 * Computes two-loudspeaker gains for a horizontal direction in steps that build on each other.
 * buildRing prepares the sorted points and pairs for a layout, computePairGains reads them for a
 * direction, and one of the two normalisers scales the resulting row. Points and pairs share one
 * numbering, so an index from findPair is valid in both arrays.
 */
#include "space/pan/Vbap2DLaw.h"

#include <algorithm>
#include <cmath>

namespace Vort
{
namespace Vbap2DLaw
{
double azimuthOf (double x, double y) noexcept
{
    // Front (0, 1) has an atan2 of 90, so 270 - 90 - 180 = 0; right (1, 0) gives 90. Straight
    // behind reaches 360, wraps to 0 and ends at -180.
    double a = 270.0 - std::atan2 (y, x) * 57.29577951308232;
    while (a < 0.0)
        a += 360.0;
    while (a >= 360.0)
        a -= 360.0;
    return a - 180.0;
}

double roundToSixDecimals (double v) noexcept
{
    static const double scale = std::pow (10.0, 6.0);
    return std::round (v * scale) / scale;
}

void buildRing (const olv::Point3* speakers, unsigned n, Point2D* points, Matrix2D* pairs) noexcept
{
    for (unsigned k = 0; k < n; ++k)
    {
        Point2D p;
        p.x = (double) speakers[k].x;
        p.y = (double) speakers[k].y;
        p.azimuth = azimuthOf (p.x, p.y);
        p.index = k;
        // Insertion keeps equal azimuths in loudspeaker order.
        unsigned j = k;
        while (j > 0 && points[j - 1].azimuth > p.azimuth)
        {
            points[j] = points[j - 1];
            --j;
        }
        points[j] = p;
    }

    for (unsigned k = 0; k < n; ++k)
    {
        const Point2D& a = points[k];
        const Point2D& b = points[k + 1 < n ? k + 1 : 0];
        // Only the pair's coordinates are rounded; the sort above used the unrounded ones.
        pairs[k].x1 = roundToSixDecimals (a.x);
        pairs[k].y1 = roundToSixDecimals (a.y);
        pairs[k].x2 = roundToSixDecimals (b.x);
        pairs[k].y2 = roundToSixDecimals (b.y);
    }
}

unsigned findPair (const Point2D* points, unsigned n, double az) noexcept
{
    for (unsigned k = 0; k + 1 < n; ++k)
        if (points[k].azimuth <= az && az <= points[k + 1].azimuth)
            return k;
    // Azimuths before the first point or after the last land here: with points at -90, 0 and 90,
    // an azimuth of 120 takes pair 2, which joins 90 and -90.
    return n > 0 ? n - 1 : 0;
}

void addPairGains (const Matrix2D& pair, uint32_t first, uint32_t second, double x, double y,
                   float* gains) noexcept
{
    const double a = pair.x1, b = pair.y1, c = pair.x2, d = pair.y2;
    // Cramer's rule for g1 (a, b) + g2 (c, d) = (x, y). Loudspeakers (-1, 1) and (1, 1) with
    // source (0, 1) give det = -2 and g1 = g2 = 0.5.
    double det = a * d - b * c;
    if (std::fabs (det) <= 1e-10)
        det = det < 0.0 ? -1e-10 : 1e-10;
    double g1 = (d * x - c * y) / det;
    double g2 = (a * y - b * x) / det;
    g1 = std::max (g1, 0.0);
    g2 = std::max (g2, 0.0);
    // A source at the origin ends here and is shared equally.
    if (g1 == 0.0 && g2 == 0.0)
        g1 = g2 = 1.0;
    // Added, not assigned: with a single loudspeaker, first and second are the same channel.
    gains[first] += (float) g1;
    gains[second] += (float) g2;
}

void normalizeAmplitude (float* gains, unsigned n) noexcept
{
    double sum = 0.0;
    for (unsigned k = 0; k < n; ++k)
        sum += (double) gains[k] * gains[k];
    // The floor keeps an all-zero row at 0 instead of dividing 0 by 0.
    const double norm = std::max (std::sqrt (sum), 1e-10);
    for (unsigned k = 0; k < n; ++k)
        gains[k] = (float) (gains[k] / norm);
}

void normalizeIntensity (float* gains, unsigned n) noexcept
{
    double sum = 0.0;
    for (unsigned k = 0; k < n; ++k)
        sum += gains[k];
    // Coefficients 3 and 1 become sqrt (0.75) = 0.866 and sqrt (0.25) = 0.5. The root needs
    // non-negative gains, which addPairGains ensures.
    sum = std::max (sum, 1e-20);
    for (unsigned k = 0; k < n; ++k)
        gains[k] = (float) std::sqrt (gains[k] / sum);
}

void computePairGains (const Point2D* points, const Matrix2D* pairs, unsigned n, const olv::Point3& p,
                       float* gains, unsigned numOutputs) noexcept
{
    std::fill (gains, gains + numOutputs, 0.0f);
    if (n == 0)
        return;
    const double x = (double) p.x, y = (double) p.y;
    const unsigned k = findPair (points, n, azimuthOf (x, y));
    const uint32_t first = points[k].index;
    const uint32_t second = points[k + 1 < n ? k + 1 : 0].index;
    addPairGains (pairs[k], first, second, x, y, gains);
}
} // namespace Vbap2DLaw
} // namespace Vort
