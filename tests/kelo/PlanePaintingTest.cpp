// Painting of the plane view: pixels at positions derived from the transform.
#include "PlaneTestSupport.h"

#include "support/Harness.h"

#include <gtest/gtest.h>

#include <cmath>

using kelo::PlaneComponent;
using kelotest::argbAt;
using kelotest::render;

namespace
{
// Colours are packed as alpha, red, green, blue, eight bits each from the top.
int red (uint32_t argb) { return (int) ((argb >> 16) & 0xff); }
int green (uint32_t argb) { return (int) ((argb >> 8) & 0xff); }
int blue (uint32_t argb) { return (int) (argb & 0xff); }
// Ranges from 0 to 765; the brightness margins in these tests are on that scale, not on 0 to 255.
int brightness (uint32_t argb) { return red (argb) + green (argb) + blue (argb); }

// Uses the component's own transform and current view, so expected positions follow a change of
// layout. The casts drop the fraction, so a result can be off by part of a pixel.
juce::Point<int> pixelOf (const PlaneComponent& p, olv::Point3 m)
{
    const auto s = p.getTransform().toScreen (m, p.getLiveSettings().topView);
    return { (int) s.x, (int) s.y };
}

// Only the size of the first image is consulted, so both must have the same dimensions.
bool sameImages (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (argbAt (a, x, y) != argbAt (b, x, y))
                return false;
    return true;
}
} // namespace

TEST (PlanePainting, BackgroundFrameAxesAndGridCircle)
{
    PlaneComponent p (0, 0, 400);
    const juce::Image image = render (p);
    EXPECT_EQ (argbAt (image, 0, 0), 0xff494949u);
    EXPECT_EQ (argbAt (image, 399, 250), 0xff494949u);
    EXPECT_EQ (argbAt (image, 10, 10), 0xffb5b5b5u);
    // The axes through the screen origin, white, 2 pixels wide.
    const auto o = pixelOf (p, {});
    EXPECT_EQ (argbAt (image, o.x, 100), 0xffffffffu);
    EXPECT_EQ (argbAt (image, 100, o.y), 0xffffffffu);
    // The first grid circle, one metre from the origin, is lighter than the
    // shaded disc inside it and the background outside.
    const float u = p.getTransform().scale[0];
    // About 34 degrees, clear of both axes.
    const float a = 0.6f;
    // Screen y grows downwards, so the sine is subtracted.
    auto at = [&] (float r) { return argbAt (image, (int) std::lround (o.x + r * std::cos (a)), (int) std::lround (o.y - r * std::sin (a))); };
    int brightest = 0;
    // The circle's edge falls between whole pixels, so the brightest sample within one pixel
    // either side stands for the line.
    for (float r = u - 1.0f; r <= u + 1.0f; r += 0.5f)
        brightest = std::max (brightest, brightness (at (r)));
    EXPECT_GT (brightest, brightness (at (u - 5.0f)) + 30);
    EXPECT_GT (brightest, brightness (at (u + 5.0f)) + 30);
    EXPECT_LT (brightness (at (u - 5.0f)), brightness (at (u + 5.0f))); // the disc is shaded
}

TEST (PlanePainting, HiddenViewerLeavesBackgroundAndFrame)
{
    PlaneComponent p (4, 4, 400);
    p.setShowViewer (false);
    const juce::Image image = render (p);
    EXPECT_EQ (argbAt (image, 0, 0), 0xff494949u);
    // Samples a lattice inside the one-pixel frame. The step of 7 keeps it quick, and the
    // assertion stops at the first bad pixel instead of reporting thousands.
    for (int y = 1; y < 399; y += 7)
        for (int x = 1; x < 399; x += 7)
            ASSERT_EQ (argbAt (image, x, y), 0xffb5b5b5u) << x << "," << y;
}

TEST (PlanePainting, SourceIconsAndMeters)
{
    PlaneComponent p (1, 0, 400);
    p.setSourcePosition (0, -0.5f, 0.5f, 0.0f, false);
    p.setSourceLabelVisible (0, false);
    p.setShowSourcesLevels (true);
    p.setShowAperture (false); // the wedge would cover the meter
    const auto c = pixelOf (p, { -0.5f, 0.5f, 0.0f });
    // Icon side in pixels for a proportion of 0.07 in a 400-pixel view.
    const int s = p.getTransform().sizeFor (0.07f, 400);
    // Samples the meter four pixels right of the icon's edge; dy counts from the icon's centre and
    // is positive downwards.
    const auto meterAt = [&] (const juce::Image& image, int dy) { return argbAt (image, c.x + s / 2 + 4, c.y + dy); };
    p.setSourceLevel (0, 6.0f);
    juce::Image image = render (p);
    int greenPixels = 0;
    for (int y = c.y - s / 2; y < c.y + s / 2; ++y)
        for (int x = c.x - s / 2; x < c.x + s / 2; ++x)
        {
            const uint32_t v = argbAt (image, x, y);
            // Counts pixels near the default green. The threshold below is an eighth of the
            // square, since the icon need not fill it.
            greenPixels += green (v) > 200 && red (v) < 160 && blue (v) < 80 ? 1 : 0;
        }
    EXPECT_GT (greenPixels, s * s / 8);
    // +6 dB: colour from the bottom (green) to the top (red).
    EXPECT_GT (green (meterAt (image, s / 2 - 2)), 200);
    EXPECT_GT (red (meterAt (image, -s / 2 + 2)), 200);
    // The lowest level leaves the meter dark at both ends, which shows that the bright samples
    // above came from the level and not from the meter's outline.
    p.setSourceLevel (0, -60.0f);
    image = render (p);
    EXPECT_LT (brightness (meterAt (image, s / 2 - 2)), 150);
    EXPECT_LT (brightness (meterAt (image, -s / 2 + 2)), 150);
}

// Compares three renderings that differ only in selection: the disc must appear with one selected
// source and vanish again with two.
TEST (PlanePainting, RadiusDiscOnlyWithOneSelection)
{
    PlaneComponent p (2, 0, 400);
    p.setShowRadius (true);
    p.setSourcesRadius (0.5f);
    const juce::Image none = render (p);
    p.setSourceSelected (0, true, false);
    const juce::Image one = render (p);
    p.setSourceSelected (1, true, false);
    const juce::Image two = render (p);
    const auto o = pixelOf (p, {});
    // 200 - 20 - 1 = 179 pixels per metre, so the half-metre disc has a radius of 89.5. This
    // repeats the painter's arithmetic and has to change along with it.
    const float r = 0.5f * (float) (int) (200 * 1.0f - 20 - 1); // the painter's metre in whole pixels
    const float a = 3.9f; // down-left, away from the axes and the sources
    auto at = [&] (const juce::Image& image, float d) {
        return argbAt (image, (int) std::lround (o.x + d * std::cos (a)), (int) std::lround (o.y - d * std::sin (a)));
    };
    // The background is a neutral grey, so a surplus of blue over red marks the disc. Two pixels
    // inside and two outside the rim pin down its radius.
    EXPECT_GT (blue (at (one, r - 2)), red (at (one, r - 2)) + 30);
    EXPECT_EQ (at (one, r + 2), at (none, r + 2));
    EXPECT_NE (at (one, r - 2), at (none, r - 2));
    EXPECT_EQ (at (two, r - 2), at (none, r - 2));
}

TEST (PlanePainting, FrontViewExcludesTopViewLayers)
{
    // Builds one of four variants: with or without the extra layers, seen from the front or from
    // the top.
    auto build = [] (bool layers, bool front) {
        auto p = std::make_unique<PlaneComponent> (2, 4, 400);
        if (front)
            p->setViewpoint ("front");
        if (layers)
        {
            // The area has to exist before points can be given to index 0.
            p->setNumAreas (1);
            olv::Point3Array square (4);
            square[0] = { -1, -1, 0 };
            square[1] = { 1, -1, 0 };
            square[2] = { 1, 1, 0 };
            square[3] = { -1, 1, 0 };
            p->setAreaPoints (0, square);
            p->setShowAreas (true);
            p->setShowShoebox (true);
            p->setShowSpeakersHull (true);
            p->setShowSpeakersTriangulation (true);
        }
        else
        {
            // The aperture wedges go off in the plain variant, so they count among the layers that
            // the front view must leave out.
            p->setShowAperture (false);
        }
        return render (*p);
    };
    EXPECT_TRUE (sameImages (build (true, true), build (false, true)));
    // The counterpart from above: the same settings do change the picture there, so the equality
    // in the front view is not due to layers that draw nothing.
    EXPECT_FALSE (sameImages (build (true, false), build (false, false)));
}

TEST (PlanePainting, ShoeboxEdgesInEveryCornerOrder)
{
    const olv::Point3 tl (-0.5f, 0.5f, 0), tr (0.8f, 0.5f, 0), bl (-0.5f, -0.3f, 0), br (0.8f, -0.3f, 0);
    // The four ways to name a rectangle by two opposite corners. The edges must come out the same
    // whichever corner is given first.
    const std::pair<olv::Point3, olv::Point3> orders[] = { { tl, br }, { br, tl }, { bl, tr }, { tr, bl } };
    for (const auto& [a, b] : orders)
    {
        PlaneComponent p (0, 0, 400);
        p.setGridMode (0);
        p.setShowShoebox (true);
        p.setShoeboxCorners (a, b);
        const juce::Image image = render (p);
        const auto t = pixelOf (p, tl);
        const auto q = pixelOf (p, br);
        // Both offsets keep the samples away from the corners, so each probe meets a single edge.
        const int midY = (t.y + q.y) / 2 + 15;
        const int midX = (t.x + q.x) / 2 - 40;
        // A 1-pixel edge at a fractional position darkens one of the pixels beside it.
        auto darkest = [&] (int x, int y, bool vertical) {
            // Reads only the red channel, which is enough to tell a dark line from the grey 0xb5
            // background.
            int least = 255;
            for (int k = -1; k <= 1; ++k)
                least = std::min (least, red (vertical ? argbAt (image, x + k, y) : argbAt (image, x, y + k)));
            return least;
        };
        EXPECT_LT (darkest (t.x, midY, true), 100) << a.x << "," << a.y; // left edge
        EXPECT_LT (darkest (q.x, midY, true), 100) << a.x << "," << a.y; // right edge
        EXPECT_LT (darkest (midX, t.y, false), 100) << a.x << "," << a.y; // top edge
        EXPECT_LT (darkest (midX, q.y, false), 100) << a.x << "," << a.y; // bottom edge
        // Six pixels outside the box the background must be untouched, so nothing spills beyond
        // the edges.
        EXPECT_EQ (argbAt (image, t.x - 6, midY), 0xffb5b5b5u);
        EXPECT_EQ (argbAt (image, q.x + 6, midY), 0xffb5b5b5u);
    }
}

// Follows the cache counter through clean repaints, changes to dynamic layers, a change to a
// cached layer, and a translucent background. Steps build on each other, so their order matters.
TEST (PlanePainting, CacheRebuiltOnlyWhenDirty)
{
    PlaneComponent p (4, 4, 400);
    render (p);
    const int first = p.getCacheRenderCount();
    EXPECT_EQ (first, 1);
    render (p);
    p.setSourcePosition (0, 0.3f, 0.3f, 0, true); // a source is a dynamic layer
    p.setSourceLevel (1, 0.0f);
    render (p);
    EXPECT_EQ (p.getCacheRenderCount(), first);
    // The grid belongs to the cached picture, so its new colour costs exactly one rebuild, made at
    // the next render.
    p.setGridColour (juce::Colours::red, false);
    render (p);
    EXPECT_EQ (p.getCacheRenderCount(), first + 1);
    // A background that is not opaque bypasses the cache.
    p.setBackgroundColour (juce::Colour (0x80b5b5b5));
    render (p);
    // Alpha 0x80 is translucent. Two renders leave the counter alone, so neither one filled the
    // cache.
    render (p);
    EXPECT_EQ (p.getCacheRenderCount(), first + 1);
}

TEST (PlanePainting, ProjectionDelays)
{
    PlaneComponent p (0, 3, 400);
    olv::Point3Array positions (3);
    positions[0] = { 1, 0, 0 };
    positions[1] = { 0, 2, 0 };
    positions[2] = { 0, 0, 3 };
    p.setSpeakersPositions (positions, false);
    kelotest::RecordingPlaneListener r;
    p.addListener (&r);
    p.setShowSpeakersProjection (true);
    render (p);
    ASSERT_EQ (r.count ("speakerDelaysChanged"), 1);
    const float expected[] = { 2000.0f / 343.2f, 1000.0f / 343.2f, 0.0f };
    // Must stop the test on failure because the loop indexes three values. It also shows that one
    // notification carries the delays of the whole set.
    ASSERT_EQ (r.values.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (r.values[(size_t) i], expected[i], 1e-4f);
    // The radius is the distance of the farthest loudspeaker, the same reference the delays use.
    EXPECT_FLOAT_EQ (p.getSpeakersRadius(), 3.0f);
    render (p); // not dirty: no second notification
    EXPECT_EQ (r.count ("speakerDelaysChanged"), 1);
    p.removeListener (&r);
}

TEST (PlanePainting, CoordinatesTexts)
{
    PlaneComponent p (0, 0, 400);
    // One decimal per coordinate, rounded: 1.26 gives 1.3 and 0.04 gives 0.0.
    EXPECT_EQ (p.getCoordinatesText ({ 1.26f, -2.0f, 0.04f }), "(1.3,-2.0,0.0)");
    // Under this constraint the text shrinks to the azimuth in whole degrees, clockwise from the y
    // axis.
    p.setCircularConstraint (true);
    EXPECT_EQ (p.getCoordinatesText ({ 0, 1, 0 }), "0");
    EXPECT_EQ (p.getCoordinatesText ({ 1, 0, 0 }), "90");
}

// The fixed margin taken off the half width weighs most in small views, and zoom zero is the
// extreme case. The metre must still be at least one pixel.
TEST (PlanePainting, SmallViewsKeepAPositiveMetre)
{
    for (int size : { 100, 160, 200 })
    {
        PlaneComponent p (2, 2, size);
        p.setZoom (0.0f, true);
        EXPECT_GE (p.getPainterMetre(), 1.0f) << size;
        p.setShowRadius (true);
        // Exactly one selected source makes the radius disc appear, so the render below uses the
        // metre at its smallest.
        p.setSourceSelected (0, true, false);
        const juce::Image image = render (p);
        EXPECT_EQ (argbAt (image, 0, 0), 0xff494949u) << size;
    }
}
