// The native window layer on Xlib. One display connection of the layer's
// own, opened by the first successful creation and kept open; windows are
// plain top-level windows with the system's "dialog face" background.

#include "platform/nativewindow/NativeWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <chrono>
#include <cstring>
#include <map>

namespace nativewindow
{
namespace
{
/** Extra size of the window around its content, as a framed dialog has. */
constexpr int kExtraWidth = 5;
constexpr int kExtraHeight = 22;
/** The background shown where the content does not cover the window. */
constexpr unsigned long kBackgroundRgb = 0xF0F0F0;
/** How long creation waits for the display to map the window. */
constexpr int kMapWaitMs = 2000;

struct CloseHandler
{
    CloseRequestFn fn;
    void* context;
};

struct Connection
{
    Display* display = nullptr;
    Atom wmProtocols = None;
    Atom wmDeleteWindow = None;
    Atom netWmName = None;
    Atom utf8String = None;
    Atom netFrameExtents = None;
    std::map<Window, CloseHandler> closeHandlers;
};

Connection& connection()
{
    static Connection c;
    return c;
}

/** The open connection, opening it on first use; null without a display. */
Display* openDisplay()
{
    Connection& c = connection();
    if (c.display != nullptr)
        return c.display;
    c.display = XOpenDisplay (nullptr);
    if (c.display == nullptr)
        return nullptr;
    c.wmProtocols = XInternAtom (c.display, "WM_PROTOCOLS", False);
    c.wmDeleteWindow = XInternAtom (c.display, "WM_DELETE_WINDOW", False);
    c.netWmName = XInternAtom (c.display, "_NET_WM_NAME", False);
    c.utf8String = XInternAtom (c.display, "UTF8_STRING", False);
    c.netFrameExtents = XInternAtom (c.display, "_NET_FRAME_EXTENTS", False);
    return c.display;
}

/** The connection when a window can be on it; null for none. */
Display* displayFor (NativeWindowHandle window)
{
    if (window == kNoWindow)
        return nullptr;
    return connection().display;
}

Window xid (NativeWindowHandle window) { return static_cast<Window> (window); }

/** Catches the protocol errors of the requests made while it lives (the
    error handler is process-wide; the previous one comes back). */
class ErrorTrap
{
public:
    explicit ErrorTrap (Display* d) : display (d)
    {
        XSync (display, False);
        failed = false;
        previous = XSetErrorHandler (&ErrorTrap::handle);
    }
    ~ErrorTrap() { XSetErrorHandler (previous); }

    /** True when a request since construction failed (waits for the replies). */
    bool anyError()
    {
        XSync (display, False);
        return failed;
    }

private:
    static int handle (Display*, XErrorEvent*)
    {
        failed = true;
        return 0;
    }

    Display* display;
    XErrorHandler previous = nullptr;
    static inline bool failed = false;
};

unsigned long backgroundPixel (Display* d, int screen)
{
    XColor colour {};
    colour.red = static_cast<unsigned short> (((kBackgroundRgb >> 16) & 0xFF) * 257);
    colour.green = static_cast<unsigned short> (((kBackgroundRgb >> 8) & 0xFF) * 257);
    colour.blue = static_cast<unsigned short> ((kBackgroundRgb & 0xFF) * 257);
    colour.flags = DoRed | DoGreen | DoBlue;
    if (XAllocColor (d, DefaultColormap (d, screen), &colour) != 0)
        return colour.pixel;
    return WhitePixel (d, screen);
}

void storeTitle (Display* d, Window w, const char* title)
{
    const Connection& c = connection();
    const char* text = title != nullptr ? title : "";
    XStoreName (d, w, text);
    XChangeProperty (d, w, c.netWmName, c.utf8String, 8, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (text), static_cast<int> (std::strlen (text)));
}

/** Waits, up to kMapWaitMs, for the MapNotify of the window. */
void waitUntilMapped (Display* d, Window w)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds (kMapWaitMs);
    XSync (d, False);
    for (;;)
    {
        XEvent event;
        if (XCheckTypedWindowEvent (d, w, MapNotify, &event))
            return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        if (left <= 0)
            return;
        pollfd p { ConnectionNumber (d), POLLIN, 0 };
        ::poll (&p, 1, static_cast<int> (left));
        XPending (d); // reads what arrived into the queue
    }
}

/** The frame a window manager put around the window: left, top (0 without). */
void frameExtents (Display* d, Window w, long& leftExtent, long& topExtent)
{
    leftExtent = topExtent = 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty (d, w, connection().netFrameExtents, 0, 4, False, XA_CARDINAL, &type, &format,
                            &count, &after, &data) == Success
        && data != nullptr && format == 32 && count == 4)
    {
        const long* values = reinterpret_cast<const long*> (data); // left, right, top, bottom
        leftExtent = values[0];
        topExtent = values[2];
    }
    if (data != nullptr)
        XFree (data);
}
} // namespace

//==============================================================================
NativeWindowHandle createNativeWindow (int top, int left, int height, int width, const char* title)
{
    Display* d = openDisplay();
    if (d == nullptr || width < 0 || height < 0)
        return kNoWindow;
    const Connection& c = connection();
    const int screen = DefaultScreen (d);
    const unsigned int w = static_cast<unsigned int> (width + kExtraWidth);
    const unsigned int h = static_cast<unsigned int> (height + kExtraHeight);

    XSetWindowAttributes attributes {};
    attributes.background_pixel = backgroundPixel (d, screen);
    attributes.event_mask = StructureNotifyMask;
    const Window window = XCreateWindow (d, RootWindow (d, screen), left, top, w, h, 0, CopyFromParent,
                                         InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    if (window == None)
        return kNoWindow;

    storeTitle (d, window, title);
    XClassHint classHint;
    char resName[] = "orvel";
    char resClass[] = "Orvel";
    classHint.res_name = resName;
    classHint.res_class = resClass;
    XSetClassHint (d, window, &classHint);
    Atom protocols[] = { c.wmDeleteWindow };
    XSetWMProtocols (d, window, protocols, 1);

    // The position and size are the program's own: a window manager keeps them.
    XSizeHints* hints = XAllocSizeHints();
    if (hints != nullptr)
    {
        hints->flags = USPosition | USSize | PPosition | PSize;
        hints->x = left;
        hints->y = top;
        hints->width = static_cast<int> (w);
        hints->height = static_cast<int> (h);
        XSetWMNormalHints (d, window, hints);
        XFree (hints);
    }

    XMapRaised (d, window);
    waitUntilMapped (d, window);
    return static_cast<NativeWindowHandle> (window);
}

void destroyNativeWindow (NativeWindowHandle window)
{
    Display* d = displayFor (window);
    if (d == nullptr)
        return;
    connection().closeHandlers.erase (xid (window));
    XDestroyWindow (d, xid (window));
    // Synchronised, not just flushed: once this returns the window is gone
    // for every client, not only for requests on this connection.
    XSync (d, False);
}

bool getNativeWindowTopLeft (NativeWindowHandle window, int& top, int& left)
{
    Display* d = displayFor (window);
    if (d == nullptr)
        return false;
    ErrorTrap trap (d);
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (d, xid (window), &attributes) == 0 || trap.anyError())
        return false;
    int x = 0, y = 0;
    Window child = None;
    if (! XTranslateCoordinates (d, xid (window), attributes.root, 0, 0, &x, &y, &child) || trap.anyError())
        return false;
    long leftExtent = 0, topExtent = 0;
    frameExtents (d, xid (window), leftExtent, topExtent);
    top = y - static_cast<int> (topExtent);
    left = x - static_cast<int> (leftExtent);
    return true;
}

void moveNativeWindow (NativeWindowHandle window, int top, int left)
{
    if (Display* d = displayFor (window))
    {
        XMoveWindow (d, xid (window), left, top);
        XFlush (d);
    }
}

void hideNativeWindow (NativeWindowHandle window)
{
    if (Display* d = displayFor (window))
    {
        XWithdrawWindow (d, xid (window), DefaultScreen (d));
        XFlush (d);
    }
}

void showNativeWindow (NativeWindowHandle window)
{
    if (Display* d = displayFor (window))
    {
        XMapRaised (d, xid (window));
        XFlush (d);
    }
}

void setNativeWindowTitle (NativeWindowHandle window, const char* title)
{
    if (Display* d = displayFor (window))
    {
        storeTitle (d, xid (window), title);
        XFlush (d);
    }
}

//==============================================================================
void setNativeWindowCloseHandler (NativeWindowHandle window, CloseRequestFn fn, void* context)
{
    if (window == kNoWindow)
        return;
    auto& handlers = connection().closeHandlers;
    if (fn == nullptr)
        handlers.erase (xid (window));
    else
        handlers[xid (window)] = { fn, context };
}

int getNativeWindowConnectionFd()
{
    Display* d = connection().display;
    return d != nullptr ? ConnectionNumber (d) : -1;
}

int processNativeWindowEvents()
{
    Connection& c = connection();
    if (c.display == nullptr)
        return 0;
    int handled = 0;
    while (XPending (c.display) > 0)
    {
        XEvent event;
        XNextEvent (c.display, &event);
        ++handled;
        if (event.type != ClientMessage || event.xclient.message_type != c.wmProtocols
            || static_cast<Atom> (event.xclient.data.l[0]) != c.wmDeleteWindow)
            continue;
        // The callback may destroy windows and change the handlers.
        const auto it = c.closeHandlers.find (event.xclient.window);
        if (it == c.closeHandlers.end())
            continue;
        const CloseHandler handler = it->second;
        handler.fn (handler.context);
    }
    return handled;
}

} // namespace nativewindow
