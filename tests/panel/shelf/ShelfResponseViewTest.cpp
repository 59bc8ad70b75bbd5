// The response view: pixels of its painting at the editor's size, picking,
// dragging and the wheel with synthesized events, and the block it keeps.
#include "gui/panel/shelf/HLShelfFrequencyResponseComponent.h"
#include "tests/kelo/support/Harness.h"
#include "tests/panel/shelf/ShelfTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

using kelo::HLShelfFrequencyResponseComponent;
using namespace shelftest;

namespace
{
constexpr int kW = 192, kH = 150;

/** x of a frequency and y of a gain at 192 x 150, written from the axes
    (log 20 Hz..20 kHz, -30..+30 dB), not from the view. */
double xOf (double f) { return kW * (std::log10 (f) - std::log10 (20.0)) / 3.0; }
double yOf (double g) { return kH - kH * (g + 30.0) / 60.0; }

/** A column at least 3 pixels from every frequency line and right of the gain labels. */
std::vector<int> clearColumns()
{
    std::vector<int> out;
    for (int x = 26; x < kW - 3; ++x)
    {
        bool clear = true;
        for (double b : { 10.0, 100.0, 1000.0, 10000.0 })
            for (int m = 1; m <= 10; ++m)
                if (m * b > 20.0 && m * b <= 20000.0 && std::abs (x + 0.5 - xOf (m * b)) < 3.0)
                    clear = false;
        if (clear)
            out.push_back (x);
    }
    return out;
}

struct ShelfResponseView : ::testing::Test
{
    ShelfResponseView()
    {
        view.setSize (kW, kH);
        view.getListeners().push_back (&recorder);
    }
    void overView (bool isOver) { view.setPointerOverProbe ([isOver] { return isOver; }); }
    void down (int x, int y) { view.mouseDown (kelotest::makeMouseEvent (view, (float) x, (float) y, juce::ModifierKeys::leftButtonModifier)); }
    void drag (int x, int y) { view.mouseDrag (kelotest::makeMouseEvent (view, (float) x, (float) y, juce::ModifierKeys::leftButtonModifier, 1, true)); }
    void wheel (float dy)
    {
        juce::MouseWheelDetails d {};
        d.deltaY = dy;
        view.mouseWheelMove (kelotest::makeMouseEvent (view, 50, 50, {}), d);
    }

    HLShelfFrequencyResponseComponent view { "direct" };
    RecordingListener recorder;
};
} // namespace

TEST_F (ShelfResponseView, DefaultCurveIsFlatOnTheMiddleRow)
{
    overView (false);
    const auto image = kelotest::render (view);
    const auto columns = clearColumns();
    ASSERT_GT (columns.size(), 20u);
    // row 75 (below the frequency labels, rows 63 to 74): background, half of
    // the 0 dB line (alpha 0.6), the 2-pixel stroke over rows 74 and 75, then
    // the fill from y 75 down over the stroke
    const uint32_t stroked = over (over (kBackground, kGrey, 0.3), kStroke, kCurveAlpha);
    const uint32_t row75 = over (stroked, kFill, kCurveAlpha);
    const uint32_t below = over (kBackground, kFill, kCurveAlpha);
    for (int x : columns)
    {
        EXPECT_TRUE (near (kelotest::argbAt (image, x, 75), row75)) << "x " << x;
        EXPECT_TRUE (near (kelotest::argbAt (image, x, 105), below)) << "x " << x;
        EXPECT_TRUE (near (kelotest::argbAt (image, x, 40), kBackground)) << "x " << x;
    }
    // nothing but the background in the top left corner (no handles while the mouse is away)
    EXPECT_TRUE (near (kelotest::argbAt (image, columns.front(), 3), kBackground));
}

TEST_F (ShelfResponseView, GridLinesStandAtTheirGainsAndFrequencies)
{
    overView (false);
    view.setParameters ({ -200.0f, 0, 0, 0, 250, 4000 }, false, false); // the curve sinks to the bottom edge
    const auto image = kelotest::render (view);
    const auto columns = clearColumns();
    // gains whose line covers one whole row (y(d) = n + 0.5); alpha 0.2
    for (int d : { 25, 15, 5, -5, -15, -25 })
    {
        const int row = (int) std::floor (yOf (d));
        for (int x : columns)
        {
            ASSERT_TRUE (near (kelotest::argbAt (image, x, row), over (kBackground, kGrey, 0.2))) << d << " dB, x " << x;
            ASSERT_TRUE (near (kelotest::argbAt (image, x, row + 2), kBackground)) << d << " dB, x " << x;
        }
    }
    // frequency lines: the column under x(f) is darker than the background, 3 px aside is not
    const int row = 45;
    for (double f : { 30.0, 70.0, 300.0, 700.0, 3000.0, 6000.0 })
    {
        const int x = (int) std::floor (xOf (f));
        EXPECT_LT (kelotest::argbAt (image, x, row) & 0xFF, 0xDBu - 12) << f << " Hz";
        EXPECT_TRUE (near (kelotest::argbAt (image, x - 3, row), kBackground)) << f << " Hz";
    }
}

TEST_F (ShelfResponseView, CurveBeyondTheRangeIsHeldToTheTopEdge)
{
    overView (false);
    view.setParameters ({ 0, 40.0f, 0, 0, 250, 4000 }, false, false);
    EXPECT_EQ (view.getParameters().Gl, 40.0f);              // stored as given
    EXPECT_EQ (view.getModel().getClippedParameters().Gl, 30.0f);
    EXPECT_LT (view.gainToY (view.getParameters().G0 + view.getParameters().Gl), 0.0f); // handle above the view
    const auto image = kelotest::render (view);
    if (const char* dir = std::getenv ("SHELF_VIEW_PNG_DIR"))
    {
        juce::File file (juce::String (dir) + "/shelf-gl40.png");
        juce::FileOutputStream out (file);
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    // at the low end the curve is near +30 dB: filled up to the top rows
    const uint32_t filled = over (kBackground, kFill, kCurveAlpha);
    EXPECT_TRUE (near (kelotest::argbAt (image, 5, 6), filled, 3));
    EXPECT_TRUE (near (kelotest::argbAt (image, 10, 6), filled, 3));
    // and at the high end it is back at 0 dB
    EXPECT_TRUE (near (kelotest::argbAt (image, 180, 40), kBackground));
}

TEST_F (ShelfResponseView, HandlesAndTheGainTextOnlyWhileTheMouseIsOver)
{
    view.setParameters ({ 0, -12, 0, 0, 250, 4000 }, false, false);
    overView (true);
    down (35, 105);                         // the low gain handle at (35.1, y(-12) = 105)
    EXPECT_EQ (view.getSelectedHandle(), 0);
    const auto shown = kelotest::render (view);
    overView (false);
    const auto hidden = kelotest::render (view);
    const auto dark = [] (const juce::Image& image, juce::Rectangle<int> area) {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += (kelotest::argbAt (image, x, y) & 0xFF) < 40 ? 1 : 0;
        return n;
    };
    // "-12.0 dB" in black in the 40 x 40 box around the handle (right of the gain labels)
    EXPECT_GT (dark (shown, { 21, 85, 34, 40 }), 10);
    EXPECT_EQ (dark (hidden, { 21, 85, 34, 40 }), 0);
    // the fl line (2 px, darkened colour) at x(250) = 70.2, row 40
    EXPECT_LT (kelotest::argbAt (shown, 70, 40) & 0xFF, kelotest::argbAt (hidden, 70, 40) & 0xFF);
    EXPECT_TRUE (near (kelotest::argbAt (hidden, 70, 40), kBackground));
    // no text for a frequency handle
    down (147, 20);
    overView (true);
    EXPECT_EQ (dark (kelotest::render (view), { 21, 85, 34, 40 }), 0);
}

TEST_F (ShelfResponseView, PickingFollowsItsOrder)
{
    struct Case { const char* name; olv::HLShelfParameters block; int x, y, handle; };
    const olv::HLShelfParameters d;
    // default handles: xl = x(250) = 70.2, xh = x(4000) = 147.3; gains at (35.1, 75), (108.7, 75), (169.6, 75); r = 5
    const Case cases[] = {
        { "low gain", d, 35, 75, 0 },
        { "low gain corner", d, 39, 79, 0 },
        { "low gain just out", d, 41, 75, -1 },
        { "middle gain", d, 109, 72, 1 },
        { "high gain", d, 170, 78, 2 },
        { "fl line at the top", d, 70, 3, 3 },
        { "fh line at the bottom", d, 147, 146, 4 },
        { "empty", d, 100, 20, -1 },
        { "middle gain beats fl", { 0, 0, 0, 0, 1000, 1100 }, 109, 75, 1 },
        { "low gain beats fl", { 0, 0, 0, 0, 25, 4000 }, 5, 75, 0 },
        { "fl above fh: middle still halfway", { 0, 0, 10, 0, 4000, 250 }, 109, 50, 1 },
        { "gains follow G0", { -12, 6, 0, 0, 250, 4000 }, 35, 90, 0 },
    };
    overView (false); // picking does not depend on the pointer; the drag step then does nothing
    for (const auto& c : cases)
    {
        view.setParameters (c.block, false, true);
        EXPECT_EQ (view.pickHandle (c.x, c.y), c.handle) << c.name;
        down (c.x, c.y);
        EXPECT_EQ (view.getSelectedHandle(), c.handle) << c.name;
        const auto cursor = c.handle < 0 ? juce::MouseCursor::NormalCursor
                          : c.handle < 3 ? juce::MouseCursor::UpDownResizeCursor
                                         : juce::MouseCursor::LeftRightResizeCursor;
        EXPECT_TRUE (view.getMouseCursor() == juce::MouseCursor (cursor)) << c.name;
    }
    view.mouseUp (kelotest::makeMouseEvent (view, 70, 3, {}));
    EXPECT_TRUE (view.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_TRUE (recorder.blocks.empty());
    EXPECT_EQ (view.getHandleRadius(), 5);
    view.setSize (200, 60);
    EXPECT_EQ (view.getHandleRadius(), 3); // round (0.05 x 60)
}

TEST_F (ShelfResponseView, ClickNotifiesWithoutMovementAndEachDragEventNotifies)
{
    overView (true);
    down (70, 20); // the fl line: fl moves to f(70)
    ASSERT_EQ (recorder.blocks.size(), 1u);
    EXPECT_NEAR (recorder.blocks[0].fl, std::pow (10.0, 3.0 * 70 / kW + std::log10 (20.0)), 0.01);

    recorder.blocks.clear();
    down (35, 75);              // low gain handle
    drag (35, 60);
    drag (35, 45);
    drag (35, -100);            // beyond the top: clamped to +30
    ASSERT_EQ (recorder.blocks.size(), 4u);
    EXPECT_NEAR (recorder.blocks[1].Gl, 6.0f, 1e-4);
    EXPECT_NEAR (recorder.blocks[2].Gl, 12.0f, 1e-4);
    EXPECT_EQ (recorder.blocks[3].Gl, 30.0f);

    // with G0 the band gain is the handle's height less G0
    view.setParameters ({ -10, 0, 0, 0, 250, 4000 }, false, false);
    recorder.blocks.clear();
    down (109, 100);            // y(G0 + Gm) = y(-10) = 100
    drag (109, 75);
    ASSERT_EQ (recorder.blocks.size(), 2u);
    EXPECT_NEAR (recorder.blocks[1].Gm, 10.0f, 1e-4);

    // disabled or away from the pointer: no drag step
    recorder.blocks.clear();
    view.setEnabled (false);
    drag (109, 50);
    view.setEnabled (true);
    overView (false);
    drag (109, 50);
    EXPECT_TRUE (recorder.blocks.empty());
}

TEST_F (ShelfResponseView, WheelSteps)
{
    overView (true);
    down (35, 75); // low gain, Gl = 0
    recorder.blocks.clear();
    wheel (0.5f);
    EXPECT_NEAR (view.getParameters().Gl, 4.5f, 1e-5); // 60 x 0.5 x 0.15
    wheel (-1.0f);
    EXPECT_NEAR (view.getParameters().Gl, -4.5f, 1e-5);
    wheel (10.0f);
    EXPECT_EQ (view.getParameters().Gl, 30.0f);
    wheel (-10.0f);
    EXPECT_EQ (view.getParameters().Gl, -30.0f);
    EXPECT_EQ (recorder.blocks.size(), 4u);

    view.setParameters ({}, false, false);
    down (147, 20); // fh line; fh becomes f(147)
    const float fh = view.getParameters().fh;
    wheel (1.0f);
    EXPECT_NEAR (view.getParameters().fh, 2.0f * fh, 1e-3);
    wheel (-0.5f);
    EXPECT_NEAR (view.getParameters().fh, std::sqrt (2.0f) * fh, 1e-3);
    wheel (20.0f);
    EXPECT_EQ (view.getParameters().fh, 20000.0f);
    wheel (-30.0f);
    EXPECT_EQ (view.getParameters().fh, 20.0f);

    // no handle (the pointer left the view): the block is unchanged, the listeners are still told
    view.mouseExit (kelotest::makeMouseEvent (view, 300, 300, {}));
    EXPECT_EQ (view.getSelectedHandle(), -1);
    const auto before = view.getParameters();
    recorder.blocks.clear();
    const int repaints = view.getRepaintCount();
    wheel (1.0f);
    ASSERT_EQ (recorder.blocks.size(), 1u);
    EXPECT_TRUE (recorder.blocks[0] == before);
    EXPECT_GT (view.getRepaintCount(), repaints);
}

TEST_F (ShelfResponseView, EqualForcedAndNonFiniteBlocks)
{
    const olv::HLShelfParameters block { 1, 2, 3, 4, 500, 6000 };
    view.setParameters (block, true, false);
    ASSERT_EQ (recorder.blocks.size(), 1u);

    struct Case { const char* name; olv::HLShelfParameters block; bool notify, force; int notifications, repaints; };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { "equal", block, true, false, 0, 0 },
        { "equal forced", block, true, true, 1, 1 },
        { "equal forced silent", block, false, true, 0, 1 },
        { "one field differs by one ulp", { 1, 2, 3, 4, 500, std::nextafter (6000.0f, 7000.0f) }, true, false, 1, 1 },
        { "NaN refused", { 1, 2, 3, 4, nan, 6000 }, true, true, 0, 0 },
        { "infinity refused", { -inf, 2, 3, 4, 500, 6000 }, true, true, 0, 0 },
    };
    for (const auto& c : cases)
    {
        const auto stored = view.getParameters();
        recorder.blocks.clear();
        const int repaints = view.getRepaintCount();
        view.setParameters (c.block, c.notify, c.force);
        EXPECT_EQ ((int) recorder.blocks.size(), c.notifications) << c.name;
        EXPECT_EQ (view.getRepaintCount() - repaints, c.repaints) << c.name;
        if (c.repaints == 0)
        {
            EXPECT_TRUE (view.getParameters() == stored) << c.name;
        }
    }
    EXPECT_EQ (view.getParameters().fh, std::nextafter (6000.0f, 7000.0f));
}

TEST_F (ShelfResponseView, ListenersInRegistrationOrderWithTheCountReread)
{
    std::vector<int> order;
    RecordingListener a, b, late;
    a.onChange = [&] { order.push_back (1); };
    b.onChange = [&] {
        order.push_back (2);
        if (view.getListeners().size() < 4)
            view.getListeners().push_back (&late); // joins the pass in progress
    };
    late.onChange = [&] { order.push_back (3); };
    view.getListeners().push_back (&a);
    view.getListeners().push_back (&b);
    view.setGm (-3.0f);
    EXPECT_EQ (order, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ (view.getParameters().Gm, -3.0f);

    view.notifyCloseRequested();
    EXPECT_EQ (recorder.closeRequests + a.closeRequests + b.closeRequests + late.closeRequests, 4);

    RecordingListener absent;
    EXPECT_FALSE (view.getListeners().removeValue (&absent));
    EXPECT_EQ (view.getListeners().size(), 4u);
    EXPECT_TRUE (view.getListeners().removeValue (&a));
    EXPECT_EQ (view.getListeners()[1], &b); // order kept
}

TEST_F (ShelfResponseView, SettersStoreUnclippedAndNotifyEachTime)
{
    view.setGl (45.0f);
    view.setGh (-45.0f);
    view.setFl (5.0f);
    view.setFh (30000.0f);
    EXPECT_EQ (recorder.blocks.size(), 4u);
    const auto& p = view.getParameters();
    EXPECT_EQ (p.Gl, 45.0f);
    EXPECT_EQ (p.Gh, -45.0f);
    EXPECT_EQ (p.fl, 5.0f);
    EXPECT_EQ (p.fh, 30000.0f);
    const auto& c = view.getModel().getClippedParameters();
    EXPECT_EQ (c.Gl, 30.0f);
    EXPECT_EQ (c.fl, 20.0f);
    EXPECT_EQ (c.fh, 20000.0f);
}

TEST_F (ShelfResponseView, CoordinatesInvertEachOther)
{
    EXPECT_FLOAT_EQ (view.frequencyToX (20.0f), 0.0f);
    EXPECT_FLOAT_EQ (view.frequencyToX (20000.0f), (float) kW);
    EXPECT_NEAR (view.frequencyToX (250.0f), xOf (250.0), 1e-4);
    EXPECT_FLOAT_EQ (view.gainToY (30.0f), 0.0f);
    EXPECT_FLOAT_EQ (view.gainToY (-30.0f), (float) kH);
    EXPECT_FLOAT_EQ (view.gainToY (0.0f), 75.0f);
    for (float x : { 0.0f, 33.0f, 150.0f })
        EXPECT_NEAR (view.frequencyToX (view.xToFrequency (x)), x, 1e-3);
    for (float y : { 0.0f, 40.0f, 150.0f })
        EXPECT_NEAR (view.gainToY (view.yToGain (y)), y, 1e-4);
}

TEST_F (ShelfResponseView, NarrowViewDrawsOnlyTheFirstPoint)
{
    view.setSize (2, kH);
    overView (true);
    const auto image = kelotest::render (view); // must not fail
    EXPECT_EQ (image.getWidth(), 2);
}
