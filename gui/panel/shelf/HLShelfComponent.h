#pragma once
// The editor of one three-band shelving filter: six vertical sliders with
// value and name labels, a reset button and the response view, which holds
// the block.

#include "gui/panel/shelf/HLShelfFrequencyResponseComponent.h"

#include <memory>
#include <string>

namespace kelo
{
/** Sliders G0, Gl, Gm, Gh (dB) and fl, fh (Hz) over the response view. The
    editor keeps no block of its own: it is a listener of its view, and every
    change (slider, handle, wheel, reset) reaches every listener of the view
    once. 230 x 386 pixels. Thread: JUCE message thread. */
class HLShelfComponent : public kelo::Component,
                         public HLShelfFrequencyResponseComponent::Listener,
                         public juce::Slider::Listener,
                         public juce::Button::Listener
{
public:
    /** The editor of the band (UTF-8 name, also its frame's title), showing
        the default block. */
    explicit HLShelfComponent (const std::string& bandName);
    ~HLShelfComponent() override;

    /** notify false: the sliders and value labels take a clipped copy
        silently. In both cases the unclipped block goes to the view's
        setParameters (block, notify, force); with notify the sliders and
        labels follow through responseChanged. A block with a value that
        is not finite changes nothing. */
    void setParameters (const olv::HLShelfParameters& block, bool notify, bool force);

    /** The view's block (live). */
    const olv::HLShelfParameters& getParameters() const noexcept { return view->getParameters(); }

    /** Appends a listener to the view's list; null and duplicates ignored.
        May throw olv::Exception "out of memory". */
    void addListener (HLShelfFrequencyResponseComponent::Listener* listener);
    /** Removes the first equal entry of the view's list; null ignored. */
    void removeListener (HLShelfFrequencyResponseComponent::Listener* listener);

    /** The default block, recomputed, every listener of the view told, repainted. */
    void reset();

    /** The embedded response view. */
    HLShelfFrequencyResponseComponent& getResponseView() noexcept { return *view; }

    /** The slider and value label of a column: 0 G0, 1 Gl, 2 Gm, 3 Gh, 4 fl, 5 fh. */
    juce::Slider& getSlider (int column) noexcept { return *columns[column].slider; }
    juce::Label& getValueLabel (int column) noexcept { return *columns[column].value; }
    juce::Button& getResetButton() noexcept { return *resetButton; }

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void responseChanged (HLShelfFrequencyResponseComponent* view) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;

private:
    struct Column
    {
        std::unique_ptr<juce::Slider> slider;
        std::unique_ptr<juce::Label> name;
        std::unique_ptr<juce::Label> value;
    };

    void showValues (const olv::HLShelfParameters& block);
    void resetView();

    std::unique_ptr<juce::GroupComponent> bandGroup, freqsGroup, gainsGroup;
    std::unique_ptr<HLShelfFrequencyResponseComponent> view;
    Column columns[6];
    std::unique_ptr<juce::TextButton> resetButton;

    JUCE_DECLARE_NON_COPYABLE (HLShelfComponent)
};
} // namespace kelo
