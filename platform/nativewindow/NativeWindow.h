#pragma once
/** A plain top-level native window that a toolkit can attach its content to.

    On Linux the windows live on a display connection of their own (Xlib),
    opened on the first creation and kept for the life of the process, apart
    from the toolkit's connection: the window id is what the toolkit is handed
    as the parent of its content. Every call flushes its requests.

    Thread: the main thread only (the connection has no lock of its own). */

#include <cstdint>

namespace nativewindow
{
/** A native window handle; kNoWindow is none. */
using NativeWindowHandle = std::uintptr_t;
constexpr NativeWindowHandle kNoWindow = 0;

/** Creates and shows a top-level window of (width + 5) x (height + 22)
    pixels with its top-left corner at (left, top) on the screen, titled with
    the text, and waits until the display has mapped it. Gives kNoWindow when
    no display can be reached (DISPLAY unset or refused). Units: pixels. */
NativeWindowHandle createNativeWindow (int top, int left, int height, int width, const char* title);

/** Destroys the window; nothing for kNoWindow. */
void destroyNativeWindow (NativeWindowHandle window);

/** The window's current top-left corner on the screen (the outside of its
    frame under a window manager). False, top and left unchanged, when the
    window is none or gone. Units: pixels. */
bool getNativeWindowTopLeft (NativeWindowHandle window, int& top, int& left);

/** Moves the window's top-left corner to (left, top) without resizing it. */
void moveNativeWindow (NativeWindowHandle window, int top, int left);

/** Hides the window (withdraws it); nothing for kNoWindow. */
void hideNativeWindow (NativeWindowHandle window);

/** Shows the window raised above its siblings; nothing for kNoWindow. */
void showNativeWindow (NativeWindowHandle window);

/** Sets the title (WM_NAME and _NET_WM_NAME); nothing for kNoWindow. */
void setNativeWindowTitle (NativeWindowHandle window, const char* title);

//==============================================================================
// Serving the connection: the caller's event loop watches the descriptor and
// calls processNativeWindowEvents when it is readable, and when idle.

/** Called when the user asks to close a window (its close box). */
using CloseRequestFn = void (*) (void* context);

/** Sets (or, with a null fn, clears) the close-request callback of a window.
    Destroying the window clears it. */
void setNativeWindowCloseHandler (NativeWindowHandle window, CloseRequestFn fn, void* context);

/** The descriptor of the connection, -1 while none is open. */
int getNativeWindowConnectionFd();

/** Handles every event waiting on the connection (close requests call their
    callbacks). Returns the number of events handled. */
int processNativeWindowEvents();

} // namespace nativewindow
