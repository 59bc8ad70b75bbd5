// kelo::PlaneComponent: the orientation of the sources (look-at and the
// update after a move) and the selection.
#include "gui/plane/PlaneComponent.h"

#include "dsp/geometry/Angles.h"
#include "dsp/geometry/SphericalPoint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelo
{
using olv::angles::pi;
using olv::angles::radToDeg;

// Turns source i towards t. The angle at t, in the triangle formed by the origin, the source and
// the target, follows from the three side lengths and is then combined with the two azimuths. An
// invalid index changes nothing, and the result in degrees goes through setSourceYaw, which gets
// the notify flag.
void PlaneComponent::setSourceLookAt (int i, const olv::Point3& t, bool notify)
{
    if (! validSource (i))
        return;
    const olv::Point3 s = sources[(size_t) i]->position;
    const float as = std::atan2 (s.y, s.x);
    const float at = std::atan2 (t.y, t.x);
    const float d = olv::Coordinates::radiansToNavigationAzimuth (at) - olv::Coordinates::radiansToNavigationAzimuth (as);
    const float ds = s.getDistance();
    const float dt = t.getDistance();
    const float dst = olv::Point3 (s.x - t.x, s.y - t.y, s.z - t.z).getDistance();
    // The product is the divisor of the cosine below, so a target on the source or at the origin
    // leaves the yaw as it was.
    if (dst * dt <= 1e-5f)
        return;
    // Law of cosines for the angle at the target. With s = (0, 1, 0) and t = (1, 0, 0), ds and dt
    // are 1 and dst is about 1.414, so c is about 0.707 and g is 45 degrees. The clamp keeps
    // rounding from pushing c outside the domain of acos, which would give NaN.
    const float c = std::clamp ((dst * dst - ds * ds + dt * dt) / (2.0f * dst * dt), -1.0f, 1.0f);
    const float g = std::acos (c);
    float yaw = 0.0f;
    // A difference of more than 180 degrees means the azimuths lie on either side of the wrap, and
    // the branches below pick the formula by quadrant.
    if (std::fabs (d) <= 180.0f)
    {
        const float v = d >= 0.0f ? (pi - as) + at - g : -((pi - at) + as - g);
        yaw = olv::Coordinates::radiansToNavigationAzimuth (v) - 90.0f;
    }
    else if (as >= pi / 2.0f && at <= 0.0f)
        yaw = (pi - ((2.0f * pi - std::fabs (as)) - std::fabs (at)) - g) * radToDeg;
    else if (as <= pi / 2.0f && at <= -pi / 2.0f)
        yaw = -(((pi - as) + at) - g) * radToDeg;
    else if (as <= -pi / 2.0f && at <= pi)
        yaw = ((pi - at) + as - g) * radToDeg;
    else if (at >= pi / 2.0f && as <= 0.0f)
        yaw = -((pi - ((2.0f * pi - std::fabs (as)) - std::fabs (at))) - g) * radToDeg;
    else
        std::fputs ("PlaneComponent::SetSourceLookAt unexpected case\n", stderr);
    setSourceYaw (i, yaw, notify);
}

// Restores the relation between yaw and relativeYaw after a move. Depending on the mode, one is
// derived from the other, and the pi / 2 is the fixed offset between them: a yaw of pi / 2 at
// azimuth 0 is a relative yaw of 0.
void PlaneComponent::updateSourceOrientation (int i, bool notify)
{
    if (! validSource (i))
        return;
    Plane::Source& s = *sources[(size_t) i];
    const float a = std::atan2 (s.position.y, s.position.x);
    switch (s.orientationMode)
    {
        case Plane::Orientation::translation:
        {
            // The relative yaw is kept and the yaw follows the azimuth. Adding pi before the wrap
            // and taking it off afterwards centres the result on zero.
            s.yaw = olv::angles::wrapIntoTurn (a + s.relativeYaw + pi / 2.0f + pi, 2.0f * pi) - pi;
            const float d = s.yaw * radToDeg;
            if (notify)
                notifyListeners ([this, i, d] (PlaneListener& l) { l.sourceYawChanged (i, d, this); });
            break;
        }
        case Plane::Orientation::follow:
            break;
        case Plane::Orientation::listenerConstraint:
        {
            // The azimuth is taken around the listener here, not around the origin as in the other
            // modes. The yaw itself stays untouched, and the degrees sent come from the new
            // relative yaw.
            const olv::Point3& l = listener.position;
            s.relativeYaw = s.yaw - std::atan2 (s.position.y - l.y, s.position.x - l.x) - pi / 2.0f;
            const float d = olv::angles::wrap360 (s.relativeYaw * radToDeg - 180.0f);
            if (notify)
                notifyListeners ([this, i, d] (PlaneListener& pl) { pl.sourceYawChanged (i, d, this); });
            break;
        }
        default:
            // The yaw is unchanged, so there is nothing to notify; just the relative yaw is
            // brought up to date.
            s.relativeYaw = s.yaw - a - pi / 2.0f;
            break;
    }
}

//==============================================================================
olv::Vector<short> PlaneComponent::selectionFlags() const
{
    olv::Vector<short> flags;
    getSourcesSelection (flags);
    return flags;
}

// Listeners receive the flags of the whole selection, not just the source that changed.
void PlaneComponent::setSourceSelected (int i, bool b, bool notify)
{
    if (! validSource (i))
        return;
    sources[(size_t) i]->selected = b;
    if (notify)
    {
        const olv::Vector<short> flags = selectionFlags();
        notifyListeners ([this, &flags] (PlaneListener& l) { l.sourcesSelectionChanged (flags, this); });
    }
    requestRepaint();
}

// Applies as many flags as there are sources; surplus flags are ignored and sources without a flag
// keep their state. Only the value 1 selects: { 1, 2 } on three sources selects the first,
// deselects the second and leaves the third alone. Listeners get the caller's vector as it was
// passed in.
void PlaneComponent::setSourcesSelection (const olv::Vector<short>& flags, bool notify)
{
    const size_t n = std::min (flags.size(), sources.size());
    for (size_t i = 0; i < n; ++i)
        sources[i]->selected = flags[i] == 1;
    if (notify)
        notifyListeners ([this, &flags] (PlaneListener& l) { l.sourcesSelectionChanged (flags, this); });
    requestRepaint();
}

bool PlaneComponent::isSourceSelected (int i) const
{
    return validSource (i) && sources[(size_t) i]->selected;
}

// Resizes flags to one entry per source, so earlier contents are overwritten.
void PlaneComponent::getSourcesSelection (olv::Vector<short>& flags) const
{
    flags.resize (sources.size());
    for (size_t i = 0; i < sources.size(); ++i)
        flags[i] = sources[i]->selected ? 1 : 0;
}
} // namespace kelo
