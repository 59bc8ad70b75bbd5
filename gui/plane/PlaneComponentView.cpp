// kelo::PlaneComponent: the component's own display settings, the layout
// and the automatic zoom.
#include "gui/plane/PlaneComponent.h"

#include <algorithm>
#include <cmath>

namespace kelo
{
//==============================================================================
void PlaneComponent::updateLayout()
{
    // The base class lays itself out first; the screen positions and area paths below are then
    // derived again for the new layout.
    PlaneBase::updateLayout();
    for (int i = 0; i < getNumSources(); ++i)
        updateSourceScreenPosition (i);
    updateSpeakerScreenPositions();
    for (Plane::Area* area : areas)
    {
        // checkSourceAreas tests against the area's outline, so the paths are rebuilt before the
        // sources are checked.
        rebuildAreaPaths (*area);
        for (int i = 0; i < getNumSources(); ++i)
            checkSourceAreas (i);
    }
    checkListenerAreas();
}

void PlaneComponent::setAutoZoom (bool b)
{
    if (b == autoZoom)
        return;
    autoZoom = b;
    requestRepaint();
}

void PlaneComponent::adjustZoom (bool notify)
{
    // The farthest visible source by max(|x|, |y|), the later one on a tie.
    int chosen = -1;
    // Starting below zero lets a source exactly at the origin, whose measure is 0, still be
    // chosen.
    float largest = -1.0f;
    for (int i = 0; i < getNumSources(); ++i)
    {
        const Plane::Source& s = *sources[(size_t) i];
        if (! s.visible)
            continue;
        const float m = std::max (std::fabs (s.position.x), std::fabs (s.position.y));
        if (m >= largest)
        {
            largest = m;
            chosen = i;
        }
    }
    // With no visible source or a locked zoom the transform stays as it is; notify still asks for
    // a repaint.
    if (chosen < 0 || settings.zoomLock)
    {
        if (notify)
            requestRepaint();
        return;
    }

    // Steps of 0.01 on a copy of the transform, then one setZoom: the
    // zoom each step would store (clamped) gives the source's position.
    const olv::Point3& p = sources[(size_t) chosen]->position;
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float lowest = transform.globalProportion + 0.01f;
    Plane::ViewTransform t = transform;
    // Changes only the copy t, so trying a zoom value leaves the real view alone. A point exactly
    // on an edge counts as inside.
    auto outsideAt = [&] (float zoomValue) {
        t.scale[0] = t.scale[1] = t.scaleForZoom (std::clamp (zoomValue, lowest, 100.0f));
        const juce::Point<float> s = t.toScreen (p, settings.topView);
        return s.x < 0.0f || s.x > w || s.y < 0.0f || s.y > h;
    };
    float zoomValue = transform.zoom;
    if (outsideAt (zoomValue))
    {
        // Shrinks until the source first fits: outside at 2.00 and first inside at 1.60 means 1.60
        // is set. The bound of 0.1 ends the search for a source that never fits.
        while (zoomValue > 0.1f)
        {
            if (! outsideAt (zoomValue))
                break;
            zoomValue -= 0.01f;
        }
        setZoom (zoomValue > 0.1f ? zoomValue : zoomValue - 0.02f, false);
    }
    else
    {
        // Grows until the source first leaves the view, then goes back two steps, which leaves one
        // step of margin: first outside at 1.25 gives 1.23. A source that never leaves ends the
        // loop at 100 and gives about 99.98.
        while (zoomValue < 100.0f)
        {
            if (outsideAt (zoomValue))
                break;
            zoomValue += 0.01f;
        }
        setZoom (zoomValue - 0.02f, false);
    }
    if (notify)
        requestRepaint();
}

void PlaneComponent::setShowAperture (bool b)
{
    settings.showAperture = b;
    notifySettingsChanged();
    requestRepaint();
}

void PlaneComponent::setShowRadius (bool b)
{
    settings.showRadius = b;
    notifySettingsChanged();
    requestRepaint();
}

void PlaneComponent::setShowSpeakersHull (bool b)
{
    settings.showSpeakersHull = b;
    hullVisible = b;
    markDirty();
    notifySettingsChanged();
}

void PlaneComponent::setShowSpeakersRadius (bool b)
{
    settings.showSpeakersRadius = b;
    // The radius is measured only when the display is switched on; switching it off keeps the last
    // value.
    if (b)
        speakersRadius = getSpeakersPositions().getMaxRadius();
    markDirty();
    notifySettingsChanged();
    requestRepaint();
}

void PlaneComponent::setShowSpeakersProjection (bool b)
{
    settings.showSpeakersProjection = b;
    if (b)
        projectionsDirty = true;
    notifySettingsChanged();
    markDirty();
    requestRepaint();
}

void PlaneComponent::setShowSpeakersTriangulation (bool b)
{
    settings.showSpeakersTriangulation = b;
    markDirty();
    triangulationVisible = b;
    notifySettingsChanged();
    requestRepaint();
}

void PlaneComponent::setShowAreas (bool b)
{
    settings.showAreas = b;
    notifySettingsChanged();
    markDirty();
    requestRepaint();
}
} // namespace kelo
