#pragma once
// The reverberator's control panel: the "Time Structure", "filters" and
// "Vort" tabs, the current time-structure values and the panel's listeners.

#include "gui/components/KeloComponent.h"
#include "gui/lookandfeel/Vort4LookAndFeel.h"
#include "gui/panel/OrvelVerbTabs.h"
#include "gui/panel/OrvelVerbTimeStructureTabComponent.h"
#include "gui/panel/TooltipWindow.h"
#include "gui/panel/shelf/HLShelfComponent.h"
#include "gui/plane/PlaneComponent.h"

#include "dsp/dsp/filters/HLShelfParameters.h"
#include "dsp/geometry/Point3.h"
#include "dsp/geometry/Point3Array.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>

namespace kelo
{
/** The panel's observer. Reports carry ids only: a listener reads the new
    values back through the panel's getters. Thread: JUCE message thread. */
class OrvelVerbComponentListener
{
public:
    virtual ~OrvelVerbComponentListener() = default;
    /** Source sourceIndex (from 0) moved. */
    virtual void sourceMoved (int sourceIndex) = 0;
    virtual void speakersMoved() = 0;
    /** id: an OrvelVerbComponent::TimeStructureParameter. */
    virtual void timeStructureParameterChanged (const int& id) = 0;
    /** band: an OrvelVerbComponent::FilterBand. */
    virtual void filterChanged (const int& band) = 0;
    virtual void viewerSettingsChanged() = 0;
    /** The close shortcut was pressed in the panel. */
    virtual void closeRequested() = 0;
};

/** 930 x 440 pixels. The setters move the tabs' controls with notification
    and never touch the record nor report: a change goes out only when the
    tab or a response view reports it back (sliders later, from the message
    loop), and a value that leaves a control where it was produces nothing.
    The record holds the values last reported by the time-structure tab.
    Listeners are kept sorted by address and called last to first; one may
    remove itself (or others) during a report. Thread: JUCE message thread. */
class OrvelVerbComponent : public Component,
                           public OrvelVerbTimeStructureListener,
                           public PlaneListener,
                           public HLShelfFrequencyResponseComponent::Listener
{
public:
    using TimeStructureParameter = kelo::TimeStructureParameter;
    enum FilterBand : int
    {
        directBand = 0,
        roomBand = 1,
        earlyBand = 2,
        clusterBand = 3
    };

    OrvelVerbComponent (std::uint32_t numSources, std::uint32_t numSpeakers, std::uint32_t numInternals);
    ~OrvelVerbComponent() override;

    //==============================================================================
    /** Null and pointers already present are ignored. */
    void addListener (OrvelVerbComponentListener* listener);
    /** Unknown pointers are ignored. */
    void removeListener (OrvelVerbComponentListener* listener);
    /** Sources, filters, the 20 parameters, speakers, viewer settings. */
    void sendAllToListeners();

    //==============================================================================
    float getGain() const noexcept { return parameters.gain; }
    float getTr0() const noexcept { return parameters.tr0; }
    float getTrl() const noexcept { return parameters.trl; }
    float getTrm() const noexcept { return parameters.trm; }
    float getTrh() const noexcept { return parameters.trh; }
    float getFl() const noexcept { return parameters.fl; }
    float getFh() const noexcept { return parameters.fh; }
    float getEarlyStart() const noexcept { return parameters.earlyStart; }
    float getEarlyEnd() const noexcept { return parameters.earlyEnd; }
    float getEarlyDistr() const noexcept { return parameters.earlyDistr; }
    float getEarlyShape() const noexcept { return parameters.earlyShape; }
    float getEarlyWidth() const noexcept { return parameters.earlyWidth; }
    float getClusterStart() const noexcept { return parameters.clusterStart; }
    float getClusterEnd() const noexcept { return parameters.clusterEnd; }
    float getClusterDistr() const noexcept { return parameters.clusterDistr; }
    float getReverbStart() const noexcept { return parameters.reverbStart; }
    float getModalDensity() const noexcept { return parameters.modalDensity; }
    unsigned int getRoomAirAbsorption() const noexcept { return parameters.airAbsorption; }
    unsigned int getInfinite() const noexcept { return parameters.infinite; }
    float getRoomAirRolloff() const noexcept { return parameters.airFrequency; }

    /** The live block of the band's response view. */
    const olv::HLShelfParameters& getDirectFilter() const noexcept { return views[directBand]->getParameters(); }
    const olv::HLShelfParameters& getRoomFilter() const noexcept { return views[roomBand]->getParameters(); }
    const olv::HLShelfParameters& getEarlyFilter() const noexcept { return views[earlyBand]->getParameters(); }
    const olv::HLShelfParameters& getClusterFilter() const noexcept { return views[clusterBand]->getParameters(); }

    PlaneComponent* getPlaneComponent() const noexcept { return plane; }
    /** i below the number of sources (not checked beyond the view's own guard). */
    olv::Point3 getSourcePosition (int i) const;
    /** Resized to the number of loudspeakers, point i the position of loudspeaker i. */
    void getSpeakersPositions (olv::Point3Array& positions) const;

    //==============================================================================
    void setGain (float v);
    void setTr0 (float v);
    void setTrl (float v);
    void setTrm (float v);
    void setTrh (float v);
    void setFl (float v);
    void setFh (float v);
    void setEarlyStart (float v);
    void setEarlyEnd (float v);
    void setEarlyDistr (float v);
    void setEarlyShape (float v);
    void setEarlyWidth (float v);
    void setClusterStart (float v);
    void setClusterEnd (float v);
    void setClusterDistr (float v);
    void setReverbStart (float v);
    void setModalDensity (float v);
    void setRoomAirRolloff (float v);
    void setRoomAirAbsorption (bool b);
    void setInfinite (bool b);
    void setRoomSize (float size);

    void setDirectFilter (const olv::HLShelfParameters& block, bool notify);
    void setRoomFilter (const olv::HLShelfParameters& block, bool notify);
    void setEarlyFilter (const olv::HLShelfParameters& block, bool notify);
    void setClusterFilter (const olv::HLShelfParameters& block, bool notify);

    /** The four editors (direct, room, early, cluster), then the time-structure defaults. */
    void reset();

    //==============================================================================
    // Access to the parts (for the control and tests).
    OrvelVerbTimeStructureTabComponent& getTimeStructureTab() const noexcept { return *timeStructureTab; }
    OrvelVerbFiltersTabComponent& getFiltersTab() const noexcept { return *filtersTab; }
    OrvelVerbVortTabComponent& getVortTab() const noexcept { return *vortTab; }
    HLShelfComponent& getFilterEditor (int band) const noexcept { return *editors[(size_t) band]; }
    juce::TabbedComponent& getTabbedComponent() const noexcept { return *tabs; }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    void timeStructureParameterChanged (OrvelVerbTimeStructureTabComponent* tab, const int* id) override;
    void sourceMoved (int index, const olv::Point3& position, PlaneComponent* plane) override;
    void speakersMoved (const olv::Point3Array& positions, PlaneComponent* plane) override;
    void viewerSettingsChanged (PlaneComponent* plane) override;
    void responseChanged (HLShelfFrequencyResponseComponent* view) override;
    void closeRequested() override {}

private:
    template <typename Call>
    void callListeners (Call&& call);
    void setFilter (int band, const olv::HLShelfParameters& block, bool notify);

    Vort4LookAndFeelV2 lookAndFeel;
    juce::SharedResourcePointer<widgets::TooltipWindow> tooltipWindow;
    std::uint32_t numSources;
    std::uint32_t numSpeakers;
    std::uint32_t numInternals;
    OrvelVerbTimeStructureTabComponent* timeStructureTab = nullptr;
    OrvelVerbVortTabComponent* vortTab = nullptr;
    OrvelVerbFiltersTabComponent* filtersTab = nullptr;
    PlaneComponent* plane = nullptr;
    std::array<HLShelfComponent*, 4> editors {};
    std::array<HLShelfFrequencyResponseComponent*, 4> views {};
    OrvelVerbTimeStructureParameters parameters;
    juce::SortedSet<OrvelVerbComponentListener*> listeners;
    std::unique_ptr<juce::TabbedComponent> tabs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelVerbComponent)
};
} // namespace kelo
