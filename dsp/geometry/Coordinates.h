#pragma once
// The coordinate formats of olv::Coordinates: names, value counts and the
// conversions between a point and a list of values in each format.

#include "dsp/common/String.h"
#include "dsp/containers/Vector.h"
#include "dsp/geometry/Point3.h"
#include "dsp/geometry/Point3Array.h"
#include "dsp/geometry/SphericalPoint.h"

#include <cstdint>

namespace olv
{
namespace Coordinates
{
/** The coordinate formats. Azimuths are navigation degrees (0 front,
    positive clockwise) unless a format counts counterclockwise (vort3, wfs,
    sofaspherical), elevations degrees, distances metres. Points have x to
    the right, y to the front and z up; sofacartesian has SOFA's axes (x to
    the front, y to the left, z up): (x, y, z) = (-y, x, z) of SOFA.

    | value | name | values | read | written |
    | 0 xyz | 1 xy | 2 x++ | 3 y++ | 4 z++ | 5 ade | 6 aed | 7 ae | 8 ad | 9 az
    | 10 azim | 11 azim++ | 12 elev | 13 elev++ | 14 azimelev | 15 dist
    | 16 dist++ | 17 dist*= | 18 vort3 | 19 wfs | 20 x | 21 y | 22 z
    | 23 sofacartesian | 24 sofaspherical | 25 none
    The relative and partial formats (x++ .. z++, azim .. dist*=, x .. z)
    change the point they are applied to and are never written. */
enum class Format : std::int32_t
{
    xyz = 0,
    xy,
    xIncrement,    // "x++"
    yIncrement,    // "y++"
    zIncrement,    // "z++"
    ade,
    aed,
    ae,
    ad,
    az,
    azim,
    azimIncrement, // "azim++"
    elev,
    elevIncrement, // "elev++"
    azimelev,
    dist,
    distIncrement, // "dist++"
    distMultiply,  // "dist*="
    vort3,
    wfs,
    x,
    y,
    z,
    sofacartesian,
    sofaspherical,
    none
};

/** Number of values of one point in the format; 0 for none and for values
    outside the table. */
int getNumValues (Format format) noexcept;

/** The name of the format ("none" for 25); an empty text above 25. */
String formatToString (Format format);

/** The format of a name, ignoring case; a text outside the 25 names 0..24
    (so also "none") gives aed. */
Format formatFromString (const String& name);

/** True when the text is one of the names 0..24, ignoring case ("none" is not). */
bool isFormatName (const String& name);

/** "aed", the name of the default format. */
String getDefaultFormatName();

/** Reads one point from count values in the format. Relative and partial
    formats change the given point. Fails (false, point unchanged) when
    count is below getNumValues, the format is none or outside the table, a
    value read is not finite, or the result is not finite. Extra values are
    ignored. */
bool fromFormat (Point3& point, Format format, const float* values, unsigned count) noexcept;

/** The same with double values, each converted to float first. */
bool fromFormat (Point3& point, Format format, const double* values, unsigned count) noexcept;

/** Writes the point in the format. A format that is never written returns
    false and leaves the output untouched; none and values outside the
    table empty it and return false. Allocates the output. */
bool toFormat (Vector<float>& values, const Point3& point, Format format);

/** Points from consecutive groups of getNumValues(format) values, each read
    by fromFormat onto the origin. The shared empty array (a copy) when the
    list is empty, its count is not a multiple of the group size, or any
    point fails. Allocates. */
Point3Array toPoint3Array (Format format, const Vector<float>& values);
} // namespace Coordinates
} // namespace olv
