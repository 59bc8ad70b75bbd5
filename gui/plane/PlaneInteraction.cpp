// kelo::PlaneComponent: picking and dragging with the mouse, the rubber
// band, the wheel and the viewer menu.
#include "gui/plane/PlaneComponent.h"

#include <algorithm>
#include <cmath>

namespace kelo
{
// Turns mouse input into selection, dragging, zooming and menu actions. mouseDown decides what was
// picked and leaves it in the sources' selected flags, selectedSpeaker, pressedOnListener and
// selectionActive; mouseDrag reads these to choose between the rubber band, a rotation and a
// shift. A drag is applied as small differences from lastDragPosition, which therefore has to be
// refreshed after each step. mouseUp ends the rubber band but keeps the selection, so the wheel
// can act on it afterwards. The viewer menu runs asynchronously and returns through
// handleViewerMenuResult.
olv::Point3 PlaneComponent::toMetres (juce::Point<float> pixel) const
{
    return transform.toWorld (pixel, settings.topView);
}

bool PlaneComponent::anySourceSelected() const
{
    return std::any_of (sources.begin(), sources.end(), [] (const Plane::Source* s) { return s->selected; });
}

void PlaneComponent::notifySelection()
{
    const olv::Vector<short> flags = selectionFlags();
    notifyListeners ([this, &flags] (PlaneListener& l) { l.sourcesSelectionChanged (flags, this); });
}

//==============================================================================
int PlaneComponent::sourceHitTest (juce::Point<float> p) const
{
    // Searching from the end means that the source with the highest index wins where icons
    // overlap. Hidden and non-editable sources can't be picked.
    for (int i = getNumSources() - 1; i >= 0; --i)
    {
        const Plane::Source& s = *sources[(size_t) i];
        if (s.visible && s.editable && p.getDistanceFrom ({ s.screenPosition[0], s.screenPosition[1] }) < (float) iconSize (s.proportion))
            return i;
    }
    return -1;
}

int PlaneComponent::speakerHitTest (juce::Point<float> p) const
{
    // Unlike the sources, the speakers are searched from the front, so the lowest index wins where
    // they overlap.
    for (int i = 0; i < getNumSpeakers(); ++i)
    {
        const Plane::Speaker& s = *speakers[(size_t) i];
        if (s.visible && s.editable && p.getDistanceFrom ({ s.screenPosition[0], s.screenPosition[1] }) < (float) iconSize (s.proportion))
            return i;
    }
    return -1;
}

bool PlaneComponent::listenerHitTest (juce::Point<float> p) const
{
    return listener.editable && listener.visible
           && p.getDistanceFrom ({ listener.screenPosition[0], listener.screenPosition[1] }) < (float) iconSize (listener.proportion);
}

// Also cancels a rubber band in progress. It sends no callback; the caller has to call
// notifySelection once the selection is final.
void PlaneComponent::deselectAllSources()
{
    for (Plane::Source* s : sources)
        s->selected = false;
    selectionActive = false;
    selectionRectangle = {};
}

//==============================================================================
void PlaneComponent::mouseDown (const juce::MouseEvent& e)
{
    const juce::MessageManagerLock lock;
    // With the right button locked, such a press goes on to the left-button test below and is
    // ignored unless that button is down too.
    if (e.mods.isRightButtonDown() && ! settings.rightClickLock)
    {
        showViewerMenu();
        return;
    }
    if (! e.mods.isLeftButtonDown())
        return;
    juce::PopupMenu::dismissAllActiveMenus();
    const juce::Point<float> at = e.position;
    // The press is kept in pixels for the rubber band, while lastDragPosition holds the same point
    // in world coordinates for the drag differences.
    mouseDownPosition[0] = at.x;
    mouseDownPosition[1] = at.y;
    const olv::Point3 m = toMetres (at);
    lastDragPosition[0] = m.x;
    lastDragPosition[1] = m.y;
    lastDragPosition[2] = m.z;
    notifyListeners ([] (PlaneListener& l) { l.mouseButtonChanged (true); });
    notifyListeners ([&m] (PlaneListener& l) { l.mousePositionChanged (m); });

    pressedOnListener = false;
    // Remembered so that the change can be reported at the end, once the final pick is known.
    const int previous = selectedSpeaker;
    if (selectedSpeaker >= 0)
    {
        markDirty();
        selectedSpeaker = -1;
    }
    const int source = sourceHitTest (at);
    if (source >= 0)
    {
        Plane::Source& s = *sources[(size_t) source];
        // Shift toggles one source and leaves the others alone. A plain press on a selected source
        // keeps the group, so that it can be dragged together; on an unselected one it replaces
        // the group. With 1 and 3 selected, pressing 3 keeps both and pressing 4 leaves only 4.
        if (e.mods.isShiftDown())
            s.selected = ! s.selected;
        else
        {
            if (anySourceSelected() && ! s.selected)
                deselectAllSources();
            s.selected = true;
        }
        if (s.selected)
        {
            selectedSpeaker = -1;
            pressedOnListener = false;
        }
    }
    else
    {
        deselectAllSources();
    }
    // The tests run in the order source, listener, speaker, and a later hit overrides an earlier
    // one. Where the icons overlap, the speaker therefore wins over the listener, and the listener
    // over a source.
    if (listenerHitTest (at))
    {
        deselectAllSources();
        selectedSpeaker = -1;
        pressedOnListener = true;
    }
    const int speaker = speakerHitTest (at);
    if (speaker >= 0)
    {
        deselectAllSources();
        selectedSpeaker = speaker;
        pressedOnListener = false;
        markDirty();
    }
    // Pressing the selected speaker again reports nothing. Going from speaker 2 to 5 first reports
    // 5 as selected, then 2 as deselected.
    if (selectedSpeaker != previous)
    {
        const int now = selectedSpeaker;
        if (now >= 0)
            notifyListeners ([this, now] (PlaneListener& l) { l.speakerSelected (now, true, this); });
        if (previous >= 0)
            notifyListeners ([this, previous] (PlaneListener& l) { l.speakerSelected (previous, false, this); });
    }
    // A rubber band starts only when nothing is picked and there is a source that can be edited.
    if (anySourceSelected() || pressedOnListener || selectedSpeaker >= 0)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else if (anySourceEditable())
    {
        selectionActive = true;
        selectionRectangle = {};
        setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
    }
    else
    {
        selectionActive = false;
        setMouseCursor (juce::MouseCursor::NormalCursor);
    }
    notifySelection();
    requestRepaint();
}

void PlaneComponent::updateSelectionRectangle (juce::Point<float> p)
{
    // Clamping keeps the band inside the component when the mouse is dragged out: in a view 400
    // wide, x = 450 becomes 400.
    p = { std::clamp (p.x, 0.0f, (float) getWidth()), std::clamp (p.y, 0.0f, (float) getHeight()) };
    const juce::Point<float> start (mouseDownPosition[0], mouseDownPosition[1]);
    selectionRectangle = juce::Rectangle<float> (start, p);
    for (Plane::Source* s : sources)
        if (s->editable)
            s->selected = selectionRectangle.contains (juce::Point<float> (s->screenPosition[0], s->screenPosition[1]));
    notifySelection();
}

// Angle in radians swept around the origin between two drag points; from (1, 0) to (0, 1) it is
// pi/2. Crossing the negative x axis makes the difference jump by a full turn, which does no harm
// because the result is only used through its sine and cosine.
float PlaneComponent::dragAngle (const olv::Point3& p, const olv::Point3& last) const
{
    if (settings.topView)
        return std::atan2 (p.y, p.x) - std::atan2 (last.y, last.x);
    if (settings.frontView)
        return std::atan2 (p.z, p.x) - std::atan2 (last.z, last.x);
    return 0.0f;
}

void PlaneComponent::mouseDrag (const juce::MouseEvent& e)
{
    // While the band is active nothing is moved, so this comes before all dragging.
    if (selectionActive)
    {
        updateSelectionRectangle (e.position);
        requestRepaint();
        return;
    }
    if (! e.mods.isLeftButtonDown())
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        requestRepaint();
        return;
    }
    const olv::Point3 p = toMetres (e.position);
    const olv::Point3 last (lastDragPosition[0], lastDragPosition[1], lastDragPosition[2]);
    const bool speakerPicked = validSpeaker (selectedSpeaker) && speakers[(size_t) selectedSpeaker]->editable;
    // The first match decides what turns: the picked speaker, all speakers if they are editable
    // and no source is, the selected sources, and finally all sources.
    if (settings.circularConstraint)
    {
        const float a = dragAngle (p, last);
        if (speakerPicked)
            rotateSpeakerInView (selectedSpeaker, a);
        else if (allSpeakersEditable() && ! anySourceEditable())
            rotateAllSpeakersInView (a);
        else if (anySourceSelected() && anySourceEditable())
            rotateSelectedSourcesInView (a);
        else if (allSourcesEditable())
            rotateAllSourcesInView (a);
    }
    else
    {
        // The view decides the second axis: y in the top view, z otherwise. The third coordinate
        // gets a difference of 0 and so stays as it was.
        olv::Point3 d (p.x - last.x, 0.0f, 0.0f);
        if (settings.topView)
            d.y = p.y - last.y;
        else
            d.z = p.z - last.z;
        if (speakerPicked)
            moveSpeakerBy (selectedSpeaker, d);
        else if (listener.editable && pressedOnListener)
            moveListenerBy (d);
        else if (anySourceSelected() && ! e.mods.isShiftDown() && ! e.mods.isAltDown())
            moveSelectedSourcesBy (d);
    }
    // Updated even if a modifier key kept the sources from moving, so that they don't jump when
    // the key is released in mid-drag.
    lastDragPosition[0] = p.x;
    lastDragPosition[1] = p.y;
    lastDragPosition[2] = p.z;
    notifyListeners ([&p] (PlaneListener& l) { l.mousePositionChanged (p); });
    requestRepaint();
}

void PlaneComponent::mouseUp (const juce::MouseEvent&)
{
    // Cleared even when the component is disabled; otherwise the next drag could carry on with the
    // old band.
    selectionActive = false;
    if (isEnabled())
    {
        notifyListeners ([] (PlaneListener& l) { l.mouseButtonChanged (false); });
        setMouseCursor (juce::MouseCursor::NormalCursor);
        requestRepaint();
    }
}

void PlaneComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    const juce::MessageManagerLock lock;
    juce::PopupMenu::dismissAllActiveMenus();
    const int i = sourceHitTest (e.position);
    if (i >= 0)
        notifyListeners ([this, i] (PlaneListener& l) { l.sourceDoubleClicked (i, this); });
}

//==============================================================================
void PlaneComponent::rotateInView (olv::Point3& p, float a) const
{
    if (a == 0.0f)
        return;
    const float c = std::cos (a);
    const float s = std::sin (a);
    // The new point is complete before it is assigned, so both formulas read the old coordinates.
    if (settings.topView)
        p = { p.x * c - p.y * s, p.y * c + p.x * s, p.z };
    else
        p = { p.x * c - p.z * s, p.y, p.z * c + p.x * s };
}

void PlaneComponent::rotateSourceInView (int i, float a)
{
    if (! validSource (i))
        return;
    olv::Point3& position = sources[(size_t) i]->position;
    const float former = position.getDistance();
    rotateInView (position, a);
    // A rotation keeps the distance except for rounding; setting it again stops such errors from
    // adding up over the many small steps of a drag.
    if (settings.radiusConstraint)
        position.setDistance (former);
    afterSourceMoved (i, true);
}

void PlaneComponent::rotateSelectedSourcesInView (float a)
{
    for (int i = 0; i < getNumSources(); ++i)
        if (sources[(size_t) i]->selected)
            rotateSourceInView (i, a);
}

void PlaneComponent::rotateAllSourcesInView (float a)
{
    for (int i = 0; i < getNumSources(); ++i)
        rotateSourceInView (i, a);
}

void PlaneComponent::rotateSpeakerInView (int i, float a)
{
    if (! validSpeaker (i))
        return;
    // Works on a copy, because the change has to go through setSpeakerPosition instead of being
    // written directly.
    olv::Point3 p = speakers[(size_t) i]->position;
    rotateInView (p, a);
    setSpeakerPosition (i, p, true);
}

void PlaneComponent::rotateAllSpeakersInView (float a)
{
    for (int i = 0; i < getNumSpeakers(); ++i)
        rotateSpeakerInView (i, a);
}

void PlaneComponent::moveSelectedSourcesBy (const olv::Point3& d)
{
    for (int i = 0; i < getNumSources(); ++i)
    {
        Plane::Source& s = *sources[(size_t) i];
        if (! s.selected)
            continue;
        // The distance is taken before the shift and put back after it. A source at (3, 4, 0) is 5
        // from the origin; moved by 1 in x it would be about 5.66 away, and the constraint returns
        // it to 5.
        const float former = s.position.getDistance();
        s.position = { s.position.x + d.x, s.position.y + d.y, s.position.z + d.z };
        if (settings.radiusConstraint)
            s.position.setDistance (former);
        afterSourceMoved (i, true);
    }
}

void PlaneComponent::moveSpeakerBy (int i, const olv::Point3& d)
{
    if (! validSpeaker (i))
        return;
    const olv::Point3& p = speakers[(size_t) i]->position;
    setSpeakerPosition (i, { p.x + d.x, p.y + d.y, p.z + d.z }, true);
}

// Does the same steps as setListenerPosition for a relative move, but always sends the callback.
void PlaneComponent::moveListenerBy (const olv::Point3& d)
{
    if (! listenerEnabled)
        return;
    listener.position = { listener.position.x + d.x, listener.position.y + d.y, listener.position.z + d.z };
    notifyListeners ([this] (PlaneListener& l) { l.listenerMoved (listener.position, this); });
    if (! listener.editable)
        markDirty();
    updateListenerScreenPosition();
    checkListenerAreas();
    requestRepaintUnlessSuspended();
}

//==============================================================================
void PlaneComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float w = wheel.deltaY;
    const bool command = e.mods.isCommandDown();
    const bool alt = e.mods.isAltDown();
    // Selected sources come first: command changes the aperture, alt the yaw and shift the height.
    // The first two need the aperture display to be on; other combinations zoom.
    if (anySourceEditable() && anySourceSelected())
    {
        if (command && ! alt && settings.showAperture)
        {
            for (int i = 0; i < getNumSources(); ++i)
            {
                Plane::Source& s = *sources[(size_t) i];
                if (! s.selected)
                    continue;
                // Calculated in degrees and stored in radians. 20 degrees per wheel unit, kept
                // within 10 to 180: 170 with a wheel value of 1 would be 190 and becomes 180.
                const float degrees = std::clamp (s.aperture * 180.0f / juce::MathConstants<float>::pi + 20.0f * w, 10.0f, 180.0f);
                s.aperture = degrees * juce::MathConstants<float>::pi / 180.0f;
                notifyListeners ([this, i, degrees] (PlaneListener& l) { l.sourceApertureChanged (i, degrees, this); });
            }
            requestRepaintUnlessSuspended();
        }
        else if (alt && ! command && settings.showAperture)
        {
            for (int i = 0; i < getNumSources(); ++i)
                if (sources[(size_t) i]->selected)
                    setSourceYaw (i, getSourceYawDegrees (i) + 20.0f * w, true);
        }
        else if (e.mods.isShiftDown())
        {
            for (int i = 0; i < getNumSources(); ++i)
                if (sources[(size_t) i]->selected)
                {
                    const olv::Point3& p = sources[(size_t) i]->position;
                    // Shift raises or lowers by the wheel value itself: 0.5 takes z from 1.0 to
                    // 1.5.
                    setSourcePosition (i, { p.x, p.y, p.z + w }, true);
                }
        }
        else
        {
            zoomBy (w);
        }
    }
    else if (pressedOnListener && listener.editable && alt && ! command)
    {
        setListenerYaw (Plane::wrap180 (listener.yaw * 180.0f / juce::MathConstants<float>::pi) + 20.0f * w, true);
    }
    else
    {
        zoomBy (w);
    }
    requestRepaint();
}

//==============================================================================
juce::PopupMenu PlaneComponent::createViewerMenu() const
{
    juce::PopupMenu menu;
    // The numbers are the ids that handleViewerMenuResult switches on. They are not in sequence,
    // so an item must be changed in both places; the ticks show the state at the time of opening.
    menu.addItem (1, "speakers editable", true, settings.speakersEditable);
    menu.addItem (2, "sources editable", true, settings.sourcesEditable);
    menu.addItem (3, "listener editable", true, listener.editable);
    menu.addSeparator();
    menu.addItem (4, "show speakers", true, settings.showSpeakers);
    menu.addItem (10, "show source aperture", true, settings.showAperture);
    menu.addItem (13, "show listener", true, listener.visible);
    menu.addSeparator();
    menu.addItem (6, "constrains to circular", true, settings.circularConstraint);
    menu.addSeparator();
    menu.addItem (7, "Top View (xy)", true, settings.topView);
    menu.addItem (8, "Front View (xz)", true, settings.frontView);
    menu.addSeparator();
    return menu;
}

void PlaneComponent::showViewerMenu()
{
    // The menu closes later, when the component may already be gone; the SafePointer is then null
    // and the result is dropped.
    juce::Component::SafePointer<PlaneComponent> self (this);
    createViewerMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [self] (int result) {
        if (self != nullptr)
            self->handleViewerMenuResult (result);
    });
}

void PlaneComponent::handleViewerMenuResult (int result)
{
    // Each entry toggles the state found now, not the one shown when the menu was opened. A menu
    // dismissed without a choice gives 0 and ends in the default branch.
    switch (result)
    {
        case 1: setSpeakersEditable (! settings.speakersEditable, true); break;
        case 2: setSourcesEditable (! settings.sourcesEditable, true); break;
        case 3: setListenerEditable (! listener.editable); break;
        case 4: setShowSpeakers (! settings.showSpeakers); break;
        case 10:
            settings.showAperture = ! settings.showAperture;
            notifySettingsChanged();
            requestRepaint();
            break;
        case 13: setShowListener (! listener.visible); break;
        case 6:
            settings.circularConstraint = ! settings.circularConstraint;
            notifySettingsChanged();
            break;
        case 7: setTopView (! settings.topView); break;
        case 8: setFrontView (! settings.frontView); break;
        default: break;
    }
}
} // namespace kelo
