/*
 * Computes how long to delay each ear for a source position, from a geometric head model or from
 * the time difference stored with an HRTF point. computeHalfDifference yields h, half of left
 * minus right in ms, and computeDelays turns it into two non-negative delays according to the
 * latency mode. computeDelaysFromSet sits on top and searches a set for the nearest point when the
 * type needs measured data. A positive h means the source is on the right, so the left ear hears
 * it later. The name conversions at the top map settings text to the enums and back.
 */
#include "space/pan/InterauralTimeDifference.h"

#include "dsp/text/StringHelper.h"
#include "space/hrtf/HrtfData.h"

#include <algorithm>
#include <cmath>

#include <utility>
#include <vector>

namespace Vort
{
namespace
{
using TypeNames = std::vector<std::pair<const char*, InterauralTimeDifference::Type>>;

const TypeNames& acceptedTypeNames()
{
    using T = InterauralTimeDifference;
    // Built once on first use, so the returned reference stays valid. The names typeToString
    // returns are all listed, so they convert back to the same type. Note that Woodworth3d selects
    // larcherjot, not woodworth.
    static const TypeNames names {
        { "basic", T::basic },
        { "BasicModel", T::basic },
        { "SphericalHeadBasicModel", T::basic },
        { "woodworth", T::woodworth },
        { "WoodworthModel", T::woodworth },
        { "SphericalHeadWoodworthModel", T::woodworth },
        { "measurement", T::measurement },
        { "ITDFromMeasurement", T::measurement },
        { "larcherjot", T::larcherjot },
        { "LarcherJotModel", T::larcherjot },
        { "Woodworth3d", T::larcherjot },
        { "savioja", T::savioja },
        { "SaviojaModel", T::savioja },
        { "miller", T::miller },
        { "MillerModel", T::miller },
        { "none", T::none },
        { "NoITD", T::none },
    };
    return names;
}
} // namespace

olv::String InterauralTimeDifference::typeToString (const Type& value)
{
    switch (value)
    {
        case basic: return "basic";
        case woodworth: return "woodworth";
        case larcherjot: return "larcherjot";
        case savioja: return "savioja";
        case miller: return "miller";
        case none: return "none";
        case measurement:
        default: return "measurement";
    }
}

InterauralTimeDifference::Type InterauralTimeDifference::typeFromString (const olv::String& name)
{
    for (const auto& entry : acceptedTypeNames())
        if (olv::StringHelper::equals (name, entry.first, true))
            return entry.second;
    // An unknown name falls back to measurement, the same value typeToString uses for anything
    // outside its cases.
    return measurement;
}

olv::String InterauralTimeDifference::latencyModeToString (const LatencyMode& value)
{
    return value == nolatency ? "nolatency" : "fixedlatency";
}

InterauralTimeDifference::LatencyMode InterauralTimeDifference::latencyModeFromString (const olv::String& name)
{
    // Any text other than nolatency selects the fixed latency.
    return olv::StringHelper::equals (name, "nolatency", true) ? nolatency : fixedlatency;
}

//==============================================================================
// The models. L and R are the two path lengths (or, for the spherical-head
// angle models, the two arc terms); h = (L - R) / 2 in ms.

namespace
{
constexpr float kSpeedOfSound = 343.2f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kDegToRad = 0.017453292f;

// Rounding can push a ratio slightly past 1, where asin and acos would return NaN; the clamp
// prevents that.
float clampedAsin (float v) noexcept { return std::asin (std::clamp (v, -1.0f, 1.0f)); }
float clampedAcos (float v) noexcept { return std::acos (std::clamp (v, -1.0f, 1.0f)); }

/** Woodworth's L - R over the full circle: az + sin az in front, pi - az +
    sin az behind on the right, mirrored on the left. */
float woodworthDifference (float az) noexcept
{
    // The 1.0f added to both terms cancels in l - r. The branches meet at a quarter turn, where
    // both give pi/2 + 1 = 2.5708, and the result falls back to 0 straight behind.
    float l, r;
    if (az > kHalfPi)
    {
        l = std::sin (az) + 1.0f;
        r = (az - kPi) + 1.0f;
    }
    else if (az < -kHalfPi)
    {
        l = std::sin (az) + 1.0f;
        r = (az + kPi) + 1.0f;
    }
    else
    {
        l = az + 1.0f;
        r = 1.0f - std::sin (az);
    }
    return l - r;
}
} // namespace

float InterauralTimeDifference::computeHalfDifference (const olv::Point3& position,
                                                       const HrtfPoint& point) const noexcept
{
    const float a = headRadius;
    const float d = position.getDistance();
    const float az = position.getAzimuth() * kDegToRad;
    // At distance 0 the elevation is taken as 0, which avoids dividing by zero.
    const float el = d > 0.0f ? clampedAsin (position.z / d) : 0.0f;

    switch (type)
    {
        case basic:
        {
            // Straight paths to two ear points at -a and +a on the x axis.
            const float r = std::max (a, d);
            const float s = std::sin (-az);
            const float l = std::sqrt (std::max (r * r + a * a - 2.0f * a * r * s, 0.0f));
            const float rr = std::sqrt (std::max (r * r + a * a + 2.0f * a * r * s, 0.0f));
            return (l - rr) * 0.5f * 1000.0f / kSpeedOfSound;
        }
        case woodworth:
            return (a * 1000.0f / kSpeedOfSound) * woodworthDifference (az) * 0.5f;
        case larcherjot:
        {
            // The sine of the angle away from the median plane, so front and back give the same
            // value: 30 and 150 degrees of azimuth both have s = 0.5. In the horizontal plane this
            // equals the Woodworth result; straight up it is 0.
            const float s = std::sin (az) * std::cos (el);
            return (clampedAsin (s) + s) * a * 0.5f * 1000.0f / kSpeedOfSound;
        }
        case savioja:
            // Woodworth's difference scaled by the cosine of the elevation, so it shrinks to 0
            // overhead.
            return std::cos (el) * (a * 1000.0f / kSpeedOfSound) * woodworthDifference (az) * 0.5f;
        case miller:
        {
            // The straight path while the ear is in view, the tangent plus
            // the arc around the head once it is hidden.
            const float r = std::max (d, a);
            // Written as a negation so that a NaN radius also returns here; r is a divisor below.
            if (! (r > 0.0f))
                return 0.0f;
            const float t = clampedAsin (std::sin (az) * std::cos (el));
            // d0 is the length of the tangent from the source to the head, and phi the angle at
            // the head's centre between the source and the tangent point.
            const float d0 = std::sqrt (std::max (r * r - a * a, 0.0f));
            const float phi = clampedAcos (a / r);
            float l = std::sqrt (std::max (a * a + r * r + 2.0f * r * a * std::sin (t), 0.0f));
            float rr = std::sqrt (std::max (a * a + r * r - 2.0f * r * a * std::sin (t), 0.0f));
            // An ear farther away than the tangent length is hidden; at equality the arc is 0, so
            // the path does not jump. With a = 0.1, r = 0.2 and the source at the right, d0 =
            // 0.173: the left path becomes 0.209 + 0.173 = 0.383, the right stays 0.1, and h is
            // 0.41 ms.
            if (d0 <= l)
                l = (t + kHalfPi - phi) * a + d0;
            if (d0 <= rr)
                rr = (kHalfPi - t - phi) * a + d0;
            return (l - rr) * 0.5f * 1000.0f / kSpeedOfSound;
        }
        case none:
            return 0.0f;
        case measurement:
        default:
            return point.itd * 0.5f;
    }
}

void InterauralTimeDifference::computeDelays (const olv::Point3& position, const HrtfPoint& point, float& leftMs,
                                              float& rightMs) const noexcept
{
    float h = computeHalfDifference (position, point);
    // A NaN or infinite h would otherwise reach the delays; 0 gives both ears the same delay.
    if (! std::isfinite (h))
        h = 0.0f;
    switch (latencyMode)
    {
        case fixedlatency:
        {
            // Both ears share a base of 1 ms, raised when needed so that neither delay goes
            // negative. With h = 0.3 the delays are 1.3 and 0.7; with h = 1.5 they are 3 and 0. At
            // h = 0 both are 1 ms, also for type none.
            const float m = std::max (1.0f, std::fabs (h));
            leftMs = m + h;
            rightMs = m - h;
            break;
        }
        case nolatency:
            // The whole difference goes to the later ear and the other gets 0: h = 0.3 gives 0.6
            // and 0, h = -0.3 gives 0 and 0.6.
            leftMs = std::max (2.0f * h, 0.0f);
            rightMs = std::max (-2.0f * h, 0.0f);
            break;
        default:
            leftMs = 0.0f;
            rightMs = 0.0f;
            break;
    }
}

void InterauralTimeDifference::computeDelaysFromSet (const olv::Point3& position, const HrtfData* set,
                                                     float& leftMs, float& rightMs) const noexcept
{
    switch (type)
    {
        case basic: case woodworth: case larcherjot: case savioja: case miller: case none:
        {
            // These types do not read the point, so a shared placeholder avoids the search and the
            // set may be null.
            static const HrtfPoint straightAhead; // direction (0, 1, 0), ITD 0
            computeDelays (position, straightAhead, leftMs, rightMs);
            return;
        }
        default:
            break;
    }
    const HrtfPoint* nearest = set != nullptr ? set->getNearestPoint (position) : nullptr;
    if (nearest == nullptr)
    {
        // Without a measured point both delays are 0 in either latency mode, so the 1 ms base is
        // not applied here.
        leftMs = 0.0f;
        rightMs = 0.0f;
        return;
    }
    computeDelays (position, *nearest, leftMs, rightMs);
}
} // namespace Vort
