#pragma once
/** The host of the panel's native window: a plain top-level window created
    on the first open, into which the panel is attached; closing hides it,
    freeing the object destroys it. It also carries the window options of
    the object (top-left corner, title, moveable flag).

    Opening, closing and moving go to the main thread through Max's defer;
    the title changes at once. The option part (constructor and the three
    option setters) needs no window: the window operations live apart. */

#include "platform/maxhost/MaxApi.h"

#include "dsp/common/String.h"

#include <cstdint>

struct t_orvelverb_control;

namespace kelo
{
class OrvelVerbComponent;
}

class MaxMspJuceWindowManager
{
public:
    /** Top 50, left 800, title "window", moveable; the flag has no effect. */
    MaxMspJuceWindowManager (t_orvelverb_control* owner, kelo::OrvelVerbComponent* component, int flag);
    /** destroyWindow, then the owner and component references are cleared. */
    ~MaxMspJuceWindowManager();

    MaxMspJuceWindowManager (const MaxMspJuceWindowManager&) = delete;
    MaxMspJuceWindowManager& operator= (const MaxMspJuceWindowManager&) = delete;

    // ---- options -------------------------------------------------------
    /** Each value truncated toward zero. A window that is not moveable warns
        "this window is not moveable" for a new position and keeps the old
        one; a moveable one stores it and defers the move. */
    void setWindowTopLeft (float top, float left);
    void setWindowMoveable (bool flag);
    /** Stores the title; retitles the native window when it exists. */
    void setWindowTitle (const olv::String& text);

    int32_t getTop() const noexcept { return top; }
    int32_t getLeft() const noexcept { return left; }
    bool isMoveable() const noexcept { return moveable != 0; }
    t_symbol* getTitle() const noexcept { return title; }

    // ---- the window ----------------------------------------------------
    void openWindow (bool visible);
    void closeWindow();
    void destroyWindow();

private:
    /** The deferred move (one atom: the host). */
    static void changeWindowTopLeftPoint_deferred (MaxMspJuceWindowManager* host, t_symbol* s, long ac, t_atom* av);
    /** Defers the move to the stored position. */
    void deferMove();
    /** Retitles the native window when there is one. */
    void applyTitle();

    void* nativeWindow = nullptr; ///< none until the first opening
    int32_t top = 50;
    int32_t left = 800;
    t_orvelverb_control* owner = nullptr;      ///< not owned
    kelo::OrvelVerbComponent* component = nullptr; ///< not owned
    t_symbol* title = nullptr;
    uint8_t moveable = 1;
};
