// The window host's window: the native top-level window (created on the
// first open, hidden by close, destroyed with the object) into which the
// panel is attached, and the object's open, dblclick and wclose.
//
// Every step that touches the native window or the panel runs on the main
// thread (JUCE's message thread): the host's calls only store values and
// hand the step to Max's defer, with the owner as the deferring object (so
// queued steps go with a freed object) and the host as an object atom.

#include "externals/orvelverbcontrol/MaxMspJuceWindowManager.h"
#include "externals/orvelverbcontrol/OrvelVerbControlObject.h"

#include "gui/panel/OrvelVerbComponent.h"
#include "platform/maxhost/MaxGuiHooks.h"
#include "platform/nativewindow/NativeWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Reported by each of the four deferred steps when their first atom carries no host.
const char* const kNoHostText = "No MaxMspJuceWindowManager";

// The class keeps the window as a void pointer; this turns it back into the handle type that the
// nativewindow functions take.
nativewindow::NativeWindowHandle handleOf (void* nativeWindow)
{
    return reinterpret_cast<nativewindow::NativeWindowHandle> (nativeWindow);
}

/** The host carried by the first atom, or null. */
MaxMspJuceWindowManager* hostOf (long ac, const t_atom* av)
{
    // The type is tested before the pointer is taken. The host is cast to t_object only to fit
    // into an atom: it must be cast back and not be used as a Max object.
    if (ac < 1 || av == nullptr || av[0].a_type != A_OBJ)
        return nullptr;
    return reinterpret_cast<MaxMspJuceWindowManager*> (atom_getobj (av));
}

/** The native windows' connection served by the host's main loop: its
    descriptor in the real-time wait and an idle hook. Once per process. */
long serveNativeEvents (void*)
{
    // Tells the idle hook whether any event was handled: 1 if so, 0 if there was nothing to do.
    return nativewindow::processNativeWindowEvents() > 0 ? 1 : 0;
}

void onNativeReadable (int, void*)
{
    nativewindow::processNativeWindowEvents();
}

void serveConnectionOnce()
{
    // Static, so all hosts in the process share one registration.
    static bool serving = false;
    const int fd = nativewindow::getNativeWindowConnectionFd();
    // With no descriptor yet, serving stays false and the next window created tries again.
    if (serving || fd < 0)
        return;
    serving = true;
    host_register_fd (fd, onNativeReadable, nullptr);
    host_register_idle_hook (serveNativeEvents, nullptr);
}
} // namespace

//==============================================================================
MaxMspJuceWindowManager::~MaxMspJuceWindowManager()
{
    // Must come before the pointers are cleared: it needs owner to defer the hiding and component
    // to detach the panel. The panel is not deleted here.
    destroyWindow();
    owner = nullptr;
    component = nullptr;
}

void MaxMspJuceWindowManager::deferStep (method step, long flag, bool withFlag)
{
    // Without an owner there is no object to defer for, so the request is dropped.
    if (owner == nullptr)
        return;
    t_atom atoms[2];
    atom_setobj (atoms, reinterpret_cast<t_object*> (this));
    atom_setlong (atoms + 1, flag);
    // The flag atom is sent only when asked for, because the move step refuses any count other
    // than one.
    defer (&owner->ob, step, nullptr, static_cast<short> (withFlag ? 2 : 1), atoms);
}

void MaxMspJuceWindowManager::openWindow (bool visible)
{
    if (component != nullptr && owner != nullptr)
        deferStep (reinterpret_cast<method> (&MaxMspJuceWindowManager::openWindow_deferred), visible ? 1 : 0, true);
}

void MaxMspJuceWindowManager::closeWindow()
{
    deferStep (reinterpret_cast<method> (&MaxMspJuceWindowManager::closeWindow_deferred), 0, false);
}

void MaxMspJuceWindowManager::deferMove()
{
    // The corner is not packed: the step reads top and left when it runs, so several queued moves
    // all end at the latest position.
    deferStep (reinterpret_cast<method> (&MaxMspJuceWindowManager::changeWindowTopLeftPoint_deferred), 0, false);
}

void MaxMspJuceWindowManager::applyTitle()
{
    deferStep (reinterpret_cast<method> (&MaxMspJuceWindowManager::setWindowTitle_deferred), 0, false);
}

void MaxMspJuceWindowManager::refreshTopLeft()
{
    if (nativeWindow != nullptr)
    {
        // The query works on copies, so a failed one leaves the remembered corner as it was.
        int t = top, l = left;
        if (nativewindow::getNativeWindowTopLeft (handleOf (nativeWindow), t, l))
        {
            top = t;
            left = l;
        }
    }
}

//==============================================================================
void MaxMspJuceWindowManager::openWindow_deferred (t_object* ob, t_symbol*, long ac, t_atom* av)
{
    MaxMspJuceWindowManager* host = hostOf (ac, av);
    if (host == nullptr)
    {
        object_error (ob, kNoHostText);
        return;
    }
    // Without a flag, or with one that is not a number, the panel is opened invisible.
    bool visible = false;
    if (ac >= 2 && av[1].a_type == A_FLOAT)
        visible = atom_getfloat (av + 1) != 0.0;
    else if (ac >= 2 && av[1].a_type == A_LONG)
        visible = atom_getlong (av + 1) != 0;
    juce::Component* panel = host->component;
    if (panel == nullptr)
        return;
    // Takes over the place to which the user may have dragged the window.
    host->refreshTopLeft();
    // An existing window is shown again with its panel; only the first open goes on to
    // createWindow.
    if (host->nativeWindow != nullptr && panel->getWindowHandle() != nullptr)
    {
        if (! panel->isOnDesktop())
            panel->addToDesktop (0, host->nativeWindow);
        nativewindow::showNativeWindow (handleOf (host->nativeWindow));
        panel->setVisible (visible);
        panel->toFront (true);
        return;
    }
    host->createWindow (visible);
}

void MaxMspJuceWindowManager::createWindow (bool visible)
{
    // One window per host: a second would overwrite the only handle to the first.
    if (nativeWindow != nullptr || component == nullptr)
        return;
    // JUCE components may only be changed on the message thread or under this lock, which is held
    // until the method returns.
    const juce::MessageManagerLock lock;
    juce::Component* panel = component;
    panel->removeFromDesktop();
    panel->setVisible (false);
    // The window takes its size from the panel, so the panel must have its size before the first
    // open.
    const int width = panel->getWidth();
    const int height = panel->getHeight();
    const nativewindow::NativeWindowHandle window =
        nativewindow::createNativeWindow (top, left, height, width, title != nullptr ? title->s_name : "");
    // nativeWindow stays null and the panel stays hidden and off the desktop, so a later open
    // tries again from the start.
    if (window == nativewindow::kNoWindow)
    {
        object_error (owner != nullptr ? &owner->ob : nullptr, "couldnt create native window !");
        return;
    }
    nativeWindow = reinterpret_cast<void*> (window);
    // The window keeps this host as the handler's context, so it must be destroyed before the host
    // is, as the destructor does.
    nativewindow::setNativeWindowCloseHandler (window, &MaxMspJuceWindowManager::closeBoxPressed, this);
    serveConnectionOnce();

    // The panel's pixels are the window's: no scaling by the display's density.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    // Placed at 0, 0 because the position is relative to the native window, which becomes the
    // panel's parent.
    panel->setBounds (0, 0, width, height);
    panel->addToDesktop (0, nativeWindow);
    panel->setVisible (visible);
    panel->toFront (true);
    panel->setOpaque (true);
    // Attached again now that it is opaque; this attachment stays.
    panel->removeFromDesktop();
    panel->setVisible (false);
    panel->setSize (width, height);
    panel->addToDesktop (0, nativeWindow);
    panel->setBounds (0, 0, width, height);
    panel->setVisible (visible);
}

void MaxMspJuceWindowManager::closeWindow_deferred (t_object* ob, t_symbol*, long ac, t_atom* av)
{
    MaxMspJuceWindowManager* host = hostOf (ac, av);
    if (host == nullptr)
    {
        object_error (ob, kNoHostText);
        return;
    }
    // Read before hiding, so the corner where the user left the window is remembered.
    host->refreshTopLeft();
    juce::Component* panel = host->component;
    if (panel != nullptr && panel->getWindowHandle() != nullptr)
    {
        // Hidden, not destroyed: nativeWindow stays set and the next open shows the same window.
        nativewindow::hideNativeWindow (handleOf (host->nativeWindow));
        panel->setVisible (false);
    }
}

void MaxMspJuceWindowManager::changeWindowTopLeftPoint_deferred (t_object* ob, t_symbol*, long ac, t_atom* av)
{
    // Matches deferStep without the flag, which sends the host atom alone.
    if (ac != 1)
    {
        object_bug (ob, "invalid number of arguments in changeWindowTopLeftPoint_deferred : %d", static_cast<int> (ac));
        return;
    }
    MaxMspJuceWindowManager* host = hostOf (ac, av);
    if (host == nullptr)
    {
        object_error (ob, kNoHostText);
        return;
    }
    // Before the first open there is nothing to move; createWindow uses the stored top and left
    // later.
    if (host->nativeWindow != nullptr)
        nativewindow::moveNativeWindow (handleOf (host->nativeWindow), host->top, host->left);
}

void MaxMspJuceWindowManager::setWindowTitle_deferred (t_object* ob, t_symbol*, long ac, t_atom* av)
{
    MaxMspJuceWindowManager* host = hostOf (ac, av);
    if (host == nullptr)
    {
        object_error (ob, kNoHostText);
        return;
    }
    // A title set before the window exists is not lost, since createWindow reads it.
    if (host->nativeWindow != nullptr && host->title != nullptr)
        nativewindow::setNativeWindowTitle (handleOf (host->nativeWindow), host->title->s_name);
}

void MaxMspJuceWindowManager::closeBoxPressed (void* context)
{
    auto* host = static_cast<MaxMspJuceWindowManager*> (context);
    // Takes the same path as the wclose message, so the close box also only hides the window.
    if (host->owner != nullptr)
        orvelverb_control_wclose (host->owner);
}

void MaxMspJuceWindowManager::destroyWindow()
{
    if (nativeWindow != nullptr)
    {
        refreshTopLeft();
        t_atom atom;
        atom_setobj (&atom, reinterpret_cast<t_object*> (this));
        defer (owner != nullptr ? &owner->ob : nullptr,
               reinterpret_cast<method> (&MaxMspJuceWindowManager::closeWindow_deferred), nullptr, 1, &atom);
    }
    // The panel is detached before its parent window is destroyed, and also when no window was
    // ever made.
    if (component != nullptr)
    {
        const juce::MessageManagerLock lock;
        component->removeFromDesktop();
    }
    nativewindow::destroyNativeWindow (handleOf (nativeWindow));
    // Cleared so that another call does not use the destroyed handle.
    nativeWindow = nullptr;
}

//==============================================================================
void orvelverb_control_open (t_orvelverb_control* x)
{
    // The stored display flag decides whether the panel is visible in the opened window.
    if (x->window != nullptr)
        x->window->openWindow (x->flags[kFlagDisplay] != 0);
}

void orvelverb_control_wclose (t_orvelverb_control* x)
{
    if (x->window != nullptr)
        x->window->closeWindow();
}
