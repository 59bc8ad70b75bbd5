/*
 * Builds the plane view and carries out the edits of its sources. A typical edit checks the index,
 * changes the source record, refreshes what is derived from it (screen position, area membership,
 * orientation or icon), tells the listeners if asked, and requests a repaint. Position changes
 * meet in storeSourcePosition or in the coordinate setters, which apply the radius constraint, and
 * then run through one of two common tails. The records are plain pointers owned by the sources
 * list, so shrinking the list or destroying the view must delete them. Source edits don't mark the
 * static cache dirty, because sources belong to the layers drawn at every paint.
 */
#include "gui/plane/PlaneComponent.h"

#include "gui/components/ComponentHelpers.h"
#include "gui/icons/Icons.h"

#include "dsp/geometry/Angles.h"
#include "dsp/geometry/PlaneGeometry.h"
#include "dsp/geometry/SphericalPoint.h"
#include "space/geometry/Layouts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelo
{
using olv::angles::degToRad;
using olv::angles::pi;
using olv::angles::radToDeg;

namespace
{
// Limits a requested count to the supported range: -3 becomes 0 and 300 becomes 256.
int clampCount (int n) noexcept { return std::clamp (n, 0, PlaneComponent::maxElements); }
} // namespace

// The elements are created first, then placed, since storing a position needs an existing record.
// The loops use the actual count, which may be lower than the requested one.
PlaneComponent::PlaneComponent (int numSources, int numSpeakers, int size)
{
    greySpeakerIcon = createDrawableFromSvgText (Icons::getLoudspeakerSvgText (olv::Colour (0.5019608f, 0.5019608f, 0.5019608f, 1.0f)));
    setBufferedToImage (false);
    setNumSources (numSources, false);
    setNumSpeakers (numSpeakers, false);
    size = std::clamp (size, 100, 1600);
    setSize (size, size);

    const int n = getNumSources();
    for (int i = 0; i < n; ++i)
    {
        // Starts at the front (positive y) and steps clockwise. With four sources the angles are
        // 90, 0, -90 and -180 degrees, which gives front, right, back and left. With no sources
        // the loop is skipped, so n is never a zero divisor.
        float azimuth = (olv::angles::wrap360 (270.0f - (float) i * 360.0f / (float) n) - 180.0f) * degToRad;
        float elevation = 0.0f;
        float distance = 1.0f;
        olv::Coordinates::normalizeSpherical (azimuth, elevation, distance);
        storeSourcePosition (i, { std::cos (azimuth) * std::cos (elevation), std::sin (azimuth) * std::cos (elevation),
                                  std::sin (elevation) });
        updateSourceScreenPosition (i);
        checkSourceAreas (i);
        updateSourceOrientation (i, true);
        requestRepaint();
    }
    setSpeakersPositions (Vort::defaultLayout ((unsigned) getNumSpeakers()), false);
    projectionsDirty = true;
    hullDirty = true;
    // The radius is read from the stored loudspeakers, so this has to follow setSpeakersPositions.
    if (settings.showSpeakersRadius)
        speakersRadius = getSpeakersPositions().getMaxRadius();
    markDirty();
    requestRepaint();
    notifySettingsChanged();
    setSpeakersEditable (settings.speakersEditable, true);
    setWantsKeyboardFocus (true);
    setBroughtToFrontOnMouseClick (true);
    setPaintingIsUnclipped (false);
}

PlaneComponent::~PlaneComponent()
{
    // The lists hold plain pointers and wouldn't free their elements by themselves.
    snapshots.deleteAll();
    areas.deleteAll();
    speakers.deleteAll();
    sources.deleteAll();
}

//==============================================================================
const olv::Point3& PlaneComponent::getSourcePosition (int i) const
{
    // For a valid index this refers to the live position: it changes with later moves and dangles
    // once the source is removed. Copy it to keep a value.
    return validSource (i) ? sources[(size_t) i]->position : olv::Point3::zero();
}

const Plane::Source* PlaneComponent::getSource (int i) const
{
    return validSource (i) ? sources[(size_t) i] : nullptr;
}

// Doesn't check the index; callers do. Under the radius constraint only the direction of p counts:
// a source at distance 2 that is given (0, 5, 0) ends at (0, 2, 0). p may be the source's own
// position, as in setRadiusConstraint.
void PlaneComponent::storeSourcePosition (int i, const olv::Point3& p)
{
    olv::Point3& position = sources[(size_t) i]->position;
    if (settings.radiusConstraint)
    {
        // Must be read before the assignment, which overwrites the distance to be kept.
        const float former = position.getDistance();
        position = p;
        position.setDistance (former);
    }
    else
    {
        position = p;
    }
}

void PlaneComponent::updateSourceScreenPosition (int i)
{
    Plane::Source& s = *sources[(size_t) i];
    setScreen (s.screenPosition, transform.toScreen (s.position, settings.topView));
}

// Sends the stored position, which under the radius constraint can differ from the one the caller
// asked for.
void PlaneComponent::notifySourceMoved (int i)
{
    const olv::Point3& p = sources[(size_t) i]->position;
    notifyListeners ([this, i, &p] (PlaneListener& l) { l.sourceMoved (i, p, this); });
}

// The orientation is updated before sourceMoved goes out, so a listener that reads the yaw in its
// callback gets the one for the new position.
void PlaneComponent::afterSourceMoved (int i, bool notify)
{
    updateSourceScreenPosition (i);
    checkSourceAreas (i);
    updateSourceOrientation (i, notify);
    if (notify)
        notifySourceMoved (i);
    requestRepaint();
}

// Unlike afterSourceMoved, this sends sourceMoved before the orientation is updated, so a listener
// can't rely on the new yaw inside that callback. The repaint also goes through the variant that
// respects suspension.
void PlaneComponent::afterSourceCoordinateSet (int i, bool notify)
{
    updateSourceScreenPosition (i);
    checkSourceAreas (i);
    if (notify)
        notifySourceMoved (i);
    updateSourceOrientation (i, notify);
    requestRepaintUnlessSuspended();
}

void PlaneComponent::setNumSources (int n, bool notify)
{
    if (n == getNumSources())
        return;
    n = clampCount (n);
    // Compared again after the limit: a request for 300 with 256 sources present changes nothing.
    if (n == getNumSources())
        return;
    if (n < getNumSources())
    {
        // Sources are removed from the end, so the remaining indices stay valid. Pointers from
        // getSource to the removed ones dangle.
        for (size_t i = (size_t) n; i < sources.size(); ++i)
            delete sources[i];
        sources.resize ((size_t) n);
    }
    while (getNumSources() < n)
    {
        const int i = getNumSources();
        auto source = std::make_unique<Plane::Source>();
        source->owner = this;
        source->colour = makeColour (0.4901961f, 1.0f, 0.0f, 1.0f);
        source->rebuildIcon();
        // Ownership passes to the list only once push_back has succeeded. The calls below go
        // through index checks and would do nothing if the source weren't in the list yet.
        sources.push_back (source.get());
        source.release();
        setSourceName (i, std::to_string (i + 1), false);
        storeSourcePosition (i, sources[(size_t) i]->position);
        updateSourceScreenPosition (i);
        checkSourceAreas (i);
        updateSourceOrientation (i, true);
        requestRepaint();
        // The aperture is kept in radians but limited in degrees, hence the conversion there and
        // back.
        sources[(size_t) i]->aperture = std::clamp (sources[(size_t) i]->aperture * radToDeg, 10.0f, 180.0f) * degToRad;
        if (settings.showAperture)
            requestRepaintUnlessSuspended();
        setSourceYaw (i, 0.0f, false);
    }
    if (notify)
    {
        // Here notify asks for fresh screen positions of all sources, the older ones included.
        for (int i = 0; i < getNumSources(); ++i)
            updateSourceScreenPosition (i);
        requestRepaint();
    }
}

void PlaneComponent::setSourcePosition (int i, const olv::Point3& p, bool notify)
{
    if (! validSource (i))
        return;
    storeSourcePosition (i, p);
    afterSourceMoved (i, notify);
}

void PlaneComponent::setSourceDistance (int i, float d, bool notify)
{
    if (! validSource (i))
        return;
    // Under the radius constraint the distance is fixed and d is ignored, but the tail still runs
    // and sourceMoved is still sent on request.
    if (! settings.radiusConstraint)
        sources[(size_t) i]->position.setDistance (d);
    afterSourceCoordinateSet (i, notify);
}

void PlaneComponent::setSourceAzimuth (int i, float radians, bool notify)
{
    if (! validSource (i))
        return;
    olv::Point3& p = sources[(size_t) i]->position;
    // The constraint is applied by hand here because the position is changed in place and doesn't
    // pass through storeSourcePosition.
    const float former = p.getDistance();
    p.setAzimuthInRadians (radians);
    if (settings.radiusConstraint)
        p.setDistance (former);
    afterSourceCoordinateSet (i, notify);
}

void PlaneComponent::setSourceElevation (int i, float radians, bool notify)
{
    if (! validSource (i))
        return;
    olv::Point3& p = sources[(size_t) i]->position;
    const float former = p.getDistance();
    p.setElevationInRadians (radians);
    if (settings.radiusConstraint)
        p.setDistance (former);
    afterSourceCoordinateSet (i, notify);
}

void PlaneComponent::rotateSource (int i, float yaw, float pitch, float roll, bool notify)
{
    if (! validSource (i))
        return;
    // Roll about y, then pitch about x, then yaw about the vertical
    // (clockwise seen from above): Rz(-yaw) Rx(pitch) Ry(roll).
    olv::Point3 p = sources[(size_t) i]->position;
    // Separate calls fix the order, as rotations don't commute. With a yaw of 90 and no pitch or
    // roll, a source at the front (0, 1, 0) goes to the right (1, 0, 0). The work is done on a
    // copy, so storeSourcePosition can still read the former distance.
    olv::rotatePoint (p, 0.0f, roll * degToRad, 0.0f);
    olv::rotatePoint (p, pitch * degToRad, 0.0f, 0.0f);
    olv::rotatePoint (p, 0.0f, 0.0f, -yaw * degToRad);
    storeSourcePosition (i, p);
    afterSourceMoved (i, notify);
}

void PlaneComponent::rotateAllSources (float yaw, float pitch, float roll, bool notify)
{
    for (int i = 0; i < getNumSources(); ++i)
        rotateSource (i, yaw, pitch, roll, notify);
}

void PlaneComponent::setSourceVisible (int i, bool b, bool notify)
{
    // Setting the current state again is a no-op, so listeners hear of real changes only.
    if (! validSource (i) || sources[(size_t) i]->visible == b)
        return;
    sources[(size_t) i]->visible = b;
    if (notify)
        notifyListeners ([i, b] (PlaneListener& l) { l.sourceVisibilityChanged (i, b); });
    requestRepaint();
}

// Listeners get one collective message, sent even if no source changed, and no message per source.
void PlaneComponent::setShowSources (bool b, bool notify)
{
    settings.showSources = b;
    for (Plane::Source* s : sources)
        if (s->visible != b)
        {
            s->visible = b;
            requestRepaint();
        }
    if (notify)
        notifyListeners ([b] (PlaneListener& l) { l.sourcesVisibilityChanged (b); });
}

void PlaneComponent::setSourceCoordinatesVisible (int i, bool b)
{
    if (! validSource (i))
        return;
    sources[(size_t) i]->coordinatesVisible = b;
    requestRepaint();
}

void PlaneComponent::setSourceName (int i, const std::string& text, bool notify)
{
    if (! validSource (i) || sources[(size_t) i]->name == text)
        return;
    sources[(size_t) i]->name = text;
    // Refers to the stored string; capturing it by reference works because listeners are called
    // before this method returns.
    const std::string& name = sources[(size_t) i]->name;
    if (notify)
        notifyListeners ([i, &name] (PlaneListener& l) { l.sourceNameChanged (i, name); });
    requestRepaint();
}

void PlaneComponent::setAllSourcesName (const std::string& text, bool notify)
{
    for (int i = 0; i < getNumSources(); ++i)
        setSourceName (i, text, notify);
}

void PlaneComponent::setSourceLabelVisible (int i, bool b)
{
    if (! validSource (i))
        return;
    sources[(size_t) i]->labelVisible = b;
    requestRepaint();
}

void PlaneComponent::setShowSourcesLabel (bool b)
{
    for (Plane::Source* s : sources)
        s->labelVisible = b;
    requestRepaint();
}

// The global setting is derived from the sources: one locked source makes it false, and an empty
// list makes it true.
void PlaneComponent::updateSourcesEditableSetting()
{
    settings.sourcesEditable = allSourcesEditable();
}

void PlaneComponent::setSourceEditable (int i, bool b, bool notify)
{
    if (! validSource (i) || sources[(size_t) i]->editable == b)
        return;
    sources[(size_t) i]->editable = b;
    // The icon has to be rebuilt after the flag changes, just as after a change of colour.
    sources[(size_t) i]->rebuildIcon();
    updateSourcesEditableSetting();
    if (notify)
        notifySettingsChanged();
    requestRepaint();
}

void PlaneComponent::setSourcesEditable (bool b, bool notify)
{
    for (Plane::Source* s : sources)
        if (s->editable != b)
        {
            s->editable = b;
            s->rebuildIcon();
        }
    updateSourcesEditableSetting();
    if (notify)
        notifySettingsChanged();
    requestRepaint();
}

void PlaneComponent::setCircularConstraint (bool b)
{
    settings.circularConstraint = b;
    notifySettingsChanged();
}

void PlaneComponent::setRadiusConstraint (bool b)
{
    // Set before the loop because storeSourcePosition reads it. Each source's present distance
    // becomes the one that is kept; switching the constraint off moves nothing.
    settings.radiusConstraint = b;
    if (b)
        for (int i = 0; i < getNumSources(); ++i)
        {
            storeSourcePosition (i, sources[(size_t) i]->position);
            updateSourceScreenPosition (i);
            checkSourceAreas (i);
            updateSourceOrientation (i, true);
            notifySourceMoved (i);
            requestRepaint();
        }
    notifySettingsChanged();
}

void PlaneComponent::setSourceProportion (float p)
{
    p = std::clamp (p, 0.001f, 1.0f);
    for (Plane::Source* s : sources)
    {
        s->proportion = p;
        // The icon is 7 percent larger than the source: 0.5 gives 0.535, and the maximum of 1
        // gives 1.07.
        s->iconProportion = p * 1.07f;
    }
    requestRepaint();
}

void PlaneComponent::setSourceProportionAt (int i, float p)
{
    if (! validSource (i))
        return;
    p = std::clamp (p, 0.001f, 1.0f);
    sources[(size_t) i]->proportion = p;
    sources[(size_t) i]->iconProportion = p * 1.07f;
    requestRepaint();
}

// Stores the level within -60..6 dB, so 10 becomes 6. It requests no repaint; the meter shows the
// value at the next paint.
void PlaneComponent::setSourceLevel (int i, float dB)
{
    if (validSource (i))
        sources[(size_t) i]->level = std::clamp (dB, -60.0f, 6.0f);
}

void PlaneComponent::setSourcesLevels (const olv::Vector<float>& levels)
{
    // Extra levels are ignored, and sources beyond the list keep theirs: three levels for five
    // sources leave the last two unchanged.
    const size_t n = std::min (levels.size(), sources.size());
    for (size_t i = 0; i < n; ++i)
        sources[i]->level = std::clamp (levels[i], -60.0f, 6.0f);
}

void PlaneComponent::setSourceColour (int i, float r, float g, float b, float a, bool notify)
{
    if (! validSource (i))
        return;
    const juce::Colour colour = makeColour (r, g, b, a);
    Plane::Source& s = *sources[(size_t) i];
    // Only the icon rebuild is saved for an equal colour. The listeners are still told, with the
    // components as passed in.
    if (colour != s.colour)
    {
        s.colour = colour;
        s.rebuildIcon();
    }
    if (notify)
        notifyListeners ([=] (PlaneListener& l) { l.sourceColourChanged (i, r, g, b, a); });
    requestRepaintUnlessSuspended();
}

void PlaneComponent::setSourceApertureColour (int i, juce::Colour colour)
{
    if (! validSource (i))
        return;
    sources[(size_t) i]->apertureColour = colour;
    requestRepaint();
}

void PlaneComponent::setSourceLabelColour (int i, juce::Colour colour)
{
    if (! validSource (i))
        return;
    sources[(size_t) i]->labelColour = colour;
    requestRepaint();
}

void PlaneComponent::setAllSourcesApertureColour (float r, float g, float b, float a)
{
    const juce::Colour colour = makeColour (r, g, b, a);
    for (int i = 0; i < getNumSources(); ++i)
        setSourceApertureColour (i, colour);
}

void PlaneComponent::setSourceApertureVisible (int i, bool b)
{
    if (! validSource (i))
        return;
    sources[(size_t) i]->apertureVisible = b;
    requestRepaint();
}

void PlaneComponent::setSourceAperture (int i, float degrees, bool notify)
{
    if (! validSource (i))
        return;
    degrees = std::clamp (degrees, 10.0f, 180.0f);
    // Stored in radians, while listeners get the limited degrees: a request for 5 is reported as
    // 10 and stored as about 0.175.
    sources[(size_t) i]->aperture = degrees * pi / 180.0f;
    if (notify)
        notifyListeners ([this, i, degrees] (PlaneListener& l) { l.sourceApertureChanged (i, degrees, this); });
    if (settings.showAperture)
        requestRepaintUnlessSuspended();
}

void PlaneComponent::setSourceOrientationMode (int i, const std::string& text)
{
    setSourceOrientationMode (i, Plane::Orientation::textToMode (text));
}

void PlaneComponent::setSourceOrientationMode (int i, int mode)
{
    if (! validSource (i) || sources[(size_t) i]->orientationMode == mode)
        return;
    sources[(size_t) i]->orientationMode = mode;
    // The yaw depends on the mode, so it is derived again at once instead of waiting for the next
    // move.
    updateSourceOrientation (i, true);
    if (sources[(size_t) i]->apertureVisible)
        requestRepaint();
}

// What a requested yaw does depends on the orientation mode: it is stored as an offset, ignored,
// or taken as the absolute yaw. The value reported to listeners is the resulting yaw, not the
// request.
void PlaneComponent::setSourceYaw (int i, float degrees, bool notify)
{
    if (! validSource (i))
        return;
    Plane::Source& s = *sources[(size_t) i];
    degrees = Plane::wrap180 (degrees);
    switch (s.orientationMode)
    {
        case Plane::Orientation::translation:
            // Keeps the yaw relative to the source's direction, so that it can be re-derived after
            // a move. For a source at the front (0, 1, 0) the direction is 90 degrees, so a yaw of
            // 30 is stored as 30 - 90 - 90 = -150 degrees, in radians.
            s.relativeYaw = degrees * degToRad - std::atan2 (s.position.y, s.position.x) - pi / 2.0f;
            break;
        case Plane::Orientation::follow:
        // In these two modes the request is dropped, and the call below derives the yaw instead.
        case Plane::Orientation::listenerConstraint:
            break;
        default:
            s.yaw = degrees * degToRad;
            break;
    }
    // Has to run before s.yaw is read for the message. Its own notify is off because this method
    // sends sourceYawChanged itself.
    updateSourceOrientation (i, false);
    if (notify)
    {
        const float d = Plane::wrap180 (s.yaw * radToDeg);
        notifyListeners ([this, i, d] (PlaneListener& l) { l.sourceYawChanged (i, d, this); });
    }
    requestRepaintUnlessSuspended();
}

void PlaneComponent::setSourceRadius (int i, float metres, bool notify)
{
    if (! validSource (i))
        return;
    // Limited before storing and reporting, so listeners and the record agree: 0 becomes 0.2 and
    // 50 becomes 30.
    metres = std::clamp (metres, 0.2f, 30.0f);
    sources[(size_t) i]->radius = metres;
    if (notify)
        notifyListeners ([this, i, metres] (PlaneListener& l) { l.sourceRadiusChanged (i, metres, this); });
    if (settings.showRadius)
        requestRepaintUnlessSuspended();
}

// Each source sends its own sourceRadiusChanged, since notify is fixed to true here.
void PlaneComponent::setSourcesRadius (float metres)
{
    for (int i = 0; i < getNumSources(); ++i)
        setSourceRadius (i, metres, true);
}

// Returns a copy in index order; later moves don't alter it.
olv::Point3Array PlaneComponent::getSourcesPositions() const
{
    olv::Point3Array positions ((size_t) getNumSources());
    for (int i = 0; i < getNumSources(); ++i)
        positions[(size_t) i] = getSourcePosition (i);
    return positions;
}

float PlaneComponent::getSourceYawDegrees (int i) const
{
    return validSource (i) ? Plane::wrap180 (sources[(size_t) i]->yaw * radToDeg) : 0.0f;
}

// True for an empty list, whereas anySourceEditable is false there.
bool PlaneComponent::allSourcesEditable() const
{
    return std::all_of (sources.begin(), sources.end(), [] (const Plane::Source* s) { return s->editable; });
}

bool PlaneComponent::anySourceEditable() const
{
    return std::any_of (sources.begin(), sources.end(), [] (const Plane::Source* s) { return s->editable; });
}
} // namespace kelo
