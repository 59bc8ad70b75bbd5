// kelo::PlaneComponent: the keyboard shortcuts and the keyboard selection.
#include "gui/plane/PlaneComponent.h"

#include "gui/components/ComponentHelpers.h"

namespace kelo
{
// Maps key presses to changes of display, zoom, offset and selection, and hands some shortcuts to
// the PlaneListener objects without acting on them. keyPressed tries the shortcuts in a fixed
// order, then the shifted arrows and tab, and its result says whether the key was used. The
// selection methods change the sources' flags first and report through notifySelection afterwards,
// so that callbacks see the final selection.
void PlaneComponent::selectAllSources()
{
    if (! anySourceEditable())
        return;
    for (Plane::Source* s : sources)
        if (s->visible && s->editable)
            s->selected = true;
    notifySelection();
    requestRepaint();
}

void PlaneComponent::selectNextSource()
{
    if (! anySourceEditable())
        return;
    int selected = 0;
    int k = -1;
    for (int i = 0; i < getNumSources(); ++i)
        if (sources[(size_t) i]->selected)
        {
            if (k < 0)
                k = i;
            ++selected;
        }
    // With several sources selected there is no single one to step on from, so the group is left
    // alone.
    if (selected > 1)
        return;
    if (k >= 0)
        sources[(size_t) k]->selected = false;
    // With nothing selected k is -1 and the step starts at source 0; with 4 sources, 3 is followed
    // by 0. The division relies on anySourceEditable being false when there are no sources.
    const int next = (k + 1) % getNumSources();
    if (sources[(size_t) next]->editable)
        sources[(size_t) next]->selected = true;
    notifySelection();
    requestRepaint();
}

void PlaneComponent::cycleGridMode()
{
    // Runs through 0, 1, 2 and back to 0.
    grid.mode = (grid.mode + 1) % 3;
    notifySettingsChanged();
    markDirty();
    requestRepaint();
}

bool PlaneComponent::keyPressed (const juce::KeyPress& key)
{
    juce::PopupMenu::dismissAllActiveMenus();
    // These three are only passed on. They are tested ahead of the plain plus and minus, which
    // zoom here.
    for (Shortcut id : { Shortcut::commandW, Shortcut::commandPlus, Shortcut::commandMinus })
        if (isShortcut (key, id))
        {
            const int value = (int) id;
            // The callback receives the address of a local variable, so a receiver must copy the
            // value if it needs it after the call.
            notifyListeners ([this, &value] (PlaneListener& l) { l.shortcutPressed (&value, this); });
            return true;
        }
    if (isShortcut (key, Shortcut::plus))
        zoomIn();
    else if (isShortcut (key, Shortcut::minus))
        zoomOut();
    else if (isShortcut (key, Shortcut::equals))
        setZoom (1.0f, true);
    else if (isShortcut (key, Shortcut::keyA))
    {
        settings.showAperture = ! settings.showAperture;
        notifySettingsChanged();
        requestRepaint();
    }
    else if (isShortcut (key, Shortcut::keyS))
        setShowSpeakers (! settings.showSpeakers);
    else if (isShortcut (key, Shortcut::keyL))
        setShowListener (! listener.visible);
    else if (isShortcut (key, Shortcut::keyC))
    {
        settings.circularConstraint = ! settings.circularConstraint;
        notifySettingsChanged();
    }
    else if (isShortcut (key, Shortcut::keyV))
        toggleViewpoint();
    else if (isShortcut (key, Shortcut::keyM))
    {
        const int value = (int) Shortcut::keyM;
        notifyListeners ([this, &value] (PlaneListener& l) { l.shortcutPressed (&value, this); });
    }
    else if (isShortcut (key, Shortcut::commandA))
        selectAllSources();
    else if (isShortcut (key, Shortcut::keyG))
        cycleGridMode();
    else
    {
        using K = juce::KeyPress;
        // An arrow shifts the view by a tenth of the width, 80 for a width of 800, and the
        // vertical arrows use the same step.
        const float step = (float) getWidth() / 10.0f;
        const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
        // The vertical arrows act on the axis that points up in the current view: the y offset in
        // the top view, the z offset otherwise.
        const auto offset = [this] { return settings.topView ? transform.yOffset : transform.zOffset; };
        const auto setVertical = [this] (float v) {
            if (settings.topView)
                setYOffset (v);
            else
                setZOffset (v);
        };
        // The comparison includes the modifiers, so an arrow without shift doesn't match and ends
        // in the return of false, which lets the key go on to the parent component.
        if (key == K (K::rightKey, shift, 0))
            setXOffset (transform.xOffset - step);
        else if (key == K (K::leftKey, shift, 0))
            setXOffset (transform.xOffset + step);
        else if (key == K (K::upKey, shift, 0))
            setVertical (offset() - step);
        else if (key == K (K::downKey, shift, 0))
            setVertical (offset() + step);
        else if (key == K (K::tabKey, juce::ModifierKeys(), 0))
            selectNextSource();
        else
            return false;
    }
    return true;
}
} // namespace kelo
