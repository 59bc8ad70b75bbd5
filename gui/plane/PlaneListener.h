/*
 * Lets an object follow a plane view by overriding just the callbacks it needs, the rest staying
 * no-ops. Callbacks about one source or speaker take its index as the first argument. Many also
 * pass the sending PlaneComponent, so a listener attached to several views can tell them apart.
 * Arrays and points arrive as const references, which can refer to a local of the sender, so a
 * listener that keeps the values must copy them during the call.
 */
#pragma once
// kelo::PlaneListener: the observer of a plane view. Every notification is
// called synchronously on the message thread, before the view's repaint
// request, and has an empty default.

#include "dsp/containers/Vector.h"
#include "dsp/geometry/Point3.h"
#include "dsp/geometry/Point3Array.h"

#include <string>

namespace kelo
{
class PlaneComponent;

class PlaneListener
{
public:
    virtual ~PlaneListener() = default;
    virtual void sourceMoved (int, const olv::Point3&, PlaneComponent*) {}
    virtual void speakersMoved (const olv::Point3Array&, PlaneComponent*) {}
    // Sent from inside paint, once the speaker projections have been recomputed, so an override
    // holds up the frame being drawn.
    virtual void speakerDelaysChanged (const olv::Vector<float>&) {}
    virtual void sourceVisibilityChanged (int, bool) {}
    virtual void sourcesVisibilityChanged (bool) {}
    virtual void speakerVisibilityChanged (int, bool) {}
    virtual void speakersVisibilityChanged (bool) {}
    virtual void sourceColourChanged (int, float, float, float, float) {}
    virtual void speakerColourChanged (int, float, float, float, float) {}
    virtual void gridColourChanged (float, float, float, float) {}
    virtual void sourceApertureChanged (int, float, PlaneComponent*) {}
    // The angle is in degrees. A source in translation mode sends its yaw centred on zero, while
    // listenerConstraint sends a value passed through wrap360.
    virtual void sourceYawChanged (int, float, PlaneComponent*) {}
    virtual void sourceNameChanged (int, const std::string&) {}
    virtual void speakerNameChanged (int, const std::string&) {}
    virtual void sourceRadiusChanged (int, float, PlaneComponent*) {}
    virtual void listenerMoved (const olv::Point3&, PlaneComponent*) {}
    virtual void listenerYawChanged (float, PlaneComponent*) {}
    virtual void listenerPitchChanged (float, PlaneComponent*) {}
    virtual void listenerRollChanged (float, PlaneComponent*) {}
    virtual void listenerOrientationChanged (float, float, float, PlaneComponent*) {}
    /** Part of the interface; this view never sends it. */
    virtual void reservedNotification1() {}
    // The flags are in source order, with 1 for selected.
    virtual void sourcesSelectionChanged (const olv::Vector<short>&, PlaneComponent*) {}
    /** Part of the interface; this view never sends it. */
    virtual void reservedNotification2() {}
    virtual void speakerSelected (int, bool, PlaneComponent*) {}
    virtual void mousePositionChanged (const olv::Point3&) {}
    virtual void mouseButtonChanged (bool) {}
    virtual void sourceDoubleClicked (int, PlaneComponent*) {}
    virtual void shortcutPressed (const int*, PlaneComponent*) {}
    virtual void viewerSettingsChanged (PlaneComponent*) {}
    virtual void sourceAreasChanged (int, const olv::Vector<short>&, PlaneComponent*) {}
    virtual void speakerAreasChanged (int, const olv::Vector<short>&, PlaneComponent*) {}
    virtual void listenerAreasChanged (const olv::Vector<short>&, PlaneComponent*) {}
};
} // namespace kelo
