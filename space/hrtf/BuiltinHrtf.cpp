/*
 * Converts the table of azimuth and elevation pairs into Cartesian points on the unit sphere,
 * keeping the table order so that point i matches row i of the filter and delay tables.
 */
#include "space/hrtf/BuiltinHrtf.h"
#include "space/hrtf/BuiltinHrtfTables.h"
#include "dsp/geometry/SphericalPoint.h"
#include <cmath>

namespace Vort {

olv::Point3Array getBuiltInDirections()
{
    olv::Point3Array points (BuiltinHrtf::numDirections);
    for (int i = 0; i < BuiltinHrtf::numDirections; ++i)
    {
        const float a = static_cast<float> (BuiltinHrtf::directions[i][0]);
        const float e = static_cast<float> (BuiltinHrtf::directions[i][1]);
        float phi = olv::Coordinates::navigationAzimuthToRadians (a);
        float theta = e * 0.017453292f;
        float d = 1.0f;
        olv::Coordinates::normalizeSpherical (phi, theta, d);
        // Elevation is measured from the horizontal plane, so its sine is the height and its
        // cosine the horizontal radius: -40 degrees gives z = -0.643 and radius 0.766.
        points[i] = olv::Point3 (d * std::cos (theta) * std::cos (phi),
                                 d * std::cos (theta) * std::sin (phi),
                                 d * std::sin (theta));
    }
    return points;
}

} // namespace Vort
