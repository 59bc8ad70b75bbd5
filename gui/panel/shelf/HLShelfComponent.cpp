/*
 * Keeps six vertical sliders, their labels and a reset button in step with the response view,
 * which owns the filter block. A slider move writes one field of that block; the view recomputes
 * its curve and calls its listeners, this editor among them, and the answering responseChanged
 * rewrites sliders and labels without notification, which ends the loop. Drags on the view and the
 * reset button come back along the same path.
 */
#include "gui/panel/shelf/HLShelfComponent.h"

#include "dsp/dsp/Formatters.h"
#include "gui/components/ComponentHelpers.h"

#include <algorithm>

namespace kelo
{
namespace
{
// The row number is the column index, in the order G0, Gl, Gm, Gh, fl, fh. fieldOf and the switch
// in sliderValueChanged rely on the same order, so a row moved here has to be moved there too.
struct ColumnSetup
{
    const char* sliderName;
    const char* nameText;
    const char* placeholder;
    double minimum, maximum, interval, doubleClickValue;
    bool isFrequency;
    int sliderX, labelX;
};

// G0, Gl, Gm, Gh, fl, fh: the placeholders are replaced before the constructor returns.
const ColumnSetup columnSetups[6] = {
    { "G0", "global", "-30 dB", -60.0, 10.0, 0.05, 0.0, false, 15, 12 },
    { "Gl", "low", "0 dB", -30.0, 30.0, 0.05, 0.0, false, 44, 44 },
    { "Gm", "med", "0 dB", -30.0, 30.0, 0.05, 0.0, false, 76, 76 },
    { "Gh", "high", "14.2 dB", -30.0, 30.0, 0.05, 0.0, false, 108, 108 },
    { "fl", "low", "20 Hz", 20.0, 20000.0, 1.0, 250.0, true, 148, 148 },
    { "fh", "high", "16500 Hz", 20.0, 20000.0, 1.0, 4000.0, true, 180, 180 },
};

// Half the slider's travel stands for this frequency. On a linear scale from 20 to 20000 Hz the
// middle would be 10010 Hz, with the low frequencies squeezed into the bottom end.
constexpr double frequencySkewMidPoint = 4000.0;

// The column is not checked and must be 0 to 5.
float fieldOf (const olv::HLShelfParameters& p, int column)
{
    const float values[6] = { p.G0, p.Gl, p.Gm, p.Gh, p.fl, p.fh };
    return values[column];
}

juce::String valueText (int column, float value)
{
    return toJuceString (columnSetups[column].isFrequency ? olv::formatSampleRate (value, true)
                                                         : floatToText (value, true));
}

std::unique_ptr<juce::Label> makeLabel (const char* text)
{
    auto label = std::make_unique<juce::Label> ("new label", text);
    label->setFont (juce::Font (11.0f, juce::Font::plain));
    label->setJustificationType (juce::Justification::centred);
    // Neither a click nor a double click opens a text editor, so a value is changed with its
    // slider and not by typing.
    label->setEditable (false, false, false);
    label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    return label;
}

std::unique_ptr<juce::GroupComponent> makeGroup (const char* text)
{
    return std::make_unique<juce::GroupComponent> ("new group", text);
}
} // namespace

HLShelfComponent::HLShelfComponent (const std::string& bandName) : kelo::Component (bandName)
{
    bandGroup = makeGroup ("direct");
    addAndMakeVisible (*bandGroup);
    bandGroup->setColour (juce::GroupComponent::textColourId, juce::Colours::black);

    freqsGroup = makeGroup ("freqs");
    addAndMakeVisible (*freqsGroup);
    freqsGroup->setTextLabelPosition (juce::Justification::centred);
    freqsGroup->setColour (juce::GroupComponent::outlineColourId, juce::Colour (0x30000000));
    freqsGroup->setColour (juce::GroupComponent::textColourId, juce::Colour (0xFF545454));

    gainsGroup = makeGroup ("gains");
    addAndMakeVisible (*gainsGroup);
    gainsGroup->setTextLabelPosition (juce::Justification::centred);
    gainsGroup->setColour (juce::GroupComponent::outlineColourId, juce::Colour (0x2A000000));
    gainsGroup->setColour (juce::GroupComponent::textColourId, juce::Colour (0xFF545454));

    view = std::make_unique<HLShelfFrequencyResponseComponent> (getComponentName (*this));
    addAndMakeVisible (*view);

    for (int i = 0; i < 6; ++i)
    {
        const auto& setup = columnSetups[i];
        auto& column = columns[i];
        column.slider = std::make_unique<juce::Slider> (setup.sliderName);
        addAndMakeVisible (*column.slider);
        column.slider->setRange (setup.minimum, setup.maximum, setup.interval);
        column.slider->setSliderStyle (juce::Slider::LinearVertical);
        column.slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 100, 20);
        column.slider->setColour (juce::Slider::thumbColourId, juce::Colour (0xFF545454));
        column.slider->setColour (juce::Slider::trackColourId, juce::Colour (0x7FFFFFFF));
        column.slider->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xFFDBDBDB));
        column.slider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xFFDBDBDB));
        if (i == 0)
            column.slider->setColour (juce::Slider::backgroundColourId, juce::Colour (0x00DB0000));
        column.slider->addListener (this);

        column.name = makeLabel (setup.nameText);
        addAndMakeVisible (*column.name);
        column.value = makeLabel (setup.placeholder);
        addAndMakeVisible (*column.value);
    }

    resetButton = std::make_unique<juce::TextButton> ("ResetButton");
    addAndMakeVisible (*resetButton);
    resetButton->setButtonText ("reset");
    resetButton->addListener (this);

    // This calls resized() at once, which dereferences the groups, the view, the columns and the
    // button, so all of them must exist by now.
    setSize (230, 386);
    bandGroup->setText (toJuceString (bandName));

    for (int i = 0; i < 6; ++i)
    {
        columns[i].slider->setDoubleClickReturnValue (true, columnSetups[i].doubleClickValue);
        if (columnSetups[i].isFrequency)
            columns[i].slider->setSkewFactorFromMidPoint (frequencySkewMidPoint);
    }

    // Registering has to come before resetView(), whose notification makes this editor replace the
    // placeholder texts. As the first entry in the list, the editor is also told before listeners
    // added later, so they find its sliders already up to date.
    addListener (this);
    resetView();

    setBroughtToFrontOnMouseClick (true);
    view->toFront (true);
}

HLShelfComponent::~HLShelfComponent()
{
    // Goes through the view, so it must run before view.reset() below.
    view->getListeners().removeValue (this);
    bandGroup.reset();
    freqsGroup.reset();
    gainsGroup.reset();
    view.reset();
    for (auto& column : columns)
    {
        column.slider.reset();
        column.name.reset();
        column.value.reset();
    }
    resetButton.reset();
}

void HLShelfComponent::setParameters (const olv::HLShelfParameters& block, bool notify, bool force)
{
    // the view refuses such a block: the sliders and labels must not show it either
    const char* badName = nullptr;
    float badValue = 0.0f;
    if (! block.findNonFinite (badName, badValue))
        return;
    // Without notification responseChanged does not come, so the widgets have to be written here.
    // This happens even if the view then finds the block unchanged and returns early.
    if (! notify)
    {
        olv::HLShelfParameters clipped = block;
        clipped.clip();
        showValues (clipped);
    }
    view->setParameters (block, notify, force);
}

void HLShelfComponent::showValues (const olv::HLShelfParameters& block)
{
    for (int i = 0; i < 6; ++i)
    {
        const float v = fieldOf (block, i);
        // A notification here would lead through sliderValueChanged back into the view and its
        // listeners. The slider snaps to its interval while the label uses the value as given:
        // 3.02 dB puts the slider on 3.0, but the text is made from 3.02.
        columns[i].slider->setValue (v, juce::dontSendNotification);
        columns[i].value->setText (valueText (i, v), juce::dontSendNotification);
    }
}

void HLShelfComponent::addListener (HLShelfFrequencyResponseComponent::Listener* listener)
{
    if (listener == nullptr)
        return;
    auto& list = view->getListeners();
    if (std::find (list.begin(), list.end(), listener) == list.end())
        list.push_back (listener);
}

void HLShelfComponent::removeListener (HLShelfFrequencyResponseComponent::Listener* listener)
{
    if (listener != nullptr)
        view->getListeners().removeValue (listener);
}

void HLShelfComponent::resetView()
{
    // Writes straight into the view's block and so bypasses the equality test of its
    // setParameters: listeners are told even if the block already holds the defaults. The
    // constructor depends on this, because the view starts with the defaults while the sliders do
    // not yet show them.
    olv::HLShelfParameters::setDefault (view->getParameters());
    view->updateModel();
    view->notifyListeners();
    view->repaint();
}

void HLShelfComponent::reset()
{
    resetView();
}

void HLShelfComponent::paint (juce::Graphics& g)
{
    if (isVisible())
        g.fillAll (juce::Colour (0xFFDBDBDB));
}

bool HLShelfComponent::keyPressed (const juce::KeyPress& key)
{
    if (isShortcut (key, Shortcut::commandW))
        view->notifyCloseRequested();
    // Returned for the shortcut as well, so the key press is not consumed and JUCE goes on to
    // offer it to the parent components.
    return false;
}

void HLShelfComponent::resized()
{
    // The layout is in absolute pixels for the 230 x 386 size set in the constructor; another size
    // would move nothing.
    bandGroup->setBounds (0, 0, 224, 384);
    gainsGroup->setBounds (8, 168, 136, 176);
    freqsGroup->setBounds (144, 168, 72, 176);
    view->setBounds (16, 16, 192, 150);
    for (int i = 0; i < 6; ++i)
    {
        columns[i].slider->setBounds (columnSetups[i].sliderX, 204, 30, 110);
        columns[i].name->setBounds (columnSetups[i].labelX, 180, 30, 24);
        columns[i].value->setBounds (columnSetups[i].labelX, 316, 32, 24);
    }
    resetButton->setBounds (8, 352, 56, 16);
}

void HLShelfComponent::responseChanged (HLShelfFrequencyResponseComponent* changedView)
{
    if (changedView != nullptr)
        showValues (changedView->getParameters());
}

void HLShelfComponent::sliderValueChanged (juce::Slider* slider)
{
    const float v = (float) slider->getValue();
    for (int i = 0; i < 6; ++i)
    {
        if (slider != columns[i].slider.get())
            continue;
        columns[i].value->setText (valueText (i, v), juce::dontSendNotification);
        switch (i)
        {
            case 0:
                // G0 is written directly, so this case has to do itself what changed() does for
                // the other five fields. The model comes before the listeners, so that they find a
                // curve that matches the block. Calling repaint() directly leaves repaintCount as
                // it was.
                view->getParameters().G0 = v;
                view->updateModel();
                view->notifyListeners();
                view->repaint();
                break;
            case 1: view->setGl (v); break;
            case 2: view->setGm (v); break;
            case 3: view->setGh (v); break;
            case 4: view->setFl (v); break;
            default: view->setFh (v); break;
        }
        return;
    }
}

void HLShelfComponent::buttonClicked (juce::Button* button)
{
    if (button == resetButton.get())
        resetView();
}
} // namespace kelo
