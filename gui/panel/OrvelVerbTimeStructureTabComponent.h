#pragma once

#include "gui/panel/ImpulseResponseComponent.h"
#include "gui/panel/OrvelVerbTimeStructureParameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace kelo
{

/** The "Time Structure" page of the reverberator panel: decay times,
    crossovers, options and the time structure as sliders and toggles with
    value labels, a "Room size" control that proposes the time structure
    (Vort::computeTimeStructureFromRoomSize), "Reset", and the echogram across
    the top. The controls hold the values; the tab keeps no copy.

    Every float parameter has one setter (value, notify) that clamps against
    its fixed bounds and its neighbours' current slider values, moves the
    slider (asynchronous report when notify is true and the value changed),
    writes the label and tells the echogram. Listeners are told ids, sorted
    by address and called last to first; one may remove itself during a call.

    The tr0 slider's legal values are its 0.01 grid plus the default 1.995
    itself, so that the default is reported exactly.

    Non-finite values leave controls, labels and echogram as they were.
    Thread: JUCE message thread. Size 920 x 400. */
class OrvelVerbTimeStructureTabComponent : public juce::Component,
                                           public juce::Slider::Listener,
                                           public juce::Button::Listener
{
public:
    /** Builds the children, sizes the tab and applies the defaults with notification. */
    OrvelVerbTimeStructureTabComponent (const juce::String& componentName, int numInternals);
    ~OrvelVerbTimeStructureTabComponent() override;

    //==============================================================================
    /** Adds a listener (once; null ignored). */
    void addListener (OrvelVerbTimeStructureListener* listener);
    /** Removes a listener (absent ones ignored). */
    void removeListener (OrvelVerbTimeStructureListener* listener);

    //==============================================================================
    void setGain (float v, bool notify);
    void setTr0 (float v, bool notify);
    void setTrl (float v, bool notify);
    void setTrm (float v, bool notify);
    void setTrh (float v, bool notify);
    void setFl (float v, bool notify);
    void setFh (float v, bool notify);
    void setEarlyStart (float v, bool notify);
    void setEarlyEnd (float v, bool notify);
    void setEarlyDistr (float v, bool notify);
    void setEarlyShape (float v, bool notify);
    void setEarlyWidth (float v, bool notify);
    void setClusterStart (float v, bool notify);
    void setClusterEnd (float v, bool notify);
    void setClusterDistr (float v, bool notify);
    void setReverbStart (float v, bool notify);
    void setModalDensity (float v, bool notify);
    void setRoomAirRolloff (float v, bool notify);

    /** Size clamped to 10..15000 m^3; the rule's eight values through the
        setters without notification; the label "<int> m^3"; the slider moved last. */
    void setRoomSize (float size, bool notify);
    /** Room size 2000 (silent), the setters in a fixed order, then the two toggles. */
    void setParameters (const OrvelVerbTimeStructureParameters& values, bool notify);
    /** Every field from the controls. */
    void getParameters (OrvelVerbTimeStructureParameters& values) const;
    /** The field of one id from its control; ids outside 0..19 change nothing. */
    void getParameter (OrvelVerbTimeStructureParameters& values, int id) const;
    /** The defaults, with notification. */
    void resetParameters();

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;

    //==============================================================================
    // Access to the children (for the panel and tests).
    juce::Slider* getSlider (int id) const noexcept;
    juce::Label* getValueLabel (int id) const noexcept;
    juce::Slider& getRoomSizeSlider() const noexcept { return *roomSizeSlider; }
    juce::Label& getRoomSizeLabel() const noexcept { return *roomSizeValueLabel; }
    juce::Button& getResetButton() const noexcept { return *resetButton; }
    juce::Button& getAirButton() const noexcept { return *airButton; }
    juce::Button& getInfiniteButton() const noexcept { return *infiniteButton; }
    ImpulseResponseComponent& getEchogram() const noexcept { return *echogram; }

private:
    void notifyListeners (int id);
    /** Moves slider id to v, writes its label with the decimals and suffix. */
    void show (int id, float v, bool notify, int decimals, const char* suffix);
    void setById (int id, float v, bool notify);
    juce::Label* makeLabel (const juce::String& text, float fontHeight, bool rightAligned);
    juce::Slider* makeSlider (int id, const juce::String& name);

    int numInternals;
    std::vector<OrvelVerbTimeStructureListener*> listeners;

    std::vector<std::unique_ptr<juce::Component>> owned; // every child, in creation order
    ImpulseResponseComponent* echogram = nullptr;
    std::array<juce::Slider*, numTimeStructureParameters> sliders {};
    std::array<juce::Label*, numTimeStructureParameters> valueLabels {};
    std::array<juce::Label*, 6> rowLabels {};
    juce::Label* airFrequencyLabel = nullptr;
    juce::Label* reverbGainLabel = nullptr;
    juce::Button* resetButton = nullptr;
    juce::Button* airButton = nullptr;
    juce::Button* infiniteButton = nullptr;
    juce::Slider* roomSizeSlider = nullptr;
    juce::Label* roomSizeValueLabel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelVerbTimeStructureTabComponent)
};

} // namespace kelo
