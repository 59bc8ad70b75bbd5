#pragma once
// The axis and legend overlays of the plane view: OSC endpoints of their
// own, whose handlers only store values (the next paint uses them).

#include "dsp/osc/OscInterface.h"

#include <juce_graphics/juce_graphics.h>

namespace kelo
{
class PlaneBase;

namespace Plane
{
/** Adds the four float components of a colour to a message. */
void addColourArguments (olv::OSCMessage& message, const juce::Colour& colour);

class Axis : public olv::OscInterface
{
public:
    /** "/axis/color" (four numbers), "/axis/visible", "/axis/label/visible",
        "/axis/origin/visible" (one boolean-kind argument). */
    bool processOscMessage (const olv::OSCMessage& message, int& origin) override;
    olv::OSCBundle getState() const override;

    PlaneBase* owner = nullptr;
    juce::Colour colour { 0xffffffff };
    bool visible = true;
    bool originVisible = true;
    bool labelVisible = true;
};

class Legend : public olv::OscInterface
{
public:
    /** "/legend/visible" with one boolean-kind argument. */
    bool processOscMessage (const olv::OSCMessage& message, int& origin) override;
    olv::OSCBundle getState() const override;

    PlaneBase* owner = nullptr;
    bool visible = true;
};
} // namespace Plane
} // namespace kelo
