// The native window layer on a real display: what a window manager and the
// user see of its windows, looked at through the test's own connection.

// gtest first: Xlib's macros (None, Bool) would break its declarations.
#include <gtest/gtest.h>

#include "platform/nativewindow/NativeWindow.h"
#include "tests/nativewindow/X11Probe.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

using namespace nativewindow;

namespace
{
// Creates windows through the native window layer and checks them through a separate display
// connection, so the assertions rest on what the X server reports and not on the layer's own
// records. Tests that make a window keep its handle in the fixture, and TearDown destroys it and
// works off the events left over. Where a request may still be under way, the test polls with
// waitFor; where it reads at once, the layer must have finished before returning. The last test
// runs outside the fixture, in a forked child without a display.
class NativeWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE (probe.get(), nullptr) << "no display"; }
    void TearDown() override
    {
        // Also runs with kNoWindow, when a test made no window or SetUp failed, so destroying no
        // window has to be harmless.
        destroyNativeWindow (window);
        // Events left queued here could be counted by a later test that waits for
        // processNativeWindowEvents() to return more than 0.
        processNativeWindowEvents();
    }

    // The handle's value is the X window id, which is valid on every connection to the same
    // server.
    Window id() const { return static_cast<Window> (window); }

    int mapState() { return probe.mapState (id()); }

    x11probe::Probe probe;
    NativeWindowHandle window = kNoWindow;
};

TEST_F (NativeWindowTest, CreatedMappedWithGeometryAndProperties)
{
    // The arguments are top, left, height, width. The window comes out 5 wider and 22 higher than
    // asked: 930 + 5 = 935 and 440 + 22 = 462.
    window = createNativeWindow (50, 800, 440, 930, "window");
    ASSERT_NE (window, kNoWindow);
    ASSERT_GE (getNativeWindowConnectionFd(), 0);

    XWindowAttributes a;
    ASSERT_TRUE (probe.attributes (id(), a));
    EXPECT_EQ (a.width, 935);
    EXPECT_EQ (a.height, 462);
    EXPECT_EQ (a.map_state, IsViewable); // mapped before creation returns
    int x = 0, y = 0;
    // Attributes give a position relative to the parent, which a window manager may have replaced
    // with a frame, so the position is translated to the root.
    probe.rootPosition (id(), x, y);
    EXPECT_EQ (x, 800);
    EXPECT_EQ (y, 50);

    EXPECT_EQ (probe.textProperty (id(), "WM_NAME"), "window");
    EXPECT_EQ (probe.textProperty (id(), "_NET_WM_NAME"), "window");
    const std::string wmClass = probe.textProperty (id(), "WM_CLASS");
    // The explicit length keeps the embedded zeros: 5 letters, a zero, 5 letters, a zero make 12
    // bytes.
    EXPECT_EQ (wmClass, std::string ("orvel\0Orvel\0", 12));
    const auto protocols = probe.atomsProperty (id(), "WM_PROTOCOLS");
    EXPECT_NE (std::find (protocols.begin(), protocols.end(), probe.atom ("WM_DELETE_WINDOW")), protocols.end());

    int top = -1, left = -1;
    ASSERT_TRUE (getNativeWindowTopLeft (window, top, left));
    EXPECT_EQ (top, 50);
    EXPECT_EQ (left, 800);
}

TEST_F (NativeWindowTest, BackgroundIsTheDialogFace)
{
    window = createNativeWindow (100, 120, 40, 60, "bg");
    ASSERT_NE (window, kNoWindow);
    // Nothing is attached: the whole 65 x 62 window shows the background.
    EXPECT_TRUE (x11probe::waitFor ([&] { return probe.screenPixel (120 + 2, 100 + 2) == 0xFFF0F0F0u; }));
    // The window spans columns 0 to 64 and rows 0 to 61, so this point lies one pixel inside the
    // far corner.
    EXPECT_TRUE (x11probe::waitFor ([&] { return probe.screenPixel (120 + 63, 100 + 60) == 0xFFF0F0F0u; }));
}

TEST_F (NativeWindowTest, MoveHideShowTitle)
{
    window = createNativeWindow (10, 20, 100, 200, "first");
    ASSERT_NE (window, kNoWindow);

    moveNativeWindow (window, 300, 400);
    int x = 0, y = 0;
    EXPECT_TRUE (x11probe::waitFor ([&] { probe.rootPosition (id(), x, y); return x == 400 && y == 300; }));
    XWindowAttributes a;
    ASSERT_TRUE (probe.attributes (id(), a));
    EXPECT_EQ (a.width, 205); // size unchanged
    EXPECT_EQ (a.height, 122);
    int top = 0, left = 0;
    ASSERT_TRUE (getNativeWindowTopLeft (window, top, left));
    EXPECT_EQ (top, 300);
    EXPECT_EQ (left, 400);

    hideNativeWindow (window);
    EXPECT_TRUE (x11probe::waitFor ([&] { return mapState() == IsUnmapped; }));
    showNativeWindow (window);
    EXPECT_TRUE (x11probe::waitFor ([&] { return mapState() == IsViewable; }));
    showNativeWindow (window); // showing a shown window changes nothing
    EXPECT_EQ (mapState(), IsViewable);

    setNativeWindowTitle (window, "second");
    EXPECT_TRUE (x11probe::waitFor ([&] { return probe.textProperty (id(), "WM_NAME") == "second"; }));
    // Read without waiting: this property must be set by the time WM_NAME shows the new title.
    EXPECT_EQ (probe.textProperty (id(), "_NET_WM_NAME"), "second");
}

TEST_F (NativeWindowTest, DestroyLeavesBadWindow)
{
    window = createNativeWindow (10, 20, 100, 200, "doomed");
    ASSERT_NE (window, kNoWindow);
    const Window doomed = id();
    EXPECT_FALSE (probe.isBadWindow (doomed));
    destroyNativeWindow (window);
    // Not polled: the destruction must have reached the server before destroyNativeWindow returns.
    EXPECT_TRUE (probe.isBadWindow (doomed));
    int top = 7, left = 8;
    EXPECT_FALSE (getNativeWindowTopLeft (window, top, left)); // gone: nothing read
    EXPECT_EQ (top, 7);
    EXPECT_EQ (left, 8);
    // Keeps TearDown from destroying the same handle again.
    window = kNoWindow;
}

TEST_F (NativeWindowTest, NoWindowCallsDoNothing)
{
    destroyNativeWindow (kNoWindow);
    hideNativeWindow (kNoWindow);
    showNativeWindow (kNoWindow);
    moveNativeWindow (kNoWindow, 1, 2);
    setNativeWindowTitle (kNoWindow, "x");
    int top = 3, left = 4;
    EXPECT_FALSE (getNativeWindowTopLeft (kNoWindow, top, left));
    EXPECT_EQ (top, 3);
    EXPECT_EQ (left, 4);
}

struct CloseCount
{
    int calls = 0;
    static void onClose (void* context) { ++static_cast<CloseCount*> (context)->calls; }
};

TEST_F (NativeWindowTest, CloseBoxCallsTheHandlerOnce)
{
    window = createNativeWindow (10, 20, 100, 200, "closable");
    ASSERT_NE (window, kNoWindow);
    CloseCount count;
    setNativeWindowCloseHandler (window, &CloseCount::onClose, &count);
    probe.sendDeleteWindow (id());
    EXPECT_TRUE (x11probe::waitFor ([&] { return count.calls == 1; }, [] { processNativeWindowEvents(); }));
    EXPECT_EQ (mapState(), IsViewable); // the layer itself hides nothing

    // The context points to a local variable, so the handler is removed before count goes out of
    // scope and TearDown processes events.
    setNativeWindowCloseHandler (window, nullptr, nullptr);
    probe.sendDeleteWindow (id());
    // The event is handled (read and dropped) without a call.
    EXPECT_TRUE (x11probe::waitFor ([&] { return processNativeWindowEvents() > 0; }));
    EXPECT_EQ (count.calls, 1);
}

// In a child process, which reaches no display: no window, and no connection.
TEST (NativeWindowNoDisplay, CreationGivesNone)
{
    // The fork keeps the removal of DISPLAY out of the process that runs the other tests.
    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        if (getNativeWindowConnectionFd() != -1)
            _exit (2); // the parent's connection came along: nothing to learn
        unsetenv ("DISPLAY");
        const bool none = createNativeWindow (0, 0, 10, 10, "none") == kNoWindow
                       && createNativeWindow (0, 0, 10, 10, "again") == kNoWindow
                       && getNativeWindowConnectionFd() == -1;
        // _exit leaves without running the exit handlers and static destructors inherited from the
        // parent.
        _exit (none ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    if (WEXITSTATUS (status) == 2)
        GTEST_SKIP() << "a connection was open before the fork";
    EXPECT_EQ (WEXITSTATUS (status), 0);
}
} // namespace
