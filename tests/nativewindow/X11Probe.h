#pragma once
// (Include after gtest and JUCE: Xlib defines None, Bool, Status as macros.)
// A display connection of the test's own, to look at windows made by other
// connections: properties, geometry, map state, pixels, and protocol errors.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace x11probe
{
class Probe
{
public:
    Probe() : display (XOpenDisplay (nullptr)) {}
    ~Probe()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    Probe (const Probe&) = delete;
    Probe& operator= (const Probe&) = delete;

    Display* get() const { return display; }
    Window root() const { return DefaultRootWindow (display); }
    Atom atom (const char* name) const { return XInternAtom (display, name, False); }

    /** True when a request on the window fails with BadWindow. */
    bool isBadWindow (Window w)
    {
        XSync (display, False);
        lastError = 0;
        XErrorHandler previous = XSetErrorHandler (&Probe::handle);
        XWindowAttributes a;
        XGetWindowAttributes (display, w, &a);
        XSync (display, False);
        XSetErrorHandler (previous);
        return lastError == BadWindow;
    }

    /** The window's attributes (x, y relative to its parent). */
    bool attributes (Window w, XWindowAttributes& a)
    {
        XSync (display, False);
        return XGetWindowAttributes (display, w, &a) != 0;
    }

    /** The window's map state (IsUnmapped, IsUnviewable, IsViewable); -1 when it cannot be read. */
    int mapState (Window w)
    {
        XWindowAttributes a;
        return attributes (w, a) ? a.map_state : -1;
    }

    /** The top-left corner of the window on the root window. */
    void rootPosition (Window w, int& x, int& y)
    {
        Window child;
        XTranslateCoordinates (display, w, root(), 0, 0, &x, &y, &child);
    }

    /** A text property (STRING or UTF8_STRING) of the window; "" without. */
    std::string textProperty (Window w, const char* name)
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::string text;
        if (XGetWindowProperty (display, w, atom (name), 0, 4096, False, AnyPropertyType, &type, &format,
                                &count, &after, &data) == Success && data != nullptr && format == 8)
            text.assign (reinterpret_cast<const char*> (data), count);
        if (data != nullptr)
            XFree (data);
        return text;
    }

    /** The atoms of an ATOM-list property of the window. */
    std::vector<Atom> atomsProperty (Window w, const char* name)
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::vector<Atom> atoms;
        if (XGetWindowProperty (display, w, atom (name), 0, 64, False, XA_ATOM, &type, &format, &count,
                                &after, &data) == Success && data != nullptr && format == 32)
            atoms.assign (reinterpret_cast<const Atom*> (data), reinterpret_cast<const Atom*> (data) + count);
        if (data != nullptr)
            XFree (data);
        return atoms;
    }

    /** The pixel at a point of the screen as 0xAARRGGBB (alpha FF). */
    uint32_t screenPixel (int x, int y)
    {
        XImage* image = XGetImage (display, root(), x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0;
        const unsigned long p = XGetPixel (image, 0, 0);
        XDestroyImage (image);
        return 0xFF000000u | static_cast<uint32_t> (p & 0xFFFFFF);
    }

    /** The top-level windows (children of the root) whose WM_NAME is the title. */
    std::vector<Window> topLevelsTitled (const std::string& title)
    {
        std::vector<Window> found;
        Window rootReturn, parent;
        Window* children = nullptr;
        unsigned int n = 0;
        XSync (display, False);
        if (XQueryTree (display, root(), &rootReturn, &parent, &children, &n) != 0)
        {
            for (unsigned int i = 0; i < n; ++i)
                if (textProperty (children[i], "WM_NAME") == title)
                    found.push_back (children[i]);
        }
        if (children != nullptr)
            XFree (children);
        return found;
    }

    /** Sends the close-box request a window manager sends. */
    void sendDeleteWindow (Window w)
    {
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = atom ("WM_PROTOCOLS");
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long> (atom ("WM_DELETE_WINDOW"));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, w, False, NoEventMask, &e);
        XSync (display, False);
    }

private:
    static int handle (Display*, XErrorEvent* e)
    {
        lastError = e->error_code;
        return 0;
    }

    Display* display;
    static inline int lastError = 0;
};

/** Calls step until done() holds or about ten seconds passed; returns done(). */
inline bool waitFor (const std::function<bool()>& done, const std::function<void()>& step = {})
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (step)
            step();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}
} // namespace x11probe
