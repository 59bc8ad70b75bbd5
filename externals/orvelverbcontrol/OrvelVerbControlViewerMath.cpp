/*
 * Number work for the viewer: it wraps a yaw, bounds a value, names a coordinate format and fills
 * packed x y z arrays. No function keeps state of its own, so a caller passes in all it needs. The
 * two default layouts share one writer, which takes its count from the layout it is given.
 */
#include "externals/orvelverbcontrol/OrvelVerbControlViewerMath.h"

#include "space/geometry/Layouts.h"

#include <cmath>
#include <cstring>

bool viewer_wrapyaw (float degrees, float& out) noexcept
{
    if (! std::isfinite (degrees))
        return false;
    // The remainder is exact, so any finite value wraps at once; a tiny
    // negative remainder plus 360 may round up to 360, which is 0 again.
    float t = std::fmod (degrees + 180.0f, 360.0f);
    if (t < 0.0f)
        t += 360.0f;
    if (t >= 360.0f)
        t -= 360.0f;
    out = t - 180.0f;
    return true;
}

float viewer_clamp (float value, float lo, float hi) noexcept
{
    // A comparison with NaN is false, so NaN picks lo here.
    const float raised = value > lo ? value : lo;
    return raised < hi ? raised : hi;
}

bool viewer_formatname (olv::Coordinates::Format format, olv::String& name)
{
    const auto code = static_cast<std::int32_t> (format);
    // The range is tested before formatToString, so a code outside it never gets there.
    if (code < 0 || code > static_cast<std::int32_t> (olv::Coordinates::Format::z))
    {
        name = "none";
        return false;
    }
    name = olv::Coordinates::formatToString (format);
    return true;
}

namespace
{
void writePoints (float* xyz, const olv::Point3Array& points)
{
    for (size_t i = 0; i < points.size(); ++i)
    {
        xyz[3 * i] = points[i].x;
        xyz[3 * i + 1] = points[i].y;
        xyz[3 * i + 2] = points[i].z;
    }
}
} // namespace

void viewer_defaultsourcespositions (float* xyz, unsigned n)
{
    if (n > 0)
        writePoints (xyz, Vort::circularLayout (n));
}

void viewer_defaultspeakerspositions (float* xyz, unsigned n)
{
    if (n > 0)
        writePoints (xyz, Vort::defaultLayout (n));
}

void viewer_copypoints (float* destination, const float* source, unsigned n) noexcept
{
    // memmove allows the two arrays to overlap.
    if (n > 0)
        std::memmove (destination, source, sizeof (float) * 3 * n);
}
