// kelo::PlaneComponent: the loudspeakers.
#include "gui/plane/PlaneComponent.h"

#include "gui/components/ComponentHelpers.h"

#include <algorithm>

namespace kelo
{
// An index that validSpeaker() rejects yields the zero point, which a caller cannot tell from a
// loudspeaker placed at the origin.
const olv::Point3& PlaneComponent::getSpeakerPosition (int i) const
{
    return validSpeaker (i) ? speakers[(size_t) i]->position : olv::Point3::zero();
}

// The component keeps ownership. The pointer dangles once setNumSpeakers() has removed that
// loudspeaker, so it should not be stored across such a call.
const Plane::Speaker* PlaneComponent::getSpeaker (int i) const
{
    return validSpeaker (i) ? speakers[(size_t) i] : nullptr;
}

// A copy in index order that includes hidden loudspeakers.
olv::Point3Array PlaneComponent::getSpeakersPositions() const
{
    olv::Point3Array positions (speakers.size());
    for (size_t i = 0; i < speakers.size(); ++i)
        positions[i] = speakers[i]->position;
    return positions;
}

std::string PlaneComponent::getSpeakerName (int i) const
{
    return validSpeaker (i) ? speakers[(size_t) i]->name : std::string();
}

// True for an empty list, as std::all_of is; setSpeakersEditable() therefore treats that case on
// its own.
bool PlaneComponent::allSpeakersEditable() const
{
    return std::all_of (speakers.begin(), speakers.end(), [] (const Plane::Speaker* s) { return s->editable; });
}

// Has to follow any change of position or transform, because the pixels are stored per loudspeaker
// and not worked out while painting. It flags the triangulation only; setSpeakersPositions() flags
// the hull and projections itself.
void PlaneComponent::updateSpeakerScreenPositions()
{
    for (size_t i = 0; i < speakers.size(); ++i)
    {
        setScreen (speakers[i]->screenPosition, transform.toScreen (speakers[i]->position, settings.topView));
        checkSpeakerAreas ((int) i);
    }
    triangulationDirty = true;
}

void PlaneComponent::setNumSpeakers (int n, bool notify)
{
    if (n == getNumSpeakers())
        return;
    n = std::clamp (n, 0, maxElements);
    if (n < getNumSpeakers())
    {
        // The list holds plain pointers, so the objects are deleted first; after the resize
        // nothing would refer to them.
        for (size_t i = (size_t) n; i < speakers.size(); ++i)
            delete speakers[i];
        speakers.resize ((size_t) n);
    }
    else
    {
        hullDirty = true;
        triangulationDirty = true;
    }
    while (getNumSpeakers() < n)
    {
        // The unique_ptr owns the new loudspeaker until the list has it. If push_back throws, it
        // is freed and not leaked.
        auto speaker = std::make_unique<Plane::Speaker>();
        speaker->owner = this;
        // Default names count from 1 and are taken before the list grows: the fifth loudspeaker is
        // called "5".
        speaker->name = std::to_string (getNumSpeakers() + 1);
        speaker->editable = settings.speakersEditable;
        speaker->visible = true;
        speaker->rebuildIcon();
        speakers.push_back (speaker.get());
        speaker.release();
        markDirty();
        requestRepaint();
    }
    // Keeps one delay entry per loudspeaker.
    speakerDelays.resize (speakers.size());
    projectionsDirty = true;
    // No listener is called here. Without notify, new loudspeakers keep the screen position (0, 0)
    // until updateSpeakerScreenPositions() or setSpeakerPosition() runs.
    if (notify)
    {
        updateSpeakerScreenPositions();
        markDirty();
        requestRepaint();
    }
}

void PlaneComponent::setSpeakerPosition (int i, const olv::Point3& p, bool notify)
{
    if (! validSpeaker (i))
        return;
    Plane::Speaker& s = *speakers[(size_t) i];
    s.position = p;
    setScreen (s.screenPosition, transform.toScreen (s.position, settings.topView));
    checkSpeakerAreas (i);
    // Everything derived from the positions is only flagged here, not recomputed.
    triangulationDirty = projectionsDirty = hullDirty = true;
    // The radius is computed only while it is shown.
    if (settings.showSpeakersRadius)
        speakersRadius = getSpeakersPositions().getMaxRadius();
    if (notify)
    {
        // Listeners get the positions of all loudspeakers even though one moved. The array is
        // captured by reference and lives until the end of this block.
        const olv::Point3Array all = getSpeakersPositions();
        notifyListeners ([this, &all] (PlaneListener& l) { l.speakersMoved (all, this); });
    }
    markDirty();
    requestRepaintUnlessSuspended();
}

// The shorter length decides: three positions for five loudspeakers move the first three and leave
// the others, while surplus positions are ignored.
void PlaneComponent::setSpeakersPositions (const olv::Point3Array& positions, bool notify)
{
    const size_t n = std::min (positions.size(), speakers.size());
    for (size_t i = 0; i < n; ++i)
        speakers[i]->position = positions[i];
    // Called once after all positions are in place. It also flags the triangulation, which is why
    // only the other two flags follow.
    updateSpeakerScreenPositions();
    projectionsDirty = hullDirty = true;
    if (settings.showSpeakersRadius)
        speakersRadius = getSpeakersPositions().getMaxRadius();
    if (notify)
    {
        const olv::Point3Array all = getSpeakersPositions();
        notifyListeners ([this, &all] (PlaneListener& l) { l.speakersMoved (all, this); });
    }
    markDirty();
    requestRepaint();
}

void PlaneComponent::setSpeakerVisible (int i, bool b, bool notify)
{
    // Setting the present value again does nothing, so a listener that answers by calling back
    // with the same value does not cause a loop.
    if (! validSpeaker (i) || speakers[(size_t) i]->visible == b)
        return;
    speakers[(size_t) i]->visible = b;
    markDirty();
    if (notify)
        notifyListeners ([i, b] (PlaneListener& l) { l.speakerVisibilityChanged (i, b); });
    requestRepaint();
}

void PlaneComponent::setAllSpeakersVisible (bool b, bool notify)
{
    for (Plane::Speaker* s : speakers)
        if (s->visible != b)
        {
            s->visible = b;
            markDirty();
            requestRepaint();
        }
    // One call covers the whole group, and it is made even if no loudspeaker changed;
    // speakerVisibilityChanged is not used here.
    if (notify)
        notifyListeners ([b] (PlaneListener& l) { l.speakersVisibilityChanged (b); });
}

void PlaneComponent::setShowSpeakers (bool b)
{
    // While headphones are shown the request is dropped, not remembered for later.
    if (getShowHeadphones())
        return;
    markDirty();
    settings.showSpeakers = b;
    notifySettingsChanged();
    requestRepaint();
}

void PlaneComponent::setSpeakerName (int i, const std::string& text, bool notify)
{
    if (! validSpeaker (i) || speakers[(size_t) i]->name == text)
        return;
    Plane::Speaker& s = *speakers[(size_t) i];
    s.name = text;
    if (notify)
        notifyListeners ([i, &s] (PlaneListener& l) { l.speakerNameChanged (i, s.name); });
    // A hidden name is not painted, so changing it needs no repaint.
    if (s.nameVisible)
    {
        markDirty();
        requestRepaint();
    }
}

void PlaneComponent::setAllSpeakersName (const std::string& text, bool notify)
{
    // Each loudspeaker whose name changes sends its own notification: eight of them can mean eight
    // calls.
    for (int i = 0; i < getNumSpeakers(); ++i)
        setSpeakerName (i, text, notify);
}

void PlaneComponent::setSpeakerNameVisible (int i, bool b)
{
    if (! validSpeaker (i))
        return;
    speakers[(size_t) i]->nameVisible = b;
    markDirty();
    requestRepaint();
}

void PlaneComponent::setShowSpeakersLabel (bool b)
{
    for (Plane::Speaker* s : speakers)
        s->nameVisible = b;
    markDirty();
    requestRepaint();
}

void PlaneComponent::setSpeakerEditable (int i, bool b, bool notify)
{
    if (! validSpeaker (i))
        return;
    speakers[(size_t) i]->editable = b;
    // The setting is on only if every loudspeaker is editable, so locking one turns it off.
    settings.speakersEditable = allSpeakersEditable();
    if (notify)
        notifySettingsChanged();
}

void PlaneComponent::setSpeakersEditable (bool b, bool notify)
{
    for (Plane::Speaker* s : speakers)
        s->editable = b;
    // No loudspeakers yet: the value is kept for those added later.
    settings.speakersEditable = speakers.empty() ? b : allSpeakersEditable();
    if (notify)
        notifySettingsChanged();
}

// Applies to the loudspeakers present now; those added later start with the default proportion of
// their declaration.
void PlaneComponent::setSpeakersProportion (float p)
{
    p = std::clamp (p, 0.001f, 1.0f);
    for (Plane::Speaker* s : speakers)
        s->proportion = p;
    markDirty();
    requestRepaint();
}

void PlaneComponent::setSpeakerProportionAt (int i, float p)
{
    if (! validSpeaker (i))
        return;
    speakers[(size_t) i]->proportion = std::clamp (p, 0.001f, 1.0f);
    markDirty();
    requestRepaint();
}

// Stores the level within the meter's range and asks for no repaint; drawDynamicLayers() picks it
// up the next time it paints.
void PlaneComponent::setSpeakerLevel (int i, float dB)
{
    if (validSpeaker (i))
        speakers[(size_t) i]->level = std::clamp (dB, -60.0f, 6.0f);
}

void PlaneComponent::setSpeakersLevels (const olv::Vector<float>& levels)
{
    // Surplus levels are ignored, and loudspeakers without a new level keep the old one.
    const size_t n = std::min (levels.size(), speakers.size());
    for (size_t i = 0; i < n; ++i)
        speakers[i]->level = std::clamp (levels[i], -60.0f, 6.0f);
}

void PlaneComponent::setSpeakerColour (int i, float r, float g, float b, float a, bool notify)
{
    if (! validSpeaker (i))
        return;
    speakers[(size_t) i]->colour = makeColour (r, g, b, a);
    // The colour is baked into the icon, so the rebuild must come after the assignment above.
    speakers[(size_t) i]->rebuildIcon();
    markDirty();
    if (notify)
        notifyListeners ([=] (PlaneListener& l) { l.speakerColourChanged (i, r, g, b, a); });
    requestRepaintUnlessSuspended();
}
} // namespace kelo
