/*
 * Assembles the tabbed control panel and relays changes in its controls to the registered
 * listeners. Setters only move controls; the time-structure tab then reports back, the panel
 * refreshes its record from the tab, and the listeners are told which id changed. Filter blocks
 * and positions are not copied into the record but read from the response views and the plane when
 * asked for. The panel keeps plain pointers into the tabs, which the tabbed component owns, so
 * they are valid only while that component exists.
 */
#include "gui/panel/OrvelVerbComponent.h"

#include "gui/components/ComponentHelpers.h"

namespace kelo
{
OrvelVerbComponent::OrvelVerbComponent (std::uint32_t nSources, std::uint32_t nSpeakers, std::uint32_t nInternals)
    : Component (std::string()), numSources (nSources), numSpeakers (nSpeakers), numInternals (nInternals)
{
    // Created before setSize, which makes JUCE call resized, where the tabbed component gets its
    // bounds.
    tabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
    addAndMakeVisible (*tabs);
    tabs->setTabBarDepth (30);
    setLookAndFeel (&lookAndFeel);
    setSize (930, 440);

    timeStructureTab = new OrvelVerbTimeStructureTabComponent ("OrvelVerbTimeStructure", (int) numInternals);
    timeStructureTab->addListener (this);

    filtersTab = new OrvelVerbFiltersTabComponent ("OrvelVerbFilters");
    // The FilterBand values are the indices of both arrays, so getEditor must return the editors
    // in the order direct, room, early, cluster. The views are kept so that responseChanged can
    // tell by pointer which band reported.
    for (size_t band = 0; band < editors.size(); ++band)
    {
        editors[band] = &filtersTab->getEditor ((int) band);
        editors[band]->addListener (this);
        views[band] = &editors[band]->getResponseView();
    }

    vortTab = new OrvelVerbVortTabComponent (numSources, numSpeakers);
    plane = &vortTab->getPlaneComponent();
    plane->addListener (this);

    const juce::Colour tabColour (0xFFD3D3D3);
    // The final true hands each page over to the tabbed component, which deletes it; the member
    // pointers do not own the pages.
    tabs->addTab ("Time Structure", tabColour, timeStructureTab, true);
    tabs->addTab ("filters", tabColour, filtersTab, true);
    tabs->addTab ("Vort", tabColour, vortTab, true);

    // The record starts from what the controls show (tr0 1.995 included).
    timeStructureTab->getParameters (parameters);
    plane->setShowAperture (false);

    // Reports caused by these resets reach no outside listener, as none can be registered before
    // the constructor ends. The record was filled above and changes only when the tab reports its
    // values.
    for (auto* editor : editors)
        editor->reset();
    timeStructureTab->resetParameters();

    setBroughtToFrontOnMouseClick (true);
}

OrvelVerbComponent::~OrvelVerbComponent()
{
    // The panel unregisters while the tab, plane and editor pointers are still valid; resetting
    // the tabbed component deletes the pages and leaves those pointers dangling.
    timeStructureTab->removeListener (this);
    plane->removeListener (this);
    for (auto* editor : editors)
        editor->removeListener (this);
    tabs.reset();
    listeners.clear();
    // The own look-and-feel goes before the base's destructor runs.
    setLookAndFeel (nullptr);
}

//==============================================================================
void OrvelVerbComponent::addListener (OrvelVerbComponentListener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void OrvelVerbComponent::removeListener (OrvelVerbComponentListener* listener)
{
    listeners.removeValue (listener);
}

// With three listeners, i = 2 calls the last. If it removes itself, the size is 2 and the next
// index is min (2, 2) - 1 = 1; if it empties the list, the index becomes -1 and the loop ends. The
// list is read again after each call, so a listener must not delete the panel from inside a
// report. The definition can stay in this file because the members that call it are defined here.
template <typename Call>
void OrvelVerbComponent::callListeners (Call&& call)
{
    // Last to first; the index is cut to the current size after each call,
    // so a listener may remove itself or others.
    for (int i = listeners.size() - 1; i >= 0;
         i = juce::jmin (i, listeners.size()) - 1)
        call (*listeners.getUnchecked (i));
}

void OrvelVerbComponent::sendAllToListeners()
{
    // Each id goes to all listeners before the next one is sent. Nothing is fetched from the
    // time-structure tab first, so a listener that reads a parameter gets the last reported value,
    // without slider moves still waiting to be reported.
    for (std::uint32_t i = 0; i < numSources; ++i)
        callListeners ([i] (OrvelVerbComponentListener& l) { l.sourceMoved ((int) i); });
    for (int band = directBand; band <= clusterBand; ++band)
        callListeners ([band] (OrvelVerbComponentListener& l) { l.filterChanged (band); });
    for (int id = 0; id < numTimeStructureParameters; ++id)
        callListeners ([id] (OrvelVerbComponentListener& l) { l.timeStructureParameterChanged (id); });
    callListeners ([] (OrvelVerbComponentListener& l) { l.speakersMoved(); });
    callListeners ([] (OrvelVerbComponentListener& l) { l.viewerSettingsChanged(); });
}

//==============================================================================
olv::Point3 OrvelVerbComponent::getSourcePosition (int i) const
{
    return plane->getSourcePosition (i);
}

void OrvelVerbComponent::getSpeakersPositions (olv::Point3Array& positions) const
{
    positions.resize (numSpeakers);
    for (std::uint32_t i = 0; i < numSpeakers; ++i)
        positions[i] = plane->getSpeakerPosition ((int) i);
}

//==============================================================================
void OrvelVerbComponent::setGain (float v) { timeStructureTab->setGain (v, true); }
// The path is control, tab report, timeStructureParameterChanged, record, listeners. As slider
// reports come later, getTr0 called straight after setTr0 can still return the old value.
void OrvelVerbComponent::setTr0 (float v) { timeStructureTab->setTr0 (v, true); }
void OrvelVerbComponent::setTrl (float v) { timeStructureTab->setTrl (v, true); }
void OrvelVerbComponent::setTrm (float v) { timeStructureTab->setTrm (v, true); }
void OrvelVerbComponent::setTrh (float v) { timeStructureTab->setTrh (v, true); }
void OrvelVerbComponent::setFl (float v) { timeStructureTab->setFl (v, true); }
void OrvelVerbComponent::setFh (float v) { timeStructureTab->setFh (v, true); }
void OrvelVerbComponent::setEarlyStart (float v) { timeStructureTab->setEarlyStart (v, true); }
void OrvelVerbComponent::setEarlyEnd (float v) { timeStructureTab->setEarlyEnd (v, true); }
void OrvelVerbComponent::setEarlyDistr (float v) { timeStructureTab->setEarlyDistr (v, true); }
void OrvelVerbComponent::setEarlyShape (float v) { timeStructureTab->setEarlyShape (v, true); }
void OrvelVerbComponent::setEarlyWidth (float v) { timeStructureTab->setEarlyWidth (v, true); }
void OrvelVerbComponent::setClusterStart (float v) { timeStructureTab->setClusterStart (v, true); }
void OrvelVerbComponent::setClusterEnd (float v) { timeStructureTab->setClusterEnd (v, true); }
void OrvelVerbComponent::setClusterDistr (float v) { timeStructureTab->setClusterDistr (v, true); }
void OrvelVerbComponent::setReverbStart (float v) { timeStructureTab->setReverbStart (v, true); }
void OrvelVerbComponent::setModalDensity (float v) { timeStructureTab->setModalDensity (v, true); }
void OrvelVerbComponent::setRoomAirRolloff (float v) { timeStructureTab->setRoomAirRolloff (v, true); }
void OrvelVerbComponent::setRoomSize (float size) { timeStructureTab->setRoomSize (size, true); }

void OrvelVerbComponent::setRoomAirAbsorption (bool b)
{
    // JUCE runs a button's click callbacks inside this call, unlike the delayed slider reports,
    // and skips them when the button already has this state.
    timeStructureTab->getAirButton().setToggleState (b, juce::sendNotification);
}

void OrvelVerbComponent::setInfinite (bool b)
{
    timeStructureTab->getInfiniteButton().setToggleState (b, juce::sendNotification);
}

void OrvelVerbComponent::setFilter (int band, const olv::HLShelfParameters& block, bool notify)
{
    // The band is used as an index without a check and must be 0..3; the four public setters pass
    // the enum constants. Here the caller decides about notification, while the time-structure
    // setters always ask for it.
    editors[(size_t) band]->setParameters (block, notify, false);
}

void OrvelVerbComponent::setDirectFilter (const olv::HLShelfParameters& b, bool n) { setFilter (directBand, b, n); }
void OrvelVerbComponent::setRoomFilter (const olv::HLShelfParameters& b, bool n) { setFilter (roomBand, b, n); }
void OrvelVerbComponent::setEarlyFilter (const olv::HLShelfParameters& b, bool n) { setFilter (earlyBand, b, n); }
void OrvelVerbComponent::setClusterFilter (const olv::HLShelfParameters& b, bool n) { setFilter (clusterBand, b, n); }

void OrvelVerbComponent::reset()
{
    for (auto* editor : editors)
        editor->reset();
    timeStructureTab->resetParameters();
}

//==============================================================================
void OrvelVerbComponent::timeStructureParameterChanged (OrvelVerbTimeStructureTabComponent* tab, const int* id)
{
    // Reports from another tab or without an id are dropped before the record is touched.
    if (tab != timeStructureTab || id == nullptr)
        return;
    // The id is copied so that the calls below do not depend on the tab's pointer while listeners
    // run.
    const int which = *id;
    // The record must be refreshed before the listeners are called: they receive only the id and
    // read the value through the getters, which would otherwise return the previous one.
    timeStructureTab->getParameter (parameters, which);
    callListeners ([which] (OrvelVerbComponentListener& l) { l.timeStructureParameterChanged (which); });
}

void OrvelVerbComponent::responseChanged (HLShelfFrequencyResponseComponent* view)
{
    // Finds the band by comparing pointers, so a report from views[earlyBand] goes out as
    // filterChanged (2). A view that is not among the four causes no report. Nothing is stored,
    // because the filter getters read the view itself.
    for (int band = directBand; band <= clusterBand; ++band)
        if (views[(size_t) band] == view)
        {
            callListeners ([band] (OrvelVerbComponentListener& l) { l.filterChanged (band); });
            return;
        }
}

void OrvelVerbComponent::sourceMoved (int index, const olv::Point3&, PlaneComponent*)
{
    // The reported position is not passed on; a listener gets it from getSourcePosition, which
    // asks the plane.
    callListeners ([index] (OrvelVerbComponentListener& l) { l.sourceMoved (index); });
}

void OrvelVerbComponent::speakersMoved (const olv::Point3Array&, PlaneComponent*)
{
    callListeners ([] (OrvelVerbComponentListener& l) { l.speakersMoved(); });
}

void OrvelVerbComponent::viewerSettingsChanged (PlaneComponent*)
{
    callListeners ([] (OrvelVerbComponentListener& l) { l.viewerSettingsChanged(); });
}

//==============================================================================
void OrvelVerbComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFFA4A4A4));
}

bool OrvelVerbComponent::keyPressed (const juce::KeyPress& key)
{
    // The result stays false even when the shortcut matched, so JUCE goes on offering the key to
    // parent components.
    if (isShortcut (key, Shortcut::commandW))
        callListeners ([] (OrvelVerbComponentListener& l) { l.closeRequested(); });
    return false;
}

void OrvelVerbComponent::resized()
{
    // The check covers size changes while no tabbed component exists. The bounds are constants
    // that fit the 930 x 440 size, leaving 5 pixels at the right and 4 at the bottom, so they do
    // not follow another panel size.
    if (tabs != nullptr)
        tabs->setBounds (5, 6, 920, 430);
}
} // namespace kelo
