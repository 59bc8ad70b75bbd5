// kelo::PlaneComponent: the paint sequence, the cache of the static layers
// and the layers drawn from the settings (background, grid, axes, legend,
// areas, anchors, shoebox and the loudspeaker layers).
#include "gui/plane/PlaneComponent.h"

#include "gui/components/ComponentHelpers.h"

#include "dsp/geometry/ConvexHull2D.h"
#include "dsp/geometry/PlaneGeometry.h"

#include <algorithm>
#include <cmath>

namespace kelo
{
namespace
{
// Draws a line either solid or with dashes of 5 units separated by gaps of 5.
void strokeLine (juce::Graphics& g, juce::Line<float> line, float width, bool dashed)
{
    if (dashed)
    {
        const float dashes[] = { 5.0f, 5.0f };
        g.drawDashedLine (line, dashes, 2, width);
    }
    else
    {
        g.drawLine (line, width);
    }
}
} // namespace

// Gives the length in pixels that the painter uses as its unit: half the width times the zoom,
// less half the size of the global proportion and one pixel. With a width of 400, a zoom of 1 and
// a proportion of 20 pixels, that is 200 - 11 = 189. The lower bound of 1 keeps a tiny view from
// producing a zero or negative length.
float PlaneComponent::getPainterMetre() const noexcept
{
    const float u = (float) (getWidth() / 2) * transform.zoom - (float) (proportionOfWidth (transform.globalProportion) / 2 + 1);
    return std::max (u, 1.0f);
}

// Integer version of getPainterMetre, which truncates the zoomed half width before subtracting.
// With a width of 402, a zoom of 0.5 and a proportion of 20 pixels it gives 100 - 11 = 89, where
// the float version gives 89.5.
int PlaneComponent::getPainterMetreInt() const noexcept
{
    const int hw = getWidth() / 2;
    const int u = (int) ((float) hw * transform.zoom) - proportionOfWidth (transform.globalProportion) / 2 - 1;
    return std::max (u, 1);
}

void PlaneComponent::resized()
{
    PlaneBase::resized();
    // Drops the old image first, so a view without area is left with an invalid cache, which paint
    // answers by drawing directly.
    backgroundCache = juce::Image();
    if (getWidth() >= 1 && getHeight() >= 1)
        backgroundCache = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
    markDirty();
}

// Draws the static layers, from the cache where possible, and then the dynamic ones on top. The
// cached image is refilled only when needsRedraw is set, so a change to anything drawn in
// drawStaticLayers has to mark the view dirty to become visible.
void PlaneComponent::paint (juce::Graphics& g)
{
    beginFrameTiming();
    // Has to come before any layer, since their coordinates depend on the zoom.
    if (autoZoom)
        adjustZoom (false);
    if (! showViewer)
    {
        drawBackground (g);
        // This early exit must close the timing too, to match the beginFrameTiming above.
        endFrameTiming();
        return;
    }
    // A background that is not practically opaque, or a missing cache, means the static layers are
    // drawn afresh on every paint. This path neither reads nor resets needsRedraw.
    if (backgroundColour.getFloatAlpha() < 0.99f || ! backgroundCache.isValid())
    {
        drawStaticLayers (g);
    }
    else
    {
        if (needsRedraw)
        {
            // The image still holds the previous render, and translucent layers such as the grid
            // would otherwise build up on top of it.
            backgroundCache.clear (backgroundCache.getBounds());
            juce::Graphics cacheGraphics (backgroundCache);
            // True just while the layers go into the image, and false when they are drawn directly
            // to the screen.
            paintingCache = true;
            drawStaticLayers (cacheGraphics);
            paintingCache = false;
            needsRedraw = false;
            ++cacheRenders;
        }
        // The current opacity also applies to images, so it is set to full before the cache is
        // copied.
        g.setOpacity (1.0f);
        g.drawImageAt (backgroundCache, 0, 0);
    }
    drawDynamicLayers (g);
    endFrameTiming();
}

// Draws from back to front, so the order of the calls decides what covers what: the grid lies over
// the background image, and the speakers over their hull and triangulation. The layers tested with
// top are skipped in the other view.
void PlaneComponent::drawStaticLayers (juce::Graphics& g)
{
    const bool top = settings.topView;
    drawBackground (g);
    if (top && backgroundImage.visible)
        drawBackgroundImage (g);
    drawGrid (g);
    drawAngularDivisions (g);
    drawAxes (g);
    drawLegend (g);
    if (settings.showAreas && top)
        drawAreas (g);
    if (showAnchors)
        drawAnchors (g);
    if (shoebox.showShoebox && top)
        drawShoebox (g);
    if (settings.showSpeakersProjection)
        drawSpeakerProjections (g);
    if (triangulationVisible && top)
        drawTriangulation (g);
    if (hullVisible && top)
        drawHull (g);
    if (settings.showSpeakersRadius)
        drawSpeakersRadius (g);
    if (settings.showSpeakers)
        for (int i = 0; i < getNumSpeakers(); ++i)
            drawSpeaker (g, *speakers[(size_t) i], i == selectedSpeaker);
    // A listener that can be edited is left out here, so that moving it does not depend on
    // refilling the cache.
    if (! listener.editable)
        drawListener (g);
}

//==============================================================================
void PlaneComponent::drawBackground (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    g.setColour (juce::Colour (0xff494949));
    g.drawRect (getLocalBounds(), 1);
}

// Places the image relative to the centre of the view, in units of the painter metre. Nothing is
// drawn until a valid image is loaded.
void PlaneComponent::drawBackgroundImage (juce::Graphics& g)
{
    const Plane::BackgroundImage& b = backgroundImage;
    if (! b.image.isValid())
        return;
    const int hw = getWidth() / 2;
    const int S = getPainterMetreInt();
    const float k = 2.0f * (float) S * b.scaleFactor;
    // The offset is counted in half sizes of the image and a positive one moves it left. With hw =
    // 200, S = 100 and scaledWidth = 0.5, an xOffset of 0 gives 200 - 50 = 150, and an xOffset of
    // 1 gives 200 - 100 = 100.
    const float tx = (float) (hw - (int) ((b.xOffset + 1.0f) * (float) S * (float) b.scaledWidth));
    const float ty = (float) (hw - (int) ((b.yOffset + 1.0f) * (float) S * (float) b.scaledHeight));
    static const juce::Graphics::ResamplingQuality qualities[] = { juce::Graphics::lowResamplingQuality,
                                                                   juce::Graphics::mediumResamplingQuality,
                                                                   juce::Graphics::highResamplingQuality };
    // The clamp keeps the table index between 0 and 2 whatever quality is stored.
    g.setImageResamplingQuality (qualities[std::clamp (b.quality, 0, 2)]);
    g.setOpacity (b.opacity);
    // The order matters: the image is rotated about its own top-left corner, then scaled, and only
    // then moved, so the translation stays in screen pixels.
    g.drawImageTransformed (b.image, juce::AffineTransform::rotation (b.angle).scaled (k).translated (tx, ty));
    // The following layers share this graphics context, so the image's opacity must not leak into
    // them.
    g.setOpacity (1.0f);
}

// Draws circles or squares around the origin according to the mode, and nothing for any other
// mode. Line i lies at i * spacing * u from the centre: with a spacing of 0.25 and u = 200, the
// first lies at 50 pixels and the second at 100.
void PlaneComponent::drawGrid (juce::Graphics& g)
{
    const juce::Point<float> o = transform.toScreen (olv::Point3(), settings.topView);
    // Cuts the centre to whole pixels, as drawAxes does, so that the grid and the axes share the
    // same centre.
    const juce::Point<float> m ((float) (int) o.x, (float) (int) o.y);
    const float u = getPainterMetre();
    if (grid.mode == Plane::gridCircular)
    {
        g.setColour (juce::Colour (0x3d808080));
        g.fillEllipse (m.x - u, m.y - u, 2.0f * u, 2.0f * u);
        g.setColour (grid.colour.withAlpha (0.5f));
        for (int i = 1; i <= grid.numLines; ++i)
        {
            const float r = (float) i * grid.spacing * u;
            if (grid.dashed)
            {
                juce::Path circle;
                circle.addEllipse (m.x - r, m.y - r, 2.0f * r, 2.0f * r);
                juce::Path dashedCircle;
                const float dashes[] = { 5.0f, 5.0f };
                // drawEllipse has no dashed form, so the dashes are turned into an outline path,
                // which is then filled.
                juce::PathStrokeType (1.0f).createDashedStroke (dashedCircle, circle, dashes, 2);
                g.fillPath (dashedCircle);
            }
            else
            {
                g.drawEllipse (m.x - r, m.y - r, 2.0f * r, 2.0f * r, 1.0f);
            }
        }
    }
    else if (grid.mode == Plane::gridSquare)
    {
        g.setColour (grid.colour.withAlpha (0.5f));
        // Half the side of the outermost square. Every line gets this length, so the lines end at
        // the edge of the grid.
        const float L = (float) grid.numLines * grid.spacing * u;
        for (int i = 1; i <= grid.numLines; ++i)
        {
            const float d = (float) i * grid.spacing * u;
            strokeLine (g, { m.x - L, m.y - d, m.x + L, m.y - d }, 1.0f, grid.dashed);
            strokeLine (g, { m.x - L, m.y + d, m.x + L, m.y + d }, 1.0f, grid.dashed);
            strokeLine (g, { m.x - d, m.y - L, m.x - d, m.y + L }, 1.0f, grid.dashed);
            strokeLine (g, { m.x + d, m.y - L, m.x + d, m.y + L }, 1.0f, grid.dashed);
        }
    }
}

// Draws spokes from the origin at equal angles; four divisions give 0, 90, 180 and 270 degrees.
// The early return also protects the division by the number of divisions.
void PlaneComponent::drawAngularDivisions (juce::Graphics& g)
{
    if (! grid.showAngularDivisions || grid.numAngularDivisions <= 0)
        return;
    g.setColour (grid.colour.withAlpha (0.5f));
    const juce::Point<float> o = transform.toScreen (olv::Point3(), settings.topView);
    // Scene units, not pixels, as toScreen does the scaling. A grid without lines still gets
    // spokes of length 1.
    const float length = (float) std::max (1, grid.numLines);
    for (int i = 0; i < grid.numAngularDivisions; ++i)
    {
        const float a = (float) i * 2.0f * juce::MathConstants<float>::pi / (float) grid.numAngularDivisions;
        const olv::Point3 end (length * std::cos (a), settings.topView ? length * std::sin (a) : 0.0f, 0.0f);
        strokeLine (g, { o, transform.toScreen (end, settings.topView) }, 1.0f, grid.dashed);
    }
}

// The origin dot, the two lines and the four labels have separate switches, so each can appear
// without the others. The upper and lower labels change with the view, while left and right stay.
void PlaneComponent::drawAxes (juce::Graphics& g)
{
    const juce::Point<float> o = transform.toScreen (olv::Point3(), settings.topView);
    if (axis.originVisible)
    {
        const float d = (float) transform.smallSize;
        g.setColour (axis.colour.withAlpha (0.5f));
        g.fillEllipse (o.x - d / 2, o.y - d / 2, d, d);
        g.setColour (axis.colour);
        g.drawEllipse (o.x - d / 2, o.y - d / 2, d, d, 1.0f);
    }
    if (axis.visible)
    {
        g.setColour (axis.colour);
        const float x = (float) (int) o.x;
        const float y = (float) (int) o.y;
        g.drawLine (x, 0.0f, x, (float) getHeight(), 2.0f);
        g.drawLine (0.0f, y, (float) getWidth(), y, 2.0f);
    }
    if (axis.labelVisible)
    {
        g.setColour (axis.colour);
        const juce::Rectangle<int> r (2, 2, getWidth() - 2, getHeight() - 2);
        const bool top = settings.topView;
        g.drawText (top ? "front" : "top", r, juce::Justification::centredTop);
        g.drawText (top ? "back" : "down", r, juce::Justification::centredBottom);
        g.drawText ("left", r, juce::Justification::centredLeft);
        g.drawText ("right", r, juce::Justification::centredRight);
    }
}

// Draws a scale bar with the distance it stands for.
void PlaneComponent::drawLegend (juce::Graphics& g)
{
    if (! legend.visible)
        return;
    const float W = (float) getWidth();
    const float H = (float) getHeight();
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    // Two arrows leave the same point in opposite directions and together form one bar with a head
    // at each end, 0.2 * W long.
    g.drawArrow ({ 0.85f * W, 0.97f * H, 0.95f * W, 0.97f * H }, 2.0f, 5.0f, 5.0f);
    g.drawArrow ({ 0.85f * W, 0.97f * H, 0.75f * W, 0.97f * H }, 2.0f, 5.0f, 5.0f);
    g.setFont (createFont (16.0f));
    const float side = 6.0f * (float) transform.elementSize;
    // The bar's pixels divided by the pixels per metre: with W = 400 and a scale of 100, 80 pixels
    // are labelled "0.80 m". The 0.2 must match the length of the two arrows.
    g.drawText (juce::String (0.2f * W / transform.scale[1], 2) + " m",
                juce::Rectangle<float> (side, side).withCentre ({ 0.85f * W, 0.97f * H - 8.0f }),
                juce::Justification::centred);
}

// Uses outlines and label positions already stored in screen coordinates, so they must have been
// updated for the current zoom and size beforehand. Hidden areas and empty outlines are skipped.
void PlaneComponent::drawAreas (juce::Graphics& g)
{
    const float textHeight = std::clamp ((float) transform.elementSize / 2.0f, 12.0f, 20.0f);
    for (const Plane::Area* area : areas)
    {
        if (! area->visible || area->screenOutline.isEmpty())
            continue;
        g.setColour (area->colour);
        g.fillPath (area->screenOutline);
        const juce::Colour dark = area->colour.darker (0.4f);
        g.setColour (dark);
        g.strokePath (area->screenOutline, createRoundedStroke (2.0f));
        if (area->name.isNotEmpty())
        {
            g.setFont (createFont (textHeight));
            const float side = 6.0f * (float) transform.elementSize;
            g.drawText (area->name, juce::Rectangle<float> (side, side).withCentre ({ area->screenPosition[0], area->screenPosition[1] }),
                        juce::Justification::centred);
        }
    }
}

void PlaneComponent::drawAnchors (juce::Graphics& g)
{
    // Half the length of a cross. The clamp acts on the full size, so after halving it lies
    // between 5 and 500 pixels.
    const float c = (float) std::clamp ((int) ((float) proportionOfWidth (transform.globalProportion) * transform.zoom), 10, 1000) / 2.0f;
    g.setColour (juce::Colours::black);
    for (const Plane::Anchor* a : anchors)
    {
        const float sx = a->screenPosition[0];
        const float sy = a->screenPosition[1];
        g.drawLine ((float) (int) sx, sy - c, (float) (int) sx, sy + c, 1.0f);
        g.drawLine (sx - c, (float) (int) sy, sx + c, (float) (int) sy, 1.0f);
        if (showAnchorsLabel)
        {
            g.setFont (createFont (std::clamp (c, 10.0f, 20.0f)));
            const int side = 3 * (int) c;
            // The box starts at the anchor and the text is centred in it, so the name appears to
            // the lower right of the cross: with c = 20 the box is 60 pixels wide and the text is
            // centred 30 pixels away in each direction.
            g.drawText (a->name, (int) sx, (int) sy, side, side, juce::Justification::centred, true);
        }
    }
}

void PlaneComponent::drawShoebox (juce::Graphics& g)
{
    // The rectangle spanning the first corner and the opposite one, whatever
    // their order on the screen.
    const juce::Point<float> a = transform.toScreen (shoebox.corners[0], true);
    const juce::Point<float> b = transform.toScreen (*olv::getShoeboxOppositeCorner (shoebox.corners), true);
    g.setColour (juce::Colours::black);
    g.drawRect (juce::Rectangle<float> (a, b), 1.0f);
}

// Draws the speakers projected onto the sphere of speakersRadius as grey icons. The projections
// and delays are computed together, here and only when marked dirty, so this code sends new delays
// only while this layer is being drawn.
void PlaneComponent::drawSpeakerProjections (juce::Graphics& g)
{
    if (projectionsDirty)
    {
        olv::projectOntoSphere (getSpeakersPositions(), speakersRadius, speakerProjections, speakerDelays);
        // Cleared before the listeners run, so the flag already matches the data they are given.
        projectionsDirty = false;
        notifyListeners ([this] (PlaneListener& l) { l.speakerDelaysChanged (speakerDelays); });
    }
    // The second bound covers a projection list shorter than the list of speakers.
    for (size_t i = 0; i < speakers.size() && i < speakerProjections.size(); ++i)
    {
        const Plane::Speaker& s = *speakers[i];
        if (! s.visible)
            continue;
        const int size = iconSize (s.proportion);
        const juce::Point<float> p = transform.toScreen (speakerProjections[i], settings.topView);
        const auto square = juce::Rectangle<float> ((float) size, (float) size).withCentre (p);
        if (greySpeakerIcon != nullptr)
            greySpeakerIcon->drawWithin (g, square, juce::RectanglePlacement::centred, 1.0f);
        if (s.nameVisible)
        {
            g.setColour (juce::Colours::white);
            g.setFont (juce::Font (std::clamp ((float) size / 2.0f, 12.0f, 20.0f), juce::Font::bold));
            g.drawText (s.name, square.withSizeKeepingCentre (6.0f * (float) size, 6.0f * (float) size),
                        juce::Justification::centred);
        }
    }
}

// Keeps the triangles as a finished path in screen coordinates, so triangulationDirty must be set
// when the zoom or the size changes, not only when a speaker moves.
void PlaneComponent::drawTriangulation (juce::Graphics& g)
{
    if (triangulationDirty)
    {
        triangulationPath.clear();
        // Fewer than three points form no triangle; the path then stays empty and the stroke below
        // draws nothing.
        if (getNumSpeakers() >= 3)
        {
            triangulation.triangulate (getSpeakersPositions());
            for (int t = 0; t < triangulation.getNumTriangles(); ++t)
            {
                olv::Point3 a, b, c;
                triangulation.getTriangle (t, a, b, c);
                triangulationPath.addTriangle (transform.toScreen (a, true), transform.toScreen (b, true),
                                               transform.toScreen (c, true));
            }
        }
        triangulationDirty = false;
    }
    g.setColour (triangulationColour);
    g.strokePath (triangulationPath, createRoundedStroke (2.0f));
}

// Unlike the triangulation, this caches the hull in scene coordinates and rebuilds the path on
// each call, so a zoom change needs no new hull. Fewer than three points enclose no area and are
// not drawn.
void PlaneComponent::drawHull (juce::Graphics& g)
{
    if (hullDirty)
    {
        hullPoints = olv::ConvexHull2D::computeHull (getSpeakersPositions());
        hullDirty = false;
    }
    if (hullPoints.size() < 3)
        return;
    hullPath.clear();
    for (size_t i = 0; i < hullPoints.size(); ++i)
    {
        const juce::Point<float> p = transform.toScreen (hullPoints[i], true);
        if (i == 0)
            hullPath.startNewSubPath (p);
        else
            hullPath.lineTo (p);
    }
    hullPath.closeSubPath();
    g.setColour (hullColour);
    g.strokePath (hullPath, juce::PathStrokeType (2.0f));
}

void PlaneComponent::drawSpeakersRadius (juce::Graphics& g)
{
    const juce::Point<float> o = transform.toScreen (olv::Point3(), settings.topView);
    // The scale converts scene units to pixels: a radius of 1.5 at a scale of 100 gives a circle
    // 300 pixels wide.
    const float diameter = 2.0f * speakersRadius * transform.scale[1];
    g.setColour (juce::Colours::black);
    g.drawEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (o), 1.0f);
}
} // namespace kelo
