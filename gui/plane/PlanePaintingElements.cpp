// kelo::PlaneComponent: the drawing of the elements (loudspeakers, the
// listener, sources with their meters and apertures) and the dynamic layers.
#include "gui/plane/PlaneComponent.h"

#include "gui/components/ComponentHelpers.h"

#include "dsp/geometry/Angles.h"
#include "dsp/geometry/SphericalPoint.h"

#include <algorithm>
#include <cmath>

namespace kelo
{
namespace
{
// Square of the given side with the screen point at its middle. Both icons and centred text boxes
// use it, so a label lands on the middle of its icon.
juce::Rectangle<float> squareAt (const float (&screen)[2], float side)
{
    return juce::Rectangle<float> (side, side).withCentre ({ screen[0], screen[1] });
}

// Half the icon size, held between 12 and 20 pixels: an icon of 30 gives 15, one of 10 gives 12
// and one of 100 gives 20.
float labelHeight (int size)
{
    return std::clamp ((float) size / 2.0f, 12.0f, 20.0f);
}
} // namespace

std::string PlaneComponent::getCoordinatesText (const olv::Point3& p) const
{
    // On a circle a single angle describes the place: the azimuth in the top view, the elevation
    // in the front view. Without the constraint the text is all three coordinates with one
    // decimal.
    if (settings.circularConstraint)
    {
        const float degrees = settings.topView
                                  ? Plane::wrap180 (olv::Coordinates::radiansToNavigationAzimuth (std::atan2 (p.y, p.x)))
                                  : p.getElevation();
        // The cast cuts towards zero and does not round, so -45.7 reads "-45".
        return std::to_string ((int) degrees);
    }
    return ("(" + juce::String (p.x, 1) + "," + juce::String (p.y, 1) + "," + juce::String (p.z, 1) + ")").toStdString();
}

// The order of the calls is the stacking order. Meters and apertures go down before the source
// icons, so the icons stay readable on top of them; the radius disc and the selection rectangle
// cover everything drawn here. The listener belongs to this pass only while it is editable.
void PlaneComponent::drawDynamicLayers (juce::Graphics& g)
{
    if (listener.editable)
        drawListener (g);
    if (settings.showSpeakersLevels)
        for (const Plane::Speaker* s : speakers)
            if (s->visible)
            {
                const int size = iconSize (s->proportion);
                // The bar is 5 pixels wide, so the -2.5 makes it straddle the right edge of the
                // icon. The sources' bars below start 2 pixels outside that edge instead.
                drawMeter (g, s->screenPosition[0] + (float) size / 2.0f - 2.5f, s->screenPosition[1], size, s->level);
            }
    if (settings.showSourcesLevels)
        for (const Plane::Source* s : sources)
            if (s->visible)
            {
                const int size = iconSize (s->proportion);
                drawMeter (g, s->screenPosition[0] + (float) size / 2.0f + 2.0f, s->screenPosition[1], size, s->level);
            }
    // An aperture is a horizontal angle, so it is drawn only when looking from above.
    if (settings.showAperture && settings.topView)
        for (const Plane::Source* s : sources)
            drawAperture (g, *s);
    for (const Plane::Source* s : sources)
        drawSource (g, *s);
    if (settings.showRadius)
        drawRadiusDisc (g);
    if (selectionActive)
        drawSelectionRectangle (g);
}

void PlaneComponent::drawSpeaker (juce::Graphics& g, const Plane::Speaker& s, bool highlighted)
{
    if (! s.visible)
        return;
    const int size = iconSize (s.proportion);
    const float h = (float) size / 2.0f;
    const auto square = squareAt (s.screenPosition, (float) size);
    if (s.icon != nullptr)
        s.icon->drawWithin (g, square, juce::RectanglePlacement::centred, 1.0f);
    if (highlighted)
    {
        g.setColour (juce::Colour (0xffff0000));
        g.drawRoundedRectangle (square, 2.0f, 2.0f);
        g.setColour (juce::Colours::white);
        g.setFont (createFont (10.0f));
        // The text box is 20 high and starts 10 above the icon's lower edge, which centres the
        // coordinates on that edge.
        g.drawText (getCoordinatesText (s.position),
                    juce::Rectangle<float> (s.screenPosition[0] - 50.0f, s.screenPosition[1] + h - 10.0f, 100.0f, 20.0f),
                    juce::Justification::centred);
    }
    if (s.nameVisible)
    {
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (labelHeight (size), juce::Font::bold));
        // The box is six times the icon size so that a name wider than the icon still has room,
        // centred on it.
        g.drawText (s.name, squareAt (s.screenPosition, 6.0f * (float) size), juce::Justification::centred);
    }
}

void PlaneComponent::drawListener (juce::Graphics& g)
{
    if (! listener.visible)
        return;
    const bool top = settings.topView;
    const bool phones = listener.headphonesVisible;
    // icons holds the built-in icons 0, 2, 1, 3: front, top, front with
    // headphones, top with headphones.
    const juce::Drawable* icon = listener.icons[(top ? 1 : 0) + (phones ? 2 : 0)].get();
    if (icon == nullptr)
        return;
    const auto square = squareAt (listener.screenPosition, (float) iconSize (listener.proportion));
    // Yaw turns about the vertical axis, so the icon is rotated in the top view and stays upright
    // in the front view.
    if (top)
        drawDrawableRotated (*icon, g, square, juce::RectanglePlacement::centred, listener.yaw);
    else
        icon->drawWithin (g, square, juce::RectanglePlacement::centred, 1.0f);
}

// Maps -60..6 dB linearly onto the height of the icon: with a size of 40, -27 dB gives 33 / 66 *
// 40 = 20 pixels of light, growing up from the bottom edge.
void PlaneComponent::drawMeter (juce::Graphics& g, float left, float centreY, int size, float level)
{
    const float h = (float) size / 2.0f;
    const float top = centreY - h;
    const float bottom = centreY + h;
    const float f = (std::clamp (level, -60.0f, 6.0f) + 60.0f) / 66.0f * (float) size;
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    // Nothing is lit at the lower limit, so the whole bar is dark and the gradient is not needed.
    if (level <= -60.0f)
    {
        g.fillRect (juce::Rectangle<float> (left, top, 5.0f, bottom - top));
        return;
    }
    // Only the unlit part is darkened. The black is translucent and would dull what lies under it
    // if it covered the full bar.
    g.fillRect (juce::Rectangle<float> (left, top, 5.0f, (bottom - f) - top));
    // The gradient spans the full meter and not just the lit part, so a colour keeps its level
    // however high the bar stands: the stop at 0.7391 is about -11.2 dB, the one at 0.8696 about
    // -2.6 dB.
    juce::ColourGradient gradient (makeColour (0.25f, 1.0f, 0.0f, 1.0f), left, bottom, juce::Colour (0xfff8241a), left, top, false);
    gradient.addColour (0.7391, juce::Colour (0xfffadd19));
    gradient.addColour (0.8696, juce::Colour (0xfff9941a));
    g.setGradientFill (gradient);
    g.fillRect (juce::Rectangle<float> (left, bottom - f, 5.0f, f));
}

void PlaneComponent::drawAperture (juce::Graphics& g, const Plane::Source& s)
{
    if (! s.apertureVisible || ! s.visible || s.orientationMode == Plane::Orientation::follow)
        return;
    // JUCE measures pie angles clockwise from straight up. Outside translation mode the yaw counts
    // from the line to the origin: a source at (0, 1) with yaw 0 gives 0 - pi/2 - pi/2 = -pi,
    // which points down, back at the origin.
    const float direction = s.orientationMode == Plane::Orientation::translation
                                ? s.relativeYaw
                                : s.yaw - std::atan2 (s.position.y, s.position.x) - olv::angles::pi / 2.0f;
    const float r = (float) iconSize (s.iconProportion);
    juce::Path wedge;
    // The aperture is applied to each side of the direction, so the wedge opens by twice its
    // value. The last argument, 0, lets it reach the centre.
    wedge.addPieSegment (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre ({ s.screenPosition[0], s.screenPosition[1] }),
                         direction - s.aperture, direction + s.aperture, 0.0f);
    g.setColour (s.apertureColour);
    g.fillPath (wedge);
    g.strokePath (wedge, juce::PathStrokeType (2.0f));
}

void PlaneComponent::drawSource (juce::Graphics& g, const Plane::Source& s)
{
    if (! s.visible)
        return;
    const int size = iconSize (s.proportion);
    const float h = (float) size / 2.0f;
    const auto square = squareAt (s.screenPosition, (float) size);
    if (s.icon != nullptr)
        s.icon->drawWithin (g, square, juce::RectanglePlacement::centred, 1.0f);
    if (s.selected)
    {
        g.setColour (juce::Colours::white);
        g.drawRect (square, 2.0f);
        // Coordinates are shown for selected sources only, in a box that begins at the lower edge
        // of the icon.
        if (s.coordinatesVisible)
        {
            g.setColour (juce::Colours::black);
            g.setFont (createFont (10.0f));
            g.drawText (getCoordinatesText (s.position),
                        juce::Rectangle<float> (s.screenPosition[0] - 50.0f, s.screenPosition[1] + h, 100.0f, 20.0f),
                        juce::Justification::centred);
        }
    }
    if (s.labelVisible)
    {
        g.setColour (s.labelColour);
        // Just the height is set here; the typeface is whatever the graphics context holds at this
        // point.
        g.setFont (g.getCurrentFont().withHeight (labelHeight (size)));
        g.drawText (s.name, squareAt (s.screenPosition, 6.0f * (float) size), juce::Justification::centred);
    }
}

// Drawn around the listener for a single selected source. With none or several selected there is
// no one radius to show, so nothing is painted.
void PlaneComponent::drawRadiusDisc (juce::Graphics& g)
{
    const Plane::Source* chosen = nullptr;
    int selected = 0;
    for (const Plane::Source* s : sources)
        if (s->selected)
        {
            chosen = s;
            ++selected;
        }
    if (selected != 1)
        return;
    const float r = chosen->radius * (float) getPainterMetreInt();
    g.setColour (juce::Colour (0x9e4444ff));
    g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre ({ listener.screenPosition[0], listener.screenPosition[1] }));
}

void PlaneComponent::drawSelectionRectangle (juce::Graphics& g)
{
    // Both colours are translucent so that the elements being enclosed stay visible.
    g.setColour (juce::Colours::white.withAlpha (0.75f));
    g.drawRect (selectionRectangle, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.15f));
    g.fillRect (selectionRectangle);
}
} // namespace kelo
