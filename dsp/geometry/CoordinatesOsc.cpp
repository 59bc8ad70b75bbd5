/*
 * Turns points into OSC messages and back, handling the address and the argument list here and
 * leaving the coordinate arithmetic to toFormat and fromFormat.
 */
#include "dsp/geometry/CoordinatesOsc.h"

namespace olv
{
namespace Coordinates
{
OSCMessage toOscMessage (const Point3& point, Format format, const String& prefix)
{
    OSCMessage message (OscPatternAddress (prefix + "/" + formatToString (format)));
    Vector<float> values;
    if (toFormat (values, point, format))
        message.addFloats (values);
    return message;
}

bool parsePoint (Point3& point, const OSCMessage& message)
{
    // A leading part left in place, as in "/source/aed", makes two parts and is refused before the
    // name is looked at.
    if (message.getNumAddressParts() != 1)
        return false;
    const String& name = message.getAddress().getParts()[0];
    if (! isFormatName (name))
        return false;
    const Vector<float> values = message.getFloatArguments();
    if (values.empty())
        return false;
    return fromFormat (point, formatFromString (name), values.data(), static_cast<unsigned> (values.size()));
}
} // namespace Coordinates
} // namespace olv
