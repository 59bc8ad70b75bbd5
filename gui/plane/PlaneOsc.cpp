// The OSC side of the plane view: the overlays' handlers, the routing of
// the view and its state dump.
#include "gui/plane/PlaneComponent.h"
#include "gui/plane/PlaneOverlays.h"

#include "gui/components/ComponentHelpers.h"

#include "dsp/geometry/Angles.h"

namespace kelo
{
namespace Plane
{
// Appends red, green, blue and alpha in that order, the same four-number layout that "/axis/color"
// accepts.
void addColourArguments (olv::OSCMessage& message, const juce::Colour& colour)
{
    const olv::Colour c = toOlvColour (colour);
    message.addFloat (c.red);
    message.addFloat (c.green);
    message.addFloat (c.blue);
    message.addFloat (c.alpha);
}

// Tests the argument types before the address, so message[0] is read only once a single
// boolean-kind argument is certain. A known address with the wrong arguments falls through to
// false, exactly like an unknown one, and leaves the fields unchanged.
bool Axis::processOscMessage (const olv::OSCMessage& message, int&)
{
    if (message.matchesSignature ("nnnn", true) && message.matches ("/axis/color"))
        colour = colourFromOscArguments (message);
    else if (message.hasSingleArgument ('b') && message.matches ("/axis/visible"))
        visible = message[0].getBool();
    else if (message.hasSingleArgument ('b') && message.matches ("/axis/label/visible"))
        labelVisible = message[0].getBool();
    else if (message.hasSingleArgument ('b') && message.matches ("/axis/origin/visible"))
        originVisible = message[0].getBool();
    else
        return false;
    return true;
}

// Uses the addresses and argument kinds that processOscMessage accepts, so a dumped bundle can be
// sent back to restore the overlay. Keep the two in step when adding a field.
olv::OSCBundle Axis::getState() const
{
    olv::OSCBundle b;
    b.addMessage ("/axis/visible", visible);
    b.addMessage ("/axis/label/visible", labelVisible);
    b.addMessage ("/axis/origin/visible", originVisible);
    olv::OSCMessage c ("/axis/color");
    addColourArguments (c, colour);
    b.addMessage (std::move (c));
    return b;
}

// A message that fails either test is reported as unhandled and leaves the visibility as it was.
bool Legend::processOscMessage (const olv::OSCMessage& message, int&)
{
    if (! (message.hasSingleArgument ('b') && message.matches ("/legend/visible")))
        return false;
    visible = message[0].getBool();
    return true;
}

olv::OSCBundle Legend::getState() const
{
    olv::OSCBundle b;
    b.addMessage ("/legend/visible", visible);
    return b;
}
} // namespace Plane

namespace
{
void addColour (olv::OSCBundle& bundle, const std::string& address, const juce::Colour& colour)
{
    olv::OSCMessage m (address);
    Plane::addColourArguments (m, colour);
    bundle.addMessage (std::move (m));
}

// Writes a position as azimuth, elevation and distance, the order that the "aed" in the addresses
// stands for, rather than as x, y, z.
void addAed (olv::OSCBundle& bundle, const std::string& address, const olv::Point3& p)
{
    olv::OSCMessage m (address);
    m.addFloat (p.getAzimuth());
    m.addFloat (p.getElevation());
    m.addFloat (p.getDistance());
    bundle.addMessage (std::move (m));
}
} // namespace

// Routes by prefix and returns the overlay's own answer, so an "/axis" message that Axis rejects
// comes back as false without being offered to the legend. Any other prefix is left to the caller.
bool PlaneBase::processOscMessage (const olv::OSCMessage& message, int& origin)
{
    if (message.matchesPrefix ("/axis"))
        return axis.processOscMessage (message, origin);
    if (message.matchesPrefix ("/legend"))
        return legend.processOscMessage (message, origin);
    return false;
}

// Collects the listener, grid, axis, background, background image and legend settings, one nested
// bundle per topic. The axis and the legend supply their own bundles.
olv::OSCBundle PlaneBase::getState() const
{
    // The listener's angles are stored in radians but sent in degrees, so each one is multiplied
    // by this factor.
    constexpr float toDegrees = olv::angles::radToDeg;
    olv::OSCBundle state;
    olv::OSCBundle group;
    group.addMessage ("/listener/visible", listener.visible);
    group.addMessage ("/listener/editable", listener.editable);
    group.addMessage ("/listener/headphonesvisible", listener.headphonesVisible);
    addAed (group, "/listener/aed", listener.position);
    group.addMessage ("/listener/yaw", listener.yaw * toDegrees);
    group.addMessage ("/listener/pitch", listener.pitch * toDegrees);
    group.addMessage ("/listener/roll", listener.roll * toDegrees);
    group.addMessage ("/listener/proportion", listener.proportion);
    state.addBundle (group);
    // The same group object is filled again for the next topic; without the clear, the listener
    // messages would be repeated in the grid's bundle.
    group.clear();

    group.addMessage ("/grid/mode", gridModeToText (grid.mode));
    group.addMessage ("/grid/spacing", grid.spacing);
    // OSC integers are 32 bits wide, hence the explicit cast of the counts.
    group.addMessage ("/grid/numlines", (int32_t) grid.numLines);
    group.addMessage ("/grid/numangulardivisions", (int32_t) grid.numAngularDivisions);
    group.addMessage ("/grid/dashed", grid.dashed);
    addColour (group, "/grid/color", grid.colour);
    state.addBundle (group);
    group.clear();

    state.addBundle (axis.getState());

    addColour (group, "/background/color", backgroundColour);
    state.addBundle (group);
    group.clear();

    group.addMessage ("/backgroundimage/file", backgroundImage.file);
    group.addMessage ("/backgroundimage/visible", backgroundImage.visible);
    group.addMessage ("/backgroundimage/opacity", backgroundImage.opacity);
    group.addMessage ("/backgroundimage/scale", backgroundImage.scaleFactor);
    group.addMessage ("/backgroundimage/angle", backgroundImage.angle);
    group.addMessage ("/backgroundimage/xoffset", backgroundImage.xOffset);
    group.addMessage ("/backgroundimage/yoffset", backgroundImage.yOffset);
    group.addMessage ("/backgroundimage/quality", qualityToText (backgroundImage.quality));
    // No clear is needed after this one, because group is not filled again.
    state.addBundle (group);

    state.addBundle (legend.getState());
    return state;
}

// Dumps the sources, then the speakers, then the settings of the base view. Each count precedes
// the entries it covers, so a reader that goes through the bundle in order knows how many to
// expect.
olv::OSCBundle PlaneComponent::getState() const
{
    olv::OSCBundle state;
    state.addMessage ("/numsources", (int32_t) getNumSources());
    olv::OSCBundle group;
    for (int i = 0; i < getNumSources(); ++i)
    {
        const Plane::Source& s = *sources[(size_t) i];
        // Addresses count from one while the vector counts from zero: sources[0] is written as
        // "/source/1".
        const std::string a = "/source/" + std::to_string (i + 1);
        group.addMessage (a + "/label/text", s.name);
        group.addMessage (a + "/label/visible", s.labelVisible);
        addColour (group, a + "/label/color", s.labelColour);
        group.addMessage (a + "/visible", s.visible);
        group.addMessage (a + "/editable", s.editable);
        addAed (group, a + "/aed", s.position);
        // The aperture is stored in radians, so it is converted here, whereas the yaw below
        // already comes in degrees from its getter.
        group.addMessage (a + "/aperture/angle", s.aperture * olv::angles::radToDeg);
        group.addMessage (a + "/aperture/visible", s.apertureVisible);
        addColour (group, a + "/aperture/color", s.apertureColour);
        group.addMessage (a + "/yaw/angle", getSourceYawDegrees (i));
        group.addMessage (a + "/yaw/mode", Plane::Orientation::modeToText (s.orientationMode));
        group.addMessage (a + "/proportion", s.proportion);
        addColour (group, a + "/color", s.colour);
        group.addMessage (a + "/coordinates/visible", s.coordinatesVisible);
        state.addBundle (group);
        // Empties the group so that the next source's bundle does not carry this one's messages as
        // well. After the last source it also leaves the group empty for the speaker loop.
        group.clear();
    }
    state.addMessage ("/numspeakers", (int32_t) getNumSpeakers());
    for (int i = 0; i < getNumSpeakers(); ++i)
    {
        const Plane::Speaker& s = *speakers[(size_t) i];
        // Speakers are numbered from one as well, independently of the sources.
        const std::string a = "/speaker/" + std::to_string (i + 1);
        group.addMessage (a + "/name/text", s.name);
        group.addMessage (a + "/name/visible", s.nameVisible);
        group.addMessage (a + "/visible", s.visible);
        group.addMessage (a + "/editable", s.editable);
        addAed (group, a + "/aed", s.position);
        group.addMessage (a + "/proportion", s.proportion);
        addColour (group, a + "/color", s.colour);
        state.addBundle (group);
        group.clear();
    }
    // The explicit qualification calls the base version; an unqualified call would recurse into
    // this function.
    state.addBundle (PlaneBase::getState());
    return state;
}
} // namespace kelo
