// The window host's options: the starting values, the top-left corner (with
// the moveable test), the moveable flag and the title.

#include "externals/orvelverbcontrol/MaxMspJuceWindowManager.h"
#include "externals/orvelverbcontrol/OrvelVerbControlObject.h"

MaxMspJuceWindowManager::MaxMspJuceWindowManager (t_orvelverb_control* o, kelo::OrvelVerbComponent* c, int flag)
    : owner (o), component (c), title (gensym ("window"))
{
    (void) flag;
}

void MaxMspJuceWindowManager::setWindowTopLeft (float newTop, float newLeft)
{
    // Truncation toward zero, as a conversion to an integer does.
    const auto t = static_cast<int32_t> (newTop);
    const auto l = static_cast<int32_t> (newLeft);
    if (moveable == 0)
    {
        if (t != top || l != left)
            object_warn (owner != nullptr ? &owner->ob : nullptr, "this window is not moveable");
        return;
    }
    top = t;
    left = l;
    deferMove();
}

void MaxMspJuceWindowManager::setWindowMoveable (bool flag)
{
    moveable = flag ? 1 : 0;
}

void MaxMspJuceWindowManager::setWindowTitle (const olv::String& text)
{
    title = gensym (text.c_str());
    applyTitle();
}
