/*
 * Converts between metres and pixels for the plane view, and turns the colours of sources and
 * loudspeakers into icons. ViewTransform::update() must run after a change of component size, zoom
 * or proportion, since it stores the centre, scale and sizes; toScreen() and toWorld() then read
 * the centre and scale and undo each other within the viewed plane. The orientation modes are also
 * translated to words and back here.
 */
#include "gui/plane/PlaneTypes.h"

#include "gui/components/ComponentHelpers.h"
#include "gui/icons/Icons.h"

#include "dsp/geometry/Angles.h"

#include <algorithm>

namespace kelo
{
namespace Plane
{
// The shift by half a turn moves the seam to the back: 190 becomes 370, wraps to 10 and ends at
// -170. Exactly 180 gives -180.
float wrap180 (float degrees) noexcept
{
    return olv::angles::wrap360 (degrees + 180.0f) - 180.0f;
}

Shoebox::Shoebox() : corners (4)
{
    corners[0] = { -1.0f, 1.0f, 0.0f };
    corners[1] = { 2.0f, 1.0f, 0.0f };
    corners[2] = { 2.0f, -1.0f, 0.0f };
    corners[3] = { -1.0f, -1.0f, 0.0f };
}

//==============================================================================
float ViewTransform::scaleForZoom (float zoomValue) const noexcept
{
    // Small views at a low zoom would give a scale at or below zero (a
    // mirrored or collapsed scene): one pixel per metre is the least.
    const float s = middleX * zoomValue - (middleX * globalProportion + 1.0f);
    // With a width of 800 and a proportion of 0.1, zoom 1 gives 400 - 41 = 359, while zoom 0.1
    // gives 40 - 41 = -1 and so 1. A NaN fails the comparison and also becomes 1.
    return s >= 1.0f ? s : 1.0f;
}

int ViewTransform::sizeFor (float proportion, int width) const noexcept
{
    // Rounding comes before the zoom and truncation after it: 333 * 0.07 rounds to 23, and at zoom
    // 1.5 the 34.5 becomes 34.
    const int size = (int) ((float) juce::roundToInt ((float) width * proportion) * zoom);
    return std::clamp (size, 10, 1000);
}

void ViewTransform::update (int width, int height) noexcept
{
    // Must be set before scaleForZoom(), which reads it.
    middleX = (float) width * 0.5f;
    middleY = (float) height * 0.5f;
    scale[0] = scale[1] = scaleForZoom (zoom);
    smallSize = sizeFor (smallProportion, width);
    elementSize = sizeFor (globalProportion, width);
}

float ViewTransform::toScreenX (float x) const noexcept
{
    return middleX + xOffset + x * scale[1];
}

float ViewTransform::toScreenY (float yOrZ, bool topView) const noexcept
{
    // Pixels grow downwards while y and z grow upwards, hence the subtraction.
    return middleY - (topView ? yOffset : zOffset) - yOrZ * scale[1];
}

juce::Point<float> ViewTransform::toScreen (const olv::Point3& p, bool topView) const noexcept
{
    return { toScreenX (p.x), toScreenY (topView ? p.y : p.z, topView) };
}

olv::Point3 ViewTransform::toWorld (juce::Point<float> pixel, bool topView) const noexcept
{
    const float x = (pixel.x - middleX - xOffset) / scale[0];
    if (topView)
        return { x, -((pixel.y - middleY) + yOffset) / scale[0], 0.0f };
    return { x, 0.0f, -((pixel.y - middleY) + zOffset) / scale[0] };
}

//==============================================================================
namespace Orientation
{
// Indexed by the mode, so the order has to match enum Mode.
static const char* const modeNames[] = { "yawconstraint", "translation", "follow", "listenerconstraint" };

std::string modeToText (int mode)
{
    return mode >= 0 && mode < 4 ? modeNames[mode] : "";
}

int textToMode (const std::string& text)
{
    for (int m = 0; m < 4; ++m)
        if (text == modeNames[m])
            return m;
    return yawConstraint;
}
} // namespace Orientation

//==============================================================================
void Source::rebuildIcon()
{
    icon = createDrawableFromSvgText (Icons::getSourceSvgText (toOlvColour (colour), editable));
}

void Speaker::rebuildIcon()
{
    icon = createDrawableFromSvgText (Icons::getLoudspeakerSvgText (toOlvColour (colour)));
}
} // namespace Plane
} // namespace kelo
