/*
 * Converts points to and from short lists of numbers, with a format value choosing the meaning of
 * each number. The format doubles as the index into two parallel tables, one of names and one of
 * value counts, and text is resolved through a lookup table built from the first. Reading works on
 * a copy of the point and stores it only after the last check; the array and double versions both
 * end in the float reader. Writing covers just the formats that describe a position by themselves.
 */
#include "dsp/geometry/Coordinates.h"

#include "dsp/geometry/Angles.h"
#include "dsp/text/StringHelper.h"

#include <algorithm>
#include <cmath>

namespace olv
{
namespace Coordinates
{
using namespace angles;

namespace
{
// One less than kNumFormats, which keeps "none" printable but out of the lookup table.
constexpr int kNumNamed = 25; // formats 0..24 have names that are read
constexpr int kNumFormats = 26;

// The entries must stay in the order of the Format enumerators, as must the counts below, because
// the enumerator's number is the index.
constexpr const char* kNames[kNumFormats] = {
    "xyz", "xy", "x++", "y++", "z++", "ade", "aed", "ae", "ad", "az", "azim", "azim++", "elev",
    "elev++", "azimelev", "dist", "dist++", "dist*=", "vort3", "wfs", "x", "y", "z",
    "sofacartesian", "sofaspherical", "none"
};

constexpr int kNumValues[kNumFormats] = { 3, 2, 1, 1, 1, 3, 3, 2, 2, 1, 1, 1, 1,
                                          1, 2, 1, 1, 1, 3, 2, 1, 1, 1, 3, 3, 0 };

// At distance 0 a point's x, y and z are all 0 and hold no direction, so distances set through the
// dist formats stop at this small positive length.
constexpr float kDistanceFloor = 0.00001f; // 9.9999997e-06

int indexOf (Format f) noexcept { return static_cast<int> (f); }

// A Format cast from an integer can hold a negative or too large number, so both ends are tested
// before the tables are indexed.
bool inTable (Format f) noexcept { return indexOf (f) >= 0 && indexOf (f) < kNumFormats; }

// The name table of the readable formats, made once on first use; every
// lookup ignores case.
struct NameTable
{
    // Position i in names belongs to position i in formats; the two must grow together.
    Vector<String> names;
    Vector<Format> formats;
    const bool ignoreCase = true;

    int find (const String& name) const { return StringHelper::indexOf (names, name, ignoreCase); }
};

const NameTable& nameTable()
{
    // A function-local static is initialised once even when several threads arrive together, and
    // is only read afterwards.
    static const NameTable table = [] {
        NameTable t;
        for (int i = 0; i < kNumNamed; ++i)
        {
            const String name = formatToString (static_cast<Format> (i));
            if (t.find (name) < 0)
            {
                t.names.push_back (name);
                t.formats.push_back (static_cast<Format> (i));
            }
        }
        return t;
    }();
    return table;
}

// An absolute spherical point from navigation degrees and metres.
Point3 fromNavigation (float azimuthDegrees, float elevationDegrees, float distance) noexcept
{
    // The distance is passed before the elevation here, unlike in this function's own parameters.
    return sphericalToCartesian (SphericalPoint (1, azimuthDegrees, distance, elevationDegrees));
}

float flooredDistance (float d) noexcept
{
    // d != d holds only for NaN, which std::max would hand back as its first argument. Negative
    // lengths also end at the floor.
    return d != d ? kDistanceFloor : std::max (d, kDistanceFloor);
}
} // namespace

int getNumValues (Format format) noexcept
{
    return inTable (format) ? kNumValues[indexOf (format)] : 0;
}

String formatToString (Format format)
{
    return inTable (format) ? String (kNames[indexOf (format)]) : String();
}

Format formatFromString (const String& name)
{
    // An aed result can be a real match or the fallback; isFormatName tells them apart.
    const NameTable& t = nameTable();
    const int i = t.find (name);
    return i < 0 ? Format::aed : t.formats[static_cast<size_t> (i)];
}

bool isFormatName (const String& name)
{
    return nameTable().find (name) >= 0;
}

String getDefaultFormatName()
{
    return formatToString (Format::aed);
}

bool fromFormat (Point3& point, Format format, const float* values, unsigned count) noexcept
{
    const int needed = getNumValues (format);
    // none needs 0 values and would pass the count test, so it is refused by name.
    if (! inTable (format) || format == Format::none || count < static_cast<unsigned> (needed))
        return false;
    // Only the values that the format uses are tested; a NaN among extra ones does no harm.
    for (int i = 0; i < needed; ++i)
        if (! std::isfinite (values[i]))
            return false;

    const float* v = values;
    Point3 p = point;
    switch (format)
    {
        case Format::xyz:           p = Point3 (v[0], v[1], v[2]); break;
        // SOFA's x is to the front and its y to the left.
        case Format::sofacartesian: p = Point3 (-v[1], v[0], v[2]); break;
        // This clears z, while the single-axis formats below keep the other two coordinates.
        case Format::xy:            p = Point3 (v[0], v[1], 0.0f); break;
        case Format::xIncrement:    p.x += v[0]; break;
        case Format::yIncrement:    p.y += v[0]; break;
        case Format::zIncrement:    p.z += v[0]; break;
        case Format::x:             p.x = v[0]; break;
        case Format::y:             p.y = v[0]; break;
        case Format::z:             p.z = v[0]; break;

        case Format::ade:           p = fromNavigation (v[0], v[2], v[1]); break;
        case Format::aed:           p = fromNavigation (v[0], v[1], v[2]); break;
        case Format::ae:            p = fromNavigation (v[0], v[1], 1.0f); break;
        case Format::ad:            p = fromNavigation (v[0], 0.0f, v[1]); break;
        case Format::az:            p = fromNavigation (v[0], 0.0f, 1.0f); break;
        // Only the direction is replaced; the distance comes from the point as it was given.
        case Format::azimelev:      p = fromNavigation (v[0], v[1], point.getDistance()); break;
        // These formats count counterclockwise, so the sign flips: 90 becomes -90 in navigation
        // degrees, which is to the left.
        case Format::vort3:         p = fromNavigation (-v[0], v[2], v[1]); break;
        case Format::wfs:           p = fromNavigation (-v[0], 0.0f, v[1]); break;
        case Format::sofaspherical: p = fromNavigation (-v[0], v[1], v[2]); break;

        case Format::azim:          p.setAzimuth (v[0]); break;
        case Format::azimIncrement: p.incrementAzimuth (v[0]); break;
        case Format::elev:          p.setElevation (v[0]); break;
        case Format::elevIncrement: p.incrementElevation (v[0]); break;

        // The sign is dropped here, so -2 sets distance 2. The two relative formats below keep it:
        // distance 1 plus -3 gives -2, which ends at the floor.
        case Format::dist:          p.setDistance (flooredDistance (std::fabs (v[0]))); break;
        case Format::distIncrement: p.setDistance (flooredDistance (point.getDistance() + v[0])); break;
        case Format::distMultiply:
        {
            // An overflowing product is refused below rather than set.
            const float d = point.getDistance() * v[0];
            // The test has to come before flooredDistance, which would turn a NaN into a valid
            // length.
            if (! std::isfinite (d))
                return false;
            p.setDistance (flooredDistance (d));
            break;
        }
        case Format::none: return false;
    }
    // Finite input can still overflow, as when x++ adds 3e38 to an x of 3e38.
    if (! p.isFinite())
        return false;
    point = p;
    return true;
}

bool fromFormat (Point3& point, Format format, const double* values, unsigned count) noexcept
{
    const int needed = getNumValues (format);
    if (! inTable (format) || count < static_cast<unsigned> (needed))
        return false;
    // Three slots are enough because no format in the table needs more. none passes through with 0
    // values and is refused by the float version.
    float converted[3] = { 0.0f, 0.0f, 0.0f };
    for (int i = 0; i < needed; ++i)
        converted[i] = static_cast<float> (values[i]);
    return fromFormat (point, format, converted, static_cast<unsigned> (needed));
}

bool toFormat (Vector<float>& values, const Point3& point, Format format)
{
    // These formats leave before the output is resized, which is what keeps the caller's values
    // intact.
    switch (format)
    {
        case Format::xIncrement: case Format::yIncrement: case Format::zIncrement:
        case Format::azim: case Format::azimIncrement: case Format::elev: case Format::elevIncrement:
        case Format::azimelev: case Format::dist: case Format::distIncrement: case Format::distMultiply:
        case Format::x: case Format::y: case Format::z:
            return false;
        default:
            break;
    }
    if (! inTable (format) || format == Format::none)
    {
        values.resize (0);
        return false;
    }

    values.resize (static_cast<size_t> (getNumValues (format)));
    const float azimuth = point.getAzimuth();
    const float elevation = point.getElevation();
    const float distance = point.getDistance();
    float* v = values.data();
    switch (format)
    {
        case Format::xyz:           v[0] = point.x; v[1] = point.y; v[2] = point.z; break;
        case Format::sofacartesian: v[0] = point.y; v[1] = -point.x; v[2] = point.z; break;
        case Format::xy:            v[0] = point.x; v[1] = point.y; break;
        case Format::ade:           v[0] = azimuth; v[1] = distance; v[2] = elevation; break;
        case Format::aed:           v[0] = azimuth; v[1] = elevation; v[2] = distance; break;
        case Format::ae:            v[0] = azimuth; v[1] = elevation; break;
        case Format::ad:            v[0] = azimuth; v[1] = distance; break;
        case Format::az:            v[0] = azimuth; break;
        case Format::vort3:         v[0] = -azimuth; v[1] = distance; v[2] = elevation; break;
        case Format::wfs:
            // atan2 counts counterclockwise from the right; adding 270 moves zero to the front and
            // keeps the sum positive. A point to the left has 180, giving 450, which wraps to 90.
            v[0] = wrap360 (std::atan2 (point.y, point.x) * radToDeg + 270.0f);
            v[1] = distance;
            break;
        // Wrapping turns a navigation azimuth of 90 into 270, where vort3 writes -90.
        case Format::sofaspherical: v[0] = wrap360 (-azimuth); v[1] = elevation; v[2] = distance; break;
        default: break;
    }
    return true;
}

Point3Array toPoint3Array (Format format, const Vector<float>& values)
{
    if (values.empty())
        return Point3Array::emptyArray();
    const int n = getNumValues (format);
    // The test for 0 must come first, since it guards the modulo. With xyz, 6 values make two
    // points and 7 make none.
    if (n == 0 || values.size() % static_cast<size_t> (n) != 0)
        return Point3Array::emptyArray();
    Point3Array points (values.size() / static_cast<size_t> (n));
    // Each group is applied to its own fresh point, so relative formats do not add up along the
    // list. One refused group discards the points already read.
    for (size_t i = 0; i < points.size(); ++i)
        if (! fromFormat (points[i], format, values.data() + i * static_cast<size_t> (n), static_cast<unsigned> (n)))
            return Point3Array::emptyArray();
    return points;
}
} // namespace Coordinates
} // namespace olv
