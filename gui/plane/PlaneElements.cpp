// kelo::PlaneComponent: the listener, the areas with their monitoring and
// the snapshots of the source positions.
#include "gui/plane/PlaneComponent.h"

#include "gui/components/ComponentHelpers.h"

#include "dsp/geometry/Angles.h"

#include <algorithm>

namespace kelo
{
using olv::angles::degToRad;

// Moves and turns the listener, keeps the monitored areas and restores stored source positions.
// The listener setters store a value before telling the PlaneListener objects, so a callback
// already reads the new state. Positions feed the area checks, which compare them with each area's
// outline in world coordinates and report one flag per area, but only while
// settings.areasMonitoring is on. The outlines come from rebuildAreaPaths, so it has to run after
// an area's points change and before the next check. Recalled and interpolated snapshots both go
// through moveSourcesTo, which updates and reports the sources one by one.
void PlaneComponent::setListenerPosition (const olv::Point3& p, bool notify)
{
    if (! listenerEnabled)
        return;
    listener.position = p;
    if (notify)
        notifyListeners ([this] (PlaneListener& l) { l.listenerMoved (listener.position, this); });
    if (! listener.editable)
        markDirty();
    updateListenerScreenPosition();
    checkListenerAreas();
    requestRepaintUnlessSuspended();
}

void PlaneComponent::setListenerYaw (float degrees, bool notify)
{
    if (! listenerEnabled)
        return;
    // Angles come in and are reported in degrees but are stored in radians; the callback gets the
    // wrapped value, not the one passed in.
    const float d = Plane::wrap180 (degrees);
    listener.yaw = d * degToRad;
    if (notify)
        notifyListeners ([this, d] (PlaneListener& l) { l.listenerYawChanged (d, this); });
    if (! listener.editable)
        markDirty();
    requestRepaint();
}

void PlaneComponent::setListenerPitch (float degrees, bool notify)
{
    if (! listenerEnabled)
        return;
    const float d = Plane::wrap180 (degrees);
    listener.pitch = d * degToRad;
    if (notify)
        notifyListeners ([this, d] (PlaneListener& l) { l.listenerPitchChanged (d, this); });
}

void PlaneComponent::setListenerRoll (float degrees, bool notify)
{
    if (! listenerEnabled)
        return;
    const float d = Plane::wrap180 (degrees);
    listener.roll = d * degToRad;
    if (notify)
        notifyListeners ([this, d] (PlaneListener& l) { l.listenerRollChanged (d, this); });
}

// Sets all three angles with a single callback, so a PlaneListener never sees a half-changed
// orientation, as it could with three separate calls.
void PlaneComponent::setListenerOrientation (float roll, float pitch, float yaw, bool notify)
{
    if (! listenerEnabled)
        return;
    roll = Plane::wrap180 (roll);
    pitch = Plane::wrap180 (pitch);
    yaw = Plane::wrap180 (yaw);
    listener.roll = roll * degToRad;
    listener.pitch = pitch * degToRad;
    listener.yaw = yaw * degToRad;
    if (notify)
        notifyListeners ([=] (PlaneListener& l) { l.listenerOrientationChanged (roll, pitch, yaw, this); });
    if (! listener.editable)
        markDirty();
    requestRepaintUnlessSuspended();
}

void PlaneComponent::setListenerEditable (bool b)
{
    // A disabled listener can't be made editable: the flag ends up false whatever b is.
    listener.editable = listenerEnabled && b;
    if (listener.editable)
        markDirty();
    notifySettingsChanged();
}

void PlaneComponent::setShowHeadphones (bool b)
{
    // Leaving early on an unchanged value matters here, since the steps below also change the
    // speakers' editing and visibility.
    if (b == listener.headphonesVisible)
        return;
    listener.headphonesVisible = b;
    markDirty();
    notifySettingsChanged();
    requestRepaint();
    // Headphones and editable speakers exclude each other: showing the headphones turns speaker
    // editing off, and hiding them turns it on and makes the speakers visible again.
    setSpeakersEditable (! b, true);
    if (! b)
    {
        markDirty();
        settings.showSpeakers = true;
        notifySettingsChanged();
        requestRepaint();
    }
}

//==============================================================================
const Plane::Area* PlaneComponent::getArea (int i) const
{
    return i >= 0 && i < getNumAreas() ? areas[(size_t) i] : nullptr;
}

// Returns one flag per area in index order, 1 for inside: a point in the first and third of three
// areas gives 1, 0, 1. Only x and y count, so height is ignored, and hidden areas are tested as
// well.
olv::Vector<short> PlaneComponent::areasContaining (const olv::Point3& p) const
{
    olv::Vector<short> flags (areas.size());
    for (size_t i = 0; i < areas.size(); ++i)
        flags[i] = areas[i]->outline.contains (p.x, p.y) ? 1 : 0;
    return flags;
}

void PlaneComponent::checkSourceAreas (int i)
{
    if (! settings.areasMonitoring || ! validSource (i))
        return;
    const olv::Vector<short> flags = areasContaining (sources[(size_t) i]->position);
    // The flags are sent on every check, even when nothing has changed since the last one; a
    // receiver that wants only entries and exits has to compare them itself.
    notifyListeners ([this, i, &flags] (PlaneListener& l) { l.sourceAreasChanged (i, flags, this); });
}

void PlaneComponent::checkSpeakerAreas (int i)
{
    if (! settings.areasMonitoring || ! validSpeaker (i))
        return;
    const olv::Vector<short> flags = areasContaining (speakers[(size_t) i]->position);
    notifyListeners ([this, i, &flags] (PlaneListener& l) { l.speakerAreasChanged (i, flags, this); });
}

void PlaneComponent::checkListenerAreas()
{
    if (! settings.areasMonitoring)
        return;
    const olv::Vector<short> flags = areasContaining (listener.position);
    notifyListeners ([this, &flags] (PlaneListener& l) { l.listenerAreasChanged (flags, this); });
}

// Reports the complete state, for use when the set of areas changes or monitoring is switched on.
void PlaneComponent::checkAllAreas()
{
    checkListenerAreas();
    for (int i = 0; i < getNumSpeakers(); ++i)
        checkSpeakerAreas (i);
    for (int i = 0; i < getNumSources(); ++i)
        checkSourceAreas (i);
}

// Builds the same polygon twice: outline in world x and y for the containment tests, screenOutline
// in pixels for the current transform and view. The second goes stale when the transform changes,
// which is why updateLayout calls this again.
void PlaneComponent::rebuildAreaPaths (Plane::Area& area)
{
    setScreen (area.screenPosition, transform.toScreen (area.points.getCentroid(), settings.topView));
    area.outline.clear();
    area.screenOutline.clear();
    for (size_t k = 0; k < area.points.size(); ++k)
    {
        const olv::Point3& p = area.points[k];
        const juce::Point<float> px = transform.toScreen (p, settings.topView);
        if (k == 0)
        {
            area.outline.startNewSubPath (p.x, p.y);
            area.screenOutline.startNewSubPath (px);
        }
        else
        {
            area.outline.lineTo (p.x, p.y);
            area.screenOutline.lineTo (px);
        }
    }
    // An area without points keeps two empty paths, and an empty path contains no point, so its
    // flag is 0.
    if (! area.points.empty())
    {
        area.outline.closeSubPath();
        area.screenOutline.closeSubPath();
    }
}

void PlaneComponent::setNumAreas (int n)
{
    n = std::max (n, 0);
    if (n < getNumAreas())
    {
        // The vector holds plain pointers that the component owns, so the surplus areas are
        // deleted before resize drops their pointers.
        for (size_t i = (size_t) n; i < areas.size(); ++i)
            delete areas[i];
        areas.resize ((size_t) n);
    }
    while (getNumAreas() < n)
    {
        // The unique_ptr keeps ownership until push_back has succeeded; if push_back throws, the
        // new area is still freed.
        auto area = std::make_unique<Plane::Area>();
        area->owner = this;
        areas.push_back (area.get());
        area.release();
    }
    checkAllAreas();
    markDirty();
    requestRepaint();
}

void PlaneComponent::setAreaPoints (int i, const olv::Point3Array& points)
{
    if (i < 0 || i >= getNumAreas())
        return;
    areas[(size_t) i]->points = points;
    rebuildAreaPaths (*areas[(size_t) i]);
    for (int s = 0; s < getNumSources(); ++s)
        checkSourceAreas (s);
    markDirty();
    requestRepaint();
}

void PlaneComponent::clearArea (int i)
{
    // An empty point array clears the shape only. The area keeps its index, name and colour, so
    // the flags of the other areas stay in place.
    setAreaPoints (i, olv::Point3Array());
}

void PlaneComponent::clearAllAreas()
{
    for (int i = 0; i < getNumAreas(); ++i)
        clearArea (i);
}

void PlaneComponent::setAreaName (int i, const juce::String& text)
{
    if (i < 0 || i >= getNumAreas())
        return;
    areas[(size_t) i]->name = text;
    markDirty();
    requestRepaint();
}

void PlaneComponent::setAreaColour (int i, juce::Colour colour)
{
    if (i < 0 || i >= getNumAreas())
        return;
    areas[(size_t) i]->colour = colour;
    markDirty();
    requestRepaint();
}

void PlaneComponent::setAreaColour (int i, float r, float g, float b, float a)
{
    setAreaColour (i, makeColour (r, g, b, a));
}

void PlaneComponent::setAreaVisible (int i, bool b)
{
    if (i < 0 || i >= getNumAreas())
        return;
    areas[(size_t) i]->visible = b;
    markDirty();
    requestRepaint();
}

void PlaneComponent::setAreasMonitoring (bool b)
{
    settings.areasMonitoring = b;
    notifySettingsChanged();
    // Switching on sends the present state at once, so receivers needn't wait for the next
    // movement.
    if (b)
        checkAllAreas();
}

//==============================================================================
void PlaneComponent::moveSourcesTo (const olv::Point3Array& positions)
{
    // Only the sources that have a matching position move: 5 positions for 3 sources use the first
    // 3, while 2 positions leave the third source where it is. An empty array moves nothing.
    const int n = std::min (getNumSources(), (int) positions.size());
    for (int i = 0; i < n; ++i)
    {
        // The position is stored first because the screen position and the area check are both
        // worked out from it; the move is reported once these are up to date.
        storeSourcePosition (i, positions[(size_t) i]);
        updateSourceScreenPosition (i);
        checkSourceAreas (i);
        updateSourceOrientation (i, true);
        notifySourceMoved (i);
        requestRepaint();
    }
}

void PlaneComponent::storeSnapshot (const std::string& name)
{
    olv::CoordinatesSnapshot::store (snapshots, name, getSourcesPositions());
}

void PlaneComponent::recallSnapshot (const std::string& name)
{
    const olv::Point3Array positions = olv::CoordinatesSnapshot::recall (snapshots, name);
    moveSourcesTo (positions);
}

void PlaneComponent::interpolateSnapshots (const std::string& a, const std::string& b, float factor)
{
    olv::Point3Array positions;
    // factor is handed on as it comes, with no clamping here.
    olv::CoordinatesSnapshot::interpolate (snapshots, positions, a, b, factor);
    moveSourcesTo (positions);
}

void PlaneComponent::clearSnapshot (const std::string& name) { olv::CoordinatesSnapshot::clear (snapshots, name); }
void PlaneComponent::clearAllSnapshots() { olv::CoordinatesSnapshot::clearAll (snapshots); }

bool PlaneComponent::writeSnapshots (const olv::File& file, const std::string& version, bool overwrite)
{
    return olv::CoordinatesSnapshot::writeFile (snapshots, file, version, overwrite);
}

bool PlaneComponent::readSnapshots (const olv::File& file)
{
    return olv::CoordinatesSnapshot::readFile (snapshots, file);
}

void PlaneComponent::getSnapshotNames (std::vector<std::string>& names) const
{
    olv::CoordinatesSnapshot::getNames (snapshots, names);
}
} // namespace kelo
