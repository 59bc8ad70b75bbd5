// The panel's native window on a real display (label gui): found by its
// title, its geometry and options, hiding and showing, the panel's pixels,
// the close shortcut and the close box, and its destruction with the object.

#include "tests/externals/orvelverbcontrol/ControlPanelFixture.h"

#include "externals/orvelverbcontrol/MaxMspJuceWindowManager.h"
#include "platform/maxhost/Host.h"

// Xlib last: its macros (None, Bool, Status) would break the C++ headers.
#include "tests/nativewindow/X11Probe.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{
class ControlWindow : public ControlPanelTest
{
protected:
    void SetUp() override
    {
        ControlPanelTest::SetUp();
        ASSERT_NE (probe.get(), nullptr) << "no display";
    }

    /** The one top-level window titled so (fails the test otherwise). */
    Window windowTitled (const std::string& title)
    {
        std::vector<Window> found;
        x11probe::waitFor ([&] { found = probe.topLevelsTitled (title); return ! found.empty(); }, pump);
        EXPECT_EQ (found.size(), 1u) << title;
        return found.empty() ? 0 : found.front();
    }

    bool waitForMapState (Window w, int state)
    {
        return x11probe::waitFor ([&] { return probe.mapState (w) == state; }, pump);
    }

    bool waitForPosition (Window w, int x, int y)
    {
        return x11probe::waitFor ([&] {
            int rx = 0, ry = 0;
            probe.rootPosition (w, rx, ry);
            return rx == x && ry == y;
        }, pump);
    }

    std::function<void()> pump = [] { maxhost::runUntilIdle(); };
    x11probe::Probe probe;
};

TEST_F (ControlWindow, FirstOpenMakesTheWindow)
{
    t_orvelverb_control* x = make();
    maxhost::sendText (ob (x), 0, "open");
    const Window w = windowTitled ("window");
    ASSERT_NE (w, 0u);
    XWindowAttributes a;
    ASSERT_TRUE (probe.attributes (w, a));
    EXPECT_EQ (a.width, 935);
    EXPECT_EQ (a.height, 462);
    EXPECT_TRUE (waitForPosition (w, 800, 50));
    EXPECT_TRUE (waitForMapState (w, IsViewable));
    EXPECT_TRUE (x->panel->isShowing());
    EXPECT_EQ (x->panel->getWidth(), 930);
    EXPECT_EQ (x->panel->getHeight(), 440);
    EXPECT_TRUE (errors().empty());
}

// A global scale set by someone else does not reach the window: the panel
// is 930 x 440 pixels on the screen.
TEST_F (ControlWindow, PanelKeepsItsPixelSizeWhateverTheGlobalScale)
{
    t_orvelverb_control* x = make();
    juce::Desktop::getInstance().setGlobalScaleFactor (1.5f);
    maxhost::sendText (ob (x), 0, "open");
    const Window w = windowTitled ("window");
    ASSERT_NE (w, 0u);
    EXPECT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f);
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    ASSERT_NE (XQueryTree (probe.get(), w, &rootReturn, &parent, &children, &n), 0);
    ASSERT_EQ (n, 1u); // the panel's own window
    XWindowAttributes a;
    EXPECT_TRUE (probe.attributes (children[0], a));
    XFree (children);
    EXPECT_EQ (a.x, 0);
    EXPECT_EQ (a.y, 0);
    EXPECT_EQ (a.width, 930);
    EXPECT_EQ (a.height, 440);
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
}

TEST_F (ControlWindow, PanelPixelsAndTheNativeBackground)
{
    // Inside the 1280 x 1024 screen, where its pixels can be read.
    t_orvelverb_control* x = make (std::string (kBox) + " @windowtopleft 10 20");
    maxhost::sendText (ob (x), 0, "open");
    ASSERT_NE (windowTitled ("window"), 0u);
    // The panel's own grey at (2, 2); the window's background in the 5 px
    // strip right of the panel and the 22 px strip below it.
    const auto pixelIs = [&] (int px, int py, uint32_t argb) {
        return x11probe::waitFor ([&] { return probe.screenPixel (20 + px, 10 + py) == argb; }, pump);
    };
    EXPECT_TRUE (pixelIs (2, 2, 0xFFA4A4A4u));
    EXPECT_TRUE (pixelIs (932, 200, 0xFFF0F0F0u));
    EXPECT_TRUE (pixelIs (400, 450, 0xFFF0F0F0u));
    EXPECT_TRUE (pixelIs (934, 461, 0xFFF0F0F0u));
    EXPECT_TRUE (pixelIs (929, 439, 0xFFA4A4A4u)); // the panel's last pixel
}

TEST_F (ControlWindow, TitleAndPositionOptions)
{
    t_orvelverb_control* x = make();
    maxhost::sendText (ob (x), 0, "open");
    const Window w = windowTitled ("window");
    ASSERT_NE (w, 0u);

    maxhost::sendText (ob (x), 0, "windowtitle Foo");
    EXPECT_TRUE (x11probe::waitFor ([&] { return probe.textProperty (w, "WM_NAME") == "Foo"; }, pump));
    EXPECT_EQ (probe.textProperty (w, "_NET_WM_NAME"), "Foo");

    maxhost::sendText (ob (x), 0, "windowtopleft 100 200");
    EXPECT_TRUE (waitForPosition (w, 200, 100));

    maxhost::test::clearRecords();
    maxhost::sendText (ob (x), 0, "windowmoveable 0");
    maxhost::sendText (ob (x), 0, "windowtopleft 300 400");
    maxhost::runUntilIdle();
    EXPECT_EQ (warnings(), std::vector<std::string> ({ "this window is not moveable" }));
    int rx = 0, ry = 0;
    probe.rootPosition (w, rx, ry);
    EXPECT_EQ (rx, 200);
    EXPECT_EQ (ry, 100);
}

TEST_F (ControlWindow, TitleSetFromAnotherThreadAppliesOnTheMainThread)
{
    t_orvelverb_control* x = make();
    maxhost::sendText (ob (x), 0, "open");
    const Window w = windowTitled ("window");
    ASSERT_NE (w, 0u);
    maxhost::test::onSchedulerThread ([x] { maxhost::sendText (&x->ob, 0, "windowtitle Elsewhere"); });
    XSync (probe.get(), False);
    EXPECT_EQ (probe.textProperty (w, "WM_NAME"), "window"); // waits for the main thread
    EXPECT_EQ (x->window->getTitle(), gensym ("Elsewhere"));
    EXPECT_TRUE (x11probe::waitFor ([&] { return probe.textProperty (w, "WM_NAME") == "Elsewhere"; }, pump));
}

TEST_F (ControlWindow, CloseHidesAndOpenShowsTheSameWindow)
{
    t_orvelverb_control* x = make();
    maxhost::sendText (ob (x), 0, "open");
    const Window w = windowTitled ("window");
    ASSERT_NE (w, 0u);
    ASSERT_TRUE (waitForMapState (w, IsViewable));

    maxhost::sendText (ob (x), 0, "wclose");
    EXPECT_TRUE (waitForMapState (w, IsUnmapped));
    EXPECT_FALSE (x->panel->isVisible());

    maxhost::sendText (ob (x), 0, "open");
    EXPECT_TRUE (waitForMapState (w, IsViewable));
    maxhost::sendText (ob (x), 0, "open");
    ASSERT_TRUE (maxhost::test::doubleClick (ob (x)));
    maxhost::runUntilIdle();
    EXPECT_EQ (probe.topLevelsTitled ("window"), std::vector<Window> ({ w })); // one window, the same
    EXPECT_EQ (probe.mapState (w), IsViewable);
    EXPECT_TRUE (x->panel->isVisible());
}

TEST_F (ControlWindow, CloseBoxHidesTheWindow)
{
    t_orvelverb_control* x = make();
    maxhost::sendText (ob (x), 0, "open");
    const Window w = windowTitled ("window");
    ASSERT_NE (w, 0u);
    ASSERT_TRUE (waitForMapState (w, IsViewable));
    probe.sendDeleteWindow (w);
    EXPECT_TRUE (waitForMapState (w, IsUnmapped));
    EXPECT_FALSE (probe.isBadWindow (w)); // hidden, not destroyed
    maxhost::sendText (ob (x), 0, "open");
    EXPECT_TRUE (waitForMapState (w, IsViewable));
}

TEST_F (ControlWindow, CtrlWReachesThePanel)
{
    t_orvelverb_control* x = make();
    maxhost::sendText (ob (x), 0, "open");
    const Window w = windowTitled ("window");
    ASSERT_NE (w, 0u);
    ASSERT_TRUE (waitForMapState (w, IsViewable));
    Display* d = probe.get();
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    ASSERT_TRUE (XTestQueryExtension (d, &eventBase, &errorBase, &major, &minor));
    // The pointer over the panel, and seen there by JUCE: without a window
    // manager the keyboard goes to the window under the pointer.
    // (Moved again while waiting, in case JUCE's window was not ready.)
    int step = 0;
    EXPECT_TRUE (x11probe::waitFor ([&] { return x->panel->isMouseOver (true); }, [&] {
        XTestFakeMotionEvent (d, -1, 800 + 2 + (step++ % 2), 50 + 2, CurrentTime);
        XSync (d, False);
        maxhost::runUntilIdle();
    }));

    const KeyCode control = XKeysymToKeycode (d, XK_Control_L);
    const KeyCode letterW = XKeysymToKeycode (d, XK_w);
    XTestFakeKeyEvent (d, control, True, CurrentTime);
    XTestFakeKeyEvent (d, letterW, True, CurrentTime);
    XTestFakeKeyEvent (d, letterW, False, CurrentTime);
    XTestFakeKeyEvent (d, control, False, CurrentTime);
    XSync (d, False);
    EXPECT_TRUE (x11probe::waitFor ([&] {
        const auto& log = reported();
        return std::find (log.begin(), log.end(), "close") != log.end();
    }, pump));
    // The object's listener answers the close request with wclose.
    EXPECT_TRUE (waitForMapState (w, IsUnmapped));
}

TEST_F (ControlWindow, FreedWhileShownDestroysTheWindow)
{
    t_orvelverb_control* x = make();
    maxhost::sendText (ob (x), 0, "open");
    const Window w = windowTitled ("window");
    ASSERT_NE (w, 0u);
    ASSERT_TRUE (waitForMapState (w, IsViewable));
    reports.clear();
    object_free (ob (x));
    XSync (probe.get(), False);
    EXPECT_TRUE (probe.isBadWindow (w));
    maxhost::runUntilIdle();
    EXPECT_TRUE (errors().empty());
}

TEST_F (ControlWindow, TitleAndPositionFromTheBoxBeforeTheFirstOpen)
{
    t_orvelverb_control* x =
        make (std::string (kBox) + " @windowtitle Boxed @windowtopleft 120 140");
    maxhost::sendText (ob (x), 0, "open");
    const Window w = windowTitled ("Boxed");
    ASSERT_NE (w, 0u);
    EXPECT_TRUE (waitForPosition (w, 140, 120));
}
} // namespace
