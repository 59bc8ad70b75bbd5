#pragma once
// The OSC form of a point: a message whose last address part names the
// coordinate format and whose float arguments are the point's values.

#include "dsp/common/String.h"
#include "dsp/geometry/Coordinates.h"
#include "dsp/osc/OscMessage.h"

namespace olv
{
namespace Coordinates
{
/** A message addressed prefix + "/" + the format's name (for example
    "/source/1/aed") whose arguments are the values of toFormat as 'f'
    arguments; a format that is not written gives the address alone.
    Allocates. */
OSCMessage toOscMessage (const Point3& point, Format format, const String& prefix);

/** Reads a point from a message whose address (after the caller removed its
    own leading parts) is one format name, e.g. "/aed" 30 0 2. The arguments
    must all be numbers. The point is the current position, so relative
    formats act on it. False, point unchanged, on any failure (see fromFormat). */
bool parsePoint (Point3& point, const OSCMessage& message);
} // namespace Coordinates
} // namespace olv
