#pragma once

#include "dsp/common/String.h"
#include "dsp/geometry/Point3.h"
#include "space/hrtf/HrtfPoint.h"

#include <cstdint>

namespace Vort
{
class HrtfData;

/** The interaural time difference settings of a binaural panner: the model,
    the way the difference is split between the ears, and the head radius.
    Names are compared without regard to case; a name outside a table falls
    back to measurement and fixedlatency. */
class InterauralTimeDifference
{
public:
    /** The models. */
    enum Type : int32_t
    {
        basic = 0,
        woodworth = 1,
        measurement = 2,
        larcherjot = 3,
        savioja = 4,
        miller = 5,
        none = 6
    };

    /** fixedlatency: both ears delayed around a common latency of at least
        1 ms; nolatency: only the far ear is delayed. */
    enum LatencyMode : int32_t
    {
        fixedlatency = 0,
        nolatency = 1
    };

    /** measurement, fixedlatency, head radius 0.0875 m. */
    InterauralTimeDifference() = default;

    const Type& getType() const noexcept { return type; }
    void setType (const Type& newType) noexcept { type = newType; }
    const LatencyMode& getLatencyMode() const noexcept { return latencyMode; }
    void setLatencyMode (const LatencyMode& mode) noexcept { latencyMode = mode; }
    /** Metres, stored unchecked. */
    void setHeadRadius (float metres) noexcept { headRadius = metres; }
    float getHeadRadius() const noexcept { return headRadius; }

    /** The delays of the two ears (ms) for a source at position (metres,
        head coordinates: x right, y front, z up), given the HRTF point
        nearest to its direction (only its ITD is read, by the measurement
        model). Half the difference h comes from the model (speed of sound
        343.2 m/s, single precision); fixedlatency gives m + h and m - h with
        m = max (1, |h|), nolatency max (2h, 0) and max (-2h, 0). A source on
        the right gives h > 0. Never NaN: the inverse sines and cosines take
        their arguments clamped to [-1, 1], and a head and source both of
        radius 0 give h = 0. Never allocates. */
    void computeDelays (const olv::Point3& position, const HrtfPoint& point, float& leftMs,
                        float& rightMs) const noexcept;
    /** The analytic models and none: computeDelays with a point straight
        ahead and no ITD. measurement (and any value outside the table): the
        point of the set nearest to position, or, without a set, 0 on both
        ears (no latency). Never allocates. */
    void computeDelaysFromSet (const olv::Point3& position, const HrtfData* set, float& leftMs,
                               float& rightMs) const noexcept;
    /** Half the interaural difference (ms) of the model for the position. */
    float computeHalfDifference (const olv::Point3& position, const HrtfPoint& point) const noexcept;

    /** The written name of a type ("basic" ... "none"); "measurement" for a
        value outside the table. */
    static olv::String typeToString (const Type& value);
    /** The type of a name or alias (e.g. "woodworth3D" is larcherjot, "NoITD"
        is none); any other text gives measurement. */
    static Type typeFromString (const olv::String& name);
    /** "fixedlatency" or "nolatency"; "fixedlatency" for any other value. */
    static olv::String latencyModeToString (const LatencyMode& value);
    /** The mode of a name; any other text gives fixedlatency. */
    static LatencyMode latencyModeFromString (const olv::String& name);

private:
    Type type = measurement;
    LatencyMode latencyMode = fixedlatency;
    float headRadius = 0.0875f;
};
} // namespace Vort
