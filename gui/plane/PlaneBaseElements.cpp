// kelo::PlaneBase: the listener flags and the anchors.
#include "gui/plane/PlaneBase.h"

#include <algorithm>

namespace kelo
{
void PlaneBase::setListenerEditable (bool b)
{
    listener.editable = b;
    notifySettingsChanged();
}

void PlaneBase::setShowHeadphones (bool b)
{
    listener.headphonesVisible = b;
    markDirty();
    notifySettingsChanged();
    requestRepaint();
}

void PlaneBase::setShowListener (bool b)
{
    listener.visible = b;
    markDirty();
    notifySettingsChanged();
    requestRepaint();
}

void PlaneBase::setListenerProportion (float p)
{
    // The lower bound keeps the proportion above zero: 0 is stored as 0.001, and 3 as 1.
    listener.proportion = std::clamp (p, 0.001f, 1.0f);
    markDirty();
    requestRepaint();
}

//==============================================================================
const Plane::Anchor* PlaneBase::getAnchor (int i) const
{
    // The pointer stays owned by the plane and dangles once setNumAnchors removes that anchor.
    return i >= 0 && i < getNumAnchors() ? anchors[(size_t) i] : nullptr;
}

// Shrinks from the end or appends new anchors; those that remain keep their name and position. A
// negative count empties the list.
void PlaneBase::setNumAnchors (int n)
{
    n = std::max (n, 0);
    if (n < getNumAnchors())
    {
        // The list holds plain pointers, so the surplus anchors must be deleted before resize
        // drops the last reference to them.
        for (size_t i = (size_t) n; i < anchors.size(); ++i)
            delete anchors[i];
        anchors.resize ((size_t) n);
    }
    while (getNumAnchors() < n)
    {
        auto anchor = std::make_unique<Plane::Anchor>();
        anchor->owner = this;
        // The unique_ptr lets go only after push_back has succeeded, so an exception while the
        // list grows doesn't leak the anchor.
        anchors.push_back (anchor.get());
        Plane::Anchor* a = anchor.release();
        // The count already includes the new anchor: the first one is index 0 with the name "1".
        setAnchorName (getNumAnchors() - 1, std::to_string (getNumAnchors()));
        setScreen (a->screenPosition, transform.toScreen (a->position, settings.topView));
    }
    markDirty();
    requestRepaint();
}

void PlaneBase::setAnchorPosition (int i, const olv::Point3& p)
{
    if (i < 0 || i >= getNumAnchors())
        return;
    Plane::Anchor& a = *anchors[(size_t) i];
    a.position = p;
    // The screen position is a stored copy derived from the position and the view, so it must be
    // refreshed with each new position.
    setScreen (a.screenPosition, transform.toScreen (a.position, settings.topView));
    markDirty();
    requestRepaint();
}

void PlaneBase::setAnchorName (int i, const std::string& text)
{
    if (i < 0 || i >= getNumAnchors())
        return;
    anchors[(size_t) i]->name = text;
    markDirty();
    requestRepaint();
}

void PlaneBase::setShowAnchors (bool b)
{
    showAnchors = b;
    notifySettingsChanged();
    markDirty();
    requestRepaint();
}

void PlaneBase::setShowAnchorsLabel (bool b)
{
    showAnchorsLabel = b;
    notifySettingsChanged();
    markDirty();
    requestRepaint();
}
} // namespace kelo
