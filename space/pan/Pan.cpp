/*
 * Holds what the panners share: source and loudspeaker positions, mute flags and the OSC entry
 * points. Setters check their input first, then take the engine lock, store the value and pass it
 * to the virtual updateSource or updateSpeakers, where a derived panner turns it into gains.
 * Settings that only some panners support have empty defaults here, so a caller can send any
 * setting to any panner. Overloads that take a name parse it and forward to the typed virtual one.
 */
#include "space/pan/Pan.h"

#include "dsp/common/Exception.h"
#include "dsp/geometry/Angles.h"

#include <cmath>

namespace Vort
{
// Sources start one unit along y rather than at the origin, which has no direction to compute
// gains from. Loudspeakers start at the origin until a layout is set, and no source is muted.
Pan::Pan (unsigned numInputs, unsigned numOutputs)
    : olv::AudioProcessorWithOscInAudioInterrupt (numInputs, numOutputs),
      sourcePositions (numInputs),
      speakerPositions (numOutputs),
      sourceMuted (numInputs, 0),
      oscReceiver (*this)
{
    for (auto& p : sourcePositions)
        p = olv::Point3::unitY();
    for (auto& p : speakerPositions)
        p = olv::Point3::zero();
}

Pan::~Pan() = default;

//==============================================================================
void Pan::setInterpolationTime (float ms)
{
    // The base has nothing to ramp but still refuses a non-finite value, so callers see the same
    // error whichever panner is in use.
    checkFinite (ms, "interpolation time");
}

void Pan::setDelayInterpolationMode (const olv::Delay::InterpolationMode&) {}
void Pan::setCrossfadeType (const olv::Crossfade::Type&) {}

void Pan::setCrossfadeTypeByName (const olv::String& name)
{
    // The call is virtual, so a panner overrides only the typed setter to support names as well.
    setCrossfadeType (olv::Crossfade::fromString (name));
}

void Pan::setDelayInterpolationModeByName (const olv::String& name)
{
    setDelayInterpolationMode (olv::Delay::interpolationModeFromString (name));
}

void Pan::setDbapMode (const int32_t&) {}

void Pan::setSourceSpread (unsigned, float percent)
{
    checkFinite (percent, "spread");
}

void Pan::setSpread (float) {}
void Pan::setSpreadByDirection (const SpreadByDirection&) {}
void Pan::setSpreadByDirection (unsigned, const SpreadByDirection&) {}
void Pan::setNormalization (const olv::Ambisonics::Normalization&) {}
void Pan::setNfcStagesActive (bool) {}
void Pan::setNfcReferenceRadius (float) {}
void Pan::setEncodingMode (const olv::String&) {}
void Pan::setEncodingMode (const HoaEncodingVector::Mode&) {}
// False tells the caller that this panner took no HRTF.
bool Pan::loadHrtf (const olv::String&) { return false; }
bool Pan::setHrtf (const HrtfData&) { return false; }
void Pan::setItdScaling (float) {}
void Pan::setHeadRadius (float) {}
void Pan::setTorsoRadius (float) {}
void Pan::setNeckHeight (float) {}

void Pan::setItdType (const olv::String& name)
{
    setItdType (InterauralTimeDifference::typeFromString (name));
}

void Pan::setItdType (const InterauralTimeDifference::Type&) {}
void Pan::setListenerPosition (const olv::Point3&) {}
void Pan::setListenerOrientation (const olv::Quaternion&) {}

void Pan::setItdLatencyMode (const olv::String& name)
{
    setItdLatencyMode (InterauralTimeDifference::latencyModeFromString (name));
}

void Pan::setItdLatencyMode (const InterauralTimeDifference::LatencyMode&) {}
void Pan::setCrossfadeDuration (float) {}
void Pan::setSourceNeighbourCount (unsigned, unsigned) {}
void Pan::updateSpeakers (const olv::Point3Array&) {}

void Pan::getInfoLines (std::vector<olv::String>& lines) const
{
    // Earlier content is dropped, so the caller can reuse one vector.
    lines.clear();
    lines.push_back ("panning type : " + getTypeName());
    lines.push_back ("panning subtype : " + getSubTypeName());
}

//==============================================================================
void Pan::checkFinite (float value, const char* what)
{
    // Rejects NaN and both infinities; what names the setting in the message.
    if (! std::isfinite (value))
        OLV_THROW (olv::String (what) + " is not finite");
}

// The source index must be below the number of inputs. A rejected position throws before anything
// is stored.
void Pan::setSourcePosition (unsigned source, const olv::Point3& position, bool immediate, bool force)
{
    // Finite coordinates whose squared length overflows would give NaN gains.
    if (! position.hasFiniteLength())
        OLV_THROW ("source position is not finite");

    const olv::Point3& stored = sourcePositions[source];
    // The comparison is exact, so any tiny move counts as a change. A repeated position is dropped
    // even when immediate is set; force is the way to have the gains computed again for the same
    // point.
    if (! force && stored.x == position.x && stored.y == position.y && stored.z == position.z)
        return;

    ScopedEngineLock lock (*this);
    // Stored before the update, so an override that reads sourcePositions already sees the new
    // point.
    sourcePositions[source] = position;
    updateSource (source, position, immediate);
}

void Pan::setSpeakersPositions (const olv::Point3Array& speakers)
{
    // The array keeps one point per output, and the copy below relies on equal lengths.
    if (speakers.size() != speakerPositions.size())
        OLV_THROW ("cannot set the loudspeaker positions: " + std::to_string (speakers.size()) + " points for "
                   + std::to_string (speakerPositions.size()) + " outputs");
    // All points are checked before the first is copied, so one bad point leaves the previous
    // layout whole.
    for (const auto& p : speakers)
        if (! p.isFinite())
            OLV_THROW ("loudspeaker position is not finite");

    ScopedEngineLock lock (*this);
    std::copy (speakers.begin(), speakers.end(), speakerPositions.begin());
    updateSpeakers (speakerPositions);
}

// For changes that alter the gains without moving a source. It calls updateSource directly, since
// setSourcePosition would skip unchanged positions, and it takes no lock itself.
void Pan::refreshAllSources()
{
    for (unsigned i = 0; i < (unsigned) sourcePositions.size(); ++i)
        updateSource (i, sourcePositions[i], false);
}

void Pan::setListenerYaw (float degrees)
{
    // Reads the whole orientation, replaces one angle and writes it back, so pitch and roll carry
    // over. The argument is in degrees and the angles in radians: 90 becomes about 1.571.
    auto angles = getListenerOrientation().toYawPitchRoll();
    angles.yaw = degrees * olv::angles::degToRad;
    setListenerOrientation (olv::Quaternion::fromYawPitchRoll (angles.yaw, angles.pitch, angles.roll));
}

void Pan::setListenerPitch (float degrees)
{
    auto angles = getListenerOrientation().toYawPitchRoll();
    angles.pitch = degrees * olv::angles::degToRad;
    setListenerOrientation (olv::Quaternion::fromYawPitchRoll (angles.yaw, angles.pitch, angles.roll));
}

void Pan::setListenerRoll (float degrees)
{
    auto angles = getListenerOrientation().toYawPitchRoll();
    angles.roll = degrees * olv::angles::degToRad;
    setListenerOrientation (olv::Quaternion::fromYawPitchRoll (angles.yaw, angles.pitch, angles.roll));
}

//==============================================================================
olv::String Pan::typeToString (const Type& value)
{
    // Indexed by the enum value, so the names must stay in the order of Type; a new type needs its
    // name at the same place, and the range check below must reach it.
    static const char* const names[] = { "binaural", "xy",       "ms",         "ab",       "stereopan", "surround",
                                         "panr",     "angular",  "vbap2d",     "vbip2d",   "vbap",      "vbip",
                                         "dbap",     "dbap3d",   "bformat",    "hoa2d",    "hoa3d",     "vdbap",
                                         "nfchoa2d", "nfchoa3d", "spcap",      "knn",      "subwoofers", "aep2d",
                                         "aep3d" };
    // Values outside the enum's range can arrive through a cast and would read past the table.
    if (value < binaural || value > aep3d)
        return "null";
    return names[(int) value];
}

olv::String Pan::subTypeToString (const SubType& value)
{
    // Follows the order of SubType in the same way, from direct to continuous.
    static const char* const names[] = { "direct",       "early",        "diffuse",   "nearfield",
                                         "sphericalheadmodel", "snowmanmodel", "continuous" };
    if (value < direct || value > continuous)
        return "null";
    return names[(int) value];
}

//==============================================================================
bool Pan::processOscMessage (const olv::OSCMessage& message, int& origin)
{
    return oscReceiver.processOscMessage (message, origin);
}

olv::OSCBundle Pan::getState() const
{
    return oscReceiver.getState();
}
} // namespace Vort
